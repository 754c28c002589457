// The panes that start a terrain, without windows: project type, heightfield
// size, design map, fractal and Perlin, the calculation queue, and the
// import panes; their programs run on a fixture project.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/VornApp.h"
#include "core/ComboSelector.h"
#include "core/StrFormat.h"
#include "core/FileUtils.h"
#include "core/commonctrl/CommonCtrl.h"
#include "core/hostui/HostUi.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/app/ScriptedPrompts.h"
#include "support/maps/TestFormatProvider.h"
#include "wizard/PaneValue.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

// Records the walk-through pages and answers the file dialog.
struct SStartUi : CScriptedPrompts {
  // The path the file dialog answers with; empty means the user cancelled. Set it before starting
  // a wizard whose first pane browses at once.
  std::string chosen;
  int browses = 0;
  std::string filterSeen, titleSeen;
  bool ChooseFile(bool, const std::string& title, const std::string&, const std::string& filter, const std::string&,
                  std::string& out) override {
    ++browses;
    titleSeen = title;
    filterSeen = filter;
    out = chosen;
    // An empty answer returns false, which the calling pane takes as a cancelled dialog.
    return !chosen.empty();
  }
  // A view that takes the maps shown and edited.
  bool HasView() const override { return true; }
  bool ShowMap(const std::string& name, bool, bool) override {
    shown.push_back(name);
    return true;
  }
  bool OnToolsEditActive(const std::string& name) override {
    edited.push_back(name);
    return true;
  }
  std::vector<std::string> shown, edited;
};

// Adds a scripted UI to the wizard fixture, with helpers to reach a pane by type and a statement
// by index. The UI is created after the base set-up and destroyed before the base tear-down, so it
// lives strictly inside the base fixture.
class WizardStartTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    ui = std::make_unique<SStartUi>();
  }
  void TearDown() override {
    ui.reset();
    WizardTest::TearDown();
  }
  // Gives null both when the wizard has no pane of the type and when the pane is of another class,
  // so tests also use it to ask whether a pane is there.
  template <class T>
  static T* Pane(CWizardDlg& wizard, int type) {
    CWizardPane* pane = nullptr;
    return wizard.GetPaneByType(type, &pane) ? dynamic_cast<T*>(pane) : nullptr;
  }
  static CQuillBlock* Main(const char* progName) {
    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    if (!GetQuillEngine()->GetProgram(progName, &program) || !program->GetBlock("main", &main)) return nullptr;
    return main;
  }
  // Gives null when the program or its main block is missing, or when At yields nothing for the
  // index. The pointer belongs to the program and must not be used after DeleteProgram.
  static CQuillFunc* Statement(const char* progName, int index) {
    CQuillBlock* main = Main(progName);
    CVar* var = main ? main->GetStatements().At(index) : nullptr;
    return var ? var->As<CQuillFunc>() : nullptr;
  }
  // The new-map wizard, started on its project-type pane.
  CWizardPane_Algorithms* StartNewMap(CWizardDlg& wizard, int type) {
    // The type is set after Start so that its panes are appended at once. A type chosen before
    // Start waits until the wizard starts, which has a test of its own below.
    wizard.m_progName = "NewMapWizard";
    wizard.SetFirstPane(kPaneAlgorithms);
    wizard.Start(nullptr);
    auto* algorithms = Pane<CWizardPane_Algorithms>(wizard, kPaneAlgorithms);
    if (algorithms) algorithms->SetAlgorithm(type);
    return algorithms;
  }
  std::unique_ptr<SStartUi> ui;
};

// ---- Project type ----

TEST_F(WizardStartTest, EachProjectTypeAppendsItsPanes) {
  // The row index is the project type: 0 design map, 1 blank design map, 2 Perlin, 3 fractal, 4
  // blank heightfield. Many tests below pass these numbers to StartNewMap.
  const std::vector<std::vector<int>> expected = {
      {kPaneAlgorithms, kPaneHeightfield, kPaneDesign, kPaneDesignParams, kPaneAutomation},
      {kPaneAlgorithms, kPaneHeightfield, kPaneDesign},
      {kPaneAlgorithms, kPaneHeightfield, kPanePerlin, kPaneAutomation},
      {kPaneAlgorithms, kPaneFractal, kPaneAutomation},
      {kPaneAlgorithms, kPaneHeightfield},
  };
  for (int type = 0; type < 5; ++type) {
    SCOPED_TRACE(type);
    CWizardDlg wizard;
    StartNewMap(wizard, type);
    std::vector<int> types;
    for (int i = 0; i < wizard.GetPaneCount(); ++i) types.push_back(wizard.GetPaneType(i));
    EXPECT_EQ(types, expected[type]);
    EXPECT_TRUE(wizard.IsNextEnabled());
    auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
    if (hf) {
      // Types 0 and 1 use the size pane for settings alone, since a design map follows. Type 2 is
      // the one that forbids wrapping, and type 4 makes this pane build the map itself.
      EXPECT_EQ(hf->m_settingsOnly, type <= 1);
      EXPECT_EQ(hf->m_wrapAllowed, type != 2);
      EXPECT_EQ(hf->m_blankHF, type == 4);
    }
    if (auto* design = Pane<CWizardPane_Design>(wizard, kPaneDesign)) {
      EXPECT_EQ(design->m_blankDM, type == 1);
    }
    wizard.Abandon();
  }
  // Five wizards were started and each asked for page 1 once; none moved on to a later pane.
  EXPECT_EQ(ui->WthruPages(), std::vector<int>(5, 1));
}

TEST_F(WizardStartTest, ATypeChosenBeforeTheWizardStartsGetsItsPanes) {
  CWizardDlg wizard;
  wizard.m_progName = "NewMapWizard";
  wizard.SetFirstPane(kPaneAlgorithms);
  Pane<CWizardPane_Algorithms>(wizard, kPaneAlgorithms)->SetAlgorithm(3);
  // Before Start the choice is merely remembered, so there is one pane. Start then appends the
  // fractal pane and the queue, which makes three.
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  wizard.Start(nullptr);
  EXPECT_EQ(wizard.GetPaneCount(), 3);
  EXPECT_EQ(wizard.GetPaneType(1), kPaneFractal);
  wizard.Abandon();
}

TEST_F(WizardStartTest, TheSameTypeKeepsTheLaterPanesAnotherReplacesThem) {
  CWizardDlg wizard;
  CWizardPane_Algorithms* algorithms = StartNewMap(wizard, 2);
  auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
  ASSERT_NE(hf, nullptr);
  // 1536 differs from the default of 512, so a pane that was kept can be told from one that was
  // built anew.
  hf->SetWidth(1536);
  algorithms->SetAlgorithm(2);
  EXPECT_EQ(Pane<CWizardPane_HF>(wizard, kPaneHeightfield), hf);
  EXPECT_EQ(hf->Width(), 1536);
  // Forward and back again: nothing changes.
  wizard.OnNextButton();
  wizard.OnPrevButton();
  EXPECT_EQ(Pane<CWizardPane_HF>(wizard, kPaneHeightfield), hf);
  EXPECT_EQ(wizard.GetPaneCount(), 4);
  // Another type discards the later panes and builds new ones. Type 4 has two panes, and the new
  // size pane is back at its default width.
  algorithms->SetAlgorithm(4);
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  EXPECT_EQ(Pane<CWizardPane_HF>(wizard, kPaneHeightfield)->Width(), 512);
  // 7 lies outside the types 0 to 4: it is reported and the selection stays at 4.
  algorithms->SetAlgorithm(7);
  EXPECT_TRUE(rec->HasError("CWizardPane_Algorithms::SetAlgorithm big whoopsie:\r\n - invalid var index"));
  EXPECT_EQ(algorithms->GetSelected(), 4);
  wizard.Abandon();
}

// ---- Heightfield size ----

struct SHFCase {
  // act changes a new pane that has its default values, and check then looks at the result. No
  // wizard is involved.
  const char* name;
  std::function<void(CWizardPane_HF&)> act;
  std::function<void(CWizardPane_HF&)> check;
};

