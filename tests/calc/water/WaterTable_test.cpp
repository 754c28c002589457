// The water table and salinity: the sweeps' start, the level drawn from a
// sea neighbour, the salinity switch, the empty-salinity question and the
// cancel.
#include <gtest/gtest.h>

#include "calc/water/WaterFixture.h"
#include "core/VarList.h"
#include "platform/MsgBox.h"
#include "project/calcthread/ProgressModel.h"

namespace vorn {
namespace {

// A typical test calls MakeHF, then MakeWaterMaps, places any sea or lake pixels, calls Settings
// and runs FloodWaterTable on the shared group. Results are read back per pixel with WaterAt or as
// a total with CountTable.
class WaterTableTest : public WaterTest {
 protected:
  // "WM.Wtable" with nIter and the items given.
  void Settings(int32_t nIter, float maxDepth = 1.0f, float lossParam = 1.0f, bool salinity = false) {
    group->SetSetting("WM.Wtable.nIter", nIter);
    group->SetSetting("WM.Wtable.Wtable.MaxDepth", maxDepth);
    group->SetSetting("WM.Wtable.Wtable.LossParam", lossParam);
    group->SetSetting("WM.Wtable.Salin.EnableFlag", salinity);
  }
  static int64_t CountTable() { return CountType(kWaterTableType); }
};

// With nIter 0 the call still succeeds and does its bookkeeping: all 20 x 20 = 400 pixels keep
// type 0, yet the operation flag is set, WM is ready and AM is marked invalid.
TEST_F(WaterTableTest, NoIterationSweepsNothing) {
  MakeHF(20, 20, [](int x, int) { return float(x); });
  MakeWaterMaps();
  Settings(0);
  ASSERT_TRUE(FloodWaterTable(*group));
  EXPECT_EQ(CountType(0), 400);
  EXPECT_TRUE(group->GetOpFlag("WaterTable"));
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsReady));
  EXPECT_TRUE(GetMapFlag("AM", MAPFLAG_IsInvalid));
}

TEST_F(WaterTableTest, OneIterationStartsEveryDryPixelMaxDepthBelowItsGround) {
  // The ground repeats 7, 8, 9 by row, so a row's neighbours lie at different heights while every
  // column is alike.
  MakeHF(30, 20, [](int, int y) { return 7.0f + float(y % 3); });
  MakeWaterMaps();
  Settings(1, 2.5f);
  ASSERT_TRUE(FloodWaterTable(*group));
  EXPECT_EQ(CountTable(), 600);
  // Neighbours at or below the ground give candidates no higher than their
  // own start less the loss.
  for (int y = 0; y < 20; y += 4)
    for (int x = 0; x < 30; x += 7) {
      // Must repeat the formula given to MakeHF. The sampled rows 0, 4, 8, 12 and 16 have y % 3 =
      // 0, 1, 2, 0, 1, so all three ground heights are checked.
      const float h = 7.0f + float(y % 3);
      EXPECT_GE(WaterAt(x, y).Level, h - 2.5f) << x << "," << y;
    }
  // The loop sets a lower bound; this pins an exact level of 4.5 on row 0, where the ground is at
  // its lowest.
  EXPECT_FLOAT_EQ(WaterAt(10, 0).Level, 7.0f - 2.5f);
}

// What the step asks of its progress window.
class CProgressRecord : public ICalcProgressWnd {
 public:
  void SetShowProgBar(bool on) override { bar = on; }
  void SetEstimateTime(bool) override {}
  void SetMode(int m) override { mode = m; }
  void SetPaletteMode(int) override {}
  void SetTitle(const std::string& t) override { title = t; }
  void Reset() override {}
  void ShowWanted() override { ++shown; }
  void RequestHide() override {}
  // Derived from the count that ShowWanted raises. Hide leaves the count alone, so a window shown
  // once still reports as shown after the calculation.
  bool IsShown() const override { return shown > 0; }
  bool IsWanted() const override { return false; }
  void Hide() override {}
  void ShowNoActivate() override {}
  bool bar = false;
  int mode = 0, shown = 0;
  std::string title;
};

// The blocks' grid, and the bar below it for the sweeps' count.
TEST_F(WaterTableTest, TheProgressWindowShowsTheBlocksAndABar) {
  MakeHF(20, 20, [](int x, int) { return float(x); });
  MakeWaterMaps();
  Settings(1);
  CProgressRecord window;
  group->SetProgressWnd(&window);
  // The result is kept and the window detached before the ASSERT, because a failing ASSERT returns
  // from the test at once and would leave the group pointing at a destroyed local.
  const bool ok = FloodWaterTable(*group);
  group->SetProgressWnd(nullptr);
  ASSERT_TRUE(ok);
  EXPECT_GT(window.shown, 0);
  EXPECT_EQ(window.mode, ICalcProgressWnd::kModeGrid);
  EXPECT_TRUE(window.bar);
  EXPECT_EQ(window.title, "Flooding water table (level 8 of 8)");
}

