// The project object: settings, initialise and free, stages and progress,
// the progress grid map, the project path, and the map passes.
#include <gtest/gtest.h>

#include <string>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/ProjectFixture.h"
#include "support/core/ReportRecorder.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

// Drives the project object through its public calls and checks return values, stored state and
// the reported messages. The plain tests use the shared project fixture, with CDocStub standing in
// as host UI where the document's path and title matter. The map-pass tests first put layers into
// a known size, scale and saved state, then run a pass over all of them and look at what changed.
// The recorder keeps collecting during a test, so it is cleared wherever a later check compares
// the whole error list.
class CDocStub : public CHeadlessUi {
 public:
  bool HasDocument() const override { return true; }
  void SetPathName(const std::string& p, bool mru) override {
    path = p;
    addedToMRU = mru;
  }
  void SetTitle(const std::string& t) override { title = t; }
  void ResetToNew() override { ++resets; }
  std::string path, title;
  bool addedToMRU = false;
  int resets = 0;
};

using MapGroupTest = ProjectTest;

TEST_F(MapGroupTest, ScalarSettersRefuseNonPositiveValues) {
  EXPECT_EQ(group->GetCurTileSizeDM(), -1);
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 10.0f);
  EXPECT_TRUE(group->SetCurTileSizeDM(16));
  // A refused value leaves the stored one in place: the tile size stays 16 and the scale keeps its
  // default of 10.
  EXPECT_FALSE(group->SetCurTileSizeDM(0));
  EXPECT_FALSE(group->SetCurHorizScaleHF(-1.0f));
  EXPECT_EQ(group->GetCurTileSizeDM(), 16);
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 10.0f);
}

TEST_F(MapGroupTest, SettingOfAnotherTypeIsRefusedAndKept) {
  // The first write creates the setting and fixes its type as int; the float accesses below are
  // measured against that.
  ASSERT_TRUE(group->SetSetting<int32_t>("HF.nx", 512));
  rec.Clear();
  float f = 2.5f;
  EXPECT_FALSE(group->SetGroupSetting("HF.nx", VarID_float, &f));
  EXPECT_TRUE(rec.HasError("CMapGroup::SetGroupSetting error:\r\n - can neither get nor create setting variable"));
  EXPECT_EQ(group->GetSettingType("HF.nx"), VarID_int);
  rec.Clear();
  // A marker value: it must still be 9 after the refused read, which shows that the output is not
  // touched on a type mismatch.
  float out = 9.0f;
  EXPECT_FALSE(group->GetGroupSetting("HF.nx", VarID_float, &out));
  EXPECT_EQ(rec.Errors(),
            Msgs({"CMapGroup::GetGroupSetting error:\r\n - incorrect data type ('float' instead of 'int')"}));
  EXPECT_EQ(out, 9.0f);
  int32_t nx = 0;
  EXPECT_TRUE(group->GetSetting("HF.nx", nx));
  EXPECT_EQ(nx, 512);
  rec.Clear();
  // A missing setting is an ordinary answer, false without a report, unlike a wrong type, which is
  // reported as an error.
  EXPECT_FALSE(group->GetSetting("HF.missing", nx));
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_FALSE(group->SetGroupSetting(nullptr, VarID_int, &nx));
  EXPECT_FALSE(group->SetGroupSetting("", VarID_int, &nx));
  EXPECT_EQ(group->GetSettingType(""), 0);
  EXPECT_EQ(rec.Errors(), Msgs({"CMapGroup::SetGroupSetting error:\r\n - NULL name argument",
                                "CMapGroup::SetGroupSetting error:\r\n - zzero-length name argument",
                                "CMapGroup::GetSettingType error:\r\n - zero-length name argument"}));
}

