// The map-layer commands: pickers, save, close, reload, new layer, imports
// and exports.
#include "MapLayerCommandsTest.h"

#include "app/VornApp.h"
#include "app/commands/FrameResources.h"
#include "core/FileUtils.h"
#include "extensions/registry/Registry.h"
#include "wizard/WizardDlg.h"

namespace vorn {
namespace {

// Four layers and a saved one without pixels: "HF" active and saved, "B"
// saved and modified, "C" a saved mosaic, "D" busy and never saved, "E"
// saved and invalid, not loaded.
class LayerPickTest : public MapLayerCmdTest {
 protected:
  // "E" goes through GetOrCreateMap alone, so it has flags but no pixels, while "D" stays busy for
  // the whole test. These differences let the picker rules be told apart with one set of layers.
  void SetUp() override {
    MapLayerCmdTest::SetUp();
    CMapWrap* hf = Layer("HF", 4, 4, MAPTYPE_HF);
    hf->SetMapFlag(MAPFLAG_IsSaved, true);
    CMapWrap* b = Layer("B");
    b->SetMapFlag(MAPFLAG_IsSaved, true);
    b->SetMapFlag(MAPFLAG_IsModified, true);
    CMapWrap* c = Layer("C");
    c->SetMapFlag(MAPFLAG_IsSaved, true);
    c->SetMapFlag(MAPFLAG_IsMosaic, true);
    d = Layer("D");
    d->SetBusyFlag(true);
    CMapWrap* e = nullptr;
    ASSERT_TRUE(GetOrCreateMap("E", &e));
    e->SetMapFlag(MAPFLAG_IsSaved, true);
    e->SetMapFlag(MAPFLAG_IsInvalid, true);
    ui.active = "HF";
  }
  void TearDown() override {
    // The flag set in SetUp is cleared first, so the base class does not tear down a layer that is
    // still busy.
    d->SetBusyFlag(false);
    MapLayerCmdTest::TearDown();
  }
  // Kept from SetUp so that TearDown can release the layer whatever the test did.
  CMapWrap* d = nullptr;
};

// Checks how BuildLayerPick filters, labels and preselects. Save leaves out "E", which has no
// pixels. Close and export take any initialised layer, even the busy "D". Reload takes saved flat
// layers, so the mosaic "C" drops out and the unloaded "E" comes in.
TEST_F(LayerPickTest, RowsMarksAndFirstSelection) {
  // The three vectors run parallel, one element per picker row, in the order in which the rows are
  // built.
  struct SCase {
    int command;
    const char* title;
    bool multiple;
    std::vector<std::string> names, texts;
    std::vector<bool> selected;
  };
  // The star marks a modified or invalid layer, in the save and reload lists but not in the other
  // two. Save preselects "HF" because it is active and "B" because it is modified, and leaves "C"
  // alone. Close and export preselect just the active layer.
  const SCase cases[] = {
      {271, "Select layers to save", true, {"HF", "B", "C"}, {"Heightfield", "B*", "C"}, {true, true, false}},
      {275, "Select layers to close", true, {"HF", "B", "C", "D"}, {"Heightfield", "B", "C", "D"},
       {true, false, false, false}},
      {268, "Select layers to re-load", true, {"HF", "B", "E"}, {"Heightfield", "B*", "E*"}, {true, true, true}},
      {276, "Select layer to export", false, {"HF", "B", "C", "D"}, {"Heightfield", "B", "C", "D"},
       {true, false, false, false}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.command);
    const SLayerPick pick = BuildLayerPick(c.command, "HF");
    EXPECT_EQ(pick.title, c.title);
    EXPECT_EQ(pick.multiple, c.multiple);
    // The rows are split into columns so that a failure prints whole lists, and so that a wrong
    // row count fails as well as a wrong value.
    std::vector<std::string> names, texts;
    std::vector<bool> selected;
    for (const SLayerPickRow& row : pick.rows) {
      names.push_back(row.name);
      texts.push_back(row.text);
      selected.push_back(row.selected);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(LayerPickTest, NoQualifyingLayerShowsNoDialog) {
  // With these flags gone no layer counts as saved, "D" never having been so. The reload list is
  // therefore empty, and RunLayerPick must return false without opening the dialog.
  for (const char* name : {"HF", "B", "C", "E"}) SetMapFlag(name, MAPFLAG_IsSaved, false);
  std::vector<std::string> chosen;
  EXPECT_FALSE(RunLayerPick(BuildLayerPick(268, "HF"), chosen));
  EXPECT_EQ(ui.pickers, 0);
}

TEST_F(LayerPickTest, SizeIsWrittenBackWhateverTheAnswer) {
  CVornApp& app = fx->App();
  // Cancel is tried first, with width 333, then OK with 410. The widths differ so that the second
  // read cannot pass on the value stored by the first.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    ui.pickOk = ok;
    ui.pickCx = ok ? 410 : 333;
    ui.pickCy = 222;
    std::vector<std::string> chosen;
    EXPECT_EQ(RunLayerPick(BuildLayerPick(271, "HF"), chosen), ok);
    int cx = 0, cy = 0;
    ASSERT_TRUE(app.GetWndSetting(2, 96, "MapSel.cx", VarID_int, &cx, false, true));
    ASSERT_TRUE(app.GetWndSetting(2, 96, "MapSel.cy", VarID_int, &cy, false, true));
    EXPECT_EQ(cx, ui.pickCx);
    EXPECT_EQ(cy, 222);
    // The result list matters on OK alone. No pickAnswer is set, so the preselected rows come
    // back: "HF" and "B", without "C".
    if (ok) {
      EXPECT_EQ(chosen, (std::vector<std::string>{"HF", "B"}));
    }
  }
  // The dialog gets the stored size back.
  EXPECT_EQ(ui.pickers, 2);
}

TEST_F(LayerPickTest, SaveLayersSavesTheChosenOnesEach) {
  // The mask follows the row order "HF", "B", "C", so this picks "B" alone.
  ui.pickAnswer = [](std::vector<bool>& s) { s = {false, true, false}; };
  EXPECT_TRUE(router.Execute(271));
  EXPECT_EQ(rec->CountLogs("OnFileSaveMap(B) (CMainFrame)"), 1);
  // The shorter text matches a save of any layer, so a count of 1 proves that no layer besides "B"
  // was saved.
  EXPECT_EQ(rec->CountLogs("OnFileSaveMap("), 1);
}

// ---- Close ----

TEST_F(MapLayerCmdTest, ClosingTheActiveSavedLayerAsksWhetherToForgetItsFile) {
  // Yes forgets the file: the name is emptied and the saved flag cleared. No keeps both, although
  // the pixels are freed either way. Layer("B") is called again in each pass because the previous
  // pass closed it.
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    CMapWrap* b = Layer("B");
    b->SetMapFlag(MAPFLAG_IsSaved, true);
    b->SetFileName("/data/B.tfm");
    ui.active = "B";
    rec->QueueAnswer(answer);
    ui.redraws = 0;
    EXPECT_TRUE(router.Execute(274));
    EXPECT_FALSE(b->IsInit());
    EXPECT_EQ(b->GetFileName(), answer == IDYES ? "" : "/data/B.tfm");
    EXPECT_EQ(b->GetMapFlag(MAPFLAG_IsSaved), answer == IDNO);
    EXPECT_EQ(ui.redraws, 1);
  }
  // The log is not cleared between passes, so two closes give two lines.
  EXPECT_EQ(rec->CountLogs("OnFileClose(B) (CMainFrame)"), 2);
  EXPECT_EQ(rec->CountLogs("OnFileCloseActiveMap"), 0);  // the operation's line only
}

TEST_F(MapLayerCmdTest, ReallyIsAskedForANeverSavedLayerOnlyByTheActiveLayerCommand) {
  Layer("N");
  ui.active = "N";
  // The answer No goes to the active-layer command. The picker command that follows must close the
  // same layer without a question.
  SBoxes::Get().answers = {IDNO};
  EXPECT_TRUE(router.Execute(274));
  EXPECT_EQ(SBoxes::Get().Count("Really?"), 1);
  // The pointer stays usable after the close, which frees the pixels but keeps the map object.
  // That is why IsInit can be asked again at the end.
  CMapWrap* n = nullptr;
  ASSERT_TRUE(GetMap("N", &n));
  EXPECT_TRUE(n->IsInit());  // No keeps it
  ui.pickAnswer = [](std::vector<bool>& s) { s.assign(s.size(), true); };
  EXPECT_TRUE(router.Execute(275));
  // The count runs on from the first command, so 1 here means that the second command asked
  // nothing.
  EXPECT_EQ(SBoxes::Get().Count("Really?"), 1);
  EXPECT_FALSE(n->IsInit());
}

TEST_F(MapLayerCmdTest, MultiCloseSkipsABusyLayer) {
  CMapWrap* x = Layer("X");
  CMapWrap* y = Layer("Y");
  CMapWrap* z = Layer("Z");
  // The busy layer is the middle one, so that "Z" shows whether the loop goes on after the
  // refusal. Closing goes on and gives one note, while reloading stops at a busy layer.
  ASSERT_TRUE(y->SetBusyFlag(true));
  ui.pickAnswer = [](std::vector<bool>& s) { s.assign(s.size(), true); };
  EXPECT_TRUE(router.Execute(275));
  EXPECT_EQ(rec->Notes(), (Msgs{"Cannot close map: map is busy"}));
  EXPECT_FALSE(x->IsInit());
  EXPECT_TRUE(y->IsInit());
  EXPECT_FALSE(z->IsInit());
  // Released by hand, since the command leaves the flag of a busy layer as it is.
  y->SetBusyFlag(false);
}

// ---- Reload ----

TEST_F(MapLayerCmdTest, ReloadStopsAtABusyLayer) {
  SetProjectPath("reload");
  // The format has to be registered before the layers are saved, because both writing and reading
  // the "tfm" files depend on it.
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "tfm"), nullptr);
  for (const char* name : {"A", "B", "C"}) {
    CMapWrap* m = Layer(name);
    ASSERT_TRUE(group->AutoSaveMap(name)) << name << ::testing::PrintToString(rec->Errors());
    // Saving gives each layer a file to reload. The modified flag is set afterwards, so that
    // finding it cleared on "A" proves that the layer was really read back.
    m->SetMapFlag(MAPFLAG_IsModified, true);
  }
  CMapWrap* b = nullptr;
  ASSERT_TRUE(GetMap("B", &b));
  // "B" becomes busy once its file exists, so the busy flag is the reason for the stop and not a
  // missing file.
  ASSERT_TRUE(b->SetBusyFlag(true));
  ui.pickAnswer = [](std::vector<bool>& s) { s.assign(s.size(), true); };
  // Drops what the saves reported, so the counts below belong to the reload alone.
  rec->Clear();
  ui.redraws = 0;
  EXPECT_TRUE(router.Execute(268));
  EXPECT_EQ(rec->CountLogs("Loading project map 'A'"), 1);
  EXPECT_EQ(rec->CountLogs("Loading project map 'C'"), 0);
  EXPECT_EQ(rec->Notes(), (Msgs{"Cannot reload layer 'B'; map is busy"}));
  // No redraw is asked for when the run is cut short, even though "A" has already been reloaded.
  EXPECT_EQ(ui.redraws, 0);
  CMapWrap* a = nullptr;
  ASSERT_TRUE(GetMap("A", &a));
  EXPECT_FALSE(a->GetMapFlag(MAPFLAG_IsModified));
  b->SetBusyFlag(false);
}

TEST_F(MapLayerCmdTest, ReloadRefusesABusyProjectBeforeThePicker) {
  // A saved flat layer would give the picker a row, so the absence of a picker comes from the busy
  // project and not from an empty list.
  Layer("A")->SetMapFlag(MAPFLAG_IsSaved, true);
  MakeProjectBusy();
  EXPECT_TRUE(router.Execute(268));
  EXPECT_EQ(rec->Notes(), (Msgs{"Cannot reload layers: project is busy"}));
  EXPECT_EQ(ui.pickers, 0);
}

// ---- Save one layer ----

TEST_F(MapLayerCmdTest, SavingALayer) {
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "tfm"), nullptr);
  CMapWrap* a = Layer("A");
  // Invalid, No: it no longer counts as saved.
  a->SetMapFlag(MAPFLAG_IsSaved, true);
  a->SetMapFlag(MAPFLAG_IsInvalid, true);
  // No to this question makes OnFileSaveMap return false and also clears the saved flag, so
  // refusing is not without effect on the layer.
  SBoxes::Get().answers = {IDNO};
  EXPECT_FALSE(OnFileSaveMap("A"));
  EXPECT_EQ(SBoxes::Get().Count("The map layer 'A' has been invalidated.\nSave anyway?"), 1);
  EXPECT_FALSE(a->GetMapFlag(MAPFLAG_IsSaved));
  // Cleared so that the calls below get past the question and reach the file dialog.
  a->SetMapFlag(MAPFLAG_IsInvalid, false);

  // Flat, no project path: the save dialog of its format.
  EXPECT_FALSE(OnFileSaveMap("A"));
  // ui.file is still empty, which counts as a cancelled dialog: the call fails, but the title,
  // filter and extension it was opened with are recorded.
  EXPECT_EQ(ui.fileTitle, "Save map layer as...");
  EXPECT_EQ(ui.fileFilter, "Test raster (*.tfm)|*.tfm|");
  EXPECT_EQ(ui.fileDefExt, "*.tfm");
  EXPECT_FALSE(ui.fileOpen);
  // A path here makes the dialog succeed, so the same call now writes the file.
  ui.file = fx->Root() + "/A_saved.tfm";
  EXPECT_TRUE(OnFileSaveMap("A"));
  EXPECT_TRUE(FileExists(ui.file));

  // Busy.
  ASSERT_TRUE(a->SetBusyFlag(true));
  rec->Clear();
  EXPECT_FALSE(OnFileSaveMap("A"));
  EXPECT_EQ(rec->Notes(), (Msgs{"Cannot save map: map is busy"}));
  a->SetBusyFlag(false);
}

