/*
 * Runs the whole GUI program twice, ended once by a timer and once by SIGTERM. The live state is
 * checked in the onShown callback, while the application object exists. What the shutdown leaves
 * behind, such as log lines, the settings file and removed folders, is checked after
 * RunVornGuiForTest has returned.
 */
#include "app/ui/VornGuiApp.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMenuBar>
#include <QStatusBar>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui/MainFrame.h"
#include "core/hostui/HostUi.h"
#include "gui/GuiTestApp.h"
#include "platform/MsgBox.h"

namespace vorn {

TEST(VornGuiApp, StartsShowsTheMainWindowAndQuitsCleanly) {
  SVornRunOptions options = GuiRunOptions("gui-run");
  options.quitAfterMs = 50;
  // Set as the callback's last step: a callback that never ran, or that left early at an ASSERT,
  // is caught by this flag.
  bool checked = false;
  options.onShown = [&](CMainFrame& frame) {
    EXPECT_EQ(frame.windowTitle(), QString("Untitled - Vorn"));
    EXPECT_NE(frame.menuBar(), nullptr);
    EXPECT_NE(frame.statusBar(), nullptr);
    ASSERT_NE(GetVornApp(), nullptr);
    EXPECT_EQ(GetVornApp()->Log().GetInteractive(), 1);
    EXPECT_NE(GetMessageBoxHook(), nullptr);
    // Qt may take the locale from the environment at startup; "C" keeps the decimal point in
    // numbers read and written by the C library.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The window services' handles are the GUI's own objects.
    EXPECT_EQ(CHostUiCall().Shell().GetMainHWND(), static_cast<QWidget*>(&frame));
    const auto* icon = static_cast<const QIcon*>(CHostUiCall().Shell().GetAppIcon());
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isNull());  // icon 128, the window's too
    // Equal cache keys mean both icons refer to the same contents, not merely to similar pictures.
    EXPECT_EQ(icon->cacheKey(), frame.windowIcon().cacheKey());
    const auto* font = static_cast<const QFont*>(CHostUiCall().Metrics().GetStdFontHandle("StdFont"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(*font, QApplication::font());  // the settings ask for the system's font
    checked = true;
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_TRUE(checked);
  // Application pointer and hook are global, so they must be cleared for the next run in this
  // process.
  EXPECT_EQ(GetVornApp(), nullptr);
  EXPECT_EQ(GetMessageBoxHook(), nullptr);
  std::ifstream in(options.folders.logDir + "/log.txt");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("Main window closed"), std::string::npos);
  EXPECT_NE(log.str().find("Session ID 1 released"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(options.folders.tempRoot + "/1"));
}

// SIGTERM (a desktop logout) ends the program as closing its window does:
// settings written, session id released, the session's folder removed.
TEST(VornGuiApp, TerminateSignalEndsAsClosingTheWindowDoes) {
  SVornRunOptions options = GuiRunOptions("gui-signal");
  options.quitAfterMs = 60000;  // only if the signal went unanswered
  std::string sessionDir;
  options.onShown = [&](CMainFrame&) {
    // The path is fetched now because the application object is gone once the run returns.
    sessionDir = GetVornApp()->GetTempDir(true);
    std::raise(SIGTERM);
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  std::ifstream in(options.folders.logDir + "/log.txt");
  std::stringstream log;
  log << in.rdbuf();
  // A quit by timer returns 0 as well, so this log line is what shows that the signal ended the
  // run.
  EXPECT_NE(log.str().find("Signal 15 received: closing"), std::string::npos);
  EXPECT_NE(log.str().find("Main window closed"), std::string::npos);
  EXPECT_NE(log.str().find("Saving settings"), std::string::npos);
  EXPECT_NE(log.str().find("Session ID 1 released"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(options.folders.userDir + "/Settings/paths.ini.xml"));
  // An empty path would let the next check pass without proving that a folder was removed.
  EXPECT_FALSE(sessionDir.empty());
  EXPECT_FALSE(std::filesystem::exists(sessionDir));
}

}  // namespace vorn
