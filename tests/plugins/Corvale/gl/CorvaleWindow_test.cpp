// The viewer's window under an X server with Mesa's software renderer:
// open and close, the modal run, the clip planes, an old driver, and frames
// drawn by the renderer and read back with glReadPixels.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include "CorvaleFixture.h"
#include "CorvaleGlApp.h"
#include "gl/ImageCompare.h"
#include "plugins/Corvale/ui/CorvaleDlg.h"

// After Qt's OpenGL headers, which include it with their own extensions.
#include <GL/gl.h>

namespace vorn::test {
namespace {

using namespace vorn::corvale;

// Frames are compared with their alpha. The mesh is drawn opaque, while the cleared background has
// alpha 0; kBlack equals OpenGL's initial clear colour.
const QRgb kGreen = qRgba(0, 255, 0, 255);
const QRgb kBlack = qRgba(0, 0, 0, 0);
const QRgb kSky = qRgba(204, 230, 255, 0);
const QRgb kRed = qRgba(255, 0, 0, 255);
const char* const kRefusal =
    "CCorvaleDlg::InitRenderer error:\r\n - OpenGL 1.2 is not supported on your system. Please update drivers.";

class CorvaleWindowTest : public CorvaleTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no widget is created
    // without a QApplication, which Qt would answer by aborting.
    ASSERT_EQ(CorvaleGlAppMissing(), "");
    CorvaleTest::SetUp();
    // The program's icon, as the GUI's host hands it out.
    m_icon = QIcon(QPixmap(16, 16));
    host.AddFunction("application.GetIcon", 20, {}, [this](FakeVar* rval, FakeVar*) {
      const void* icon = &m_icon;
      // The host hands out the address of the icon, not a copy, so m_icon has to live as long as
      // the window may ask for it.
      std::memcpy(rval->value, &icon, sizeof icon);
      return true;
    });
  }

  QIcon m_icon;

  // Null as long as no dialog has been created; asking does not create one.
  CCorvaleDlg* Dlg() { return dynamic_cast<CCorvaleDlg*>(App().ExistingDlg()); }

  // True only if the call went through and its result is true as well.
  bool Show() { return Call(&ExtOpenWnd) && Result(); }

  // One frame of the renderer into the window's framebuffer, read back.
  // paint: whether glDrawScene drew it.
  QImage Frame(bool* drew = nullptr, QRgb fill = 0, bool prefill = false) {
    // The dialog must exist by now, so a test calls Show() before its first Frame().
    CCorvaleGLWidget* gl = Dlg()->GLWidget();
    // The OpenGL calls below, those of the renderer included, act on whichever context is current.
    gl->makeCurrent();
    // The framebuffer is measured in device pixels: a widget 400 wide at a ratio of 2 has 800 of
    // them.
    const int w = int(gl->width() * gl->devicePixelRatioF()), h = int(gl->height() * gl->devicePixelRatioF());
    if (prefill) {
      GLfloat old[4];
      // The clear colour is context state that outlives a frame, and tests check what the renderer
      // clears to. It is put back after the fill so that the fill cannot show up in a later clear.
      glGetFloatv(GL_COLOR_CLEAR_VALUE, old);
      glClearColor(qRed(fill) / 255.f, qGreen(fill) / 255.f, qBlue(fill) / 255.f, qAlpha(fill) / 255.f);
      glClear(GL_COLOR_BUFFER_BIT);
      glClearColor(old[0], old[1], old[2], old[3]);
    }
    // Draws directly rather than through a paint event. Tests count on one call being one frame:
    // after Show() and a single Frame() the counter stands at 1.
    const bool ok = R().glDrawScene();
    if (drew) *drew = ok;
    QImage frame(w, h, QImage::Format_RGBA8888);
    // With four bytes to a pixel the rows have no padding, so OpenGL's rows and those of the image
    // line up for any width.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    gl->doneCurrent();
    // OpenGL delivers the bottom row first and QImage starts at the top, so the image is flipped
    // vertically.
    return frame.mirrored();
  }

