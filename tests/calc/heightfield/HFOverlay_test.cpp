// The overlay primitives: placement, wrap, the freeing rules, peak
// overlays, combining maps, and their registered wrappers.
#include "calc/heightfield/HFOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "calc/heightfield/HFFeatureFunctions.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Exercises the functions that stamp a small overlay map onto a heightfield, generate peak cones
// and combine two maps. The tests build tiny maps with known values, call the function directly or
// through its registered wrapper, and compare the pixels or the set of changed positions. A
// recurring concern is ownership: a call that frees its overlay does so on success, while a
// refused call must leave the overlay initialised. Captured reports pin the exact message of a
// refusal, or its absence.
class OverlayTest : public HFFeatureTest {
 protected:
  // The pixels of a w x h heightfield that differ from 0.
  static std::set<std::pair<int, int>> Changed(CMapWrap& m) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < m.GetHeight(); ++y)
      for (int x = 0; x < m.GetWidth(); ++x)
        if (At(m, x, y) != 0.0f) out.insert({x, y});
    return out;
  }
  // Both bounds are inclusive, so Square(13, 15, 0, 2) holds nine positions.
  static std::set<std::pair<int, int>> Square(int x0, int x1, int y0, int y1) {
    std::set<std::pair<int, int>> out;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
  }
  static auto Const(float v) {
    return [v](int, int) { return v; };
  }
};

// An odd overlay is centred; an even one has its middle pixel one column
// left of and one row above the position.
TEST_F(OverlayTest, PlacementOfOddAndEvenOverlays) {
  // At position 10 a side of 5 starts at 10 - 2 = 8 and ends at 12. A side of 4 starts one further
  // left, at 10 - 2 - 1 = 7, and ends at 10. The same span holds for rows.
  struct Case {
    int side;
    int first, last;
  } cases[] = {{5, 8, 12}, {4, 7, 10}, {1, 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    CMapWrap hf, ov;
    InitHF(hf, 24, 24, Const(0.0f));
    InitHF(ov, c.side, c.side, Const(1.0f));
    ASSERT_TRUE(calc_HF_ApplyOverlay(&hf, &ov, 10, 10, 1.0f, false));
    EXPECT_EQ(Changed(hf), Square(c.first, c.last, c.first, c.last));
    // The last argument was false, so the overlay survives the call.
    EXPECT_TRUE(ov.IsInit());
  }
}

TEST_F(OverlayTest, OverhangIsCutWithoutWrapAndWrapsWithIt) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    CMapWrap hf, ov;
    InitHF(hf, 16, 12, Const(0.0f), wrap);
    // The values start at 1 so that no overlay pixel adds 0, which Changed would not notice.
    InitHF(ov, 5, 5, [](int x, int y) { return float(1 + x + 5 * y); });
    ASSERT_TRUE(calc_HF_ApplyOverlay(&hf, &ov, 15, 0, 2.0f, false));  // covers x 13..17, y -2..2
    // Without wrap, columns 16 and 17 and rows -2 and -1 are dropped, leaving 3 x 3 pixels.
    std::set<std::pair<int, int>> expect = Square(13, 15, 0, 2);
    if (wrap) {
      // With wrap, columns 16 and 17 come back as 0 and 1, and rows -2 and -1 as 10 and 11. The
      // overhang therefore adds three separate blocks, one for each edge and one for the corner.
      expect.merge(Square(0, 1, 0, 2));
      expect.merge(Square(13, 15, 10, 11));
      expect.merge(Square(0, 1, 10, 11));
    }
    EXPECT_EQ(Changed(hf), expect);
    EXPECT_FLOAT_EQ(At(hf, 15, 0), 2.0f * float(1 + 2 + 5 * 2));  // overlay (2, 2)
    if (wrap) {
      // Column 1 is 17 wrapped, overlay column 17 - 13 = 4; row 11 is -1 wrapped, overlay row -1 +
      // 2 = 1. The value is 2 * (1 + 4 + 5) = 20.
      EXPECT_FLOAT_EQ(At(hf, 1, 11), 2.0f * float(1 + 4 + 5 * 1));  // overlay (4, 1)
    }
  }
}

