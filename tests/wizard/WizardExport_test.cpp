// The export and mosaic-settings panes without windows, and the export
// wizard's program run through the format provider on the calculation
// thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/FileUtils.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "maps/MosaicMap.h"
#include "support/maps/TestFormatProvider.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

// Answers the file chooser and the option editor without a window and keeps what it was asked for.
// The test sets chosen beforehand; leaving it empty acts as a cancelled file dialog, because
// ChooseFile then returns false.
struct SExportUi : CHeadlessUi {
  // The calculation thread runs its jobs only with a map view.
  bool HasView() const override { return true; }
  std::string chosen;
  std::string filterSeen, defExtSeen;
  bool ChooseFile(bool, const std::string&, const std::string&, const std::string& filter, const std::string& defExt,
                  std::string& out) override {
    filterSeen = filter;
    defExtSeen = defExt;
    out = chosen;
    return !chosen.empty();
  }
  int treeEdits = 0;
  std::string treeTitle;
  bool EditVarListTree(CVarList*, const std::string& title, const SVarListTreeOptions&) override {
    ++treeEdits;
    treeTitle = title;
    return true;
  }
};

// Gives each test three formats for "HF" maps, which differ only in their flags and extensions,
// plus a recording UI and an output folder under the fixture's root.
class WizardExportTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // Only the test's formats: the shipped format plug-in, when built, has
    // registered its own at start-up.
    {
      // The inner braces release the settings lock as soon as the old formats are gone, before the
      // provider is installed.
      CSettingsTree::CLock lock(fx->App().Settings());
      fx->App().AppVarList.DeleteItemA("Formats");
    }
    ASSERT_TRUE(fmt.Install());
    // A flat format, a mosaic-friendly one, and one that only loads.
    flat = fmt.AddFormat("HF", 0, "tfm", FFF_ALL & ~(FFF_MOSAIC | FFF_TILESAVE), "Test flat");
    tiles = fmt.AddFormat("HF", 0, "tfx", FFF_ALL, "Test tiles");
    loadOnly = fmt.AddFormat("HF", 0, "tfl", FFF_MAPLOAD, "Test load only");
    ASSERT_TRUE(flat && tiles && loadOnly);
    SetHostUi(&ui);
    dir = fx->Root() + "/out";
    ASSERT_TRUE(CreateDir(dir));
  }
  void TearDown() override {
    // The wait comes first because a job still running could call into ui or fmt, which are
    // unhooked next.
    if (group) group->WaitForWorker(-1);
    SetHostUi(nullptr);
    fmt.Uninstall();
    WizardTest::TearDown();
  }
  // GetOrCreateMap may hand back a map that is already set up, so an initialised one is freed
  // before it gets the new size. The ready flag is set by hand, as no calculation fills the map
  // here.
  CMapWrap* Heightfield(int w, int h) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap("HF", &map));
    if (map->IsInit()) map->FreeMap(true);
    EXPECT_TRUE(map->InitMap(w, h, MAPTYPE_HF, 10.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    return map;
  }
  // An export wizard on a map, started; the pane through out.
  CWizardPane_Export* StartExport(CWizardDlg& wizard, CMapWrap* map) {
    wizard.m_progName = "ExportWizard";
    wizard.SetFirstPane(kPaneExport);
    CWizardPane* pane = nullptr;
    EXPECT_TRUE(wizard.GetPaneByType(kPaneExport, &pane));
    auto* exportPane = dynamic_cast<CWizardPane_Export*>(pane);
    // The source map is given to the pane before Start. The pane sits in the wizard's list, so
    // callers use the returned pointer only while the wizard lives.
    EXPECT_TRUE(exportPane && exportPane->SetSourceMap(map));
    wizard.Start(nullptr);
    return exportPane;
  }
  // Position of a format in the pane's combo box, usable directly as m_formatIndex, or -1 when it
  // is not offered.
  static int IndexOf(const CWizardPane_Export& pane, const std::string& name) {
    const auto entries = pane.GetComboEntries();
    auto it = std::find(entries.begin(), entries.end(), name);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
  }
  CWizardPane_Mosaic* MosaicPane(CWizardDlg& wizard) {
    CWizardPane* pane = nullptr;
    return wizard.GetPaneByType(kPaneMosaic, &pane) ? dynamic_cast<CWizardPane_Mosaic*>(pane) : nullptr;
  }

  CTestFormatProvider fmt;
  CVar* flat = nullptr;
  CVar* tiles = nullptr;
  CVar* loadOnly = nullptr;
  SExportUi ui;
  std::string dir;
};

