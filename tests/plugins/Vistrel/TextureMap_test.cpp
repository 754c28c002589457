// Terrain textures: single or tiled, the upload limit and the budget, mip
// levels and the one a patch's distance chooses, the budget's automatic
// bias, the refresh of a painted area, and the map types refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
  // The host's mip levels of the map: step, step^2, ... up to max, each
  // map 1/level of its size (mosaics' levels are flat).
  void AddMipLevels(FakeVar* map, int step, int max) {
    SceneMap& m = scene->Map(map);
    m.mipStep = step, m.mipMax = max;
    for (int level = step; level <= max; level *= step)
      m.mipLevels[level] = scene->AddMap(m.type, map->width / level, map->height / level);
  }
  // The texture a patch gets at (x, y) from the distance; 0 when none.
  GLuint PatchTexture(CvTextureMap& tm, int x, int y, double distance) {
    GLuint name = 0;
    float os, ot, ss, st;
    return tm.GetPatchTexture(x, y, &name, &os, &ot, &ss, &st, distance) ? name : 0;
  }
  static GLuint TextureOf(CvTextureMap* tm) {
    GLuint name = 0;
    return tm && tm->GetTexture(&name) ? name : 0;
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

// The mip level follows 2^sqrt(distance / LOD distance) plus the bias: a
// level below the host's step is the map itself; past the coarsest the
// coarsest, however far the patch (even beyond what an int holds).
TEST_F(TextureMap, ThePatchsDistanceChoosesTheMipLevel) {
  const struct {
    int lodDistance, bias;
    double distance;
    bool lod;
    int child;  // -1: the map's own texture
  } cases[] = {
      {2048, 0, 0, true, -1},
      {2048, 1, 0, true, 0},
      {2048, 0, 2048, true, 0},
      {2048, 1, 2048, true, 1},
      {2048, 1, 4 * 2048, true, 2},
      {2048, 0, 9 * 2048, true, 2},
      {2048, 0, 16 * 2048, true, 3},
      {2048, 0, 100 * 2048, true, 3},
      {1, 0, 5000, true, 3},
      {1, 0, 1e12, true, 3},
      {2048, 1, 100 * 2048, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lodDistance) + " " + std::to_string(c.bias) + " " + std::to_string(c.distance));
    FakeVar* map = scene->AddMap(QEV_MAPTYPE_RGB, 128, 128);
    AddMipLevels(map, 2, 16);
    CvTextureMap tm;
    tm.lodDistance = c.lodDistance;
    ASSERT_TRUE(Load(tm, map));
    ASSERT_EQ(tm.GetMipLevelCount(), 4);
    tm.lodEnabled = c.lod;
    tm.SetLodBias(c.bias);
    const size_t reports = host.reports.size();
    const GLuint expected = c.child < 0 ? TextureOf(&tm) : TextureOf(tm.GetMipLevel(2 << c.child));
    ASSERT_NE(expected, 0u);
    EXPECT_EQ(PatchTexture(tm, 40, 24, c.distance), expected);
    EXPECT_EQ(host.reports.size(), reports);
  }
}

// A near patch whose own tile must wait for the next frame's uploads takes
// the next level at once, without a word; a level that has no texture
// either falls back to the coarsest, uploaded whatever the limit.
TEST_F(TextureMap, ANearPatchOverTheUploadLimitTakesACoarserLevel) {
  FakeVar* map = scene->AddMosaic(QEV_MAPTYPE_RGB, 256, 256, 64);
  AddMipLevels(map, 2, 4);
  CvTextureMap tm;
  ASSERT_TRUE(Load(tm, map));
  ASSERT_TRUE(tm.IsTiled());
  ASSERT_EQ(tm.GetMipLevelCount(), 2);
  tm.SetLodBias(0);
  tm.BeginFrame();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tm.LoadTile(i, nullptr, false));
  const size_t reports = host.reports.size();
  EXPECT_EQ(PatchTexture(tm, 100, 200, 0), TextureOf(tm.GetMipLevel(2)));
  EXPECT_EQ(host.reports.size(), reports);
  // The next frame uploads the patch's own tile.
  tm.EndFrame();
  tm.BeginFrame();
  const GLuint own = PatchTexture(tm, 100, 200, 0);
  STileRecord record{};
  ASSERT_TRUE(tm.LoadTile(1, 3, &record, false));
  EXPECT_EQ(own, record.texture);
}

// Over the budget an unforced upload is refused without a report and
// makes no texture; a forced one goes; once tiles are freed the unforced
// one goes too.
TEST_F(TextureMap, AnUnforcedUploadOverTheBudgetIsRefused) {
  CvTextureMap tm;
  ASSERT_TRUE(Load(tm, scene->AddMosaic(QEV_MAPTYPE_RGB, 4 * 64, 64, 64)));
  const int need = static_cast<int>(3 * 64 * 64 * 1.34);
  tm.totalVram = 2 * need + 100;
  tm.minUsedVram = 0;
  tm.BeginFrame();
  ASSERT_TRUE(tm.LoadTile(0, nullptr, false));
  ASSERT_TRUE(tm.LoadTile(1, nullptr, false));
  EXPECT_EQ(tm.GetUsedVram(), 2 * need);
  const size_t reports = host.reports.size(), textures = gl.textures.size();
  STileRecord record{};
  EXPECT_FALSE(tm.LoadTile(2, &record, false));
  EXPECT_EQ(host.reports.size(), reports);
  EXPECT_EQ(gl.textures.size(), textures);
  EXPECT_EQ(tm.GetUsedVram(), 2 * need);
  // A patch of that tile asks without a report: none either.
  GLuint name = 0;
  float os, ot, ss, st;
  EXPECT_FALSE(tm.GetPatchTexture(130, 10, &name, &os, &ot, &ss, &st, false));
  EXPECT_EQ(host.reports.size(), reports);
  // Forced: over the budget all the same.
  ASSERT_TRUE(tm.LoadTile(2, &record, true));
  EXPECT_TRUE(gl.IsTexture(record.texture));
  EXPECT_EQ(tm.GetUsedVram(), 3 * need);
  // A frame that used none of them frees them; the budget has room again.
  tm.EndFrame();
  tm.BeginFrame();
  tm.EndFrame();
  EXPECT_EQ(tm.GetUsedVram(), 0);
  tm.BeginFrame();
  EXPECT_TRUE(tm.LoadTile(3, nullptr, false));
}