TEST_F(OverlayTest, ZeroStretchAddsNothingButStillFrees) {
  CMapWrap hf, ov;
  InitHF(hf, 8, 8, Const(3.0f));
  InitHF(ov, 3, 3, Const(5.0f));
  // A stretch of 0 still counts as a successful call, so the request to free the overlay is
  // honoured.
  ASSERT_TRUE(calc_HF_ApplyOverlay(&hf, &ov, 4, 4, 0.0f, true));
  EXPECT_FALSE(ov.IsInit());
  EXPECT_EQ(Pixels(hf), std::vector<float>(64, 3.0f));
}

TEST_F(OverlayTest, UninitialisedMapsAreRefusedWithTheirMessage) {
  CReportCapture rep;
  CMapWrap hf, ov, empty;
  InitHF(hf, 4, 4, Const(0.0f));
  InitHF(ov, 2, 2, Const(1.0f));
  EXPECT_FALSE(calc_HF_ApplyOverlay(&empty, &ov, 0, 0, 1.0f, true));
  EXPECT_FALSE(calc_HF_ApplyOverlay(&hf, &empty, 0, 0, 1.0f, true));
  EXPECT_FALSE(calc_HF_ApplyOverlay(nullptr, &ov, 0, 0, 1.0f, true));
  // Freeing was requested in the three calls above, yet a refused call does not consume the
  // overlay.
  EXPECT_TRUE(ov.IsInit());
  // Max, Min and the soft maximum fail silently and keep the overlay.
  EXPECT_FALSE(calc_HF_ApplyOverlayMax(&empty, &ov, 0, 0));
  EXPECT_FALSE(calc_HF_ApplyOverlayMin(&hf, nullptr, 0, 0));
  EXPECT_FALSE(calc_HF_ApplyOverlaySoftMax(&empty, &ov, 0, 0, 0.0f, 1.0f));
  EXPECT_TRUE(ov.IsInit());
  // Three messages for six failing calls: a null heightfield is reported like an uninitialised
  // one, and the last three calls add nothing.
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ApplyOverlay error:\r\n - Heightfield is not initialised",
                                "calc_HF_ApplyOverlay error:\r\n - Overlay is not initialised",
                                "calc_HF_ApplyOverlay error:\r\n - Heightfield is not initialised"}));
}

TEST_F(OverlayTest, MaxAndMinTakeTheExtremeAndFreeTheOverlay) {
  for (bool max : {true, false}) {
    SCOPED_TRACE(max);
    CMapWrap hf, ov;
    InitHF(hf, 6, 1, [](int x, int) { return float(x); });
    InitHF(ov, 3, 1, Const(2.5f));
    ASSERT_TRUE(max ? calc_HF_ApplyOverlayMax(&hf, &ov, 2, 0) : calc_HF_ApplyOverlayMin(&hf, &ov, 2, 0));
    // The 3-wide overlay at position 2 covers columns 1 to 3, whose heights are 1, 2 and 3.
    // Against 2.5 the maximum gives 2.5, 2.5, 3 and the minimum 1, 2, 2.5; columns 0, 4 and 5 are
    // untouched.
    const std::vector<float> expect =
        max ? std::vector<float>{0, 2.5f, 2.5f, 3, 4, 5} : std::vector<float>{0, 1, 2, 2.5f, 4, 5};
    EXPECT_EQ(Pixels(hf), expect);
    EXPECT_FALSE(ov.IsInit());
  }
}

// Far below its target the terrain is raised to it, at it by half the
// gap, far above it almost unchanged.
TEST_F(OverlayTest, SoftMaximumBlendsTowardsTheRaisedOverlay) {
  CMapWrap hf, ov;
  // One row holds the three situations: far below, exactly at and far above the target of 90 + 10
  // = 100.
  InitHF(hf, 3, 1, [](int x, int) { return x == 0 ? -1000.0f : x == 1 ? 100.0f : 1000.0f; });
  InitHF(ov, 3, 1, Const(90.0f));
  ASSERT_TRUE(calc_HF_ApplyOverlaySoftMax(&hf, &ov, 1, 0, 10.0f, 1.0f));
  EXPECT_NEAR(At(hf, 0, 0), 100.0f, 1e-3);  // overlay 90 raised by the offset 10
  EXPECT_NEAR(At(hf, 1, 0), 100.0f, 1e-3);  // o = 0: nothing added
  EXPECT_NEAR(At(hf, 2, 0), 1000.0f, 1e-3);
  EXPECT_FALSE(ov.IsInit());
}

