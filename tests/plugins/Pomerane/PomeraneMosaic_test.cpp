// The mosaic recipes: swaps, paths, the hand-over between the twins, the
// saves after success and the failures of a mosaic run.
#include <gtest/gtest.h>

#include <algorithm>

#include "PomeraneFixture.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapTypes.h"
#include "platform/MsgBox.h"
#include "plugins/Pomerane/PomeraneCalls.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn::test {
namespace {

using Strings = std::vector<std::string>;

// Gives the project what a mosaic run asks for: a heightfield format, a project path, the mosaic
// flag and a tile size, with a 2 x 2 design map to start from. A run without the path or the tile
// size is refused, as a test below shows.
class PomeraneMosaicTest : public PomeraneTest {
 public:
  void SetUp() override {
    PomeraneTest::SetUp();
    ASSERT_TRUE(fmt.Install());
    CVar* format = fmt.AddFormat("HF", MAPTYPE_HF, "tfm");
    ASSERT_NE(format, nullptr);
    format->As<CFileConfig>()->Default = true;
    ASSERT_TRUE(host.Project()->SetProjectPath(ProjectFile().c_str()));
    SetSetting("HF.MosaicFlag", true);
    SetSetting("HF.MosaicSize", int32_t{64});
    MakeDM(2, 2, true);
    rec.Clear();
  }
  std::string ProjectFile() const { return host.Root() + "/proj/World.proj"; }
  // Path of a swap mosaic: n = 1 gives HF/Swap1/SwapHF1 under the temporary folder. It reads
  // Fakes() when called, so tempDir must be set by then.
  std::string Swap(int n) const {
    return Fakes().tempDir + "/HF/Swap" + std::to_string(n) + "/SwapHF" + std::to_string(n);
  }
  Strings Inflations() const {
    Strings out;
    for (const std::string& c : Passes())
      if (c.rfind("InflateMosaic(", 0) == 0) out.push_back(c);
    return out;
  }

