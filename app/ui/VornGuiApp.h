#pragma once
// The program's run: the headless application object, the Qt application
// beside it, the message-box hook, the main window, and a clean shutdown.
#include <functional>

#include "app/VornApp.h"

namespace vorn {

class CMainFrame;

struct SVornRunOptions {
  SVornAppFolders folders;                   // empty entries: the platform's folders
  int quitAfterMs = -1;                      // >= 0: close the main window after that long (tests)
  std::function<void(CMainFrame&)> onShown;  // runs once the window is shown
};

// Returns the process exit code (0 after a normal close).
int RunVornGui(int& argc, char** argv, const SVornRunOptions& options = {});

}  // namespace vorn