// The primitives that free their overlay keep a layer of the project's map
// list and say so (a freed "HF" would be the project's heightfield).
TEST_F(OverlayTest, ProjectMapsAreNotFreedAsOverlays) {
  // The call below goes through the registry by name, so the functions have to be registered
  // first.
  ASSERT_TRUE(RegisterHFFeatureFunctions());
  CMapWrap* projectHF = ProjectMap("HF");
  InitHF(*projectHF, 4, 4, Const(7.0f));
  CMapWrap target;
  InitHF(target, 8, 8, Const(0.0f));
  CReportCapture rep;
  CWrapperCall call;
  call.Map(&target).Map(projectHF).Value<int32_t>(4).Value<int32_t>(4);
  // The call itself succeeds, as its arguments are fine; the refusal shows in the returned value,
  // which is false.
  ASSERT_TRUE(CQevRegistry::CallByName("calc.HF.ApplyOverlayMax", call.Args(), call.Rval()));
  EXPECT_FALSE(call.Result());
  EXPECT_TRUE(projectHF->IsInit());
  // The refusal comes before any pixel is written, so the target is still flat.
  EXPECT_EQ(Pixels(target), std::vector<float>(64, 0.0f));
  EXPECT_FALSE(calc_HF_ApplyOverlay(&target, projectHF, 4, 4, 1.0f, true));
  // The protection concerns freeing alone: with the flag false a project map may serve as an
  // overlay.
  EXPECT_TRUE(calc_HF_ApplyOverlay(&target, projectHF, 4, 4, 1.0f, false));  // not freed: allowed
  EXPECT_TRUE(projectHF->IsInit());
  EXPECT_EQ(rep.Errors(),
            Msgs({"calc_HF_ApplyOverlayMax error:\r\n - the overlay is a map of the project and is not freed",
                  "calc_HF_ApplyOverlay error:\r\n - the overlay is a map of the project and is not freed"}));
}

TEST_F(OverlayTest, PeakOverlayOfRadiusOneInEveryShape) {
  // Mode 7 stands for a value outside the known shapes; its edge is expected to be exactly 0, as
  // for the straight cone of mode 0.
  for (int mode : {0, 1, 2, 7}) {
    SCOPED_TRACE(mode);
    CMapWrap m;
    ASSERT_TRUE(calc_HF_GenPeakOverlay(&m, 1, 40.0f, mode));
    ASSERT_EQ(m.GetWidth(), 3);
    ASSERT_EQ(m.GetHeight(), 3);
    EXPECT_FLOAT_EQ(At(m, 1, 1), 40.0f);
    // The corners are sqrt(2) from the centre, beyond the radius of 1, and so exactly 0 in these
    // modes.
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) EXPECT_EQ(At(m, x, y), 0.0f);
    // The edge pixels lie at f = 0: 0 for the straight cone, a vanishing
    // CosInterp(0) for the rounded ones.
    const float edge = At(m, 1, 0);
    if (mode == 1 || mode == 2)
      EXPECT_NEAR(edge, 0.0f, 1e-6);
    else
      EXPECT_EQ(edge, 0.0f);
  }
}

TEST_F(OverlayTest, PeakOverlayKeepsAMapOfTheRightSizeAndRemakesOthers) {
  CMapWrap m;
  // A radius of 3 needs a side of 2 * 3 + 1 = 7, which this map already has. The fill of -1 would
  // show through wherever the generator skipped a pixel.
  InitHF(m, 7, 7, Const(-1.0f));
  const void* before = m.GetDataPtr();
  ASSERT_TRUE(calc_HF_GenPeakOverlay(&m, 3, 9.0f, 0));
  // The same data pointer means the buffer was reused and not allocated again.
  EXPECT_EQ(m.GetDataPtr(), before);
  EXPECT_FLOAT_EQ(At(m, 3, 3), 9.0f);
  EXPECT_FLOAT_EQ(At(m, 3, 0), 0.0f);
  EXPECT_FLOAT_EQ(At(m, 0, 0), 0.0f);  // every pixel overwritten
  EXPECT_FLOAT_EQ(At(m, 4, 3), 6.0f);  // 9 * (1 - 1/3)
  // A radius of 5 needs a side of 11, so the 7 x 7 map is replaced.
  ASSERT_TRUE(calc_HF_GenPeakOverlay(&m, 5, 1.0f, 0));
  EXPECT_EQ(m.GetWidth(), 11);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_GenPeakOverlay(&m, 0, 1.0f, 0));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_GenPeakOverlay error:\r\n - invalid radius"}));
}

