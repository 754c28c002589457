// The passes that run on the worker pool give the same bytes for every pool
// size (1, 2, 8, and 7, whose bands and tiles end off every boundary), flat and
// as mosaics with a cache of a few tiles; an abort during each ends it as a
// one-thread run ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calc/derived/AlphaMaps.h"
#include "calc/derived/AttributeMap.h"
#include "calc/derived/DerivedSettings.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/MaskGen.h"
#include "calc/derived/MaskMaps.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/ShadowMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "calc/heightfield/HFInflate.h"
#include "calc/heightfield/HFPerlin.h"
#include "calc/steps/DerivedStepsTest.h"
#include "calc/steps/GenStepsTest.h"
#include "calc/water/WaterFixture.h"
#include "core/Utils.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/calcthread/TileRunner.h"
#include "project/calcthread/WorkerPool.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/TexLayer.h"
#include "support/core/Fnv.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/core/ReportRecorder.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/maps/ValueNoiseField.h"
#include "support/project/ResourceFixture.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

const int kSizes[] = {1, 2, 7, 8};

float Hills(int x, int y) {
  return 18.0f * std::sin(x * 0.29f) * std::cos(y * 0.21f) + 0.5f * x + 3.0f * float((x * 7 + y * 3) % 5);
}

// Every byte of a map, row after row.
std::vector<std::byte> Bytes(CMapWrap& m) {
  std::vector<std::byte> out(size_t(m.GetPixelCount()) * size_t(m.GetPixelSize()));
  EXPECT_TRUE(m.CopyRect(m.GetRect(), out.data()));
  return out;
}

class PooledPassesTest : public HFFeatureTest {
 protected:
  void SetUp() override {
    HFFeatureTest::SetUp();
    hf = ProjectMap("HF");
    tn = ProjectMap("TN");
    lm = ProjectMap("LM");
    sh = ProjectMap("SH");
    spec = ProjectMap("SpecLM");
    RegisterTNCalcFunctions();
    RegisterLMCalcFunctions();
    ASSERT_TRUE(RegisterTileRunnerFunctions());
    ASSERT_TRUE(CQevRegistry::QevFuncExists("calc.LM.GenTile"));
    ASSERT_TRUE(SetPlainLightSettings(*group));
    ASSERT_TRUE(group->SetSetting("LM.Elev", 35.0f) && group->SetSetting("LM.Azim", 120.0f) &&
                group->SetSetting("LM.SpecularFlag", true) && group->SetSetting("LM.ShadowFlag", true) &&
                group->SetSetting("LM.Spec", ColourRGB{240, 220, 200}));
  }
  void TearDown() override { FreeMaps(); }
  void FreeMaps() {
    for (CMapWrap* m : {spec, sh, lm, tn, hf})
      if (m && m->IsInit()) {
        if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
        m->FreeMap(false);
      }
  }
  // The project's heightfield as hills, all other maps gone; flat, or as a
  // mosaic of 32-pixel tiles whose cache holds three tiles, in a project
  // folder of its own (run).
  void Terrain(bool mosaic, int run = 0, int cache = 3) {
    FreeMaps();
    if (!mosaic) return InitHF(*hf, 203, 157, Hills, false, 1.5f);
    for (int type : {MAPTYPE_TN, MAPTYPE_RGB, MAPTYPE_BYTE}) fmt.AddFormat(nullptr, type, "tfm");
    const std::string dir = Dir("proj" + std::to_string(run));
    ASSERT_TRUE(group->SetProjectPath((dir + "/Isle.proj").c_str()));
    ASSERT_TRUE(group->SetSetting("LM.MosaicFlag", true));
    ASSERT_TRUE(hf->InitMosaic(203, 157, 32, MAPTYPE_HF, "HF", (dir + "/Isle_HF.mmf").c_str(),
                               GetFormatByExt("HF", MAPTYPE_HF, "hfz"), 1.5f, false, true));
    Fill(*hf, Hills);
    ASSERT_TRUE(hf->SetMosaicCacheSize(cache));
  }

  CReportRecorder rec;
  CMapWrap *hf = nullptr, *tn = nullptr, *lm = nullptr, *sh = nullptr, *spec = nullptr;
};

TEST_F(PooledPassesTest, PerlinIsTheSameForEveryPoolSize) {
  std::vector<std::byte> first;
  for (bool mosaic : {false, true}) {
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (mosaic ? "mosaic" : "flat") << " pool " << size);
      CPoolSizeScope pool(size);
      CMapWrap m;
      if (mosaic) {
        const std::string master = Dir("perlin" + std::to_string(size)) + "/p.mmf";
        ASSERT_TRUE(m.InitMosaic(1000, 700, 96, MAPTYPE_HF, "P", master.c_str(),
                                 GetFormatByExt(nullptr, MAPTYPE_HF, "hfz"), 1.0f, false, false));
        ASSERT_TRUE(m.SetMosaicCacheSize(2));
      } else {
        ASSERT_TRUE(m.InitMap(1000, 700, MAPTYPE_HF, 1.0f, false));
      }
      CStubCalcContext ctx;
      ASSERT_TRUE(calc_HF_Perlin(&m, 0.7f, 6, 0.55f, 12.0f, 80.0f, 9, true));
      EXPECT_EQ(ctx.GetProgressMax(), 32 * 22);
      const std::vector<std::byte> bytes = Bytes(m);
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first);
      if (mosaic) m.DiscardMosaicTiles();
    }
  }
}