// ---- New layer ----

TEST_F(MapLayerCmdTest, NewMosaicLayerInAnUnsavedProjectWhoseSaveIsRefusedCreatesNothing) {
  // The values are name, type, width, height, mosaic flag, tile size and file extension: a 64 by
  // 64 mosaic in tiles of 32.
  ui.newLayer = ICommandDialogs::SNewMapLayer{"Mask", MAPTYPE_BYTE, 64, 64, true, 32, "tfm"};
  EXPECT_TRUE(router.Execute(277));
  CMapWrap* mask = nullptr;
  // The command counts as handled, yet no map object may be left behind under the new name, and
  // giving up is not reported as an error.
  EXPECT_FALSE(GetMap("Mask", &mask));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_TRUE(rec->Errors().empty()) << ::testing::PrintToString(rec->Errors());
}

TEST_F(MapLayerCmdTest, NewMosaicLayerLiesBelowTheProjectFolder) {
  // A mosaic keeps its files below the project folder, so with a path set the command can go ahead
  // without asking for a project save.
  SetProjectPath("newlayer");
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "tfm"), nullptr);
  ui.newLayer = ICommandDialogs::SNewMapLayer{"Mask", MAPTYPE_BYTE, 64, 64, true, 32, "tfm"};
  EXPECT_TRUE(router.Execute(277));
  CMapWrap* mask = nullptr;
  ASSERT_TRUE(GetMap("Mask", &mask));
  EXPECT_TRUE(mask->IsInit());
  EXPECT_TRUE(mask->GetMosaicFlag());
  EXPECT_EQ(mask->GetMosaicTileSize(), 32);
  // The layer gets a folder of its own name, and the mosaic file inside it carries that name
  // again.
  EXPECT_EQ(mask->GetFileName(), projectDir + "/Mask/terrain_Mask.mmf");
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"Mask"}));

  // An extension with no format.
  ui.newLayer->name = "Mask2";
  // The new name avoids a clash with the layer just made, so the unknown extension is the one
  // thing wrong.
  ui.newLayer->fileExt = "zzz";
  EXPECT_TRUE(router.Execute(277));
  EXPECT_TRUE(rec->HasError("CMainFrame::OnFileNewmaplayer error:\r\n - cannot retireve format"));
}

