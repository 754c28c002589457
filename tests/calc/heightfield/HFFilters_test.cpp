// Gradient and curvature filters: the smoothing step at edges and corners,
// masks, the walk of the outer passes, abort and throttle per cell, the
// brush form, and the slope map.
#include "calc/heightfield/HFFilters.h"

#include <cmath>
#include <map>
#include <utility>

#include "calc/heightfield/HFTestUtil.h"
#include "maps/MapList.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"

namespace vorn {
namespace {

float Bumpy(int x, int y) { return float((x * 7919 + y * 104729) % 97) * 0.5f; }

class HFFiltersTest : public HFTest {};

// One pass at threshold 0: a pixel of the first half of the checkerboard is
// averaged with the neighbours the map has, all from the other half.
TEST_F(HFFiltersTest, EdgesAndCornersAverageWithTheNeighboursThatExist) {
  for (int curv = 0; curv < 2; ++curv) {
    SCOPED_TRACE(curv ? "CurvFilter" : "GradFilter");
    auto f = [](int x, int y) { return float(x * x + 3 * y); };
    CMapWrap m;
    Flat(m, 4, 4, f);
    ASSERT_TRUE(curv ? calc_HF_CurvFilter(&m, 1, 1, 0, 0, nullptr, nullptr, nullptr)
                     : calc_HF_GradFilter(&m, 1, 0, false, nullptr));
    EXPECT_FLOAT_EQ(At(m, 0, 2), (f(0, 2) + f(1, 2) + f(0, 1) + f(0, 3)) / 4);  // left edge
    EXPECT_FLOAT_EQ(At(m, 0, 0), (f(0, 0) + f(1, 0) + f(0, 1)) / 3);            // corner
    EXPECT_FLOAT_EQ(At(m, 2, 2), (f(2, 2) + f(1, 2) + f(3, 2) + f(2, 1) + f(2, 3)) / 5);
    EXPECT_FLOAT_EQ(At(m, 1, 2), f(1, 2));  // the other half
    EXPECT_TRUE(Modified(m));
  }
}

TEST_F(HFFiltersTest, ThresholdSelectsSteepOrBentPixels) {
  // A step in a plane: only pixels next to the step exceed the threshold.
  CMapWrap g, c;
  auto step = [](int x, int) { return x < 4 ? 0.0f : 10.0f; };
  Flat(g, 8, 8, step);
  Flat(c, 8, 8, step);
  ASSERT_TRUE(calc_HF_GradFilter(&g, 1, 1.0f, false, nullptr));
  ASSERT_TRUE(calc_HF_CurvFilter(&c, 1, 1, 1.0f, 0, nullptr, nullptr, nullptr));
  for (CMapWrap* m : {&g, &c}) {
    EXPECT_EQ(At(*m, 0, 0), 0.0f);
    EXPECT_EQ(At(*m, 7, 1), 10.0f);
    EXPECT_GT(At(*m, 4, 0), 0.0f);  // beside the step, first half
    EXPECT_LT(At(*m, 4, 0), 10.0f);
  }
}

TEST_F(HFFiltersTest, MaskOfTheWrongSizeIsRefusedBeforeTheBusyFlag) {
  CMapWrap m, mask, half;
  Flat(m, 64, 64, Bumpy);
  Bytes(mask, 3, 3, 32.0f, [](int, int) { return uint8_t(1); });
  Bytes(half, 128, 128, 0.5f, [](int, int) { return uint8_t(1); });
  ASSERT_TRUE(m.SetBusyFlag(true));
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_GradFilter(&m, 1, 0, false, &mask));
  EXPECT_FALSE(calc_HF_CurvFilter(&m, 1, 1, 0, 0, &mask, nullptr, nullptr));
  // Mend: a scale that truncates to no pixel at all is refused.
  EXPECT_FALSE(calc_HF_GradFilter(&m, 1, 0, false, &half));
  EXPECT_FALSE(calc_HF_CurvFilter(&m, 1, 1, 0, 0, &half, nullptr, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"HF_GradFilter error\r\n - result map is incorrect size\r\n>> 3 x 3 instead of 2 x 2",
                                "HF_CurvFilter error\r\n - result map is incorrect size\r\n>> 3 x 3 instead of 2 x 2",
                                "calc_HF_GradFilter error:\r\n - MaskMap's horizontal scale is below 1 pixel",
                                "calc_HF_CurvFilter error:\r\n - MaskMap's horizontal scale is below 1 pixel"}));
  EXPECT_TRUE(m.GetBusyFlag());
  m.SetBusyFlag(false);
}

