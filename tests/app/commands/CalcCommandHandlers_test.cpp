// The calculation commands run through the router with scripted answers:
// what each asks, what it refuses, what it leaves, which job it starts.
#include <gtest/gtest.h>

#include <cmath>

#include "app/VornApp.h"
#include "app/commands/CalcCommandsTest.h"
#include "calc/derived/MaskGen.h"
#include "core/ComboSelector.h"
#include "core/settings/SettingsTree.h"
#include "maps/TileSize.h"
#include "extensions/quill/QuillTypes.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"

namespace vorn {
namespace {

using CalcCommandHandlers = CalcCommandsTest;

const char* const kAborted = "Calculation aborted";

TEST_F(CalcCommandHandlers, GenerateHeightfieldWithoutAlgorithmOnlyTellsSo) {
  ReadyMap("HF", MAPTYPE_HF);
  EXPECT_FALSE(router.Execute(ID_CALC_HF));
  EXPECT_EQ(rec->Notes(), Msgs{"No heightfield algorithm has been identified"});
  EXPECT_EQ(rec->NoteStyles(), std::vector<unsigned>{MB_ICONERROR});
  // The heightfield is ready, so a command that got as far as the overwrite question would have
  // asked it. The algorithm is checked first.
  EXPECT_TRUE(rec->Queries().empty());
  EXPECT_EQ(AnyJobStarts(), 0);
  // Its entry line is its name alone.
  EXPECT_EQ(rec->CountLogs("OnCalcHF"), 1);
  EXPECT_EQ(rec->CountLogs("OnCalcHF (CMainFrame)"), 0);
}

TEST_F(CalcCommandHandlers, GenerateHeightfieldDeclinedLeavesEverything) {
  Set("HF.Algorithm", "Fractal");
  CMapWrap* hf = ReadyMap("HF", MAPTYPE_HF);
  hf->SetFileName("hf.ter");
  rec->QueueAnswer(IDCANCEL);
  EXPECT_FALSE(router.Execute(ID_CALC_HF));
  EXPECT_EQ(rec->Queries(), Msgs{"Overwrite existing heightfield?"});
  EXPECT_EQ(rec->QueryStyles(), std::vector<unsigned>{MB_OKCANCEL | MB_ICONQUESTION});
  EXPECT_TRUE(hf->IsInit());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  // The file name is checked along with the map because freeing and forgetting are separate steps:
  // a map can lose its data and still keep its name.
  EXPECT_EQ(hf->GetFileName(), "hf.ter");
  EXPECT_EQ(AnyJobStarts(), 0);
}

// A tiled heightfield needs a saved project: refused, the old heightfield is
// still there (it used to be freed before the question of the save).
TEST_F(CalcCommandHandlers, GenerateTiledHeightfieldOnUnsavedProjectRefusedKeepsTheOldOne) {
  Set("HF.Algorithm", "Fractal");
  Set("HF.MosaicFlag", true);
  CMapWrap* hf = ReadyMap("HF", MAPTYPE_HF);
  // The refusal hangs on the project having no path. If the fixture ever saved its project, this
  // test would no longer reach the save question.
  ASSERT_FALSE(group->HasProjectPath());
  rec->QueueAnswer(IDOK);  // overwrite: yes; the save-as dialog is cancelled headless
  EXPECT_FALSE(router.Execute(ID_CALC_HF));
  EXPECT_EQ(rec->CountNotes(kAborted), 1);
  EXPECT_TRUE(hf->IsInit());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_EQ(AnyJobStarts(), 0);
}

// A tile side no mosaic can have is refused with its notice before the old
// heightfield is freed, by the heightfield's and the inflations' commands.
TEST_F(CalcCommandHandlers, GenerateTiledHeightfieldWithABadTileSizeKeepsTheOldOne) {
  Set("HF.Algorithm", "Perlin");
  Set("HF.MosaicFlag", true);
  // The project has a path here, so the unsaved-project refusal cannot step in and the tile size
  // is the one thing left to object to.
  ASSERT_TRUE(group->SetProjectPath((fx->Root() + "/tiles.proj").c_str()));
  for (int id : {ID_CALC_HF, ID_CALC_HF_POMERANE64}) {
    // Tries a negative side, a zero side and one that is too large.
    for (int tile : {-7, 0, 8193}) {
      SCOPED_TRACE(std::to_string(id) + " tile " + std::to_string(tile));
      Set("HF.MosaicSize", int32_t(tile));
      // Made ready afresh in each round, so a map freed by mistake in one round cannot hide or
      // cause a failure in the next.
      CMapWrap* hf = ReadyMap("HF", MAPTYPE_HF);
      Rerecord();
      rec->QueueAnswer(IDOK);  // overwrite: yes
      EXPECT_FALSE(router.Execute(id));
      EXPECT_EQ(rec->Notes(), Msgs{kTileSizeRefused});
      EXPECT_TRUE(hf->IsInit());
      EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
      EXPECT_EQ(AnyJobStarts(), 0);
    }
  }
}

TEST_F(CalcCommandHandlers, GenerateHeightfieldFreesKeepingSettingsThenStartsJob2) {
  Set("HF.Algorithm", "Fractal");
  CMapWrap* hf = ReadyMap("HF", MAPTYPE_HF);
  hf->SetFileName("hf.ter");
  // No answer is queued for the overwrite question, and the recorder's default lets the command go
  // on.
  EXPECT_TRUE(router.Execute(ID_CALC_HF));
  EXPECT_EQ(JobStarts(kJobGenHF), 1);
  EXPECT_FALSE(hf->IsInit());
  // The heightfield loses its data but keeps its file name, unlike the design map, whose name goes
  // when it is regenerated.
  EXPECT_EQ(hf->GetFileName(), "hf.ter");
  // Nothing generated yet: no question.
  WaitIdle();
  // Starts the recording again, so the single job start expected below belongs to the second run
  // and is not added to the first.
  Rerecord();
  EXPECT_TRUE(router.Execute(ID_CALC_HF));
  EXPECT_TRUE(rec->Queries().empty());
  EXPECT_EQ(JobStarts(kJobGenHF), 1);
}

TEST_F(CalcCommandHandlers, GenerateDesignMapKnowsTheAlgorithmBeforeFreeing) {
  // The first row spells the algorithm in mixed case to show that letter case does not matter. The
  // other two must be refused while the old design map is still whole.
  struct SCase {
    const char* algorithm;  // null: none
    const char* note;       // null: job 1
  } cases[] = {{"pEaKdM", nullptr},
               {"BlankDM", "Unrecognised design map algorithm"},
               {nullptr, "No design map algorithm has been identified"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.algorithm ? c.algorithm : "none");
    // Removes the name left by the previous row. Otherwise the last row, which sets none, would
    // run with "BlankDM".
    group->DelGroupSetting("DM.Algorithm");
    if (c.algorithm) Set("DM.Algorithm", c.algorithm);
    CMapWrap* dm = ReadyMap("DM", MAPTYPE_DM, 4, 4);
    dm->SetFileName("dm.ter");
    Rerecord();
    // The command returns true exactly for the row without a note, which is the one that starts a
    // job.
    EXPECT_EQ(router.Execute(ID_CALC_DM), c.note == nullptr);
    if (c.note) {
      EXPECT_EQ(rec->Notes(), Msgs{c.note});
      EXPECT_TRUE(dm->IsInit());
      EXPECT_TRUE(dm->GetMapFlag(MAPFLAG_IsReady));
      EXPECT_EQ(dm->GetFileName(), "dm.ter");
      EXPECT_EQ(AnyJobStarts(), 0);
    } else {
      EXPECT_EQ(JobStarts(kJobGenDM), 1);
      EXPECT_FALSE(dm->IsInit());
      EXPECT_EQ(dm->GetFileName(), "");  // forgotten with its settings
    }
    EXPECT_EQ(rec->CountLogs("OnCalcDM (CMainFrame)"), 1);
    WaitIdle();
  }
}

// The Pomerane recipes back the heightfield up while it still holds the
// old map, then free it and start their job.
TEST_F(CalcCommandHandlers, PomeraneBacksUpBeforeFreeing) {
  ReadyMap("HF", MAPTYPE_HF);
  InstallUndoStore();
  EXPECT_TRUE(router.Execute(ID_CALC_HF_POMERANE32));
  ASSERT_EQ(Undo().backups.size(), 1u);
  // The recorded call is joined with bars: the map, the label of the undo step, a number, and the
  // script that goes with the step.
  EXPECT_EQ(Undo().backups[0], "HF|Gen HF|0|view.ShowMap \"HF\"");
  // The store noted the ready flag at the moment it was called. Ready then and not ready on the
  // next check proves the order, because a backup taken after freeing would have nothing to save.
  EXPECT_TRUE(Undo().hfReadyAtBackup[0]);
  EXPECT_FALSE(GetMapFlag("HF", MAPFLAG_IsReady));
  EXPECT_EQ(JobStarts(kJobHF_Pomerane32), 1);
  EXPECT_EQ(rec->CountLogs("OnCalcHfPomerane32 (CMainFrame)"), 1);
  WaitIdle();
  // Backups off: no call, the job all the same.
  Undo().autoBackup = false;
  // The heightfield was freed by the run before and is not made again, so this recipe also starts
  // without an old map. The backup count stays at 1 from the first recipe.
  EXPECT_TRUE(router.Execute(ID_CALC_HF_POMERANE128));
  EXPECT_EQ(Undo().backups.size(), 1u);
  EXPECT_EQ(JobStarts(kJobHF_Pomerane128), 1);
}

TEST_F(CalcCommandHandlers, PomeraneWithoutUndoStoreGoesOn) {
  ReadyMap("HF", MAPTYPE_HF);
  // No undo store has been installed yet, and its absence must not hold the job back.
  EXPECT_TRUE(router.Execute(ID_CALC_HF_POMERANE16));
  EXPECT_EQ(JobStarts(kJobHF_Pomerane16), 1);
  // A tiled heightfield on an unsaved project: refused before the backup.
  WaitIdle();
  InstallUndoStore();
  Set("HF.MosaicFlag", true);
  ReadyMap("HF", MAPTYPE_HF);
  // Agrees to the overwrite, so the refusal comes from the later save step. The empty backup list
  // then shows that this step comes before the backup.
  rec->QueueAnswer(IDOK);
  EXPECT_FALSE(router.Execute(ID_CALC_HF_POMERANE64));
  EXPECT_TRUE(Undo().backups.empty());
  EXPECT_TRUE(GetMapFlag("HF", MAPFLAG_IsReady));
  EXPECT_EQ(JobStarts(kJobHF_Pomerane64), 0);
}

TEST_F(CalcCommandHandlers, SmoothingThroughTheFilterSettings) {
  ReadyMap("HF", MAPTYPE_HF);
  // The rows sit on the edges of the checks: 90 degrees is refused and 89.9 accepted, a threshold
  // of 0 is accepted and -1 refused, and 0 iterations are refused. The last row gives 120 as a
  // gradient, which passes because the 90 limit applies to degrees.
  struct SCase {
    int id;
    float threshold;
    int unit;  // 0 degrees, 1 gradient
    int iterations;
    const char* note;  // null: the job starts
    int job;
  } cases[] = {
      {ID_CALC_HF_GRADFILTER, 90.0f, 0, 10, "Error: Threshold must be less than 90 degrees", 0},
      {ID_CALC_HF_GRADFILTER, 89.9f, 0, 10, nullptr, kJobHF_GradFilter},
      {ID_CALC_HF_GRADFILTER, 0.0f, 0, 10, nullptr, kJobHF_GradFilter},
      {ID_CALC_HF_CURVFILTER, -1.0f, 0, 1, "Error: Threshold must be greater than or equal to 0", 0},
      {ID_CALC_HF_CURVFILTER, 2.0f, 1, 0, "Error: Max iterations must be greater than 0", 0},
      {ID_CALC_HF_CURVFILTER, 120.0f, 1, 3, nullptr, kJobHF_CurvFilter},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.threshold);
    // Stands in for the user at the settings tree: it checks the window options, writes the row's
    // values into the list and returns true for OK. The command then reads the same list back.
    ui.editTree = [&c](CVarList* list, const SVarListTreeOptions& options) {
      EXPECT_FALSE(options.showTypes);
      EXPECT_EQ(options.minCx, 300);
      EXPECT_EQ(options.minCy, 120);
      list->SetItemValueA("Slope threshold", VarID_float, &c.threshold);
      const int32_t n = c.iterations;
      list->SetItemValueA("Max iterations", VarID_int, &n);
      CComboSelector* units = list->FindData<CComboSelector>("Threshold units");
      std::vector<std::string> rows;
      int chosen = -1;
      units->GetRows(rows, chosen);
      // The choice is set by its text, taken from the combo's own rows, so the test does not have
      // to repeat the unit names.
      units->Selection = rows[size_t(c.unit)];
      return true;
    };
    Rerecord();
    router.Execute(c.id);
    EXPECT_EQ(ui.treeTitle, "Filter settings");
    if (c.note) {
      EXPECT_EQ(rec->Notes(), Msgs{c.note});
      EXPECT_EQ(rec->NoteStyles(), std::vector<unsigned>{MB_ICONINFORMATION});
      EXPECT_EQ(AnyJobStarts(), 0);
    } else {
      // The iterations are not checked here; what counts is that the accepted settings reach the
      // job of the right filter, gradient or curvature.
      EXPECT_EQ(JobStarts(c.job), 1);
    }
    EXPECT_EQ(rec->CountLogs("OnCalcFilerHF (CMainFrame)"), 1);
    WaitIdle();
  }
}

TEST_F(CalcCommandHandlers, SmoothingPresetsFilledWrittenBackOnOkOnly) {
  ReadyMap("HF", MAPTYPE_HF);
  CSettingsTree* tree = GetSettingsTree();
  for (bool curvature : {false, true}) {
    SCOPED_TRACE(curvature);
    const SFilterKind& kind = GetFilterKind(curvature);
    const int id = curvature ? ID_CALC_HF_CURVFILTER : ID_CALC_HF_GRADFILTER;
    // Cancelled: nothing written.
    ui.editTree = {};
    EXPECT_FALSE(router.Execute(id));
    // The second argument false means look without creating. A null list therefore proves that the
    // cancelled dialog did not even leave an empty preset behind.
    EXPECT_EQ(tree->GetList(kind.presetPath, false), nullptr);
    // An empty list gets its defaults and keeps them.
    ASSERT_NE(tree->GetList(kind.presetPath, true), nullptr);
    // Accepts the dialog without touching a row, so whatever is stored afterwards came from the
    // defaults that filled the empty list.
    ui.editTree = [](CVarList*, const SVarListTreeOptions&) { return true; };
    router.Execute(id);
    int32_t iterations = 0;
    ASSERT_TRUE(tree->GetAppValueT((std::string(kind.presetPath) + ".Max iterations").c_str(), iterations));
    // The two filters have different defaults, 1 pass for curvature and 10 for gradient, so mixing
    // up their presets would show here.
    EXPECT_EQ(iterations, curvature ? 1 : 10);
    WaitIdle();
  }
}

TEST_F(CalcCommandHandlers, HorizontalScaleEntries) {
  CMapWrap* hf = ReadyMap("HF", MAPTYPE_HF);
  ASSERT_TRUE(hf->SetHorizScale(12.5f));
  // The long number is beyond the range of a float and gets the same box as 0 and -3. A leading
  // plus is allowed, and the comma in "1,000" is read as a thousands separator, giving 1000.
  // Refused rows expect the starting scale of 12.5.
  struct SCase {
    const char* entry;
    const char* box;  // null: accepted
    uint32_t style;
    float scale;
  } cases[] = {
      {"5-", "Scale is not a valid number", MB_ICONERROR, 12.5f},
      {"0", "Invalid scale entered:\nScale must be greater than 0", MB_ICONWARNING, 12.5f},
      {"-3", "Invalid scale entered:\nScale must be greater than 0", MB_ICONWARNING, 12.5f},
      {"1000000000000000000000000000000000000000000000000000", "Invalid scale entered:\nScale must be greater than 0",
       MB_ICONWARNING, 12.5f},
      {"+5", nullptr, 0, 5.0f},
      {"1,000", nullptr, 0, 1000.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.entry);
    Boxes() = SBoxScript{};
    // Cleared before each entry, so the flag seen afterwards tells whether this entry changed the
    // map.
    hf->SetMapFlag(MAPFLAG_IsModified, false);
    const std::string before = FormatScaleText(hf->GetHorizScale());
    ui.promptAnswer = c.entry;
    router.Execute(ID_CALC_HF_HORIZSCALE);
    // The prompt has to offer the scale in force before the entry, so the text is taken before the
    // command runs.
    EXPECT_EQ(ui.promptSeen, before);
    EXPECT_EQ(ui.promptWidth, 310);
    if (c.box) {
      EXPECT_EQ(Boxes().texts, Msgs{c.box});
      EXPECT_EQ(Boxes().styles, std::vector<uint32_t>{c.style});
      EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
    } else {
      EXPECT_TRUE(Boxes().texts.empty());
      float setting = 0;
      // An accepted scale has to land in three places that must agree: the project setting, the
      // project's current scale and the map itself, which is checked after the branch.
      EXPECT_TRUE(group->GetSetting("HF.HorizScale", setting));
      EXPECT_FLOAT_EQ(setting, c.scale);
      EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), c.scale);
      EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
    }
    EXPECT_FLOAT_EQ(hf->GetHorizScale(), c.scale);
  }
  // The last row was "1,000", but its prompt still showed the scale left by "+5" before it,
  // printed with three decimals.
  EXPECT_EQ(ui.promptSeen, "5.000");
}