// Normals, the shadow cast and the light map with highlights, flat and as
// mosaics: one pool size's bytes are every pool size's.
// Flat, and on mosaics whose heightfield cache holds three tiles or twelve
// (a tile holds its own heightfield tile and reads the pixels around it
// once, so both feed several workers): the normals are the flat map's.
TEST_F(PooledPassesTest, NormalsAndLightAreTheSameForEveryPoolSize) {
  std::vector<std::byte> flatTN;
  for (int cache : {0, 3, 12}) {
    const bool mosaic = cache > 0;
    std::vector<std::byte> tn1, lm1, spec1;
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (mosaic ? "mosaic" : "flat") << " cache " << cache << " pool " << size);
      CPoolSizeScope pool(size);
      Terrain(mosaic, size + 100 * cache, cache);
      ASSERT_TRUE(calc_TN_GenMap());
      ASSERT_TRUE(calc_LM_GenMap());
      ASSERT_EQ(tn->GetMosaicFlag(), mosaic);
      ASSERT_EQ(lm->GetMosaicFlag(), mosaic);
      const auto t = Bytes(*tn), l = Bytes(*lm), s = Bytes(*spec);
      if (tn1.empty()) tn1 = t, lm1 = l, spec1 = s;
      if (flatTN.empty()) flatTN = t;
      EXPECT_TRUE(t == flatTN);
      EXPECT_TRUE(t == tn1);
      EXPECT_TRUE(l == lm1);
      EXPECT_TRUE(s == spec1);
      EXPECT_FALSE(hf->GetBusyFlag() || tn->GetBusyFlag() || lm->GetBusyFlag());
    }
  }
}

// The shadow cast on its own, at suns from every quadrant, on and near the
// axes, low enough for long rays, with rays refracted into a lake and with
// the limit that lets shaded pixels cast again: every pool size gives the
// bytes the one-thread walk gave before the cast was pooled (the pins),
// flat and on mosaics (the shadow map's cache holds two tiles).
TEST_F(PooledPassesTest, ShadowCastIsTheSameForEveryPoolSize) {
  struct SCase {
    float azim, elev;
    int32_t multiCastMax;
    float threshold;
    bool water;
    uint64_t pin;
  };
  const SCase cases[] = {
      {120.0f, 35.0f, 4, 10.0f, false, 0xb3a3f8f8b61802e0ull}, {200.0f, 12.0f, 4, 10.0f, true, 0x9e1314580fe216c2ull},
      {0.0f, 20.0f, 4, 10.0f, false, 0xf9a2478eea1e7960ull},   {93.0f, 18.0f, 12, 10.0f, false, 0xb1e739d448d07766ull},
      {315.0f, 10.0f, 12, 0.0f, true, 0x1ea227b93ca3adf1ull},
  };
  CMapWrap* wm = ProjectMap("WM");
  CSettingsTree* tree = GetSettingsTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "tfm"), nullptr);
  for (const SCase& c : cases) {
    std::vector<std::byte> first;
    tree->SetAppValueT("Presets.Calcs.LM.CastShadows.MultiCastMax", c.multiCastMax);
    tree->SetAppValueT("Presets.Calcs.LM.CastShadows.MultiCastThreshold", c.threshold);
    ASSERT_TRUE(group->SetSetting("LM.Azim", c.azim) && group->SetSetting("LM.Elev", c.elev) &&
                group->SetSetting("LM.UseWM", c.water));
    for (bool mosaic : {false, true}) {
      for (int size : kSizes) {
        SCOPED_TRACE(testing::Message() << "azimuth " << c.azim << (mosaic ? " mosaic" : " flat") << " pool " << size);
        CPoolSizeScope pool(size);
        Terrain(mosaic, size);  // a mosaic heightfield with a cache of three tiles
        if (wm->IsInit()) wm->FreeMap(false);
        ASSERT_TRUE(wm->InitMap(203, 157, MAPTYPE_WM, 1.5f, false));
        for (int y = 0; y < 157; ++y)
          for (int x = 0; x < 203; ++x) {
            WMpxl w{};
            w.Type = x > 120 ? 1 : 0;  // a lake on the right
            w.Level = 90.0f;
            ASSERT_TRUE(wm->SetPixel(x, y, &w));
          }
        ASSERT_TRUE(lm->InitMap(203, 157, MAPTYPE_RGB, 1.5f, false));
        if (mosaic) {
          const std::string master = Dir("sh" + std::to_string(size)) + "/SH.mmf";
          ASSERT_TRUE(sh->InitMosaic(203, 157, 32, MAPTYPE_BYTE, "SH", master.c_str(),
                                     GetFormatByExt(nullptr, MAPTYPE_BYTE, "tfm"), 1.5f, false, true));
          ASSERT_TRUE(sh->SetMosaicCacheSize(2));
        } else {
          ASSERT_TRUE(sh->InitMap(203, 157, MAPTYPE_BYTE, 1.5f, false));
        }
        ASSERT_TRUE(sh->SetBusyFlag(true));
        ASSERT_TRUE(calc_SH_GenMap());
        EXPECT_FALSE(sh->GetBusyFlag());
        const std::vector<std::byte> bytes = Bytes(*sh);
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first);
      }
    }
    EXPECT_EQ(Fnv1a(kFnvBasis, first.data(), first.size()), c.pin);
  }
  FreeMaps();
  if (wm->IsInit()) wm->FreeMap(false);
}

