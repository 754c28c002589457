#pragma once
// The GUI's window steps of the application's start-up and shutdown
// (IAppWindows, app/AppWindows.h): the event log (step 3), the document,
// the main frame and its map view (14), the diagnostic windows (17), the
// command line (19), showing the frame (20), the update manager's menu item,
// the numbered and extension menus, and deleting the windows at shutdown;
// the update windows and the start of a program. The frame and the
// document are kept in the shared rooms until then.
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindows.h"
#include "app/ui/GuiRooms.h"

namespace vorn {

class CGuiViewHost;
class CUpdateAlertDlg;

class CGuiAppWindows : public IAppWindows {
 public:
  CGuiAppWindows(SGuiRooms& rooms, CGuiViewHost& view);
  ~CGuiAppWindows() override;
  CGuiAppWindows(const CGuiAppWindows&) = delete;
  CGuiAppWindows& operator=(const CGuiAppWindows&) = delete;

  bool HasMainWindow() const override { return !m_rooms.main.isNull(); }
  void CreateLogWindow() override;
  // Installs the new map view in the view role.
  bool CreateDocumentAndView() override;
  void CreateDiagnosticWindows() override;
  bool ProcessCommandLine() override;
  void ShowMainFrame() override;
  void InitUpdateManager() override;
  // Rebuilds the frame's numbered menus ("climate", "material", "script")
  // and, once the plug-ins are loaded, its extension menus ("extensions").
  void UpdateMenu(const std::string& menu) override;
  // Removes the view from the view role before it goes.
  void DeleteWindowObjects() override;
  // Modal on the GUI thread; the alert is made once and then hidden.
  bool ShowUpdateManager() override;
  bool ShowUpdateAlert() override;
  // QProcess::startDetached: the program and its arguments, no shell.
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override;

  CMainFrame* GetMainFrame() const { return m_rooms.frame.get(); }
  CVornDoc* GetDocument() const { return m_rooms.doc.get(); }

 private:
  SGuiRooms& m_rooms;
  CGuiViewHost& m_view;
  std::unique_ptr<CUpdateAlertDlg> m_updateAlert;
};

}  // namespace vorn