// Starts from sizes that agree with each other: a heightfield of 128 x 64 at a ratio of 16 gives
// the 8 x 4 design map made ready here. The tests change one or more of these numbers and check
// whether the command refuses, rescales or resamples.
class CalcDesignResize : public CalcCommandHandlers {
 protected:
  void SetUp() override {
    CalcCommandHandlers::SetUp();
    ReadyMap("DM", MAPTYPE_DM, 8, 4);
    Set("HF.HorizScale", 10.0f);
    Set("HF.nx", int32_t(128));
    Set("HF.ny", int32_t(64));
    Set("DM.HF_in_DM", int32_t(16));
  }
  // The wizard's answers: heightfield size and the ratio.
  void Answer(int width, int height, int ratio) {
    // Runs in place of the wizard's window. It first checks that the panes were filled from the
    // project (width 128, scale 10, ratio 16) and then overwrites them, so a test fails if the
    // command opens the wizard with stale or default values.
    wizard.onRun = [=](CWizardDlg& w) {
      CWizardPane* pane = nullptr;
      ASSERT_TRUE(w.GetPaneByType(kPaneHeightfield, &pane));
      auto* hf = static_cast<CWizardPane_HF*>(pane);
      EXPECT_TRUE(hf->m_settingsOnly);
      EXPECT_EQ(hf->Width(), 128);
      EXPECT_FLOAT_EQ(hf->HorizScale(), 10.0f);
      hf->SetSize(width, height);
      ASSERT_TRUE(w.GetPaneByType(kPaneDesign, &pane));
      EXPECT_EQ(static_cast<CWizardPane_Design*>(pane)->Ratio(), 16);
      static_cast<CWizardPane_Design*>(pane)->SetRatio(ratio);
    };
  }
};