TEST_F(OverlayTest, PeakOverlay2ContinuesBelowZeroAndNeedsAFreshMap) {
  CMapWrap m;
  ASSERT_TRUE(calc_HF_GenPeakOverlay2(&m, 4, 8.0f, 1.5f));
  // The side comes from the diameter 8 times the factor 1.5, which puts the centre at index 6. The
  // cone is not cut off at its radius of 4, so heights further out are negative.
  ASSERT_EQ(m.GetWidth(), 13);  // trunc(1.5 * 8) + 1
  EXPECT_FLOAT_EQ(At(m, 6, 6), 8.0f);
  EXPECT_FLOAT_EQ(At(m, 12, 6), -4.0f);  // distance 6: 8 * (1 - 6/4)
  CReportCapture rep;
  // Unlike calc_HF_GenPeakOverlay, this one refuses a map that already has data, even one of the
  // right size.
  EXPECT_FALSE(calc_HF_GenPeakOverlay2(&m, 4, 8.0f, 1.5f));  // already initialised
  CMapWrap fresh;
  EXPECT_FALSE(calc_HF_GenPeakOverlay2(&fresh, 4, 8.0f, 0.5f));
  EXPECT_FALSE(calc_HF_GenPeakOverlay2(&fresh, 0, 8.0f, 1.5f));
  // The factor and the radius are checked before the map is created, so a refused call leaves it
  // empty.
  EXPECT_FALSE(fresh.IsInit());
  EXPECT_TRUE(rep.AllErrors().find("calc_HF_GenPeakOverlay2 error\n - RadFactor < 1") != std::string::npos);
}

// A radius factor that leaves the last row and column outside the cone.
TEST_F(OverlayTest, PeakOverlay2LeavesTheSpareRowAtZero) {
  CMapWrap m;
  ASSERT_TRUE(calc_HF_GenPeakOverlay2(&m, 2, 4.0f, 1.3f));  // n = trunc(5.2) + 1 = 6, e = 2
  ASSERT_EQ(m.GetWidth(), 6);
  EXPECT_FLOAT_EQ(At(m, 2, 2), 4.0f);
  // With the centre at 2 and an extent of 2 the cone fills indices 0 to 4. Index 5 is a spare row
  // and column; continuing the cone there would give 4 * (1 - 3/2) = -2 at distance 3, but it
  // stays 0.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(At(m, 5, i), 0.0f);
    EXPECT_EQ(At(m, i, 5), 0.0f);
  }
}

