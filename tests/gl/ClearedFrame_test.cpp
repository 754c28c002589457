// Frames rendered by OpenGL, read back and compared with reference images.
#include <gtest/gtest.h>
#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <filesystem>
#include <string>

#include "gl/GlTestApp.h"
#include "gl/ImageCompare.h"

namespace vorn {
namespace {

const std::string kReferences = std::string(VORN_TEST_DATA) + "/gl";

// A 16 x 16 frame cleared to (0.2, 0.4, 0.6): the reference holds
// (51, 102, 153) in every pixel.
TEST(GlFrame, AClearedFrameMatchesItsReference) {
  // Declared before the framebuffer so that it is destroyed after it: a QOpenGLFramebufferObject
  // needs a current context both when it is made and when it is freed.
  CGlTestContext gl;
  std::string why;
  ASSERT_TRUE(gl.Make(why)) << why;
  QOpenGLFramebufferObject fbo(16, 16);
  ASSERT_TRUE(fbo.isValid());
  ASSERT_TRUE(fbo.bind());
  QOpenGLFunctions* f = gl.Context().functions();
  // Kept in the test report, so a mismatch can be tied to the driver that drew the frame.
  RecordProperty("renderer", reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)));
  f->glViewport(0, 0, 16, 16);
  f->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  f->glClear(GL_COLOR_BUFFER_BIT);
  const QImage frame = fbo.toImage();
  fbo.release();
  const QImage reference(QString::fromStdString(kReferences + "/cleared_frame.png"));
  ASSERT_FALSE(reference.isNull()) << kReferences << "/cleared_frame.png";
  // The tolerance of 1 leaves room for rounding when the float colour becomes bytes: a green of
  // 103 against 102 passes, 104 fails.
  const SImageCompare c = CompareWithReference(frame, reference, 1, GlFailureFolder(), "cleared_frame");
  EXPECT_TRUE(c.same) << c.message;
}

// The comparison itself, without a context: a difference within the
// tolerance passes; beyond it fails and leaves the actual frame and the
// difference for a look.
TEST(GlFrame, TheComparisonToleratesSmallDifferencesAndWritesLargeOnes) {
  const std::string out = std::string(std::getenv("HOME")) + "/gl-out";
  QImage reference(4, 2, QImage::Format_RGB32);
  reference.fill(qRgb(51, 102, 153));
  // The largest channel difference decides each case: (52, 101, 153) is off by 1 and passes at 1,
  // (53, 102, 153) is off by 2 and fails. A blue of 0 is off by 153, within 200 but beyond 10.
  const struct {
    QRgb pixel;
    int tolerance;
    bool same;
  } cases[] = {
      {qRgb(51, 102, 153), 0, true}, {qRgb(52, 101, 153), 1, true}, {qRgb(53, 102, 153), 1, false},
      {qRgb(51, 102, 0), 200, true}, {qRgb(51, 102, 0), 10, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A deep copy, so that exactly one pixel, the last of the last row, differs from the
    // reference.
    QImage actual = reference.copy();
    actual.setPixel(3, 1, c.pixel);
    const std::string name = "case" + std::to_string(n++);
    const SImageCompare r = CompareWithReference(actual, reference, c.tolerance, out, name);
    EXPECT_EQ(r.same, c.same) << name << ": " << r.message;
    // A match must write nothing; each case has its own file name, so one case's files cannot
    // answer for another's.
    EXPECT_EQ(std::filesystem::exists(out + "/" + name + ".actual.png"), !c.same) << name;
    EXPECT_EQ(std::filesystem::exists(out + "/" + name + ".diff.png"), !c.same) << name;
    if (!c.same) {
      EXPECT_EQ(r.differing, 1) << name;
      const QImage diff(QString::fromStdString(out + "/" + name + ".diff.png"));
      // Differences are stored times 8, up to 255: red 53 against 51 gives 16, blue 0 against 153
      // gives 255.
      EXPECT_NE(diff.pixel(3, 1), qRgb(0, 0, 0)) << name << ": the difference shows where";
      EXPECT_EQ(diff.pixel(0, 0), qRgb(0, 0, 0)) << name;
    }
  }
  QImage narrow(3, 2, QImage::Format_RGB32);
  narrow.fill(qRgb(51, 102, 153));
  // A tolerance of 255 accepts any colour, so only the size can make this fail.
  const SImageCompare sized = CompareWithReference(narrow, reference, 255, out, "sized");
  EXPECT_FALSE(sized.same);
  EXPECT_NE(sized.message.find("size 3x2, reference 4x2"), std::string::npos) << sized.message;
}

}  // namespace
}  // namespace vorn