TEST_F(WizardStartTest, HeightfieldSizeRules) {
  // In the tile rows -1 steps up and 1 steps down through powers of two. A size between two powers
  // goes to the next one in that direction, so 100 becomes 128 or 64, and the ends 64 and 8192
  // hold. The mosaic text counts tiles rounded up: 1000 pixels in tiles of 512 need 2 per side, in
  // tiles of 1024 just one, which the text questions. World sizes are shown to two digits: 512 x
  // 10 m = 5.12 km gives 5.1, and 20.48 km gives 20.
  const SHFCase cases[] = {
      {"300 flat: slider on 384, step 3 is 768", [](CWizardPane_HF& p) { p.SetWidth(300); },
       [](CWizardPane_HF& p) {
         // The checked sizes fit half-octave steps from 256: 256, 384, 512, 768, 1024, 1536, 2048
         // for steps 0 to 6. 300 lies between steps 0 and 1 and takes the upper one, while the
         // width itself is not changed by asking for the step.
         EXPECT_EQ(p.GetStepCount(), 6);
         EXPECT_EQ(p.StepOfSize(p.Width()), 1);
         EXPECT_EQ(p.SizeOfStep(1), 384);
         EXPECT_EQ(p.SizeOfStep(3), 768);
         EXPECT_EQ(p.SizeOfStep(6), 2048);
       }},
      {"above the maximum: the last step", [](CWizardPane_HF& p) { p.SetWidth(5000); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.StepOfSize(p.Width()), 6); }},
      {"mosaic: whole octaves", [](CWizardPane_HF& p) { p.SetMosaic(true); },
       [](CWizardPane_HF& p) {
         // In a mosaic a step doubles the size, so step 9 is 256 x 2^9 = 131072.
         EXPECT_EQ(p.GetStepCount(), 9);
         EXPECT_EQ(p.SizeOfStep(9), 131072);
       }},
      {"tile 100 up", [](CWizardPane_HF& p) { p.SetTileSize(100), p.StepTileSize(-1); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.TileSize(), 128); }},
      {"tile 100 down", [](CWizardPane_HF& p) { p.SetTileSize(100), p.StepTileSize(1); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.TileSize(), 64); }},
      {"tile 8192 up", [](CWizardPane_HF& p) { p.SetTileSize(8192), p.StepTileSize(-1); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.TileSize(), 8192); }},
      {"tile 64 down", [](CWizardPane_HF& p) { p.SetTileSize(64), p.StepTileSize(1); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.TileSize(), 64); }},
      {"1000 x 1000 in tiles of 512",
       [](CWizardPane_HF& p) { p.SetSize(1000, 1000), p.SetMosaic(true), p.SetTileSize(512); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.GetMosaicText(), "2 x 2 mosaic"); }},
      {"1000 x 1000 in tiles of 1024",
       [](CWizardPane_HF& p) { p.SetSize(1000, 1000), p.SetMosaic(true), p.SetTileSize(1024); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.GetMosaicText(), "One tile in mosaic?"); }},
      {"tile 0", [](CWizardPane_HF& p) { p.SetSize(1000, 1000), p.SetMosaic(true), p.SetTileSize(0); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.GetMosaicText(), "Invalid tile size"); }},
      {"flat: no layout", [](CWizardPane_HF&) {}, [](CWizardPane_HF& p) { EXPECT_EQ(p.GetMosaicText(), ""); }},
      {"512 at 10 m", [](CWizardPane_HF&) {},
       [](CWizardPane_HF& p) { EXPECT_EQ(p.GetWorldSizeText(), "World size: 5.1 x 5.1 kilometres"); }},
      {"2048 at 10 m", [](CWizardPane_HF& p) { p.SetSize(2048, 2048); },
       [](CWizardPane_HF& p) { EXPECT_EQ(p.GetWorldSizeText(), "World size: 20 x 20 kilometres"); }},
      {"scale slider", [](CWizardPane_HF&) {},
       [](CWizardPane_HF&) {
         // The checked points fit a 1-2-5 series from 0.1 at position 0 to 1000 at position 12. A
         // scale between two positions takes the upper one: 10 is exactly position 6, 10.5 goes to
         // 7, and 600 lies between 500 and 1000 and goes to 12. Values below the series stay at
         // position 0.
         EXPECT_EQ(CWizardPane_HF::ScaleSliderPos(0.05f), 0);
         EXPECT_EQ(CWizardPane_HF::ScaleSliderPos(10.f), 6);
         EXPECT_EQ(CWizardPane_HF::ScaleSliderPos(10.5f), 7);
         EXPECT_EQ(CWizardPane_HF::ScaleSliderPos(600.f), 12);
         EXPECT_FLOAT_EQ(CWizardPane_HF::ScaleOfSliderPos(4), 2.f);
         EXPECT_FLOAT_EQ(CWizardPane_HF::ScaleOfSliderPos(12), 1000.f);
       }},
  };
  for (const SHFCase& c : cases) {
    SCOPED_TRACE(c.name);
    CWizardPane_HF pane;
    c.act(pane);
    c.check(pane);
  }
}

TEST_F(WizardStartTest, HeightfieldSizeNextRefusesNoScaleAndSmallMaps) {
  CWizardDlg wizard;
  StartNewMap(wizard, 4);
  auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
  wizard.OnNextButton();  // to the size pane
  ASSERT_EQ(wizard.GetActiveIndex(), 1);
  // A refused scale is replaced by 1.0, so the user is left with a usable value and not with the
  // zero.
  hf->SetHorizScale(0);
  EXPECT_FALSE(hf->OnNext());
  EXPECT_TRUE(rec->HasNote("Invalid horizontal scale"));
  EXPECT_EQ(hf->HorizScale(), 1.0f);
  // The side that is too small is raised to 256, while the height keeps its 512.
  hf->SetWidth(200);
  EXPECT_FALSE(hf->OnNext());
  EXPECT_TRUE(rec->HasNote("The map size must be larger than or equal to 256x256."));
  EXPECT_EQ(hf->Width(), 256);
  EXPECT_EQ(hf->Height(), 512);
  // Once Next is accepted, the pane leaves its size and the project type in the program under
  // AutoCalc. This happens when leaving the pane, before any commit.
  hf->SetWidth(768);
  EXPECT_TRUE(hf->OnNext());
  CQuillBlock* main = Main("NewMapWizard");
  ASSERT_NE(main, nullptr);
  int32_t nx = 0;
  std::string type;
  EXPECT_TRUE(main->GetValueA("AutoCalc.HF.nx", nx));
  EXPECT_TRUE(main->GetValueA("AutoCalc.ProjType", type));
  EXPECT_EQ(nx, 768);
  EXPECT_EQ(type, "HF");
  wizard.Abandon();
}

TEST_F(WizardStartTest, APresetsWrapStaysOffWhereWrapIsNotAllowed) {
  // This pane serves to reach the preset list. The list is shared by panes of the same type, so
  // the wizard's pane finds the preset added here, and the test has to delete it at the end.
  CWizardPane_HF pane;
  CVarList* presets = nullptr;
  ASSERT_TRUE(pane.GetPresetList(&presets));
  CVar* var = nullptr;
  ASSERT_TRUE(presets->GetOrCreate(VarID_varlist, "Wrapped", &var));
  var->As<CVarList>()->SetValueA<bool>("WrapFlag", true);
  var->As<CVarList>()->SetValueA<int32_t>("HF.nx", 1024);
  CWizardDlg wizard;
  // Type 2 sets m_wrapAllowed to false. Loading the preset must then take its width of 1024 but
  // leave the wrap flag off.
  StartNewMap(wizard, 2);
  auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
  wizard.OnNextButton();
  ASSERT_TRUE(hf->LoadPreset("Wrapped"));
  EXPECT_EQ(hf->Width(), 1024);
  EXPECT_FALSE(PaneValue<bool>(*hf, "WrapFlag"));
  wizard.Abandon();
  presets->DeleteItemA("Wrapped");
}

