#pragma once
// IAppWindows: what only the application and its commands ask of the
// windows: the window steps of start-up and shutdown (CVornApp::InitInstance,
// InitPart2, ExitInstance), the rebuilding of the frame's menus, the update
// manager's windows and the start of a program (the restart, a script's
// editor). The GUI installs its object (SetAppWindows); until then, and in
// tests and scripts, each step is skipped as a program without windows does:
// nothing made, true; no window shown, false.
//
// Threads: any thread may call; a call pins the installed object
// (core/hostui/RoleSlot.h).
#include <string>
#include <vector>

#include "core/hostui/RoleSlot.h"

namespace vorn {

class IAppWindows {
 public:
  virtual ~IAppWindows() = default;

  // True once the GUI has its main window object.
  virtual bool HasMainWindow() const { return false; }
  // In start-up order: the event log window (step 3).
  virtual void CreateLogWindow() {}
  // The document, the main frame and the view's client (step 14).
  virtual bool CreateDocumentAndView() { return true; }
  // The memory view, RAM chart and CPU-throttle objects, none shown
  // (step 17).
  virtual void CreateDiagnosticWindows() {}
  // The program's arguments less the GUI's own: the first opens a
  // document, none makes a new one. False ends the start-up silently.
  virtual bool ProcessCommandLine() { return true; }
  virtual void ShowMainFrame() {}
  // The update manager's channels and its menu item.
  virtual void InitUpdateManager() {}
  // Rebuilds a menu ("climate", "material", "extensions", "script").
  virtual void UpdateMenu(const std::string& menu) {}
  // Deletes the window objects of start-up (the event log detached first).
  virtual void DeleteWindowObjects() {}

  // The update manager window (modal), and the self-closing alert of new
  // messages. Headless: nothing shown, false.
  virtual bool ShowUpdateManager() { return false; }
  virtual bool ShowUpdateAlert() { return false; }
  // Starts a program with an argument list, never through a shell; no wait.
  // Headless: logged, false.
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args);
};

// Installs the GUI's window steps (null: the headless answers), waiting for
// the calls in flight.
inline void SetAppWindows(IAppWindows* windows) { CRoleSlot<IAppWindows>::Install(windows); }

// One call through the installed window steps:
//   CAppWindowsCall()->ShowMainFrame();
using CAppWindowsCall = CRoleCall<IAppWindows>;

}  // namespace vorn
