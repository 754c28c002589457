// The derived-map panes without windows: resolution and tiling, the water,
// attributes-map, normals, light-map and texture panes' rules, questions and
// commits.
#include <gtest/gtest.h>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "wizard/WizardPane_Derived.h"
#include "wizard/WizardPane_Water.h"
#include "wizard/PaneValue.h"
#include "wizard/WizardResTile.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

// The statement names that the tests expect. They compare whole lists of names, so an extra,
// missing or misplaced call fails.
const std::string kReg = "Project.proj_RegSettingsEx";
const std::string kRun = "Project.proj_RunThreadCalc";

// The job codes of the program's "proj_RunThreadCalc" calls, in order.
std::vector<int> JobCodes(const char* progName) {
  std::vector<int> codes;
  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  // An empty result can mean that the program or its main block is missing, or that the program
  // queues no job.
  if (!GetQuillEngine()->GetProgram(progName, &program) || !program->GetBlock("main", &main)) return codes;
  const auto names = StatementNames(main);
  // names[i] belongs to statement i, so a match leads to the call itself, whose first argument is
  // the job code.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != kRun) continue;
    int32_t code = 0;
    main->GetStatements().At(int(i))->As<CQuillFunc>()->GetArgs().At(0)->Get(code);
    codes.push_back(code);
  }
  return codes;
}

// Null when the program, its main block or the list is missing. The path goes down through nested
// lists with dots, as in "Settings.WM.FloodAll", and the pointer leads into the program's own
// block.
CVarList* MainList(const char* progName, const char* path) {
  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  if (!GetQuillEngine()->GetProgram(progName, &program) || !program->GetBlock("main", &main)) return nullptr;
  return main->FindData<CVarList>(path);
}

class WizardDerivedTest : public WizardTest {
 protected:
  CMapWrap* Map(const char* name, int w, int h, int type, bool ready) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    // A map that is already set up is freed first, so a test can call this again for the same
    // name. With ready false the map exists but does not count as ready.
    if (map->IsInit()) map->FreeMap(true);
    EXPECT_TRUE(map->InitMap(w, h, type, 10.f, false));
    map->SetMapFlag(MAPFLAG_IsReady, ready);
    return map;
  }
  template <class P>
  P* Pane(CWizardDlg& wizard, int type) {
    // Null both when the wizard has no pane of the type and when the pane is of another class than
    // P.
    CWizardPane* pane = nullptr;
    return wizard.GetPaneByType(type, &pane) ? dynamic_cast<P*>(pane) : nullptr;
  }
  // A wizard of the given pane types, started on the first.
  void Assemble(CWizardDlg& wizard, const char* name, std::initializer_list<int> types) {
    // The program goes by this name, which is how JobCodes, MainList and ProgramStatements find it
    // later.
    wizard.m_progName = name;
    bool first = true;
    for (int type : types) {
      if (first)
        wizard.SetFirstPane(type);
      else
        wizard.AddPane(type);
      first = false;
    }
    wizard.m_animate = false;
    wizard.Start(nullptr);
  }
  // Moves on to the pane of a type.
  void GoTo(CWizardDlg& wizard, int type) {
    // The guard ends the loop after ten presses, so a pane that refuses to go on fails the
    // assertion below instead of hanging the test.
    for (int guard = 0; guard < 10 && wizard.GetPaneType(wizard.GetActiveIndex()) != type; ++guard)
      wizard.OnNextButton();
    ASSERT_EQ(wizard.GetPaneType(wizard.GetActiveIndex()), type);
  }
  // Finishes from the active pane on (every pane accepting).
  void Finish(CWizardDlg& wizard) {
    // Pressing Next on the last pane ends the wizard, which ends the loop; the guard works as in
    // GoTo.
    for (int guard = 0; guard < 10 && wizard.IsRunning(); ++guard) wizard.OnNextButton();
    ASSERT_EQ(wizard.GetResult(), IDOK);
  }
};

// ---- Resolution and tiling ----

TEST(ResTileTest, ArrowsStepByPowersOfTwoWithinTheirRanges) {
  // A delta of -1 goes up to the next power of two and 1 goes down: a ratio of 3 becomes 4 or 2, a
  // tile of 100 becomes 64. The ratio stays within 1 to 32 and the tile within 64 to 4096.
  const struct {
    bool tile;
    int from, delta, to;
  } cases[] = {{false, 3, -1, 4}, {false, 3, 1, 2},      {false, 1, 1, 1},      {false, 32, -1, 32},
               {true, 4096, -1, 4096}, {true, 64, 1, 64}, {true, 512, -1, 1024}, {true, 100, 1, 64}};
  for (const auto& c : cases) {
    SResTile rt;
    rt.hiRes = true;
    (c.tile ? rt.tileSize : rt.ratio) = c.from;
    c.tile ? rt.StepTile(c.delta) : rt.StepRatio(c.delta);
    EXPECT_EQ(c.tile ? rt.tileSize : rt.ratio, c.to) << (c.tile ? "tile " : "ratio ") << c.from << " " << c.delta;
  }
}