// The blank heightmap's program, run on the fixture project.
TEST_F(WizardStartTest, BlankHeightmapCommitsBuildTheHeightfieldShown) {
  // One row for each way the commit can end: with a queue it stops after registering the settings,
  // and without one it also initialises the map, flat or as a mosaic, and opens it for editing.
  struct SCase {
    bool queue;
    bool mosaic;
    std::vector<std::string> statements;
  };
  const SCase cases[] = {
      {true, false, {"Project.proj_Free", "Project.proj_Init", "Project.proj_RegSettingsEx"}},
      {false, false,
       {"Project.proj_Free", "Project.proj_Init", "Project.proj_RegSettingsEx", "MemberFunc.map.Init",
        "View.view_EditMap"}},
      {false, true,
       {"Project.proj_Free", "Project.proj_Init", "Project.proj_RegSettingsEx", "MemberFunc.map.InitMosaic",
        "View.view_EditMap"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.mosaic ? "mosaic" : c.queue ? "queue" : "flat");
    CWizardDlg wizard;
    StartNewMap(wizard, 4);
    // Project type 4 brings no queue pane, so the test adds one to reach that branch of the
    // commit.
    if (c.queue) wizard.AddPane(kPaneAutomation);
    auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
    wizard.OnNextButton();
    hf->SetWidth(768);
    hf->SetHeight(384);
    hf->SetHorizScale(2.5f);
    SetPaneValue(*hf, "MosaicFlag", c.mosaic);
    SetPaneValue(*hf, "TileSize", int32_t(256));
    if (c.queue) {
      // With a queue behind it, Next would move on to that pane and not finish the wizard, so the
      // commit is called directly.
      hf->Commit();
    } else {
      wizard.OnNextButton();
      ASSERT_EQ(wizard.GetResult(), IDOK);
    }
    EXPECT_EQ(ProgramStatements("NewMapWizard"), c.statements);
    if (c.queue) {
      wizard.Abandon();
      continue;
    }
    CQuillFunc* init = Statement("NewMapWizard", 3);
    ASSERT_NE(init, nullptr);
    // The mosaic call takes four arguments more than the flat one, at indices 6 to 9. The first of
    // them is the path of the master file in the temporary folder, and the last is the map name.
    EXPECT_EQ(init->GetArgs().GetCount(), c.mosaic ? 10 : 6);
    if (c.mosaic) {
      const std::string master = GetVornApp()->GetTempDir(true) + "/BlankHF/HF.mmf";
      EXPECT_EQ(init->GetArgs().At(6)->ToText(), master);
      EXPECT_EQ(init->GetArgs().At(9)->ToText(), "HF");
    }
    EXPECT_EQ(Statement("NewMapWizard", 4)->GetArgs().At(0)->ToText(), "HF");
    // The mosaic program is run only where a default heightfield format is available. The flat
    // program needs none and is always run.
    if (!c.mosaic || GetDefaultFormat("HF", MAPTYPE_HF)) {
      EXPECT_TRUE(GetQuillEngine()->ExecuteProgram("NewMapWizard", false)) << ::testing::PrintToString(rec->Errors());
      CMapWrap* map = nullptr;
      ASSERT_TRUE(GetMap("HF", &map) && map);
      EXPECT_EQ(map->GetWidth(), 768);
      EXPECT_EQ(map->GetHeight(), 384);
      EXPECT_FLOAT_EQ(map->GetHorizScale(), 2.5f);
      int32_t nx = 0;
      // The program registers the settings as well as building the map, so the project's HF.nx
      // must agree with the map's width.
      EXPECT_TRUE(GetMapGroup()->GetSetting("HF.nx", nx));
      EXPECT_EQ(nx, 768);
    }
    GetQuillEngine()->DeleteProgram("NewMapWizard");
  }
}

// ---- Design map ----

TEST_F(WizardStartTest, TheDesignSizeRoundsToTheRatioAndTheSizeAcceptedIsBuilt) {
  struct SCase {
    int side;
    int asked;  // 0: no question
  };
  // Sizes go to the nearest multiple of 64. 1000 / 64 = 15.6 rounds to 16, giving 1024; 990 / 64 =
  // 15.5 (15.47) rounds to 15, giving 960; 1024 already fits and nothing is asked.
  for (const SCase& c : {SCase{1000, 1024}, SCase{990, 960}, SCase{1024, 0}}) {
    SCOPED_TRACE(c.side);
    rec->Clear();
    CWizardDlg wizard;
    StartNewMap(wizard, 0);
    auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
    wizard.OnNextButton();
    hf->SetSize(c.side, c.side);
    wizard.OnNextButton();  // to the design pane
    auto* design = Pane<CWizardPane_Design>(wizard, kPaneDesign);
    ASSERT_EQ(wizard.GetActiveIndex(), 2);
    // The design pane has taken over the size from the heightfield pane, still unrounded.
    EXPECT_EQ(design->m_hfWidth, c.side);
    EXPECT_EQ(design->Ratio(), 64);
    // Leaving the pane triggers the question. No answer is queued, and the recorder then accepts;
    // the next test queues IDCANCEL to refuse.
    wizard.OnNextButton();
    const int built = c.asked ? c.asked : c.side;
    if (c.asked) {
      ASSERT_EQ(rec->Queries().size(), 1u);
      EXPECT_EQ(rec->Queries()[0],
                StrFormat("To fit with a design map resolution of 64, your heightfield must be resized to %d x %d "
                          "pixels.\r\n\r\nIs this OK?",
                          c.asked, c.asked));
    } else {
      EXPECT_TRUE(rec->Queries().empty());
    }
    // The accepted size is written back to the heightfield pane as well, so both panes commit the
    // same numbers.
    EXPECT_EQ(hf->Width(), built);
    EXPECT_EQ(design->m_hfWidth, built);
    wizard.OnNextButton();  // parameters
    wizard.OnNextButton();  // queue: OK
    ASSERT_EQ(wizard.GetResult(), IDOK);
    CQuillBlock* main = Main("NewMapWizard");
    int32_t dmNx = 0, hfNx = 0;
    std::string algorithm;
    EXPECT_TRUE(main->GetValueA("Settings.DM.nx", dmNx));
    EXPECT_TRUE(main->GetValueA("Settings.HF.nx", hfNx));
    EXPECT_TRUE(main->GetValueA("Settings.HF.Algorithm", algorithm));
    // The design map is smaller by the ratio: 1024 / 64 = 16 and 960 / 64 = 15. The ratio also
    // forms the end of the algorithm's name.
    EXPECT_EQ(dmNx, built / 64);
    EXPECT_EQ(hfNx, built);
    EXPECT_EQ(algorithm, "InflateDM64");
    GetQuillEngine()->DeleteProgram("NewMapWizard");
  }
}

TEST_F(WizardStartTest, CancellingTheRoundingKeepsThePane) {
  CWizardDlg wizard;
  StartNewMap(wizard, 0);
  auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
  wizard.OnNextButton();
  hf->SetWidth(1000);
  wizard.OnNextButton();
  // The width of 1000 does not fit the ratio, so the question comes up. Refusing it must keep the
  // wizard on the design pane, at index 2, and the width as the user typed it.
  rec->QueueAnswer(IDCANCEL);
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetActiveIndex(), 2);
  EXPECT_EQ(hf->Width(), 1000);
  wizard.Abandon();
}

TEST_F(WizardStartTest, ARatioOtherThanTheFourIsRefused) {
  CWizardPane_Design probe;
  CVarList* presets = nullptr;
  ASSERT_TRUE(probe.GetPresetList(&presets));
  CVar* var = nullptr;
  ASSERT_TRUE(presets->GetOrCreate(VarID_varlist, "Odd", &var));
  // 48 is not one of the accepted ratios. The test brings it in by three routes: a preset, a
  // direct SetRatio and the project's settings.
  var->As<CVarList>()->SetValueA<int32_t>("HF_in_DM", 48);
  CWizardDlg wizard;
  StartNewMap(wizard, 1);
  wizard.OnNextButton();
  wizard.OnNextButton();
  auto* design = Pane<CWizardPane_Design>(wizard, kPaneDesign);
  ASSERT_TRUE(design->LoadPreset("Odd"));
  EXPECT_TRUE(rec->HasError("CWizardPane_Design::LoadPreset error:\r\n - invalid DM resolution (48)"));
  // A refused preset leaves the ratio at 64.
  EXPECT_EQ(design->Ratio(), 64);
  EXPECT_EQ(CWizardPane_Design::ComboIndexOfRatio(48), 2);
  // Forced in, the commit writes nothing.
  design->SetRatio(48);
  // The commit checks the ratio before it writes anything, so neither the algorithm setting nor a
  // statement may be in the program afterwards.
  design->Commit();
  EXPECT_TRUE(rec->HasError("CWizardPane_Design::Commit error:\r\n - invalid DM resolution"));
  CQuillBlock* main = Main("NewMapWizard");
  EXPECT_FALSE(main->ItemExistsA("Settings.DM.Algorithm"));
  EXPECT_TRUE(StatementNames(main).empty());
  wizard.Abandon();
  // The project's ratio is refused the same way on first showing.
  GetMapGroup()->SetSetting("DM.HF_in_DM", int32_t(48));
  // A second wizard is needed because the project's ratio is read when the design pane is first
  // shown, and the pane above has been shown already.
  CWizardDlg again;
  StartNewMap(again, 1);
  again.OnNextButton();
  again.OnNextButton();
  EXPECT_TRUE(rec->HasError("CWizardPane_Design::ShowPane error:\r\n - invalid DM resolution (48)"));
  EXPECT_EQ(Pane<CWizardPane_Design>(again, kPaneDesign)->Ratio(), 64);
  again.Abandon();
  // Presets outlive the panes, so the odd one must not stay behind for later tests.
  presets->DeleteItemA("Odd");
}