// An abort during a pooled step ends it with the step's own messages and
// leaves its maps as a one-thread run leaves them.
TEST_F(PooledPassesTest, AbortDuringEachPooledStep) {
  CPoolSizeScope pool(7);
  {
    // The abort comes while a worker is inside its band: its throttle
    // step (one a row here) sets the flag, as the user's click would.
    class CAbortInBand : public CStubCalcContext {
     public:
      bool ThrottleWork(int32_t, int32_t*) const override {
        if (++steps == 50) const_cast<CAbortInBand*>(this)->AbortCalc();
        return false;
      }
      mutable std::atomic<int64_t> steps{0};
    } ctx;
    CMapWrap m;
    ASSERT_TRUE(m.InitMap(1000, 700, MAPTYPE_HF, 1.0f, false));
    EXPECT_FALSE(calc_HF_Perlin(&m, 0.7f, 6, 0.55f, 12.0f, 80.0f, 9, true));
    EXPECT_FALSE(m.GetBusyFlag());
    EXPECT_LT(ctx.steps.load(), 700);  // one step a row: the workers stopped early
  }
  Terrain(false);
  {
    CStubCalcContext ctx;
    ctx.AbortAtProgress(3);
    EXPECT_FALSE(calc_TN_GenMap());
    EXPECT_TRUE(rec.HasError("calc_TN_GenMapArea error\r\n - call to calcman failed"));
    EXPECT_TRUE(rec.HasError("threadman_RunTiles error:\r\n - calculation aborted following errors"));
    EXPECT_FALSE(tn->IsInit());
    EXPECT_FALSE(group->GetOpFlag("GenTN"));
    EXPECT_FALSE(hf->GetBusyFlag() || tn->GetBusyFlag());
  }
  ASSERT_TRUE(calc_TN_GenMap());
  {
    // The abort comes in the shadow cast, from a worker's throttle step
    // (one a row of a sub-block, about 630 in all): the light map is given
    // up, every busy flag cleared. Every step from the 50th on sets the
    // flag, so each worker stops at its next row whatever the scheduling.
    class CAbortInCast : public CStubCalcContext {
     public:
      bool ThrottleWork(int32_t, int32_t*) const override {
        if (++steps >= 50) const_cast<CAbortInCast*>(this)->AbortCalc();
        return false;
      }
      mutable std::atomic<int64_t> steps{0};
    } ctx;
    EXPECT_FALSE(calc_LM_GenMap());
    EXPECT_TRUE(rec.HasError("calc_LM_GenMap error\r\n - call to calc_SH_GenMap failed"));
    EXPECT_TRUE(rec.HasError("calc_LM_GenMap error\r\n - terminating following errors"));
    EXPECT_FALSE(rec.HasError("calc_LM_GenMap error\r\n - call to calc_LM_lighting failed"));
    EXPECT_LT(ctx.steps.load(), 50 + 8 + 1);  // at most one step more a worker
    EXPECT_FALSE(lm->IsInit());
    EXPECT_FALSE(group->GetOpFlag("GenLM"));
    EXPECT_FALSE(hf->GetBusyFlag() || tn->GetBusyFlag() || lm->GetBusyFlag() || sh->GetBusyFlag());
  }
  ASSERT_TRUE(group->SetSetting("LM.ShadowFlag", false));  // the abort comes in the lighting tiles
  {
    CStubCalcContext ctx;
    ctx.AbortAtProgress(3);
    EXPECT_FALSE(calc_LM_GenMap());
    EXPECT_TRUE(rec.HasError("calc_LM_GenMap error\r\n - call to calcman failed"));
    EXPECT_FALSE(hf->GetBusyFlag() || tn->GetBusyFlag() || lm->GetBusyFlag());
  }
}