  static QImage Filled(const QImage& like, QRgb colour) {
    QImage img(like.size(), QImage::Format_RGBA8888);
    // Building the QColor straight from the QRgb would ignore the alpha and make it 255, and the
    // black and sky references would then not match.
    img.fill(QColor::fromRgba(colour));
    return img;
  }
  static void ExpectFrame(const QImage& frame, QRgb colour, const char* name) {
    const SImageCompare c = CompareWithReference(frame, Filled(frame, colour), 1, GlFailureFolder(), name);
    EXPECT_TRUE(c.same) << name << ": " << c.message;
  }

  // A square of that half-side on z = 0, at x from x0 to x1, y from -s to s.
  void LoadRect(float x0, float x1, float s, bool normals = false) {
    FakeVar* v = Vertices({x0, -s, 0, x1, -s, 0, x1, s, 0, x0, s, 0});
    FakeVar* n = normals ? Vertices({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}) : nullptr;
    // A failed ASSERT leaves only this helper; the test is marked as failed but its body carries
    // on.
    ASSERT_TRUE(Load(v, Faces({0, 1, 2, 0, 2, 3}), n));
  }
  // Straight down from that height.
  void LookDownFrom(float height) {
    // The last two arguments are azimuth and elevation; at -90 the view direction is (0, 0, -1).
    ASSERT_TRUE(Call(&ExtSetCameraPos, {F(0), F(0), F(height), F(0), F(-90)}));
  }
};

TEST_F(CorvaleWindowTest, ShowTwiceOnlySetsTheResultAndHideResetsTheRotation) {
  EXPECT_TRUE(Call(&ExtIsOpen));
  EXPECT_FALSE(Result());
  EXPECT_EQ(App().ExistingDlg(), nullptr) << "no widget before the first use";
  ASSERT_TRUE(Show()) << ::testing::PrintToString(host.reports);
  ASSERT_NE(Dlg(), nullptr);
  EXPECT_TRUE(Dlg()->isVisible());
  EXPECT_EQ(Dlg()->windowTitle(), "Corvale mesh viewer");
  EXPECT_EQ(Dlg()->windowIcon().cacheKey(), m_icon.cacheKey());
  EXPECT_TRUE(R().m_ready);
  EXPECT_TRUE(Dlg()->Timer().isActive());
  EXPECT_EQ(Dlg()->Timer().interval(), 20);
  CCorvaleDlg* first = Dlg();
  EXPECT_TRUE(Show());
  EXPECT_EQ(Dlg(), first);
  EXPECT_TRUE(Call(&ExtIsOpen));
  EXPECT_TRUE(Result());
  // Any value other than zero will do; it makes the reset on closing visible.
  R().m_frameCounter = 57;
  EXPECT_TRUE(Call(&ExtCloseWnd));
  EXPECT_TRUE(Result());
  EXPECT_FALSE(Dlg()->isVisible());
  EXPECT_EQ(R().m_frameCounter, 0u);
  EXPECT_FALSE(R().m_ready);
  EXPECT_FALSE(Dlg()->Timer().isActive());
  EXPECT_TRUE(Call(&ExtIsOpen));
  EXPECT_FALSE(Result());
  // Toggled open again: the same window, kept while hidden.
  EXPECT_TRUE(Call(&ExtToggleWnd));
  EXPECT_EQ(Dlg(), first);
  EXPECT_TRUE(R().m_shown);
  EXPECT_TRUE(Call(&ExtToggleWnd));
  EXPECT_FALSE(R().m_shown);
  EXPECT_TRUE(host.reports.empty()) << ::testing::PrintToString(host.reports);
  // Other lines may be logged too, so the whole list is not compared.
  const bool hasLogLine = std::any_of(host.log.begin(), host.log.end(), [](const std::string& l) {
    return l == "\r\nOpening Corvale renderer window\r\nCompiled OpenGL version: 1.4";
  });
  EXPECT_TRUE(hasLogLine);
}