TEST(ResTileTest, TextsShowTheSizeAndRefuseIllegalValues) {
  // The source is 1000 x 600. At ratio 2 it becomes 2000 x 1200, and tiles of 512 are rounded up:
  // 2000 / 512 = 3.9 and 1200 / 512 = 2.3 give 4 x 3. An illegal ratio leaves the tile text empty,
  // an illegal tile size the pixel text.
  const struct {
    bool hiRes;
    int ratio, tile;
    bool valid;
    const char *pixels, *tiles;
  } cases[] = {
      {true, 0, 512, false, "<- illegal value", ""},
      {true, 33, 512, false, "<- illegal value", ""},
      {true, 2, 512, true, "2000 x 1200 pixels", "4 x 3 tiles"},
      {true, 2, 4096, true, "2000 x 1200 pixels", "mosaic with one tile?"},
      {true, 1, 0, false, "", "<- illegal value"},
      // A ratio counts only with its check.
      {false, 33, 512, true, "1000 x 600 pixels", "2 x 2 tiles"},
  };
  for (const auto& c : cases) {
    SResTile rt;
    rt.hiRes = c.hiRes;
    rt.ratio = c.ratio;
    rt.tileSize = c.tile;
    rt.SetSource(1000, 600);
    std::string pixels, tiles;
    EXPECT_EQ(rt.SizeTexts(pixels, tiles), c.valid) << c.ratio << " " << c.tile;
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_EQ(tiles, c.tiles);
  }
}

TEST_F(WizardDerivedTest, SizeCheckUsesTheEffectiveRatio) {
  const char* flat = "flat %d x %d";
  // The source of 2048 just meets the limit for a flat map at ratio 1. Ratio 2 passes only as a
  // mosaic, and ratio 4 without its check counts as 1.
  const struct {
    bool hiRes, mosaic;
    int ratio;
    bool passes;
  } cases[] = {{true, false, 1, true}, {true, false, 2, false}, {true, true, 2, true}, {false, false, 4, true}};
  for (const auto& c : cases) {
    rec->Clear();
    SResTile rt;
    rt.hiRes = c.hiRes;
    rt.mosaic = c.mosaic;
    rt.ratio = c.ratio;
    rt.SetSource(2048, 2048);
    EXPECT_EQ(rt.CheckSize(flat, "tiled %d x %d"), c.passes) << c.ratio;
    // The numbers in the note are the limit, not the size of the refused map, which would be 4096
    // x 4096.
    EXPECT_EQ(rec->HasNote("flat 2048 x 2048"), !c.passes);
  }
  // The tiled-map limit.
  SResTile big;
  big.hiRes = true;
  big.ratio = 32;
  // One side over the limit is enough: 8192 * 32 = 262144 exceeds 131072, while 16 * 32 = 512 is
  // far below it.
  big.SetSource(8192, 16);
  EXPECT_FALSE(big.CheckSize(flat, "tiled %d x %d"));
  EXPECT_TRUE(rec->HasNote("tiled 131072 x 131072"));
}

TEST_F(WizardDerivedTest, AttributesPaneRefusesALargeFlatMapWithItsMessage) {
  Map("HF", 2048, 2048, MAPTYPE_HF, true);
  CWizardDlg wizard;
  Assemble(wizard, "AMWizard", {kPaneAM});
  auto* am = Pane<CWizardPane_AM>(wizard, kPaneAM);
  ASSERT_NE(am, nullptr);
  // The flat limit applies only without tiles, so the mosaic is switched off before the ratios are
  // tried.
  am->ResTile().mosaic = false;
  EXPECT_TRUE(am->OnNext());
  am->ResTile().hiRes = true;
  am->ResTile().ratio = 2;
  EXPECT_FALSE(am->OnNext());
  EXPECT_TRUE(rec->HasNote("The attributes map size exceeds the limit of 2048 x 2048 for non-tiled maps. Please split "
                           "into tiles or reduce attributes map resolution."));
  // The ratio without its check is 1, in AutoCalc too.
  am->ResTile().hiRes = false;
  am->ResTile().ratio = 4;
  EXPECT_TRUE(am->OnNext());
  // OnNext already writes the effective ratio to the program's AutoCalc list; no commit has run
  // here.
  EXPECT_EQ(MainList("AMWizard", "AutoCalc")->ValueOr<int32_t>("AM.AM_in_HF", 0), 1);
  wizard.Abandon();
}

// ---- Water ----