// A mask byte of 0 leaves its cell as it was and shows 0 in the progress
// grid; an enabled cell shows 95..100 after smoothing.
TEST_F(HFFiltersTest, MaskedCellsAndTheProgressGrid) {
  CMapWrap m, ref, mask;
  Flat(m, 64, 64, Bumpy);
  Flat(ref, 64, 64, Bumpy);
  Bytes(mask, 2, 2, 32.0f, [](int x, int y) { return uint8_t(x == 1 && y == 0 ? 0 : 1); });
  CStubCalcContext ctx;
  ASSERT_TRUE(calc_HF_CurvFilter(&m, 1, 2, 0, 1, &mask, nullptr, nullptr));
  for (int y = 0; y < 32; ++y)
    for (int x = 32; x < 64; ++x) ASSERT_EQ(At(m, x, y), At(ref, x, y));
  EXPECT_NE(At(m, 0, 0), At(ref, 0, 0));
  CMapWrap* grid = nullptr;
  ASSERT_TRUE(group->TakeProgressGridMap(&grid));
  EXPECT_EQ(grid->GetWidth(), 2);
  EXPECT_EQ(ByteAt(*grid, 1, 0), 0);
  EXPECT_GE(ByteAt(*grid, 0, 0), 95);
  EXPECT_LE(ByteAt(*grid, 0, 0), 100);
  CMapGroup::ReleaseProgressGridMap(grid);
  EXPECT_EQ(group->GetCalcTitle(), "Filtering map");
  EXPECT_EQ(ctx.GetProgressMax(), 4);
}