TEST_F(CorvaleWindowTest, IconFailuresAreReportedAndTheStartGoesOn) {
  host.Function("application.GetIcon")->body = [](FakeVar*, FakeVar*) { return false; };
  EXPECT_TRUE(Show());
  // Takes away the lookup itself, where the step before only made the icon function fail. The API
  // is then initialised again, because it could otherwise go on using a function it had already
  // fetched.
  host.Remove("qevfunc.GetFunc");
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, host.ID()));
  // Showing an open window only sets the result, so it must be closed for the start to run a
  // second time.
  EXPECT_TRUE(Call(&ExtCloseWnd));
  EXPECT_TRUE(Show());
  const std::string prefix = "CCorvaleDlg::InitRenderer error:\r\n - ";
  ASSERT_GE(host.reports.size(), 2u);
  EXPECT_EQ(host.reports.front(), prefix + "cannot execute application icon function");
  EXPECT_EQ(host.reports.back(), prefix + "cannot get application icon function");
  EXPECT_TRUE(R().m_ready);
}

// Were a modal run started here, nothing would close it and the test would hang; returning at all
// is part of what is checked.
TEST_F(CorvaleWindowTest, DoModalWhileShownAnswersFalseAtOnce) {
  ASSERT_TRUE(Show());
  EXPECT_TRUE(Call(&ExtDoModal));
  EXPECT_FALSE(Result());
  EXPECT_TRUE(R().m_shown);
  EXPECT_FALSE(R().m_modal);
}

TEST_F(CorvaleWindowTest, AModalRunStartsTheRendererAndEndsOnClose) {
  bool readyInside = false;
  // The call below blocks, so the state inside the run can only be seen from a timer that its
  // event loop serves. Closing the dialog there is what lets the call return.
  QTimer::singleShot(200, [&]() {
    readyInside = R().m_ready && R().m_modal;
    Dlg()->close();
  });
  EXPECT_TRUE(Call(&ExtDoModal));
  EXPECT_TRUE(Result());
  EXPECT_TRUE(readyInside);
  EXPECT_FALSE(R().m_shown);
  EXPECT_FALSE(R().m_modal);
  EXPECT_FALSE(Dlg()->isVisible());
}

TEST_F(CorvaleWindowTest, AnOldDriverStopsTheStartAndTheCallerLearnsIt) {
  R().m_glVersionOverride = "1.1";
  EXPECT_TRUE(Call(&ExtOpenWnd));
  EXPECT_FALSE(Result());
  EXPECT_EQ(host.reports, std::vector<std::string>{"CCorvaleDlg::InitRenderer error:\r\n - OpenGL 1.2 is not "
                                                   "supported on your system. Please update drivers."});
  EXPECT_FALSE(R().m_shown);
  EXPECT_FALSE(R().m_ready);
  EXPECT_FALSE(Dlg()->isVisible());
  // A refusal is not remembered: the next opening reads the version again and succeeds.
  R().m_glVersionOverride = "1.2 Mesa";
  EXPECT_TRUE(Show());
}

// A version text that does not read as two numbers is refused as an old
// one; the viewer stays closed and a second close does nothing.
TEST_F(CorvaleWindowTest, AnUnreadableVersionIsRefusedLikeAnOldOne) {
  // (An empty text injects nothing: the driver's own is read.)
  for (const char* version : {"OpenGL ES 3.2 Mesa", "2", "1.1.5", "0.9"}) {
    SCOPED_TRACE(version);
    // The first text does not start with a number, "2" lacks the second one, "1.1.5" reads as 1.1,
    // and "0.9" is too low.
    R().m_glVersionOverride = version;
    host.reports.clear();
    EXPECT_TRUE(Call(&ExtOpenWnd));
    EXPECT_FALSE(Result());
    EXPECT_EQ(host.reports, std::vector<std::string>{kRefusal});
    EXPECT_FALSE(R().m_shown);
    EXPECT_FALSE(R().m_ready);
    // Closing a viewer that never opened still completes as a call.
    EXPECT_TRUE(Call(&ExtCloseWnd));
    EXPECT_TRUE(Call(&ExtIsOpen));
    EXPECT_FALSE(Result());
  }
}

