// The start-up's guarded sections, the second stage and the shutdown's
// steps, without windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "core/hostui/HostUi.h"
#include "extensions/ExtDLL.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/SubMap.h"
#include "project/MapGroup.h"
#include "platform/MsgBox.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(StartUp, FormatLeakUnits) {
  const struct {
    double bytes;
    const char* text;
  } cases[] = {{1023, "1023 B"}, {1024, "1 kB"}, {1048576, "1 MB"}, {1073741824, "1 GB"}, {1536, "2 kB"}};
  for (const auto& c : cases) EXPECT_EQ(FormatLeak(c.bytes), c.text);
}

std::mutex g_boxLock;
std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, uint32_t) {
  std::lock_guard lock(g_boxLock);
  g_boxes.push_back(text);
  return IDOK;
}

// A throw inside a guarded section shows its text; the start-up fails and
// the shutdown after it saves nothing.
TEST(StartUp, ExceptionPointsShowTheirTextAndShutdownCopes) {
  const struct {
    int step;
    const char* point;
  } cases[] = {{5, "1.2"}, {12, "1.4"}, {18, "4.2"}, {19, "4.3"}};
  for (const auto& c : cases) {
    CAppFixture fx(false);
    g_boxes.clear();
    fx.App().Log().SetInteractive(1);
    SetMessageBoxHook(&RecordBox);
    SetStartUpFaultStep(c.step);
    EXPECT_FALSE(fx.App().InitInstance(true)) << c.step;
    SetStartUpFaultStep(0);
    fx.App().ExitInstance();
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(g_boxes, std::vector<std::string>({std::string("CVornApp::InitInstance exception point ") + c.point}))
        << c.step;
    EXPECT_FALSE(fx.App().IsInitialised());
    const std::string log = fx.ReadLog();
    EXPECT_EQ(log.find("saving settings"), std::string::npos) << c.step;
    if (c.step > 8) {
      EXPECT_NE(log.find("Application shutdown"), std::string::npos);
      EXPECT_NE(log.find("Shutdown complete"), std::string::npos);
    }
  }
}

// No log file: nothing of the session exists, so nothing is deleted or
// released and no session file appears.
TEST(StartUp, WithoutALogFileShutdownTouchesNothing) {
  CAppFixture fx(false);
  const std::string logPath = fx.App().Log().GetLogPath();
  fs::create_directories(logPath);  // a folder where the log file should be
  const std::string tempRoot = fx.App().Session().GetTempRoot();
  EXPECT_FALSE(fx.App().InitInstance(true));
  fx.App().ExitInstance();
  EXPECT_FALSE(fs::exists(tempRoot + "/sid.dat"));
  EXPECT_FALSE(fx.App().IsInitialised());
}

TEST(StartUp, SecondStageRunsOnceAndShutdownLogsItsSteps) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  EXPECT_TRUE(fx.App().IsInitialised());
  EXPECT_TRUE(fx.App().InitPart2());
  fx.App().ExitInstance();
  const std::string log = fx.ReadLog();
  size_t at = 0;
  for (const char* line :
       {"Initialising application", "Version: ", "Execution dir is", "Userland dir is", "Hardware report follows:",
        "Temporary dir is", "Session ID is 1", "Creating document and view", "Seeding random number generator",
        "Updating climate menu", "Updating material menu", "Updating extensions menu", "Updating script menu",
        "Application shutdown", "CVornApp::ExitInstance - calling DLL shutdown",
        "CVornApp::ExitInstance - releasing project", "CVornApp::ExitInstance - calling DLL release",
        "CVornApp::ExitInstance - saving settings", "CVornApp::ExitInstance - deleting map group",
        "CVornApp::ExitInstance - deleting window handles", "CVornApp::ExitInstance - deleting app var list",
        "CVornApp::ExitInstance - releasing global handles", "CVornApp::ExitInstance - deleting temporary directory",
        "CVornApp::ExitInstance - releasing SID", "Shutdown complete"}) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  EXPECT_EQ(log.find("Updating climate menu"), log.rfind("Updating climate menu"));  // once
  // Headless there is no window: the view steps are not reached.
  EXPECT_EQ(log.find("Processing command line"), std::string::npos);
}

