// Design-map inflation: the flat and the mosaic form, their checks and
// refusals, the equality of both forms without noise, wrap, the temporary
// names, and job 208.
#include "calc/heightfield/HFInflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "calc/heightfield/HFFeatureFunctions.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "project/calcthread/ArgStack.h"
#include "project/calcthread/CalcJobs.h"
#include "support/core/ReportCapture.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

class InflateTest : public HFFeatureTest {
 protected:
  // A source heightfield of uneven altitudes.
  static float Seed(int x, int y) { return float((x * 37 + y * 11) % 23) * 10.0f + float(x % 3); }
  // A w x h design map with every Frac byte frac.
  static void InitFracDM(CMapWrap& dm, int w, int h, uint8_t frac, bool wrap = false) {
    InitDM(
        dm, w, h, [frac](int, int, DMpxl& p) { p.Frac = frac; }, wrap);
  }
  // hf inflated flat, or as a mosaic into dest (tiles of tile, in folder
  // dir); the inflated map, null when the call failed.
  CMapWrap* InflateEither(CMapWrap& hf, CMapWrap& dest, CMapWrap& dm, bool mosaic, const char* dir, int tile,
                          int levels, float factor) {
    if (!mosaic) return calc_HF_Inflate(&hf, &dm, levels, factor) ? &hf : nullptr;
    const std::string master = Dir(dir) + "/m.mmf";
    return calc_HF_InflateMosaic(&hf, &dest, master.c_str(), "Pin", tile, nullptr, &dm, levels, factor) ? &dest
                                                                                                        : nullptr;
  }
  // A mosaic heightfield of the "hfz" format in a folder of its own.
  void InitMosaicHF(CMapWrap& m, int w, int h, int tile, const char* name, bool wrap = false) {
    const std::string master = Dir(name) + "/" + name + ".mmf";
    ASSERT_TRUE(m.InitMosaic(w, h, tile, MAPTYPE_HF, name, master.c_str(), GetFormatByExt("HF", MAPTYPE_HF, "hfz"),
                             1.0f, wrap, false));
  }
};

TEST_F(InflateTest, LevelZeroCopiesTheHeightfieldOntoItself) {
  CMapWrap hf, dm;
  InitHF(hf, 12, 8, Seed);
  InitFracDM(dm, 6, 4, 255);
  const std::vector<float> before = Pixels(hf);
  ASSERT_TRUE(calc_HF_Inflate(&hf, &dm, 0, 1.0f));
  EXPECT_EQ(hf.GetWidth(), 12);
  EXPECT_EQ(hf.GetHeight(), 8);
  EXPECT_EQ(Pixels(hf), before);
  EXPECT_FALSE(hf.GetBusyFlag());
  EXPECT_FALSE(dm.GetBusyFlag());
}

TEST_F(InflateTest, OneLevelDoublesKeepsTheSeedsAndSetsTheProjectScales) {
  CMapWrap hf, dm;
  InitHF(hf, 8, 8, Seed, false, 40.0f);
  InitFracDM(dm, 4, 4, 128);
  ASSERT_TRUE(calc_HF_Inflate(&hf, &dm, 2, 1.0f));
  ASSERT_EQ(hf.GetWidth(), 32);
  EXPECT_FLOAT_EQ(hf.GetHorizScale(), 10.0f);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(hf, 4 * x, 4 * y), Seed(x, y));
  EXPECT_EQ(group->GetCurTileSizeDM(), 8);              // b * r = 4 * 2
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 10.0f);  // the last level's d
}