// In a modal run the refusal ends the dialog at once: the call returns
// without anyone closing it, and the dialog counts as run.
TEST_F(CorvaleWindowTest, AnOldDriverEndsAModalRunAtOnce) {
  R().m_glVersionOverride = "1.1";
  bool closedByTest = false;
  // Only should the refusal not end the run.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&]() {
    closedByTest = true;
    if (Dlg()) Dlg()->done(QDialog::Rejected);
  });
  // Without this limit a refusal that failed to end the run would block the test program for good;
  // closedByTest tells the two endings apart.
  guard.start(10000);
  EXPECT_TRUE(Call(&ExtDoModal));
  guard.stop();
  // True although nothing was ready to draw, whereas ExtOpenWnd answers the same refusal with
  // false.
  EXPECT_TRUE(Result());
  EXPECT_FALSE(closedByTest);
  EXPECT_EQ(host.reports, std::vector<std::string>{kRefusal});
  EXPECT_FALSE(R().m_shown);
  EXPECT_FALSE(R().m_modal);
  EXPECT_FALSE(R().m_ready);
  EXPECT_FALSE(Dlg()->isVisible());
  EXPECT_FALSE(Dlg()->Timer().isActive());
}

// The two numbers are compared as integers, not as a decimal fraction: "1.10" has the minor number
// ten and passes, while "1.1" does not. A leading blank is skipped, and text after the second
// number is ignored.
TEST(CorvaleDriver, TheVersionMustReadAsTwoNumbersOfAtLeastOnePointTwo) {
  const struct {
    const char* text;
    bool supported;
  } cases[] = {{"1.2", true},
               {"1.2 Mesa 22.3.6", true},
               {"1.10", true},
               {"2.0", true},
               {"4.5 (Compatibility Profile) Mesa", true},
               {"10.0", true},
               {"1.1", false},
               {"1.0", false},
               {"0.9", false},
               {"2", false},
               {"", false},
               {"OpenGL ES 3.2", false},
               {" 1.2", true},
               {"-1.5", false}};
  for (const auto& c : cases) EXPECT_EQ(CCorvaleRenderer::IsVersionSupported(c.text), c.supported) << c.text;
  // glGetString returns null when it fails, for instance without a current context, so null has to
  // be refused and not read.
  EXPECT_FALSE(CCorvaleRenderer::IsVersionSupported(nullptr));
}

TEST_F(CorvaleWindowTest, ClipPlanesSetWhileShownApplyFromTheNextFrame) {
  // Loaded before Show(), because a load is refused while the viewer is shown.
  LoadRect(-5000, 5000, 5000);
  LookDownFrom(2000);
  ASSERT_TRUE(Show());
  const QImage beyond = Frame();
  EXPECT_EQ(beyond.pixel(beyond.width() / 2, beyond.height() / 2), kBlack) << "the square lies beyond 1024";
  // The camera is 2000 above the square, which lies past the far plane at 1024 but within one at
  // 5000.
  EXPECT_TRUE(Call(&ExtSetClipPlanes, {F(0.5f), F(5000)}));
  const QImage within = Frame();
  EXPECT_EQ(within.pixel(within.width() / 2, within.height() / 2), kGreen);
}

// Without normals the mesh is drawn in flat green, and seen from 10 above, a square of half-side
// 1000 fills the view to its edges.
TEST_F(CorvaleWindowTest, AMeshCoveringTheViewGivesAGreenFrame) {
  LoadRect(-1000, 1000, 1000);
  LookDownFrom(10);
  ASSERT_TRUE(Show());
  bool drew = false;
  ExpectFrame(Frame(&drew), kGreen, "corvale_all_green");
  EXPECT_TRUE(drew);
  EXPECT_EQ(R().m_frameCounter, 1u);
}

TEST_F(CorvaleWindowTest, OutsideTheViewTheFirstFrameIsBlackAndTheNextSky) {
  // Behind the default camera.
  FakeVar* v = Vertices({-1, -500, 0, 1, -500, 0, 0, -499, 0});
  ASSERT_TRUE(Load(v, Faces({0, 1, 2})));
  ASSERT_TRUE(Show());
  // With the mesh out of view, a frame shows nothing but its clear colour, which changes once
  // after the first frame.
  ExpectFrame(Frame(), kBlack, "corvale_first_frame");
  ExpectFrame(Frame(), kSky, "corvale_second_frame");
  ExpectFrame(Frame(), kSky, "corvale_third_frame");
}

