#pragma once
// The host API family progbox (HostApiProgBox.cpp): the simple progress
// window of a plug-in, the value of a variable of type 600 (a
// CCalcProgress_dlg, core/progress/ProgressDlg.h), made with the variable
// and destroyed with it. Option flags: 1 percentage in the title, 2 marquee
// bar, 4 Cancel button.
//
// progbox.SetProgress stores the maximum and the count; it gives false while
// the window is hidden or once the user pressed Cancel, and repaints at most
// every 301 ms. It may be called by the thread doing the work while the
// window belongs to the GUI: off the GUI thread it only stores the numbers
// (the window reads them on its own timer) and never runs a message loop
// there.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_PROGBOX_HANDLERS(H) \
  H(progbox_ShowWnd)                     \
  H(progbox_ShowWnd2) H(progbox_HideWnd) H(progbox_SetTitle) H(progbox_SetProgress)

}  // namespace vorn
