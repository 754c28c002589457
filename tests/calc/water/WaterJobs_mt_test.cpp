// The water jobs on the calculation thread: the flood tool's request runs
// as job 304 and the view is asked to redraw; job 3 shows the water map.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/water/WaterFixture.h"

namespace vorn {
namespace {

using WaterJobsTest = WaterTest;

// Takes the tool's own entry point, which returns nothing and leaves the flood to the worker, so
// the result is read only after the wait. The same bowl and level as in the manual flood tests
// must give the same single redraw block.
TEST_F(WaterJobsTest, FloodToolRequestRunsAsJob304) {
  MakeHF(100, 70, [](int x, int y) {
    const float r = std::hypot(float(x - 32), float(y - 32));
    return r < 20 ? r - 20.0f : 10.0f;
  });
  MakeWaterMaps();
  view.displayMode = kDisplayModeWM;
  group->WM_FloodManual(32, 32, -2.0f, 0, -1, 30, 1, 0, true);
  ASSERT_TRUE(group->WaitForWorker(30000));
  EXPECT_FALSE(group->IsBusy());
  EXPECT_EQ(WaterAt(32, 32).Type, 30);
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 1);
  const std::vector<CWaterViewStub::SRegion> blocks{{0, 0, 63, 63}};
  EXPECT_EQ(view.regions, blocks);
}

TEST_F(WaterJobsTest, JobThreeShowsTheWaterMap) {
  // The left 32 columns lie below the 0 m plane and the right 32 above it, so 32 * 64 = 2048
  // pixels turn to type 10. Sea, lakes and water table are switched off to keep that count the
  // plane's alone.
  MakeHF(64, 64, [](int x, int) { return x < 32 ? -10.0f : 10.0f; });
  group->SetSetting("WM.FloodAll.ClearFlag", false);
  group->SetSetting("WM.FloodAll.WplaneFlag", true);
  group->SetSetting("WM.FloodAll.WplaneType", int32_t(10));
  group->SetSetting("WM.FloodAll.WplaneLevel", 0.0f);
  group->SetSetting("WM.FloodAll.SeaFlag", false);
  group->SetSetting("WM.FloodAll.LakesFlag", false);
  group->SetSetting("WM.FloodAll.WtableFlag", false);
  ASSERT_TRUE(group->RunThreadCalc(kJobFloodAll));
  ASSERT_TRUE(group->WaitForWorker(30000));
  EXPECT_TRUE(group->GetOpFlag("FloodAll"));
  EXPECT_EQ(CountType(10), 32 * 64);
  ASSERT_FALSE(view.shown.empty());
  EXPECT_EQ(view.shown.back(), "WM");
}

}  // namespace
}  // namespace vorn