TEST_F(CorvaleWindowTest, WithoutAMeshNothingIsDrawnNotEvenCleared) {
  ASSERT_TRUE(Show());
  bool drew = true;
  // The red fill shows whether the frame was touched; on a black framebuffer, a clear to black
  // would go unnoticed.
  ExpectFrame(Frame(&drew, kRed, true), kRed, "corvale_no_mesh");
  EXPECT_FALSE(drew);
  EXPECT_EQ(R().m_frameCounter, 0u);
}

// The strip lies left of x = -1, so the quarter points tell the sides apart. A half turn at a
// count of 90 means two degrees for each frame.
TEST_F(CorvaleWindowTest, ACounterOfNinetyTurnsTheMeshHalfRound) {
  LoadRect(-1000, -1, 1000);
  LookDownFrom(10);
  ASSERT_TRUE(Show());
  const QImage still = Frame();
  const int w = still.width(), y = still.height() / 2;
  EXPECT_EQ(still.pixel(w / 4, y), kGreen);
  // Compared as not green, since the background is black in the first frame and sky later on.
  EXPECT_NE(still.pixel(3 * w / 4, y), kGreen);
  R().m_frameCounter = 90;
  const QImage turned = Frame();
  EXPECT_NE(turned.pixel(w / 4, y), kGreen);
  EXPECT_EQ(turned.pixel(3 * w / 4, y), kGreen);
}

TEST_F(CorvaleWindowTest, WithNormalsTheMeshIsLit) {
  LoadRect(-1000, 1000, 1000, true);
  LookDownFrom(10);
  ASSERT_TRUE(Show());
  const QImage frame = Frame();
  const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
  // The light's warm colour on the default material, not flat green.
  EXPECT_GT(qRed(centre), 60);
  EXPECT_LT(qGreen(centre), 200);
  EXPECT_GT(qRed(centre), qBlue(centre));
}

TEST_F(CorvaleWindowTest, AnOpenGLErrorIsReportedAndHoldsTheRotation) {
  LoadRect(-1000, 1000, 1000);
  LookDownFrom(10);
  ASSERT_TRUE(Show());
  // The error must be raised in the context the renderer draws with, where it stays pending until
  // glGetError reads it.
  Dlg()->GLWidget()->makeCurrent();
  glEnable(GL_TEXTURE_2D + 0x7777);  // no such capability: GL_INVALID_ENUM
  bool drew = true;
  Frame(&drew);
  EXPECT_FALSE(drew);
  EXPECT_EQ(R().m_frameCounter, 0u);
  EXPECT_EQ(host.reports, std::vector<std::string>{"CCorvaleDlg::glDrawScene error:\r\n - GL_INVALID_ENUM"});
  // Reading the error cleared it, so the next frame succeeds and the counter moves on from zero.
  Frame(&drew);
  EXPECT_TRUE(drew);
  EXPECT_EQ(R().m_frameCounter, 1u);
}

TEST_F(CorvaleWindowTest, ViewHFWhileShownLeavesTheShownMesh) {
  LoadRect(-1000, 1000, 1000);
  ASSERT_TRUE(Show());
  FakeVar* hf = host.AddProjectMap("HF", 4, 3);
  hf->scale = 1;
  host.AddFunction("project.GetMapH", QEV_TYPE_HVAR, {{QEV_TYPE_STRING, "MapName"}}, [hf](FakeVar* rval, FakeVar*) {
    std::memcpy(rval->value, &hf, sizeof hf);
    return true;
  });
  // Reports success without filling the buffers, which is enough here because the shown mesh must
  // stay whatever the decimator answers.
  host.AddFunction(corvale::kDecimator, QEV_TYPE_BOOL,
                   {{QEV_TYPE_HVAR, "a"}, {QEV_TYPE_HVAR, "b"}, {QEV_TYPE_HVAR, "c"}, {QEV_TYPE_INT, "d"}},
                   [](FakeVar* rval, FakeVar*) {
                     rval->value[0] = 1;
                     return true;
                   });
  const std::vector<float> before = OwnVertices();
  EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
  EXPECT_EQ(OwnVertices(), before);
  EXPECT_TRUE(R().m_shown);
}

}  // namespace
}  // namespace vorn::test