TEST_F(OverlayTest, CombineMapsExAlignsAndMixes) {
  struct Case {
    int mix;
    float expect;  // A = 6, B = 2
  } mixes[] = {{0, 8}, {1, 4}, {2, 6}, {3, 2}, {4, 2}, {5, 12}, {6, 6}, {-1, 6}};
  for (const Case& c : mixes) {
    SCOPED_TRACE(c.mix);
    CMapWrap a, b;
    InitHF(a, 4, 4, Const(6.0f));
    InitHF(b, 4, 4, Const(2.0f));
    ASSERT_TRUE(calc_HF_CombineMapsEx(&a, &b, c.mix, 0, 0, 1, 1));
    EXPECT_EQ(Pixels(a), std::vector<float>(16, c.expect));
    // map2 is a pure input and must come out unchanged.
    EXPECT_EQ(Pixels(b), std::vector<float>(16, 2.0f));
  }
  // Equal sizes, centres aligned: pixel to pixel.
  CMapWrap a, b;
  InitHF(a, 5, 3, Const(0.0f));
  InitHF(b, 5, 3, [](int x, int y) { return float(x + 10 * y); });
  // Mix mode 4 takes the pixel of map2. Since map2 differs at each position, equality also proves
  // that the alignment is not off by a pixel.
  ASSERT_TRUE(calc_HF_CombineMapsEx(&a, &b, 4, 0, 0, 1, 1));
  EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST_F(OverlayTest, CombineMapsExOffsetModes) {
  struct Case {
    int mode, offset;
    std::set<std::pair<int, int>> changed;  // map1 is 6 x 1, map2 2 x 1
  } cases[] = {
      {0, 0, {{0, 0}, {1, 0}}}, {0, 3, {{3, 0}, {4, 0}}},  // left edges, map2 moved right
      {1, 0, {{2, 0}, {3, 0}}},                            // centres: (2 - 6) / 2 = -2
      {2, 0, {{4, 0}, {5, 0}}}, {2, 1, {{3, 0}, {4, 0}}},  // right edges, map2 moved left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.offset);
    CMapWrap a, b;
    InitHF(a, 6, 1, Const(0.0f));
    InitHF(b, 2, 1, Const(1.0f));
    // Mix mode 0 adds the 1 of map2 to a map of zeros, so the nonzero columns are where map2
    // landed.
    ASSERT_TRUE(calc_HF_CombineMapsEx(&a, &b, 0, c.offset, 0, c.mode, 0));
    std::set<std::pair<int, int>> changed;
    for (int x = 0; x < 6; ++x)
      if (At(a, x, 0) != 0.0f) changed.insert({x, 0});
    EXPECT_EQ(changed, c.changed);
  }
  CMapWrap a, b;
  InitHF(a, 4, 4, Const(0.0f));
  InitHF(b, 4, 4, Const(1.0f));
  CReportCapture rep;
  // The modes run from 0 to 2 and are checked for both axes: first x is too large, then y
  // negative. Neither call may touch map1.
  EXPECT_FALSE(calc_HF_CombineMapsEx(&a, &b, 0, 0, 0, 3, 1));
  EXPECT_FALSE(calc_HF_CombineMapsEx(&a, &b, 0, 0, 0, 0, -1));
  EXPECT_EQ(Pixels(a), std::vector<float>(16, 0.0f));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_CombineMapsEx error:\r\n - invalid offset mode (3, 1)",
                                "calc_HF_CombineMapsEx error:\r\n - invalid offset mode (0, -1)"}));
}

TEST_F(OverlayTest, CombineMapsWithASmallerMapChangesTheCentreOnly) {
  CMapWrap a, b;
  InitHF(a, 6, 6, Const(1.0f));
  InitHF(b, 2, 2, Const(1.0f));
  // The smaller map is centred: (6 - 2) / 2 = 2, so it covers rows and columns 2 and 3, where 1 +
  // 1 = 2.
  ASSERT_TRUE(calc_HF_CombineMaps(&a, &b, 0, 0, 0));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(a, x, y), (x == 2 || x == 3) && (y == 2 || y == 3) ? 2.0f : 1.0f);
  // A map with itself.
  ASSERT_TRUE(calc_HF_CombineMaps(&a, &a, 0, 0, 0));
  EXPECT_EQ(At(a, 2, 2), 4.0f);
  EXPECT_EQ(At(a, 0, 0), 2.0f);
}

TEST_F(OverlayTest, ApplyPeakOverlayAddsACentredCone) {
  CMapWrap hf;
  InitHF(hf, 9, 9, Const(1.0f));
  ASSERT_TRUE(calc_HF_ApplyPeakOverlay(&hf, 4, 4, 2, 10.0f, 0));
  // The cone adds its full 10 at the centre and 10 * (1 - 1/2) = 5 one pixel away. Pixel (2, 2) is
  // about 2.8 away, outside the radius of 2, and keeps its 1.
  EXPECT_FLOAT_EQ(At(hf, 4, 4), 11.0f);
  EXPECT_FLOAT_EQ(At(hf, 5, 4), 6.0f);
  EXPECT_FLOAT_EQ(At(hf, 2, 2), 1.0f);
  EXPECT_FALSE(calc_HF_ApplyPeakOverlay(&hf, 4, 4, 0, 10.0f, 0));
}

