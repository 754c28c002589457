// The design-map steps: algorithm choice and size checks of the random map,
// the derivations from the heightfield, the altitude copy, the cone map and
// the auxiliary layers.
#include <gtest/gtest.h>

#include <string>

#include "calc/steps/GenStepsTest.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Each test writes its settings and source map into the shared group, runs one step, then reads
// the result back through the map registered as "DM" or through the group's settings and flags.
// Settings have to be in place before the step runs, because the steps take their sizes, tile
// ratio and climate from the group. Refusals are checked by return value and usually by the
// captured message. Several tests run a step twice on the same group, so the second half depends
// on what the first left there.
class DMGenStepTest : public GenStepsTest {
 protected:
  void SetUp() override {
    GenStepsTest::SetUp();
    ASSERT_TRUE(group->InitGroup());
  }
  // Looks the map up by name on each call instead of keeping a pointer. EXPECT is used because
  // ASSERT needs a function returning void.
  static CMapWrap* DM() {
    CMapWrap* m = nullptr;
    EXPECT_TRUE(GetOrCreateMap("DM", &m));
    return m;
  }
  // The record starts zeroed, so a failed read yields zeros along with a recorded failure.
  static DMpxl Px(int x, int y) {
    DMpxl px{};
    EXPECT_TRUE(DM()->GetPixel(x, y, &px));
    return px;
  }
  // Baseline for a random map; call it first and override single settings afterwards. The climate
  // name matches nothing, which the steps accept as index 0, whereas an absent setting makes them
  // fail.
  void RandomSettings(int nx, int ny) {
    Set("DM.Algorithm", "PeakDM");
    Set("DM.nx", int32_t(nx));
    Set("DM.ny", int32_t(ny));
    Set("DM.SeaLand", int32_t(50));
    Set("DM.FlatSteep", int32_t(50));
    Set("DM.FeatureScale", int32_t(10));
    Set("DM.Erosion", int32_t(1));
    Set("WrapFlag", false);
    Set("HF.HorizScale", 10.0f);
    Set("DM.Climate", std::string("nowhere"));
  }
  // A design map whose altitudes fn gives.
  static void AltDM(int w, int h, int (*fn)(int, int), bool wrap = false) {
    // fn is a plain function pointer, so the lambdas handed to AltDM cannot capture, and its
    // results must fit in 16 bits.
    InitDM(
        *DM(), w, h, [fn](int x, int y, DMpxl& p) { p.Alt = int16_t(fn(x, y)); }, wrap);
  }
};

