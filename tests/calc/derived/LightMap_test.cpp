// The light map and the shadow map: light vectors, the pixel (sun, sky,
// shadow, water), calc_LM_GenMap over a small project with its settings,
// the azimuth rules of the shadow cast and single rays.
#include "calc/derived/LightMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "calc/derived/DerivedSettings.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/ShadowMap.h"
#include "calc/derived/TileJobs.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/MosaicMap.h"
#include "project/calcthread/TileRunner.h"
#include "support/core/ReportRecorder.h"
#include "support/core/StubCalcContext.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

SLightParams White(float elev) {
  SLightParams p;
  p.sun = p.amb = p.spec = {255, 255, 255};
  p.sunAmbRatio = 0.6f;
  p.intensity = 1.0f;
  p.lv = LightVectors(elev, 0.0f, false, 1.0f);
  return p;
}

TEST(LightPixelTest, LevelDryUnshadowedIs254) {
  const SLightParams p = White(90.0f);
  EXPECT_EQ(p.lv.vl.z, 126);
  ColourRGB out{}, spec{};
  LightPixel(p, {0, 0, 127}, 0, 0.0f, &out, &spec);
  EXPECT_EQ(out.r, 254);
  EXPECT_EQ(out.g, 254);
  EXPECT_EQ(out.b, 254);
}

TEST(LightPixelTest, ShadowLeavesOnlyTheSky) {
  ColourRGB out{};
  LightPixel(White(90.0f), {0, 0, 127}, 1, 0.0f, &out, nullptr);
  EXPECT_EQ(out.r, 101);
}

TEST(LightPixelTest, UnderOneUnitOfWaterTheSkyIsHalved) {
  SLightParams p = White(60.0f);
  p.sun = {0, 0, 0};
  p.absDepth = {1, 1, 1};
  p.lv.TxAmb = 0.8f;
  ColourRGB out{};
  LightPixel(p, {0, 0, 127}, 0, 1.0f, &out, nullptr);
  EXPECT_EQ(out.r, int(std::trunc(101.0f * 0.5f * 0.8f)));
  // The sun term: times 2^(-1 / sin refincl) and Tx.
  p = White(60.0f);
  p.amb = {0, 0, 0};
  p.lv.Tx = 0.9f;
  LightPixel(p, {0, 0, 127}, 0, 1.0f, &out, nullptr);
  SLightParams dry = p;
  ColourRGB sunDry{};
  // The refracted cosine for the same normal.
  dry.lv.vl = p.lv.rvl;
  LightPixel(dry, {0, 0, 127}, 0, 0.0f, &sunDry, nullptr);
  const float expect = std::trunc(float(sunDry.r) * std::exp(-0.6931472f / std::sin(p.lv.refincl)) * 0.9f);
  EXPECT_EQ(out.r, int(expect));
  EXPECT_LT(out.r, sunDry.r);
}

TEST(LightPixelTest, SpecularIsDToTheFifth) {
  SLightParams p = White(90.0f);
  p.specular = true;
  ColourRGB out{}, spec{};
  LightPixel(p, {0, 0, 127}, 0, 0.0f, &out, &spec);
  EXPECT_EQ(spec.r, 153);
  LightPixel(p, {0, 0, 127}, 3, 0.0f, &out, &spec);
  EXPECT_EQ(spec.r, 0);
}

