// The one Qt application of the GUI test program, the program's own class,
// made before the first test and gone after the last. The platform is
// offscreen (support/TestMain.cpp): no display is needed.
#include <gtest/gtest.h>
#include <QApplication>

#include <memory>

#include "app/ui/VornGuiApp.h"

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

}  // namespace
}  // namespace vorn