TEST_F(CalcDesignResize, NarrowerThanTheRatioChangesNoSetting) {
  // 16 / 32 is 0 in whole numbers and 64 / 32 is 2, which gives the "0 x 2" in the error.
  Answer(16, 64, 32);
  EXPECT_FALSE(router.Execute(ID_CALC_DM_RESIZE));
  EXPECT_EQ(wizard.names, Msgs{"DesignSize_Wizard"});
  EXPECT_EQ(wizard.panes[0], (std::vector<int>{kPaneHeightfield, kPaneDesign}));
  EXPECT_EQ(rec->Errors(), Msgs{"CMainFrame::OnCalcDM_Resize error:\r\n - invalid DM size (0 x 2)"});
  int32_t nx = 0;
  EXPECT_TRUE(group->GetSetting("HF.nx", nx));
  EXPECT_EQ(nx, 128);
  // These settings would be written by a resize that went through. Their absence shows that the
  // size is checked before anything is stored, so a refusal cannot leave the project half changed.
  EXPECT_FALSE(group->GroupSettingExists("HF.Algorithm"));
  EXPECT_FALSE(group->GroupSettingExists("DM.nx"));
}

TEST_F(CalcDesignResize, SameSizeOnlyRescales) {
  // 128 / 16 by 64 / 16 is 8 x 4, the size the design map already has, so there is nothing to
  // resample.
  Answer(128, 64, 16);
  EXPECT_TRUE(router.Execute(ID_CALC_DM_RESIZE));
  EXPECT_EQ(AnyJobStarts(), 0);
  // One design cell spans 16 heightfield cells of scale 10, hence 160.
  EXPECT_FLOAT_EQ(Map("DM")->GetHorizScale(), 160.0f);
  std::string algorithm;
  EXPECT_TRUE(group->GetSetting("HF.Algorithm", algorithm));
  EXPECT_EQ(algorithm, "InflateDM16");
}