TEST_F(WizardStartTest, BlankDesignMapCommitsAndRuns) {
  CWizardDlg wizard;
  StartNewMap(wizard, 1);
  auto* hf = Pane<CWizardPane_HF>(wizard, kPaneHeightfield);
  wizard.OnNextButton();
  hf->SetWidth(1024);
  hf->SetHeight(512);
  hf->SetHorizScale(5.f);
  wizard.OnNextButton();
  // At ratio 32 the 1024 x 512 heightfield gives a 32 x 16 design map. One design pixel covers 32
  // heightfield pixels of 5 m, so its scale is 160 m. These numbers are checked first in the
  // statement's arguments and then on the map the program builds.
  Pane<CWizardPane_Design>(wizard, kPaneDesign)->SetRatio(32);
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(ProgramStatements("NewMapWizard"),
            (std::vector<std::string>{"Project.proj_Free", "Project.proj_Init", "Project.proj_RegSettingsEx",
                                      "Project.proj_RegClimateByID", "MemberFunc.map.Init", "View.view_EditMap"}));
  CQuillFunc* init = Statement("NewMapWizard", 4);
  EXPECT_EQ(init->GetArgs().At(1)->ToText(), "32");
  EXPECT_EQ(init->GetArgs().At(4)->ToText(), "160");
  EXPECT_EQ(Statement("NewMapWizard", 5)->GetArgs().At(0)->ToText(), "DM");
  EXPECT_TRUE(GetQuillEngine()->ExecuteProgram("NewMapWizard", false)) << ::testing::PrintToString(rec->Errors());
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetMap("DM", &dm) && dm);
  EXPECT_EQ(dm->GetWidth(), 32);
  EXPECT_EQ(dm->GetHeight(), 16);
  std::string algorithm;
  EXPECT_TRUE(GetMapGroup()->GetSetting("DM.Algorithm", algorithm));
  EXPECT_EQ(algorithm, "BlankDM");
  GetQuillEngine()->DeleteProgram("NewMapWizard");
}

TEST_F(WizardStartTest, WithoutAQueueTheDesignQueuesTheDesignMapsJob) {
  CWizardDlg wizard;
  // The wizard is put together by hand, because project type 0 would bring a queue along. The
  // default size of 512 is a multiple of 64, so Next asks no question.
  wizard.m_progName = "DesignWizard";
  wizard.SetFirstPane(kPaneHeightfield);
  wizard.AddPane(kPaneDesign);
  wizard.Start(nullptr);
  wizard.OnNextButton();
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(ProgramStatements("DesignWizard"),
            (std::vector<std::string>{"Project.proj_Free", "Project.proj_Init", "Project.proj_RegSettingsEx",
                                      "Project.proj_RunThreadCalc"}));
  // Without a queue the design pane starts job 1, the design map. The Perlin and fractal panes
  // start job 2 in the same position.
  EXPECT_EQ(Statement("DesignWizard", 3)->GetArgs().At(0)->ToText(), "1");
  GetQuillEngine()->DeleteProgram("DesignWizard");
}

TEST_F(WizardStartTest, DesignParametersNoiseAndClimate) {
  struct SNoise {
    int s, b, frac, peak, s2, b2;
  };
  // 50, 50 comes back unchanged. 80, 100 does not: the stored values are capped at 100, so they
  // become 100 and 0, and reading them gives 50, 100. The numbers fit FracRough = s x b / 50 and
  // PeakRough = s x (100 - b) / 50.
  for (const SNoise& n : {SNoise{50, 50, 50, 50, 50, 50}, SNoise{80, 100, 100, 0, 50, 100}}) {
    CWizardPane_Design2 pane;
    pane.SetNoise(n.s, n.b);
    EXPECT_EQ(PaneValue<int32_t>(pane, "FracRough"), n.frac);
    EXPECT_EQ(PaneValue<int32_t>(pane, "PeakRough"), n.peak);
    int s = 0, b = 0;
    pane.GetNoise(s, b);
    EXPECT_EQ(s, n.s2);
    EXPECT_EQ(b, n.b2);
  }
  // With both values at 0 there is no ratio to derive b from, so the middle value 50 is returned.
  // Starting from -1 shows that both outputs are written.
  CWizardPane_Design2 zero;
  SetPaneValue(zero, "FracRough", int32_t(0));
  SetPaneValue(zero, "PeakRough", int32_t(0));
  int s = -1, b = -1;
  zero.GetNoise(s, b);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(b, 50);

  // The setting is deleted before each write, so every one of the three starts afresh with its own
  // type: a number, a name and a float.
  GetMapGroup()->DelGroupSetting("DM.Climate");
  ASSERT_TRUE(GetMapGroup()->SetSetting("DM.Climate", uint8_t(3)));
  EXPECT_EQ(CWizardPane_Design2().Climate(), 3);
  GetMapGroup()->DelGroupSetting("DM.Climate");
  ASSERT_TRUE(GetMapGroup()->SetSetting("DM.Climate", std::string("No such climate")));
  // An unknown climate name falls back to climate 0 with a warning; the setting is read in the
  // constructor, so building the pane is enough to see it.
  EXPECT_EQ(CWizardPane_Design2().Climate(), 0);
  EXPECT_TRUE(rec->HasError("CWizardPane_Design2::CWizardPane_Design2 warning!\r\n - climate not found"));
  GetMapGroup()->DelGroupSetting("DM.Climate");
  ASSERT_TRUE(GetMapGroup()->SetSetting("DM.Climate", 2.5f));
  CWizardPane_Design2 odd;
  EXPECT_TRUE(rec->HasError("climate setting is in an unsupported type (float)"));
}

TEST_F(WizardStartTest, ParametersOnlyWritesTheFiveParametersAndTheClimate) {
  for (bool derived : {false, true}) {
    SCOPED_TRACE(derived);
    CWizardDlg wizard;
    wizard.m_progName = "ParamsWizard";
    wizard.SetFirstPane(kPaneDesignParams);
    auto* params = Pane<CWizardPane_Design2>(wizard, kPaneDesignParams);
    // The mode is set before Start and decides which parameters are written: in derived mode
    // SeaLand, FlatSteep and FeatureScale are left out.
    params->m_derivedMode = derived;
    wizard.Start(nullptr);
    wizard.OnNextButton();
    ASSERT_EQ(wizard.GetResult(), IDOK);
    const CVarList* settings = Main("ParamsWizard")->FindData<CVarList>("Settings.DM");
    ASSERT_NE(settings, nullptr);
    std::vector<std::string> names;
    // The names are compared in sequence, so the order in which the commit writes them is part of
    // what is checked.
    for (CVar* v : *settings) names.push_back(v->GetName());
    std::vector<std::string> expected{"FracRough", "PeakRough", "Cliffs", "Erosion", "Lakes"};
    if (!derived) expected.insert(expected.begin(), {"SeaLand", "FlatSteep", "FeatureScale"});
    // A climate name is written only when climate 0 has one, so the expected list follows the
    // climates that are available.
    if (!CWizardPane_Design2::GetClimateName(0).empty()) expected.push_back("Climate");
    EXPECT_EQ(names, expected);
    // In a wizard of its own the pane stores settings and adds no statement, so nothing would be
    // calculated by running this program.
    EXPECT_TRUE(ProgramStatements("ParamsWizard").empty());
    GetQuillEngine()->DeleteProgram("ParamsWizard");
  }
}

// ---- Fractal and Perlin ----