TEST_F(DMGenStepTest, AlgorithmIsPeakDMInAnyCase) {
  RandomSettings(8, 8);
  Set("DM.Algorithm", "peakdm");
  CReportCapture rep;
  ASSERT_TRUE(DM_GenMap(*group)) << rep.AllErrors();
  EXPECT_EQ(DM()->GetWidth(), 8);
  EXPECT_TRUE(DM()->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(group->GetOpFlag("GenDM"));
  EXPECT_TRUE(group->GroupSettingExists("CalcTimers.DM.GenMap"));
  // Without DM.HF_in_DM the tile size is 64.
  EXPECT_EQ(group->GetCurTileSizeDM(), 64);
  Set("DM.Algorithm", "Fractal");
  EXPECT_FALSE(DM_GenMap(*group));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::DM_GenMap error:\r\n - Unrecognised design map algorithm"));
}

TEST_F(DMGenStepTest, RandomMapSizeChecks) {
  // The first case is one row over the limit. Zero gets the same message as a negative side. 65536
  // x 65536 is 2^32, which becomes 0 in a 32-bit product, so the area limit has to hold for sides
  // whose product overflows.
  struct Case {
    int nx, ny;
    const char* message;
  } cases[] = {{2048, 2049, "CMapGroup::DM_GenMapRandom error\r\n - area too large (2048 x 2048 DM pxls max)"},
               {0, 10, "CMapGroup::DM_GenMapRandom error\r\n - one or more side lengths are negative"},
               {-3, -3, "CMapGroup::DM_GenMapRandom error\r\n - one or more side lengths are negative"},
               {65536, 65536, "CMapGroup::DM_GenMapRandom error\r\n - area too large (2048 x 2048 DM pxls max)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nx);
    RandomSettings(c.nx, c.ny);
    CReportCapture rep;
    EXPECT_FALSE(DM_GenMap(*group));
    EXPECT_TRUE(MsgsContain(rep.Errors(), c.message));
  }
}

TEST_F(DMGenStepTest, PlainDerivationNeedsTileSize) {
  InitHF(*HF(), 8, 8, [](int x, int) { return float(x * 100); });
  Set("HF.HorizScale", 10.0f);
  CReportCapture rep;
  // The refusal comes before the heightfield is consumed: the second call below succeeds on the
  // same map.
  EXPECT_FALSE(DM_CreateFromHF(*group));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::DM_CreateFromHF error:\r\n - cannot get 'DM.HF_in_DM' setting"));
  Set("DM.HF_in_DM", int32_t(32));
  Set("DM.Climate", std::string("nowhere"));
  ASSERT_TRUE(DM_CreateFromHF(*group)) << rep.AllErrors();
  EXPECT_EQ(DM()->GetWidth(), 8);
  EXPECT_EQ(Px(3, 0).Alt, 300);
  // Success releases the heightfield and leaves an algorithm name ending in the tile size, 32.
  EXPECT_FALSE(HF()->IsInit());
  std::string alg;
  EXPECT_TRUE(group->GetSetting("HF.Algorithm", alg));
  EXPECT_EQ(alg, "InflateDM32");
}

TEST_F(DMGenStepTest, SubSampleRoundsToNearestMultiple) {
  // 300 / 64 is 4.69, which rounds to 5 design pixels and grows the heightfield to 5 x 64 = 320.
  // 280 / 64 is 4.375, which rounds to 4 and shrinks it to 256.
  struct Case {
    int side, factor, dm, hf;
    const char* newSize;
  } cases[] = {{300, 64, 5, 320, "New size = 320 x 320"}, {280, 64, 4, 256, "New size = 256 x 256"}};
  Set("DM.Climate", std::string("nowhere"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    InitHF(*HF(), c.side, c.side, [](int x, int y) { return float(x - y); });
    CReportCapture rep;
    ASSERT_TRUE(DM_CreateFromHF_SubSample(*group, c.factor)) << rep.AllErrors();
    // ASSERT, because the next line indexes the first query.
    ASSERT_EQ(rep.Queries().size(), 1u);
    EXPECT_NE(rep.Queries()[0].find(c.newSize), std::string::npos);
    EXPECT_EQ(HF()->GetWidth(), c.hf);
    EXPECT_EQ(DM()->GetWidth(), c.dm);
    EXPECT_EQ(DM()->GetHeight(), c.dm);
    int32_t f = 0;
    EXPECT_TRUE(group->GetSetting("DM.HF_in_DM", f));
    EXPECT_EQ(f, c.factor);
  }
}

TEST_F(DMGenStepTest, SubSampleRefusalsChangeNothing) {
  InitHF(*HF(), 300, 300, [](int, int) { return 1.0f; });
  CReportCapture rep;
  // Answering no to the resize question must leave the heightfield at its old size.
  rep.SetAnswer(IDNO);
  EXPECT_FALSE(DM_CreateFromHF_SubSample(*group, 64));
  EXPECT_EQ(HF()->GetWidth(), 300);
  // A factor below 1 is refused, not divided by.
  for (int f : {0, -4, 1000}) {
    EXPECT_FALSE(DM_CreateFromHF_SubSample(*group, f)) << f;
    EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::DM_CreateFromHF_SubSample error:\r\n - invalid map size"));
  }
  EXPECT_EQ(HF()->GetWidth(), 300);
}

TEST_F(DMGenStepTest, AltitudeCopyTruncatesAndClamps) {
  // The limits are 32000 either way, inside the 16-bit range. Fractions are cut towards zero:
  // -12.9 gives -12, where rounding down would give -13.
  const float alts[] = {40000.0f, -40000.0f, 12.9f, -12.9f};
  InitHF(*HF(), 4, 1, [&](int x, int) { return alts[x]; });
  CMapWrap dm;
  ASSERT_TRUE(DM_GenLayer_AltFromHF(*group, &dm, HF()));
  const int16_t want[] = {32000, -32000, 12, -12};
  for (int x = 0; x < 4; ++x) {
    DMpxl px{};
    ASSERT_TRUE(dm.GetPixel(x, 0, &px));
    EXPECT_EQ(px.Alt, want[x]) << x;
  }
  // An uninitialised target was given its extents by the step above; one already initialised at 3
  // x 1 is refused against the 4 x 1 heightfield.
  CMapWrap other;
  ASSERT_TRUE(other.InitMap(3, 1, MAPTYPE_DM, 1.0f, false));
  CReportCapture rep;
  EXPECT_FALSE(DM_GenLayer_AltFromHF(*group, &other, HF()));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "Mismatch in extents for heightfield and design map"));
}

TEST_F(DMGenStepTest, ConeMapOfOnePixelHasOneLevel) {
  CMapWrap t;
  ASSERT_TRUE(t.InitMap(1, 1, MAPTYPE_HF, 1.0f, false));
  // The clamp of one pixel refuses the empty range; the cone count shows in
  // the progress maximum.
  HF_GenConeMap(*group, &t, 0.01f);
  EXPECT_EQ(group->GetProgressMax(), 100);
  CReportCapture rep;
  EXPECT_FALSE(HF_GenConeMap(*group, nullptr, 0.1f));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "invalid heightfield argument"));
}