TEST_F(CalcDesignResize, NewSizeResamplesAndNamesTheRecipe) {
  // 256 / 16 by 128 / 16 is 16 x 8, which differs from the present 8 x 4, so a resampling job is
  // needed.
  Answer(256, 128, 16);
  EXPECT_TRUE(router.Execute(ID_CALC_DM_RESIZE));
  EXPECT_EQ(JobStarts(kJobResample), 1);
  std::string algorithm;
  int32_t dmx = 0, ratio = 0;
  EXPECT_TRUE(group->GetSetting("HF.Algorithm", algorithm));
  // The number at the end of the recipe's name is the ratio, so the two have to change together.
  EXPECT_EQ(algorithm, "InflateDM16");
  EXPECT_TRUE(group->GetSetting("DM.nx", dmx));
  EXPECT_EQ(dmx, 16);
  EXPECT_TRUE(group->GetSetting("DM.HF_in_DM", ratio));
  EXPECT_EQ(ratio, 16);
  EXPECT_FALSE(group->GroupSettingExists("HF.MosaicSize"));  // untiled
}

TEST_F(CalcCommandHandlers, DesignMapFromHeightfieldAppendsItsCallsToMain) {
  // At the ratio of 8 chosen below, 64 x 32 cells must give a design map of 8 x 4. The tile size
  // of 16 is what the pane should offer first.
  ReadyMap("HF", MAPTYPE_HF, 64, 32);
  ASSERT_TRUE(group->SetCurTileSizeDM(16));
  int ratioSeen = 0;
  // The scripted wizard has no real panes to commit, so this also writes into the program what
  // they would have left. The command then appends its own calls to that program and runs it.
  wizard.onRun = [&](CWizardDlg& w) {
    CWizardPane* pane = nullptr;
    ASSERT_TRUE(w.GetPaneByType(kPaneDesign, &pane));
    auto* design = static_cast<CWizardPane_Design*>(pane);
    ratioSeen = design->Ratio();
    EXPECT_TRUE(design->m_noCommit);
    EXPECT_EQ(design->m_hfWidth, 64);
    design->SetRatio(8);
    ASSERT_TRUE(w.GetPaneByType(kPaneDesignParams, &pane));
    EXPECT_TRUE(static_cast<CWizardPane_DesignParams*>(pane)->m_derivedMode);
    // What the panes leave in the program: the design settings.
    CQuillProgram* program = nullptr;
    ASSERT_TRUE(GetQuillEngine()->CreateProgram(w.m_progName.c_str(), &program));
    CVarList* dm = nullptr;
    ASSERT_TRUE(program->GetGlobals()->CreateDataEx(VarID_varlist, "Settings.DM", reinterpret_cast<void**>(&dm)));
    // An unknown climate is given on purpose. The checks on the map and the view below show that
    // the calls after the climate's registration still run.
    dm->AddValueT<std::string>("Climate", "NoSuchClimate");
    dm->AddValueT<float>("SeaLevel", 3.5f);
  };
  // The calls must reach their end: the view shows "DM".
  struct CShowUi : CScriptedDialogs {
    std::vector<std::string> shown;
    bool HasView() const override { return true; }
    bool ShowMap(const std::string& name, bool, bool) override {
      shown.push_back(name);
      return true;
    }
  } showUi;
  InstallAppUi(&showUi);
  EXPECT_TRUE(router.Execute(ID_CALC_DM_FROM_HF));
  // Puts the fixture's dialogs back at once, because showUi is a local object and the installed
  // pointer must not outlive it.
  InstallAppUi(&ui);
  // The pane opened with 16, the project's tile size, while the map's size below follows the 8
  // chosen in the wizard.
  EXPECT_EQ(ratioSeen, 16);
  EXPECT_EQ(wizard.names, Msgs{"CalcDMfromHF_Wizard"});
  EXPECT_EQ(wizard.panes[0], (std::vector<int>{kPaneDesign, kPaneDesignParams}));
  // proj_RegSettings, proj_RegClimate, the sub-sampling by the ratio, the view.
  EXPECT_TRUE(group->GroupSettingExists("DM"));
  float seaLevel = 0;
  EXPECT_TRUE(group->GetSetting("DM.SeaLevel", seaLevel));
  EXPECT_EQ(seaLevel, 3.5f);
  CMapWrap* dm = Map("DM");
  ASSERT_TRUE(dm->IsInit());
  EXPECT_EQ(dm->GetWidth(), 8);
  EXPECT_EQ(dm->GetHeight(), 4);
  EXPECT_EQ(showUi.shown, Msgs{"DM"});
  // Run and deleted.
  CQuillProgram* gone = nullptr;
  // The program is looked up by the wizard's name. One left behind could carry its settings and
  // calls into the next run.
  EXPECT_FALSE(GetQuillEngine()->GetProgram("CalcDMfromHF_Wizard", &gone));
}