TEST_F(MapGroupTest, InitDeletesSettingsFreeKeepsThem) {
  group->SetSetting<std::string>("HF.Algorithm", "Fractal");
  // Initialising throws away the algorithm set just before and then writes the default palettes
  // for the map views.
  EXPECT_TRUE(group->InitGroup());
  EXPECT_TRUE(group->IsProjectInit());
  EXPECT_FALSE(group->GroupSettingExists("HF.Algorithm"));
  std::string palette;
  EXPECT_TRUE(group->GetSetting("MapViewOptions.HF.IndexedPalette", palette));
  EXPECT_EQ(palette, "Monochrome");
  EXPECT_TRUE(group->GetSetting("MapViewOptions.WS.IndexedPalette", palette));
  EXPECT_EQ(palette, "Thermal");
  EXPECT_TRUE(group->GetSetting("MapViewOptions.SH.IndexedPalette", palette));
  EXPECT_EQ(palette, "InverseBoolean");
  // The palettes read above are nested under their dotted names, so at the top level they add up
  // to a single entry.
  EXPECT_EQ(group->GetSettingsList()->GetCount(), 1);  // only "MapViewOptions"
  group->SetSetting<std::string>("HF.Algorithm", "Perlin");
  EXPECT_TRUE(group->FreeGroup(true));
  EXPECT_FALSE(group->IsProjectInit());
  EXPECT_TRUE(group->GroupSettingExists("HF.Algorithm"));
  EXPECT_TRUE(group->InitGroup());
  EXPECT_TRUE(group->InitGroup());
  // Of the three InitGroup calls in this test only the last one meets an initialised project. The
  // settings present before the first two do not make a project count as not empty.
  EXPECT_EQ(rec.CountNotes("CMapGroup::InitGroup warning\r\nProject is not empty"), 1);
}

// A stage gets its number from its place in the list, and each advance marks the first unfinished
// one as done. After two advances of three, the flags read true, true, false.
TEST_F(MapGroupTest, StagesAreNamedByPositionAndAdvanceInOrder) {
  for (const char* stage : {"Cast shadows", "Bilinear lighting", "Finalising light map"})
    EXPECT_TRUE(group->AddCalcStage(stage));
  EXPECT_TRUE(group->AdvanceCalcStage());
  EXPECT_TRUE(group->AdvanceCalcStage());
  auto stages = group->GetCalcStages();
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[0], std::make_pair(std::string("1: Cast shadows"), true));
  EXPECT_EQ(stages[1], std::make_pair(std::string("2: Bilinear lighting"), true));
  EXPECT_EQ(stages[2], std::make_pair(std::string("3: Finalising light map"), false));
  rec.Clear();
  // Finishes the third stage, so that the next call has nothing left to advance.
  group->AdvanceCalcStage();
  EXPECT_TRUE(group->AdvanceCalcStage());  // all done: nothing changes, nothing said
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_FALSE(group->AddCalcStage(nullptr));
  EXPECT_FALSE(group->AddCalcStage(""));
  group->ClearCalcStages();
  EXPECT_TRUE(group->GetCalcStages().empty());
  EXPECT_TRUE(group->AdvanceCalcStage());  // the emptied list stays
  // Clearing leaves an empty list, which still counts as success. Only removing the list variable
  // itself makes advancing fail.
  group->GetGroupVarList()->DeleteItemA("Calc stages");
  EXPECT_FALSE(group->AdvanceCalcStage());
  EXPECT_EQ(rec.Errors(), Msgs({"CMapGroup::AddCalcStage error:\r\n - invalid string handle",
                                "CMapGroup::AddCalcStage error:\r\n - name string is empty",
                                "CMapGroup::AdvanceCalcStage error:\r\n - cannot get 'Calc stages' var list"}));
}

// After an abort the refused update must not leave 5 of 10 behind: count and maximum both read 0.
// A new progress run cannot be started either while the abort stands.
TEST_F(MapGroupTest, ProgressAfterAnAbortIsRefused) {
  EXPECT_TRUE(group->SetCalcProgress(3, 10));
  EXPECT_EQ(group->GetProgressCount(), 3);
  group->AbortCalc();
  EXPECT_FALSE(group->SetCalcProgress(5, 10));
  EXPECT_EQ(group->GetProgressCount(), 0);
  EXPECT_EQ(group->GetProgressMax(), 0);
  EXPECT_FALSE(group->StartCalcProgress("Light map", true, true));
}

