// The manual flood: the request list, job 304, its notices and the view's
// redraw.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/water/WaterFixture.h"
#include "core/StrFormat.h"
#include "platform/MsgBox.h"

namespace vorn {
namespace {

// Drives the manual flood on a small synthetic terrain and checks the pixels, body records, notes
// and view calls it leaves behind. Project builds the field and the ocean strip; Flood then stores
// a request and runs the job on it in the calling thread, so results can be read as soon as it
// returns. A flood that starts but is then rejected still returns true and shows its failure in
// the notes, while one refused at its starting pixel returns false.
class ManualFloodTest : public WaterTest {
 protected:
  // A bowl of radius 20 around (32, 32) whose floor is below 0 m, in a
  // 100 x 70 field of 10 m ground; the left 8 columns are ocean.
  void Project() {
    // Height in the bowl is r - 20, so a level of -2 m meets the ground at radius 18, inside the
    // rim.
    MakeHF(100, 70, [](int x, int y) {
      const float r = std::hypot(float(x - 32), float(y - 32));
      if (x < 8) return -10.0f;
      return r < 20 ? r - 20.0f : 10.0f;
    });
    MakeWaterMaps();
    // Only pixels are written, with no body record, so the record counts in the tests cover the
    // flood alone.
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 8; ++x) SetWater(x, y, 10, 0.0f, 1);
  }
  // Job 304's step as the flood tool's request starts it (the thread's
  // part is ManualFlood_mt_test).
  bool Flood(int x, int y, float level, int32_t maxArea, uint8_t type = 30, bool updateView = true) {
    EXPECT_TRUE(group->WM_SetManualFloodRequest(x, y, level, 0, maxArea, type, 1, 0, updateView));
    return group->RunCalc(kJobManualFlood);
  }
};

TEST_F(ManualFloodTest, AcceptedFloodMakesABodyAndRedrawsItsBlocks) {
  Project();
  view.displayMode = kDisplayModeWM;
  EXPECT_TRUE(Flood(32, 32, -2.0f, -1));
  ASSERT_EQ(mxWBL_GetCount(Map("WM")), 1);
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_GetWB(Map("WM"), 0, &body));
  EXPECT_EQ(body->xCoord, 32);
  EXPECT_EQ(body->Type, 30);
  // The record's count comes out one below the number of pixels of types 30 and 31.
  EXPECT_EQ(body->nPixels + 1, CountType(30) + CountType(31));
  EXPECT_EQ(WaterAt(32, 32).Type, 30);
  EXPECT_FLOAT_EQ(WaterAt(32, 32).Level, -2.0f);
  // The bowl lies in the block (0, 0) of 64 pixels.
  const std::vector<CWaterViewStub::SRegion> blocks{{0, 0, 63, 63}};
  EXPECT_EQ(view.regions, blocks);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_FALSE(Map("AuxWM")->IsInit());
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsModified));
  EXPECT_TRUE(GetMapFlag("WS", MAPFLAG_IsInvalid));
}

TEST_F(ManualFloodTest, ViewShowingAnotherMapIsSwitchedToTheWaterMap) {
  Project();
  EXPECT_TRUE(Flood(32, 32, -2.0f, -1));
  EXPECT_TRUE(view.regions.empty());
  ASSERT_FALSE(view.shown.empty());
  EXPECT_EQ(view.shown.front(), "WM");
  // The stub starts with this true, so false shows that the flood switched the water-table display
  // off.
  EXPECT_FALSE(view.tableShown);
}

TEST_F(ManualFloodTest, SeedAboveTheLevelFails) {
  Project();
  EXPECT_TRUE(Flood(60, 60, 5.0f, -1));
  EXPECT_TRUE(rec.HasNote("Flood failed:\r\nWater-level is under either water or land height"));
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
  EXPECT_EQ(CountType(30), 0);
}

TEST_F(ManualFloodTest, LakeReachingTheSeaIsRejectedAndTheWaterMapKept) {
  Project();
  // 15 m tops the 10 m ground everywhere, so the water spreads from (60, 60) to the ocean columns.
  EXPECT_TRUE(Flood(60, 60, 15.0f, -1));
  EXPECT_TRUE(rec.HasNote("Flood failed:\r\nLakes cannot overflood sea"));
  EXPECT_EQ(CountType(30) + CountType(31), 0);
  EXPECT_EQ(CountType(10), 8 * 70);
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
}

TEST_F(ManualFloodTest, LakeStartedOnOceanIsRefusedAtOnce) {
  Project();
  EXPECT_FALSE(Flood(3, 3, 5.0f, -1));
  EXPECT_TRUE(rec.HasNote("CMapGroup::WM_FloodManual report:\r\nFlood test failed at starting pixel"));
  EXPECT_FALSE(rec.HasNote("Flood failed"));
  for (const char* name : {"HF", "WM"}) EXPECT_FALSE(Map(name)->GetBusyFlag()) << name;
}

TEST_F(ManualFloodTest, FloodOverMaxAreaReportsBothAreas) {
  Project();
  Map("WM")->SetHorizScale(100.0f);  // 0.01 sq. km a pixel
  // The limit is in pixels: 50 at 0.01 sq. km each give the 0.5 sq. km reported below, and the
  // bowl below -2 m holds far more.
  EXPECT_TRUE(Flood(32, 32, -2.0f, 50));
  ASSERT_EQ(rec.CountNotes("Maximum area exceeded"), 1);
  const std::string note = rec.Notes().back();
  double area = 0, maxArea = 0;
  ASSERT_EQ(
      std::sscanf(note.c_str(), "Flood failed:\r\nMaximum area exceeded (%lf sq. km / %lf sq. km)", &area, &maxArea), 2)
      << note;
  EXPECT_GE(area, 0.5);
  EXPECT_DOUBLE_EQ(maxArea, 0.5);
  EXPECT_EQ(CountType(30), 0);
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
}

TEST_F(ManualFloodTest, RequestItemsAreReadBack) {
  Project();
  EXPECT_TRUE(Flood(32, 32, -2.0f, -1, 30, false));
  CVar* var = nullptr;
  ASSERT_TRUE(group->GetGroupVarList()->GetItemA("Temp.ManualFlood", &var));
  CVarList* list = var->As<CVarList>();
  ASSERT_NE(list, nullptr);
  // One item for each argument of the request, the view flag included.
  EXPECT_EQ(list->GetCount(), 9);
  EXPECT_EQ(CountType(30) > 0, true);
  EXPECT_TRUE(view.shown.empty());  // no view update asked

  // The step is called directly here, since a new request through Flood would set the list up
  // again.
  ASSERT_TRUE(list->DeleteItemA("FailTestType"));
  EXPECT_FALSE(WM_ManualFloodCalc(*group));
  EXPECT_TRUE(
      rec.HasError("CMapGroup::WM_ManualFloodCalc error:\r\nCannot retrieve 'FailTestType' in 'ManualFlood' list"));
}

}  // namespace
}  // namespace vorn