// A run of dry, lit pixels equals the pixel one at a time, for every
// normal byte triple on a coarse grid (zero normals, downward ones) and
// suns, shares and brightnesses that clamp, go negative or overflow int.
TEST(LightPixelTest, RowEqualsPixelByPixel) {
  std::vector<Vector3c> normals;
  for (int x = -128; x < 128; x += 7)
    for (int y = -128; y < 128; y += 11)
      for (int z = -128; z < 128; z += 5) normals.push_back({int8_t(x), int8_t(y), int8_t(z)});
  normals.push_back({0, 0, 0});
  const struct {
    float elev, azim, ratio, brightness;
  } cases[] = {{45, 315, 0.7f, 1.0f}, {35, 120, 0.7f, 1.3f}, {90, 0, 0.6f, 1.0f},   {-20, 200, 1.4f, 2.0f},
               {10, 45, -0.5f, 3.0f}, {60, 90, 0.5f, 1e7f},  {30, 10, 0.5f, 1e30f}, {0, 0, 0.5f, 1.0f}};
  for (const auto& c : cases) {
    SLightParams p;
    p.sun = {255, 250, 230};
    p.amb = {150, 170, 255};
    p.sunAmbRatio = c.ratio;
    p.intensity = c.brightness;
    p.lv = LightVectors(c.elev, c.azim, false, 1.0f);
    const CLightKernel kernel(p);
    std::vector<ColourRGB> row(normals.size());
    // An odd start and length leave a part of four.
    kernel.Row(normals.data() + 1, row.data() + 1, int(normals.size()) - 1);
    for (size_t i = 1; i < normals.size(); ++i) {
      ColourRGB one{};
      LightPixel(p, normals[i], 0, 0.0f, &one, nullptr);
      ASSERT_EQ(row[i].r, one.r) << c.elev << " " << c.brightness << " at " << i;
      ASSERT_EQ(row[i].g, one.g) << c.elev << " " << c.brightness << " at " << i;
      ASSERT_EQ(row[i].b, one.b) << c.elev << " " << c.brightness << " at " << i;
    }
  }
}

// The cached row equals the kernel's row in runs of repeats, of colliding
// and of new normals, over several runs sharing one table.
TEST(LightPixelTest, CachedRowEqualsTheRow) {
  SLightParams p;
  p.sun = {255, 250, 230};
  p.amb = {150, 170, 255};
  p.sunAmbRatio = 0.7f;
  p.intensity = 1.3f;
  p.lv = LightVectors(35, 120, false, 1.0f);
  const CLightKernel kernel(p);
  CLightRowCache cache(kernel);
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int run = 0; run < 40; ++run) {
    // Runs of a few normals repeated (hits), then all 2^24 kinds (misses
    // and slots taken over).
    const int kinds = run < 20 ? 1 + run : 1 << 24;
    std::vector<Vector3c> normals(size_t(1 + run * 37));
    for (Vector3c& v : normals) {
      const uint32_t k = next() % uint32_t(kinds) * 2654435761u;
      v = {int8_t(k), int8_t(k >> 8), int8_t(k >> 16)};
    }
    std::vector<ColourRGB> want(normals.size()), got(normals.size(), ColourRGB{1, 2, 3});
    kernel.Row(normals.data(), want.data(), int(normals.size()));
    cache.Row(normals.data(), got.data(), int(normals.size()));
    for (size_t i = 0; i < normals.size(); ++i) {
      ASSERT_EQ(got[i].r, want[i].r) << run << " at " << i;
      ASSERT_EQ(got[i].g, want[i].g) << run << " at " << i;
      ASSERT_EQ(got[i].b, want[i].b) << run << " at " << i;
    }
  }
}

TEST(ShadowAzimTest, WrapAndSnap) {
  const struct {
    double in, out;
    bool ax, ay;
  } cases[] = {{450, 90, false, true},  {0.5, 0, true, false},     {90.5, 90, false, true}, {-90, 270, false, true},
               {359.5, 0, true, false}, {180.9, 180, true, false}, {225, 225, false, false}};
  for (const auto& c : cases) {
    const SShadowAzim a = SnapShadowAzimuth(c.in);
    EXPECT_EQ(a.deg, c.out) << c.in;
    EXPECT_EQ(a.axialX, c.ax) << c.in;
    EXPECT_EQ(a.axialY, c.ay) << c.in;
  }
}

TEST(ShadowAzimTest, StepDirections) {
  const SRayStep s225 = ShadowStep(225, 30, false), s45 = ShadowStep(45, 30, false);
  EXPECT_GT(s225.x, 0);
  EXPECT_GT(s225.y, 0);
  EXPECT_LT(s45.x, 0);
  EXPECT_LT(s45.y, 0);
  EXPECT_NEAR(std::max(std::fabs(s45.x), std::fabs(s45.y)), 1.0, 1e-12);
  // Refracted rays are steeper for a sun above the horizon.
  EXPECT_LT(ShadowStep(45, 30, true).z, s45.z);
}