TEST_F(MapGroupTest, ProgressGridMapKeptReplacedAndFreed) {
  rec.Clear();
  EXPECT_FALSE(group->ProgMapInit(10, 5, MAPTYPE_WORD, false, nullptr));
  EXPECT_EQ(rec.Errors(), Msgs({"CMapGroup::ProgMapInit error\r\n - invalid map type"}));
  CMapWrap* map = nullptr;
  ASSERT_TRUE(group->ProgMapInit2(10, 5, MAPTYPE_BYTE, false, &map));
  // A mark in the map, so that the second request can show whether it hands back old pixels.
  uint8_t v = 9;
  ASSERT_TRUE(map->SetPixel(2, 2, &v));
  CMapWrap* again = nullptr;
  // Same size and type: the same wrapper comes back, but emptied. v still holds 9 before the read,
  // so the 0 must come from the map.
  ASSERT_TRUE(group->ProgMapInit2(10, 5, MAPTYPE_BYTE, false, &again));
  EXPECT_EQ(again, map);
  ASSERT_TRUE(again->GetPixel(2, 2, &v));
  EXPECT_EQ(v, 0);
  // Another size or type sets the map up anew, here 20 wide and RGB instead of 10 wide and BYTE.
  ASSERT_TRUE(group->ProgMapInit2(20, 5, MAPTYPE_RGB, false, &again));
  EXPECT_EQ(again->GetWidth(), 20);
  EXPECT_EQ(again->GetMapType(), MAPTYPE_RGB);
  EXPECT_TRUE(group->HasProgressGridMap());
  // The window's drawing holds the map; freeing waits for it.
  CMapWrap* drawing = nullptr;
  ASSERT_TRUE(group->TakeProgressGridMap(&drawing));
  // The map has one holder at a time, so a second take fails until the first is released.
  EXPECT_FALSE(group->TakeProgressGridMap(&drawing));
  // Has to come before ProgMapFree, which waits for the holder; here that holder is this very
  // thread.
  CMapGroup::ReleaseProgressGridMap(drawing);
  group->ProgMapFree();
  EXPECT_FALSE(group->HasProgressGridMap());
  EXPECT_FALSE(group->GetGroupVarList()->ItemExistsA("ProgressGridMap"));
}

TEST_F(MapGroupTest, ProjectPathDocumentAndRecentFiles) {
  CDocStub doc;
  SetHostUi(&doc);
  EXPECT_FALSE(group->SetProjectPath("/data/alps/alps.txt"));
  EXPECT_TRUE(rec.HasError("CMapGroup::SetProjectPath error:\r\n - invalid file extension"));
  EXPECT_FALSE(group->HasProjectPath());
  // Without a project path there is no name to pass to the document.
  EXPECT_FALSE(group->UpdateDocName());
  EXPECT_TRUE(group->SetProjectPath("/data/one/alps.proj"));
  EXPECT_TRUE(group->SetProjectPath("/data/b/base.proj"));
  // The extension is compared without regard to case. The recent-file key is the file name without
  // folder and extension, so this path replaces the one of /data/one/alps.proj: three accepted
  // paths leave two entries, alps in front of base.
  EXPECT_TRUE(group->SetProjectPath("/data/two/alps.PROJ"));
  EXPECT_EQ(group->GetProjectPath(), "/data/two/alps.PROJ");
  EXPECT_EQ(group->GetProjectPathNoExt(), "/data/two/alps");
  CVarList* mru = nullptr;
  {
    // The recent-file list is read under the settings lock, and the enclosing block releases it
    // before the project is called again.
    std::lock_guard lock(fx.Settings().GetLock());
    mru = fx.Settings().AppVarList.FindData<CVarList>("MRU");
    ASSERT_NE(mru, nullptr);
    ASSERT_EQ(mru->GetCount(), 2);
    EXPECT_EQ(mru->At(0)->GetName(), "alps");
    EXPECT_EQ(*mru->At(0)->As<std::string>(), "/data/two/alps.PROJ");
  }
  EXPECT_TRUE(group->UpdateDocName());
  EXPECT_EQ(doc.path, "/data/two/alps.PROJ");
  EXPECT_TRUE(doc.addedToMRU);
  // The title is the file name as given, with its extension and the capitals in it.
  EXPECT_EQ(doc.title, "alps.PROJ");
  group->SetUntitled();
  EXPECT_FALSE(group->HasProjectPath());
  EXPECT_EQ(doc.title, "Untitled");
  // The stub is a local object, so the host pointer has to go back to the fixture's view before
  // doc is destroyed.
  SetHostUi(&view);
}

