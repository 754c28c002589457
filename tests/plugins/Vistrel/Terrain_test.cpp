// The terrain surface: map checks, tile locks, render modes, triangles.
#include <gtest/gtest.h>

#include "SceneHost.h"
#include "plugins/Vistrel/scene/Landscape.h"

namespace vorn::test {
namespace {

using namespace vistrel;

class Terrain : public SceneTest {
 protected:
  CvCamera camera;
};

TEST_F(Terrain, AMapOfAnotherTypeIsRefusedWithItsCode) {
  CvLandscape land;
  FakeVar* bytes = scene->AddMap(QEV_MAPTYPE_BYTE, 64, 64);
  EXPECT_FALSE(land.InitLandscape(bytes, nullptr, nullptr, &camera, 0));
  EXPECT_EQ(Reported("CvHeightfield::InitData error:\r\n - heightfield is initialised incorrectly (code = 1)"), 1);
  EXPECT_FALSE(land.Terrain().IsInitialised());
  EXPECT_FALSE(land.IsInitialised());
  EXPECT_FALSE(land.InitLandscape(nullptr, nullptr, nullptr, &camera, 0));
  EXPECT_EQ(Reported("CvLandscape::InitLandscape error:\r\n - no heightfield found"), 1);
  EXPECT_TRUE(land.RenderObject());  // draws nothing
  EXPECT_TRUE(gl.vertices.empty());
}

TEST_F(Terrain, AFlatMapIsReadWithoutTilesOrHostCalls) {
  CvLandscape land;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 64, 64);
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  CvHeightfield& hf = land.Terrain();
  const int calls = scene->mapCalls;
  EXPECT_TRUE(hf.SetTileLock(10, 10));
  float h = -1;
  EXPECT_TRUE(hf.GetHeight(3, 4, &h));
  EXPECT_EQ(h, 0);
  ASSERT_TRUE(land.RenderObject());
  EXPECT_EQ(scene->mapCalls, calls);
  EXPECT_EQ(scene->lockCalls, 0);
}

TEST_F(Terrain, TileLocksFollowTheTilesReadInEachFrame) {
  CvLandscape land;
  FakeVar* map = scene->AddMosaic(QEV_MAPTYPE_HF, 128, 128, 64);
  scene->SetHeight(map, 100, 100, 7.5f);
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  CvHeightfield& hf = land.Terrain();
  using Tiles = std::vector<std::pair<int, int>>;
  float h;
  hf.FreeTileLocks(true);  // the end of the frame that loaded it
  // Frame n reads tile (0, 0) only.
  ASSERT_TRUE(hf.GetHeight(10, 10, &h));
  hf.FreeTileLocks(true);
  EXPECT_EQ(scene->LockedTileCoords(), (Tiles{{0, 0}}));
  // Frame n + 1 reads tile (1, 1) only: (0, 0) goes at its end.
  ASSERT_TRUE(hf.GetHeight(100, 100, &h));
  EXPECT_EQ(h, 7.5f);
  EXPECT_EQ(scene->LockedTileCoords(), (Tiles{{0, 0}, {1, 1}}));
  hf.FreeTileLocks(true);
  EXPECT_EQ(scene->LockedTileCoords(), (Tiles{{1, 1}}));
  // A whole frame holds exactly the tiles it read.
  ASSERT_TRUE(land.RenderObject());
  EXPECT_EQ(scene->LockedTiles(), 4);
  land.FreeData();
  EXPECT_EQ(scene->LockedTiles(), 0);
  EXPECT_EQ(scene->lockCalls, scene->unlockCalls);
}

TEST_F(Terrain, TexturedModeWithoutTextureDrawsPolygonsInTheDefaultColour) {
  CvLandscape land;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  EXPECT_EQ(land.GetRenderMode(), CvLandscape::kPolygon);
  land.SetRenderMode(CvLandscape::kTextured);
  ASSERT_TRUE(land.RenderObject());
  EXPECT_EQ(land.GetRenderMode(), CvLandscape::kPolygon);
  ASSERT_GT(gl.TriangleCount(), 0u);
  EXPECT_EQ(static_cast<int>(gl.TriangleCount()), land.triangleCount);
  // Without a lookup image elevation colouring is off: the default colour.
  EXPECT_FALSE(land.Terrain().elevColourEnabled);
  for (const auto& v : gl.vertices) {
    EXPECT_FLOAT_EQ(v.r, 0.6f);
    EXPECT_FLOAT_EQ(v.g, 1.0f);
    EXPECT_FLOAT_EQ(v.b, 0.3f);
    EXPECT_FALSE(v.hasTex);
    // Flat ground faces up.
    EXPECT_TRUE(v.hasNormal);
    EXPECT_FLOAT_EQ(v.nz, 1.0f);
  }
}

TEST_F(Terrain, AutomaticElevationRangeTakesTheLargerAltitude) {
  CvLandscape land;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 32, 32);
  SceneMap& m = scene->Map(map);
  m.hasMinMax = true, m.minAlt = -50, m.maxAlt = 400;
  land.Terrain().autoElevRange = true;
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  EXPECT_FLOAT_EQ(land.Terrain().ElevRange(), 400);
  EXPECT_FLOAT_EQ(land.Terrain().ElevColourScale(), 1.0f / 400);
}

TEST_F(Terrain, ATriangleBeyondTheEdgeIsNeitherDrawnNorCounted) {
  CvLandscape land;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 64, 64);
  scene->SetHeight(map, 63, 0, 5);
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  CvHeightfield& hf = land.Terrain();
  land.triangleCount = 0;
  gl.Begin(GL_TRIANGLES);
  EXPECT_EQ(hf.DrawTriangle(70, 0, 80, 0, 75, 5), 0);
  EXPECT_EQ(hf.DrawTriangle(0, 70, 5, 80, 0, 75), 0);
  EXPECT_TRUE(gl.vertices.empty());
  EXPECT_EQ(land.triangleCount, 0);
  // Partly past the edge: drawn where it lies, with the edge's heights.
  EXPECT_EQ(hf.DrawTriangle(60, 4, 68, 0, 60, 0), 1);
  ASSERT_EQ(gl.vertices.size(), 3u);
  EXPECT_EQ(gl.vertices[2].x, 68);
  EXPECT_EQ(gl.vertices[2].z, 5);
  EXPECT_EQ(land.triangleCount, 1);
}

// Heights that change reach the visibility test once the terrain is marked
// dirty: a patch seen only from below when its ground is high.
TEST_F(Terrain, RaisedGroundIsSeenAfterTheTerrainIsMarkedDirty) {
  CvLandscape land;
  land.patchSize = 32;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 64, 64);
  camera.position = {16, -200, 0};
  camera.azimuth = 0, camera.elevation = 1.2;  // steeply up
  camera.UpdateOrientation();
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  CvHeightfield& hf = land.Terrain();
  ASSERT_TRUE(hf.RoamReset());
  EXPECT_FALSE(hf.GetPatch(0, 1)->IsVisible());
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) scene->SetHeight(map, x, y, 1000);
  ASSERT_TRUE(land.RefreshHeightfield());
  ASSERT_TRUE(hf.RoamReset());
  EXPECT_TRUE(hf.GetPatch(0, 1)->IsVisible());
}

}  // namespace
}  // namespace vorn::test