class LightTest : public HFFeatureTest {
 protected:
  void SetUp() override {
    HFFeatureTest::SetUp();
    hf = ProjectMap("HF");
    tn = ProjectMap("TN");
    lm = ProjectMap("LM");
    sh = ProjectMap("SH");
    spec = ProjectMap("SpecLM");
    wm = ProjectMap("WM");
    RegisterTNCalcFunctions();
    RegisterLMCalcFunctions();
    ASSERT_TRUE(CQevRegistry::QevFuncExists("calc.LM.GenTile"));
    ASSERT_TRUE(RegisterTileRunnerFunctions());
    ASSERT_TRUE(SetPlainLightSettings(*group));
  }
  template <class T>
  void Set(const char* name, const T& v) {
    ASSERT_TRUE(group->SetSetting(name, v)) << name;
  }
  void Level(int w, int h) {
    InitHF(*hf, w, h, [](int, int) { return 10.0f; });
    ASSERT_TRUE(calc_TN_GenMap());
  }
  static ColourRGB RGB(CMapWrap* m, int x, int y) {
    ColourRGB c{1, 2, 3};
    EXPECT_TRUE(m->GetPixel(x, y, &c));
    return c;
  }
  static uint8_t Byte(CMapWrap* m, int x, int y) {
    uint8_t b = 77;
    EXPECT_TRUE(m->GetPixel(x, y, &b));
    return b;
  }

  CReportRecorder rec;
  CMapWrap *hf = nullptr, *tn = nullptr, *lm = nullptr, *sh = nullptr, *spec = nullptr, *wm = nullptr;
};

TEST_F(LightTest, LevelMapUnderAHighSun) {
  Level(20, 20);
  Set("LM.Azim", 270.0f);
  Set("LM.ShadowFlag", true);
  CStubCalcContext ctx;
  ASSERT_TRUE(calc_LM_GenMap());
  for (int y : {0, 9, 19})
    for (int x : {0, 11, 19}) EXPECT_EQ(RGB(lm, x, y).g, 254) << x << "," << y;
  float azim = 0;
  ASSERT_TRUE(group->GetSetting("LM.Azim", azim));
  EXPECT_EQ(azim, -90.0f);
  EXPECT_TRUE(rec.HasLog("calc_LM_GenMap notification:\r\n - ElevDeg is 90; shadow casting is disabled"));
  for (const auto& stage : ctx.GetCalcStages()) EXPECT_NE(stage.first, "Cast shadows");
  EXPECT_TRUE(group->GetOpFlag("GenLM"));
  EXPECT_TRUE(lm->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(lm->GetBusyFlag());
  EXPECT_FALSE(hf->GetBusyFlag());
  EXPECT_FALSE(tn->GetBusyFlag());
  EXPECT_TRUE(group->GroupSettingExists("CalcTimers.LM.CalcLighting"));
}

TEST_F(LightTest, SpecularWithoutColourStaysBlack) {
  Level(16, 16);
  Set("LM.SpecularFlag", true);
  ASSERT_TRUE(calc_LM_GenMap());
  ASSERT_TRUE(spec->IsInit());
  EXPECT_EQ(RGB(spec, 5, 5).r, 0);
  Set("LM.Spec", ColourRGB{200, 200, 200});
  ASSERT_TRUE(calc_LM_GenMap());
  EXPECT_EQ(RGB(spec, 5, 5).r, 120);  // 200 * 0.6
}

// Each run makes the light map afresh in the heightfield's shape, whatever
// map of that name the run before left.
TEST_F(LightTest, ReRunsTakeTheHeightfieldsShape) {
  const struct {
    int w, h;
    bool wrap;
    float scale;
    int oldType;  // the map left under "LM" before the run
  } cases[] = {{16, 16, false, 1.0f, MAPTYPE_RGB},
               {16, 16, true, 2.5f, MAPTYPE_RGB},
               {16, 16, false, 2.5f, MAPTYPE_BYTE},
               {20, 12, false, 1.0f, MAPTYPE_RGB}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " wrap " << c.wrap << " type " << c.oldType);
    InitHF(
        *hf, c.w, c.h, [](int, int) { return 10.0f; }, c.wrap, c.scale);
    ASSERT_TRUE(calc_TN_GenMap());
    if (lm->IsInit()) lm->FreeMap(false);
    ASSERT_TRUE(lm->InitMap(16, 16, c.oldType, 1.0f, false));
    const ColourRGB junk{9, 9, 9};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) lm->SetPixel(x, y, static_cast<const void*>(&junk));
    lm->SetMapFlag(MAPFLAG_IsSaved, true);
    lm->SetFileName("/tmp/old_LM.tfm");
    ASSERT_TRUE(calc_LM_GenMap());
    ASSERT_TRUE(lm->IsInitAs(MAPTYPE_RGB));
    EXPECT_EQ(lm->GetWidth(), c.w);
    EXPECT_EQ(lm->GetHeight(), c.h);
    EXPECT_EQ(lm->GetWrapFlag(), c.wrap);
    EXPECT_EQ(lm->GetHorizScale(), c.scale);
    EXPECT_FALSE(lm->GetMapFlag(MAPFLAG_IsSaved));
    EXPECT_EQ(lm->GetFileName(), "");
    for (int y : {0, c.h / 2, c.h - 1})
      for (int x : {0, c.w / 2, c.w - 1}) EXPECT_EQ(RGB(lm, x, y).g, 254) << x << "," << y;
  }
}

