// The calculation frame: busy flags, progress units and abort, throttle,
// run times, walk orders and the window and point accesses against the
// map's own per-pixel rule.
#include "calc/CalcFrame.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "calc/CalcWalk.h"
#include "core/Report.h"
#include "maps/MapHelpers.h"
#include "maps/MapTypes.h"
#include "project/MapGroup.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"
#include "support/project/ProjectHost.h"

namespace vorn {
namespace {

// Runs CCalcRun and the map accessors used with it on small maps whose values can be worked out by
// hand. The fixture sets up a new project for each test; the throttle, run time and tile order
// tests call FetchGroup before they use it. A CStubCalcContext declared ahead of a run receives
// that run's progress and supplies its abort flag without being passed to it. Window, point and
// byte grid reads are compared exactly with the map's own reads.
class CalcFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
  }
  // A failed ASSERT in here returns from Ramp only; the calling test still goes on.
  static void Ramp(CMapWrap& m, int w, int h, bool wrap) {
    ASSERT_TRUE(m.InitMap(w, h, MAPTYPE_HF, 1.0f, wrap));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Pixel (2, 1) gets 14 + 13 % 5 + 0.5 * (2 % 3) = 14 + 3 + 1 = 18. Every value is a
        // multiple of 0.5, which a float holds exactly, so the tests can compare without a
        // tolerance.
        const float v = float(x * 7 + y * 13 % 5) + 0.5f * float(x * y % 3);
        m.SetPixel(x, y, &v);
      }
  }
  CProjectHost host;
  CMapGroup* group = nullptr;
};

TEST_F(CalcFrameTest, BusyFlagsAreReleasedOnEveryWayOutAndAnotherUsersFlagIsKept) {
  CMapWrap a, b;
  Ramp(a, 4, 4, false);
  Ramp(b, 4, 4, false);
  ASSERT_TRUE(b.SetBusyFlag(true));  // another user's
  CReportCapture rep;
  {
    // The inner scope destroys the run before the flags are looked at, since its destructor is
    // what gives them back.
    CCalcRun run("calc_test");
    ASSERT_TRUE(run.TakeBusy(&a, "map is busy"));
    EXPECT_TRUE(a.GetBusyFlag());
    EXPECT_NE(run.BusyOf(&a), nullptr);
    EXPECT_FALSE(run.TakeBusy(&b, "map is busy"));
    // The refused second take must not disturb the first: the flag of a is still released when the
    // run ends.
    EXPECT_FALSE(run.TakeBusy(&a, "again"));  // held by this very run
  }
  EXPECT_FALSE(a.GetBusyFlag());
  EXPECT_TRUE(b.GetBusyFlag());
  EXPECT_EQ(rep.Errors(), Msgs({"calc_test error:\r\n - map is busy", "calc_test error:\r\n - again"}));
}

TEST_F(CalcFrameTest, MessagesProjectAndChecks) {
  CReportCapture rep;
  // With kSepOld the error header has no colon after "error", while the warning header keeps its
  // colon, as the expected texts below show.
  CCalcRun old("calc_old", CCalcRun::kSepOld);
  CMapWrap empty;
  EXPECT_FALSE(old.CheckHF(nullptr, "heightfield handle is NULL"));
  // With three arguments the first text is for a null handle and the second for a map that is not
  // initialised, so "x" must not turn up in the reports.
  EXPECT_FALSE(old.CheckHF(&empty, "x", "heightfield not initialised"));
  old.Warn("careful");
  SetMapGroup(nullptr);
  CCalcRun run("calc_new");
  EXPECT_FALSE(run.FetchGroup());
  EXPECT_FALSE(run.FetchGroup(nullptr));  // silent
  // The group has to be back in place before the next fetch, which shows that a run can fetch
  // successfully after it has failed.
  SetMapGroup(group);
  EXPECT_TRUE(run.FetchGroup());
  EXPECT_EQ(rep.Errors(),
            Msgs({"calc_old error\r\n - heightfield handle is NULL", "calc_old error\r\n - heightfield not initialised",
                  "calc_old warning:\r\n - careful", "calc_new error:\r\n - cannot get map group handle"}));
}

TEST_F(CalcFrameTest, UnitsReportDoneBeforeEachBatchAndStopOnAbort) {
  CStubCalcContext ctx;
  CCalcRun run("calc_test");
  run.BeginUnits(10, ECalcPoll::Report);
  // Units reports the count finished so far and only then adds its own batch: this call reports 0
  // and leaves 4 done, the next reports 4 and leaves 5.
  EXPECT_TRUE(run.Units(4));
  EXPECT_EQ(ctx.GetProgressCount(), 0);
  EXPECT_TRUE(run.Unit());
  EXPECT_EQ(ctx.GetProgressCount(), 4);
  EXPECT_EQ(ctx.GetProgressMax(), 10);
  ctx.AbortCalc();
  // A unit refused because of the abort is not counted, so the total stays at 5.
  EXPECT_FALSE(run.Unit());
  EXPECT_TRUE(run.Aborted());
  EXPECT_EQ(run.UnitsDone(), 5);
  // Polling the flag instead of reporting; no polling at all.
  CCalcRun poll("p"), none("n");
  // The abort set above is still in force in ctx. Abort polling therefore refuses its first unit,
  // while None lets the unit pass and leaves the caller to ask AbortFlag.
  poll.BeginUnits(3, ECalcPoll::Abort);
  none.BeginUnits(3, ECalcPoll::None);
  EXPECT_FALSE(poll.Unit());
  EXPECT_TRUE(none.Unit());
  EXPECT_TRUE(none.AbortFlag());
}