// The outer passes alternate: on 2 x 2 tiles the first pass walks the
// tiles forward, the second backward. Which cell each progress unit
// belongs to shows in the cell's pixels changing after it.
TEST_F(HFFiltersTest, CurvFilterOuterPassesAlternateTheTileOrder) {
  CMapWrap m;
  Mosaic(m, 64, 64, 32, Bumpy);
  struct CWatch : CStubCalcContext {
    CMapWrap* map = nullptr;
    std::vector<std::vector<float>> seen;
    // The sum of each cell (32 x 32).
    std::vector<float> Centres() {
      std::vector<float> v;
      for (auto [x0, y0] : {std::pair{0, 0}, {32, 0}, {0, 32}, {32, 32}}) {
        double sum = 0;
        for (int y = y0; y < y0 + 32; ++y)
          for (int x = x0; x < x0 + 32; ++x) {
            float h = 0;
            map->GetPixel(x, y, &h);
            sum += h;
          }
        v.push_back(float(sum));
      }
      return v;
    }
    bool SetCalcProgress(int64_t count, int64_t maximum) override {
      seen.push_back(Centres());
      return CStubCalcContext::SetCalcProgress(count, maximum);
    }
  } ctx;
  ctx.map = &m;
  uint8_t dir = 0;
  ASSERT_TRUE(calc_HF_CurvFilter(&m, 2, 1, 0, 1, nullptr, nullptr, &dir));
  EXPECT_EQ(dir, 0);  // flipped twice
  ctx.seen.push_back(ctx.Centres());
  ASSERT_EQ(ctx.seen.size(), 9u);
  std::vector<int> order;
  for (size_t u = 0; u + 1 < ctx.seen.size(); ++u) {
    int changed = -1;
    for (int c = 0; c < 4; ++c)
      if (ctx.seen[u][size_t(c)] != ctx.seen[u + 1][size_t(c)]) changed = c;
    order.push_back(changed);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
}

// (One outer pass: a flat map has one tile, so its backward passes go
// forward.)
TEST_F(HFFiltersTest, MosaicOfCellSizedTilesIsFilteredLikeItsFlatTwin) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    CMapWrap flat, tiled;
    Flat(flat, 96, 64, Bumpy, wrap, 2.0f);
    Mosaic(tiled, 96, 64, 32, Bumpy, wrap, 2.0f);
    for (CMapWrap* m : {&flat, &tiled}) {
      ASSERT_TRUE(calc_HF_GradFilter(m, 3, 1.5f, false, nullptr));
      ASSERT_TRUE(calc_HF_CurvFilter(m, 1, 3, 2.0f, 0, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(Pixels(flat), Pixels(tiled));
  }
}

TEST_F(HFFiltersTest, AbortStopsAfterTheCell) {
  CStubCalcContext ctx;
  ctx.AbortAtProgress(1);
  CMapWrap m, ref;
  Flat(m, 64, 64, Bumpy);
  Flat(ref, 64, 64, Bumpy);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_GradFilter(&m, 1, 0, true, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_GradFilter error:\r\n - User has aborted calculation",
                                "calc_HF_GradFilter error:\r\n - Calculation prematurely terminated"}));
  EXPECT_NE(At(m, 0, 0), At(ref, 0, 0));    // cell 0
  EXPECT_NE(At(m, 32, 0), At(ref, 32, 0));  // cell 1: the abort came before it, it still ran
  EXPECT_EQ(At(m, 0, 32), At(ref, 0, 32));  // cell 2 never
  EXPECT_TRUE(Modified(m));
  EXPECT_FALSE(m.GetBusyFlag());
}

// Cells above 64 pixels have K = 0: with a delay every cell sleeps; with
// delay 0 none does.
TEST_F(HFFiltersTest, ThrottlePerCell) {
  struct CCount : CStubCalcContext {
    bool ThrottleWork(int32_t block, int32_t* counter) const override {
      const bool slept = GetMapGroup()->ThrottleWork(block, counter);
      sleeps += slept;
      return slept;
    }
    mutable int sleeps = 0;
  } ctx;
  CMapWrap m, mask;
  Flat(m, 256, 256, Bumpy);
  Bytes(mask, 2, 2, 128.0f, [](int, int) { return uint8_t(1); });
  group->SetThrottle(0, 10);
  ASSERT_TRUE(calc_HF_GradFilter(&m, 1, 0, false, &mask));
  EXPECT_EQ(ctx.sleeps, 0);
  group->SetThrottle(1, 1);
  ASSERT_TRUE(calc_HF_GradFilter(&m, 1, 0, false, &mask));
  EXPECT_EQ(ctx.sleeps, 4);
}

TEST_F(HFFiltersTest, AreaRadSmoothsTheDiscInEverySecondPassOfItsParity) {
  CMapWrap even, odd, odd2, ref;
  for (CMapWrap* m : {&even, &odd, &odd2, &ref}) Flat(*m, 9, 9, Bumpy);
  ASSERT_TRUE(calc_HF_CurvFilterAreaRad(&even, 3, 4, 0, 1, 0, 0));
  ASSERT_TRUE(calc_HF_CurvFilterAreaRad(&odd, 3, 5, 0, 1, 0, 0));
  ASSERT_TRUE(calc_HF_CurvFilterAreaRad(&odd2, 3, 5, 0, 2, 0, 0));
  auto changed = [&](CMapWrap& m) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x)
        if (At(m, x, y) != At(ref, x, y)) out.emplace_back(x, y);
    return out;
  };
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(changed(even), P({{3, 4}}));
  EXPECT_EQ(changed(odd), P());
  EXPECT_EQ(changed(odd2), P({{3, 5}}));
  // A disc over the edge of a map that does not wrap stays inside it.
  CMapWrap edge;
  Flat(edge, 9, 9, Bumpy);
  ASSERT_TRUE(calc_HF_CurvFilterAreaRad(&edge, 0, 0, 3, 2, 0, 0));
  EXPECT_TRUE(Modified(edge));
}