TEST_F(LightTest, MissingSettingsAndInvalidNormals) {
  Level(8, 8);
  group->DelGroupSetting("LM.Brightness");
  EXPECT_FALSE(calc_LM_GenMap());
  EXPECT_TRUE(rec.HasError("calc_LM_lighting error:\r\n - cannot get Brightness setting"));
  EXPECT_TRUE(rec.HasError("calc_LM_GenMap error\r\n - terminating following errors"));
  EXPECT_FALSE(lm->IsInit());
  Set("LM.Brightness", 1.0f);
  tn->SetMapFlag(MAPFLAG_IsInvalid, true);
  EXPECT_FALSE(calc_LM_GenMap());
  EXPECT_TRUE(rec.HasNote("Terrain normals data has been invalidated\r\nPlease re-calculate map before proceeding"));
  EXPECT_FALSE(hf->GetBusyFlag());
}

TEST_F(LightTest, ShadowMapOfAnotherSizeIsErasedAndCastAgain) {
  Level(24, 24);
  Set("LM.Elev", 45.0f);
  Set("LM.ShadowFlag", true);
  Set("LM.RecalcShadowFlag", false);
  ASSERT_TRUE(sh->InitMap(5, 5, MAPTYPE_BYTE, 1.0f, false));
  ASSERT_TRUE(calc_LM_GenMap());
  EXPECT_TRUE(rec.HasLog("calc_LM_GenMap warning:\r\n - shadow map was incorrect size; erased for re-generation"));
  EXPECT_EQ(sh->GetWidth(), 24);
  EXPECT_TRUE(rec.HasLog("Calculating shadow map"));
  // Level ground under a sun above the horizon: nothing shaded.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(Byte(sh, x, y), 0) << x << "," << y;
  EXPECT_FALSE(sh->GetBusyFlag());
}

TEST_F(LightTest, WallCastsShadowAwayFromTheSun) {
  // Sun in the east (azimuth 90, x rising towards it) at 45 degrees: a
  // wall 6 high at x = 15 shades the ground west of it.
  InitHF(*hf, 24, 8, [](int x, int) { return x == 15 ? 6.0f : 0.0f; });
  ASSERT_TRUE(calc_TN_GenMap());
  Set("LM.Azim", 90.0f);
  Set("LM.Elev", 45.0f);
  Set("LM.ShadowFlag", true);
  ASSERT_TRUE(calc_LM_GenMap());
  EXPECT_GT(Byte(sh, 12, 4), 0);
  EXPECT_EQ(Byte(sh, 20, 4), 0);
  EXPECT_LT(RGB(lm, 12, 4).r, RGB(lm, 20, 4).r);
  EXPECT_TRUE(rec.HasLog("Disabling shadow multi-casting for axial lighting"));
}