TEST_F(MapLayerCmdTest, NewFlatLayerIsReadyAndShown) {
  // A flat layer needs neither tile size nor extension, and no project path is set here: it lives
  // in memory until it is saved.
  ui.newLayer = ICommandDialogs::SNewMapLayer{"Flat", MAPTYPE_HF, 20, 10, false, 0, ""};
  EXPECT_TRUE(router.Execute(277));
  CMapWrap* flat = nullptr;
  ASSERT_TRUE(GetMap("Flat", &flat));
  EXPECT_TRUE(flat->IsInit());
  EXPECT_EQ(flat->GetWidth(), 20);
  EXPECT_EQ(flat->GetHeight(), 10);
  EXPECT_TRUE(flat->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"Flat"}));
  EXPECT_TRUE(rec->HasLog("OnFileNewmaplayer (CMainFrame)"));
  // Creating the layer takes one backup, labelled with the layer's name and carrying the command
  // that shows it again.
  EXPECT_EQ(SBackups::Taken(), (std::vector<std::string>{"Flat|new layer 'Flat'|0|view.ShowMap \"Flat\""}));
}

// ---- Texture import ----

class TextureImportTest : public MapLayerCmdTest {
 protected:
  void SetUp() override {
    MapLayerCmdTest::SetUp();
    // The order of registration matters: the import filter lists BMP before PNG because of it.
    ASSERT_NE(fmt.AddFormat("TX", MAPTYPE_RGB, "bmp", FFF_ALL, "BMP"), nullptr);
    ASSERT_NE(fmt.AddFormat("TX", MAPTYPE_RGB, "png", FFF_ALL, "PNG"), nullptr);
    ASSERT_TRUE(GetMap("TX", &tx));
    // "TX" already exists in the project, so old pixels are freed before the map is set up at a
    // known 3 by 2.
    if (tx->IsInit()) tx->FreeMap(true);
    ASSERT_TRUE(tx->InitMap(3, 2, MAPTYPE_RGB, 1.0f, false));
    Fill(*tx, 7);
    tx->SetMapFlag(MAPFLAG_IsReady, true);
  }
  // Writes a byte pattern that does not depend on how the map splits its rows into spans. With
  // seed 7 the first byte of pixel (1,1) is 7 + 17 + 3 = 27, whether the span starts at x = 0 with
  // i = 3 or at x = 1 with i = 0. Sums above 255 wrap.
  static void Fill(CMapWrap& m, int seed) {
    m.ForEachSpan<std::byte>(m.GetRect(), [&](int x, int y, std::byte* p, int n) {
      for (int i = 0; i < n * 3; ++i) p[i] = std::byte(uint8_t(seed + x * 3 + y * 17 + i));
    });
  }
  // Copies the pixels out as plain bytes, three per pixel, so they can be compared after the map
  // has changed: 18 bytes for a 3 by 2 map, 60 for 5 by 4.
  static std::vector<uint8_t> Pixels(CMapWrap& m) {
    std::vector<uint8_t> out;
    m.ForEachSpan<const std::byte>(m.GetRect(), [&](int, int, const std::byte* p, int n) {
      for (int i = 0; i < n * 3; ++i) out.push_back(uint8_t(p[i]));
    });
    return out;
  }
  CMapWrap* tx = nullptr;
};

