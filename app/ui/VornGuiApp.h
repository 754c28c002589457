#pragma once
// The program's run: the headless application object, the Qt application
// beside it, the message-box hook, the main window, and a clean shutdown.
#include <functional>
#include <memory>

#include "app/VornApp.h"

class QApplication;

namespace vorn {

class CMainFrame;

struct SVornRunOptions {
  SVornAppFolders folders;                   // empty entries: the platform's folders
  int quitAfterMs = -1;                      // >= 0: close the main window after that long (tests)
  std::function<void(CMainFrame&)> onShown;  // runs once the window is shown
  bool standInView = true;                   // a view stand-in until the map view exists
};

// The program's Qt application, whose event handlers end at a boundary that
// reports what they throw. One per process: argc and argv must outlive it.
std::unique_ptr<QApplication> CreateVornQApplication(int& argc, char** argv);

// Returns the process exit code (0 after a normal close). Runs on the
// process's Qt application when one exists (the GUI tests make one for all
// their tests), else on one of its own.
int RunVornGui(int& argc, char** argv, const SVornRunOptions& options = {});

}  // namespace vorn