TEST_F(CalcCommandHandlers, WizardCommandsTable) {
  ReadyMap("HF", MAPTYPE_HF);
  InstallUndoStore();
  // Each row gives the program name a command hands to the wizard, its panes in order and the
  // backup expected on OK. The water-table row names two maps, WM and WS, since both go into one
  // undo step.
  struct SCase {
    int id;
    const char* name;
    std::vector<int> panes;
    const char* backup;  // null: none
  } cases[] = {
      {ID_CALC_AUTOCOMPLETE, "AutomationWizard", {kPaneAutomation}, nullptr},
      {ID_CALC_FLOOD_WIZARD, "WaterFloodWizard", {kPaneWaterFlood}, nullptr},
      {ID_CALC_FLOOD_WTABLE, "WaterTableWizard", {kPaneWaterTable}, "WM|WS|Flood water table|1|view.ShowMap \"WM\""},
      {ID_CALC_LM, "LightMapWizard", {kPaneLightMap, kPaneLightMap2}, nullptr},
      {ID_CALC_TX, "TextureWizard", {kPaneTexture}, nullptr},
      {ID_CALC_ALPHA, "SplatWizard", {kPaneAlpha1, kPaneAlpha2}, nullptr},
      {ID_CALC_DM_MODPARAMS, "CalcDM_ModParams_Wizard", {kPaneDesignParams}, nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int answer : {IDCANCEL, IDOK}) {
      // A fresh script for each answer, so the names and panes checked below come from this run
      // alone.
      wizard = SScriptedWizard{};
      wizard.answer = answer;
      Undo().backups.clear();
      router.Execute(c.id);
      EXPECT_EQ(wizard.names, Msgs{c.name});
      ASSERT_EQ(wizard.panes.size(), 1u);
      EXPECT_EQ(wizard.panes[0], c.panes);
      // The backup comes only after the wizard was finished.
      if (c.backup && answer == IDOK) {
        // The same row run with IDCANCEL takes the other branch, where the list must be empty.
        // Together they show that a cancelled wizard leaves no undo step.
        EXPECT_EQ(Undo().backups, Msgs{c.backup});
      } else if (c.id != ID_CALC_DM_MODPARAMS || answer != IDOK) {
        EXPECT_TRUE(Undo().backups.empty());
      }
      CQuillProgram* left = nullptr;
      // Holds for both answers: whether the wizard was cancelled or finished, no program of its
      // name may remain in the engine.
      EXPECT_FALSE(GetQuillEngine()->GetProgram(c.name, &left));
    }
  }
}