// The size check comes before the busy flags: a busy design map shows that
// a 4096 x 4096 heightfield passed it.
TEST_F(InflateTest, SizeCheckAt8192) {
  CMapWrap dm;
  InitFracDM(dm, 64, 64, 0);
  ASSERT_TRUE(dm.SetBusyFlag(true));
  {
    CMapWrap hf;
    InitHF(hf, 4096, 4096, [](int, int) { return 0.0f; });
    CReportCapture rep;
    EXPECT_FALSE(calc_HF_Inflate(&hf, &dm, 1, 1.0f));
    EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_Inflate error\r\n - Design map is busy"}));
    EXPECT_EQ(hf.GetWidth(), 4096);
  }
  CMapWrap hf;
  InitHF(hf, 4097, 4096, [](int, int) { return 0.0f; });
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_Inflate(&hf, &dm, 1, 1.0f));
  ASSERT_EQ(rep.Errors().size(), 1u);
  EXPECT_EQ(
      rep.Errors()[0].rfind("calc_HF_Inflate error:\r\n - cannot inflate to a map size larger than 8192 x 8192", 0), 0u)
      << rep.Errors()[0];
  EXPECT_TRUE(dm.GetBusyFlag());  // another user's, kept
  EXPECT_EQ(hf.GetWidth(), 4097);
}

// Refusals that keep the heightfield as it was: levels below 0 or past the
// size factor, a size that wraps in 32 bits (8 x 8 by 2^13: 2^32 pixels), a
// design map wider than the heightfield, a mosaic.
TEST_F(InflateTest, RefusalsKeepTheHeightfield) {
  struct Case {
    int w, dmW, levels;
    const char* message;
  } cases[] = {
      {8, 8, -1, "calc_HF_Inflate error:\r\n - cannot inflate by -1 levels (0 to 13)"},
      {8, 8, 14, "calc_HF_Inflate error:\r\n - cannot inflate by 14 levels (0 to 13)"},
      {8, 8, 13, "calc_HF_Inflate error:\r\n - cannot inflate to a map size larger than 8192 x 8192"},
      {8, 16, 1, "calc_HF_Inflate error:\r\n - the design map is wider than the heightfield"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    CMapWrap hf, dm;
    InitHF(hf, c.w, c.w, Seed);
    InitFracDM(dm, c.dmW, c.dmW, 10);
    const std::vector<float> before = Pixels(hf);
    CReportCapture rep;
    EXPECT_FALSE(calc_HF_Inflate(&hf, &dm, c.levels, 1.0f));
    ASSERT_EQ(rep.Errors().size(), 1u);
    EXPECT_EQ(rep.Errors()[0].rfind(c.message, 0), 0u) << rep.Errors()[0];
    ASSERT_TRUE(hf.IsInit());
    EXPECT_EQ(Pixels(hf), before);
    EXPECT_FALSE(hf.GetBusyFlag());
    EXPECT_FALSE(dm.GetBusyFlag());
  }
  CMapWrap mosaic, dm;
  InitMosaicHF(mosaic, 32, 32, 16, "Refused");
  InitFracDM(dm, 8, 8, 0);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_Inflate(&mosaic, &dm, 1, 1.0f));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_Inflate error:\r\n - HF is a mosaic"}));
}

TEST_F(InflateTest, MosaicRefusals) {
  CMapWrap src, dest, dm;
  InitHF(src, 16, 16, Seed);
  InitFracDM(dm, 8, 8, 0);
  struct Case {
    int levels, tile;
    const char* message;
  } cases[] = {
      {0, 16, "calc_HF_InflateMosaic error\nlevels <= 0"},
      {-2, 16, "calc_HF_InflateMosaic error\nlevels <= 0"},
      {2, 18, "calc_HF_InflateMosaic error\r\n - tile size 18 is not a multiple of 4"},
      {2, 0, "calc_HF_InflateMosaic error\r\n - tile size 0 is not a multiple of 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CReportCapture rep;
    EXPECT_FALSE(calc_HF_InflateMosaic(&src, &dest, "", "", c.tile, nullptr, &dm, c.levels, 1.0f));
    EXPECT_EQ(rep.Errors(), Msgs({c.message}));
    EXPECT_TRUE(src.IsInit());
    EXPECT_FALSE(dest.IsInit());
  }
  CMapWrap wide;
  InitFracDM(wide, 32, 32, 0);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_InflateMosaic(&src, &dest, "", "", 16, nullptr, &wide, 1, 1.0f));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_InflateMosaic error\r\n - the design map is wider than the heightfield"}));
}

