// The 3D view's scene drawn by OpenGL: top-down orthographic frames, one
// map pixel per screen pixel, lighting and fog off, read back with
// glReadPixels and compared with references drawn from the rules
// (tests/data/gl/vistrel/make_references.py).
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <QImage>
#include <QOpenGLFramebufferObject>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "gl/GlTestApp.h"
#include "gl/ImageCompare.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "tests/plugins/Vistrel/SceneHost.h"

namespace vorn {
namespace {

using namespace vistrel;
using test::CFakeHost;
using test::CSceneHost;
using test::FakeVar;

const std::string kReferences = std::string(VORN_TEST_DATA) + "/gl/vistrel";

// Member order matters here: the context comes first and so is destroyed last, and the host
// outlives the scene built on it. Each landscape is local to its test, so it goes while the
// context and the camera it points to still exist.
class VistrelFrame : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(m_gl.Make(why)) << why;
    // Mesa's driver keeps a few blocks of the legacy pipeline to the end;
    // kept loaded, LeakSanitizer names it and its suppression applies.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    scene = std::make_unique<CSceneHost>(host);
    ASSERT_TRUE(g_ExtAPI.InitAPI(&CSceneHost::Lookup, host.ID()));
    // Draw sets up its own matrices and does not apply this camera, so the camera's visibility
    // test is off. The perspective test turns it on again.
    camera.visibilityTest = false;
  }

  // Draws the landscape into a w x h frame and reads it back.
  QImage Draw(CvLandscape& land, int w, int h) {
    QOpenGLFramebufferObject fbo(w, h);
    EXPECT_TRUE(fbo.isValid());
    fbo.bind();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One map unit covers one pixel, with y = 0 at the bottom, and heights from -1000 to 1000 stay
    // inside the clip range.
    glOrtho(0, w, 0, h, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    // This framebuffer has no depth attachment, so what is drawn later lies on top.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(land.RenderObject());
    glFinish();
    QImage frame(w, h, QImage::Format_RGBA8888);
    // Rows are packed without padding, which is how QImage lays out 4-byte pixels; the byte order
    // of Format_RGBA8888 is that of GL_RGBA with unsigned bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    fbo.release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return frame.mirrored();  // row 0 of the frame is the bottom
  }

  void ExpectReference(const QImage& frame, const char* name, int tolerance) {
    const QImage reference(QString::fromStdString(kReferences + "/" + name + ".png"));
    ASSERT_FALSE(reference.isNull()) << kReferences << "/" << name << ".png";
    // RGB32 makes every pixel opaque on both sides, so the alpha that blending leaves in the
    // framebuffer does not count.
    const SImageCompare c = CompareWithReference(frame.convertToFormat(QImage::Format_RGB32),
                                                 reference.convertToFormat(QImage::Format_RGB32), tolerance,
                                                 GlFailureFolder(), std::string("vistrel_") + name);
    EXPECT_TRUE(c.same) << c.message;
  }

  // The ground colour as the settings give it: bytes / 255.
  static void SettingsColour(CvHeightfield& hf) {
    // The bytes read back are (153, 255, 76); 153 / 255 is 0.6.
    hf.defaultColour[0] = 153 / 255.0f, hf.defaultColour[1] = 1.0f, hf.defaultColour[2] = 76 / 255.0f;
  }

  CGlTestContext m_gl;
  CFakeHost host;
  std::unique_ptr<CSceneHost> scene;
  CvCamera camera;
};

TEST_F(VistrelFrame, PolygonModeFillsTheMapWithTheDefaultColour) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  CvLandscape land;
  land.patchSize = 16;
  SettingsColour(land.Terrain());
  ASSERT_TRUE(land.InitLandscape(hf, nullptr, nullptr, &camera, CvLandscape::kFlagPolygon));
  // The frame is larger than the 32 x 32 map, so the comparison also covers what lies beyond the
  // map's edges.
  ExpectReference(Draw(land, 48, 48), "polygon_default_colour", 0);
}

TEST_F(VistrelFrame, WaterIsBlendedOverTheGroundWhereItIsWet) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  FakeVar* wm = scene->AddMap(QEV_MAPTYPE_WM, 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) {
      // Only columns 0 to 15 are given water; the other half of the map must still show plain
      // ground.
      QevWMPixel p{};
      p.Type = 1;
      p.Level = 1.0f;
      scene->SetPixel(wm, x, y, &p);
    }
  CvLandscape land;
  land.patchSize = 16;
  SettingsColour(land.Terrain());
  ASSERT_TRUE(land.InitLandscape(hf, wm, nullptr, &camera, CvLandscape::kFlagPolygon));
  // Blending rounds, so one step per channel is allowed here, while the unblended frames must
  // match exactly.
  ExpectReference(Draw(land, 32, 32), "water_half", 1);
}