// The attributes and texture maps of one climate of three land types over
// hills: 203 x 157 pixels, whose attribute blocks (side 3) do not divide
// the mosaic's 32-pixel tiles, so that blocks straddle tiles.
class PooledDerivedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    CClimate* c = TemperateProject(*m_fx, {"Grass", "Rock", "Sand"});
    ASSERT_NE(c, nullptr);
    rec = std::make_unique<CReportRecorder>();
    group = GetMapGroup();
    const ColourRGB colours[3] = {{40, 160, 30}, {120, 110, 100}, {230, 210, 140}};
    for (int i = 1; i <= 3; ++i) {
      CLandType* lt = nullptr;
      ASSERT_TRUE(c->GetLandType(i, &lt) && lt);
      lt->m_DisplayCol = colours[i - 1];
      lt->m_RandKey = 11 * i;
      lt->m_RandAmp = 0.6f;
      lt->m_BlendRadius = i;
    }
    CLandType* rock = nullptr;
    ASSERT_TRUE(c->GetLandType(2, &rock));
    rock->m_MinAltFlag = true;  // rock on the hill tops
    rock->m_MinAlt1 = rock->m_MinAlt2 = 25.0f;
    rock->m_BaseProb = 3.0f;
    ASSERT_TRUE(RegisterTXCalcFunctions() || true);
    ASSERT_TRUE(RegisterTileRunnerFunctions());
    ASSERT_TRUE(GetMap("HF", &hf) && GetMap("AM", &am) && GetMap("TX", &tx) && GetMap("WM", &wm));
    ASSERT_TRUE(group->SetSetting("AM.AM_in_HF", int32_t(1)));
    ASSERT_TRUE(SetPlainTextureSettings(*group, false));
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    for (int type : {MAPTYPE_HF, MAPTYPE_AM, MAPTYPE_RGB}) ASSERT_NE(fmt.AddFormat(nullptr, type, "tfm"), nullptr);
  }
  void TearDown() override { FreeMaps(); }
  void FreeMaps() {
    for (CMapWrap* m : {tx, am, wm, hf})
      if (m && m->IsInit()) {
        if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
        m->FreeMap(false);
      }
  }
  // Hills, flat or as a mosaic of 32-pixel tiles (cache of 3) in a project
  // folder of its own; the attributes and texture maps follow its form.
  void Terrain(bool mosaic, int run) {
    FreeMaps();
    ASSERT_TRUE(group->SetSetting("TX.MosaicFlag", mosaic));
    ASSERT_TRUE(group->SetSetting("TX.MosaicSize", int32_t(32)));
    if (!mosaic) {
      ASSERT_TRUE(hf->InitMap(203, 157, MAPTYPE_HF, 1.5f, false));
    } else {
      const std::string dir = m_fx->Root() + "/proj" + std::to_string(run);
      ASSERT_TRUE(group->SetProjectPath((dir + "/Isle.proj").c_str()));
      ASSERT_TRUE(hf->InitMosaic(203, 157, 32, MAPTYPE_HF, "HF", (dir + "/HF/Isle_HF.mmf").c_str(),
                                 GetDefaultFormat(nullptr, MAPTYPE_HF), 1.5f, false, true));
      ASSERT_TRUE(hf->SetMosaicCacheSize(3));
    }
    ASSERT_TRUE(wm->InitMap(203, 157, MAPTYPE_WM, 1.5f, false));
    for (int y = 0; y < 157; ++y)
      for (int x = 0; x < 203; ++x) {
        const float a = Hills(x, y) + 10.0f;
        ASSERT_TRUE(hf->SetPixel(x, y, &a));
        WMpxl w{};
        w.Level = x < 60 ? 12.0f : -1000.0f;  // a lake on the left
        ASSERT_TRUE(wm->SetPixel(x, y, &w));
      }
  }
  // A mask of the altitude and water depth over rock and grass; its bytes.
  std::vector<std::byte> Mask() {
    CVarList jobs;
    CVar target;
    target.Create(VarID_map, "Mask0");
    CVarList* job = nullptr;
    EXPECT_TRUE(jobs.CreateData(VarID_varlist, "", &job));
    CMaskGen* def = nullptr;
    EXPECT_TRUE(job->CreateData(VarID_MaskGen, "MaskGen", &def));
    CVar* to = &target;
    job->AddValue(VarID_hvar, "hMap", &to);
    def->m_AltRange.MinFlag = true;
    def->m_AltRange.MinBevel = 40.0f;
    def->m_WtableRange.MinFlag = true;  // fading out into the lake
    def->m_WtableRange.Min = -20.0f;
    def->m_WtableRange.MinBevel = 15.0f;
    CVarList* e = nullptr;
    EXPECT_TRUE(def->m_LandTypeParams.CreateData(VarID_varlist, "", &e));
    e->AddValueT<std::string>("CliName", "");
    e->AddValueT<std::string>("TypeName", "Rock");
    e->AddValueT("Param", 0.6f);
    e->AddValueT("Flags", uint32_t(0));
    EXPECT_TRUE(calc_MaskGen_ProcessList(&jobs));
    CMapWrap* m = target.As<CMapWrap>();
    std::vector<std::byte> out = m && m->IsInit() ? Bytes(*m) : std::vector<std::byte>{};
    if (m && m->IsInit()) {
      if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
      m->FreeMap(false);
    }
    return out;
  }

  std::unique_ptr<CResourceFixture> m_fx;
  std::unique_ptr<CReportRecorder> rec;
  CTestFormatProvider fmt;
  CMapGroup* group = nullptr;
  CMapWrap *hf = nullptr, *am = nullptr, *tx = nullptr, *wm = nullptr;
};

TEST_F(PooledDerivedTest, AttributesTextureAndMasksAreTheSameForEveryPoolSize) {
  std::vector<std::byte> am1, tx1, mask1;
  for (bool mosaic : {false, true}) {
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (mosaic ? "mosaic" : "flat") << " pool " << size);
      CPoolSizeScope pool(size);
      Terrain(mosaic, size);
      ASSERT_TRUE(calc_AM_GenMap());
      if (mosaic) {
        ASSERT_TRUE(am->SetMosaicCacheSize(2));
      }
      ASSERT_TRUE(calc_TX_GenMapAA());
      ASSERT_EQ(am->GetMosaicFlag(), mosaic);
      ASSERT_EQ(tx->GetMosaicFlag(), mosaic);
      const auto a = Bytes(*am), t = Bytes(*tx);
      if (am1.empty()) am1 = a, tx1 = t, mask1 = Mask();  // masks of a flat project
      EXPECT_TRUE(a == am1);                              // and flat equals mosaic
      EXPECT_TRUE(t == tx1);
      if (!mosaic) {
        EXPECT_TRUE(Mask() == mask1);
      }
      EXPECT_FALSE(hf->GetBusyFlag() || am->GetBusyFlag() || tx->GetBusyFlag());
      // An area off the tile grid has overlapping tiles: still the same.
      ASSERT_TRUE(calc_TX_GenMapArea(5, 3, 150, 120));
      EXPECT_TRUE(Bytes(*tx) == tx1);
    }
  }
  // Three land types in the map, so blends were made.
  std::set<uint16_t> codes;
  for (size_t i = 0; i + 1 < am1.size(); i += 2) codes.insert(uint16_t(uint8_t(am1[i]) | uint8_t(am1[i + 1]) << 8));
  EXPECT_EQ(codes.size(), 3u);
  // The mask is neither empty nor full.
  ASSERT_EQ(mask1.size(), size_t(203 * 157));
  std::set<uint8_t> levels;
  for (std::byte b : mask1) levels.insert(uint8_t(b));
  EXPECT_GT(levels.size(), 20u);
}