TEST_F(TextureImportTest, FilterListsTheFormatsThenMosaics) {
  // The first entry joins all the patterns, the mosaic one included; then each format has its own
  // entry and the mosaic comes last.
  EXPECT_EQ(TextureImportFilter(),
            "Supported formats|*.bmp;*.png;*.mmf|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|Mosaic map (*.mmf)|*.mmf|");
}

TEST_F(TextureImportTest, AFailedLoadKeepsTheTexture) {
  const std::vector<uint8_t> before = Pixels(*tx);
  // The extension is a known one but the file does not exist, so the failure comes from loading
  // and not from choosing a format.
  ui.file = fx->Root() + "/missing.png";
  EXPECT_TRUE(router.Execute(33108));
  EXPECT_TRUE(ui.fileOpen);
  EXPECT_EQ(ui.fileFilter, TextureImportFilter());
  EXPECT_TRUE(rec->HasError("CMainFrame::OnImportTexturemap error:\r\n - load failed"));
  ASSERT_TRUE(tx->IsInit());
  EXPECT_EQ(Pixels(*tx), before);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(TextureImportTest, ALoadedFileReplacesTheTexture) {
  CMapWrap other;
  // Size and seed both differ from the "TX" of SetUp, so neither the width nor the pixels can
  // match by accident.
  ASSERT_TRUE(other.InitMap(5, 4, MAPTYPE_RGB, 1.0f, false));
  Fill(other, 99);
  ui.file = fx->Root() + "/new.png";
  ASSERT_TRUE(CTestFormatProvider::WriteMapFile(ui.file, other));
  EXPECT_TRUE(router.Execute(33108));
  // The question is asked because "TX" already has pixels. No answer is queued, and the recorder's
  // default lets the import go on.
  EXPECT_EQ(rec->Queries(), (Msgs{"Overwrite existing texture?"}));
  EXPECT_TRUE(rec->Errors().empty()) << ::testing::PrintToString(rec->Errors());
  EXPECT_EQ(tx->GetWidth(), 5);
  EXPECT_EQ(Pixels(*tx), Pixels(other));
  EXPECT_TRUE(tx->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"TX"}));
  EXPECT_EQ(SBackups::Taken(), (std::vector<std::string>{"TX|Import TX|0|view.ShowMap \"TX\""}));
}