// The throttle follows the project's rule: with a delay each unit counts and
// every period x K units sleep; with delay 0 nothing ever sleeps.
TEST_F(CalcFrameTest, ThrottleSleepsOnlyWithADelay) {
  // Hands the decision to the project's group and counts the calls that report a sleep. The
  // counter is mutable because the override is const.
  struct CCounting : CStubCalcContext {
    bool ThrottleWork(int32_t block, int32_t* counter) const override {
      const bool slept = GetMapGroup()->ThrottleWork(block, counter);
      sleeps += slept ? 1 : 0;
      return slept;
    }
    mutable int sleeps = 0;
  } ctx;
  CCalcRun run("calc_test");
  ASSERT_TRUE(run.FetchGroup());
  group->SetThrottle(0, 3);
  run.ThrottleUnits(1000, 0);
  EXPECT_EQ(ctx.sleeps, 0);
  group->SetThrottle(1, 1);
  for (int i = 0; i < 7; ++i) run.Throttle(2);  // counts 0,1,2 -> sleep, 0,1,2 -> sleep, 0
  EXPECT_EQ(ctx.sleeps, 2);
  // A batch counts unit by unit: 1 + 6 units more -> 3 sleeps (K 2, period 1).
  run.ThrottleUnits(6, 2);
  // The counter runs over the whole test: two sleeps from the seven single calls and two from the
  // batch of six, at three units a sleep.
  EXPECT_EQ(ctx.sleeps, 4);
  group->SetThrottle(0, 1);
}

TEST_F(CalcFrameTest, RunTimeIsStoredAsCalcTimersSetting) {
  CCalcRun run("calc_test");
  ASSERT_TRUE(run.FetchGroup());
  run.RecordRunTime("HF.Test");
  // Starting from -1 makes the check for >= 0 fail if the setting is found but no time is
  // delivered.
  float seconds = -1.0f;
  ASSERT_TRUE(group->GetSetting("CalcTimers.HF.Test", seconds));
  EXPECT_GE(seconds, 0.0f);
  EXPECT_LT(seconds, 60.0f);
}

TEST_F(CalcFrameTest, TileOrderAlternates) {
  CCalcRun run("calc_test");
  ASSERT_TRUE(run.FetchGroup());
  // The starting direction is whatever the project holds, so only the change from one take to the
  // next is checked.
  const bool first = run.TakeTileOrder();
  EXPECT_NE(run.TakeTileOrder(), first);
  EXPECT_EQ(run.TakeTileOrder(), first);
}

