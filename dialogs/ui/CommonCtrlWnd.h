#pragma once
// The windows of the run-time controls (core/commonctrl/CommonCtrl.h): one
// small widget class per kind that holds a back reference to its control
// and reports the user's actions to it, so the parent needs no handlers:
//   button     CClrButton   clicked            -> BN_CLICKED
//   check box  QCheckBox    clicked            -> BN_CLICKED
//   combo box  QComboBox    activated (user)   -> CBN_SELCHANGE
//   edit box   QLineEdit    textChanged        -> EN_UPDATE, then EN_CHANGE
//                           focus out          -> EN_KILLFOCUS
//   static     QLabel       -
//   dialog     QDialog      built, not shown   -> WM_INITDIALOG; Enter and
//                           Escape ignored while it has a parent window
// The dialog takes its caption and its size in dialog units from the
// template; the style bits are kept, not used. Window references are the
// widgets as opaque pointers; a parent pointer that is no live widget of
// this program is refused (creation fails), never dereferenced.
//
// Threads: GUI thread only; asked on another thread the factory makes no
// window (the control then reports that creation failed).
#include <memory>

#include "core/commonctrl/CommonCtrl.h"

namespace vorn {

// The view of a control of types 401 to 406; null for the base and off the
// GUI thread.
std::unique_ptr<ICommonCtrlView> CreateCommonCtrlWnd(CCommonCtrl& ctrl);

}  // namespace vorn