// Without noise both forms follow the estimate alone: bitwise equal, with
// and without wrap, whatever FractalFactor is.
TEST_F(InflateTest, FlatAndMosaicAgreeBitwiseWithoutNoise) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    CMapWrap flat, src, dest, dm;
    InitHF(flat, 16, 16, Seed, wrap);
    InitHF(src, 16, 16, Seed, wrap);
    InitFracDM(dm, 8, 8, 0, wrap);
    ASSERT_TRUE(calc_HF_Inflate(&flat, &dm, 3, 5.0f));
    const std::string master = Dir(wrap ? "agree_w" : "agree") + "/m.mmf";
    ASSERT_TRUE(calc_HF_InflateMosaic(&src, &dest, master.c_str(), "Agree", 32, nullptr, &dm, 3, 5.0f));
    EXPECT_FALSE(src.IsInit());
    ASSERT_TRUE(dest.GetMosaicFlag());
    ASSERT_EQ(dest.GetWidth(), 128);
    EXPECT_EQ(dest.GetWrapFlag(), wrap);
    const std::vector<float> a = Pixels(flat), b = Pixels(dest);
    ASSERT_EQ(a.size(), b.size());
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    EXPECT_EQ(differ, 0u);
    EXPECT_FALSE(dest.GetBusyFlag());
  }
}

// FNV-1a over the bits of a map's altitudes.
uint64_t AltitudeHash(const std::vector<float>& px) {
  return Fnv1a(kFnvBasisShort, px.data(), px.size() * sizeof(float));
}

// The noise, the roughness interpolation and the edges, fixed: a faster
// walk must give these very altitudes (FNV-1a over their bits).
TEST_F(InflateTest, NoisyInflationKeepsItsAltitudes) {
  const struct {
    bool wrap;
    uint64_t hash;
  } rows[] = {{false, 0x242b38bdeb5f63b5ull}, {true, 0x2cf8814023269e42ull}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.wrap);
    CMapWrap hf, dm;
    InitHF(hf, 12, 10, Seed, row.wrap);
    InitDM(
        dm, 6, 5, [](int x, int y, DMpxl& p) { p.Frac = uint8_t(x * 40 + y * 23); }, row.wrap);
    SeedRand(20261217);
    ASSERT_TRUE(calc_HF_Inflate(&hf, &dm, 3, 2.5f));
    ASSERT_EQ(hf.GetWidth(), 96);
    const uint64_t hash = AltitudeHash(Pixels(hf));
    EXPECT_EQ(hash, row.hash) << std::hex << hash;
  }
}

// Maps large enough that most points lie away from the edges and tile
// borders, flat and tiled: a faster walk must give these very altitudes.
TEST_F(InflateTest, LargeNoisyInflationKeepsItsAltitudes) {
  const struct {
    bool mosaic, wrap;
    uint64_t hash;
  } rows[] = {{false, false, 0x4c639fc2a9cd2cc9ull},
              {false, true, 0xe633982ba6c78d66ull},
              {true, false, 0xdaf531af1f4f16b9ull},
              {true, true, 0xc639e978d1aa22e4ull}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "mosaic " << row.mosaic << " wrap " << row.wrap);
    CMapWrap hf, dest, dm;
    InitHF(hf, 40, 24, Seed, row.wrap, 64.0f);
    InitDM(
        dm, 20, 12, [](int x, int y, DMpxl& p) { p.Frac = uint8_t(x * 13 + y * 29); }, row.wrap);
    SeedRand(4242);
    CMapWrap* out = InflateEither(hf, dest, dm, row.mosaic, row.wrap ? "pin_w" : "pin", 64, 3, 1.5f);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetWidth(), 320);
    const uint64_t hash = AltitudeHash(Pixels(*out));
    EXPECT_EQ(hash, row.hash) << std::hex << hash;
  }
}