TEST_F(WizardExportTest, OnlyFormatsThatSaveMapsAreOffered) {
  CWizardDlg wizard;
  CWizardPane_Export* pane = StartExport(wizard, Heightfield(8, 8));
  EXPECT_GE(IndexOf(*pane, "Test flat"), 0);
  EXPECT_GE(IndexOf(*pane, "Test tiles"), 0);
  EXPECT_EQ(IndexOf(*pane, "Test load only"), -1);
  // The wizard was started but never finished, so it is abandoned rather than left open.
  wizard.Abandon();
}

TEST_F(WizardExportTest, TheThreadopBlockCarriesTheFlatExport) {
  CMapWrap* hf = Heightfield(16, 8);
  CWizardDlg wizard;
  CWizardPane_Export* pane = StartExport(wizard, hf);
  pane->m_formatIndex = IndexOf(*pane, "Test flat");
  pane->m_fileName = dir + "/flat.tfm";
  pane->m_resize = true;
  // With the aspect locked, width 8 on the 16 x 8 source gives height 8 * 8 / 16 = 4, which the
  // call's nyNew must show below.
  pane->OnWidthChanged(8);
  // Export is the only page here, so Next finishes the wizard and writes the program.
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  // The main block holds just the statement that starts the thread operation; the export call
  // itself sits in "threadop", so it runs only when that block does.
  EXPECT_EQ(ProgramStatements("ExportWizard"), std::vector<std::string>{"Project.proj_RunThreadOp"});
  EXPECT_EQ(ProgramStatements("ExportWizard", "threadop"), std::vector<std::string>{"MemberFunc.map.Export_int"});

  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  CQuillBlock* threadop = nullptr;
  ASSERT_TRUE(GetQuillEngine()->GetProgram("ExportWizard", &program) && program->GetBlock("main", &main) &&
              program->GetBlock("threadop", &threadop));
  const TypePtr* block = main->GetStatements().At(0)->As<CQuillFunc>()->GetArgs().FindData<TypePtr>("pThreadBlock");
  ASSERT_NE(block, nullptr);
  // The argument must point at this program's own block and carry the block type, since a bare
  // pointer would not say what it refers to.
  EXPECT_EQ(block->ptr, threadop);
  EXPECT_EQ(block->type, VarID_QuillBlock);
  // Every argument has the type of the built-in's prototype.
  auto* call = threadop->GetStatements().At(0)->As<CQuillFunc>();
  ASSERT_NE(call->GetPrototype(), nullptr);
  // Equal counts are asserted first so that the loop can index both lists by position.
  ASSERT_EQ(call->GetArgs().GetCount(), call->GetPrototype()->GetCount());
  for (int i = 0; i < call->GetArgs().GetCount(); ++i)
    EXPECT_EQ(call->GetArgs().GetItemTypeI(i), call->GetPrototype()->GetItemTypeI(i)) << i;
  const CVarList& args = call->GetArgs();
  EXPECT_EQ(args.Find("FileName")->ToText(), dir + "/flat.tfm");
  EXPECT_EQ(args.Find("nxNew")->ToText(), "8");
  EXPECT_EQ(args.Find("nyNew")->ToText(), "4");
  const TypePtr* pMap = args.FindData<TypePtr>("pMap");
  ASSERT_NE(pMap, nullptr);
  // The call refers to the live map itself, not to a copy, so the map has to outlast the program.
  EXPECT_EQ(pMap->ptr, hf);
  EXPECT_EQ(pMap->type, VarID_map);
  const CVarList* config = args.FindData<CVarList>("FileConfig");
  // The chosen format travels as a list with a single file configuration in it.
  ASSERT_TRUE(config && config->GetCount() == 1 && config->At(0)->IsType(VarID_FileConfig));
  EXPECT_EQ(config->At(0)->As<CFileConfig>()->FullName, "Test flat");
  // The program stays in the engine after the wizard has ended, so the test removes it.
  GetQuillEngine()->DeleteProgram("ExportWizard");
}