TEST_F(TextureImportTest, ABusyProjectIsRefused) {
  MakeProjectBusy();
  ui.file = fx->Root() + "/new.png";
  EXPECT_TRUE(router.Execute(33108));
  EXPECT_EQ(rec->Notes(), (Msgs{"Error: calcuation is in progress"}));
  EXPECT_EQ(rec->NoteStyles(), (std::vector<unsigned>{MB_ICONERROR}));
  // An empty filter shows that the refusal came before the file dialog was opened.
  EXPECT_TRUE(ui.fileFilter.empty());
}

// ---- Imports of the heightfield and design map ----

struct SWizardRunner : IWizardRunner {
  // Notes which wizard was started and returns at once, so no window is needed.
  int RunModal(CWizardDlg& wizard) override {
    names.push_back(wizard.m_progName);
    return 2;
  }
  std::vector<std::string> names;
};

TEST_F(MapLayerCmdTest, ImportGoesOnOnlyWhenTheProjectSaved) {
  SWizardRunner runner;
  SetWizardRunner(&runner);
  Layer("A");  // modified: never saved
  int saves = 0;
  bool saved = false;
  // The test supplies the project save command itself, so it can count the calls and decide
  // whether the save succeeds.
  router.Register(ECmdOwner::kFrame, ID_FILE_SAVE_PROJECT, "file.save_project", "OnFileSave", [&](int) {
    ++saves;
    return saved;
  });
  struct SCase {
    int answer;
    bool saveResult;
    int saves;
    bool wizard;
  };
  // Cancel stops before saving. Yes saves once and goes on to the wizard if that worked. No goes
  // on without a save, whatever the save would have returned.
  const SCase cases[] = {{IDCANCEL, true, 0, false}, {IDYES, false, 1, false}, {IDYES, true, 1, true},
                         {IDNO, true, 0, true}};
  for (int id : {33012, 32957})
    for (const SCase& c : cases) {
      SCOPED_TRACE(testing::Message() << id << " answer " << c.answer << " saved " << c.saveResult);
      runner.names.clear();
      saves = 0;
      saved = c.saveResult;
      rec->QueueAnswer(c.answer);
      EXPECT_TRUE(router.Execute(id));
      EXPECT_EQ(saves, c.saves);
      EXPECT_EQ(runner.names.size(), c.wizard ? 1u : 0u);
      if (c.wizard) {
        EXPECT_EQ(runner.names[0], id == 33012 ? "ImportHF_Wizard" : "ImportDM_Wizard");
      }
    }
  // The runner is a local object, so the pointer is taken back before it goes out of scope.
  SetWizardRunner(nullptr);
}