  CTestFormatProvider fmt;
};

// Each inflation reads the map the one before wrote, so the two swaps take turns: HF to S1, S1 to
// S2, S2 to S1, S1 to S2, and S2 back to HF. Source and target are thus different maps in all five
// calls.
TEST_F(PomeraneMosaicTest, Pomerane32MInflatesThroughTheTwoSwapsIntoTheHeightfield) {
  bool value = false;
  ASSERT_TRUE(Run("Pomerane32M", &value));
  EXPECT_TRUE(value);
  const std::string hfPath = host.Root() + "/proj/HF/World_HF";
  EXPECT_EQ(Inflations(), (Strings{
                              "InflateMosaic(HF,S1," + Swap(1) + ",,64,F,DM,1,1)",
                              "InflateMosaic(S1,S2," + Swap(2) + ",,64,F,DM,1,1)",
                              "InflateMosaic(S2,S1," + Swap(1) + ",,64,F,DM,1,1)",
                              "InflateMosaic(S1,S2," + Swap(2) + ",,64,F,DM,1,0.75)",
                              "InflateMosaic(S2,HF," + hfPath + ",HF,64,F,DM,1,0.5)",
                          }));
  // The other passes work on the map the latest inflation wrote; the first
  // channel pass uses 10 here.
  const Strings passes = Passes();
  // The indexes count all passes, inflations included: 0 is the peak pass, 1 the inflation into
  // S1, so 2 works on S1. The volcano at 10 precedes the mountain at 11, the reverse of the flat
  // Pomerane32.
  EXPECT_EQ(passes[0], "PeakPass(HF,DM)");
  EXPECT_EQ(passes[2], "ChannelPass(S1,DM,10,0,1,20,0.0099999998,0.2,true)");
  EXPECT_EQ(passes[10], "VolcanoPass(S2,DM)");
  EXPECT_EQ(passes[11], "MountainPass(S2,DM)");
  EXPECT_EQ(passes.back(), "FileOverlayPass(HF,DM)");
  EXPECT_EQ(CountLines("calcman.AddCalcStage "), 17);
  EXPECT_EQ(CountLines("calcman.AdvanceCalcStage"), 17);
  const Strings lines = Lines();
  // A mosaic run ends with its own saves, the map first and then the project file, where a flat
  // run ends with the operation flags.
  EXPECT_EQ(Strings(lines.end() - 2, lines.end()), (Strings{"project.AutoSaveMap \"HF\"", "project.SaveProjectFile"}));
  EXPECT_FALSE(rec.HasLog("Generating heightfield by Pomerane method"));
  CMapWrap* hf = Map("HF");
  EXPECT_TRUE(hf->GetMosaicFlag());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
}

// Skipped passes still count as stages: 16M without erosion makes 10 pass calls but advances 17
// stages. Its flat twin keeps two thermal passes in that case and so makes 12 calls.
TEST_F(PomeraneMosaicTest, StageCountsAndGatingOfTheMosaicRecipes) {
  struct SCase {
    const char* recipe;
    int stages;
    int passesWithoutErosion;
  };
  // Without erosion bytes every channel and thermal pass is skipped, 16M's too.
  for (const SCase& c : {SCase{"Pomerane16M", 17, 10}, SCase{"Pomerane32M", 17, 11}, SCase{"Pomerane64M", 19, 12},
                         SCase{"Pomerane128M", 23, 13}})
    for (bool erosion : {true, false}) {
      SCOPED_TRACE(std::string(c.recipe) + (erosion ? " with erosion" : " without"));
      Fakes().calls.clear();
      Map("HF")->FreeMap(true);
      MakeDM(2, 2, erosion);
      ASSERT_TRUE(Run(c.recipe));
      EXPECT_EQ(CountLines("calcman.AddCalcStage "), c.stages);
      EXPECT_EQ(CountLines("calcman.AdvanceCalcStage"), c.stages);
      if (!erosion) {
        EXPECT_EQ(int(Passes().size()), c.passesWithoutErosion);
      }
    }
}

TEST_F(PomeraneMosaicTest, Pomerane16MRunsTheVolcanoUnderApplyMountains) {
  ASSERT_TRUE(Run("Pomerane16M"));
  const Strings passes = Passes();
  const auto volcano = std::find(passes.begin(), passes.end(), "VolcanoPass(S1,DM)");
  ASSERT_NE(volcano, passes.end());
  EXPECT_EQ(*(volcano + 1), "MountainPass(S1,DM)");
}

// HF.MosaicFlag decides which kind of run takes place, not the name called: either twin must give
// the same trace under the same flag.
TEST_F(PomeraneMosaicTest, TheTwinsHandOverByTheMosaicFlag) {
  ASSERT_TRUE(Run("Pomerane64M"));
  const auto mosaicTrace = Fakes().calls;
  // A full reset rather than a cleared call list, because the labels S1 and S2 go by first
  // appearance in others. Swap maps at new addresses would otherwise read S3 and S4 and the traces
  // would differ. The reset empties tempDir too, so it is set again before the run.
  Fakes() = [] {
    SPomeraneFakes f;
    return f;
  }();
  Fakes().tempDir = host.Root() + "/temp";
  Map("HF")->FreeMap(true);
  ASSERT_TRUE(Run("Pomerane64"));
  EXPECT_EQ(Fakes().calls, mosaicTrace);

  SetSetting("HF.MosaicFlag", false);
  Fakes().calls.clear();
  Map("HF")->FreeMap(true);
  ASSERT_TRUE(Run("Pomerane16"));
  const auto flatTrace = Fakes().calls;
  Fakes().calls.clear();
  Map("HF")->FreeMap(true);
  ASSERT_TRUE(Run("Pomerane16M"));
  EXPECT_EQ(Fakes().calls, flatTrace);
  EXPECT_FALSE(Map("HF")->GetMosaicFlag());
}

TEST_F(PomeraneMosaicTest, RefusedMosaicRunsChangeNothing) {
  struct SCase {
    const char* name;
    void (*arrange)(PomeraneMosaicTest&);
    const char* error;
    const char* box;
  };
  const SCase cases[] = {
      {"tile size missing",
       [](PomeraneMosaicTest& t) { t.host.Project()->GetSettingsList()->DeleteItemA("HF.MosaicSize"); },
       "Pomerane::Pomerane32M error:\r\nCannot get 'MosaicSize' setting", ""},
      {"no temporary folder", [](PomeraneMosaicTest&) { Fakes().tempDir.clear(); },
       "Pomerane::Pomerane32M error:\r\nCannot get temporary folder", ""},
      {"save-as cancelled", [](PomeraneMosaicTest& t) { ASSERT_TRUE(t.host.Project()->SetProjectPath(nullptr)); }, "",
       "Calculation aborted"},
  };
  // Each round first restores what an earlier case took away (tile size, temporary folder, project
  // path), then arranges its own fault. A new case that spoils something else needs its restoring
  // line here.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes().calls.clear();
    Fakes().tempDir = host.Root() + "/temp";
    Fakes().boxes.clear();
    SetSetting("HF.MosaicSize", int32_t{64});
    ASSERT_TRUE(host.Project()->SetProjectPath(ProjectFile().c_str()));
    Map("HF")->FreeMap(true);
    // A mark the refused run must not touch: a successful Pomerane32 sets this scale to HorizScale
    // times 32.
    ASSERT_TRUE(host.Project()->SetCurHorizScaleHF(3.0f));
    c.arrange(*this);
    rec.Clear();
    bool value = true;
    EXPECT_FALSE(Run("Pomerane32M", &value));
    EXPECT_FALSE(value);
    if (*c.error) {
      EXPECT_EQ(rec.Errors(), Msgs{c.error});
    }
    if (*c.box) {
      EXPECT_EQ(Fakes().boxes, Strings{c.box});
    }
    EXPECT_EQ(host.Project()->GetCurHorizScaleHF(), 3.0f);
    EXPECT_TRUE(Passes().empty());
    EXPECT_EQ(CountLines("calcman.AddCalcStage"), 0);
    EXPECT_FALSE(Map("HF")->IsInit());
  }
}