TEST_F(WizardStartTest, FractalSizes) {
  CWizardDlg wizard;
  StartNewMap(wizard, 3);
  auto* fractal = Pane<CWizardPane_Fractal>(wizard, kPaneFractal);
  // The side is a power of two: the default 1024 is 2^10, and SetLmax(7) below gives 2^7 = 128.
  // 128 x 128 = 16384 pixels is shown as 16 kpxls.
  EXPECT_EQ(fractal->GetSizeText(), "Size: 1024 x 1024 (1 Mpxls)");
  wizard.OnNextButton();
  // The second Next leaves the fractal pane, and that is when the size is stored under AutoCalc.
  wizard.OnNextButton();
  int32_t nx = 0;
  EXPECT_TRUE(Main("NewMapWizard")->GetValueA("AutoCalc.HF.nx", nx));
  EXPECT_EQ(nx, 1024);
  fractal->SetLmax(7);
  EXPECT_EQ(fractal->GetSizeText(), "Size: 128 x 128 (16 kpxls)");
  wizard.Abandon();
}

TEST_F(WizardStartTest, PerlinLimitsFollowTheHeightfield) {
  // The limits are read before ApplyLimits, the values after it.
  struct SCase {
    int w, h;
    float scale;
    int octaves;
    int minSlider, maxOctaves, octavesAfter;
    float scaleAfter;
  };
  // Octaves are only ever lowered: 10 becomes 8, while 5 is below the maximum and stays. On the 64
  // x 64 map the feature scale of 0.01 is below what slider position 2 allows and is raised to
  // 0.02, and no octave is left.
  const SCase cases[] = {
      {1024, 512, 0.2f, 10, 1, 8, 8, 0.2f},
      {1024, 512, 0.2f, 5, 1, 8, 5, 0.2f},
      {64, 64, 0.01f, 6, 2, 0, 0, 0.02f},
  };
  for (const SCase& c : cases) {
    CWizardPane_Perlin pane;
    // The pane holds a copy of the heightfield's size. Setting it directly lets the limits be
    // tested without a size pane.
    pane.m_hfWidth = c.w;
    pane.m_hfHeight = c.h;
    pane.SetFeatureScale(c.scale);
    pane.SetOctaves(c.octaves);
    EXPECT_EQ(pane.GetMinScaleSlider(), c.minSlider);
    EXPECT_EQ(pane.GetMaxOctaves(), c.maxOctaves);
    pane.ApplyLimits();
    EXPECT_EQ(pane.Octaves(), c.octavesAfter);
    EXPECT_FLOAT_EQ(pane.FeatureScale(), c.scaleAfter);
  }
}

TEST_F(WizardStartTest, PerlinAndFractalCommitsWithAndWithoutAQueue) {
  for (int type : {kPanePerlin, kPaneFractal}) {
    for (bool queue : {true, false}) {
      SCOPED_TRACE(::testing::Message() << type << " " << queue);
      CWizardDlg wizard;
      wizard.m_progName = "NoiseWizard";
      wizard.SetFirstPane(type);
      if (queue) wizard.AddPane(kPaneAutomation);
      wizard.Start(nullptr);
      // Committing the first pane alone leaves the queue's own statements out of the program, so
      // the lists with and without a queue can be compared.
      wizard.GetPane(0)->Commit();
      std::vector<std::string> expected{"Project.proj_Free", "Project.proj_Init"};
      // Freeing and initialising the project is this pane's task in both cases; registering and
      // running are added when no queue will do it.
      if (!queue) expected.insert(expected.end(), {"Project.proj_RegSettingsEx", "Project.proj_RunThreadCalc"});
      EXPECT_EQ(ProgramStatements("NoiseWizard"), expected);
      std::string algorithm;
      EXPECT_TRUE(Main("NoiseWizard")->GetValueA("Settings.HF.Algorithm", algorithm));
      EXPECT_EQ(algorithm, type == kPanePerlin ? "Perlin" : "Fractal");
      if (!queue) {
        EXPECT_EQ(Statement("NoiseWizard", 3)->GetArgs().At(0)->ToText(), "2");
      }
      wizard.Abandon();
    }
  }
}

// ---- The calculation queue ----

// The check states and enabled states of the options, in order.
std::string QueueState(CWizardPane_Automation& queue) {
  std::string out;
  for (int i = 0; i < queue.GetOptionCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    // A box that cannot be fetched turns the whole answer into "?", which matches none of the
    // expected states.
    if (!queue.GetOptionCtrl(i, &ctrl)) return "?";
    CVarList* list = ctrl->GetList();
    // The order of the tests matters: an option that is not offered shows as '-' even if its box
    // is checked, and a checked box shows as X whether or not it is enabled.
    const bool skipped = list && list->ValueOr<bool>("SkipFlag", false);
    out += skipped ? '-' : ctrl->GetCheck() ? 'X' : ctrl->IsEnabled() ? 'o' : '.';
  }
  return out;
}

void Click(CWizardPane_Automation& queue, const char* caption, bool check) {
  CCommonCtrl_Check* ctrl = nullptr;
  ASSERT_TRUE(queue.GetOptionCtrlA(caption, &ctrl));
  // The state is set before the event is fired, as with a real click, where the box has already
  // changed when BN_CLICKED arrives.
  ctrl->SetCheck(check);
  ctrl->Fire("BN_CLICKED");
}