// The alpha maps of the three land types, each its own material: the
// blocks (side 6) straddle the mosaic's tiles and the attributes map's
// cache holds two of them.
class PooledAlphaTest : public PooledDerivedTest {
 protected:
  void SetUp() override {
    PooledDerivedTest::SetUp();
    CClimate* c = nullptr;
    ASSERT_TRUE(m_fx->Resources().GetClimate(0, &c) && c);
    for (int i = 1; i <= 3; ++i) {
      CLandType* lt = nullptr;
      ASSERT_TRUE(c->GetLandType(i, &lt) && lt);
      CMaterial* mtl = nullptr;
      ASSERT_TRUE(m_fx->Resources().CreateMaterial(&mtl) && mtl);
      mtl->m_Name = lt->m_Name + "Mtl";
      CTexLayer* layer = mtl->AddLayer();
      layer->m_BlendMode = TEXBLEND_ADD;
      layer->m_TexFileName = lt->m_Name + ".bmp";
      lt->m_MaterialName = mtl->m_Name;
    }
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "bmp"), nullptr);
  }
  void TearDown() override {
    FreeAlpha();
    PooledDerivedTest::TearDown();
  }
  // The bytes of Alpha_1 .. Alpha_3, one after the other.
  std::vector<std::byte> AlphaBytes(bool mosaic) {
    std::vector<std::byte> out;
    for (const char* name : {"Alpha_1", "Alpha_2", "Alpha_3"}) {
      CMapWrap* m = nullptr;
      EXPECT_TRUE(GetMap(name, &m) && m && m->IsInit()) << name;
      if (!m || !m->IsInit()) return {};
      EXPECT_EQ(m->GetMosaicFlag(), mosaic);
      const std::vector<std::byte> b = Bytes(*m);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
  void FreeAlpha() {
    for (const char* name : {"Alpha_1", "Alpha_2", "Alpha_3"}) {
      CMapWrap* m = nullptr;
      if (!GetMap(name, &m) || !m || !m->IsInit()) continue;
      if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
      m->FreeMap(false);
    }
  }
};

TEST_F(PooledAlphaTest, AlphaMapsAreTheSameForEveryPoolSize) {
  std::vector<std::byte> first;
  for (bool mosaic : {false, true}) {
    Terrain(mosaic, 0);
    ASSERT_TRUE(calc_AM_GenMap());
    if (mosaic) {
      ASSERT_TRUE(am->SetMosaicCacheSize(2));
    }
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (mosaic ? "mosaic" : "flat") << " pool " << size);
      CPoolSizeScope pool(size);
      FreeAlpha();
      ASSERT_TRUE(calc_Alpha_GenLayerList());
      ASSERT_TRUE(calc_Alpha_GenMaps());
      const std::vector<std::byte> bytes = AlphaBytes(mosaic);
      if (first.empty()) first = bytes;  // a flat run's, and flat equals mosaic
      EXPECT_TRUE(bytes == first);
      EXPECT_FALSE(am->GetBusyFlag());
      EXPECT_TRUE(group->GetOpFlag("GenAlpha"));
    }
    FreeAlpha();
  }
  // Blended edges: weights between 0 and 255 in every map.
  ASSERT_EQ(first.size(), size_t(3 * 203 * 157));
  for (size_t m = 0; m < 3; ++m) {
    int partial = 0;
    for (size_t i = m * 203 * 157; i < (m + 1) * 203 * 157; ++i)
      partial += uint8_t(first[i]) > 0 && uint8_t(first[i]) < 255;
    EXPECT_GT(partial, 100) << "map " << m + 1;
  }
}

// An abort inside the blocks ends the run as a one-thread run ends: no
// message, no results recorded, the attributes map free again.
TEST_F(PooledAlphaTest, AbortDuringAlphaMaps) {
  CPoolSizeScope pool(7);
  Terrain(false, 0);
  ASSERT_TRUE(calc_AM_GenMap());
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  // The abort comes while workers are inside their blocks: the throttle
  // step of a row sets the flag, as the user's click would; every step from
  // the 200th on sets it, so each worker stops at its next row whatever the
  // scheduling.
  class CAbortInBlock : public CStubCalcContext {
   public:
    bool ThrottleWork(int32_t, int32_t*) const override {
      if (++steps >= 200) const_cast<CAbortInBlock*>(this)->AbortCalc();
      return false;
    }
    mutable std::atomic<int64_t> steps{0};
  } ctx;
  const size_t errorsBefore = rec->Errors().size();
  EXPECT_FALSE(calc_Alpha_GenMaps());
  EXPECT_EQ(rec->Errors().size(), errorsBefore);  // an abort reports nothing
  EXPECT_LT(ctx.steps.load(), 200 + 7 + 1);       // of about 5500 (one a block row): one more a worker at most
  EXPECT_FALSE(group->GetOpFlag("GenAlpha"));
  EXPECT_FALSE(group->GroupSettingExists("Alpha.ImageCount"));
  EXPECT_FALSE(am->GetBusyFlag());
}