TEST_F(WizardExportTest, TickingMosaicAddsThePageAndTheMosaicExportTakesItsValues) {
  CWizardDlg wizard;
  CWizardPane_Export* pane = StartExport(wizard, Heightfield(1000, 1000));
  pane->m_formatIndex = IndexOf(*pane, "Test flat");
  pane->m_fileName = dir + "/my.terrain.tfm";
  // Ticking adds the mosaic page, so Next leads on instead of finishing. The file name loses only
  // its last extension: "my.terrain.tfm" becomes "my.terrain.mmf", and unticking turns it back.
  pane->OnMosaicClicked(true);
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  EXPECT_EQ(wizard.GetNextCaption(), "Next >>");
  EXPECT_EQ(pane->m_fileName, dir + "/my.terrain.mmf");
  EXPECT_EQ(pane->GetComboEntries(), std::vector<std::string>{"Vorn mosaic map"});
  EXPECT_FALSE(pane->CanEditOptions());
  pane->OnMosaicClicked(false);
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  EXPECT_EQ(pane->m_fileName, dir + "/my.terrain.tfm");
  pane->OnMosaicClicked(true);

  // With two pages the first Next only moves to the mosaic page, which takes its size, name and
  // type from the source map; the second one, below, finishes the wizard.
  wizard.OnNextButton();
  CWizardPane_Mosaic* mosaic = MosaicPane(wizard);
  ASSERT_NE(mosaic, nullptr);
  EXPECT_EQ(wizard.GetActiveIndex(), 1);
  EXPECT_EQ(mosaic->m_mapWidth, 1000);
  EXPECT_TRUE(mosaic->m_nameRequired);
  EXPECT_EQ(mosaic->m_mapName, "HF");
  EXPECT_EQ(mosaic->m_mapTypeName, "HF");
  // Only formats that keep tiles, natives or not.
  ASSERT_EQ(mosaic->m_formats.GetCount(), 1);
  EXPECT_EQ(mosaic->GetSelectedFormat()->FullName, "Test tiles");
  mosaic->m_tileSize = 256;
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(ProgramStatements("ExportWizard", "threadop"),
            std::vector<std::string>{"MemberFunc.map.ExportMosaic_int"});
  CQuillProgram* program = nullptr;
  CQuillBlock* threadop = nullptr;
  ASSERT_TRUE(GetQuillEngine()->GetProgram("ExportWizard", &program) && program->GetBlock("threadop", &threadop));
  auto* call = threadop->GetStatements().At(0)->As<CQuillFunc>();
  ASSERT_EQ(call->GetArgs().GetCount(), call->GetPrototype()->GetCount());
  for (int i = 0; i < call->GetArgs().GetCount(); ++i)
    EXPECT_EQ(call->GetArgs().GetItemTypeI(i), call->GetPrototype()->GetItemTypeI(i)) << i;
  EXPECT_EQ(call->GetArgs().Find("MapName")->ToText(), "HF");
  EXPECT_EQ(call->GetArgs().Find("TileSize")->ToText(), "256");
  EXPECT_EQ(call->GetArgs().Find("FileName")->ToText(), dir + "/my.terrain.mmf");
  // The tile format comes from the mosaic page, not from the "Test flat" choice made earlier on
  // the export page.
  EXPECT_EQ(call->GetArgs().FindData<CVarList>("FileConfig")->At(0)->As<CFileConfig>()->FullName, "Test tiles");
  GetQuillEngine()->DeleteProgram("ExportWizard");
}

TEST_F(WizardExportTest, TheMosaicPaneCountsTilesAndStepsByPowersOfTwo) {
  CWizardPane_Mosaic pane;
  struct {
    int w, h, tile;
    // Partial tiles count as whole ones: 1000 / 512 rounds up to 2, and 1025 needs 512 + 512 + 1,
    // so 3 across, while a height of 10 still takes 1. The single-tile, unknown-size and zero-tile
    // cases get their own texts.
    const char* text;
  } counts[] = {{1000, 1000, 512, "2 x 2 mosaic"},
                {1000, 1000, 1024, "One tile in mosaic?"},
                {0, 1000, 512, "[map size unknown]"},
                {1000, 1000, 0, "Invalid tile size"},
                {1025, 10, 512, "3 x 1 mosaic"}};
  for (const auto& c : counts) {
    pane.m_mapWidth = c.w;
    pane.m_mapHeight = c.h;
    pane.m_tileSize = c.tile;
    EXPECT_EQ(pane.GetTileCountText(), c.text);
  }
  // A negative delta steps up and a positive one down, to the nearest power of two in that
  // direction: 600 goes to 1024 or 512, and 100 down to 64. Stepping above 8192, below 64 or from
  // 0 is refused and leaves the size alone.
  struct {
    int size, delta;
    bool ok;
    int after;
  } steps[] = {{512, -1, true, 1024}, {512, 1, true, 256}, {600, -1, true, 1024}, {600, 1, true, 512},
               {8192, -1, false, 8192}, {64, 1, false, 64}, {0, -1, false, 0}, {100, 1, true, 64}};
  for (const auto& s : steps) {
    pane.m_tileSize = s.size;
    EXPECT_EQ(pane.StepTileSize(s.delta), s.ok) << s.size << " " << s.delta;
    EXPECT_EQ(pane.m_tileSize, s.after) << s.size << " " << s.delta;
  }
}

