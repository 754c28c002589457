/*
 * Tests the by-name calls on the project's map list against an application that has no window. A
 * map comes into being through GetOrCreateMap. The other by-name calls look it up in a variable
 * list in the settings tree and fail when the name is absent or belongs to something other than a
 * map. The fixture supplies the application and captures reports, while the last test runs without
 * the fixture to show that the calls then fail.
 */
#include "maps/MapList.h"

#include <gtest/gtest.h>

#include "core/VarList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/core/SettingsTreeAccess.h"

namespace vorn {
namespace {

class MapListTest : public ::testing::Test {
 protected:
  // Goes to the settings tree directly, not through GetMapList, so the count is independent of the
  // calls under test. A result of -1 means no tree or no list, which keeps that apart from an
  // empty list.
  int Count() {
    CSettingsTreeAccess tree;
    CVarList* list = tree ? tree->FindData<CVarList>(kProjectMapListPath) : nullptr;
    return list ? list->GetCount() : -1;
  }
  CHeadlessHost m_app;
  CReportCapture m_reports;
};

TEST_F(MapListTest, MapsAreFoundByShortName) {
  CMapWrap* map = nullptr;
  EXPECT_FALSE(GetMap("HF", &map));
  ASSERT_TRUE(GetOrCreateMap("HF", &map));
  EXPECT_EQ(map->GetMapName(), "HF");
  CMapWrap* again = nullptr;
  ASSERT_TRUE(GetMap("HF", &again));
  EXPECT_EQ(again, map);
  ASSERT_TRUE(GetOrCreateMap("HF", &again));
  EXPECT_EQ(again, map) << "the existing item is reused";
  CVar* var = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &var));
  EXPECT_EQ(var->GetFullName(), std::string(kProjectMapListPath) + ".HF");
  EXPECT_FALSE(GetMap("hf", &again)) << "names are case-sensitive";
  CVarList* list = nullptr;
  ASSERT_TRUE(GetMapList(&list));
  EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(MapListTest, BadArgumentsLeaveTheListAlone) {
  CMapWrap* map = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &map));
  const int before = Count();
  EXPECT_FALSE(GetMap(nullptr, &map));
  EXPECT_FALSE(GetMap("", &map));
  EXPECT_FALSE(GetOrCreateMap("", &map));
  EXPECT_FALSE(GetOrCreateMap(static_cast<const char*>(nullptr), &map));
  // The name is valid and new here, so a missing output pointer has to be noticed before an item
  // is added; the count below would show a stray "WM".
  EXPECT_FALSE(GetOrCreateMap("WM", nullptr));
  EXPECT_FALSE(GetMap("DM", nullptr));
  EXPECT_FALSE(GetMapList(nullptr));
  EXPECT_FALSE(GetMapListVar(nullptr));
  EXPECT_EQ(Count(), before);
  EXPECT_TRUE(m_reports.Errors().empty());
}

TEST_F(MapListTest, AnItemOfAnotherTypeIsNoMap) {
  CVarList* list = nullptr;
  ASSERT_TRUE(GetMapList(&list));
  // An integer now occupies the name. GetOrCreateMap has to fail on it instead of replacing the
  // item or adding a second one.
  ASSERT_TRUE(list->AddValueT<int32_t>("WM", 3));
  CMapWrap* map = nullptr;
  EXPECT_FALSE(GetMap("WM", &map));
  EXPECT_FALSE(GetOrCreateMap("WM", &map));
  EXPECT_FALSE(GetMapFlag("WM", MAPFLAG_IsReady));
  EXPECT_FALSE(FreeMap("WM", true));
}

TEST_F(MapListTest, FlagBusyAndFreeByName) {
  EXPECT_FALSE(SetMapFlag("HF", MAPFLAG_IsReady, true)) << "no such map";
  // A missing map counts as not busy, so false here does not prove that the map exists.
  EXPECT_FALSE(IsMapBusy("HF"));
  EXPECT_FALSE(FreeMap("HF", true));
  CMapWrap* map = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF", &map));
  ASSERT_TRUE(map->InitMap(4, 4, MAPTYPE_HF, 1.0f, false));
  EXPECT_TRUE(SetMapFlag("HF", MAPFLAG_IsReady, true));
  EXPECT_TRUE(GetMapFlag("HF", MAPFLAG_IsReady));
  EXPECT_TRUE(map->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(IsMapBusy("HF"));
  map->SetBusyFlag(true);
  EXPECT_TRUE(IsMapBusy("HF"));
  map->SetBusyFlag(false);
  // The map pointer is used again right after this call, so freeing with false has to drop the
  // map's contents but leave the wrapper itself alive.
  EXPECT_TRUE(FreeMap("HF", false));
  EXPECT_FALSE(map->IsInit());
  EXPECT_FALSE(GetMapFlag("HF", MAPFLAG_IsReady));
}

TEST(MapListNoApp, EverythingFailsWithoutAnApplication) {
  CMapWrap* map = nullptr;
  EXPECT_FALSE(GetOrCreateMap("HF", &map));
  EXPECT_FALSE(GetMap("HF", &map));
  CVarList* list = nullptr;
  EXPECT_FALSE(GetMapList(&list));
  EXPECT_FALSE(IsMapBusy("HF"));
}

}  // namespace
}  // namespace vorn