TEST_F(WizardDerivedTest, FloodingWithoutADesignMapForcesThePlaneAndClearsAutoFlood) {
  // The two wizards show opposite starts: without a ready DM map the plane is on and sea and lakes
  // are off, with one it is the other way round. RefreshAutoFlood returns false in the first case
  // and true in the second.
  CWizardDlg wizard;
  Assemble(wizard, "FloodWizard", {kPaneWaterFlood});
  auto* flood = Pane<CWizardPane_WaterFlood>(wizard, kPaneWaterFlood);
  ASSERT_NE(flood, nullptr);
  EXPECT_TRUE(PaneValue<bool>(*flood, "WplaneFlag"));
  EXPECT_FALSE(PaneValue<bool>(*flood, "SeaFlag"));
  EXPECT_FALSE(PaneValue<bool>(*flood, "LakesFlag"));
  EXPECT_FALSE(flood->RefreshAutoFlood());
  wizard.Abandon();

  Map("DM", 16, 16, MAPTYPE_DM, true);
  CWizardDlg withDM;
  Assemble(withDM, "FloodWizard", {kPaneWaterFlood});
  flood = Pane<CWizardPane_WaterFlood>(withDM, kPaneWaterFlood);
  EXPECT_FALSE(PaneValue<bool>(*flood, "WplaneFlag"));
  EXPECT_TRUE(PaneValue<bool>(*flood, "SeaFlag") && PaneValue<bool>(*flood, "LakesFlag"));
  EXPECT_TRUE(flood->RefreshAutoFlood());
  withDM.Abandon();
}

// In this wizard the type of the project to be made decides, not the maps at hand: DM is ready in
// both cases, yet type "HF" gives HasDM false. The small letters of "dm" are accepted too.
TEST_F(WizardDerivedTest, NewMapTypeDecidesTheDesignMapFlag) {
  Map("DM", 16, 16, MAPTYPE_DM, true);
  const struct {
    const char* type;
    bool hasDM, plane;
  } cases[] = {{"HF", false, true}, {"dm", true, false}};
  for (const auto& c : cases) {
    CWizardDlg wizard;
    Assemble(wizard, "NewMapWizard", {kPaneWaterFlood, kPaneAlgorithms});
    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    ASSERT_TRUE(GetQuillEngine()->GetProgram("NewMapWizard", &program) && program->GetOrCreateBlock("main", &main));
    ASSERT_TRUE(main->SetValueA<std::string>("AutoCalc.ProjType", c.type));
    auto* flood = Pane<CWizardPane_WaterFlood>(wizard, kPaneWaterFlood);
    // The pane was shown when the wizard started, before ProjType was written; hiding and showing
    // it makes it read the type again.
    flood->HidePane();
    SetPaneValue(*flood, "WplaneFlag", false);
    flood->ShowPane(&wizard);
    EXPECT_EQ(flood->HasDM(), c.hasDM) << c.type;
    EXPECT_EQ(PaneValue<bool>(*flood, "WplaneFlag"), c.plane) << c.type;
    EXPECT_EQ(flood->RefreshAutoFlood(), c.hasDM);
    EXPECT_TRUE(main->ItemExistsA("Flags.NoReload.WaterFlood"));
    wizard.Abandon();
  }
}

TEST_F(WizardDerivedTest, WaterTableCheckAddsOnePaneThatQueuesNoJob) {
  CWizardDlg wizard;
  Assemble(wizard, "FloodWizard", {kPaneWaterFlood});
  auto* flood = Pane<CWizardPane_WaterFlood>(wizard, kPaneWaterFlood);
  // Shown with the check set: the table pane follows; ticking again adds none.
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  flood->SetWaterTable(true);
  flood->SetWaterTable(true);
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  flood->SetWaterTable(false);
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  flood->SetWaterTable(true);
  ASSERT_EQ(wizard.GetPaneType(1), kPaneWaterTable);
  Finish(wizard);
  // Behind the flooding pane the table pane registers its settings but queues no run of its own,
  // so the list ends with a registration and job 3 stays the only job.
  EXPECT_EQ(ProgramStatements("FloodWizard"), (std::vector<std::string>{kReg, kRun, kReg}));
  EXPECT_EQ(JobCodes("FloodWizard"), std::vector<int>{3});
  const CVarList* wm = MainList("FloodWizard", "Settings.WM");
  ASSERT_NE(wm, nullptr);
  // The table's settings lie beside FloodAll under WM, so FloodAll still holds its seven values.
  EXPECT_NE(wm->FindData<CVarList>("Wtable"), nullptr);
  EXPECT_EQ(wm->FindData<CVarList>("FloodAll")->GetCount(), 7);
}

TEST_F(WizardDerivedTest, FloodingAloneWritesItsSevenValuesAndJob3) {
  CWizardDlg wizard;
  Assemble(wizard, "FloodWizard", {kPaneWaterFlood});
  auto* flood = Pane<CWizardPane_WaterFlood>(wizard, kPaneWaterFlood);
  SetPaneValue(*flood, "WplaneLevel", 12.5f);
  flood->SetWplaneType(30);
  // The start has added the table pane because the check was set. Clearing it takes that pane out,
  // which leaves one registration and one run.
  flood->SetWaterTable(false);
  Finish(wizard);
  EXPECT_EQ(ProgramStatements("FloodWizard"), (std::vector<std::string>{kReg, kRun}));
  EXPECT_EQ(JobCodes("FloodWizard"), std::vector<int>{3});
  const CVarList* s = MainList("FloodWizard", "Settings.WM.FloodAll");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetCount(), 7);
  EXPECT_EQ(s->ValueOr<float>("WplaneLevel", 0), 12.5f);
  EXPECT_EQ(s->ValueOr<int32_t>("WplaneType", 0), 30);
  EXPECT_FALSE(s->ValueOr<bool>("WtableFlag", true));
}