TEST_F(VistrelFrame, AMosaicTextureReproducesItsTexels) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  FakeVar* tx = scene->AddMosaic(QEV_MAPTYPE_RGB, 32, 32, 16);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Red follows x, green follows y (3 to 220, within a byte) and blue tells the four 16 x 16
      // quarters apart as 40, 100, 160 and 220. Texel (20, 5) is (143, 38, 100), so a shifted,
      // mirrored or swapped tile shows up.
      const QevRGBPixel p{uint8_t(x * 7 + 3), uint8_t(y * 7 + 3), uint8_t(40 + 60 * ((x / 16) + 2 * (y / 16)))};
      scene->SetPixel(tx, x, y, &p);
    }
  CvLandscape land;
  ASSERT_TRUE(land.InitLandscape(hf, nullptr, tx, &camera, 0));
  ASSERT_EQ(land.GetRenderMode(), CvLandscape::kTextured);
  // The test sets no patch size itself; 16 matches the size given to AddMosaic.
  ASSERT_EQ(land.patchSize, 16);
  ExpectReference(Draw(land, 32, 32), "mosaic_texture", 0);
}

// A small scene in perspective: hills draped with a mosaic texture under
// translucent water. With VORN_SCREENSHOT_OUT set the frame is saved there
// (tools/screenshots.sh).
TEST_F(VistrelFrame, ASmallSceneDrawnInPerspective) {
  constexpr int kSide = 128;
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, kSide, kSide);
  FakeVar* wm = scene->AddMap(QEV_MAPTYPE_WM, kSide, kSide);
  FakeVar* tx = scene->AddMosaic(QEV_MAPTYPE_RGB, kSide, kSide, 64);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // The waves add up to at most 20 either way, so t below stays within 0 to 1 and no colour
      // byte overflows: height 0 gives t = 0.5 and the colour (130, 155, 70).
      const float h = 12 * std::sin(x / 11.0f) * std::cos(y / 13.0f) + 8 * std::sin((x + y) / 29.0f);
      scene->SetHeight(hf, x, y, h);
      const float t = (h + 20) / 40;
      const QevRGBPixel c{uint8_t(70 + 120 * t), uint8_t(110 + 90 * t), uint8_t(50 + 40 * t)};
      scene->SetPixel(tx, x, y, &c);
      // Water lies only where the ground is below its level of -2, so the hills stay dry.
      if (h < -2) {
        QevWMPixel p{};
        p.Type = 1;
        p.Level = -2;
        scene->SetPixel(wm, x, y, &p);
      }
    }
  CvLandscape land;
  land.patchSize = 32;
  land.desiredTriangles = 20000;
  camera.visibilityTest = true;
  // The camera stands 40 units outside the map's y = 0 edge, 60 up, and looks at the map's centre,
  // about 30 degrees down.
  camera.position = {kSide / 2.0, -40, 60};
  camera.LookAt(kSide / 2.0, kSide / 2.0, 0);
  ASSERT_TRUE(land.InitLandscape(hf, wm, tx, &camera, 0));
  constexpr int w = 320, h = 240;
  // Unlike in Draw, hills can hide one another here, so the framebuffer needs a depth attachment
  // for the depth test to work.
  QOpenGLFramebufferObject fbo(w, h, QOpenGLFramebufferObject::Depth);
  ASSERT_TRUE(fbo.isValid());
  fbo.bind();
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, double(w) / h, 1, 1000);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glClearColor(140 / 255.0f, 179 / 255.0f, 230 / 255.0f, 1.0f);
  // Colour and depth are cleared before each of the three draws, so the image read back holds the
  // last one alone.
  for (int frame = 0; frame < 3; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.Apply();
    ASSERT_TRUE(land.RenderObject());
  }
  glFinish();
  QImage frame(w, h, QImage::Format_RGBA8888);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
  fbo.release();
  frame = frame.mirrored();
  EXPECT_GT(land.triangleCount, 1000);
  // The ground fills the lower middle; the sky stays above the horizon.
  EXPECT_NE(frame.pixelColor(w / 2, h - 20), QColor(140, 179, 230));
  // With half of the 45 degree view above its axis, a ray near the top edge still points about 8
  // degrees down and would reach height 0 some 430 units away. The map ends 168 units from the
  // camera, so this pixel keeps the exact clear colour.
  EXPECT_EQ(frame.pixel(w / 2, 2), qRgba(140, 179, 230, 255));
  if (const char* out = std::getenv("VORN_SCREENSHOT_OUT")) {
    EXPECT_TRUE(frame.save(out)) << out;
  }
}

}  // namespace
}  // namespace vorn
