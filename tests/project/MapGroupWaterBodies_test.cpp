// Deleting a water body from the project's water map.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/ProjectFixture.h"

namespace vorn {
namespace {

// Builds small water maps in memory, deletes one body through the project object and reads the
// result back. A body exists twice, as pixels carrying its ID and as a list record with a seed
// position, and the helpers write and check the two separately. Each test calls InitWM first, then
// Paint and AddRecord, because the record's seed has to lie on a painted pixel of the same body
// for the deletion to be accepted.
class DeleteWaterBodyTest : public ProjectTest {
 protected:
  // A 150 x 100 water map: three by two blocks of 64, the last ones short.
  CMapWrap* InitWM(bool wrap) {
    CMapWrap* wm = nullptr;
    EXPECT_TRUE(GetMap("WM", &wm));
    if (!wm) return nullptr;
    // The looping tests come back to the same project map, so content from the previous pass has
    // to go first.
    if (wm->IsInit()) wm->FreeMap(true);
    EXPECT_TRUE(wm->InitMap(150, 100, MAPTYPE_WM, 1.0f, wrap));
    return wm;
  }
  // Both ranges include their ends. A failed ASSERT leaves only this helper; the calling test runs
  // on.
  void Paint(CMapWrap* wm, int x1, int x2, int y1, int y2, uint16_t id) {
    WMpxl px{id, 30, 0, 12.5f};
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) ASSERT_TRUE(wm->SetPixel(x, y, &px));
    }
  }
  void AddRecord(CMapWrap* wm, int32_t id, int x, int y) {
    CWaterBody* wb = nullptr;
    ASSERT_TRUE(mxWBL_AddWB_ID(wm, id, &wb));
    wb->xCoord = x;
    wb->yCoord = y;
  }
  int Count(CMapWrap* wm, uint16_t id) {
    int n = 0;
    for (int y = 0; y < wm->GetHeight(); ++y) {
      for (int x = 0; x < wm->GetWidth(); ++x) {
        WMpxl px{};
        wm->GetPixel(x, y, &px);
        n += px.WaterID == id;
      }
    }
    return n;
  }
  bool HasRecord(CMapWrap* wm, int32_t id) {
    CWaterBody* wb = nullptr;
    return mxWBL_GetWB_by_ID(wm, id, &wb);
  }
};

TEST_F(DeleteWaterBodyTest, RemovesTheBodyAcrossBlocksAndKeepsOthers) {
  CMapWrap* wm = InitWM(false);
  // Body 7 crosses every block edge inside the map and reaches the last
  // column and row; body 8 is a lake of its own.
  Paint(wm, 10, 149, 60, 70, 7);
  // Shares rows 66 to 70 with the strip above, so both strips form one connected body that turns
  // down to row 99.
  Paint(wm, 100, 110, 66, 99, 7);
  Paint(wm, 20, 30, 5, 15, 8);
  AddRecord(wm, 7, 12, 62);
  AddRecord(wm, 8, 25, 10);
  // All four flags start set, so the checks below can tell a step the deletion resets from one it
  // leaves alone.
  for (const char* op : {"FloodSea", "FloodLakes", "WaterTable", "GenAM"}) group->SetOpFlag(op, true);

  ASSERT_TRUE(group->WM_DeleteWaterBody(7));
  EXPECT_EQ(Count(wm, 7), 0);
  EXPECT_EQ(Count(wm, 8), 11 * 11);
  for (auto [x, y] : {std::pair{149, 65}, {105, 99}}) {  // last column, last row
    WMpxl px{};
    ASSERT_TRUE(wm->GetPixel(x, y, &px));
    EXPECT_EQ(px.Type, 0);
    EXPECT_FLOAT_EQ(px.Level, -1.0e10f);
  }
  EXPECT_FALSE(HasRecord(wm, 7));
  EXPECT_TRUE(HasRecord(wm, 8));
  EXPECT_TRUE(GetMapFlag("WM", MAPFLAG_IsModified));
  EXPECT_FALSE(GetMapFlag("WM", MAPFLAG_IsInvalid));
  // The water map itself stays valid and only counts as modified; WS is the layer marked as out of
  // date.
  EXPECT_TRUE(GetMapFlag("WS", MAPFLAG_IsInvalid));
  EXPECT_FALSE(group->GetOpFlag("WaterTable"));
  EXPECT_FALSE(group->GetOpFlag("GenAM"));
  EXPECT_TRUE(group->GetOpFlag("FloodLakes"));
  EXPECT_FALSE(wm->GetBusyFlag());
  EXPECT_TRUE(rec.HasLog("Deleting water body"));
}

// A body across the map's left and right edges is followed over the seam
// only when the map wraps.
TEST_F(DeleteWaterBodyTest, FollowsTheBodyOverTheSeamOnlyWhenWrapping) {
  // The seed (145, 15) lies in the right strip. With wrapping both strips go; without it the left
  // one stays, 6 columns by 11 rows = 66 pixels.
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap);
    CMapWrap* wm = InitWM(wrap);
    Paint(wm, 140, 149, 10, 20, 9);
    Paint(wm, 0, 5, 10, 20, 9);
    AddRecord(wm, 9, 145, 15);
    ASSERT_TRUE(group->WM_DeleteWaterBody(9));
    EXPECT_EQ(Count(wm, 9), wrap ? 0 : 6 * 11);
  }
}

TEST_F(DeleteWaterBodyTest, RefusalsChangeNothing) {
  const std::string prefix = "CMapGroup::WM_DeleteWaterBody error:\r\n - ";
  struct Case {
    const char* name;
    bool initMap;
    int32_t id;
    bool busy;
    std::string error;
  };
  const Case cases[] = {
      {"no water map", false, 7, false, prefix + "Water map not initialised"},
      {"unknown id", true, 5, false, prefix + "Invalid water body ID"},
      {"seed in another body", true, 6, false, prefix + "Position in WBL is incorrect"},
      {"busy water map", true, 7, true, prefix + "Water map is busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap* wm = InitWM(false);
    Paint(wm, 0, 9, 0, 9, 7);
    AddRecord(wm, 7, 3, 3);
    AddRecord(wm, 6, 4, 4);  // its seed lies in body 7
    if (!c.initMap) wm->FreeMap(true);
    if (c.busy) {
      ASSERT_TRUE(wm->SetBusyFlag(true));
    }
    // Cleared after the setup, so that a set flag at the end could only come from the refused
    // call.
    SetMapFlag("WM", MAPFLAG_IsModified, false);
    // A recorder for each pass, so the comparison below sees this case's single error and none
    // from earlier cases.
    CReportRecorder local;
    EXPECT_FALSE(group->WM_DeleteWaterBody(c.id));
    EXPECT_EQ(local.Errors(), Msgs{c.error});
    wm->SetBusyFlag(false);
    if (c.initMap) {
      EXPECT_EQ(Count(wm, 7), 100);
      EXPECT_TRUE(HasRecord(wm, 7));
      EXPECT_TRUE(HasRecord(wm, 6));
    }
    EXPECT_FALSE(GetMapFlag("WM", MAPFLAG_IsModified));
  }
}

}  // namespace
}  // namespace vorn