// On its own the table pane queues its job, 303, which it leaves out when it follows the flooding
// pane.
TEST_F(WizardDerivedTest, WaterTableAloneQueuesJob303) {
  CWizardDlg wizard;
  Assemble(wizard, "TableWizard", {kPaneWaterTable});
  Finish(wizard);
  EXPECT_EQ(ProgramStatements("TableWizard"), (std::vector<std::string>{kReg, kRun}));
  EXPECT_EQ(JobCodes("TableWizard"), std::vector<int>{303});
  const CVarList* t = MainList("TableWizard", "Settings.WM.Wtable");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ValueOr<int32_t>("nIter", 0), 3);
  EXPECT_EQ(t->ValueOr<float>("Salin.Tolerance", 0), 0.0005f);
}

TEST_F(WizardDerivedTest, WaterTableEditsToggleBoolsAndPresetsRestore) {
  CWizardPane_WaterTable pane;
  CVar* clear = pane.Params().Find("ClearWtableBeforeCalc");
  ASSERT_NE(clear, nullptr);
  const std::string before = CWizardPane_WaterTable::VarLabel(clear);
  // rfind with position 0 can match only at the start, so this checks how the label begins.
  EXPECT_EQ(before.rfind("ClearWtableBeforeCalc = ", 0), 0u) << before;
  ASSERT_TRUE(pane.SavePreset("Mine"));
  // A bool is flipped at once without an editor, so this works headless, unlike the edit of nIter
  // below.
  EXPECT_TRUE(CWizardPane_WaterTable::EditVar(clear));
  EXPECT_TRUE(pane.Params().ValueOr<bool>("ClearWtableBeforeCalc", false));
  EXPECT_NE(CWizardPane_WaterTable::VarLabel(clear), before);
  // A list is no value to edit; headless the editor is cancelled.
  EXPECT_FALSE(CWizardPane_WaterTable::EditVar(pane.Params().Find("Wtable")));
  EXPECT_EQ(CWizardPane_WaterTable::VarLabel(pane.Params().Find("Wtable")), "Wtable");
  EXPECT_FALSE(CWizardPane_WaterTable::EditVar(pane.Params().Find("nIter")));
  // The preset was saved before the flip, so loading it brings false back. The fallback of true
  // makes a missing value fail as well.
  ASSERT_TRUE(pane.LoadPreset("Mine"));
  EXPECT_FALSE(pane.Params().ValueOr<bool>("ClearWtableBeforeCalc", true));
}

// ---- Attributes map ----

TEST_F(WizardDerivedTest, AttributesPaneRegistersTheClimateOnlyWithoutADesignMap) {
  // Without a ready design map the climate is cleared and registered before the settings and the
  // run. With an automation pane in the wizard the registration of settings and the run are left
  // out, but the climate statements stay.
  const struct {
    bool dmReady, queue;
    std::vector<std::string> statements;
    std::vector<int> jobs;
  } cases[] = {
      {false, false,
       {"Project.proj_ClearClimates", "Project.proj_RegClimate", kReg, kRun},
       {4}},
      {true, false, {kReg, kRun}, {4}},
      {false, true, {"Project.proj_ClearClimates", "Project.proj_RegClimate"}, {}},
  };
  for (const auto& c : cases) {
    // The map exists in each case; its ready flag alone makes the difference.
    Map("DM", 16, 16, MAPTYPE_DM, c.dmReady);
    CWizardDlg wizard;
    if (c.queue)
      Assemble(wizard, "AMWizard", {kPaneAM, kPaneAutomation});
    else
      Assemble(wizard, "AMWizard", {kPaneAM});
    auto* am = Pane<CWizardPane_AM>(wizard, kPaneAM);
    EXPECT_EQ(am->RegClimate(), !c.dmReady);
    am->SetDefaultClimate("Temperate");
    // Commit is called on this pane alone, so no statements of the automation pane get into the
    // list.
    am->Commit();
    EXPECT_EQ(ProgramStatements("AMWizard"), c.statements);
    EXPECT_EQ(JobCodes("AMWizard"), c.jobs);
    const CVarList* s = MainList("AMWizard", "Settings.AM");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ValueOr<std::string>("Climate", ""), "Temperate");
    wizard.Abandon();
  }
}

// ---- Normals ----