// ---- Export ----

struct SExportRunner : IWizardRunner {
  int RunModal(CWizardDlg& wizard) override {
    CWizardPane* pane = nullptr;
    // The layer is read from the export pane while the wizard still exists. Without such a pane,
    // source keeps its earlier value.
    if (wizard.GetPaneByType(kPaneExport, &pane)) source = static_cast<CWizardPane_Export*>(pane)->GetSourceMap();
    name = wizard.m_progName;
    return 2;
  }
  CMapWrap* source = nullptr;
  std::string name;
};

TEST_F(MapLayerCmdTest, ExportHandsTheLayerToTheWizard) {
  SExportRunner runner;
  SetWizardRunner(&runner);
  CMapWrap* a = Layer("A");
  CMapWrap* b = Layer("B");
  ui.active = "A";
  EXPECT_TRUE(router.Execute(32937));
  EXPECT_EQ(runner.source, a);
  EXPECT_EQ(runner.name, "ExportWizard");
  // The rows are "A" and "B", so this picks the layer that is not active and shows that the
  // choice, not the active layer, reaches the wizard.
  ui.pickAnswer = [](std::vector<bool>& s) { s = {false, true}; };
  EXPECT_TRUE(router.Execute(276));
  EXPECT_FALSE(ui.pickMultiple);
  EXPECT_EQ(runner.source, b);
  SetWizardRunner(nullptr);
}

