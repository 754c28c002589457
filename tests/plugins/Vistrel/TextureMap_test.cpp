// Terrain textures: single or tiled, the upload limit, mip levels, the
// budget's automatic bias, and the map types refused.
#include <gtest/gtest.h>

#include "SceneHost.h"
#include "plugins/Vistrel/scene/TextureMap.h"

namespace vorn::test {
namespace {

using namespace vistrel;

class TextureMap : public SceneTest {
 protected:
  bool Load(CvTextureMap& tm, FakeVar* map) {
    return tm.LoadFromQMAP(map, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false, -1);
  }
};

TEST_F(TextureMap, SmallMapsAreOneTextureLargeOnesTiles) {
  CvTextureMap single;
  ASSERT_TRUE(Load(single, scene->AddMap(QEV_MAPTYPE_RGB, 2048, 2048)));
  EXPECT_FALSE(single.IsTiled());
  EXPECT_EQ(gl.uploads, 1);
  EXPECT_EQ(gl.textures.size(), 1u);
  EXPECT_EQ(single.GetUsedVram(), 2048 * 2048 * 3);

  CvTextureMap tiled;
  ASSERT_TRUE(Load(tiled, scene->AddMap(QEV_MAPTYPE_RGB, 2049, 100, 1.0f, false)));
  EXPECT_TRUE(tiled.IsTiled());
  EXPECT_EQ(tiled.TilesAcross(), 5);
  EXPECT_EQ(tiled.TilesDown(), 1);
  EXPECT_EQ(tiled.TileSize(), 512);
  EXPECT_EQ(gl.uploads, 1) << "tiles load when a patch needs them";
}

TEST_F(TextureMap, TheSixthUploadOfAFrameWaitsSilentlyForTheNext) {
  CvTextureMap tm;
  ASSERT_TRUE(Load(tm, scene->AddMosaic(QEV_MAPTYPE_RGB, 6 * 64, 64, 64, 1.0f, false)));
  ASSERT_EQ(tm.TilesAcross(), 6);
  tm.BeginFrame();
  const size_t reports = host.reports.size();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(tm.LoadTile(i, 0, nullptr, false)) << i;
  EXPECT_FALSE(tm.LoadTile(5, 0, nullptr, false));
  EXPECT_EQ(host.reports.size(), reports);
  EXPECT_TRUE(tm.LoadTile(0, 0, nullptr, false)) << "a loaded tile costs no upload";
  tm.EndFrame();
  tm.BeginFrame();
  STileRecord record{};
  EXPECT_TRUE(tm.LoadTile(5, 0, &record, false));
  EXPECT_TRUE(gl.IsTexture(record.texture));
  EXPECT_EQ(record.vram, static_cast<uint32_t>(3 * 64 * 64 * 1.34));
  EXPECT_EQ(scene->LockedTiles(), 0) << "a tile is locked only while it uploads";
  EXPECT_FALSE(tm.LoadTile(6, 0, nullptr, true));
  EXPECT_EQ(Reported("CvTextureMap::LoadTile error:\r\n - invalid tile coordinates 6, 0"), 1);
}

TEST_F(TextureMap, MipLevelsMapToTheirChildren) {
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_RGB, 128, 128);
  SceneMap& m = scene->Map(map);
  m.mipStep = 2, m.mipMax = 16;
  for (int level : {2, 4, 8, 16}) m.mipLevels[level] = scene->AddMap(QEV_MAPTYPE_RGB, 128 / level, 128 / level);
  CvTextureMap tm;
  ASSERT_TRUE(Load(tm, map));
  ASSERT_EQ(tm.GetMipLevelCount(), 4);
  const struct { int level, width; } cases[] = {{2, 64}, {4, 32}, {8, 16}, {16, 8}};
  for (const auto& c : cases) {
    CvTextureMap* mip = tm.GetMipLevel(c.level);
    ASSERT_NE(mip, nullptr) << c.level;
    EXPECT_EQ(mip->Width(), c.width) << c.level;
  }
  EXPECT_EQ(tm.GetUsedVram(), 3 * (128 * 128 + 64 * 64 + 32 * 32 + 16 * 16 + 8 * 8));
}

TEST_F(TextureMap, HeightfieldsAreNoTextures) {
  CvTextureMap flat, tiled;
  EXPECT_FALSE(Load(flat, scene->AddMap(QEV_MAPTYPE_HF, 64, 64)));
  EXPECT_EQ(Reported("CvTextureMap::LoadFromQMAP error:\r\n - unsupported map type"), 1);
  EXPECT_FALSE(flat.HasTexture());
  EXPECT_TRUE(gl.textures.empty());
  EXPECT_FALSE(Load(tiled, scene->AddMosaic(QEV_MAPTYPE_HF, 128, 128, 64, 1.0f, false)));
  EXPECT_EQ(Reported("CvTextureMap::LoadTiled error:\r\n - unsupported map type"), 1);
  EXPECT_FALSE(tiled.HasTexture());
}

TEST_F(TextureMap, OverTheBudgetTheBiasRisesOneAFrame) {
  CvTextureMap tm;
  // 20 tiles of 1024: 84.3 MB, above the 80 MiB limit.
  ASSERT_TRUE(Load(tm, scene->AddMosaic(QEV_MAPTYPE_RGB, 5 * 1024, 4 * 1024, 1024, 1.0f, false)));
  tm.SetLodBias(1);
  auto frame = [&](bool useTiles) {
    tm.BeginFrame();
    for (int i = 0; useTiles && i < 20; ++i) {
      ASSERT_TRUE(tm.LoadTile(i, nullptr, true));
    }
    tm.EndFrame();
  };
  frame(true);
  EXPECT_EQ(tm.LodBias(), 2);
  EXPECT_GT(tm.GetUsedVram(), 83886080);
  frame(true);
  EXPECT_EQ(tm.LodBias(), 3);
  frame(false);  // counted before the unused tiles go
  EXPECT_EQ(tm.LodBias(), 4);
  EXPECT_EQ(tm.GetUsedVram(), 0);
  frame(false);
  EXPECT_EQ(tm.LodBias(), 3);
  EXPECT_TRUE(gl.textures.empty());
}

TEST_F(TextureMap, UnstitchedTilesMapPatchesInsideTheirTile) {
  CvTextureMap tm;
  ASSERT_TRUE(Load(tm, scene->AddMosaic(QEV_MAPTYPE_RGB, 64, 64, 32, 1.0f, false)));
  tm.BeginFrame();
  GLuint name = 0;
  float os, ot, ss, st;
  // Owner-less: one texture pixel per view unit.
  ASSERT_TRUE(tm.GetPatchTexture(40, 8, &name, &os, &ot, &ss, &st, true));
  EXPECT_FLOAT_EQ(os, 8.0f / 32);
  EXPECT_FLOAT_EQ(ot, 8.0f / 32);
  EXPECT_FLOAT_EQ(ss, 1.0f / 32);
  EXPECT_FLOAT_EQ(st, 1.0f / 32);
  // A patch's far corner is the tile's far edge.
  EXPECT_FLOAT_EQ((64 - 40) * ss + os, 1.0f);
}

}  // namespace
}  // namespace vorn::test
