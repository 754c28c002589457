// The landscape: patch size against texture tiles, mode flags, busy marks,
// and the water surface.
#include <gtest/gtest.h>

#include "SceneHost.h"
#include "plugins/Vistrel/scene/Landscape.h"

namespace vorn::test {
namespace {

using namespace vistrel;

class Landscape : public SceneTest {
 protected:
  // The pixel is zero-initialised, so fields other than the type and level go in as 0.
  void SetWater(FakeVar* map, int x, int y, uint8_t type, float level) {
    QevWMPixel p{};
    p.Type = type;
    p.Level = level;
    scene->SetPixel(map, x, y, &p);
  }
  // Handed to InitLandscape by address. As a fixture member it outlives the landscapes, which are
  // locals of the tests.
  CvCamera camera;
};

TEST_F(Landscape, PatchesNeverSpanTwoTextureTiles) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 1024, 1024);
  const struct {
    // A 4096 texture on a 1024 terrain has 4 texels a pixel, so a tile of 256 spans 64 pixels and
    // a patch of 64 fits. A tile of 128 spans 32, which forces the smaller patch and the warning.
    // At 512 the ratio counts as 1 and a tile spans 128.
    int side, tileSize, patchSize;
    bool warned;
  } cases[] = {{4096, 256, 64, false}, {4096, 128, 32, true}, {512, 128, 64, false}};
  for (const auto& c : cases) {
    host.reports.clear();
    CvLandscape land;
    // A texture narrower than the terrain counts as one texel a pixel.
    FakeVar* tx = scene->AddMosaic(QEV_MAPTYPE_RGB, c.side, c.side, c.tileSize, 1.0f, false);
    ASSERT_TRUE(land.InitLandscape(hf, nullptr, tx, &camera, 0));
    EXPECT_EQ(land.patchSize, c.patchSize);
    EXPECT_EQ(Reported("CvLandscape::InitLandscape warning:\r\n - setting patch size to 32 to accommodate 4x texture "
                       "with 128 tile size."),
              c.warned ? 1 : 0);
    EXPECT_EQ(land.GetRenderMode(), CvLandscape::kTextured);
    EXPECT_TRUE(scene->Map(tx).busy);
    EXPECT_TRUE(scene->Map(hf).busy);
    // Called explicitly so that the busy marks can be checked while the landscape still exists.
    land.FreeData();
    EXPECT_FALSE(scene->Map(tx).busy);
    EXPECT_FALSE(scene->Map(hf).busy);
  }
}

TEST_F(Landscape, ModeFlagsApplyInTheirOrder) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  // Alone, 4 gives mode 2, 8 gives 1 and 16 gives 0; no flag gives 1. Combined with 4, both 8 and
  // 16 win, so the later test overrides the earlier one.
  const struct { int flags, mode; } cases[] = {{0, 1}, {4, 2}, {8, 1}, {16, 0}, {4 | 16, 0}, {4 | 8, 1}};
  for (const auto& c : cases) {
    CvLandscape land;
    ASSERT_TRUE(land.InitLandscape(hf, nullptr, nullptr, &camera, c.flags));
    EXPECT_EQ(land.GetRenderMode(), c.mode) << c.flags;
  }
}