// ---- Plug-in functions found by name ----

bool FakeImportUi(CVar* rval, CVar*) {
  // The result variable may be null when the caller wants no result, so it is tested before use.
  if (rval) {
    bool yes = true;
    rval->SetValue(&yes);
  }
  return true;
}

TEST_F(MapLayerCmdTest, CustomImportAndAreaExportNeedTheirPlugins) {
  // The rule looks the function up by name: it gives 0 here and 1 as soon as the function is
  // registered below.
  EXPECT_EQ(RuleState(router, 291), 0);
  EXPECT_TRUE(router.Execute(32908));
  EXPECT_TRUE(rec->HasError(
      "CMainFrame::OnFileExportSelection error:\r\n - cannot retrieve function 'Kelsworth.ExtExportAreaUI'"));
  ASSERT_TRUE(CQevRegistry::LoadQevFuncLocal(&FakeImportUi, "Tarvish.ImportCustomMapUI", VarID_bool, nullptr));
  EXPECT_EQ(RuleState(router, 291), 1);
}

TEST_F(MapLayerCmdTest, TypeInfoListIsWrittenThenOpened) {
  EXPECT_EQ(RuleState(router, 32919), 0);  // "AM" not initialised
  Layer("AM", 6, 4, MAPTYPE_AM);
  EXPECT_EQ(RuleState(router, 32919), 1);
  EXPECT_TRUE(router.Execute(32919));  // cancelled: nothing written
  EXPECT_EQ(ui.fileTitle, "Export texture list");
  EXPECT_EQ(ui.fileFilter, "text file (*.txt)|*.txt|");
  EXPECT_EQ(ui.fileDefExt, "*.txt");
  EXPECT_TRUE(ui.opened.empty());
  // With a path the dialog succeeds, and the file is opened after it has been written.
  ui.file = fx->Root() + "/types.txt";
  EXPECT_TRUE(router.Execute(32919));
  EXPECT_TRUE(FileExists(ui.file));
  EXPECT_EQ(ui.opened, (std::vector<std::string>{ui.file}));
}

TEST_F(MapLayerCmdTest, AreaExportNeedsASelectionOnAnIdleLayer) {
  Layer("HF", 8, 8, MAPTYPE_HF);
  EXPECT_EQ(RuleState(router, 32908), 0);  // no selection
  ui.selMap = "HF";
  ui.sel[0] = 1, ui.sel[1] = 3, ui.sel[2] = 1, ui.sel[3] = 3;
  EXPECT_EQ(RuleState(router, 32908), 1);
  // The layer is marked ready so that the 0 below can come from the busy flag alone.
  SetMapFlag("HF", MAPFLAG_IsReady, true);
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  ASSERT_TRUE(hf->SetBusyFlag(true));
  EXPECT_EQ(RuleState(router, 32908), 0);
  hf->SetBusyFlag(false);
  ui.viewOn = false;
  EXPECT_EQ(RuleState(router, 32908), -1);
}