class RayTest : public LightTest {
 protected:
  void Ray(float elev, bool water) {
    InitHF(*hf, 24, 4, [](int, int) { return 0.0f; });
    ASSERT_TRUE(sh->InitMap(24, 4, MAPTYPE_BYTE, 1.0f, false));
    SShadowRay r;
    r.hf = hf;
    r.sh = sh;
    if (water) {
      ASSERT_TRUE(wm->InitMap(24, 4, MAPTYPE_WM, 1.0f, false));
      const WMpxl deep{1, 1, 0, 100.0f};
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x) wm->SetPixel(x, y, &deep);
      r.wm = wm;
    }
    r.v = ShadowStep(90, elev, false);
    r.rv = ShadowStep(90, elev, true);
    r.width = 24;
    r.height = 4;
    r.axialY = true;
    r.kLimit = 24;
    calc_SH_CastRay(r, 20, 1, 10.0f);
  }
};

TEST_F(RayTest, DryRayShadesUntilItMeetsTheGround) {
  Ray(45, false);
  // z falls 1 per pixel: 10 pixels above or on the ground, then it stops.
  for (int x = 10; x <= 19; ++x) EXPECT_EQ(Byte(sh, x, 1), 1) << x;
  EXPECT_EQ(Byte(sh, 9, 1), 0);
  EXPECT_EQ(Byte(sh, 20, 1), 0);  // not the start pixel
  EXPECT_EQ(Byte(sh, 15, 0), 0);  // along x only
}

TEST_F(RayTest, RayEnteringDeeperWaterTurnsSteeper) {
  Ray(45, true);
  EXPECT_EQ(Byte(sh, 19, 1), 1);
  EXPECT_EQ(Byte(sh, 11, 1), 0);  // the refracted ray met the ground sooner
}

TEST_F(RayTest, FullByteStaysFull) {
  InitHF(*hf, 8, 1, [](int, int) { return 0.0f; });
  ASSERT_TRUE(sh->InitMap(8, 1, MAPTYPE_BYTE, 1.0f, false));
  const uint8_t full = 255;
  sh->SetPixel(5, 0, &full);
  SShadowRay r;
  r.hf = hf;
  r.sh = sh;
  r.v = ShadowStep(90, 45, false);
  r.rv = r.v;
  r.width = 8;
  r.height = 1;
  r.axialY = true;
  r.kLimit = 8;
  calc_SH_CastRay(r, 7, 0, 5.0f);
  EXPECT_EQ(Byte(sh, 5, 0), 255);
  EXPECT_EQ(Byte(sh, 6, 0), 1);
}

TEST_F(LightTest, DeepShadowCastsOnlyAboveTheLimit) {
  // A wall at x = 15, sun at azimuth 60 (not axial): the wall's top pixel
  // already counted 5 casts no ray under the default limit.
  auto run = [&](int32_t multiCastMax, float threshold) {
    InitHF(*hf, 24, 8, [](int x, int) { return x == 15 ? 6.0f : 0.0f; });
    CSettingsTree* tree = GetSettingsTree();
    ASSERT_NE(tree, nullptr);
    tree->SetAppValueT("Presets.Calcs.LM.CastShadows.MultiCastMax", multiCastMax);
    tree->SetAppValueT("Presets.Calcs.LM.CastShadows.MultiCastThreshold", threshold);
    ASSERT_TRUE(lm->IsInit() || lm->InitMap(24, 8, MAPTYPE_RGB, 1.0f, false));
    if (sh->IsInit()) sh->FreeMap(false);
    ASSERT_TRUE(sh->InitMap(24, 8, MAPTYPE_BYTE, 1.0f, false));
    const uint8_t five = 5;
    for (int y = 0; y < 8; ++y) sh->SetPixel(15, y, &five);
    Set("LM.Azim", 60.0f);
    Set("LM.Elev", 30.0f);
    ASSERT_TRUE(sh->SetBusyFlag(true));
    ASSERT_TRUE(calc_SH_GenMap());
    EXPECT_FALSE(sh->GetBusyFlag());
  };
  auto westOfWall = [&] {
    int sum = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 15; ++x) sum += Byte(sh, x, y);
    return sum;
  };
  run(4, 10.0f);
  EXPECT_EQ(westOfWall(), 0);
  run(10, 0.0f);
  EXPECT_GT(westOfWall(), 0);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Ratios a caller's tile leaves out, or sets below 1, fail the tile.
