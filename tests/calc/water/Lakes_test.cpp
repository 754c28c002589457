// The lakes of the design map: pits of the step-8 mip-map raised by the
// level search, and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/water/WaterFixture.h"

namespace vorn {
namespace {

class LakesTest : public WaterTest {
 protected:
  // A bowl around (32, 32): its floor is -20 m at the centre and 0 m at
  // radius 20, the ground beyond rises from 40 m.
  static float Crater(int x, int y) {
    const float r = std::hypot(float(x - 32), float(y - 32));
    return r < 20 ? r * r * 0.05f - 20.0f : 2.0f * r;
  }
  static DMpxl Lakes(uint8_t lakes) {
    DMpxl cell{};
    cell.Lakes = lakes;
    return cell;
  }
};

TEST_F(LakesTest, DeepBowlGetsLakeWaterInItsPitAndNoneBeyondItsRim) {
  MakeHF(64, 64, Crater);
  MakeDM(1, 1, Lakes(255));
  ASSERT_TRUE(WM_FloodLakes(*group)) << ::testing::PrintToString(rec.Errors());
  EXPECT_EQ(WaterAt(32, 32).Type, 30);
  EXPECT_GT(WaterAt(32, 32).Level, -20.0f);
  EXPECT_EQ(WaterAt(32, 45).Type, 30);
  EXPECT_EQ(WaterAt(32, 56).Type, 0);
  EXPECT_EQ(WaterAt(2, 2).Type, 0);
  EXPECT_EQ(CountType(10) + CountType(11), 0);
  EXPECT_GE(mxWBL_GetCount(Map("WM")), 1);
  EXPECT_TRUE(group->GetOpFlag("FloodLakes"));
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsReady));
  for (const char* name : {"DM", "HF", "WM"}) EXPECT_FALSE(Map(name)->GetBusyFlag()) << name;
  EXPECT_FALSE(Map("AuxWM")->IsInit());
  float seconds = -1;
  EXPECT_TRUE(group->GetSetting("CalcTimers.WM.FloodLakes", seconds));
}

// An aborted step is no result: it fails with no lake water made, every
// map is released, and the next run makes the lake.
TEST_F(LakesTest, AbortedStepMakesNoLakeAndTheNextMakesIt) {
  MakeHF(64, 64, Crater);
  MakeDM(1, 1, Lakes(255));
  group->AbortCalc();
  EXPECT_FALSE(WM_FloodLakes(*group));
  if (Map("WM")->IsInit()) {
    EXPECT_EQ(CountType(30), 0);
  }
  for (const char* name : {"DM", "HF", "WM", "AuxWM"}) EXPECT_FALSE(Map(name)->GetBusyFlag()) << name;
  group->NotifyCalcFinished();
  ASSERT_TRUE(WM_FloodLakes(*group)) << ::testing::PrintToString(rec.Errors());
  EXPECT_EQ(WaterAt(32, 32).Type, 30);
}

TEST_F(LakesTest, LakesAllZeroLeaveTheWaterMap) {
  MakeHF(64, 64, Crater);
  MakeDM(1, 1, Lakes(0));
  MakeWaterMaps();
  SetWater(5, 5, 10, 1.0f, 9);
  ASSERT_TRUE(WM_FloodLakes(*group));
  EXPECT_EQ(WaterAt(5, 5).Type, 10);
  EXPECT_EQ(WaterAt(5, 5).WaterID, 9);
  EXPECT_EQ(CountType(30), 0);
  EXPECT_EQ(CountType(10), 1);
}

TEST_F(LakesTest, BlocksBelowEightPixelsAreRefused) {
  MakeHF(64, 64, Crater);
  MakeDM(16, 16, Lakes(255));
  EXPECT_FALSE(WM_FloodLakes(*group));
  EXPECT_TRUE(rec.HasError("calc_WM_FloodLakes2 error:\r\n - Invalid block size"));
}

// A heightfield of 128 x 16 under 2 x 2 design-map cells of 64: the mask
// is 16 x 2, and the cells of the second row have no mask rows at all.
TEST_F(LakesTest, MaskWiderThanHighIsNotWorkedPastItsLastRow) {
  MakeHF(128, 16, [](int x, int y) { return float((x % 64 - 32) * (x % 64 - 32) + (y - 8) * (y - 8)) * 0.1f; });
  MakeDM(2, 2, Lakes(255));
  ASSERT_TRUE(WM_FloodLakes(*group)) << ::testing::PrintToString(rec.Errors());
  EXPECT_FALSE(rec.HasError("Cannot get mask pixel"));
}

}  // namespace
}  // namespace vorn