// A heightfield a little larger than its design map's cells (13 x 11 over
// 6 x 5, 52 x 44 after two levels, mosaic tiles of 16 with partial ones at
// the edges): without wrap the points past the design map take the
// per-pixel lookup, whose failures warn in point order; with wrap none do.
// Fixed: the altitudes and the warnings (FNV-1a over their texts).
TEST_F(InflateTest, UnevenDesignMapKeepsItsAltitudesAndWarnings) {
  const struct {
    bool mosaic, wrap;
    uint64_t hash, warnHash;
    size_t warnings;
  } rows[] = {{false, false, 0x380fc0e03b19f2efull, 0xdab51c4cdbe1cb48ull, 690},
              {false, true, 0x2592a7d7d51e0eb0ull, 0x14650fb0739d0383ull, 0},
              {true, false, 0x1922c933597da20dull, 0x9b4199c075ffe67bull, 690},
              {true, true, 0x97ca77502d806826ull, 0x14650fb0739d0383ull, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "mosaic " << row.mosaic << " wrap " << row.wrap);
    CMapWrap hf, dest, dm;
    InitHF(hf, 13, 11, Seed, row.wrap, 32.0f);
    InitDM(
        dm, 6, 5, [](int x, int y, DMpxl& p) { p.Frac = uint8_t(60 + x * 31 + y * 17); }, row.wrap);
    SeedRand(99);
    CReportCapture rep;
    CMapWrap* out = InflateEither(hf, dest, dm, row.mosaic, row.wrap ? "uneven_w" : "uneven", 16, 2, 2.0f);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetWidth(), 52);
    ASSERT_EQ(out->GetHeight(), 44);
    const uint64_t hash = AltitudeHash(Pixels(*out));
    EXPECT_EQ(hash, row.hash) << std::hex << hash;
    uint64_t warnHash = kFnvBasisShort;
    for (const std::string& m : rep.Errors()) warnHash = Fnv1a(Fnv1a(warnHash, m.data(), m.size()), "|", 1);
    EXPECT_EQ(rep.Errors().size(), row.warnings);
    EXPECT_EQ(warnHash, row.warnHash) << std::hex << warnHash;
  }
}

// A wrapped map has no edge: inflating a source rolled by k pixels gives the
// result rolled by k * b.
TEST_F(InflateTest, WrappedInflationTilesSeamlessly) {
  const int n = 16, k = 5, levels = 2, b = 4;
  CMapWrap a, rolled, dm;
  InitHF(a, n, n, Seed, true);
  InitHF(
      rolled, n, n, [&](int x, int y) { return Seed((x + k) % n, (y + k) % n); }, true);
  InitFracDM(dm, n, n, 0, true);
  ASSERT_TRUE(calc_HF_Inflate(&a, &dm, levels, 1.0f));
  ASSERT_TRUE(calc_HF_Inflate(&rolled, &dm, levels, 1.0f));
  const int N = n * b;
  int differ = 0;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) differ += At(rolled, x, y) != At(a, (x + k * b) % N, (y + k * b) % N);
  EXPECT_EQ(differ, 0);
  // Without wrap the edges differ: the right edge sees no samples beyond it.
  CMapWrap c, d;
  InitHF(c, n, n, Seed);
  InitHF(d, n, n, [&](int x, int y) { return Seed((x + k) % n, (y + k) % n); });
  CMapWrap dm2;
  InitFracDM(dm2, n, n, 0);
  ASSERT_TRUE(calc_HF_Inflate(&c, &dm2, levels, 1.0f));
  ASSERT_TRUE(calc_HF_Inflate(&d, &dm2, levels, 1.0f));
  differ = 0;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) differ += At(d, x, y) != At(c, (x + k * b) % N, (y + k * b) % N);
  EXPECT_GT(differ, 0);
}