TEST_F(CalcCommandHandlers, LightAndTextureQuestionsOnlyDecideTheWizard) {
  CMapWrap* lm = ReadyMap("LM", MAPTYPE_RGB);
  rec->QueueAnswer(IDCANCEL);
  EXPECT_FALSE(router.Execute(ID_CALC_LM));
  EXPECT_EQ(rec->Queries(), Msgs{"Overwrite existing light map?"});
  // A declined overwrite ends the command before the wizard is opened.
  EXPECT_TRUE(wizard.names.empty());
  EXPECT_TRUE(router.Execute(ID_CALC_LM));  // default OK
  EXPECT_EQ(wizard.names, Msgs{"LightMapWizard"});
  // A finished wizard has not freed the old light map, unlike the normals command, which frees its
  // map itself.
  EXPECT_TRUE(lm->IsInit());  // the wizard's program does the work
}

TEST_F(CalcCommandHandlers, MasksChosenBecomeNumberedMapsAndJob401) {
  CSettingsTree* tree = GetSettingsTree();
  {
    // The settings tree is locked while the list is rebuilt, and the block ends the lock before
    // the command runs and reads the same list.
    CSettingsTree::CLock lock(*tree);
    CVarList* masks = tree->GetList("Masks", true);
    ASSERT_NE(masks, nullptr);
    masks->DeleteAll();
    for (const char* name : {"Alpine.mask", "Beach.mask", "Cliffs.mask"}) {
      CVar* var = nullptr;
      ASSERT_TRUE(masks->Create(VarID_MaskGen, nullptr, &var));
      var->As<CMaskGen>()->m_Name = name;
    }
  }
  // Positions count from 0, so this drops Beach. The maps are numbered after the choice, not by
  // their place in the full list: Cliffs, third in the list, becomes Mask2_Cliffs.
  ui.deselect = {1};
  EXPECT_TRUE(router.Execute(ID_CALC_MASKGEN));
  EXPECT_EQ(ui.rowsSeen, (Msgs{"Alpine", "Beach", "Cliffs"}));
  EXPECT_EQ(ui.selectedSeen, std::vector<bool>(3, true));
  EXPECT_EQ(JobStarts(kJobMaskGenList), 1);
  WaitIdle();
  CMapWrap* map = nullptr;
  EXPECT_TRUE(GetMap("Mask1_Alpine", &map));
  EXPECT_TRUE(GetMap("Mask2_Cliffs", &map));
  EXPECT_FALSE(GetMap("Mask2_Beach", &map));
  {
    // The list belongs to the group, so it is read under the group's lock and only once the job is
    // idle.
    std::lock_guard lock(group->GetGroupLock());
    CVarList* list = group->GetGroupVarList()->FindData<CVarList>("MaskGenList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    const CVarList* second = list->At(1)->As<CVarList>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FindData<CMaskGen>("MaskGen")->m_Name, "Cliffs.mask");
    CVar* handle = nullptr;
    // The entry does not hold the map itself but a handle whose value is the map's variable, so it
    // takes two steps to reach the name.
    ASSERT_TRUE(second->GetItemA("hMap", &handle));
    CVar* mapVar = nullptr;
    ASSERT_TRUE(handle->GetValue(&mapVar));
    EXPECT_EQ(mapVar->GetName(), "Mask2_Cliffs");
  }
  // The picker's size is kept for next time.
  int cx = 0;
  ASSERT_TRUE(fx->App().GetWndSetting(2, 96, "MaskPick.cx", VarID_int, &cx, false, false));
  EXPECT_EQ(cx, 321);

  // Cancelled: nothing made, no job.
  ui.rowsAnswer = false;
  Rerecord();
  EXPECT_FALSE(router.Execute(ID_CALC_MASKGEN));
  EXPECT_EQ(AnyJobStarts(), 0);

  // An empty list, then none at all.
  {
    CSettingsTree::CLock lock(*tree);
    // An empty list is a plain notice to the user, while a list that is missing altogether, as
    // made further down, is reported as an error. The two must stay apart.
    tree->GetList("Masks", false)->DeleteAll();
  }
  EXPECT_FALSE(router.Execute(ID_CALC_MASKGEN));
  EXPECT_EQ(rec->Notes(), Msgs{"No masks are installed!"});
  {
    CSettingsTree::CLock lock(*tree);
    tree->AppVarList.DeleteItemA("Masks");
  }
  EXPECT_FALSE(router.Execute(ID_CALC_MASKGEN));
  EXPECT_EQ(rec->Errors(), Msgs{"CMainFrame::OnCalcMaskgen error:\r\n - cannot get mask list"});
}

TEST_F(CalcCommandHandlers, ClearingTheWaterTableAsksTheLongerQuestionWhenNotFlooded) {
  ui.hasView = true;
  CMapWrap* wm = ReadyMap("WM", MAPTYPE_WM);
  Boxes().answers = {IDNO};
  EXPECT_FALSE(router.Execute(ID_CALC_CLEAR_WT));
  EXPECT_EQ(Boxes().texts, Msgs{"As far as Vorn knows, the water table hasn't been flooded yet.\r\n"
                                "Do you want to clear it anyway?"});
  EXPECT_EQ(Boxes().styles, std::vector<uint32_t>{MB_ICONQUESTION | MB_YESNO});
  // This flag is what the command goes by when it picks its question. The water map is ready in
  // both runs, so the map's own state does not decide it.
  ASSERT_TRUE(group->SetOpFlag("WaterTable", true));
  Boxes() = SBoxScript{};
  Boxes().answers = {IDYES};
  EXPECT_TRUE(router.Execute(ID_CALC_CLEAR_WT));
  EXPECT_EQ(Boxes().texts, Msgs{"Do you really want to clear the water table?"});
  // Clearing leaves the water map in place, unlike clearing the salinity, which frees its map.
  EXPECT_TRUE(wm->IsInit());
  // Without a view the command stops before asking.
  ui.hasView = false;
  Boxes() = SBoxScript{};
  EXPECT_FALSE(router.Execute(ID_CALC_CLEAR_WT));
  EXPECT_TRUE(Boxes().texts.empty());
}

TEST_F(CalcCommandHandlers, ClearingSalinityForgetsItsDataSettingsAndFile) {
  CMapWrap* ws = ReadyMap("WS", MAPTYPE_BYTE);
  ws->SetFileName("ws.raw");
  ws->SetMapFlag(MAPFLAG_IsSaved, true);
  // A marker with no meaning of its own. Its disappearance shows that the map's settings are
  // cleared too.
  ws->GetSettings()->AddValueT<int32_t>("Keep", 1);
  Boxes().answers = {IDNO};
  EXPECT_FALSE(router.Execute(ID_CALC_CLEAR_WS));
  EXPECT_TRUE(ws->IsInit());
  Boxes().answers = {IDYES};
  EXPECT_TRUE(router.Execute(ID_CALC_CLEAR_WS));
  // The box script is not reset between the two runs, so the last text is the one from the
  // accepted run.
  EXPECT_EQ(Boxes().texts.back(), "Do you really want to clear the water salinity map?");
  EXPECT_FALSE(ws->IsInit());
  EXPECT_EQ(ws->GetFileName(), "");
  EXPECT_EQ(ws->GetSettings()->FindItemA("Keep"), -1);
  EXPECT_FALSE(ws->GetMapFlag(MAPFLAG_IsSaved));
}

TEST_F(CalcCommandHandlers, OverwritingNormalsFreesOnlyThem) {
  CMapWrap* tn = ReadyMap("TN", MAPTYPE_TN);
  // A second ready map that the command must leave alone, which proves that freeing is limited to
  // the normals.
  CMapWrap* dm = ReadyMap("DM", MAPTYPE_DM, 4, 4);
  EXPECT_TRUE(router.Execute(ID_CALC_TN));
  EXPECT_EQ(rec->Queries(), Msgs{"Overwrite existing terrain normals?"});
  EXPECT_FALSE(tn->IsInit());
  EXPECT_TRUE(dm->IsInit());
  EXPECT_EQ(JobStarts(kJobGenTN), 1);
}

TEST_F(CalcCommandHandlers, FloodingBacksUpTheWaterMapAndStartsItsJob) {
  InstallUndoStore();
  EXPECT_TRUE(router.Execute(ID_CALC_FLOOD_SEA));
  WaitIdle();
  EXPECT_TRUE(router.Execute(ID_CALC_FLOOD_LAKES));
  // Nothing is recorded anew between the two commands, so both backups are expected, in the order
  // in which the commands ran. Each names its own undo step but shows the same map.
  EXPECT_EQ(Undo().backups, (Msgs{"WM|Flood sea|1|view.ShowMap \"WM\"", "WM|Flood lakes|1|view.ShowMap \"WM\""}));
  EXPECT_EQ(JobStarts(kJobFloodSea), 1);
  EXPECT_EQ(JobStarts(kJobFloodLakes), 1);
  // Flooding goes ahead without the overwrite question that the generating commands ask.
  EXPECT_TRUE(rec->Queries().empty());
}

// Without climates the old attributes map stays (it used to be freed first).
TEST_F(CalcCommandHandlers, AttributesMapWithoutClimatesKeepsTheOldMap) {
  CVornApp& app = fx->App();
  while (app.GetClimateCount() > 0) ASSERT_TRUE(app.DeleteClimate(0));
  CMapWrap* am = ReadyMap("AM", MAPTYPE_AM);
  ReadyMap("DM", MAPTYPE_DM, 4, 4);
  EXPECT_FALSE(router.Execute(ID_CALC_AM));
  // The question was asked and the command went on, yet the map is still there. The check for
  // climates therefore lies between the answer and the freeing, and moving it later would lose the
  // old map.
  EXPECT_EQ(rec->Queries(), Msgs{"Overwrite existing attributes map?"});
  EXPECT_EQ(rec->Notes(), Msgs{"Calculation aborted: no climates found"});
  EXPECT_TRUE(am->IsInit());
  EXPECT_TRUE(am->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_EQ(AnyJobStarts(), 0);
}

TEST_F(CalcCommandHandlers, AttributesMapChoosesAClimateWhenTheProjectHasNone) {
  CVornApp& app = fx->App();
  CClimate* made = nullptr;
  ASSERT_TRUE(app.CreateClimate(&made));
  made->m_Name = "Tundra";
  CMapWrap* am = ReadyMap("AM", MAPTYPE_AM);
  ReadyMap("DM", MAPTYPE_DM, 4, 4);
  // The application still has a climate to offer, but the project has none, which is the case in
  // which the command must ask.
  group->ClearClimates();
  // Cancelled: the old map stays, nothing starts.
  ui.climateOk = false;
  EXPECT_FALSE(router.Execute(ID_CALC_AM));
  // The old map also survives this dialog, so the choice of a climate has to come before the
  // freeing.
  EXPECT_EQ(ui.asked, Msgs{"climate"});
  EXPECT_TRUE(am->IsInit());
  EXPECT_EQ(AnyJobStarts(), 0);
  // Chosen: the project takes it, then the job starts.
  ui.climateOk = true;
  ui.climateIndex = 0;
  EXPECT_TRUE(router.Execute(ID_CALC_AM));
  EXPECT_EQ(group->GetClimateCount(), 1);
  CClimate* climate = nullptr;
  // The expected name is read back by index instead of being written as "Tundra", because the
  // application may hold other climates ahead of the one made here.
  ASSERT_TRUE(app.GetClimate(0, &climate));
  std::string chosen;
  EXPECT_TRUE(group->GetSetting("AM.Climate", chosen));
  EXPECT_EQ(chosen, climate->m_Name);
  EXPECT_FALSE(am->IsInit());
  EXPECT_EQ(JobStarts(kJobGenAM), 1);
}

TEST_F(CalcCommandHandlers, AlphaMapsAskAboutEarlierLayersAndOpenTheWizardEither) {
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    {
      // The block gives the lock back before the command runs. The layer list is made again for
      // each answer, because the Yes run removes it.
      std::lock_guard lock(group->GetGroupLock());
      CVar* var = nullptr;
      ASSERT_TRUE(group->GetGroupVarList()->GetOrCreateEx(VarID_varlist, "Alpha.TexList", &var));
    }
    Boxes() = SBoxScript{};
    Boxes().answers = {answer};
    wizard = SScriptedWizard{};
    // The wizard is cancelled, so any change to the layers comes from the answer to the question
    // and not from the wizard's program.
    wizard.answer = IDCANCEL;
    router.Execute(ID_CALC_ALPHA);
    EXPECT_EQ(Boxes().texts, Msgs{"Do you want to re-calculate the alpha layers?"});
    EXPECT_EQ(wizard.names, Msgs{"SplatWizard"});
    std::lock_guard lock(group->GetGroupLock());
    // Yes drops the whole "Alpha" entry and No keeps it. The wizard opens in both cases.
    EXPECT_EQ(group->GetGroupVarList()->FindItemA("Alpha") >= 0, answer == IDNO);
  }
}

TEST_F(CalcCommandHandlers, HeightfieldDialogsHandTheirAnswersOn) {
  ReadyMap("HF", MAPTYPE_HF);
  InstallUndoStore();
  // Cancelled dialogs: nothing.
  for (int id : {ID_CALC_HF_CLIP, ID_CALC_HF_VERTSCALE, ID_CALC_HF_RESIZE}) EXPECT_FALSE(router.Execute(id));
  // Each command reached its own dialog, and the checks that follow show that a cancel there
  // leaves neither an undo step nor a job.
  EXPECT_EQ(ui.asked, (Msgs{"clip", "vert", "resize"}));
  EXPECT_TRUE(Undo().backups.empty());
  EXPECT_EQ(AnyJobStarts(), 0);
  ui.clipOk = ui.vertOk = ui.resizeOk = true;
  ui.newWidth = 16;
  ui.newHeight = 16;
  // Each row pairs a command with its job and undo step. The resize carries two more script lines,
  // which fix the map scales and the wrap flags, because a change of size affects more than the
  // heightfield's own cells.
  struct SCase {
    int id;
    int job;
    const char* backup;
  } cases[] = {
      {ID_CALC_HF_CLIP, kJobHF_Clip, "HF|Clip HF|0|view.ShowMap \"HF\""},
      {ID_CALC_HF_VERTSCALE, kJobHF_Clamp, "HF|Set HF vert. scale|0|view.ShowMap \"HF\""},
      {ID_CALC_HF_RESIZE, kJobResample,
       "HF|Resize HF|0|view.ShowMap \"HF\"\nproject.FixMapScales\nproject.FixWrapFlags"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.id);
    // Emptied in each round so that the whole list can be compared with the one expected backup.
    // The job counts need no reset, since each row starts a different job.
    Undo().backups.clear();
    EXPECT_TRUE(router.Execute(c.id));
    EXPECT_EQ(Undo().backups, Msgs{c.backup});
    EXPECT_EQ(JobStarts(c.job), 1);
    WaitIdle();
  }
}

}  // namespace
}  // namespace vorn