// An abort ends a pooled attributes or texture run as a one-thread run
// ends: the map freed, the step's messages given.
TEST_F(PooledDerivedTest, AbortDuringAttributesAndTexture) {
  CPoolSizeScope pool(7);
  Terrain(false, 0);
  ASSERT_TRUE(calc_AM_GenMap());
  {
    CStubCalcContext ctx;
    ctx.AbortAtProgress(3000);
    EXPECT_FALSE(calc_TX_GenMapAA());
    EXPECT_TRUE(rec->HasError("calc_TX_GenMapArea error\r\n - call to calcman failed"));
    EXPECT_TRUE(rec->HasError("Operation failed or was aborted by user"));
    EXPECT_FALSE(tx->IsInit());
    EXPECT_FALSE(group->GetOpFlag("GenTX"));
    EXPECT_FALSE(am->GetBusyFlag() || tx->GetBusyFlag());
  }
  group->SetOpFlag("GenAM", false);
  group->AbortCalc();
  EXPECT_FALSE(calc_AM_GenMap());
  EXPECT_FALSE(am->IsInit());
  EXPECT_FALSE(group->GetOpFlag("GenAM"));
  EXPECT_FALSE(hf->GetBusyFlag() || am->GetBusyFlag());
}


// ---- The water table's sweeps, inflation's turns and the design map's
// sub-sample on the pool ----

// FNV-1a over every byte of a map.
uint64_t MapDigest(CMapWrap& m) {
  const std::vector<std::byte> b = Bytes(m);
  return Fnv1a(kFnvBasisShort, b.data(), b.size());
}

// Ground of broad basins, the sea below 0 m on the left.
float Shore(int x, int y) { return ValueNoiseTerrain(x + 211, y + 37, 4, 1.0f / 40) + 0.35f * float(x - 60); }

class PooledWaterTableTest : public WaterTest {
 protected:
  void TearDown() override {
    FreeMaps({Map("WS"), Map("AuxWM"), Map("WM"), Map("HF")});
    WaterTest::TearDown();
  }
  // 131 x 97 of Shore, flat (wrapping or not) or as a mosaic of 32-pixel
  // tiles whose caches hold three, in a project folder of its own (run);
  // every pixel below 0 m is sea of one body; two iterations with salinity.
  void Terrain(bool mosaic, bool wrap, int run) {
    FreeMaps({Map("WS"), Map("AuxWM"), Map("WM")});
    if (!mosaic) {
      MakeHF(131, 97, Shore, wrap, 2.0f);
    } else {
      if (!m_mosaicFormats) {
        ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
        ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_WM, "wmz"), nullptr);
        m_mosaicFormats = true;
      }
      const std::string dir = m_fx->Host().Root() + "/wtable" + std::to_string(run);
      ASSERT_TRUE(group->SetProjectPath((dir + "/wt.proj").c_str()));
      CMapWrap* hf = Map("HF");
      if (hf->IsInit()) {
        if (hf->GetMosaicFlag()) hf->DiscardMosaicTiles();
        hf->FreeMap(false);
      }
      ASSERT_TRUE(hf->InitMosaic(131, 97, 32, MAPTYPE_HF, "HF", (dir + "/HF/wt_HF.mmf").c_str(),
                                 GetDefaultFormat(nullptr, MAPTYPE_HF), 2.0f, false, true));
      for (int y = 0; y < 97; ++y)
        for (int x = 0; x < 131; ++x) {
          const float v = Shore(x, y);
          ASSERT_TRUE(hf->SetPixel(x, y, &v));
        }
      ASSERT_TRUE(hf->SetMosaicCacheSize(3));
    }
    MakeWaterMaps();
    CMapWrap* wm = Map("WM");
    ASSERT_EQ(wm->GetMosaicFlag(), mosaic);
    if (mosaic) {
      ASSERT_TRUE(wm->SetMosaicCacheSize(3));
    }
    CWaterBody* body = nullptr;
    ASSERT_TRUE(mxWBL_AddWB(wm, &body));
    body->Type = WM_TYPE_OCEAN;
    const uint16_t id = uint16_t(body->WaterID);
    int64_t sea = 0;
    for (int y = 0; y < 97; ++y)
      for (int x = 0; x < 131; ++x)
        if (Shore(x, y) < 0.0f) SetWater(x, y, WM_TYPE_OCEAN, 0.0f, id), ++sea;
    ASSERT_GT(sea, 1500);
    group->SetSetting("WM.Wtable.nIter", int32_t(2));
    group->SetSetting("WM.Wtable.Wtable.MaxDepth", 3.0f);
    group->SetSetting("WM.Wtable.Wtable.LossParam", 20.0f);
    group->SetSetting("WM.Wtable.Salin.EnableFlag", true);
  }
  static uint64_t Digest() { return Fnv1a(MapDigest(*Map("WM")), &kSalinTag, 1) ^ MapDigest(*Map("WS")); }
  static constexpr char kSalinTag = 'S';
};