TEST_F(WizardExportTest, WithoutMosaicFormatsTheListIsEmptyAndOptionsDisabled) {
  CWizardPane_Mosaic pane;
  pane.m_mapName = "HF";
  pane.m_mapType = MAPTYPE_HF;
  pane.m_nativeOnly = true;
  // Native only: the tile format is native too (FFF_ALL); make it not.
  tiles->As<CFileConfig>()->Flags = FFF_ALL & ~FFF_NATIVE;
  // No format passes the native-only filter now, so the lookup reports failure and leaves an empty
  // list, with nothing whose options could be edited.
  EXPECT_FALSE(pane.LookupFormatList());
  EXPECT_EQ(pane.m_formats.GetCount(), 0);
  EXPECT_FALSE(pane.CanEditOptions());
  // Dropping the native-only rule lets the same format through again, which shows that the flag
  // alone kept it out.
  pane.m_nativeOnly = false;
  EXPECT_TRUE(pane.LookupFormatList());
  pane.m_mapName = "WM";  // no formats registered for the water map here
  pane.m_mapType = MAPTYPE_WM;
  pane.LookupFormatList();
  EXPECT_FALSE(pane.CanEditOptions());
}

TEST_F(WizardExportTest, SizeRulesKeepTheAspectAndRefuseNegativeSizes) {
  CWizardPane_Export pane;
  pane.SetSourceMap(Heightfield(2048, 1024));
  pane.m_resize = true;
  // The source is 2:1, so width 1000 gives height 500, and height 256 then gives width 512.
  EXPECT_TRUE(pane.OnWidthChanged(1000));
  EXPECT_EQ(pane.m_height, 500);
  EXPECT_TRUE(pane.OnHeightChanged(256));
  EXPECT_EQ(pane.m_width, 512);
  // Cleared so that the note checked below can only come from the negative width.
  rec->Clear();
  // A negative width still returns true; the refusal shows in the note and in the width staying at
  // 512.
  EXPECT_TRUE(pane.OnWidthChanged(-5));
  EXPECT_EQ(pane.m_width, 512);
  EXPECT_TRUE(rec->HasNote("Please enter a positive number"));
  pane.m_lockAspect = false;
  // Zero is raised to 1 rather than refused. With the aspect unlocked the height keeps its 256.
  EXPECT_TRUE(pane.OnWidthChanged(0));
  EXPECT_EQ(pane.m_width, 1);
  EXPECT_EQ(pane.m_height, 256);
  // Unlocking keeps the size; locking again fits the height to the width.
  pane.m_width = 300;
  EXPECT_TRUE(pane.OnLockAspect(true));
  // 300 * 1024 / 2048 = 150.
  EXPECT_EQ(pane.m_height, 150);
  // Switching resizing off puts the source size back, whatever had been entered.
  EXPECT_TRUE(pane.OnResizeClicked(false));
  EXPECT_EQ(pane.m_width, 2048);
  EXPECT_EQ(pane.m_height, 1024);
}

TEST_F(WizardExportTest, LockingTheAspectOfAMapWithASideOfZeroChangesNothing) {
  CWizardPane_Export pane;
  pane.m_width = 100;
  pane.m_height = 40;
  // No source map has been set, so there is no aspect to fit and the height stays as entered.
  EXPECT_TRUE(pane.OnLockAspect(true));
  EXPECT_EQ(pane.m_height, 40);
  // Fitting the height would need 100 * 100 / 0 here, so a source width of zero has to be caught
  // before the division.
  pane.m_sourceWidth = 0;
  pane.m_sourceHeight = 100;
  EXPECT_TRUE(pane.OnLockAspect(true));
  EXPECT_EQ(pane.m_height, 40);
}