// New entries go to the front of the recent-file list; an existing key
// moves there.
TEST_F(MapGroupTest, RecentFilesNewestFirst) {
  ASSERT_TRUE(group->SetProjectPath("/x/c.proj"));
  ASSERT_TRUE(group->SetProjectPath("/x/z.proj"));
  std::lock_guard<std::recursive_mutex> lock(fx.Settings().GetLock());
  const CVarList* list = fx.Settings().AppVarList.FindData<CVarList>("MRU");
  ASSERT_NE(list, nullptr);
  // Only the two front entries matter, so the test does not depend on the list having been empty
  // before.
  ASSERT_GE(list->GetCount(), 2);
  EXPECT_EQ(list->At(0)->GetName(), "z");
  EXPECT_EQ(list->At(1)->GetName(), "c");
  EXPECT_EQ(*list->At(1)->As<std::string>(), "/x/c.proj");
}

TEST_F(MapGroupTest, MapListHasTheTwelveLayers) {
  const std::pair<const char*, int> maps[] = {{"DM", MAPTYPE_DM},   {"HF", MAPTYPE_HF},      {"WM", MAPTYPE_WM},
                                              {"WS", MAPTYPE_HF},   {"AuxWM", 52},           {"AM", MAPTYPE_AM},
                                              {"VM", MAPTYPE_WORD}, {"TN", MAPTYPE_TN},      {"SH", MAPTYPE_BYTE},
                                              {"LM", MAPTYPE_RGB},  {"SpecLM", MAPTYPE_RGB}, {"TX", MAPTYPE_RGB}};
  for (const auto& [name, type] : maps) {
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetMap(name, &map)) << name;
    // A layer knows its type before it has any pixels, which is why this can be checked on maps
    // that are not initialised.
    EXPECT_EQ(map->GetNominalMapType(), type) << name;
    EXPECT_FALSE(map->IsInit());
  }
}

// Adds a helper that brings a layer into a known state before a pass runs over the project.
class MapPassesTest : public ProjectTest {
 protected:
  CMapWrap* Init(const char* name, int n, int type, float scale, bool saved) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetMap(name, &map));
    EXPECT_TRUE(map->InitMap(n, n, type, scale, false));
    // The flags are set after InitMap, so the test decides what they say. With IsModified cleared,
    // finding it set later means that the pass under test did it.
    map->SetMapFlag(MAPFLAG_IsSaved, saved);
    map->SetMapFlag(MAPFLAG_IsModified, false);
    return map;
  }
};