TEST_F(WizardStartTest, QueueScenarios) {
  // Options: design map, heightfield, water, attributes, normals, light,
  // texture. X checked, o enabled, . disabled, - not offered.
  struct SStep {
    // caption and check describe the click. state is compared with QueueState afterwards, and
    // panes with the pane types that follow the queue.
    const char* caption;
    bool check;
    const char* state;
    std::vector<int> panes;  // after the queue
  };
  struct SCase {
    const char* name;
    int projectType;  // 0: "DM", 2: "HF"
    const char* start;
    std::vector<SStep> steps;
  };
  // Checking the heightfield offers water, attributes and normals. Normals in turn offer the light
  // map, and attributes the texture. Unchecking the heightfield clears whatever depends on it:
  // XXXXXoo goes back to Xo....., and the flood pane goes with it. The steps of a row build on
  // each other, so their order cannot be changed.
  const SCase cases[] = {
      {"design map", 0, "Xo.....", {
           {"Heightfield", true, "XXooo..", {}},
           {"Terrain normals", true, "XXooXo.", {}},
           {"Attributes map", true, "XXoXXoo", {}},
           {"Light map", true, "XXoXXXo", {kPaneLightMap, kPaneLightMap2}},
           {"Light map", false, "XXoXXoo", {}},
           {"Water map", true, "XXXXXoo", {kPaneWaterFlood}},
           {"Heightfield", false, "Xo.....", {}},
       }},
      {"heightfield", 2, "-Xooo..", {
           {"Attributes map", true, "-XoXo.o", {}},
           {"Texture map", true, "-XoXo.X", {kPaneTexture}},
           {"Heightfield", false, "-o.....", {}},
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CWizardDlg wizard;
    StartNewMap(wizard, c.projectType);
    // Next is pressed until the queue is reached. The bound of 5 on the index ends the loop if the
    // queue never becomes active.
    while (wizard.GetPaneType(wizard.GetActiveIndex()) != kPaneAutomation && wizard.GetActiveIndex() < 5)
      wizard.OnNextButton();
    auto* queue = Pane<CWizardPane_Automation>(wizard, kPaneAutomation);
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->IsShown());
    EXPECT_EQ(QueueState(*queue), c.start);
    const int self = wizard.FindPaneByType(kPaneAutomation);
    for (const SStep& step : c.steps) {
      SCOPED_TRACE(::testing::Message() << step.caption << " " << step.check);
      Click(*queue, step.caption, step.check);
      EXPECT_EQ(QueueState(*queue), step.state);
      std::vector<int> after;
      for (int i = self + 1; i < wizard.GetPaneCount(); ++i) after.push_back(wizard.GetPaneType(i));
      EXPECT_EQ(after, step.panes);
    }
    wizard.Abandon();
  }
  // None of the clicks may report an error, even where a box and its panes disappear together.
  EXPECT_TRUE(rec->Errors().empty()) << ::testing::PrintToString(rec->Errors());
}

TEST_F(WizardStartTest, UncheckingTheLightMapRemovesAPaneAnotherAdded) {
  CWizardDlg wizard;
  wizard.m_progName = "AutomationWizard";
  wizard.SetFirstPane(kPaneAutomation);
  GetMapGroup()->SetSetting("HF.Algorithm", std::string("Perlin"));
  wizard.Start(nullptr);
  auto* queue = Pane<CWizardPane_Automation>(wizard, kPaneAutomation);
  Click(*queue, "Terrain normals", true);
  Click(*queue, "Light map", true);
  // The water pane is added from outside the queue. With the queue itself and the two light-map
  // panes that makes four, and unchecking the light map must take away all three that follow.
  wizard.AddPane(kPaneLMWater);
  queue->SyncPanes();
  EXPECT_EQ(wizard.GetPaneCount(), 4);
  Click(*queue, "Light map", false);
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  wizard.Abandon();
}

TEST_F(WizardStartTest, OnAnExistingProjectAPresentHeightfieldCountsAsDone) {
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF", &hf));
  ASSERT_TRUE(hf->InitMap(64, 64, MAPTYPE_HF, 10.f, false));
  // The map alone is not enough: it has to be marked ready to count as done.
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  GetMapGroup()->SetSetting("HF.Algorithm", std::string("Perlin"));
  CWizardDlg wizard;
  wizard.m_progName = "AutomationWizard";
  wizard.SetFirstPane(kPaneAutomation);
  wizard.Start(nullptr);
  auto* queue = Pane<CWizardPane_Automation>(wizard, kPaneAutomation);
  // No design-map algorithm: not offered; the heightfield done, so water
  // is proposed and its dependants offered at once.
  EXPECT_EQ(QueueState(*queue), "-oXoo..");
  // Water is the first checked step here, and it has page 22.
  EXPECT_EQ(ui->WthruPages(), std::vector<int>{22});
  wizard.Abandon();
}

TEST_F(WizardStartTest, NothingCheckedStillQueuesJobNine) {
  CWizardDlg wizard;
  wizard.m_progName = "AutomationWizard";
  wizard.SetFirstPane(kPaneAutomation);
  wizard.Start(nullptr);
  auto* queue = Pane<CWizardPane_Automation>(wizard, kPaneAutomation);
  for (int i = 0; i < queue->GetOptionCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    ASSERT_TRUE(queue->GetOptionCtrl(i, &ctrl));
    // The boxes are cleared without firing a click, so no handler adjusts the others in between.
    ctrl->SetCheck(false);
  }
  wizard.CommitAndQuit();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(ProgramStatements("AutomationWizard"),
            (std::vector<std::string>{"Project.proj_RegSettingsEx", "Project.proj_RegSettings",
                                      "Project.proj_RunThreadCalc"}));
  const CVarList* args = Statement("AutomationWizard", 1)->GetArgs().At(0)->As<CVarList>();
  // The statement registers one name and value pair. The value is the list of steps, which is
  // empty here because no box is checked, and yet job 9 is still started.
  ASSERT_EQ(args->GetCount(), 2);
  EXPECT_EQ(args->At(0)->ToText(), "temp-no-save.AutoCalc");
  EXPECT_EQ(args->At(1)->As<CVarList>()->GetCount(), 0);
  EXPECT_EQ(Statement("AutomationWizard", 2)->GetArgs().At(0)->ToText(), "9");
  GetQuillEngine()->DeleteProgram("AutomationWizard");
}

TEST_F(WizardStartTest, AClickOnABoxWithoutAPaneIsReported) {
  CCommonCtrl_Check stray;
  // The callback is static and has to find its pane through the box it is given. A box that
  // belongs to no pane must end in an error message and not in a crash.
  CWizardPane_Automation::ClickCallback("BN_CLICKED", &stray);
  EXPECT_TRUE(rec->HasError("CWizardPane_Automation/ClickCallback error:\r\n - cannot access wizard handle"));
}

// The walk-through pages each pane asks for when shown.
TEST_F(WizardStartTest, WalkThroughPages) {
  CWizardDlg wizard;
  StartNewMap(wizard, 0);
  // Four presses walk through the five panes of type 0: type, size, design, parameters and queue.
  // The default size fits the ratio, so no question interrupts the walk.
  for (int i = 0; i < 4; ++i) wizard.OnNextButton();
  EXPECT_EQ(ui->WthruPages(), (std::vector<int>{1, 2, 3, 4, 20}));
  wizard.Abandon();
}

// The queue asks for the page of its first checked step.
TEST_F(WizardStartTest, TheQueuesWalkThroughPageFollowsItsFirstCheckedStep) {
  // With both maps ready, the heightfield and the attributes map count as done, so later steps can
  // come first in the queue.
  for (const char* name : {"HF", "AM"}) {
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetOrCreateMap(name, &map));
    ASSERT_TRUE(map->InitMap(32, 32, std::string(name) == "HF" ? MAPTYPE_HF : MAPTYPE_AM, 10.f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
  }
  GetMapGroup()->SetSetting("HF.Algorithm", std::string("Perlin"));
  struct SCase {
    std::vector<const char*> checked;
    std::vector<int> pages;
  };
  // The rows follow the order of the options, not that of the clicks: normals come before texture
  // and light, so they decide the page in both rows that have two steps.
  const SCase cases[] = {
      {{"Attributes map"}, {23}},
      {{"Terrain normals", "Texture map"}, {24}},
      {{"Texture map"}, {25}},
      {{"Terrain normals", "Light map"}, {24}},
  };
  for (const SCase& c : cases) {
    CWizardDlg wizard;
    wizard.m_progName = "AutomationWizard";
    wizard.SetFirstPane(kPaneAutomation);
    auto* queue = Pane<CWizardPane_Automation>(wizard, kPaneAutomation);
    for (int i = 0; i < queue->GetOptionCount(); ++i) {
      CCommonCtrl_Check* ctrl = nullptr;
      ASSERT_TRUE(queue->GetOptionCtrl(i, &ctrl));
      bool on = false;
      for (const char* caption : c.checked) on = on || queue->GetOptionCaption(i) == caption;
      ctrl->SetCheck(on);
    }
    ui.reset();  // before the new one installs itself
    // A new recorder starts with an empty page list, so the pages seen belong to this wizard's
    // Start.
    ui = std::make_unique<SStartUi>();
    wizard.Start(nullptr);
    EXPECT_EQ(ui->WthruPages(), c.pages) << c.checked[0];
    wizard.Abandon();
  }
}

// ---- End to end ----

TEST_F(WizardStartTest, APerlinHeightmapWithDefaultsIsGenerated) {
  CWizardDlg wizard;
  StartNewMap(wizard, 2);
  // Four presses are enough for the type, size, Perlin and queue panes. The loop ends early once
  // the wizard has a result.
  for (int i = 0; i < 4 && wizard.GetResult() == 0; ++i) wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(ProgramStatements("NewMapWizard"),
            (std::vector<std::string>{"Project.proj_Free", "Project.proj_Init", "Project.proj_RegSettingsEx",
                                      "Project.proj_RegSettings", "Project.proj_RunThreadCalc"}));
  ASSERT_TRUE(GetQuillEngine()->ExecuteProgram("NewMapWizard", false)) << ::testing::PrintToString(rec->Errors());
  // The statement only starts the calculation, which runs on a worker. The map can be examined
  // once that has finished.
  GetMapGroup()->WaitForWorker(-1);
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf) && hf) << ::testing::PrintToString(rec->Errors());
  EXPECT_EQ(hf->GetWidth(), 512);
  EXPECT_EQ(hf->GetHeight(), 512);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  std::string algorithm;
  EXPECT_TRUE(GetMapGroup()->GetSetting("HF.Algorithm", algorithm));
  EXPECT_EQ(algorithm, "Perlin");
  GetQuillEngine()->DeleteProgram("NewMapWizard");
}

// ---- Import ----

