#include "app/AppWindows.h"

#include <gtest/gtest.h>

#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Without the GUI's windows (tests, scripts) the start-up's window steps
// let the start-up go on, no window opens and no program is started: the
// request is only logged.
TEST(AppWindows, WithoutAGuiTheStepsAreSkippedAndNothingIsStarted) {
  CReportRecorder rec;
  CAppWindowsCall windows;
  EXPECT_FALSE(windows->HasMainWindow());
  EXPECT_TRUE(windows->CreateDocumentAndView());
  EXPECT_TRUE(windows->ProcessCommandLine());
  EXPECT_FALSE(windows->ShowUpdateManager());
  EXPECT_FALSE(windows->ShowUpdateAlert());
  EXPECT_FALSE(windows->StartDetached("/usr/bin/vorn", {"a.proj"}));
  EXPECT_TRUE(rec.HasLog("StartDetached: no window program to start '/usr/bin/vorn' (1 arguments)"));
}

}  // namespace
}  // namespace vorn