// The maps cover the same ground, so a layer's scale is the heightfield's scale times heightfield
// width over layer width. For TN that is 10 * 100 / 50 = 20.
TEST_F(MapPassesTest, ScalesFollowTheHeightfieldWithTheOnePercentThreshold) {
  group->SetSetting<float>("HF.HorizScale", 10.0f);
  CMapWrap* hf = Init("HF", 100, MAPTYPE_HF, 10.0f, true);
  CMapWrap* small = Init("WM", 100, MAPTYPE_WM, 10.05f, true);  // 0.5 %: silent
  CMapWrap* large = Init("AM", 100, MAPTYPE_AM, 11.0f, true);   // 9 %: saved flat map modified
  CMapWrap* unsaved = Init("TN", 50, MAPTYPE_TN, 5.0f, false);  // half the size: 20 m
  group->FixMapScales();
  EXPECT_FLOAT_EQ(small->GetHorizScale(), 10.0f);
  // Below one percent the scale is still corrected, but the map is neither marked nor mentioned in
  // the log.
  EXPECT_FALSE(small->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FLOAT_EQ(large->GetHorizScale(), 10.0f);
  EXPECT_TRUE(large->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FLOAT_EQ(unsaved->GetHorizScale(), 20.0f);
  // This one jumps from 5 to 20, yet stays unmarked: the mark is for maps that have a saved state
  // to differ from.
  EXPECT_FALSE(unsaved->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(rec.HasLog("Setting horiz scale of 'AM' to 10.000000m (was 11.000000)"));
  EXPECT_FALSE(rec.HasLog("Setting horiz scale of 'WM'"));
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 10.0f);
}

// When the setting and the heightfield disagree, the setting wins. The heightfield was saved with
// 10, so taking 20 marks it as modified.
TEST_F(MapPassesTest, HeightfieldTakesTheSettingScale) {
  group->SetSetting<float>("HF.HorizScale", 20.0f);
  CMapWrap* hf = Init("HF", 64, MAPTYPE_HF, 10.0f, true);
  group->FixMapScales();
  EXPECT_FLOAT_EQ(hf->GetHorizScale(), 20.0f);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
}

TEST_F(MapPassesTest, NothingToGoByChangesNothing) {
  group->FixMapScales();  // no setting, no heightfield
  EXPECT_EQ(group->GetCurTileSizeDM(), -1);
  CMapWrap* hf = Init("HF", 64, MAPTYPE_HF, 7.0f, true);
  // An invalid heightfield does not serve as a reference. If it did, WM would become 7 * 64 / 32 =
  // 14; instead it keeps 3, and the project's scale stays at its default of 10, not 7.
  hf->SetMapFlag(MAPFLAG_IsInvalid, true);
  CMapWrap* wm = Init("WM", 32, MAPTYPE_WM, 3.0f, true);
  group->FixMapScales();
  EXPECT_FLOAT_EQ(wm->GetHorizScale(), 3.0f);
  EXPECT_FALSE(wm->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 10.0f);
}

TEST_F(MapPassesTest, TileSizeFromTheAlgorithmIgnoringCaseOrFromTheDesignMap) {
  group->SetSetting<float>("HF.HorizScale", 10.0f);
  // The tile size is taken from the number at the end of the algorithm name, 32, although the name
  // is all in lower case.
  group->SetSetting<std::string>("HF.Algorithm", "inflatedm32");
  Init("HF", 64, MAPTYPE_HF, 10.0f, false);
  group->FixMapScales();
  EXPECT_EQ(group->GetCurTileSizeDM(), 32);
  // An initialised design map takes precedence over the name: 64 heightfield pixels over 16 design
  // map pixels give tiles of 4.
  Init("DM", 16, MAPTYPE_DM, 1.0f, false);
  group->FixMapScales();
  EXPECT_EQ(group->GetCurTileSizeDM(), 4);
}

TEST_F(MapPassesTest, WrapFlagsFollowTheSetting) {
  CMapWrap* hf = Init("HF", 16, MAPTYPE_HF, 10.0f, false);
  group->FixWrapFlags();
  // Without the setting the pass has no value to apply, so it leaves a log line and changes no
  // map.
  EXPECT_TRUE(rec.HasLog(" - flag not found, exiting without changes"));
  group->SetSetting<bool>("WrapFlag", true);
  group->FixWrapFlags();
  EXPECT_TRUE(hf->GetWrapFlag());
  EXPECT_TRUE(rec.HasLog("Setting wrap flag of 'HF' to true"));
}

TEST_F(MapPassesTest, ChangeTestAndFree) {
  EXPECT_FALSE(group->IsModified());
  CMapWrap* hf = Init("HF", 16, MAPTYPE_HF, 10.0f, false);
  // Init cleared IsModified, so it is the missing saved flag alone that makes the project count as
  // changed.
  EXPECT_TRUE(group->IsModified());
  EXPECT_TRUE(rec.HasLog(" - 'HF' (changed)"));
  hf->SetMapFlag(MAPFLAG_IsSaved, true);
  EXPECT_FALSE(group->IsModified());
  EXPECT_TRUE(rec.HasLog(" - 'HF' (not changed)"));
  EXPECT_TRUE(rec.HasLog(" - 'DM' (not initialised)"));
  group->SetSetting<int32_t>("HF.nx", 16);
  // Freeing empties the map and drops its saved flag, but the layer keeps its nominal type and the
  // project its settings.
  EXPECT_TRUE(group->FreeGroup(true));
  EXPECT_FALSE(hf->IsInit());
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(hf->GetNominalMapType(), MAPTYPE_HF);
  EXPECT_TRUE(group->GroupSettingExists("HF.nx"));
}

// Saved mosaics take the new scale but are never marked changed: their
// tiles carry the scale themselves.
class MapPassesMosaicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    group = CreateProjectObject();
    ASSERT_NE(group, nullptr);
  }
  // Runs before the members are destroyed, so the project and its mosaics are gone before mfx,
  // which supplied their folders and tile format.
  void TearDown() override { DeleteProjectObject(group); }
  // The mosaic counterpart of Init: a square map in tiles of 16, always marked saved and
  // unmodified, with its master file in a folder of its own.
  CMapWrap* Mosaic(const char* name, int n, int type, float scale) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetMap(name, &map));
    const std::string master = mfx.Dir(name) + "/" + name + ".mmf";
    EXPECT_TRUE(map->InitMosaic(n, n, 16, type, name, master.c_str(), mfx.Format(type), scale, false, false));
    map->SetMapFlag(MAPFLAG_IsSaved, true);
    map->SetMapFlag(MAPFLAG_IsModified, false);
    return map;
  }
  CMosaicFixture mfx;
  CReportRecorder rec;
  CMapGroup* group = nullptr;
};