// The noise is R * M / 255 at most, M = (1 - exp(-0.00512 d)) 50 F.
TEST_F(InflateTest, NoiseStaysWithinTheLevelAmplitude) {
  CMapWrap quiet, noisy, dm0, dm255;
  InitHF(quiet, 8, 8, Seed, false, 100.0f);
  InitHF(noisy, 8, 8, Seed, false, 100.0f);
  InitFracDM(dm0, 8, 8, 0);
  InitFracDM(dm255, 8, 8, 255);
  ASSERT_TRUE(calc_HF_Inflate(&quiet, &dm0, 1, 1.0f));
  ASSERT_TRUE(calc_HF_Inflate(&noisy, &dm255, 1, 1.0f));
  const double m = (1.0 - std::exp(-0.00512 * 50.0)) * 50.0;
  // The diamond points rest on seeds alone: their noise is one draw.
  double largest = 0.0;
  for (int y = 1; y < 16; y += 2)
    for (int x = 1; x < 16; x += 2) largest = std::max(largest, double(std::fabs(At(noisy, x, y) - At(quiet, x, y))));
  EXPECT_GT(largest, 0.1 * m);
  EXPECT_LE(largest, m * 1.0001);
}

TEST_F(InflateTest, EmptyNamesDrawTheCounterOnceForBothNames) {
  CMapWrap src, dest, dm;
  InitHF(src, 8, 8, Seed);
  InitFracDM(dm, 8, 8, 0);
  const int u = GetSettingsTree()->GetNamedUID("FracInflate") + 1;
  ASSERT_TRUE(calc_HF_InflateMosaic(&src, &dest, "", "", 8, nullptr, &dm, 1, 1.0f));
  const std::string name = "FracInflate_temp" + std::to_string(u);
  EXPECT_EQ(dest.GetMapName(), name);
  EXPECT_EQ(dest.GetFileName(), GetSession()->GetTempDir(true) + "/" + name + "/" + name + ".mmf");
  EXPECT_EQ(GetSettingsTree()->GetNamedUID("FracInflate"), u + 1);
  EXPECT_EQ(dest.GetWidth(), 16);
}

// Job 208: a flat heightfield in place, a mosaic through its swap copy;
// both report the new size and mark the derived maps invalid.
TEST_F(InflateTest, Job208InflatesTheProjectHeightfield) {
  ASSERT_TRUE(RegisterHFFeatureFunctions());
  for (bool mosaic : {false, true}) {
    SCOPED_TRACE(mosaic);
    CMapWrap* hf = ProjectMap("HF");
    CMapWrap* dm = ProjectMap("DM");
    if (mosaic)
      InitMosaicHF(*hf, 512, 512, 256, "HF");
    else
      ASSERT_TRUE(hf->InitMap(512, 512, MAPTYPE_HF, 1.0f, false));
    Fill(*hf, Seed);
    InitFracDM(*dm, 64, 64, 40);
    for (const char* name : {"AM", "TN", "LM"}) SetMapFlag(name, MAPFLAG_IsInvalid, false);
    {
      std::lock_guard lock(group->GetGroupLock());
      CVarList* stack = nullptr;
      ASSERT_TRUE(group->GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, "HF.Inflate", &stack));
      CVar* entry = nullptr;
      ASSERT_TRUE(stack->Create(VarID_varlist, nullptr, &entry));
      CVarList& e = *entry->As<CVarList>();
      ASSERT_TRUE(e.AddValueT<int32_t>("nLevels", 1));
      ASSERT_TRUE(AddMapArg(e, "pHF", hf));
      ASSERT_TRUE(AddMapArg(e, "pDM", dm));
    }
    CReportCapture rep;
    EXPECT_TRUE(group->RunCalc(kJobHF_Inflate));
    EXPECT_EQ(rep.Errors(), Msgs({"Heightfield is now 1024 x 1024"}));
    EXPECT_EQ(hf->GetWidth(), 1024);
    EXPECT_EQ(hf->GetMosaicFlag(), mosaic);
    EXPECT_EQ(At(*hf, 2, 4), Seed(1, 2));
    for (const char* name : {"AM", "TN", "LM"}) EXPECT_TRUE(GetMapFlag(name, MAPFLAG_IsInvalid)) << name;
    hf->FreeMap(false);
  }
}

}  // namespace
}  // namespace vorn
