// The recipes' call sequences with recording stand-ins of the passes, the
// one-line commands, and the failures of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "PomeraneFixture.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "platform/MsgBox.h"
#include "plugins/Pomerane/PomeraneCalls.h"
#include "plugins/Pomerane/PomeraneRecipes.h"

namespace vorn::test {
namespace {

using Strings = std::vector<std::string>;

// Runs of blanks count as one separator, so the strings below may be broken between any two names
// as long as one blank stays at the break.
Strings Split(const std::string& text) {
  std::istringstream in(text);
  Strings out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The pass names only: "Inflate(HF,DM,1,1)" -> "Inflate".
Strings Names(const Strings& calls) {
  Strings out;
  // A call without a bracket is kept whole, because find gives npos and substr then takes
  // everything.
  for (const std::string& c : calls) out.push_back(c.substr(0, c.find('(')));
  return out;
}

using PomeraneRecipeTest = PomeraneTest;

// ---- Pass sequences ---------------------------------------------------------

constexpr const char* kI = "Inflate";
// One stage number serves both sequences, since a skipped pass still advances its stage. It need
// not equal the number of names: Pomerane128 has 24 names with erosion but 23 stages.
struct SSequenceCase {
  const char* recipe;
  const char* withErosion;     // pass names, blank-separated
  const char* withoutErosion;  // the same when the design map has no erosion byte
  int stages;
};

// The number of Inflate entries gives the enlargement: 4, 5, 6 and 7 inflations for 16, 32, 64 and
// 128, each doubling the side. Without erosion bytes the channel and thermal passes go, except
// that Pomerane16 keeps its second and third thermal pass.
const SSequenceCase kSequences[] = {
    {"Pomerane16",
     "PeakPass Inflate ChannelPass ThermalPass Inflate ChannelPass ThermalPass Inflate MountainPass VolcanoPass "
     "ChannelPass ThermalPass Inflate PlateauPass TerracePass ChannelPass FileOverlayPass",
     "PeakPass Inflate Inflate ThermalPass Inflate MountainPass VolcanoPass ThermalPass Inflate PlateauPass "
     "TerracePass FileOverlayPass",
     17},
    {"Pomerane32",
     "PeakPass Inflate ChannelPass ThermalPass Inflate ChannelPass ThermalPass Inflate ChannelPass Inflate "
     "MountainPass VolcanoPass ChannelPass Inflate PlateauPass TerracePass ChannelPass FileOverlayPass",
     "PeakPass Inflate Inflate Inflate Inflate MountainPass VolcanoPass Inflate PlateauPass TerracePass "
     "FileOverlayPass",
     18},
    {"Pomerane64",
     "Inflate PeakPass Inflate ChannelPass ThermalPass Inflate ChannelPass ThermalPass Inflate ChannelPass "
     "ThermalPass Inflate MountainPass VolcanoPass ChannelPass Inflate PlateauPass TerracePass ChannelPass "
     "FileOverlayPass",
     "Inflate PeakPass Inflate Inflate Inflate Inflate MountainPass VolcanoPass Inflate PlateauPass TerracePass "
     "FileOverlayPass",
     20},
    {"Pomerane128",
     "Inflate ChannelPass ThermalPass Inflate ChannelPass ThermalPass PeakPass Inflate ChannelPass ThermalPass "
     "Inflate ChannelPass ThermalPass Inflate ChannelPass Inflate TerracePass MountainPass VolcanoPass ChannelPass "
     "Inflate PlateauPass ChannelPass FileOverlayPass",
     "Inflate Inflate PeakPass Inflate Inflate Inflate Inflate TerracePass MountainPass VolcanoPass Inflate "
     "PlateauPass FileOverlayPass",
     23},
};

TEST_F(PomeraneRecipeTest, FlatRecipesRunTheirPassesInOrderAndAdvanceEveryStageOnce) {
  for (const SSequenceCase& c : kSequences)
    for (bool erosion : {true, false}) {
      SCOPED_TRACE(std::string(c.recipe) + (erosion ? " with erosion" : " without erosion"));
      Fakes().calls.clear();
      // The heightfield the last round made is freed, since one that is present brings up the
      // overwrite question.
      Map("HF")->FreeMap(true);
      MakeDM(2, 2, erosion);
      bool value = false;
      ASSERT_TRUE(Run(c.recipe, &value));
      EXPECT_TRUE(value);
      EXPECT_EQ(Names(Passes()), Split(erosion ? c.withErosion : c.withoutErosion));
      EXPECT_EQ(CountLines("calcman.AddCalcStage "), c.stages);
      EXPECT_EQ(CountLines("calcman.AdvanceCalcStage"), c.stages);
      // Every stage is registered before the first pass runs.
      const auto& calls = Fakes().calls;
      // rfind with position 0 gives 0 for a script line and npos for anything else. Read as a
      // bool, that is true for the first entry that is not a script line, which is the first pass.
      const auto firstPass = std::find_if(calls.begin(), calls.end(), [](auto& s) { return s.rfind("qta:", 0); });
      EXPECT_EQ(std::count_if(calls.begin(), firstPass, [](auto& s) { return s.rfind("qta:calcman.AddCalc", 0) == 0; }),
                c.stages);
    }
}

TEST_F(PomeraneRecipeTest, Pomerane16PassesItsParametersAndTheArctangentThreshold) {
  MakeDM(1, 1, true);
  ASSERT_TRUE(Run("Pomerane16"));
  // The numbers read as floats written with eight significant digits: 0.05 becomes 0.050000001 and
  // 0.01 becomes 0.0099999998, while 0.02 stays short. A changed parameter or a different print
  // width breaks these lines.
  EXPECT_EQ(Passes(), (Strings{
                          "PeakPass(HF,DM)",
                          "Inflate(HF,DM,1,1)",
                          "ChannelPass(HF,DM,20,0,2,10,0.02,0.2,true)",
                          "ThermalPass(HF,DM,5,0,3,0.050000001,0.33584237)",
                          "Inflate(HF,DM,1,0.75)",
                          "ChannelPass(HF,DM,5,-1,1,10,0.02,0.2,true)",
                          "ThermalPass(HF,DM,2,0,5,0.02,0.33584237)",
                          "Inflate(HF,DM,1,0.5)",
                          "MountainPass(HF,DM)",
                          "VolcanoPass(HF,DM)",
                          "ChannelPass(HF,DM,5,-1,2,10,0.02,0.2,true)",
                          "ThermalPass(HF,DM,1,-1,5,0.0099999998,0.33584237)",
                          "Inflate(HF,DM,1,0.5)",
                          "PlateauPass(HF,DM)",
                          "TerracePass(HF,DM)",
                          "ChannelPass(HF,DM,10,-2,2,5,0.02,0.2,false)",
                          "FileOverlayPass(HF,DM)",
                      }));
  // Compared for exact equality, so the function must yield this very float, the one the thermal
  // passes above receive as their last argument.
  EXPECT_EQ(pomerane::GradThreshold(), 0.33584237f);
  EXPECT_TRUE(rec.HasLog("Generating heightfield by Pomerane method"));
}

TEST_F(PomeraneRecipeTest, OneLineCommandsAreBuiltByteForByte) {
  MakeDM(1, 1, false);
  ASSERT_TRUE(Run("Pomerane16"));
  const Strings lines = Lines();
  EXPECT_EQ(lines.front(), "calcman.AddCalcStage \"Peak roughening\"");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "calcman.AddCalcStage \"Inflate (1)\""), lines.end());
  // Completion: the operation flag, then the flags that follow.
  EXPECT_EQ(Strings(lines.end() - 2, lines.end()),
            (Strings{"project.SetOpFlag \"GenHF\" true", "project.DelOpsFollowing \"GenHF\""}));
  // No escaping: the name goes between the quotes as it is.
  Fakes().calls.clear();
  pomerane::qProj_AutoSaveMap("HF");
  pomerane::qCalcMan_AddCalcStage("a\"b");
  EXPECT_EQ(Lines(), (Strings{"project.AutoSaveMap \"HF\"", "calcman.AddCalcStage \"a\"b\""}));
}

// WM holds data and gets only the IsInvalid flag; its ready and modified flags stay as set here.
// WS holds none and must still hold none afterwards, so the run may not initialise a dependant
// just to invalidate it.
TEST_F(PomeraneRecipeTest, CompletionMarksTheHeightfieldAndInvalidatesOnlyExistingDependants) {
  MakeDM(2, 2, false);
  CMapWrap* wm = Map("WM");
  ASSERT_TRUE(wm->InitMap(4, 4, MAPTYPE_WM, 1.0f, false));
  wm->SetMapFlag(MAPFLAG_IsReady, true);
  wm->SetMapFlag(MAPFLAG_IsModified, false);
  ASSERT_FALSE(Map("WS")->IsInit());
  ASSERT_TRUE(Run("Pomerane16"));
  CMapWrap* hf = Map("HF");
  EXPECT_TRUE(hf->IsInitAs(MAPTYPE_HF));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  // A flat run does not save the map, so it stays modified; a mosaic run clears this flag after
  // its saves.
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_TRUE(wm->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_TRUE(wm->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(wm->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(Map("WS")->IsInit());
}

TEST_F(PomeraneRecipeTest, PrepareCopiesAltitudesAndSetsTheScalesAfterInit) {
  MakeDM(3, 2, false, -42);
  SetSetting("HF.HorizScale", 1.5f);
  ASSERT_TRUE(Run("Pomerane32"));
  CMapWrap* hf = Map("HF");
  ASSERT_EQ(hf->GetWidth(), 3);
  ASSERT_EQ(hf->GetHeight(), 2);
  float v = 0;
  ASSERT_TRUE(hf->GetPixel(2, 1, &v));
  EXPECT_EQ(v, -42.0f);
  // HorizScale 1.5 times the recipe's factor 32 gives 48.
  EXPECT_FLOAT_EQ(host.Project()->GetCurHorizScaleHF(), 48.0f);
}

// ---- Failures ---------------------------------------------------------------

TEST_F(PomeraneRecipeTest, APassFailingAtStageFiveSkipsTheRestAndFreesTheHeightfield) {
  MakeDM(2, 2, true);
  CMapWrap* wm = Map("WM");
  // Gives the flag check below something to test: dependants are invalidated on success only, so
  // after this failed run WM must not be marked.
  ASSERT_TRUE(wm->InitMap(4, 4, MAPTYPE_WM, 1.0f, false));
  Fakes().failPass = 5;  // Peak, Inflate, Channel, Thermal, then Inflate (2) at stage 5
  bool value = true;
  EXPECT_FALSE(Run("Pomerane16", &value));
  EXPECT_FALSE(value);
  EXPECT_EQ(Passes().size(), 5u);
  // Five passes ran, yet all 17 stages are advanced; the remaining twelve go by without their
  // passes.
  EXPECT_EQ(CountLines("calcman.AdvanceCalcStage"), 17);
  EXPECT_TRUE(rec.HasError("Pomerane::Pomerane16 error:\r\nAn operation has failed"));
  EXPECT_FALSE(Map("HF")->IsInit());
  EXPECT_FALSE(wm->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_EQ(CountLines("project.SetOpFlag"), 0);
  EXPECT_EQ(CountLines("project.DelOpsFollowing"), 0);
}

TEST_F(PomeraneRecipeTest, RefusedRunsLeaveHeightfieldScaleAndTileSizeAlone) {
  struct SCase {
    const char* name;
    const char* recipe;
    int dmType;
    bool dmInvalid;
    int boxAnswer;
    const char* error;  // reported, or "" for none
    const char* box;    // shown, or "" for none
  };
  // In the first two cases the box answer is OK and the run is refused all the same; only the
  // overwrite question depends on the answer. The first case also shows the order: a heightfield
  // is present, yet the only box is the one about the design map, so that check comes before the
  // overwrite question.
  const SCase cases[] = {
      {"design map invalid", "Pomerane16", MAPTYPE_DM, true, IDOK, "",
       "Design map data has been invalidated\r\nPlease re-calculate map before proceeding"},
      {"design map of another type", "Pomerane16", MAPTYPE_HF, false, IDOK,
       "Pomerane::PreparePomerane error:\r\nDesign map is not initialised", ""},
      {"overwrite cancelled", "Pomerane64", MAPTYPE_DM, false, IDCANCEL, "", "Overwrite existing heightfield?"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes().calls.clear();
    Fakes().boxes.clear();
    rec.Clear();
    Fakes().boxAnswer = c.boxAnswer;
    MakeDM(2, 2, true);
    // Puts a map of the wrong type in DM's place: it holds data, but the run must treat it as not
    // initialised.
    if (c.dmType != MAPTYPE_DM) {
      Map("DM")->FreeMap(true);
      ASSERT_TRUE(Map("DM")->InitMap(2, 2, c.dmType, 1.0f, false));
    }
    Map("DM")->SetMapFlag(MAPFLAG_IsInvalid, c.dmInvalid);
    CMapWrap* hf = Map("HF");
    hf->FreeMap(true);
    // Marks that a started run would change: 5 x 5 instead of the design map's 2 x 2, then scale 3
    // and tile size 4.
    ASSERT_TRUE(hf->InitMap(5, 5, MAPTYPE_HF, 7.0f, false));
    ASSERT_TRUE(host.Project()->SetCurHorizScaleHF(3.0f));
    ASSERT_TRUE(host.Project()->SetCurTileSizeDM(4));
    bool value = true;
    EXPECT_FALSE(Run(c.recipe, &value));
    EXPECT_FALSE(value);
    if (*c.error) {
      EXPECT_TRUE(rec.HasError(c.error));
    }
    if (*c.box) {
      EXPECT_EQ(Fakes().boxes, Strings{c.box});
    }
    EXPECT_TRUE(hf->IsInitAs(MAPTYPE_HF));
    EXPECT_EQ(hf->GetWidth(), 5);
    EXPECT_EQ(host.Project()->GetCurHorizScaleHF(), 3.0f);
    EXPECT_EQ(host.Project()->GetCurTileSizeDM(), 4);
    EXPECT_TRUE(Fakes().calls.empty()) << "no stage, no pass";
  }
}

TEST_F(PomeraneRecipeTest, AnEmptyDesignMapIsNotInitialised) {
  bool value = true;
  // MakeDM was not called, so DM holds no data. The message is the same as for a map of another
  // type.
  EXPECT_FALSE(Run("Pomerane16", &value));
  EXPECT_FALSE(value);
  EXPECT_EQ(rec.Errors(), Msgs{"Pomerane::PreparePomerane error:\r\nDesign map is not initialised"});
}

// ---- The one-line commands without the script plug-in -----------------------

TEST_F(PomeraneRecipeTest, WithoutTheScriptFunctionEveryOneLineCommandIsFalse) {
  CVarList* list = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&list));
  CVar* quenta = nullptr;
  ASSERT_TRUE(list->GetItemA("Quenta", &quenta));
  // Functions are grouped in one list per plug-in name. Emptying the Quenta list keeps the
  // plug-in's entry but removes RunScriptEx, so the wrappers meet a missing function, not a
  // missing plug-in.
  quenta->As<CVarList>()->DeleteAll();
  EXPECT_FALSE(pomerane::qCalcMan_AddCalcStage("Inflate (1)"));
  EXPECT_FALSE(pomerane::qCalcMan_AdvanceCalcStage());
  EXPECT_FALSE(pomerane::qProj_SaveProjectFile());
  EXPECT_FALSE(pomerane::qProj_AutoSaveMap("HF"));
  EXPECT_FALSE(pomerane::qProj_SetOpFlag("GenHF", true));
  EXPECT_FALSE(pomerane::qProj_DelOpsFollowing("GenHF"));
  EXPECT_FALSE(pomerane::qProj_SaveProjectAsUI());
  EXPECT_EQ(pomerane::qApp_GetTempDir(), "");
}

TEST_F(PomeraneRecipeTest, SettingsReadFromTheProjectList) {
  // 77 is a mark: a failed read must leave the caller's variable as it was, so a default put there
  // beforehand survives.
  int32_t size = 77;
  EXPECT_FALSE(pomerane::qProj_GetSetting("HF.NoSuchSetting", QEV_TYPE_INT, &size));
  EXPECT_EQ(size, 77);
  SetSetting("HF.MosaicSize", int32_t{256});
  EXPECT_TRUE(pomerane::qProj_GetSetting("HF.MosaicSize", QEV_TYPE_INT, &size));
  EXPECT_EQ(size, 256);
}

}  // namespace
}  // namespace vorn::test