TEST_F(DMGenStepTest, ConeMapSpansZeroToOne) {
  CMapWrap t;
  ASSERT_TRUE(t.InitMap(16, 16, MAPTYPE_HF, 1.0f, false));
  ASSERT_TRUE(HF_GenConeMap(*group, &t, 0.2f));
  const std::vector<float> px = Pixels(t);
  EXPECT_FLOAT_EQ(*std::min_element(px.begin(), px.end()), 0.0f);
  EXPECT_FLOAT_EQ(*std::max_element(px.begin(), px.end()), 1.0f);
}

TEST_F(DMGenStepTest, FlatMapHasNoErosion) {
  AltDM(6, 6, [](int, int) { return 100; });
  // The strength is well above 0, so the zeros come from the level ground.
  ASSERT_TRUE(DM_GenLayer_Erosion(DM(), 80));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(x, y).Erosion, 0);
}

TEST_F(DMGenStepTest, LakesLayer) {
  AltDM(5, 5, [](int x, int) { return x == 0 ? -60 : 10; });
  ASSERT_TRUE(DM_GenLayer_Lakes(DM(), 0));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(x, y).Lakes, 0);
  // Same map, higher setting: land now gets lake values, while the column at -60 stays at 0.
  ASSERT_TRUE(DM_GenLayer_Lakes(DM(), 100));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      if (x == 0)
        EXPECT_EQ(Px(x, y).Lakes, 0);
      else
        EXPECT_GT(Px(x, y).Lakes, 0) << x << "," << y;
    }
}

TEST_F(DMGenStepTest, OnePixelRoughnessNeedsWrap) {
  AltDM(1, 1, [](int, int) { return 5; });
  CReportCapture rep;
  EXPECT_FALSE(DM_GenLayer_Roughness(DM(), 50, 50));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::DM_GenLayer_Roughness error:\r\n - cannot get pixel roughness"));
  // With wrap the lone pixel's neighbours are itself, so a roughness can be worked out.
  AltDM(
      1, 1, [](int, int) { return 5; }, true);
  EXPECT_TRUE(DM_GenLayer_Roughness(DM(), 50, 50));
}

TEST_F(DMGenStepTest, SeaSeeds) {
  // At -100 a border pixel becomes a seed but an inner one does not; at -500 an inner pixel does
  // too.
  AltDM(5, 5, [](int x, int y) {
    if (x == 2 && y == 2) return -100;  // inside
    if (x == 0 && y == 3) return -100;  // border
    if (x == 3 && y == 1) return -500;
    return 10;
  });
  ASSERT_TRUE(DM_GenLayer_SeaSeed(DM()));
  EXPECT_EQ(Px(2, 2).SpecialType, 0);
  EXPECT_EQ(Px(0, 3).SpecialType, DM_SPECIAL_SEASEED);
  EXPECT_EQ(Px(3, 1).SpecialType, DM_SPECIAL_SEASEED);
  EXPECT_EQ(Px(4, 4).SpecialType, 0);
}

TEST_F(DMGenStepTest, UnknownClimateGivesIndexZero) {
  AltDM(4, 4, [](int x, int) { return x * 50; });
  Set("DM.Climate", std::string("No such climate"));
  ASSERT_TRUE(DM_GenAuxLayers(*group));
  EXPECT_EQ(Px(2, 2).Climate, 0);
  // An absent setting is an error, unlike the unknown name above.
  group->DelGroupSetting("DM.Climate");
  CReportCapture rep;
  EXPECT_FALSE(DM_GenAuxLayers(*group));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "Cannot retrieve climate identifier"));
}

}  // namespace
}  // namespace vorn
