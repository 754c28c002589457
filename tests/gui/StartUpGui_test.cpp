// The window program's About box and restart, offscreen.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/AboutDlg.h"
#include "app/ui/GuiHostUi.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VornGuiApp.h"
#include "gui/GuiTestApp.h"
#include "gui/ModalAnswer.h"
#include "core/Utils.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "dialogs/ui/SmallControls.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

TEST(AboutDlg, InfoTextLinkAndAMissingLicence) {
  CReportRecorder rec;
  CAboutDlg dlg("/nonexistent/vorn");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "About Vorn");
  EXPECT_EQ(dlg.InfoEdit()->toPlainText().toStdString(), "Vorn\n\nVersion: " + GetVersionStr() + "\nBuild date: 12-Jul-2010");
  CShellLinkCtrl* link = dlg.LicenseLink();
  EXPECT_EQ(link->GetText(), "View license text");
  EXPECT_EQ(link->GetTarget(), "/nonexistent/vorn/Vorn_EULA.rtf");
  int px = 0, py = 0;
  DLUToPixels(&dlg, 7, 6, px, py);
  EXPECT_EQ(link->pos(), QPoint(px, dlg.height() - link->height() - py));
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(rec.HasError("OpenShellTarget error:\r\n - cannot find file '/nonexistent/vorn/Vorn_EULA.rtf'"));
  EXPECT_TRUE(dlg.isVisible());
}

// Help › "&About Vorn..." of the real frame: enabled, and it opens the box
// through the application's own handler.
TEST(AboutDlg, TheHelpMenusItemOpensTheBox) {
  CAppFixture fx;
  CGuiHostUi hostUi;
  SetHostUi(&hostUi);
  {
    CMainFrame frame;
    QAction* about = frame.GetAction(57664);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text().toStdString(), "&About Vorn...");
    emit frame.GetTopMenu(kMenuHelp)->aboutToShow();
    EXPECT_TRUE(about->isEnabled());
    std::string title, info;
    AnswerModal<CAboutDlg>([&](CAboutDlg& d) {
      title = d.windowTitle().toStdString();
      info = d.InfoEdit()->toPlainText().toStdString();
      d.accept();
    });
    about->trigger();
    EXPECT_EQ(title, "About Vorn");
    EXPECT_EQ(info.rfind("Vorn\n\nVersion: ", 0), 0u) << info;
  }
  SetHostUi(nullptr);
}

// A launcher that records what it would start.
class CLauncherStub : public IAppWindows {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
    started.push_back(program);
    arguments = args;
    return true;
  }
  std::vector<std::string> started;
  std::vector<std::string> arguments;
};

TEST(Restart, TheFileIsOneArgument) {
  for (const std::string& file : {std::string("a \"b\".proj"), std::string()}) {
    CAppFixture fx;
    CGuiHostUi gui;
    CLauncherStub launcher;
    SetHostUi(&gui);
    SetAppWindows(&launcher);
    // As "application.Restart" and the plug-in installation ask for it.
    CHostUiCall().Shell().ForceRestart(file);
    fx.App().ExitInstance();
    // The queued close has no window to close here; it must not reach the
    // next test's run.
    QCoreApplication::sendPostedEvents();
    SetHostUi(nullptr);
    SetAppWindows(nullptr);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_NE(launcher.started[0].find("test_gui"), std::string::npos);
    EXPECT_EQ(launcher.arguments, file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file});
    const std::string log = fx.ReadLog();
    EXPECT_NE(log.find("Preparing to force restart"), std::string::npos);
    EXPECT_LT(log.find("Shutdown complete"), log.find("Restarting Vorn...."));
  }
}

std::mutex g_boxLock;
std::vector<std::string> g_boxes;
// Answers every box No, as a user who does not save.
int AnswerNo(const char* text, const char*, uint32_t) {
  std::lock_guard lock(g_boxLock);
  g_boxes.push_back(text);
  return IDNO;
}

// The whole run: start-up's lines in order, a forced shutdown from another
// thread that closes the frame through its own close, which asks about the
// modified project, and the shutdown.
TEST(StartUpRun, LogsTheStepsInOrderAndClosesOnAForcedShutdown) {
  SVornRunOptions options = GuiRunOptions("startup-run");
  std::thread worker;
  g_boxes.clear();
  options.onShown = [&](CMainFrame&) {
    CMapWrap* hf = nullptr;
    ASSERT_TRUE(GetMap("HF", &hf));
    ASSERT_TRUE(hf->InitMap(16, 16, MAPTYPE_HF, 1.0f, false));
    SetMessageBoxHook(&AnswerNo);
    worker = std::thread([] {
      GetVornApp()->ForceShutdown();
      GetVornApp()->ForceShutdown();
    });
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  if (worker.joinable()) worker.join();
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(g_boxes, std::vector<std::string>({"Save changes before exit?"}));
  std::ifstream in(options.folders.logDir + "/log.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  size_t at = 0;
  for (const char* line :
       {"Initialising application", "Version: ", "Execution dir is", "Userland dir is", "Hardware report follows:",
        "Temporary dir is", "Session ID is 1", "Creating document and view", "Seeding random number generator",
        "Windows DPI is", "System font is", "Updating climate menu", "Updating material menu",
        "Updating extensions menu", "Updating script menu", "Updating view", "Initialisation complete",
        "Processing command line", "Preparing to force shutdown", "OnClose (CMainFrame)", "Application shutdown",
        "CVornApp::ExitInstance - saving settings", "CVornApp::ExitInstance - deleting window handles",
        "CVornApp::ExitInstance - releasing SID", "Shutdown complete"}) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  EXPECT_EQ(log.find("Preparing to force shutdown"), log.rfind("Preparing to force shutdown"));
}

// No log file: the program ends with code 1 after the log's box, and
// leaves everything of the session as it was.
TEST(StartUpRun, ALogFileThatCannotBeMadeEndsWithCodeOne) {
  namespace fs = std::filesystem;
  SVornRunOptions options = GuiRunOptions("startup-nolog");
  fs::create_directories(options.folders.logDir + "/log.txt");  // a folder where the file should be
  fs::create_directories(options.folders.tempRoot + "/earlier");
  std::string boxText;
  AnswerModal<QMessageBox>([&](QMessageBox& box) {
    boxText = box.text().toStdString();
    box.accept();
  });
  EXPECT_EQ(RunVornGuiForTest(options), 1);
  EXPECT_NE(boxText.find("Cannot create the log file at"), std::string::npos) << boxText;
  EXPECT_TRUE(fs::exists(options.folders.tempRoot + "/earlier"));
  EXPECT_FALSE(fs::exists(options.folders.tempRoot + "/sid.dat"));
  for (const auto& entry : fs::recursive_directory_iterator(options.folders.userDir))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

}  // namespace
}  // namespace vorn