// Cells of a 2 x 2 tile grid: forward, then with the tiles backward (cells
// inside a tile forward); a cell wider than a tile is seen from each tile.
TEST(CalcWalkTest, CellsInTileOrder) {
  // Tiles are 4 pixels a side, two by two. Cells of 2 pixels fit four to a tile; the single cell
  // of 8 pixels covers all four tiles and is visited four times, so work done per visit must allow
  // for repeats.
  const STileGrid g{4, 2, 2};
  std::vector<std::pair<int, int>> fwd, back, wide;
  ForEachCellInTiles(g, 2, 4, 4, false, [&](int x, int y) { return fwd.emplace_back(x, y), true; });
  ForEachCellInTiles(g, 2, 4, 4, true, [&](int x, int y) { return back.emplace_back(x, y), true; });
  ForEachCellInTiles(g, 8, 1, 1, false, [&](int x, int y) { return wide.emplace_back(x, y), true; });
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(fwd, P({{0, 0},
                    {1, 0},
                    {0, 1},
                    {1, 1},
                    {2, 0},
                    {3, 0},
                    {2, 1},
                    {3, 1},
                    {0, 2},
                    {1, 2},
                    {0, 3},
                    {1, 3},
                    {2, 2},
                    {3, 2},
                    {2, 3},
                    {3, 3}}));
  EXPECT_EQ(back, P({{2, 2},
                     {3, 2},
                     {2, 3},
                     {3, 3},
                     {0, 2},
                     {1, 2},
                     {0, 3},
                     {1, 3},
                     {2, 0},
                     {3, 0},
                     {2, 1},
                     {3, 1},
                     {0, 0},
                     {1, 0},
                     {0, 1},
                     {1, 1}}));
  EXPECT_EQ(wide, P({{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
}

TEST(CalcWalkTest, FixedBlocksClipAtTheEdges) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(100, 70, MAPTYPE_HF, 1.0f, false));
  std::vector<std::pair<int, int>> sizes;
  ForEachBlock(m, 64, [&](const SPixelRect& r) { return sizes.emplace_back(r.nx, r.ny), true; });
  // Blocks come row by row, with the remainders last: 100 = 64 + 36 across and 70 = 64 + 6 down.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{64, 64}, {36, 64}, {64, 6}, {36, 6}}));
  EXPECT_EQ(TileGridOf(m).side, 100);
}

// Every neighbour of every cell pixel as GetPixel gives it, on a map that
// does not wrap, one that wraps, and a wrapping map one cell wide.
TEST_F(CalcFrameTest, CellWindowSeesTheNeighboursGetPixelSees) {
  struct Case {
    int w, h, cell;
    bool wrap;
  };
  // With cells of 4, a 10 x 7 map ends in cells 2 wide and 3 high. On the 3 x 9 map the left and
  // right neighbours wrap back into the cell itself: i = 3 reads x = 0.
  for (const Case& c : {Case{10, 7, 4, false}, Case{10, 7, 4, true}, Case{3, 9, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " wrap " << c.wrap);
    CMapWrap m;
    Ramp(m, c.w, c.h, c.wrap);
    for (int cy = 0; cy * c.cell < c.h; ++cy)
      for (int cx = 0; cx * c.cell < c.w; ++cx) {
        const SPixelRect r{cx * c.cell, cy * c.cell, std::min(c.cell, c.w - cx * c.cell),
                           std::min(c.cell, c.h - cy * c.cell)};
        CCellWindow win;
        ASSERT_TRUE(win.Load(m, r));
        for (int j = -1; j <= r.ny; ++j)
          for (int i = -1; i <= r.nx; ++i) {
            if ((i < 0 || i >= r.nx) && (j < 0 || j >= r.ny)) continue;  // corners are not kept
            float want = 0, got = 0;
            // The expected value is read from the map now, not worked out from Ramp, because cells
            // stored earlier in the loop have already changed their first pixel to -99.
            const bool has = m.GetPixel(r.x + i, r.y + j, &want);
            ASSERT_EQ(win.Get(i, j, got), has) << i << "," << j;
            if (has) {
              EXPECT_EQ(got, want) << i << "," << j;
            }
          }
        win.At(0, 0) = -99.0f;
        ASSERT_TRUE(win.Store(m));
        float v = 0;
        ASSERT_TRUE(m.GetPixel(r.x, r.y, &v));
        EXPECT_EQ(v, -99.0f);
      }
  }
}

TEST_F(CalcFrameTest, PointsAndByteGridFollowTheMapsRules) {
  CMapWrap hf, bytes;
  Ramp(hf, 5, 4, true);
  ASSERT_TRUE(bytes.InitMap(3, 3, MAPTYPE_BYTE, 1.0f, false));
  for (int i = 0; i < 9; ++i) {
    const uint8_t v = uint8_t(i * 20);
    bytes.SetPixelByIndex(i, &v);
  }
  CCalcRun run("calc_test");
  ASSERT_TRUE(run.TakeBusy(&hf, "busy"));
  // One accessor gets the run's busy handle and the other gets none; both must read the same
  // pixels.
  CFloatPoints flat(hf, run.BusyOf(&hf), true), plain(hf, nullptr, true);
  // The loops pass every edge of the 5 x 4 map. As it wraps, no read may be refused.
  for (int y = -2; y < 7; ++y)
    for (int x = -2; x < 8; ++x) {
      float a = 0, b = 0;
      ASSERT_TRUE(flat.Get(x, y, a));
      ASSERT_TRUE(plain.Get(x, y, b));
      EXPECT_EQ(a, b);
    }
  // x = -1 wraps to 4, where Ramp gave 28, so the sum is 30.5. Reading it through the other
  // accessor shows that the write reached the map.
  ASSERT_TRUE(flat.Add(-1, 0, 2.5f));
  float v = 0;
  ASSERT_TRUE(plain.Get(4, 0, v));
  EXPECT_EQ(v, float(4 * 7) + 2.5f);
  CByteGrid grid;
  ASSERT_TRUE(grid.Load(bytes));
  // Positions above 2 lie past the last pixel centre of the 3 x 3 map, so the edge handling is
  // compared too.
  for (double y : {0.0, 0.25, 1.5, 2.0, 2.75})
    for (double x : {0.0, 0.5, 1.25, 2.0, 2.5}) {
      float a = 0, b = 0;
      ASSERT_TRUE(grid.LinInterp(x, y, &a));
      ASSERT_TRUE(mxByte_LinInterp_AsFloat(&bytes, x, y, &b));
      EXPECT_EQ(a, b) << x << "," << y;
    }
  EXPECT_EQ(grid.Max(), 160);
}

}  // namespace
}  // namespace vorn