TEST_F(WizardExportTest, OnlyPixelMapsCanBeResized) {
  struct {
    int type;
    bool ok;
  } cases[] = {{MAPTYPE_BYTE, true}, {MAPTYPE_WORD, true},  {MAPTYPE_RGB, true}, {MAPTYPE_RGBA, true},
               {MAPTYPE_HF, true},   {MAPTYPE_TN, true},    {MAPTYPE_DWORD, true}, {MAPTYPE_DM, false},
               {MAPTYPE_AM, false},  {MAPTYPE_WM, false}};
  for (const auto& c : cases) {
    // Each case starts with an empty record, or a refusal noted for an earlier type would count
    // for this one.
    rec->Clear();
    CWizardPane_Export pane;
    // The decision rests on the type alone, so no map is needed. A refused type must also leave
    // m_resize false.
    pane.m_mapType = c.type;
    EXPECT_EQ(pane.OnResizeClicked(true), c.ok) << c.type;
    EXPECT_EQ(pane.m_resize, c.ok) << c.type;
    EXPECT_EQ(rec->HasNote("Sorry, this map type cannot be resized."), !c.ok) << c.type;
  }
}

TEST_F(WizardExportTest, FixExtensionReplacesOnlyAKnownTrailingExtension) {
  CWizardPane_Export pane;
  pane.SetSourceMap(Heightfield(8, 8));
  pane.m_formatIndex = IndexOf(pane, "Test flat");
  // Known extensions are matched regardless of case and replaced, so "/d/x.MMF" becomes
  // "/d/x.tfm". An unknown one such as ".txt" is kept and the right one added after it. A dot in a
  // folder name does not count, and a name that is nothing but an extension stays as it is.
  struct {
    const char* in;
    bool mosaic;
    const char* out;
  } cases[] = {{"my.terrain.tfx", true, "my.terrain.mmf"}, {"my.terrain.tfx", false, "my.terrain.tfm"},
               {"/a.b/terrain", false, "/a.b/terrain.tfm"}, {"/d/x.MMF", false, "/d/x.tfm"},
               {"notes.txt", false, "notes.txt.tfm"},      {"/d/.tfx", false, "/d/.tfx"}};
  for (const auto& c : cases) {
    pane.m_fileName = c.in;
    pane.m_mosaic = c.mosaic;
    pane.FixExtension();
    EXPECT_EQ(pane.m_fileName, c.out) << c.in;
  }
}

TEST_F(WizardExportTest, ABareNameGoesToTheProjectsFolderAfterTheQuestion) {
  const std::string projectDir = fx->Root() + "/proj";
  ASSERT_TRUE(CreateDir(projectDir));
  ASSERT_TRUE(group->SetProjectPath((projectDir + "/terrain.proj").c_str()));
  const std::filesystem::path cwd = std::filesystem::current_path();
  CWizardDlg wizard;
  CWizardPane_Export* pane = StartExport(wizard, Heightfield(8, 8));
  pane->m_fileName = "bare.tfm";
  // The first attempt is answered with Cancel, so the pane stays and the name is untouched. No
  // answer is queued for the second, which goes through and puts the project folder before the
  // name.
  rec->QueueAnswer(IDCANCEL);
  EXPECT_FALSE(pane->OnNext());
  EXPECT_EQ(pane->m_fileName, "bare.tfm");
  ASSERT_EQ(rec->Queries().size(), 1u);
  EXPECT_EQ(rec->Queries()[0], "No folder was given. Do you want the file to be created in the project folder?\r\n\r\n" +
                                   projectDir + "/");
  EXPECT_TRUE(pane->OnNext());
  EXPECT_EQ(pane->m_fileName, projectDir + "/bare.tfm");
  // The folder is written into the file name; the process's current directory must not move, as
  // other relative paths depend on it.
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  pane->m_fileName = "";
  // An empty name is refused with a note instead of being completed with a folder.
  EXPECT_FALSE(pane->OnNext());
  EXPECT_TRUE(rec->HasNote("Please enter a file name"));
  wizard.Abandon();
}