// The wrappers read their lists by position, in the words of their
// messages.
TEST_F(OverlayTest, WrappersReportTheirArgumentsInTheirOwnWords) {
  ASSERT_TRUE(RegisterHFFeatureFunctions());
  CMapWrap a, b;
  InitHF(a, 4, 4, Const(0.0f));
  InitHF(b, 4, 4, Const(1.0f));
  CReportCapture rep;
  {
    CWrapperCall call;
    // The seventh argument is a float where the y offset mode is expected as an int. The wrapper
    // does not convert it but reports it as missing.
    call.Map(&a).Map(&b).Value<int32_t>(0).Value<int32_t>(0).Value<int32_t>(0).Value<int32_t>(1).Value<float>(1);
    EXPECT_FALSE(qevfunc_calc_HF_CombineMapsEx(call.Rval(), call.Args()));
  }
  {
    CWrapperCall call;
    // The overlay handle is present in the list but null, which the wrapper rejects before calling
    // the calculation.
    call.Map(&a).Hvar(nullptr).Value<int32_t>(0).Value<int32_t>(0).Value<float>(1).Value<bool>(false);
    EXPECT_FALSE(qevfunc_calc_HF_ApplyOverlay(call.Rval(), call.Args()));
  }
  {
    CWrapperCall call;  // a failing calculation: the wrapper returns true, the result false
    CMapWrap empty;
    call.Map(&empty).Map(&b).Value<int32_t>(0).Value<int32_t>(0).Value<float>(1).Value<bool>(false);
    EXPECT_TRUE(qevfunc_calc_HF_ApplyOverlay(call.Rval(), call.Args()));
    EXPECT_FALSE(call.Result());
  }
  {
    CWrapperCall call;
    // Radius 1 turns the initialised 4 x 4 map into a 3 x 3 one, so the wrapper passes the
    // caller's own map on.
    call.Map(&a).Value<int32_t>(1).Value<float>(2.0f).Value<int32_t>(0);
    EXPECT_TRUE(qevfunc_calc_HF_GenPeakOverlay(call.Rval(), call.Args()));
    EXPECT_TRUE(call.Result());
    EXPECT_EQ(a.GetWidth(), 3);
  }
  EXPECT_EQ(rep.Errors(), Msgs({"qevfunc_calc_HF_CombineMapsEx error:\r\n - cannot retrieve yoffsetmode input",
                                "qevfunc_calc_HF_ApplyOverlay error:\r\n - invalid hOverlay argument",
                                "calc_HF_ApplyOverlay error:\r\n - Heightfield is not initialised"}));
}

TEST_F(OverlayTest, TheFifteenNamesAreRegisteredWithTheirPrototypes) {
  ASSERT_TRUE(RegisterHFFeatureFunctions());
  struct Case {
    const char* name;
    int args;
  } cases[] = {{"calc.HF.Inflate", 4},         {"calc.HF.InflateMosaic", 9},  {"calc.HF.CombineMaps", 5},
               {"calc.HF.CombineMapsEx", 7},   {"calc.HF.ApplyOverlay", 6},   {"calc.HF.ApplyOverlayMax", 4},
               {"calc.HF.ApplyOverlayMin", 4}, {"calc.HF.GenPeakOverlay", 4}, {"calc.HF.PeakPass", 2},
               {"calc.HF.MountainPass", 2},    {"calc.HF.PlateauPass", 2},    {"calc.HF.TerracePass", 2},
               {"calc.HF.VolcanoPass", 2},     {"calc.HF.VolcanoOverlay", 8}, {"calc.HF.FileOverlayPass", 2}};
  // A changed argument count breaks calls that fill their list by position, hence the check of the
  // count and the return type for each name.
  for (const Case& c : cases) {
    CQevFunc* f = nullptr;
    ASSERT_TRUE(CQevRegistry::GetQevFunc(c.name, &f)) << c.name;
    EXPECT_EQ(f->GetReturnTypeID(), VarID_bool) << c.name;
    EXPECT_EQ(f->GetArgListPrototype().GetCount(), c.args) << c.name;
  }
  CQevFunc* f = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("calc.HF.VolcanoOverlay", &f));
  const CVarList& proto = f->GetArgListPrototype();
  const VarTypeID types[] = {VarID_hvar, VarID_int, VarID_int,   VarID_int,
                             VarID_int,  VarID_int, VarID_float, VarID_float};
  // The order of types matters as much as their number: five ints follow the map handle, and the
  // two floats come last.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(proto.GetItemTypeI(i), types[i]) << i;
  EXPECT_TRUE(RegisterHFFeatureFunctions());  // a second time keeps them
}

}  // namespace
}  // namespace vorn