TEST_F(LightTest, TileRatiosMissingOrBelowOne) {
  Level(8, 8);
  ASSERT_TRUE(lm->InitMap(8, 8, MAPTYPE_RGB, 1.0f, false));
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(1, 1, MAPTYPE_RGB, 1.0f, false));
  const struct {
    int32_t lmInHF;
    bool set;
    const char* error;
  } cases[] = {{1, false, "qevfunc_calc_LM_GenTile error\r\n - cannot retrieve params.LM_in_HF"},
               {0, true, "qevfunc_calc_LM_GenTile error\r\n - invalid params.LM_in_HF (0)"}};
  for (const auto& c : cases) {
    CTileJob job;
    ASSERT_EQ(job.Begin("calc.LM.GenTile"), ETileJobBuild::kOk);
    ASSERT_TRUE(job.AddTile({0, 0, 7, 7}, &grid, [&](CVarList& info) {
      return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", tn) && AttachMap(info, "maps.pLM", lm) &&
             info.SetValueA<int32_t>("params.TN_in_HF", 1) && info.SetValueA<int32_t>("params.AM_in_HF", 1) &&
             (!c.set || info.SetValueA<int32_t>("params.LM_in_HF", c.lmInHF));
    }));
    EXPECT_FALSE(job.Run());
    EXPECT_TRUE(rec.HasError(c.error)) << c.error;
  }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Beside a mosaic heightfield the normals and light maps are mosaics of its
// tiling, and their pixels are the flat run's; tiles of 16 leave a partial
// last column and row.
TEST_F(LightTest, MosaicRunsEqualTheFlatOnes) {
  auto hills = [](int x, int y) { return 20.0f * std::sin(x * 0.31f) * std::cos(y * 0.23f) + 0.4f * x; };
  Set("LM.Elev", 35.0f);
  Set("LM.Azim", 120.0f);
  Set("LM.SpecularFlag", true);
  Set("LM.Spec", ColourRGB{200, 180, 160});
  InitHF(*hf, 40, 37, hills, false, 2.0f);
  ASSERT_TRUE(calc_TN_GenMap());
  ASSERT_TRUE(calc_LM_GenMap());
  auto pixels = [](CMapWrap* m) {
    std::vector<int> out;
    for (int y = 0; y < m->GetHeight(); ++y)
      for (int x = 0; x < m->GetWidth(); ++x) {
        const ColourRGB c = RGB(m, x, y);
        out.push_back(c.r << 16 | c.g << 8 | c.b);
      }
    return out;
  };
  std::vector<STNpxl> flatTN;
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 40; ++x) {
      STNpxl n;
      ASSERT_TRUE(tn->GetPixel(x, y, &n));
      flatTN.push_back(n);
    }
  const std::vector<int> flatLM = pixels(lm), flatSpec = pixels(spec);

  for (int type : {MAPTYPE_TN, MAPTYPE_RGB}) ASSERT_NE(fmt.AddFormat(nullptr, type, "tfm"), nullptr);
  ASSERT_TRUE(group->SetProjectPath((Dir("proj") + "/Isle.proj").c_str()));
  Set("LM.MosaicFlag", true);
  if (hf->IsInit()) hf->FreeMap(false);
  ASSERT_TRUE(hf->InitMosaic(40, 37, 16, MAPTYPE_HF, "HF", (Dir("proj") + "/Isle_HF.mmf").c_str(),
                             GetFormatByExt("HF", MAPTYPE_HF, "hfz"), 2.0f, false, true));
  Fill(*hf, hills);
  ASSERT_TRUE(calc_TN_GenMap());
  // A project with a file is not asked to be saved again.
  ASSERT_TRUE(calc_LM_GenMap());
  EXPECT_TRUE(rec.Queries().empty());
  for (CMapWrap* m : {tn, lm, spec}) {
    EXPECT_TRUE(m->GetMosaicFlag());
    EXPECT_EQ(m->GetMosaicTileSize(), 16);
    EXPECT_FLOAT_EQ(m->GetHorizScale(), 2.0f);
  }
  for (int y = 0, i = 0; y < 37; ++y)
    for (int x = 0; x < 40; ++x, ++i) {
      STNpxl n;
      ASSERT_TRUE(tn->GetPixel(x, y, &n));
      ASSERT_EQ(n.x, flatTN[i].x) << x << "," << y;
      ASSERT_EQ(n.y, flatTN[i].y) << x << "," << y;
      ASSERT_EQ(n.z, flatTN[i].z) << x << "," << y;
    }
  const std::vector<int> mosLM = pixels(lm), mosSpec = pixels(spec);
  for (size_t i = 0; i < flatLM.size(); ++i) {
    ASSERT_EQ(mosLM[i], flatLM[i]) << i % 40 << "," << i / 40;
    ASSERT_EQ(mosSpec[i], flatSpec[i]) << i % 40 << "," << i / 40;
  }
  for (CMapWrap* m : {lm, spec, tn, hf}) {
    m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
}