TEST_F(PomeraneMosaicTest, AFailingFirstInflationFreesTheHeightfield) {
  Fakes().failPass = 2;  // PeakPass, then Inflate (1)
  bool value = true;
  EXPECT_FALSE(Run("Pomerane32M", &value));
  EXPECT_FALSE(value);
  EXPECT_EQ(Passes().size(), 2u);
  // Only two passes were called, yet all 17 stages are advanced, so the stage count still reaches
  // its end after a failure.
  EXPECT_EQ(CountLines("calcman.AdvanceCalcStage"), 17);
  EXPECT_TRUE(rec.HasError("Pomerane::Pomerane32M error:\r\nAn operation has failed"));
  EXPECT_FALSE(Map("HF")->IsInit());
  EXPECT_EQ(CountLines("project.AutoSaveMap"), 0);
  EXPECT_EQ(CountLines("project.SaveProjectFile"), 0);
}

// A failed project save does not fail the recipe: it answers true and the heightfield stays ready.
// IsModified remains set, so the map still counts as unsaved.
TEST_F(PomeraneMosaicTest, AFailedSaveIsReportedAndLeavesTheHeightfieldToBeSaved) {
  Fakes().failingLines = {"project.SaveProjectFile"};
  bool value = false;
  EXPECT_TRUE(Run("Pomerane16M", &value));
  EXPECT_TRUE(value);
  EXPECT_EQ(rec.Errors(), Msgs{"Pomerane::Pomerane16M error:\r\nCannot save project file"});
  EXPECT_TRUE(Map("HF")->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(Map("HF")->GetMapFlag(MAPFLAG_IsReady));
}

TEST_F(PomeraneMosaicTest, AnInflateArgumentThatCannotBeSetIsReportedByIndex) {
  // calc.HF.InflateMosaic registered again with a seventh argument that
  // takes no handle.
  CVarList* list = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&list));
  ASSERT_TRUE(list->DeleteItemA("calc.HF.InflateMosaic"));
  constexpr VarTypeID H = VarID_hvar, N = VarID_int, F = VarID_float, S = VarID_string;
  // Arguments are numbered from 0: hSrc 0, hDest 1, FileName 2, MapName 3, TileSize 4, hFormat 5,
  // hDM 6. Declaring hDM as a list instead of a handle makes exactly number 6 fail.
  ASSERT_TRUE(RegisterQevFunc([](CVar*, CVar*) { return true; }, "calc.HF.InflateMosaic", VarID_bool,
                              std::vector<QevArg>{{H, "hSrc"},
                                                  {H, "hDest"},
                                                  {S, "FileName"},
                                                  {S, "MapName"},
                                                  {N, "TileSize"},
                                                  {H, "hFormat"},
                                                  {VarID_varlist, "hDM"},
                                                  {N, "nLevels"},
                                                  {F, "FractalFactor"}}));
  int dummy = 0;
  // The registered function itself answers true, so the false here comes from filling the
  // arguments. The null map name and null format pass, as the only error names argument 6.
  EXPECT_FALSE(pomerane::qCalcHF_InflateMosaic(&dummy, &dummy, "a", nullptr, 64, nullptr, &dummy, 1, 1.0f));
  EXPECT_EQ(rec.Errors(), Msgs{"qCalcHF_InflateMosaic error:\r\n - cannot set argument 6"});
}

}  // namespace
}  // namespace vorn::test