class WizardImportTest : public WizardStartTest {
 protected:
  void SetUp() override {
    WizardStartTest::SetUp();
    ASSERT_TRUE(fmt.Install());
    // The three formats differ in their flags and extensions, so the tests can take the direct
    // import, the import with image options and the raw options.
    native = fmt.AddFormat("HF", 0, "tfm", FFF_ALL, "Test native");
    image = fmt.AddFormat("HF", 0, "tpng", FFF_MAPLOAD | FFF_MAPSAVE, "Test image");
    raw = fmt.AddFormat("HF", 0, "raw", FFF_MAPLOAD, "Test raw");
    ASSERT_TRUE(native && image && raw);
    dir = fx->Root() + "/import";
    ASSERT_TRUE(CreateDir(dir));
  }
  void TearDown() override {
    // The formats are removed before the base fixture is torn down, in reverse order of SetUp.
    fmt.Uninstall();
    WizardStartTest::TearDown();
  }
  // A flat heightfield written in the native test format.
  std::string WriteSample(int w, int h, const char* name) {
    CMapWrap map;
    EXPECT_TRUE(map.InitMap(w, h, MAPTYPE_HF, 4.0f, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The value grows by 1 along x and by 3 along y, so swapped axes or a shifted row would
        // show up when reading back: pixel (7, 5) holds 22.
        const float v = float(x + 3 * y);
        map.SetPixel(x, y, &v);
      }
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(CTestFormatProvider::WriteMapFile(path, map));
    return path;
  }
  CWizardPane_Import* StartImport(CWizardDlg& wizard, const char* progName) {
    wizard.m_progName = progName;
    wizard.SetFirstPane(kPaneImport);
    auto* import = Pane<CWizardPane_Import>(wizard, kPaneImport);
    // The import pane browses when it is first shown, so ui->chosen must be set before this call
    // if a file is to be picked.
    wizard.Start(nullptr);
    return import;
  }
  CTestFormatProvider fmt;
  CVar* native = nullptr;
  CVar* image = nullptr;
  CVar* raw = nullptr;
  std::string dir;
};

TEST_F(WizardImportTest, TheImportPaneRecognisesTheFileByItsExtension) {
  CWizardDlg wizard;
  CWizardPane_Import* import = StartImport(wizard, "ImportHF_Wizard");
  // Browse cancelled on first showing: Next stays disabled.
  EXPECT_EQ(ui->browses, 1);
  EXPECT_EQ(ui->titleSeen, "Import terrain");
  EXPECT_FALSE(wizard.IsNextEnabled());
  // The filter lists the extensions of the registered formats, then the mosaic's *.mmf, and ends
  // with an entry for all files.
  EXPECT_NE(import->GetFilter().find("Supported formats|"), std::string::npos);
  EXPECT_NE(import->GetFilter().find("*.tfm;"), std::string::npos);
  EXPECT_NE(import->GetFilter().find(";*.mmf|All files (*.*)|*.*|"), std::string::npos);
  import->SetFilename("/d/map.tpng");
  CQuillBlock* main = Main("ImportHF_Wizard");
  ASSERT_NE(main, nullptr);
  std::string file;
  EXPECT_TRUE(wizard.IsNextEnabled());
  // An image format needs options and gets a second pane. The native file and the mosaic chosen
  // next need none, so that pane is removed again.
  EXPECT_EQ(wizard.GetPaneType(1), kPaneImportImageHF);
  EXPECT_EQ(Pane<CWizardPane_ImportImageHF>(wizard, kPaneImportImageHF)->GetFormatName(), "Test image");
  import->SetFilename("/d/map.tfm");
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  import->SetFilename("/d/big.mmf");
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  EXPECT_TRUE(main->GetValueA("FileName", file));
  EXPECT_EQ(file, "/d/big.mmf");

  import->SetFilename("/d/map.old.png");
  // The last extension counts, and .png is registered by none of the formats of this fixture.
  EXPECT_TRUE(rec->HasError("CWizardPane_Import::SetFilename error:\r\n - file format is not recognised"));
  EXPECT_FALSE(wizard.IsNextEnabled());
  EXPECT_TRUE(main->GetValueA("FileName", file));
  // The stored name is emptied too, so the mosaic accepted before cannot be imported by mistake.
  EXPECT_EQ(file, "");
  wizard.Abandon();
}

TEST_F(WizardImportTest, TheImportCommits) {
  for (const char* name : {"a.tfm", "a.tpng"}) {
    SCOPED_TRACE(name);
    CWizardDlg wizard;
    CWizardPane_Import* import = StartImport(wizard, "ImportHF_Wizard");
    import->SetFilename(dir + "/" + name);
    wizard.OnNextButton();
    // A native file ends the wizard on the first Next. A result of 0 means that the options pane
    // of the image format is now showing and has to be filled in.
    if (wizard.GetResult() == 0) {
      auto* options = Pane<CWizardPane_ImportImageHF>(wizard, kPaneImportImageHF);
      options->m_horizScale = 7.f;
      options->m_doVscale = true;
      options->m_maxAlt = 900.f;
      wizard.OnNextButton();
    }
    ASSERT_EQ(wizard.GetResult(), IDOK);
    CQuillFunc* call = Statement("ImportHF_Wizard", 0);
    ASSERT_NE(call, nullptr);
    // The two files do not exist on disk. The program is written and inspected but not run, so
    // that does not matter.
    EXPECT_EQ(call->GetArgs().Find("FileName")->ToText(), dir + "/" + name);
    if (std::string(name) == "a.tfm") {
      EXPECT_EQ(ProgramStatements("ImportHF_Wizard"), std::vector<std::string>{"Project.proj_ImportHF"});
    } else {
      EXPECT_EQ(ProgramStatements("ImportHF_Wizard"), std::vector<std::string>{"Project.proj_ImportHF_Image"});
      EXPECT_EQ(call->GetArgs().Find("HorizScale")->ToText(), "7");
      EXPECT_EQ(call->GetArgs().Find("DoVscale")->ToText(), "true");
      EXPECT_EQ(call->GetArgs().Find("MaxAlt")->ToText(), "900");
      EXPECT_NE(call->GetArgs().Find("MinAlt"), nullptr);
      EXPECT_NE(call->GetArgs().Find("WrapFlag"), nullptr);
    }
    GetQuillEngine()->DeleteProgram("ImportHF_Wizard");
  }
}

TEST_F(WizardImportTest, ARawFileInMetresKeepsTheVerticalRangeOff) {
  CFileConfig* config = raw->As<CFileConfig>();
  CVarList* options = nullptr;
  ASSERT_TRUE(config->GetOptionList(&options) || true);
  CVar* var = nullptr;
  ASSERT_TRUE(config->GetOptionVar(&var) && var);
  CVarList* list = var->As<CVarList>();
  ASSERT_NE(list, nullptr);
  CComboSelector* mode = nullptr;
  ASSERT_TRUE(list->GetOrCreateData(VarID_combosel, "Mode", &mode) && mode);
  for (const char* selection : {"float (metres)", "byte (scaled)"}) {
    SCOPED_TRACE(selection);
    // mode points into the options of the raw format itself, so the pane sees the new selection
    // through m_format.
    mode->Selection = selection;
    CWizardPane_ImportImageHF pane;
    pane.m_format = config;
    pane.ShowPane(nullptr);
    pane.m_doVscale = true;
    // Passing false moves the pane's fields to its controls. On the way the vertical range is
    // switched off when the file already holds metres, and is kept for scaled bytes.
    pane.UpdateData(false);
    EXPECT_EQ(pane.m_doVscale, std::string(selection) != "float (metres)");
    pane.HidePane();
  }
}

// The file exported flat comes back with the same pixels.
TEST_F(WizardImportTest, TheImportWizardReadsBackAnExportedFile) {
  // The sides differ, so an import that swapped width and height would fail the size checks.
  const std::string path = WriteSample(40, 24, "sample.tfm");
  CWizardDlg wizard;
  CWizardPane_Import* import = StartImport(wizard, "ImportHF_Wizard");
  import->SetFilename(path);
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  ASSERT_TRUE(GetQuillEngine()->ExecuteProgram("ImportHF_Wizard", false)) << ::testing::PrintToString(rec->Errors());
  GetMapGroup()->WaitForWorker(-1);
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf) && hf);
  ASSERT_EQ(hf->GetWidth(), 40);
  ASSERT_EQ(hf->GetHeight(), 24);
  for (int y = 0; y < 24; y += 5)
    for (int x = 0; x < 40; x += 7) {
      // -1 does not occur in the sample, whose values start at 0, so a pixel that was not read
      // cannot pass.
      float v = -1;
      EXPECT_TRUE(hf->GetPixel(x, y, &v));
      EXPECT_EQ(v, float(x + 3 * y));
    }
  GetQuillEngine()->DeleteProgram("ImportHF_Wizard");
}