// The sweeps' block rows on the pool: the levels and salinities the
// one-thread sweeps made (pinned), for every pool size;
// wrapping maps keep one run per sweep, mosaics sweep tile by tile.
TEST_F(PooledWaterTableTest, WaterTableIsTheSameForEveryPoolSize) {
  const struct {
    bool mosaic, wrap;
    uint64_t digest;
  } rows[] = {{false, false, 2394053752726490838u}, {false, true, 13034589924930537573u}, {true, false, 2536668685396694687u}};
  int run = 0;
  for (const auto& row : rows) {
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (row.mosaic ? "mosaic" : "flat") << (row.wrap ? " wrap" : "") << " pool "
                                      << size);
      CPoolSizeScope pool(size);
      Terrain(row.mosaic, row.wrap, run++);
      ASSERT_TRUE(FloodWaterTable(*group)) << ::testing::PrintToString(rec.Errors());
      ASSERT_TRUE(Map("WS")->IsInit());
      EXPECT_GT(CountType(kWaterTableType), 3000);
      const uint64_t digest = Digest();
      EXPECT_EQ(digest, row.digest) << digest << "u";
      EXPECT_FALSE(Map("WM")->GetBusyFlag() || Map("HF")->GetBusyFlag() || Map("WS")->GetBusyFlag());
    }
  }
}

// An abort during the pooled sweeps ends the step as a one-thread run
// ends: false, no water table pixel left, the sea kept, no map busy.
TEST_F(PooledWaterTableTest, AbortDuringTheWaterTable) {
  for (bool mosaic : {false, true}) {
    SCOPED_TRACE(mosaic ? "mosaic" : "flat");
    CPoolSizeScope pool(7);
    Terrain(mosaic, false, 100 + int(mosaic));
    const int64_t sea = CountType(WM_TYPE_OCEAN);
    {
      CStubCalcContext ctx;
      // 825 blocks a sweep: each sweep's first report gives the blocks of
      // the sweeps before, so the abort comes by the third sweep's start.
      ctx.AbortAtProgress(1200);
      EXPECT_FALSE(FloodWaterTable(*group));
      EXPECT_GE(ctx.GetProgressCount(), 800);
    }
    EXPECT_EQ(CountType(kWaterTableType), 0);
    EXPECT_EQ(CountType(WM_TYPE_OCEAN), sea);
    EXPECT_FALSE(group->GetOpFlag("WaterTable"));
    EXPECT_FALSE(Map("WM")->GetBusyFlag() || Map("HF")->GetBusyFlag() || Map("WS")->GetBusyFlag());
  }
}

class PooledStepsTest : public GenStepsTest {
 protected:
  void SetUp() override {
    GenStepsTest::SetUp();
    ASSERT_TRUE(group->InitGroup());
    Set("DM.Climate", std::string("nowhere"));
  }
  void TearDown() override {
    for (const char* name : {"HF", "DM"}) {
      CMapWrap* m = nullptr;
      if (GetMap(name, &m) && m->IsInit()) {
        if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
        m->FreeMap(false);
      }
    }
    GenStepsTest::TearDown();
  }
  static CMapWrap* DM() {
    CMapWrap* m = nullptr;
    EXPECT_TRUE(GetOrCreateMap("DM", &m));
    return m;
  }
  // The project's heightfield, 320 x 264 of hills, flat or as a mosaic
  // of 64-pixel tiles whose cache holds three.
  void Heightfield(bool mosaic, int run) {
    CMapWrap* hf = HF();
    if (hf->IsInit()) {
      if (hf->GetMosaicFlag()) hf->DiscardMosaicTiles();
      hf->FreeMap(false);
    }
    if (!mosaic) return InitHF(*hf, 320, 264, Hills, false, 2.0f);
    const std::string dir = Dir("dmsub" + std::to_string(run));
    ASSERT_TRUE(hf->InitMosaic(320, 264, 64, MAPTYPE_HF, "HF", (dir + "/HF.mmf").c_str(),
                               GetFormatByExt("HF", MAPTYPE_HF, "hfz"), 2.0f, false, false));
    Fill(*hf, Hills);
    ASSERT_TRUE(hf->SetMosaicCacheSize(3));
  }
};

// Seeds of uneven altitudes, and a design map narrower than the seeds'
// cells, so that the points past it warn (in point order).
float InflateSeed(int x, int y) { return float((x * 37 + y * 11) % 23) * 10.0f + float(x % 3); }

