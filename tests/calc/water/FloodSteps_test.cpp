// The water steps: sea, water plane, lakes refusal, the combined step and
// the jobs that run them.
#include <gtest/gtest.h>

#include <type_traits>

#include "calc/water/WaterFixture.h"
#include "platform/MsgBox.h"

namespace vorn {
namespace {

// The tests share this small seeded sea and the settings of the combined step; each test makes its
// own maps before it floods.
class FloodStepsTest : public WaterTest {
 protected:
  // 4 x 4 design-map cells of 16 x 16 heightfield pixels; the sea is the
  // left half (below 0 m), with an island of ground above 0 m in cell (0, 3).
  void SeaProject() {
    // The sea covers 32 x 64 pixels less the 16 x 16 island, 2048 - 256 = 1792, the count that
    // later tests expect as type 10.
    MakeHF(64, 64, [](int x, int y) {
      if (x < 16 && y >= 48) return 10.0f;
      return x < 32 ? -10.0f : 10.0f;
    });
    MakeDM(4, 4);
  }
  // The design map has to exist before this is called. A failed ASSERT here returns from this
  // helper only, so the calling test would carry on.
  static void SeaSeed(int cx, int cy) {
    DMpxl cell{};
    cell.SpecialType = DM_SPECIAL_SEASEED;
    ASSERT_TRUE(Map("DM")->SetPixel(cx, cy, &cell));
  }
  // WM_FloodAll fails when it cannot read its settings, so tests that expect it to run call this
  // first. The plane is fixed at type 10 and 0 m, the level that splits the sea from the land in
  // SeaProject.
  void FloodAllSettings(bool clear, bool plane, bool sea, bool lakes, bool wtable) {
    group->SetSetting("WM.FloodAll.ClearFlag", clear);
    group->SetSetting("WM.FloodAll.WplaneFlag", plane);
    group->SetSetting("WM.FloodAll.WplaneType", int32_t(10));
    group->SetSetting("WM.FloodAll.WplaneLevel", 0.0f);
    group->SetSetting("WM.FloodAll.SeaFlag", sea);
    group->SetSetting("WM.FloodAll.LakesFlag", lakes);
    group->SetSetting("WM.FloodAll.WtableFlag", wtable);
  }
};

TEST_F(FloodStepsTest, CountsStaySixtyFourBit) {
  // The calls stand inside decltype and are never evaluated, so the null maps do no harm; a
  // narrower return type breaks the build instead of a run.
  static_assert(
      std::is_same_v<decltype(WM_FloodLake(*group, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)),
                     int64_t>);
  static_assert(
      std::is_same_v<decltype(WM_RunFlood_Tiled(*group, nullptr, nullptr, nullptr, nullptr, nullptr, 0)), int64_t>);
}

TEST_F(FloodStepsTest, SeaSeedOnLandMakesNoBodyAndTwoSeedsInOneSeaMakeOne) {
  SeaProject();
  SeaSeed(0, 3);  // on the island
  ASSERT_TRUE(WM_FloodSea(*group));
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
  EXPECT_EQ(CountType(10), 0);

  // Both cells lie in the one connected sea, so the second seed meets water already flooded and
  // must not add a body. The island seed is still in the design map and again adds nothing.
  SeaSeed(0, 0);
  SeaSeed(1, 2);
  ASSERT_TRUE(WM_FloodSea(*group));
  ASSERT_EQ(mxWBL_GetCount(Map("WM")), 1);
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_GetWB(Map("WM"), 0, &body));
  EXPECT_EQ(body->Type, 10);
  EXPECT_EQ(CountType(10), 32 * 64 - 16 * 16);
  // nPixels counts the shore as well as the open water but leaves out the seed pixel, hence the +
  // 1.
  EXPECT_EQ(body->nPixels + 1, CountType(10) + CountType(11));
  EXPECT_EQ(WaterAt(40, 5).Type, 0);
  // Column 32 is the first land column beside the sea and becomes its shore; column 40 is farther
  // inland and stays dry.
  EXPECT_EQ(WaterAt(32, 5).Type, 11);
  EXPECT_TRUE(group->GetOpFlag("FloodSea"));
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsReady));
  EXPECT_TRUE(GetMapFlag("WS", MAPFLAG_IsInvalid));
  EXPECT_FALSE(Map("AuxWM")->IsInit());
  // Only the presence of the timer is checked, as the time itself varies from run to run.
  float seconds = -1;
  EXPECT_TRUE(group->GetSetting("CalcTimers.WM.FloodSeas", seconds));
}

TEST_F(FloodStepsTest, SeaWithoutSeedsKeepsTheWaterAndSetsTheFlags) {
  SeaProject();
  MakeWaterMaps();
  // One lake pixel stands for older water: a run with no seeds must succeed without replacing the
  // map that holds it.
  SetWater(50, 50, 30, 12.0f, 3);
  ASSERT_TRUE(WM_FloodSea(*group));
  EXPECT_EQ(WaterAt(50, 50).Type, 30);
  EXPECT_EQ(CountType(30), 1);
  EXPECT_TRUE(group->GetOpFlag("FloodSea"));
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsModified));
}

// The design map wider than the heightfield has no cell of whole pixels.
TEST_F(FloodStepsTest, SeaRefusesADesignMapWiderThanTheHeightfield) {
  // In whole pixels a cell would be 8 / 16 = 0 wide.
  MakeHF(8, 8, [](int, int) { return -1.0f; });
  MakeDM(16, 16);
  SeaSeed(3, 3);
  EXPECT_FALSE(WM_FloodSea(*group));
  EXPECT_TRUE(rec.HasError("CMapGroup::WM_FloodSea error:\r\n - design map is larger than the heightfield"));
  // The refusal must also let go of the design map.
  EXPECT_FALSE(Map("DM")->GetBusyFlag());
}

