#pragma once
// The GUI's window services: one object per role, each in its own file,
// over the rooms they share (app/ui/GuiRooms.h: the main window, the frame,
// the document, the diagnostic windows):
//   CGuiViewHost        the map view (IViewHost)
//   CGuiDialogHost      the dialogs every layer may ask for (IDialogHost)
//   CGuiDisplayMetrics  DPI and fonts (IDisplayMetrics)
//   CGuiShellHost       the document, the main window, the desktop, the
//                       Help menu's windows (IShellHost)
//   CGuiMaterialEditor  the material editor (IMaterialEditor)
//   CGuiAppWindows      the window steps of start-up and shutdown
//                       (IAppWindows)
//   CGuiCommandDialogs  the dialogs of the shell's commands (ICommandDialogs)
// CGuiHostUi holds them, hands them out, and installs them all with
// InstallGuiHostUi: once by the program's run after the QApplication exists,
// removed before it goes. Until the start-up makes the map view and the
// main frame the view role and the window steps answer as without windows.
#include <QWidget>

#include "app/ui/GuiAppWindows.h"
#include "app/ui/GuiCommandDialogs.h"
#include "app/ui/GuiDialogHost.h"
#include "app/ui/GuiDisplayMetrics.h"
#include "app/ui/GuiMaterialEditor.h"
#include "app/ui/GuiRooms.h"
#include "app/ui/GuiShellHost.h"
#include "app/ui/GuiViewHost.h"
#include "core/hostui/HostUi.h"

namespace vorn {

class CGuiHostUi : public IHostUi {
 public:
  CGuiHostUi();
  ~CGuiHostUi() override;
  CGuiHostUi(const CGuiHostUi&) = delete;
  CGuiHostUi& operator=(const CGuiHostUi&) = delete;

  CGuiViewHost* View() override { return &m_view; }
  CGuiDialogHost* Dialogs() override { return &m_dialogs; }
  CGuiDisplayMetrics* Metrics() override { return &m_metrics; }
  CGuiShellHost* Shell() override { return &m_shell; }
  CGuiMaterialEditor& MaterialEditor() { return m_materialEditor; }
  CGuiAppWindows& AppWindows() { return m_appWindows; }
  CGuiCommandDialogs& CommandDialogs() { return m_commandDialogs; }

  // The main window the handles and dialogs belong to (null: none yet);
  // the start-up's window steps set it to the frame they make.
  void SetMainWindow(QWidget* window) { m_rooms.main = window; }

 private:
  // First: goes last, after the roles that point into it.
  SGuiRooms m_rooms;
  CGuiViewHost m_view{m_rooms};
  CGuiDialogHost m_dialogs{m_rooms};
  CGuiDisplayMetrics m_metrics;
  CGuiShellHost m_shell{m_rooms};
  CGuiMaterialEditor m_materialEditor{m_rooms};
  CGuiAppWindows m_appWindows{m_rooms, m_view};
  CGuiCommandDialogs m_commandDialogs{m_rooms, m_view};
};

// Installs every role of the GUI: the window services (SetHostUi), the
// material editor, the window steps and the commands' dialogs; null puts
// the headless answers of all of them back, waiting for the calls in flight.
void InstallGuiHostUi(CGuiHostUi* ui);

}  // namespace vorn