TEST_F(WizardDerivedTest, NormalsAskBeforeBumpMappingWithoutAnAttributesMap) {
  CWizardDlg wizard;
  Assemble(wizard, "TNWizard", {kPaneNormals});
  auto* tn = Pane<CWizardPane_Normals>(wizard, kPaneNormals);
  SetPaneValue(*tn, "BumpMapping", true);
  SetPaneValue(*tn, "TangentFlag", true);
  // No answer is queued for the question. It ends with bump mapping and the tangent flag both off,
  // and the wizard still running.
  wizard.OnNextButton();
  EXPECT_TRUE(wizard.IsRunning());
  EXPECT_EQ(rec->Queries().size(), 1u);
  EXPECT_FALSE(PaneValue<bool>(*tn, "BumpMapping"));
  EXPECT_FALSE(PaneValue<bool>(*tn, "TangentFlag"));
  // Answered No, bump mapping stays and reaches AutoCalc.
  SetPaneValue(*tn, "BumpMapping", true);
  rec->QueueAnswer(IDNO);
  EXPECT_TRUE(tn->OnNext());
  EXPECT_TRUE(MainList("TNWizard", "AutoCalc")->ValueOr<bool>("TN.BumpMapping", false));
  // A ready attributes map asks nothing.
  rec->Clear();
  Map("AM", 8, 8, MAPTYPE_AM, true);
  EXPECT_TRUE(tn->OnNext());
  EXPECT_TRUE(rec->Queries().empty());
  wizard.Abandon();
}

TEST_F(WizardDerivedTest, NormalsTakeTheirSettingsAndTangentFollowsBump) {
  ASSERT_TRUE(group->SetSetting<int32_t>("TN.TN_in_HF", 4));
  // The setting must be in the project before this line, since the pane takes it up while being
  // built. The stored ratio of 4 also shows up as a set hiRes.
  CWizardPane_Normals tn;
  EXPECT_TRUE(tn.ResTile().hiRes);
  EXPECT_EQ(tn.ResTile().ratio, 4);
  SetPaneValue(tn, "TangentFlag", true);
  // Switching bump mapping off takes the tangent flag with it, though that was set just before.
  tn.OnBumpClicked(false);
  EXPECT_FALSE(PaneValue<bool>(tn, "TangentFlag"));
}

TEST_F(WizardDerivedTest, NormalsAloneQueueJob5WithTheEffectiveRatio) {
  // A ready attributes map keeps the pane from asking its bump-mapping question, which could hold
  // Finish back.
  Map("AM", 8, 8, MAPTYPE_AM, true);
  CWizardDlg wizard;
  Assemble(wizard, "TNWizard", {kPaneNormals});
  auto* tn = Pane<CWizardPane_Normals>(wizard, kPaneNormals);
  tn->ResTile().hiRes = false;
  // The ratio stays 8 in the pane, but without its check the settings receive 1.
  tn->ResTile().ratio = 8;
  Finish(wizard);
  EXPECT_EQ(JobCodes("TNWizard"), std::vector<int>{5});
  EXPECT_EQ(MainList("TNWizard", "Settings.TN")->ValueOr<int32_t>("TN_in_HF", 0), 1);
}

// The normals pane writes its settings and queues its job without a
// project; its job finds the project when it runs.
TEST_F(WizardDerivedTest, NormalsCommitWithoutAProject) {
  CWizardDlg wizard;
  Assemble(wizard, "TNNoGroupWizard", {kPaneNormals});
  auto* tn = Pane<CWizardPane_Normals>(wizard, kPaneNormals);
  ASSERT_NE(tn, nullptr);
  CMapGroup* saved = group;
  // The project is away only while Commit runs and is put back before the checks, so the rest of
  // the wizard's life is as usual.
  SetMapGroup(nullptr);
  tn->Commit();
  SetMapGroup(saved);
  EXPECT_FALSE(rec->HasError("cannot get group handle"));
  EXPECT_EQ(JobCodes("TNNoGroupWizard"), std::vector<int>{5});
  ASSERT_NE(MainList("TNNoGroupWizard", "Settings.TN"), nullptr);
  wizard.Abandon();
}

// ---- The sun ----

TEST(SunPickerTest, ClicksAroundTheCentreGiveTheCompassDirections) {
  CWizardPane_LightMap sun;
  // The first box is the direction picture, the second the elevation picture. OnMousePoint returns
  // 1 or 2 for the box that was hit and 0 for a point in neither, such as (90, 90) at the end.
  sun.SetBoxes({0, 0, 80, 80}, {100, 0, 180, 80});
  // Azimuth runs clockwise from the top around the centre (40, 40): a click at (40, 10) straight
  // above gives 0, one at (70, 40) to the right gives 90.
  const struct {
    int x, y;
    float azim;
  } cases[] = {{40, 10, 0}, {70, 40, 90}, {40, 70, 180}, {10, 40, 270}};
  for (const auto& c : cases) {
    EXPECT_EQ(sun.OnMousePoint(c.x, c.y), 1);
    EXPECT_EQ(sun.Azim(), c.azim) << c.x << "," << c.y;
  }
  // In the elevation picture: below the origin 0, far up and left 90.
  SetPaneValue(sun, "Elev", 30.f);
  sun.ElevationPicture();
  EXPECT_EQ(sun.OnMousePoint(sun.Origin().x + 20, sun.Origin().y + 5), 2);
  EXPECT_EQ(sun.Elev(), 0.f);
  EXPECT_EQ(sun.OnMousePoint(100, 0), 2);
  EXPECT_EQ(sun.Elev(), 90.f);
  EXPECT_EQ(sun.OnMousePoint(90, 90), 0);
}