TEST_F(WizardExportTest, WithoutAProjectFolderABareNameGoesToTheHomeMapsFolder) {
  CWizardPane_Export pane;
  pane.SetSourceMap(Heightfield(8, 8));
  pane.m_fileName = "bare.tfm";
  // The expected path is built from HOME, so the test cannot go on without it.
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(pane.OnNext());
  EXPECT_EQ(pane.m_fileName, std::string(home) + "/Vorn/maps/bare.tfm");
  // The folder must exist once OnNext succeeds, or the export that follows would have nowhere to
  // write.
  EXPECT_TRUE(std::filesystem::is_directory(std::string(home) + "/Vorn/maps"));
}

TEST_F(WizardExportTest, BrowsingAndOptionsUseTheChosenFormat) {
  CWizardPane_Export pane;
  pane.SetSourceMap(Heightfield(8, 8));
  pane.m_formatIndex = IndexOf(pane, "Test flat");
  ui.chosen = dir + "/picked.tfm";
  EXPECT_TRUE(pane.Browse());
  EXPECT_EQ(pane.m_fileName, dir + "/picked.tfm");
  // The filter pairs the format's name with its pattern, each closed by a bar; the default
  // extension comes without a dot.
  EXPECT_EQ(ui.filterSeen, "Test flat|*.tfm|");
  EXPECT_EQ(ui.defExtSeen, "tfm");
  // With mosaic ticked the master file's filter is used, although "Test flat" is still the
  // selected format.
  pane.m_mosaic = true;
  EXPECT_TRUE(pane.Browse());
  EXPECT_EQ(ui.filterSeen, "Vorn mosaic master file|*.mmf|");
  pane.m_mosaic = false;
  // "Options..." works on the pane's copy only when the format has options.
  CFileConfig* copy = pane.GetSelectedFormat();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(pane.CanEditOptions());
  CVarList* options = nullptr;
  ASSERT_TRUE(copy->GetOptionList(&options) && options);
  // An empty option list keeps the options disabled; one value in it is enough to enable them.
  options->AddValueT<bool>("Compress", true);
  EXPECT_TRUE(pane.CanEditOptions());
  EXPECT_TRUE(pane.EditOptions());
  EXPECT_EQ(ui.treeTitle, "Edit format options");
  CVarList* original = nullptr;
  // The registered format must not have gained "Compress", since options edited in the wizard
  // belong to this one export.
  ASSERT_TRUE(flat->As<CFileConfig>()->GetOptionList(&original));
  EXPECT_EQ(original->FindItemA("Compress"), -1);
}

TEST_F(WizardExportTest, TheFormatListFilterDropsFormatsWithoutExtension) {
  CVarList list;
  ASSERT_TRUE(list.AddCopy(flat));
  CFileConfig* none = nullptr;
  ASSERT_TRUE(list.CreateData(VarID_FileConfig, "NONE", &none));
  none->FullName = "No extension";
  ASSERT_TRUE(list.AddCopy(tiles));
  // The entry without an extension, placed between the two good ones, vanishes without leaving an
  // empty pair behind.
  EXPECT_EQ(FormatListFilter(list), "Test flat|*.tfm|Test tiles|*.tfx|");
}

// Tile saves wait at a gate the test opens, so the mosaic export stays on
// the calculation thread until then.
struct STileGate {
  // Guards both flags, which the test thread and the calculation thread share. One condition
  // variable serves both directions, hence notify_all.
  std::mutex lock;
  std::condition_variable cv;
  bool reached = false, open = false;
  void Open() {
    std::lock_guard guard(lock);
    open = true;
    cv.notify_all();
  }
  // False when no tile save came (the export failed before its tiles).
  bool WaitReached() {
    std::unique_lock guard(lock);
    // The predicate covers a tile save that came before the wait began as well as spurious
    // wake-ups. The time limit keeps a failed export from hanging the test.
    return cv.wait_for(guard, std::chrono::seconds(60), [this] { return reached; });
  }
};

