#pragma once
// The OpenGL test program's one Qt application and its OpenGL context. The
// program runs under an X server (xvfb-run) with Mesa's software renderer
// (LIBGL_ALWAYS_SOFTWARE=1, set here so a run by hand behaves as under
// ctest). Without a display there is no application and no context: the
// tests that draw fail with the reason, never skip.
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>
#include <string>

namespace vorn {

class CGlTestContext {
 public:
  // Makes the context current on an offscreen surface; false and the
  // reason when it cannot.
  bool Make(std::string& why);
  QOpenGLContext& Context() { return *m_context; }

 private:
  std::unique_ptr<QOffscreenSurface> m_surface;
  std::unique_ptr<QOpenGLContext> m_context;
};

// Why the program has no Qt application ("" when it has one).
const std::string& GlTestAppMissing();

}  // namespace vorn
