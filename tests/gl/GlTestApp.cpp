/*
 * Starts the one Qt application before the first test and gives each caller of Make a current
 * OpenGL context on an offscreen surface. The two halves share one reason string: SetUp empties it
 * once the application exists, and Make refuses with that reason while it holds text.
 */
#include "gl/GlTestApp.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace vorn {

namespace {

// Not empty from the start, so Make also fails with a reason if SetUp never ran.
std::string g_missing = "the test program's environment was not set up";

class CGlTestApp : public ::testing::Environment {
 public:
  void SetUp() override {
    // Real windows on the X server, drawn by Mesa's software renderer.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      g_missing = "no X display (DISPLAY is not set; run under xvfb-run)";
      return;
    }
    // Qt reads the platform variable in this constructor and ends the process if it cannot reach a
    // display, hence the order above.
    m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    g_missing.clear();
  }
  void TearDown() override { m_app.reset(); }

 private:
  // QGuiApplication keeps references to these, so they must outlive m_app.
  int m_argc = 1;
  char m_arg0[8] = "test_gl";
  char* m_argv[2] = {m_arg0, nullptr};
  std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_glTestApp = ::testing::AddGlobalTestEnvironment(new CGlTestApp);

}  // namespace

const std::string& GlTestAppMissing() { return g_missing; }

bool CGlTestContext::Make(std::string& why) {
  if (!GlTestAppMissing().empty()) {
    why = "cannot make an OpenGL context: " + GlTestAppMissing();
    return false;
  }
  m_context = std::make_unique<QOpenGLContext>();
  if (!m_context->create()) {
    why = "cannot make an OpenGL context: QOpenGLContext::create failed";
    return false;
  }
  m_surface = std::make_unique<QOffscreenSurface>();
  // The surface takes the format the context really got, as makeCurrent needs the two to be
  // compatible.
  m_surface->setFormat(m_context->format());
  m_surface->create();
  if (!m_surface->isValid()) {
    why = "cannot make an OpenGL context: no offscreen surface";
    return false;
  }
  if (!m_context->makeCurrent(m_surface.get())) {
    why = "cannot make the OpenGL context current";
    return false;
  }
  return true;
}

}  // namespace vorn