// A map of 1 MB that its owner still holds after the project was freed: the
// shutdown's warning names the amount, before "Shutdown complete". Without
// one there is no warning.
TEST(Shutdown, AMapHeldPastTheProjectsFreeIsReported) {
  constexpr const char* kWarning = "CVornApp::ExitInstance warning:\n - One or more maps have failed to release a total of ";
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold);
    const int64_t before = MAP_RAM.load();
    CAppFixture fx(false);
    ASSERT_TRUE(fx.App().InitInstance(true));
    ASSERT_NE(GetMapGroup(), nullptr);
    ASSERT_TRUE(GetMapGroup()->InitGroup());
    CMapWrap* hf = nullptr;
    ASSERT_TRUE(GetOrCreateMap("HF", &hf));
    ASSERT_TRUE(hf->InitMap(64, 64, MAPTYPE_HF, 1.0f, false));  // freed with the project
    auto held = std::make_unique<CMapWrap>();
    if (hold) {
      ASSERT_TRUE(held->InitMap(1024, 1024, MAPTYPE_BYTE, 1.0f, false));
    }
    fx.App().ExitInstance();
    const std::string log = fx.ReadLog();
    const size_t warning = log.find(kWarning);
    // Alone in the process the amount is the held map's, else it counts
    // what earlier tests still hold as well.
    if (!hold) {
      if (before == 0) {
        EXPECT_EQ(warning, std::string::npos) << log.substr(warning);
      }
      continue;
    }
    ASSERT_NE(warning, std::string::npos) << log;
    const std::string line = std::string(kWarning) + "1 MB\n";
    if (before == 0) {
      EXPECT_EQ(log.substr(warning, line.size()), line);
    }
    EXPECT_LT(warning, log.find("Shutdown complete"));
    EXPECT_GT(warning, log.find("CVornApp::ExitInstance - releasing project"));
    held.reset();
    EXPECT_EQ(MAP_RAM.load(), before);
  }
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StartUp, SecondStageCalledAgainLoadsNoPluginTwice) {
  CAppFixture fx(false);
  WriteFixtureExtensionsIni(fx.App().Settings().GetUserSettingsDir(), {"LoaderGood"});
  ASSERT_TRUE(fx.App().InitInstance(true));
  EXPECT_TRUE(fx.App().InitPart2());
  CExtDLL* dll = nullptr;
  ASSERT_TRUE(fx.App().GetExtManager().GetDllHandle("LoaderGood", &dll));
  EXPECT_TRUE(dll->IsLoaded());
  fx.App().ExitInstance();
  const std::string log = fx.ReadLog();
  EXPECT_EQ(Count(log, "LoaderGood: init with its handle"), 1u);
  EXPECT_EQ(Count(log, "Updating script menu"), 1u);
}

// A main window whose view is missing.
class CViewlessUi : public CHeadlessAppUi {
 public:
  CViewlessUi() { InstallAppUi(this); }
  ~CViewlessUi() override { InstallAppUi(nullptr); }
  bool HasMainWindow() const override { return true; }
  void UpdateMenu(const std::string& menu) override { menus.push_back(menu); }
  std::vector<std::string> menus;
};

// Without a view the second stage reports it and stops before the command
// line, but what it did before stays: the menus and the plug-ins.
TEST(StartUp, SecondStageWithoutAViewReportsAndKeepsMenusAndPlugins) {
  CViewlessUi ui;
  CAppFixture fx(false);
  WriteFixtureExtensionsIni(fx.App().Settings().GetUserSettingsDir(), {"LoaderGood"});
  g_boxes.clear();
  fx.App().Log().SetInteractive(1);
  SetMessageBoxHook(&RecordBox);
  EXPECT_TRUE(fx.App().InitInstance(true));
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(g_boxes, std::vector<std::string>({"CVornApp::InitPart2 error:\r\n - cannot get view handle"}));
  EXPECT_EQ(ui.menus, std::vector<std::string>({"climate", "material", "extensions", "script"}));
  EXPECT_TRUE(fx.App().IsInitialised());
  CExtDLL* dll = nullptr;
  ASSERT_TRUE(fx.App().GetExtManager().GetDllHandle("LoaderGood", &dll));
  EXPECT_TRUE(dll->IsLoaded());
  fx.App().ExitInstance();
  const std::string log = fx.ReadLog();
  EXPECT_EQ(log.find("Updating view"), std::string::npos);
  EXPECT_EQ(log.find("Processing command line"), std::string::npos);
  EXPECT_EQ(log.find("Initialisation complete"), std::string::npos);
}

}  // namespace
}  // namespace vorn