TEST(SunPickerTest, ElevationClampsDirectionDoesNotAndPensAreDarker) {
  CWizardPane_LightMap sun;
  SetPaneValue(sun, "Elev", 95.f);
  // The result tells whether the value was changed: 95 becomes 90 and gives true, and the second
  // call finds nothing to do.
  EXPECT_TRUE(sun.ClampElevation());
  EXPECT_EQ(sun.Elev(), 90.f);
  EXPECT_FALSE(sun.ClampElevation());
  // The azimuth is taken round the circle, not clamped: 400 is drawn like 400 - 360 = 40.
  SetPaneValue(sun, "Azim", 400.f);
  const SSunDrawing d400 = sun.DirectionPicture();
  SetPaneValue(sun, "Azim", 40.f);
  const SSunDrawing d40 = sun.DirectionPicture();
  EXPECT_EQ(d400.disc.x, d40.disc.x);
  EXPECT_EQ(d400.disc.y, d40.disc.y);
  // Each channel loses 100 and stops at 0, so 50 becomes 0 instead of wrapping round.
  const ColourRGB pen = SunDarken({50, 120, 200});
  EXPECT_EQ(pen.r, 0);
  EXPECT_EQ(pen.g, 20);
  EXPECT_EQ(pen.b, 100);
  // At azimuth 0 the sun stands above the centre, the arrow points down.
  SetPaneValue(sun, "Azim", 0.f);
  // The centre of the box is (40, 40), so the disc at (40, 20) stands halfway to the upper edge.
  sun.SetBoxes({0, 0, 80, 80}, sun.ElevBox());
  const SSunDrawing d = sun.DirectionPicture();
  EXPECT_EQ(d.disc.x, 40);
  EXPECT_EQ(d.disc.y, 20);
  // The right-angle mark only at 90.
  EXPECT_FALSE(sun.ElevationPicture().arc);
  // Up to here the elevation was the 90 left by the clamp, which is why no arc was drawn; at 30
  // the arc comes back.
  SetPaneValue(sun, "Elev", 30.f);
  EXPECT_TRUE(sun.ElevationPicture().arc);
}

TEST_F(WizardDerivedTest, SunPaneQueuesJob6) {
  CWizardDlg wizard;
  Assemble(wizard, "LMWizard", {kPaneLightMap});
  SetPaneValue(*Pane<CWizardPane_LightMap>(wizard, kPaneLightMap), "Azim", 135.f);
  Finish(wizard);
  EXPECT_EQ(JobCodes("LMWizard"), std::vector<int>{6});
  EXPECT_EQ(MainList("LMWizard", "Settings.LM")->ValueOr<float>("Azim", 0), 135.f);
}

// ---- Light-map options and water effects ----

TEST(WaterEffectsTest, HalfDepthsMapToTrackPositionsAndTexts) {
  // The track is logarithmic, with 25 positions for a factor of ten: pos = 25 * (log10(depth) +
  // 1), so 10 gives 50. Zero and negative depths end at 0, and depths above 1000 at 100.
  const struct {
    float depth;
    int pos;
  } cases[] = {{0.1f, 0}, {1.f, 25}, {10.f, 50}, {100.f, 75}, {1000.f, 100}, {0.f, 0}, {-3.f, 0}, {1e6f, 100}};
  for (const auto& c : cases) EXPECT_EQ(CWizardPane_LM_Water::DepthToPos(c.depth), c.pos) << c.depth;
  EXPECT_FLOAT_EQ(CWizardPane_LM_Water::PosToDepth(50), 10.f);
  // The text keeps three digits that count, so the number of decimals falls as the depth grows.
  EXPECT_EQ(CWizardPane_LM_Water::DepthText(10.f), "10.0");
  EXPECT_EQ(CWizardPane_LM_Water::DepthText(2.5f), "2.50");
  EXPECT_EQ(CWizardPane_LM_Water::DepthText(250.f), "250");
  CWizardPane_LM_Water pane;
  pane.OnTrackReleased(0, 50);
  EXPECT_FLOAT_EQ(pane.Depth(0), 10.f);
  // Text that is no number is refused and leaves the depth at its starting value of 50.
  EXPECT_FALSE(pane.OnDepthEdited(1, "abc"));
  EXPECT_EQ(pane.Depth(1), 50.f);
  // Zero is accepted as a depth although it has no logarithm; the track then shows position 0.
  EXPECT_TRUE(pane.OnDepthEdited(2, "0"));
  EXPECT_EQ(CWizardPane_LM_Water::DepthToPos(pane.Depth(2)), 0);
}

TEST_F(WizardDerivedTest, OlderWaterAbsorptionSettingIsMigrated) {
  ASSERT_TRUE(group->SetSetting("LM.WaterAbs", Vector3f{1.f, 2.f, 3.f}));
  // Building the pane is enough to move the setting: the values go to LM.AbsRGB and the old key is
  // deleted from the project, with no commit. The setting therefore has to be there before this
  // line.
  CWizardPane_LM_Water pane;
  EXPECT_EQ(pane.Depth(1), 2.f);
  Vector3f abs{};
  EXPECT_TRUE(group->GetSetting("LM.AbsRGB", abs));
  EXPECT_EQ(abs.z, 3.f);
  EXPECT_FALSE(group->GroupSettingExists("LM.WaterAbs"));
}