// A 3 x 1 strip: sea at x = 0 on ground of 5 m, the pixel beside it on the
// same ground. L = horizontal scale 1 x LossParam 100 / 1000 = 0.1.
TEST_F(WaterTableTest, LevelFromASeaNeighbourOfTheSameAltitude) {
  // The level is the lower of sea level and ground, less L. A sea at 3 lies below the ground of 5
  // and gives 2.9; a sea at 8 lies above it, so the ground counts and gives 4.9.
  struct SCase {
    float seaLevel, expected;
  } cases[] = {{3.0f, 3.0f - 0.1f}, {8.0f, 5.0f - 0.1f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.seaLevel);
    MakeHF(3, 1, [](int, int) { return 5.0f; });
    MakeWaterMaps();
    SetWater(0, 0, 10, c.seaLevel, 1);
    // A maximum depth of 10 starts the pixel at 5 - 10 = -5, far below both expected levels, so a
    // pass shows that the level came from the sea.
    Settings(1, 10.0f, 100.0f);
    ASSERT_TRUE(FloodWaterTable(*group));
    EXPECT_EQ(WaterAt(1, 0).Type, kWaterTableType);
    EXPECT_NEAR(WaterAt(1, 0).Level, c.expected, 1e-4);
    // The pixel takes over the body number of the sea that fed it, while the sea pixel itself
    // keeps its type and level.
    EXPECT_EQ(WaterAt(1, 0).WaterID, 1);
    EXPECT_EQ(WaterAt(0, 0).Type, 10);
    EXPECT_FLOAT_EQ(WaterAt(0, 0).Level, c.seaLevel);
  }
}

TEST_F(WaterTableTest, SalinityWithoutSeaIsSwitchedOffAndTheOldMapFreed) {
  MakeHF(10, 10, [](int, int) { return 1.0f; });
  MakeWaterMaps();
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_AddWB(Map("WM"), &body));
  // Type 30 is not the sea type 10 used in the next tests, so the list has a body but no sea.
  body->Type = 30;
  // The salinity map is allocated beforehand, otherwise its absence at the end would not show that
  // the run freed it.
  ASSERT_TRUE(group->AutoInitWS());
  Settings(1, 1.0f, 1.0f, true);
  ASSERT_TRUE(FloodWaterTable(*group));
  EXPECT_FALSE(Map("WS")->IsInit());
}

TEST_F(WaterTableTest, SalinityFlowsInlandFromTheSea) {
  MakeHF(20, 4, [](int x, int) { return float(x) * 0.1f; });
  MakeWaterMaps();
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_AddWB(Map("WM"), &body));
  body->Type = 10;
  // The sea pixels carry the WaterID of the type 10 record made above, which ties the column at x
  // = 0 to that body.
  for (int y = 0; y < 4; ++y) SetWater(0, y, 10, 0.5f, uint16_t(body->WaterID));
  Settings(2, 1.0f, 1.0f, true);
  ASSERT_TRUE(FloodWaterTable(*group));
  ASSERT_TRUE(Map("WS")->IsInit());
  float sea = 0, inland = 0;
  ASSERT_TRUE(Map("WS")->GetPixel(0, 1, &sea));
  ASSERT_TRUE(Map("WS")->GetPixel(3, 1, &inland));
  EXPECT_FLOAT_EQ(sea, 1.0f);
  EXPECT_GT(inland, 0.0f);
  // The sea pixel holds full salinity, 1. Three pixels inland the value must lie strictly between
  // 0 and 1: some salt arrived, but some was lost on the way.
  EXPECT_LT(inland, 1.0f);
  EXPECT_TRUE(rec.Queries().empty());
}

TEST_F(WaterTableTest, EmptySalinityMapOffersToCloseItself) {
  MakeHF(10, 10, [](int, int) { return 1.0f; });
  MakeWaterMaps();
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_AddWB(Map("WM"), &body));
  body->Type = 10;  // a sea record without sea pixels
  Settings(1, 1.0f, 1.0f, true);
  // The answer has to be queued before the run, since the question comes up inside
  // FloodWaterTable. Yes frees the map, and the run still counts as a success.
  rec.QueueAnswer(IDYES);
  ASSERT_TRUE(FloodWaterTable(*group));
  EXPECT_EQ(rec.Queries(), Msgs{"The salinity map is empty.\nDo you want to close this map and free memory?"});
  EXPECT_FALSE(Map("WS")->IsInit());
}

TEST_F(WaterTableTest, CancelLeavesNoWaterTablePixel) {
  MakeHF(30, 30, [](int x, int) { return float(x); });
  MakeWaterMaps();
  Settings(1);
  // The first run fills the table, so the zero count after the cancelled run shows that earlier
  // water table pixels go as well.
  ASSERT_TRUE(FloodWaterTable(*group));
  ASSERT_GT(CountTable(), 0);
  group->AbortCalc();
  EXPECT_FALSE(FloodWaterTable(*group));
  group->NotifyCalcFinished();
  EXPECT_EQ(CountTable(), 0);
  // The cancelled path must also release the busy flag on WM.
  EXPECT_FALSE(Map("WM")->GetBusyFlag());
}

TEST_F(WaterTableTest, ClearRemovesOnlyTheWaterTable) {
  MakeHF(10, 10, [](int, int) { return 1.0f; });
  MakeWaterMaps();
  SetWater(0, 0, 30, 2.0f, 4);
  Settings(1);
  ASSERT_TRUE(FloodWaterTable(*group));
  // 10 x 10 = 100 pixels less the one lake pixel, which the flood leaves as it is.
  ASSERT_EQ(CountTable(), 99);
  ASSERT_TRUE(ClearWaterTable(*group));
  EXPECT_EQ(CountTable(), 0);
  EXPECT_EQ(WaterAt(0, 0).Type, 30);
  // A cleared pixel gets the level -1.0e10 rather than 0, which could be a real level.
  EXPECT_FLOAT_EQ(WaterAt(5, 5).Level, -1.0e10f);
  EXPECT_FALSE(group->GetOpFlag("WaterTable"));
}

TEST_F(WaterTableTest, MissingSettingListIsReported) {
  // Neither the water maps nor the settings are set up here, and the run must fail with a report.
  MakeHF(10, 10, [](int, int) { return 1.0f; });
  EXPECT_FALSE(FloodWaterTable(*group));
  EXPECT_TRUE(rec.HasError("CMapGroup::WM_FloodWaterTable error:\r\n - cannot get setting list"));
}

}  // namespace
}  // namespace vorn
