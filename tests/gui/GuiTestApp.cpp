// The one Qt application of the GUI test program, the program's own class,
// made before the first test and gone after the last. The platform is
// offscreen (support/TestMain.cpp): no display is needed.
#include "gui/GuiTestApp.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cstdlib>
#include <memory>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"

namespace vorn {
namespace {

class CGuiTestApp : public ::testing::Environment {
 public:
  void SetUp() override { m_app = CreateVornQApplication(m_argc, m_argv); }
  void TearDown() override { m_app.reset(); }

 private:
  int m_argc = 1;
  char m_arg0[9] = "test_gui";
  char* m_argv[2] = {m_arg0, nullptr};
  std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_guiTestApp = ::testing::AddGlobalTestEnvironment(new CGuiTestApp);

// Each test starts without a quit request an earlier one left posted (a
// window closed last outside an event loop): it would end the first modal
// loop of the next test at once.
class CStaleQuitSweeper : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (QCoreApplication::instance()) QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
  }
};

[[maybe_unused]] const bool g_staleQuitSweeper = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CStaleQuitSweeper);
  return true;
}();

}  // namespace

SVornRunOptions GuiRunOptions(const std::string& name) {
  const std::string root = std::string(std::getenv("HOME")) + "/" + name;
  SVornRunOptions options;
  options.folders.userDir = root + "/user";
  options.folders.logDir = root + "/user/logs";
  options.folders.tempRoot = root + "/temp";
  // A user past the walk-through guide's first-run question, answered No:
  // the question and the guide's pages come from the guide's own thread and
  // would land among a run's boxes at a time of their choosing.
  CVar local;
  local.Create(VarID_varlist, "Local");
  local.As<CVarList>()->SetValueA("Wthru.FirstShow", false);
  local.As<CVarList>()->SetValueA("Wthru.Enabled", false);
  Vornxml_WriteFile(root + "/All versions/Settings/local.ini.xml", &local);
  return options;
}

int RunVornGuiForTest(const SVornRunOptions& options) {
  int argc = 1;
  char arg0[] = "vorn";
  char* argv[] = {arg0, nullptr};
  return RunVornGui(argc, argv, options);
}

}  // namespace vorn