TEST_F(Landscape, DryWaterIsNeitherDrawnNorCounted) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  FakeVar* wm = scene->AddMap(QEV_MAPTYPE_WM, 32, 32);
  SetWater(wm, 10, 10, 1, 4.0f);  // one wet pixel
  SetWater(wm, 12, 10, 90, 3.0f);
  CvLandscape land;
  ASSERT_TRUE(land.InitLandscape(hf, wm, nullptr, &camera, 0));
  CvWaterMap& water = land.Water();
  // Zeroed by hand because DrawTriangle is called directly here, outside RenderObject.
  land.triangleCount = 0;
  gl.Begin(GL_TRIANGLES);
  EXPECT_EQ(water.DrawTriangle(0, 4, 4, 0, 0, 0), 0);        // all dry
  EXPECT_EQ(water.DrawTriangle(12, 12, 14, 10, 12, 10), 0);  // 90 and dry: not wet
  // A wet pixel on the right edge. If coordinates past the edge were clamped onto the map, the
  // triangle below would pick it up and be drawn.
  SetWater(wm, 31, 0, 1, 4.0f);
  EXPECT_EQ(water.DrawTriangle(40, 0, 50, 0, 45, 5), 0);  // past the edge
  EXPECT_TRUE(gl.vertices.empty());
  EXPECT_EQ(land.triangleCount, 0);
  // Dry corners borrow a neighbour's level (code 90 keeps its own).
  EXPECT_EQ(water.DrawTriangle(10, 12, 12, 12, 10, 10), 1);
  EXPECT_EQ(water.DrawTriangle(10, 12, 12, 10, 10, 10), 1);
  ASSERT_EQ(gl.vertices.size(), 6u);
  // In the second triangle the left corner (10, 12) is dry and takes 3 from the code 90 pixel at
  // (12, 10), although the apex at (10, 10) stands at 4.
  const float levels[6] = {4, 4, 4, 3, 4, 3};  // left, apex, right
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(gl.vertices[i].z, levels[i]) << i;
    EXPECT_FLOAT_EQ(gl.vertices[i].a, 0.5f);
  }
  EXPECT_EQ(land.triangleCount, 2);
}

// One row or one column short is enough for InitLandscape to return false, leaving both the
// landscape and its water uninitialised.
TEST_F(Landscape, AWaterMapOfAnotherSizeIsRefused) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  const struct {
    int width, height;
    bool ok;
  } cases[] = {{32, 32, true}, {32, 31, false}, {31, 32, false}};
  for (const auto& c : cases) {
    host.reports.clear();
    CvLandscape land;
    FakeVar* wm = scene->AddMap(QEV_MAPTYPE_WM, c.width, c.height);
    EXPECT_EQ(land.InitLandscape(hf, wm, nullptr, &camera, 0), c.ok);
    EXPECT_EQ(
        Reported("CvLandscape::InitLandscape warning:\r\n - water map rendering disabled; map is incorrect size."),
        c.ok ? 0 : 1);
    EXPECT_EQ(land.IsInitialised(), c.ok);
    EXPECT_EQ(land.Water().IsInitialised(), c.ok);
    // After a refusal the height map must not stay marked busy. Accepted cases pass this line
    // whatever the mark.
    EXPECT_FALSE(scene->Map(hf).busy && !c.ok);
  }
}

TEST_F(Landscape, WaterIsDrawnWithoutFogAndTheFogComesBack) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  FakeVar* wm = scene->AddMap(QEV_MAPTYPE_WM, 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) SetWater(wm, x, y, 1, 2.0f);
  CvLandscape land;
  ASSERT_TRUE(land.InitLandscape(hf, wm, nullptr, &camera, 0));
  gl.fog = true;
  ASSERT_TRUE(land.RenderObject());
  EXPECT_TRUE(gl.fog);
  // Two changes: fog goes off once for the water and on once afterwards. The final state alone
  // would not show that it was ever off.
  EXPECT_EQ(gl.fogChanges, 2);
  EXPECT_GT(gl.TriangleCount(), 0u);
  // The landscape's own counter has to match what reached GL, terrain and water together.
  EXPECT_EQ(static_cast<int>(gl.TriangleCount()), land.triangleCount);
}

TEST_F(Landscape, WaterWithoutAnImageIsDrawnUntexturedAndQuietly) {
  FakeVar* hf = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  FakeVar* wm = scene->AddMap(QEV_MAPTYPE_WM, 32, 32);
  FakeVar* tx = scene->AddMap(QEV_MAPTYPE_RGB, 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) SetWater(wm, x, y, 1, 2.0f);
  CvLandscape land;
  ASSERT_TRUE(land.InitLandscape(hf, wm, tx, &camera, 0));
  ASSERT_EQ(land.GetRenderMode(), CvLandscape::kTextured);
  // Dropped after initialisation so that the next comparison covers the reports of drawing alone.
  host.reports.clear();
  ASSERT_TRUE(land.RenderObject());
  EXPECT_EQ(host.reports, std::vector<std::string>{});
  bool water = false;
  // Water is recognised by its colour: blue and alpha both at 0.5. One such vertex is enough.
  for (const auto& v : gl.vertices) water = water || (v.b == 0.5f && v.a == 0.5f);
  EXPECT_TRUE(water) << "water in its polygon colour";
}

}  // namespace
}  // namespace vorn::test