// A light tile locks only the maps it reads, and locking a mosaic's tiles
// loads them: without water, the water map's tiles stay on disk through
// the step; with water they are read.
TEST_F(LightTest, MosaicLightLoadsTheWaterMapOnlyWhenItUsesIt) {
  for (int type : {MAPTYPE_TN, MAPTYPE_RGB}) ASSERT_NE(fmt.AddFormat(nullptr, type, "tfm"), nullptr);
  CVar* wmFormat = fmt.AddFormat("WM", MAPTYPE_WM, "tfm");
  ASSERT_NE(wmFormat, nullptr);
  ASSERT_TRUE(group->SetProjectPath((Dir("proj") + "/Isle.proj").c_str()));
  Set("LM.MosaicFlag", true);
  ASSERT_TRUE(hf->InitMosaic(40, 37, 16, MAPTYPE_HF, "HF", (Dir("proj") + "/Isle_HF.mmf").c_str(),
                             GetFormatByExt("HF", MAPTYPE_HF, "hfz"), 2.0f, false, true));
  Fill(*hf, [](int x, int y) { return 0.5f * x + 0.25f * y; });
  ASSERT_TRUE(calc_TN_GenMap());
  ASSERT_TRUE(wm->InitMosaic(40, 37, 16, MAPTYPE_WM, "WM", (Dir("proj") + "/Isle_WM.mmf").c_str(), wmFormat, 2.0f,
                             false, true));
  CMosaicMap* water = nullptr;
  ASSERT_TRUE(wm->GetMosaicMap(&water) && water);
  ASSERT_TRUE(water->FreeMosaic(true, false));
  Set("LM.AbsRGB", Vector3f{1, 1, 1});
  Set("LM.DoFresnel", false);
  Set("LM.DefaultTx", 1.0f);
  std::atomic<int> fills{0};
  water->SetFillHookForTest([&](int) { ++fills; });
  for (const bool useWM : {false, true}) {
    SCOPED_TRACE(useWM);
    fills = 0;
    Set("LM.UseWM", useWM);
    ASSERT_TRUE(calc_LM_GenMap());
    if (useWM)
      EXPECT_GT(fills.load(), 0);
    else
      EXPECT_EQ(fills.load(), 0);
  }
  water->SetFillHookForTest(nullptr);
  for (CMapWrap* m : {lm, tn, hf, wm}) {
    m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
}

// Without a project the light tile fails without a message of its own.
TEST_F(LightTest, TileWithoutAProjectFailsSilently) {
  Level(8, 8);
  ASSERT_TRUE(lm->InitMap(8, 8, MAPTYPE_RGB, 1.0f, false));
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(1, 1, MAPTYPE_RGB, 1.0f, false));
  CTileJob job;
  ASSERT_EQ(job.Begin("calc.LM.GenTile"), ETileJobBuild::kOk);
  ASSERT_TRUE(job.AddTile({0, 0, 7, 7}, &grid, [&](CVarList& info) {
    return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", tn) && AttachMap(info, "maps.pLM", lm) &&
           info.SetValueA<int32_t>("params.TN_in_HF", 1) && info.SetValueA<int32_t>("params.AM_in_HF", 1) &&
           info.SetValueA<int32_t>("params.LM_in_HF", 1);
  }));
  ICalcContext* const project = GetCalcContext();
  SetCalcContext(nullptr);
  const bool ran = job.Run();
  SetCalcContext(project);
  EXPECT_FALSE(ran);
  for (const std::string& e : rec.Errors()) EXPECT_EQ(e.find("qevfunc_calc_LM_GenTile"), std::string::npos) << e;
  EXPECT_TRUE(rec.HasError("threadman_RunTiles error:\r\n - call to inline tile function failed (non-threaded case)"));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The light map (and the specular map) of a small hilly fixture pinned by
// checksums, so that work on the pixel path keeps every byte: sun, sky and
// highlight, clamping (Brightness 1.3), shadows, and light under water with
// the Fresnel transmission.
TEST_F(LightTest, PixelsOfAFixtureArePinned) {
  auto hills = [](int x, int y) { return 18.0f * std::sin(x * 0.29f) * std::cos(y * 0.21f) + 0.5f * x; };
  auto fnv = [](CMapWrap* m, uint64_t h) {
    for (int y = 0; y < m->GetHeight(); ++y)
      for (int x = 0; x < m->GetWidth(); ++x) {
        const ColourRGB c = RGB(m, x, y);
        h = Fnv1a(h, &c, sizeof c);
      }
    return h;
  };
  const struct {
    bool specular, shadow, water;
    uint64_t lm, spec;
  } cases[] = {
      {false, false, false, 4680850177144135369ull, 0},
      {true, false, false, 4680850177144135369ull, 7411807218854855123ull},
      {true, true, false, 4732890146435815883ull, 7012152761627974958ull},
      {true, false, true, 13344309446101714934ull, 14272579407036525717ull},
      {false, true, true, 16707543943340803037ull, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "specular " << c.specular << " shadow " << c.shadow << " water " << c.water);
    InitHF(*hf, 64, 48, hills, false, 2.0f);
    ASSERT_TRUE(calc_TN_GenMap());
    Set("LM.Elev", 35.0f);
    Set("LM.Azim", 120.0f);
    Set("LM.SunAmbRatio", 0.7f);
    Set("LM.Brightness", 1.3f);
    Set("LM.Sun", ColourRGB{255, 250, 230});
    Set("LM.Amb", ColourRGB{150, 170, 255});
    Set("LM.Spec", ColourRGB{240, 220, 200});
    Set("LM.SpecularFlag", c.specular);
    Set("LM.ShadowFlag", c.shadow);
    Set("LM.UseWM", c.water);
    if (c.water) {
      if (wm->IsInit()) wm->FreeMap(false);
      ASSERT_TRUE(wm->InitMap(64, 48, MAPTYPE_WM, 2.0f, false));
      // A lake at level 4 over the west half; the east half is dry ground
      // with a level that a type of 0 ignores.
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          const WMpxl w{1, uint8_t(x < 32 ? 1 : 0), 0, 4.0f};
          ASSERT_TRUE(wm->SetPixel(x, y, &w));
        }
      Set("LM.AbsRGB", Vector3f{2.0f, 3.5f, 6.0f});
      Set("LM.DoFresnel", true);
      Set("LM.DefaultTx", 0.9f);
    }
    ASSERT_TRUE(calc_LM_GenMap());
    const uint64_t lmSum = fnv(lm, kFnvBasis);
    EXPECT_EQ(lmSum, c.lm);
    if (c.specular) {
      EXPECT_EQ(fnv(spec, kFnvBasis), c.spec);
    }
  }
}

}  // namespace
}  // namespace vorn