TEST_F(HFFiltersTest, SlopeMapOfAUnitRamp) {
  struct Case {
    uint32_t flags;
    float want;
  };
  for (const Case& c : {Case{3, 1.0f}, Case{1, 1.0f}, Case{2, 0.0f}, Case{11, 45.00004f}, Case{0, 0.0f}}) {
    SCOPED_TRACE(c.flags);
    CMapWrap in, out;
    Flat(in, 8, 6, [](int x, int) { return float(x); });
    ASSERT_TRUE(calc_HF_CalcGrad(&in, &out, c.flags, true));
    ASSERT_TRUE(out.IsInitAs(MAPTYPE_HF));
    EXPECT_FALSE(out.GetMosaicFlag());
    EXPECT_TRUE(out.GetMapFlag(MAPFLAG_IsReady));
    for (float v : Pixels(out)) EXPECT_NEAR(v, c.want, 2e-5f);
    EXPECT_FALSE(in.GetBusyFlag() || out.GetBusyFlag());
  }
  // An absolute slope of a falling ramp; an empty map is refused.
  CMapWrap fall, out, zero, out2;
  Flat(
      fall, 5, 5, [](int x, int) { return float(-2 * x); }, false, 2.0f);
  ASSERT_TRUE(calc_HF_CalcGrad(&fall, &out, 1 | 4, false));
  EXPECT_FLOAT_EQ(At(out, 2, 2), 1.0f);
  Flat(zero, 4, 4, nullptr);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_CalcGrad(&zero, &out2, 3, false));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_CalcGrad error:\r\n - heightfield is empty"}));
}

TEST_F(HFFiltersTest, SlopeMapOfAMosaicIsAMosaicOfTheFirstFreeName) {
  ASSERT_NE(formats.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
  CMapWrap in, out, flatIn, flatOut;
  Mosaic(in, 40, 40, 16, Bumpy);
  Flat(flatIn, 40, 40, Bumpy);
  CMapWrap* taken = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF_Grad", &taken));
  ASSERT_TRUE(calc_HF_CalcGrad(&in, &out, 3, false));
  ASSERT_TRUE(calc_HF_CalcGrad(&flatIn, &flatOut, 3, false));
  EXPECT_TRUE(out.GetMosaicFlag());
  EXPECT_EQ(out.GetMapName(), "HF_Grad_2");
  EXPECT_EQ(out.GetMosaicTileSize(), 16);
  EXPECT_EQ(Pixels(out), Pixels(flatOut));
}

// Mend: with every name taken the slope map is refused, rather than made
// over the master file of a map that has the name.
TEST_F(HFFiltersTest, SlopeMapWithEveryNameTakenIsRefused) {
  ASSERT_NE(formats.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
  CMapWrap* taken = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF_Grad", &taken));
  for (int i = 2; i <= 1023; ++i) ASSERT_TRUE(GetOrCreateMap("HF_Grad_" + std::to_string(i), &taken));
  CMapWrap in, out;
  Mosaic(in, 32, 32, 16, Bumpy);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_CalcGrad(&in, &out, 3, false));
  EXPECT_FALSE(out.IsInit());
  EXPECT_EQ(rep.Errors(),
            Msgs({"calc_HF_CalcGrad error:\r\n - no free map name for the gradient map (HF_Grad .. HF_Grad_1023 are "
                  "taken)"}));
}

}  // namespace
}  // namespace vorn