TEST_F(WizardDerivedTest, RecalculateShadowsNeedsAValidShadowMapAndNoNewMap) {
  CWizardDlg wizard;
  Assemble(wizard, "LMWizard", {kPaneLightMap2});
  auto* opts = Pane<CWizardPane_LightMap2>(wizard, kPaneLightMap2);
  EXPECT_FALSE(opts->IsRecalcVisible());
  // The pointer is kept so that the flags can be changed under the running wizard; IsRecalcVisible
  // looks at the map anew when called.
  CMapWrap* sh = Map("SH", 8, 8, MAPTYPE_BYTE, true);
  EXPECT_TRUE(opts->IsRecalcVisible());
  SetPaneValue(*opts, "ShadowFlag", false);
  EXPECT_FALSE(opts->IsRecalcVisible());
  SetPaneValue(*opts, "ShadowFlag", true);
  sh->SetMapFlag(MAPFLAG_IsInvalid, true);
  EXPECT_FALSE(opts->IsRecalcVisible());
  wizard.Abandon();
  // The shadow map is made valid again, so that in the second wizard only the making of a new map
  // can hide the choice.
  sh->SetMapFlag(MAPFLAG_IsInvalid, false);
  CWizardDlg newMap;
  Assemble(newMap, "NewMapWizard", {kPaneAlgorithms});
  // The project type pane lays out its own pages when the wizard starts; the
  // options pane joins them afterwards.
  if (!Pane<CWizardPane_LightMap2>(newMap, kPaneLightMap2)) newMap.AddPane(kPaneLightMap2);
  auto* inNewMap = Pane<CWizardPane_LightMap2>(newMap, kPaneLightMap2);
  ASSERT_NE(inNewMap, nullptr);
  // The pane was not necessarily the one on show, so the test shows it itself and hides it again
  // before the wizard is abandoned.
  inNewMap->ShowPane(&newMap);
  EXPECT_FALSE(inNewMap->IsRecalcVisible());
  inNewMap->HidePane();
  newMap.Abandon();
}

TEST_F(WizardDerivedTest, WaterEffectsPaneFollowsItsCheckAndKeepsItsEdits) {
  CWizardDlg wizard;
  Assemble(wizard, "LMWizard", {kPaneLightMap, kPaneLightMap2});
  GoTo(wizard, kPaneLightMap2);
  auto* opts = Pane<CWizardPane_LightMap2>(wizard, kPaneLightMap2);
  ASSERT_TRUE(PaneValue<bool>(*opts, "UseWM"));
  ASSERT_EQ(wizard.GetPaneCount(), 3);
  EXPECT_EQ(wizard.GetPaneType(2), kPaneLMWater);
  SetPaneValue(*opts, "UseWM", false);
  // Setting the value through the field table changes the member alone; PlaceWaterPane then brings
  // the list of panes into line with it.
  opts->PlaceWaterPane();
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  SetPaneValue(*opts, "UseWM", true);
  opts->PlaceWaterPane();
  ASSERT_EQ(wizard.GetPaneCount(), 3);
  // Edits on the water pane survive going back and forth.
  Map("WM", 8, 8, MAPTYPE_WM, true);
  // The water map just made keeps the options pane from asking about a missing one, which would
  // stop this step.
  wizard.OnNextButton();
  auto* water = Pane<CWizardPane_LM_Water>(wizard, kPaneLMWater);
  ASSERT_NE(water, nullptr);
  Vector3f depths = PaneValue<Vector3f>(*water, "AbsRGB");
  depths.x = 7.f;
  SetPaneValue(*water, "AbsRGB", depths);
  wizard.OnPrevButton();
  wizard.OnNextButton();
  // The same pane object is found again, so the edited depth has stayed in the pane itself while
  // the wizard moved back and forth.
  EXPECT_EQ(Pane<CWizardPane_LM_Water>(wizard, kPaneLMWater), water);
  EXPECT_EQ(water->Depth(0), 7.f);
  Finish(wizard);
  const CVarList* s = MainList("LMWizard", "Settings.LM");
  Vector3f abs{};
  ASSERT_TRUE(s->GetValueA("AbsRGB", abs));
  EXPECT_EQ(abs.x, 7.f);
  // The three panes together queue a single run.
  EXPECT_EQ(JobCodes("LMWizard"), std::vector<int>{6});
}