// The program returns at once and job 2001 writes the files later; a second
// export wizard deletes "ExportWizard" while its block still runs.
TEST_F(WizardExportTest, TheExportRunsOnTheCalculationThreadAndSurvivesTheNextExport) {
  STileGate gate;
  // Opens the gate and waits for the worker on every way out, including a failed ASSERT, which
  // returns early. Otherwise the worker would stay blocked and TearDown would wait for it.
  // Declared after gate, it is destroyed first, so the gate outlives the last tile save.
  struct SOpenAtEnd {
    STileGate& gate;
    CMapGroup* group;
    ~SOpenAtEnd() {
      gate.Open();
      group->WaitForWorker(-1);
    }
  } openAtEnd{gate, group};
  fmt.SetTileAccess(
      [&gate](CVar*, MosaicTile* tile, int& width, int& height, int& pixelSize, std::vector<uint8_t>& pixels) {
        {
          // Waiting releases the lock, so the test can still call Open. The flag stays set once
          // opened, so later tiles pass straight through, and the braces drop the lock before the
          // pixels are copied.
          std::unique_lock guard(gate.lock);
          gate.reached = true;
          gate.cv.notify_all();
          gate.cv.wait(guard, [&gate] { return gate.open; });
        }
        CSubMap* buffer = nullptr;
        // The pixels come from the mosaic that owns the tile; without a tile, a mosaic or a buffer
        // the save is reported as failed.
        if (!tile || !tile->mosaic || !tile->mosaic->GetTileHandleXY(tile->x, tile->y, &buffer)) return false;
        width = buffer->GetWidth();
        height = buffer->GetHeight();
        pixelSize = buffer->GetPixelSize();
        const auto* p = static_cast<const uint8_t*>(buffer->GetDataPtr());
        pixels.assign(p, p + size_t(width) * size_t(height) * size_t(pixelSize));
        return true;
      },
      nullptr);
  CMapWrap* hf = Heightfield(32, 16);
  const std::string mosaicFile = dir + "/e2e.mmf";
  const std::string flatFile = dir + "/e2e.tfm";
  {
    // The wizard is gone before its program runs, so the program cannot lean on the dialog or its
    // panes.
    CWizardDlg wizard;
    CWizardPane_Export* pane = StartExport(wizard, hf);
    pane->OnMosaicClicked(true);
    pane->m_fileName = mosaicFile;
    wizard.OnNextButton();
    ASSERT_NE(MosaicPane(wizard), nullptr);
    // Tiles of 16 split the 32 x 16 map into 2 x 1, which is why more than one tile save is
    // expected later.
    MosaicPane(wizard)->m_tileSize = 16;
    wizard.OnNextButton();
    ASSERT_EQ(wizard.GetResult(), IDOK);
  }
  ASSERT_TRUE(GetQuillEngine()->ExecuteProgram("ExportWizard", false));
  // The block runs on the calculation thread.
  ASSERT_TRUE(gate.WaitReached()) << ::testing::PrintToString(rec->Logs());
  {
    CWizardDlg wizard;
    CWizardPane_Export* pane = StartExport(wizard, hf);
    // Starting the second wizard replaces the program of the same name. Its block is still held at
    // the gate, so the engine sets the old program aside instead of freeing it under the running
    // thread.
    EXPECT_EQ(GetQuillEngine()->GetSetAsideCount(), 1);
    pane->m_formatIndex = IndexOf(*pane, "Test flat");
    pane->m_fileName = flatFile;
    wizard.OnNextButton();
    ASSERT_EQ(wizard.GetResult(), IDOK);
  }
  // The gate opens only now, after the second program has taken the name, so the first export
  // demonstrably finishes from the program set aside.
  gate.Open();
  group->WaitForWorker(-1);
  EXPECT_TRUE(std::filesystem::exists(mosaicFile)) << ::testing::PrintToString(rec->Errors());
  EXPECT_GT(fmt.CallCount(EExtFileEntry::SaveTileFile), 1);
  // Once the worker is done, nothing uses the old program and the engine has let it go.
  EXPECT_EQ(GetQuillEngine()->GetSetAsideCount(), 0);
  // The name now stands for the second, flat export, which runs after the mosaic one has ended.
  ASSERT_TRUE(GetQuillEngine()->ExecuteProgram("ExportWizard", false));
  group->WaitForWorker(-1);
  CMapWrap exported;
  // Reading the file back shows that the flat export wrote the map at its full size, as no
  // resizing was asked for.
  ASSERT_TRUE(CTestFormatProvider::ReadMapFile(flatFile, 0, exported)) << ::testing::PrintToString(rec->Errors());
  EXPECT_EQ(exported.GetWidth(), 32);
  EXPECT_EQ(exported.GetHeight(), 16);
  GetQuillEngine()->DeleteProgram("ExportWizard");
}

}  // namespace
}  // namespace vorn