// A single texture replaces the painted rectangle, clamped to the map, in
// level 0 from the map's pixels, then each mip level its share.
TEST_F(TextureMap, RefreshAreaReplacesTheRectangleInTheTextureAndItsMipLevels) {
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_RGB, 64, 64);
  AddMipLevels(map, 2, 4);
  CvTextureMap tm;
  ASSERT_TRUE(Load(tm, map));
  const uint8_t red[3] = {255, 0, 0};
  scene->SetPixel(map, 10, 12, red);
  ASSERT_TRUE(tm.RefreshArea(-5, 8, 12, 70));
  ASSERT_EQ(gl.subImages.size(), 3u);
  const auto& root = gl.subImages[0];
  EXPECT_EQ(root.texture, TextureOf(&tm));
  EXPECT_EQ(std::vector<int>({root.x, root.y, root.w, root.h}), std::vector<int>({0, 8, 13, 56}));
  ASSERT_EQ(root.pixels.size(), size_t(13) * 56 * 3);
  const size_t at = ((12 - 8) * 13 + 10) * 3;
  EXPECT_EQ(std::vector<uint8_t>(root.pixels.begin() + at, root.pixels.begin() + at + 3),
            std::vector<uint8_t>(red, red + 3));
  EXPECT_EQ(std::count(root.pixels.begin(), root.pixels.end(), 255), 1);
  const struct { int level, x, y, w, h; } mips[] = {{2, 0, 4, 7, 28}, {4, 0, 2, 4, 14}};
  for (int i = 0; i < 2; ++i) {
    const auto& sub = gl.subImages[i + 1];
    EXPECT_EQ(sub.texture, TextureOf(tm.GetMipLevel(mips[i].level))) << mips[i].level;
    EXPECT_EQ(std::vector<int>({sub.x, sub.y, sub.w, sub.h}),
              std::vector<int>({mips[i].x, mips[i].y, mips[i].w, mips[i].h}))
        << mips[i].level;
  }
  // RefreshAll is the whole map.
  gl.subImages.clear();
  ASSERT_TRUE(tm.RefreshAll());
  ASSERT_EQ(gl.subImages.size(), 3u);
  EXPECT_EQ(std::vector<int>({gl.subImages[0].x, gl.subImages[0].y, gl.subImages[0].w, gl.subImages[0].h}),
            std::vector<int>({0, 0, 64, 64}));
  EXPECT_EQ(gl.subImages[2].w, 16);
  EXPECT_EQ(gl.attribDepth, 0);
}

// Tiled: the tiles the rectangle meets are freed, to be uploaded anew when
// a patch needs them; the others stay. The mip levels refresh their share.
TEST_F(TextureMap, RefreshAreaFreesTheTilesTheRectangleMeets) {
  const struct {
    int x0, y0, x1, y1;
    std::vector<int> freed;  // tile indices, 4 across
  } cases[] = {
      {70, 10, 130, 60, {1, 2}}, {70, 70, 80, 80, {5}},    {10, 10, 250, 20, {0, 1, 2, 3}},
      {-20, -20, 0, 0, {0}},     {63, 64, 64, 64, {4, 5}}, {300, 300, 400, 400, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " " + std::to_string(c.x1) + "," +
                 std::to_string(c.y1));
    FakeVar* map = scene->AddMosaic(QEV_MAPTYPE_RGB, 256, 256, 64);
    AddMipLevels(map, 2, 2);
    CvTextureMap tm;
    ASSERT_TRUE(Load(tm, map));
    ASSERT_EQ(tm.GetMipLevelCount(), 1);
    tm.BeginFrame();
    std::vector<GLuint> names(16);
    for (int i = 0; i < 16; ++i) {
      STileRecord record{};
      ASSERT_TRUE(tm.LoadTile(i, &record, true));
      names[i] = record.texture;
    }
    const int before = tm.GetUsedVram();
    gl.subImages.clear();
    ASSERT_TRUE(tm.RefreshArea(c.x0, c.y0, c.x1, c.y1));
    std::vector<int> freed;
    for (int i = 0; i < 16; ++i)
      if (!gl.IsTexture(names[i])) freed.push_back(i);
    EXPECT_EQ(freed, c.freed);
    const int tile = static_cast<int>(3 * 64 * 64 * 1.34);
    EXPECT_EQ(tm.GetUsedVram(), before - tile * static_cast<int>(c.freed.size()));
    // The half-size level refreshes its half of the rectangle.
    ASSERT_EQ(gl.subImages.size(), c.freed.empty() ? 0u : 1u);
    if (!c.freed.empty()) {
      EXPECT_EQ(gl.subImages[0].texture, TextureOf(tm.GetMipLevel(2)));
    }
    // A freed tile is uploaded again on demand.
    for (int i : c.freed) {
      STileRecord record{};
      EXPECT_TRUE(tm.LoadTile(i, &record, true));
      EXPECT_TRUE(gl.IsTexture(record.texture));
    }
  }
}

}  // namespace
}  // namespace vorn::test