TEST_F(FloodStepsTest, AbortedSeaFloodFreesTheWaterMapAndTheNextStartsAfresh) {
  SeaProject();
  SeaSeed(0, 0);
  // The abort is requested before the flood begins, so the step meets it on its way and has to
  // give back its maps.
  group->AbortCalc();
  EXPECT_FALSE(WM_FloodSea(*group));
  EXPECT_FALSE(Map("WM")->IsInit());
  for (const char* name : {"DM", "HF", "WM", "AuxWM"}) EXPECT_FALSE(Map(name)->GetBusyFlag()) << name;
  group->NotifyCalcFinished();
  // The seed is still in the design map; the full count and the single body show that nothing of
  // the aborted run was carried over.
  ASSERT_TRUE(WM_FloodSea(*group));
  EXPECT_EQ(CountType(10), 32 * 64 - 16 * 16);
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 1);
}

TEST_F(FloodStepsTest, SeaOnAnInvalidatedHeightfieldIsRefused) {
  SeaProject();
  SeaSeed(0, 0);
  Map("HF")->SetMapFlag(MAPFLAG_IsInvalid, true);
  EXPECT_FALSE(WM_FloodSea(*group));
  EXPECT_TRUE(rec.HasNote("Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding"));
}

// Two basins below 0 m separated by a ridge: a plane at 0 m of type 10
// makes one body each, with a sea-shore ring.
TEST_F(FloodStepsTest, PlaneGivesEachBasinItsOwnBody) {
  // The basins are columns 2 to 47 and 53 to 97. Their shores take columns 48 and 52 of the ridge,
  // which leaves 49 to 51 dry between the two bodies.
  MakeHF(100, 50, [](int x, int) { return (x >= 48 && x <= 52) || x < 2 || x > 97 ? 5.0f : -3.0f; });
  ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f));
  ASSERT_EQ(mxWBL_GetCount(Map("WM")), 2);
  const uint16_t left = WaterAt(10, 10).WaterID, right = WaterAt(80, 10).WaterID;
  EXPECT_NE(left, right);
  EXPECT_EQ(WaterAt(10, 10).Type, 10);
  EXPECT_EQ(WaterAt(48, 10).Type, 11);
  EXPECT_EQ(WaterAt(48, 10).WaterID, left);
  EXPECT_EQ(WaterAt(52, 10).Type, 11);
  EXPECT_EQ(WaterAt(52, 10).WaterID, right);
  EXPECT_EQ(WaterAt(50, 10).Type, 0);
  EXPECT_EQ(WaterAt(1, 10).Type, 11);
  EXPECT_EQ(WaterAt(0, 10).Type, 0);
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsReady));
  EXPECT_FALSE(Map("AuxWM")->IsInit());
}

TEST_F(FloodStepsTest, LakesWithoutADesignMapAskForTheManualFloodAndFloodAllStops) {
  MakeHF(64, 64, [](int, int) { return -1.0f; });
  EXPECT_FALSE(WM_FloodLakes(*group));
  EXPECT_TRUE(rec.HasNote("In the absence of a design map, lake-flooding must be done manually."));
  // With the lakes switched on, their refusal fails the whole step, so neither its done flag nor
  // the guide page may appear.
  FloodAllSettings(false, false, false, true, true);
  EXPECT_FALSE(WM_FloodAll(*group));
  EXPECT_TRUE(rec.HasError("CMapGroup::WM_FloodAll error:\r\n - Call to WM_Floodlakes failed"));
  EXPECT_FALSE(group->GetOpFlag("FloodAll"));
  EXPECT_TRUE(view.pages.empty());
}

TEST_F(FloodStepsTest, FloodAllWithOnlyClearFreesWaterAndSalinity) {
  MakeHF(64, 64, [](int, int) { return -1.0f; });
  MakeWaterMaps();
  // The WS map is made first, or the check that it was freed would prove nothing.
  ASSERT_TRUE(group->AutoInitWS());
  FloodAllSettings(true, false, false, false, false);
  EXPECT_TRUE(WM_FloodAll(*group));
  EXPECT_FALSE(Map("WM")->IsInit());
  EXPECT_FALSE(Map("WS")->IsInit());
  EXPECT_TRUE(group->GetOpFlag("FloodAll"));
  // The walk-through guide's water page.
  EXPECT_EQ(view.pages, std::vector<int>{10});
}

TEST_F(FloodStepsTest, FloodAllWithoutItsSettingsFails) {
  EXPECT_FALSE(WM_FloodAll(*group));
  EXPECT_TRUE(rec.HasError("CMapGroup::WM_FloodAll error:\r\n - cannot get group setting"));
}

TEST_F(FloodStepsTest, JobThreeRunsPlaneAndSea) {
  SeaProject();
  SeaSeed(0, 0);
  FloodAllSettings(false, true, true, false, false);
  ASSERT_TRUE(group->RunCalc(kJobFloodAll));
  EXPECT_TRUE(group->GetOpFlag("FloodAll"));
  EXPECT_TRUE(group->GetOpFlag("FloodSea"));
  // The plane at 0 m covers the same ground as the sea, so running both leaves the count at 1792;
  // the FloodSea flag is what shows that the second step ran.
  EXPECT_EQ(CountType(10), 32 * 64 - 16 * 16);
}

}  // namespace
}  // namespace vorn