TEST_F(MapLayerCmdTest, ImportsWaitForAnIdleProject) {
  for (int id : {33012, 32957, 33108, 277}) EXPECT_EQ(RuleState(router, id), 1) << id;
  MakeProjectBusy();
  for (int id : {33012, 32957, 33108, 277}) EXPECT_EQ(RuleState(router, id), 0) << id;
}

// ---- Enabling rules that need the view ----

TEST_F(MapLayerCmdTest, ActiveLayerRulesLeaveTheItemWithoutAView) {
  Layer("A");
  ui.active = "A";
  for (int id : {272, 274, 32937}) EXPECT_EQ(RuleState(router, id), 1) << id;
  ui.viewOn = false;
  // Without a view these rules do not touch the item, which is -1 and not the 0 of a disabled one.
  for (int id : {272, 274, 269, 32937}) EXPECT_EQ(RuleState(router, id), -1) << id;
  // Reload needs a saved flat layer.
  ui.viewOn = true;
  EXPECT_EQ(RuleState(router, 269), 0);
  SetMapFlag("A", MAPFLAG_IsSaved, true);
  EXPECT_EQ(RuleState(router, 269), 1);
}

// The active-layer and any-layer rules over the states of one layer "A":
// 1 enabled, 0 disabled, -1 left as it was.
TEST_F(MapLayerCmdTest, LayerRulesStateTable) {
  // The columns of the table: four commands on the active layer, four that open a picker, then
  // resize and crop of the active layer.
  const int ids[] = {ID_SAVE_SAVEACTIVEMAP, ID_FILE_CLOSEACTIVEMAP, ID_FILE_LOADACTIVE, ID_FILE_EXPORTACTIVEMAP,
                     ID_SAVE_SAVEMAP,       ID_CLOSE_CLOSEMAP,      ID_FILE_LOADMAP,    ID_EXPORT_EXPORTMAP,
                     ID_CALC_ACTIVERESIZE,  ID_CALC_ACTIVECROP};
  struct SCase {
    const char* state;
    bool ready, saved, mosaicFile, busy, view, active;
    std::vector<int> want;
  };
  // In the busy row the active-layer commands are disabled while the picker ones stay enabled,
  // since busy layers are dealt with after the choice. Without a view the first four are left
  // alone, but resize and crop are disabled.
  const SCase cases[] = {
      {"flat, ready", true, false, false, false, true, true, {1, 1, 0, 1, 1, 1, 0, 1, 1, 1}},
      {"saved", true, true, false, false, true, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"saved mosaic file", true, true, true, false, true, true, {1, 1, 0, 1, 0, 1, 0, 1, 1, 1}},
      {"not ready", false, true, false, false, true, true, {1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
      {"busy", true, true, false, true, true, true, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}},
      {"nothing active", true, true, false, false, true, false, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}},
      {"no view", true, true, false, false, false, true, {-1, -1, -1, -1, 1, 1, 1, 1, 0, 0}},
  };
  for (const SCase& c : cases) {
    // The layer is set up again in each pass and all its flags are written, so no row inherits the
    // state of the one before.
    CMapWrap* a = Layer("A");
    ASSERT_NE(a, nullptr);
    a->SetMapFlag(MAPFLAG_IsReady, c.ready);
    a->SetMapFlag(MAPFLAG_IsSaved, c.saved);
    a->SetMapFlag(MAPFLAG_IsMosaic, c.mosaicFile);
    a->SetBusyFlag(c.busy);
    ui.viewOn = c.view;
    ui.active = c.active ? "A" : "";
    for (size_t i = 0; i < std::size(ids); ++i)
      EXPECT_EQ(RuleState(router, ids[i]), c.want[i]) << c.state << " " << ids[i];
    a->SetBusyFlag(false);
  }
  // A busy project: every one disabled.
  ui.viewOn = true;
  ui.active = "A";
  // Comes after the table because the project stays busy from here on.
  MakeProjectBusy();
  for (int id : ids) EXPECT_EQ(RuleState(router, id), 0) << id;
}

}  // namespace
}  // namespace vorn
