// The viewer's window test program: one QApplication on the X server
// (xvfb-run), drawn by Mesa's software renderer. Without a display there is
// no application and the tests fail with the reason.
#include <gtest/gtest.h>
#include <QApplication>

#include <cstdlib>

#include "CorvaleGlApp.h"

namespace vorn::test {

namespace {

std::string g_missing = "the test program's environment was not set up";

class CCorvaleGlApp : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      g_missing = "no X display (DISPLAY is not set; run under xvfb-run)";
      return;
    }
    // Kept to the end of the process: destroying it closes the display,
    // which unloads Mesa's driver before the leak check, and the driver's
    // own allocations could no longer be told apart from the program's.
    m_app = new QApplication(m_argc, m_argv);
    g_missing.clear();
  }

 private:
  int m_argc = 1;
  char m_arg0[24] = "test_plugins_corvale_gl";
  char* m_argv[2] = {m_arg0, nullptr};
  QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_app = ::testing::AddGlobalTestEnvironment(new CCorvaleGlApp);

}  // namespace

const std::string& CorvaleGlAppMissing() { return g_missing; }

}  // namespace vorn::test