TEST_F(MapPassesMosaicTest, SavedMosaicsTakeTheScaleWithoutBeingMarkedChanged) {
  group->SetSetting<float>("HF.HorizScale", 20.0f);
  CMapWrap* hf = Mosaic("HF", 64, MAPTYPE_HF, 10.0f);
  CMapWrap* am = Mosaic("AM", 32, MAPTYPE_AM, 12.0f);
  // A flat map beside the mosaics for contrast: equally saved and equally rescaled, it does get
  // marked.
  CMapWrap* flat = nullptr;
  ASSERT_TRUE(GetMap("TN", &flat));
  ASSERT_TRUE(flat->InitMap(64, 64, MAPTYPE_TN, 5.0f, false));
  flat->SetMapFlag(MAPFLAG_IsSaved, true);
  flat->SetMapFlag(MAPFLAG_IsModified, false);
  group->FixMapScales();
  EXPECT_FLOAT_EQ(hf->GetHorizScale(), 20.0f);
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
  // Half the heightfield's width, so twice its new scale: 20 * 64 / 32 = 40.
  EXPECT_FLOAT_EQ(am->GetHorizScale(), 40.0f);
  EXPECT_FALSE(am->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(rec.HasLog("Setting horiz scale of 'AM' to 40.000000m (was 12.000000)"));
  EXPECT_FLOAT_EQ(flat->GetHorizScale(), 20.0f);
  EXPECT_TRUE(flat->GetMapFlag(MAPFLAG_IsModified));
}

// The free functions work on the application's current project, so they reach the same object as
// group.
TEST_F(MapGroupTest, ApplicationAccessors) {
  CMapGroup* got = nullptr;
  EXPECT_TRUE(GetMapGroup(&got));
  EXPECT_EQ(got, group);
  int32_t v = 3;
  EXPECT_TRUE(SetGroupSetting("A.b", VarID_int, &v));
  EXPECT_TRUE(group->GroupSettingExists("A.b"));
  // Destroys the project, so group must not be used from here on. Both accessors have to report
  // failure now that there is no project to reach.
  fx.FreeProjectObject();
  EXPECT_FALSE(GetMapGroup(&got));
  EXPECT_FALSE(SetGroupSetting("A.b", VarID_int, &v));
}

}  // namespace
}  // namespace vorn