// Inflation's turns in bands of rows: the altitudes of the one-thread turns
// (pinned), and the same warnings and random state after, for every pool
// size, flat and as a mosaic.
TEST_F(PooledStepsTest, InflationIsTheSameForEveryPoolSize) {
  const struct {
    bool mosaic;
    uint64_t digest;
  } rows[] = {{false, 1351875978937122518u}, {true, 8258864353551365714u}};
  for (const auto& row : rows) {
    const bool mosaic = row.mosaic;
    uint64_t firstWarn = 0;
    int firstNext = -1;
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (mosaic ? "mosaic" : "flat") << " pool " << size);
      CPoolSizeScope pool(size);
      CMapWrap hf, dm, dest;
      InitHF(hf, 53, 41, InflateSeed, false, 64.0f);
      InitDM(dm, 6, 5, [](int x, int y, DMpxl& p) { p.Frac = uint8_t(60 + x * 31 + y * 17); });
      SeedRand(2026);
      // The mosaic turns' tile order from the same start each time.
      if (!group->TakeTileOrderFlag()) group->TakeTileOrderFlag();
      CReportCapture rep;
      CMapWrap* out = &hf;
      if (mosaic) {
        const std::string master = Dir("inflate" + std::to_string(size)) + "/m.mmf";
        ASSERT_TRUE(
            calc_HF_InflateMosaic(&hf, &dest, master.c_str(), "Pool", 128, nullptr, &dm, 3, 1.5f));
        out = &dest;
      } else {
        ASSERT_TRUE(calc_HF_Inflate(&hf, &dm, 3, 1.5f));
      }
      ASSERT_EQ(out->GetWidth(), 424);
      ASSERT_EQ(out->GetHeight(), 328);
      const int next = Rand();
      const uint64_t digest = MapDigest(*out);
      uint64_t warn = kFnvBasisShort;
      for (const std::string& m : rep.Errors()) warn = Fnv1a(Fnv1a(warn, m.data(), m.size()), "|", 1);
      EXPECT_GT(rep.Errors().size(), 1000u);
      if (firstNext < 0) firstWarn = warn, firstNext = next;
      EXPECT_EQ(digest, row.digest) << digest << "u";
      EXPECT_EQ(warn, firstWarn);
      EXPECT_EQ(next, firstNext);
      EXPECT_FALSE(out->GetBusyFlag() || dm.GetBusyFlag());
      if (mosaic) dest.DiscardMosaicTiles();
    }
  }
}

// An abort during a pooled turn ends inflation with its message; the
// maps are let go.
TEST_F(PooledStepsTest, AbortDuringInflation) {
  CPoolSizeScope pool(7);
  CMapWrap hf, dm;
  InitHF(hf, 53, 41, InflateSeed, false, 64.0f);
  InitDM(dm, 6, 5, [](int x, int y, DMpxl& p) { p.Frac = uint8_t(60 + x * 31 + y * 17); });
  CReportCapture rep;
  {
    CStubCalcContext ctx;
    // Each turn reports the rows of the turns before at its start: 533
    // before the last turn, so the abort comes by then.
    ctx.AbortAtProgress(400);
    EXPECT_FALSE(calc_HF_Inflate(&hf, &dm, 3, 1.5f));
  }
  EXPECT_TRUE(MsgsContain(rep.Errors(), "calc_HF_Inflate error\r\n - operation aborted due to errors"));
  EXPECT_EQ(hf.GetWidth(), 424);
  EXPECT_FALSE(hf.GetBusyFlag() || dm.GetBusyFlag());
}

// The design map's sub-sample in bands of rows: the design map of the
// one-thread sub-sample (pinned) for every pool size, and from a mosaic
// heightfield as from a flat one.
TEST_F(PooledStepsTest, DesignMapSubSampleIsTheSameForEveryPoolSize) {
  const uint64_t pinned = 14346355794045407849u;
  int run = 0;
  for (bool mosaic : {false, true})
    for (int size : kSizes) {
      SCOPED_TRACE(testing::Message() << (mosaic ? "mosaic" : "flat") << " pool " << size);
      CPoolSizeScope pool(size);
      Heightfield(mosaic, run++);
      CReportCapture rep;
      ASSERT_TRUE(DM_CreateFromHF_SubSample(*group, 2)) << rep.AllErrors();
      ASSERT_EQ(DM()->GetWidth(), 160);
      ASSERT_EQ(DM()->GetHeight(), 132);  // bands of 64, 64 and 4 rows
      const uint64_t digest = MapDigest(*DM());
      EXPECT_EQ(digest, pinned) << digest << "u";
      EXPECT_FALSE(HF()->GetBusyFlag() || DM()->GetBusyFlag());
    }
}

// An abort during the sub-sample ends the step with its message; the
// heightfield stays as it was, the design map (freed for the new one) is
// not made.
TEST_F(PooledStepsTest, AbortDuringTheDesignMapSubSample) {
  CPoolSizeScope pool(7);
  Heightfield(false, 0);
  const uint64_t before = MapDigest(*HF());
  CReportCapture rep;
  {
    // The abort comes while the workers are in their bands: each polls
    // the flag once a row (132 rows), and the 40th poll sets it.
    class CAbortInBand : public CStubCalcContext {
     public:
      bool IsAbortSet() const override {
        if (++polls == 40) const_cast<CAbortInBand*>(this)->AbortCalc();
        return CStubCalcContext::IsAbortSet();
      }
      mutable std::atomic<int> polls{0};
    } ctx;
    EXPECT_FALSE(DM_CreateFromHF_SubSample(*group, 2));
    EXPECT_LT(ctx.GetProgressCount(), 160 * 132);
  }
  EXPECT_TRUE(MsgsContain(rep.Errors(),
                          "CMapGroup::DM_CreateFromHF_SubSample error:\r\n - cannot resample to temporary heightfield"));
  EXPECT_FALSE(DM()->IsInit());
  EXPECT_EQ(MapDigest(*HF()), before);
  EXPECT_FALSE(HF()->GetBusyFlag());
}

}  // namespace
}  // namespace vorn