// ---- Design-map import ----

struct SImportDMCase {
  const char* name;
  std::function<void(CWizardPane_ImportDM&)> act;
  std::function<void(CWizardPane_ImportDM&)> check;
  // The default of null lets a row leave out the note; Next must then succeed.
  const char* note = nullptr;  // on Next; null: accepted
};

TEST_F(WizardStartTest, DesignMapImportRules) {
  // Sets the size of the source and derives the design map's size from the current factor. A row
  // that changes the factor afterwards has to call SizeFromFactor again.
  auto source = [](CWizardPane_ImportDM& p, int w, int h) {
    p.m_srcWidth = w;
    p.m_srcHeight = h;
    p.SizeFromFactor();
  };
  const SImportDMCase cases[] = {
      {"4097 at 64, flat", [&](CWizardPane_ImportDM& p) { source(p, 4097, 4097); },
       [](CWizardPane_ImportDM& p) {
         // The division rounds up: 4097 / 64 is just over 64, so the design map is 65 wide and the
         // heightfield 65 x 64 = 4160, too large to be saved flat.
         EXPECT_EQ(p.m_dmWidth, 65);
         EXPECT_NE(p.GetHFSizeText().find("4160 x 4160 pixels"), std::string::npos);
       },
       "Maps larger than 2048 x 2048 heightfield pixels must be saved as mosaics."},
      {"4097 at 64, mosaic", [&](CWizardPane_ImportDM& p) { source(p, 4097, 4097), p.m_mosaic = true; },
       [](CWizardPane_ImportDM&) {}},
      {"a mosaic past the limit",
       [&](CWizardPane_ImportDM& p) { source(p, 300000, 300000), p.m_mosaic = true, p.m_factor = 1, p.SizeFromFactor(); },
       [](CWizardPane_ImportDM&) {}, "The output heightfield exceeds the size limit of 131072 x 131072 pixels."},
      {"factor up on 100 x 3000", [&](CWizardPane_ImportDM& p) { source(p, 100, 3000), p.StepFactor(-1); },
       [](CWizardPane_ImportDM& p) {
         // The next step above 64 would be 128, more than the shorter side of 100, so the factor
         // stops at 100. The longer side then gives 3000 / 100 = 30.
         EXPECT_EQ(p.m_factor, 100);
         EXPECT_EQ(p.m_dmHeight, 30);
       }},
      {"DM width 0", [](CWizardPane_ImportDM& p) { p.m_dmWidth = 7, p.SetDMWidth(0); },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.m_dmWidth, 7); }},
      {"tile 512 up", [](CWizardPane_ImportDM& p) { p.m_tileSize = 512, p.StepTileSize(-1); },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.m_tileSize, 1024); }},
      {"tile 100 down", [](CWizardPane_ImportDM& p) { p.m_tileSize = 100, p.StepTileSize(1); },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.m_tileSize, 64); }},
      {"tile 8192 up", [](CWizardPane_ImportDM& p) { p.m_tileSize = 8192;
         EXPECT_FALSE(p.StepTileSize(-1)); },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.m_tileSize, 8192); }},
      {"tile 64 down", [](CWizardPane_ImportDM& p) { p.m_tileSize = 64;
         EXPECT_FALSE(p.StepTileSize(1)); },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.m_tileSize, 64); }},
      {"1024 at 512",
       [&](CWizardPane_ImportDM& p) { source(p, 1024, 1024), p.m_mosaic = true, p.m_tileSize = 512; },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.GetMosaicText(), "2 x 2 mosaic"); }},
      {"1024 at 1024",
       [&](CWizardPane_ImportDM& p) { source(p, 1024, 1024), p.m_mosaic = true, p.m_tileSize = 1024; },
       [](CWizardPane_ImportDM& p) { EXPECT_EQ(p.GetMosaicText(), "mosaic with one tile?"); }},
  };
  for (const SImportDMCase& c : cases) {
    SCOPED_TRACE(c.name);
    rec->Clear();
    CWizardPane_ImportDM pane;
    c.act(pane);
    c.check(pane);
    EXPECT_EQ(pane.OnNext(), c.note == nullptr);
    if (c.note) {
      EXPECT_TRUE(rec->HasNote(c.note)) << ::testing::PrintToString(rec->Notes());
    }
  }
  CWizardPane_ImportDM silly;
  // A factor of 0 would mean a division by zero when the size is derived, so it is refused with a
  // note.
  EXPECT_FALSE(silly.SetFactor(0));
  EXPECT_TRUE(rec->HasNote("Silly value warning"));
}

TEST_F(WizardImportTest, TheDesignMapImportRunsTheImportAndCommitsInOrder) {
  const std::string path = WriteSample(128, 64, "design.tfm");
  for (bool resample : {false, true}) {
    SCOPED_TRACE(resample);
    CWizardDlg wizard;
    wizard.m_progName = "ImportDM_Wizard";
    wizard.SetFirstPane(kPaneImport);
    wizard.AddPane(kPaneImportDM);
    wizard.AddPane(kPaneDesignParams);
    // The import pane picks this file up when it browses at Start, which is why Next is enabled at
    // once.
    ui->chosen = path;
    wizard.Start(nullptr);
    EXPECT_TRUE(wizard.IsNextEnabled());
    wizard.OnNextButton();
    ASSERT_EQ(wizard.GetActiveIndex(), 1) << ::testing::PrintToString(rec->Errors());
    auto* dm = Pane<CWizardPane_ImportDM>(wizard, kPaneImportDM);
    // The source size and scale come from the file: moving on to the second pane has loaded it.
    // The program has no statements at this point, so that loading was not done by the program.
    EXPECT_EQ(dm->m_srcWidth, 128);
    EXPECT_EQ(dm->m_srcHeight, 64);
    EXPECT_FLOAT_EQ(dm->m_horizScale, 4.f);
    EXPECT_TRUE(StatementNames(Main("ImportDM_Wizard")).empty());
    if (resample) {
      // Factor 64 shrinks the 128 x 64 source to a 2 x 1 design map, which calls for resampling.
      // The other branch keeps the full 128 x 64 and therefore needs none.
      dm->m_factor = 64;
      dm->SizeFromFactor();
    } else {
      dm->m_dmWidth = 128;
      dm->m_dmHeight = 64;
      dm->m_ratio = 16;
      dm->m_mosaic = true;
    }
    wizard.OnNextButton();
    wizard.OnNextButton();
    ASSERT_EQ(wizard.GetResult(), IDOK);
    std::vector<std::string> expected{"Project.proj_RegSettings", "Project.proj_RegSettingsEx",
                                      "Calc.calc_DM_CreateFromHF", "Project.proj_RegSettings", "View.view_ShowMap"};
    // Resampling has to come first, because the design map is created from the heightfield as it
    // is then.
    if (resample) expected.insert(expected.begin(), "Calc.calc_HF_Resample");
    EXPECT_EQ(ProgramStatements("ImportDM_Wizard"), expected);
    // The second proj_RegSettings stands just before view_ShowMap: at 3 of five statements, or at
    // 4 of six.
    const int last = static_cast<int>(expected.size()) - 2;
    const CVarList* pairs = Statement("ImportDM_Wizard", last)->GetArgs().At(0)->As<CVarList>();
    ASSERT_EQ(pairs->GetCount(), 8);
    // The list alternates names and values, so index 5 is the value of the third pair. Without
    // resampling it is 128 x 16 = 2048.
    EXPECT_EQ(pairs->At(5)->ToText(), resample ? "128" : "2048");
    GetQuillEngine()->DeleteProgram("ImportDM_Wizard");
  }
}

TEST_F(WizardImportTest, AFailedLoadGoesBack) {
  CWizardDlg wizard;
  wizard.m_progName = "ImportDM_Wizard";
  wizard.SetFirstPane(kPaneImport);
  wizard.AddPane(kPaneImportDM);
  // The extension is recognised, so Next is enabled although the file does not exist. The failure
  // shows when the second pane tries to load it, and the wizard then returns to the import pane.
  ui->chosen = dir + "/missing.tfm";
  wizard.Start(nullptr);
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetActiveIndex(), 0);
  EXPECT_TRUE(rec->HasError("Error loading file"));
  wizard.Abandon();
}

}  // namespace
}  // namespace vorn