TEST_F(WizardDerivedTest, LightOptionsAskAboutMissingMaps) {
  CWizardDlg wizard;
  Assemble(wizard, "LMWizard", {kPaneLightMap2});
  auto* opts = Pane<CWizardPane_LightMap2>(wizard, kPaneLightMap2);
  // No water map: asked, water effects off, its pane gone, the pane stays.
  EXPECT_FALSE(opts->OnNext());
  ASSERT_EQ(rec->Queries().size(), 1u);
  EXPECT_EQ(rec->Queries()[0],
            "You have chosen to apply water effects to the light map, but no water map exisits.\r\n\r\nDo you wish to "
            "disable water effects the light map?");
  EXPECT_FALSE(PaneValue<bool>(*opts, "UseWM"));
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  // Bump mapping on both the normals and the light map.
  Map("AM", 8, 8, MAPTYPE_AM, true);
  // This wizard has no normals pane, so the choice for the normals comes from the project setting.
  ASSERT_TRUE(group->SetSetting("TN.BumpMapping", true));
  SetPaneValue(*opts, "BumpMapping", true);
  rec->Clear();
  EXPECT_FALSE(opts->OnNext());
  ASSERT_EQ(rec->Queries().size(), 1u);
  EXPECT_NE(rec->Queries()[0].find("to both the terrain normals and the light map"), std::string::npos);
  EXPECT_FALSE(PaneValue<bool>(*opts, "BumpMapping"));
  // Both causes for a question are gone by now, as the refusals above switched the options off,
  // and the pane lets go.
  EXPECT_TRUE(opts->OnNext());
  wizard.Abandon();
}

// ---- Texture ----

TEST_F(WizardDerivedTest, TextureAntiAliasing) {
  ASSERT_TRUE(group->SetSetting<int32_t>("TX.MaxRadAA", 8));
  CWizardPane_Texture tx;
  EXPECT_TRUE(tx.AACheck());
  EXPECT_EQ(tx.AAPos(), 4);
  EXPECT_EQ(tx.AAText(), "8x");
  tx.OnAAReleased(0);
  EXPECT_EQ(PaneValue<int32_t>(tx, "MaxRadAA"), 0);
  EXPECT_EQ(tx.AAText(), "none");
  // The check stays set although the radius is 0 and the text says "none"; the two are separate.
  EXPECT_TRUE(tx.AACheck());
  // Position 0 means no anti-aliasing, and from 1 on the radius is 2 to the power of pos - 1:
  // position 4 gives 8, the radius set above.
  const int radii[] = {0, 1, 2, 4, 8, 16, 32};
  for (int pos = 0; pos <= 6; ++pos) {
    EXPECT_EQ(CWizardPane_Texture::PosToRadius(pos), radii[pos]);
    EXPECT_EQ(CWizardPane_Texture::RadiusToPos(radii[pos]), pos);
  }
  tx.ResTile().hiRes = true;
  tx.ResTile().ratio = 4;
  // Without interpolation the higher resolution goes too: its check is cleared and the ratio
  // returns from 4 to 1.
  tx.OnInterpClicked(false);
  EXPECT_FALSE(tx.ResTile().hiRes);
  EXPECT_EQ(tx.ResTile().ratio, 1);
}

TEST_F(WizardDerivedTest, TextureAsksForTheLightMapOnlyWithoutTheSunPane) {
  {
    CWizardDlg wizard;
    // The sun pane queues the light-map job in the same program, so the texture pane need not ask
    // about a light map that is not there yet.
    Assemble(wizard, "TXWizard", {kPaneLightMap, kPaneTexture});
    GoTo(wizard, kPaneTexture);
    EXPECT_TRUE(Pane<CWizardPane_Texture>(wizard, kPaneTexture)->OnNext());
    EXPECT_TRUE(rec->Queries().empty());
    wizard.Abandon();
  }
  CWizardDlg wizard;
  Assemble(wizard, "TXWizard", {kPaneTexture});
  auto* tx = Pane<CWizardPane_Texture>(wizard, kPaneTexture);
  // The first attempt asks, switches UseLM off and refuses; with the option off, Finish then
  // passes.
  EXPECT_FALSE(tx->OnNext());
  EXPECT_EQ(rec->Queries().size(), 1u);
  EXPECT_FALSE(PaneValue<bool>(*tx, "UseLM"));
  Finish(wizard);
  EXPECT_EQ(ProgramStatements("TXWizard"), (std::vector<std::string>{kReg, kRun}));
  EXPECT_EQ(JobCodes("TXWizard"), std::vector<int>{7});
  EXPECT_FALSE(MainList("TXWizard", "Settings.TX")->ValueOr<bool>("UseLM", true));
}

TEST_F(WizardDerivedTest, PresetsRoundTripThroughTheSettings) {
  CWizardPane_Texture tx;
  SetPaneValue(tx, "MaxRadAA", int32_t(16));
  SetPaneValue(tx, "UseStrata", false);
  ASSERT_TRUE(tx.SavePreset("Fine"));
  // A second pane loads what the first one saved, so the values must have gone through the stored
  // preset and not through members of the first.
  CWizardPane_Texture other;
  ASSERT_TRUE(other.LoadPreset("Fine"));
  EXPECT_EQ(PaneValue<int32_t>(other, "MaxRadAA"), 16);
  EXPECT_FALSE(PaneValue<bool>(other, "UseStrata"));
  EXPECT_FALSE(other.LoadPreset("Missing"));
}

}  // namespace
}  // namespace vorn
