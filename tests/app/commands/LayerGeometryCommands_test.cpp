// The active layer's geometry commands: resize, crop, seam fix, tile size,
// split and combine.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "MapLayerCommandsTest.h"
#include "app/commands/CalcCommands.h"
#include "app/commands/FrameState.h"
#include "core/StrFormat.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/quill/QuillTypes.h"

namespace vorn {
namespace {

TEST_F(MapLayerCmdTest, ResizeOfHFAndDMGoesToTheirOwnCommands) {
  // The two layer-specific commands are registered as counting stubs, so the test sees which one
  // the active resize hands over to without running the real handlers.
  int hfResizes = 0, dmResizes = 0;
  router.Register(ECmdOwner::kFrame, ID_CALC_HF_RESIZE, "calc.hf.resize", "OnCalcHfResize", [&](int) {
    ++hfResizes;
    return true;
  });
  router.Register(ECmdOwner::kFrame, ID_CALC_DM_RESIZE, "calc.dm.resize", "OnCalcDM_Resize", [&](int) {
    ++dmResizes;
    return true;
  });
  struct SCase {
    const char* layer;
    int hf, dm, generic;
  };
  // The lower-case "hf" gets the general dialog, so this choice depends on the exact case of the
  // name, unlike the crop test below, where "hf" matches the layer HF.
  for (const SCase& c : {SCase{"HF", 1, 0, 0}, SCase{"DM", 0, 1, 0}, SCase{"hf", 0, 0, 1}}) {
    SCOPED_TRACE(c.layer);
    // Set back on each pass, so the expected values are plain 0 or 1 for that layer alone.
    hfResizes = dmResizes = ui.resizeDialogs = 0;
    Layer(c.layer);
    ui.active = c.layer;
    EXPECT_EQ(RuleState(router, ID_CALC_ACTIVERESIZE), 1);
    EXPECT_TRUE(router.Execute(ID_CALC_ACTIVERESIZE));
    EXPECT_EQ(hfResizes, c.hf);
    EXPECT_EQ(dmResizes, c.dm);
    EXPECT_EQ(ui.resizeDialogs, c.generic);
  }
  // One log line for each of the three layers, whether the command was handed over or handled by
  // the dialog.
  EXPECT_EQ(rec->CountLogs("OnCalcActiveResize (CMainFrame)"), 3);
}

TEST_F(MapLayerCmdTest, CropProposesTheSelectionOnlyWhenItLiesOnTheLayer) {
  Layer("HF", 40, 30, MAPTYPE_HF);
  Layer("WM", 40, 30, MAPTYPE_BYTE);
  ui.active = "HF";
  struct SCase {
    const char* selMap;
    std::vector<int> proposed;
  };
  // The bounds are inclusive, so a 40 x 30 layer is proposed as 0 to 39 and 0 to 29. That full
  // area is expected when the selection lies on another layer or on none; "hf" counts as HF and
  // proposes the selection.
  const SCase cases[] = {{"WM", {0, 39, 0, 29}}, {"hf", {5, 20, 3, 12}}, {"", {0, 39, 0, 29}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.selMap);
    ui.selMap = c.selMap;
    // In the stub's order x1, x2, y1, y2, which is also the order of the proposed values above.
    int s[4] = {5, 20, 3, 12};
    std::copy(s, s + 4, ui.sel);
    EXPECT_TRUE(router.Execute(ID_CALC_ACTIVECROP));  // cancelled
    EXPECT_EQ(ui.coordsCaption, "Crop map layer");
    EXPECT_EQ(ui.coordsIn, c.proposed);
    EXPECT_EQ(ui.selMap, c.selMap);  // left as it was
  }
}

TEST_F(MapLayerCmdTest, CropOKClearsTheSelectionAndCropsOnTheCalculationThread) {
  CMapWrap* hf = Layer("HF", 40, 30, MAPTYPE_HF);
  ui.active = "HF";
  ui.selMap = "HF";
  ui.sel[0] = 5, ui.sel[1] = 20, ui.sel[2] = 3, ui.sel[3] = 12;
  // Inclusive bounds again: 2 to 21 makes 20 columns and 4 to 13 makes 10 rows. The selection
  // would give 16 columns, so the final size shows that the dialog's answer was used.
  ui.coordsOut = std::vector<int>{2, 21, 4, 13};
  EXPECT_TRUE(router.Execute(ID_CALC_ACTIVECROP));
  // The crop runs on the worker thread; the layer's size and the backups can be read only once it
  // has finished.
  ASSERT_TRUE(group->WaitForWorker(10000));
  EXPECT_TRUE(ui.selMap.empty());
  EXPECT_EQ(ui.sel[0], -1);
  EXPECT_TRUE(rec->HasLog("Beginning calc thread (code = 1002)")) << ::testing::PrintToString(rec->Logs());
  EXPECT_EQ(hf->GetWidth(), 20);
  EXPECT_EQ(hf->GetHeight(), 10);
  // Crop records flags of 1, where the mosaic commands further down record 0.
  EXPECT_EQ(SBackups::Taken(), (std::vector<std::string>{"HF|Crop HF|1|view.ShowMap \"HF\""}));
}

TEST(TileSize, TextsOutsideTheRangeAreRefused) {
  CReportRecorder rec;
  struct SCase {
    const char* text;
    int value;  // 0: refused
  };
  // Both limits belong to the range: 2 and 8192 pass, 1 and 8193 do not. A leading space is
  // accepted, while text that is no number and empty text are refused.
  const SCase cases[] = {{"8192", 8192}, {"2", 2}, {" 256", 256}, {"8193", 0}, {"1", 0}, {"0", 0},
                         {"-4", 0},      {"abc", 0}, {"", 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    rec.Clear();
    // A value no parse can produce, so the refused cases can show that the caller's variable was
    // not written.
    int size = -1;
    EXPECT_EQ(ParseTileSize(c.text, size), c.value != 0);
    if (c.value) {
      EXPECT_EQ(size, c.value);
      EXPECT_TRUE(rec.Notes().empty());
    } else {
      EXPECT_EQ(size, -1);
      EXPECT_EQ(rec.Notes(), (Msgs{kTileSizeRefused}));
      EXPECT_EQ(rec.NoteStyles(), (std::vector<unsigned>{MB_ICONWARNING}));
    }
  }
}

// A heightfield mosaic of 64 x 48 in tiles of 16, saved in the project.
class MosaicCmdTest : public MapLayerCmdTest {
 protected:
  void SetUp() override {
    MapLayerCmdTest::SetUp();
    SetProjectPath("mosaic");
    // Registered before the layer is made; the tiles are stored under this extension, as in
    // terrain_HF_x7y0.hfz.
    format = fmt.AddFormat("HF", MAPTYPE_HF, "hfz");
    ASSERT_NE(format, nullptr);
    ASSERT_TRUE(GetOrCreateMap("HF", &hf));
    // The layer may already exist with data; it is freed so that InitMosaic starts from nothing.
    if (hf->IsInit()) hf->FreeMap(true);
    master = projectDir + "/HF/terrain_HF.mmf";
    // Gives 4 columns and 3 rows of tiles.
    ASSERT_TRUE(hf->InitMosaic(64, 48, 16, MAPTYPE_HF, "HF", master.c_str(), nullptr, 1.0f, false, true));
    // Each pixel holds x + 100 y, for example 205 at (5, 2). With a width of 64, below 100, no two
    // pixels share a value, so a tile in the wrong place cannot go unnoticed.
    hf->ForEachSpan<float>(hf->GetRect(), [](int x, int y, float* p, int n) {
      for (int i = 0; i < n; ++i) p[i] = float(x + i) + 100.0f * float(y);
    });
    hf->SetMapFlag(MAPFLAG_IsReady, true);
    // Saved here so that the tests begin with a master and tiles on disk and a layer that is not
    // modified.
    ASSERT_TRUE(group->AutoSaveMap("HF"));
    ui.active = "HF";
    rec->Clear();
  }
  // Compares every pixel with the pattern SetUp wrote. The values are small whole numbers, which a
  // float holds exactly, so == is enough. As it walks the full area it also reads each tile, which
  // the failed-load test depends on.
  bool PixelsIntact() {
    bool same = true;
    hf->ForEachSpan<const float>(hf->GetRect(), [&](int x, int y, const float* p, int n) {
      for (int i = 0; i < n; ++i) same = same && p[i] == float(x + i) + 100.0f * float(y);
    });
    return same;
  }
  CVar* format = nullptr;
  CMapWrap* hf = nullptr;
  std::string master;
};

TEST_F(MosaicCmdTest, TileSizeChanged) {
  // Larger than the whole 64 x 48 layer, so a single tile holds it all.
  ui.typed = "256";
  EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_SETTILESIZE));
  EXPECT_EQ(ui.editTitle, "Enter tile size");
  EXPECT_EQ(rec->Notes(), (Msgs{"Tile size set to 256 OK"})) << ::testing::PrintToString(rec->Errors());
  // Read without waiting for a worker: unlike crop, this command has to be complete when Execute
  // returns.
  EXPECT_EQ(hf->GetMosaicTileSize(), 256);
  // The re-tiled mosaic must end up under the old master's name, saved and unmodified.
  EXPECT_EQ(hf->GetFileName(), master);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(PixelsIntact());
  EXPECT_EQ(SBackups::Taken(), (std::vector<std::string>{"HF|Set tile size|0|view.Refresh"}));
}

TEST_F(MosaicCmdTest, TileSizeRefusedLeavesTheLayer) {
  for (const char* text : {"8193", "1"}) {
    SCOPED_TRACE(text);
    rec->Clear();
    ui.typed = text;
    EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_SETTILESIZE));
    EXPECT_EQ(rec->Notes(), (Msgs{"Error: tile size must be larger than zero and smaller than or equal to 8192."}));
    EXPECT_EQ(rec->NoteStyles(), (std::vector<unsigned>{MB_ICONWARNING}));
    EXPECT_EQ(hf->GetMosaicTileSize(), 16);
  }
  // A refused size is turned away before a backup is taken.
  EXPECT_TRUE(SBackups::Taken().empty());
}

TEST_F(MosaicCmdTest, AFailedLoadKeepsTheOldTiles) {
  // The layer's format names an extension no format is registered under
  // any more: the re-tiled copy is written, but cannot be opened.
  // Every tile read first: under the renamed extension the stored tiles
  // could not be found.
  EXPECT_TRUE(PixelsIntact());
  CFileConfig* own = hf->GetFormat()->As<CFileConfig>();
  ASSERT_NE(own, nullptr);
  own->FileExt = "gone";
  // A size within the range, so the failure comes from loading the new copy and not from the typed
  // text.
  ui.typed = "32";
  EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_SETTILESIZE));
  EXPECT_TRUE(rec->HasError("CMainFrame::OnCalcMosaicSettilesize error:\r\n - call to CMapWrap::LoadMosaic failed"))
      << ::testing::PrintToString(rec->Errors());
  own->FileExt = "hfz";  // the old tiles' names again
  // Checked with ASSERT because PixelsIntact below walks the layer, which must still hold its old
  // tiles.
  ASSERT_TRUE(hf->IsInit());
  EXPECT_EQ(hf->GetMosaicTileSize(), 16);
  EXPECT_EQ(hf->GetFileName(), master);
  EXPECT_TRUE(PixelsIntact());
}

TEST_F(MosaicCmdTest, AFailedSaveLeavesTheNewTilesUnsavedUntilTheProjectSaves) {
  // Tiles of 8 reach column 7, which the old tiles of 16 never had: a
  // folder stands where each of its files must go (CI runs as root, so a
  // read-only folder would not fail).
  std::vector<std::string> blocked;
  // A height of 48 in tiles of 8 gives rows 0 to 5, and a width of 64 gives columns 0 to 7, where
  // tiles of 16 stop at column 3.
  for (int y = 0; y < 6; ++y) {
    blocked.push_back(StrFormat("%s/HF/terrain_HF_x7y%d.hfz", projectDir.c_str(), y));
    ASSERT_TRUE(CreateDir(blocked.back()));
  }
  ui.typed = "8";
  EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_SETTILESIZE));
  EXPECT_TRUE(rec->HasError("CMainFrame::OnCalcMosaicSettilesize error:\r\n - call to CMapWrap::SaveMosaicAs failed"));
  // The layer keeps the new tiles in memory and counts as modified, so the user's change is not
  // lost with the failed save.
  EXPECT_EQ(hf->GetMosaicTileSize(), 8);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_TRUE(PixelsIntact());
  // Exit asks.
  rec->QueueAnswer(IDCANCEL);
  // Cancel was queued as the answer, so closing is refused; the queries are then searched for the
  // save question.
  EXPECT_FALSE(QueryCloseFrame(GetAppFrameProject(), router));
  Msgs queries = rec->Queries();
  EXPECT_NE(std::find(queries.begin(), queries.end(), kSaveBeforeExitText), queries.end());
  // Still failing: the save reports it and writes nothing in place.
  EXPECT_FALSE(group->SaveAll(false));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  // Writes succeed again: the old master, and the project file names it.
  for (const std::string& dir : blocked) ASSERT_EQ(rmdir(dir.c_str()), 0);
  EXPECT_TRUE(group->SaveAll(false)) << ::testing::PrintToString(rec->Errors());
  EXPECT_EQ(hf->GetFileName(), master);
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
  std::ifstream in(projectDir + "/terrain.proj");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("terrain_HF.mmf"), std::string::npos);
  // The project file has to name the old master and nothing with ChangeTileSize in it.
  EXPECT_EQ(text.str().find("ChangeTileSize"), std::string::npos);
  // And it reloads with the new tiles.
  ASSERT_TRUE(hf->FreeMap(false));
  // The layer was freed just before, so the tile size and the pixels now come from the files that
  // were written.
  ASSERT_TRUE(hf->LoadMosaic(master.c_str()));
  EXPECT_EQ(hf->GetMosaicTileSize(), 8);
  EXPECT_TRUE(PixelsIntact());
}

TEST_F(MosaicCmdTest, SeamFixProgramAndRule) {
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_SEAMFIX), 1);
  EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_SEAMFIX));
  // The program runs on the worker, so its blocks, the backup and the seam-fix flag are looked at
  // after it ends.
  ASSERT_TRUE(group->WaitForWorker(10000));
  CQuillProgram* program = nullptr;
  ASSERT_TRUE(GetQuillEngine()->GetProgram("FixSeams", &program));  // kept after the run
  CQuillBlock* main = nullptr;
  CQuillBlock* threadop = nullptr;
  ASSERT_TRUE(program->GetBlock("main", &main));
  ASSERT_TRUE(program->GetBlock("threadop", &threadop));
  // The expected program has two levels: main holds one call that runs the threadop block, and
  // threadop holds one call that fixes the seams of the layer.
  ASSERT_EQ(main->GetStatements().GetCount(), 1);
  auto* run = main->GetStatements().At(0)->As<CQuillFunc>();
  ASSERT_NE(run, nullptr);
  CQuillFunc* def = nullptr;
  ASSERT_TRUE(CQuillEngine::GetFunctionPrototype("Project.proj_RunThreadOp", program, &def));
  // The prototype is looked up again and compared by pointer, which proves that the call is bound
  // to this very function.
  EXPECT_EQ(run->GetDefinition(), def);
  TypePtr block{};
  ASSERT_TRUE(run->GetArgs().At(0)->Get(block));
  // The argument must point to the program's own threadop block and carry the matching type id.
  EXPECT_EQ(block.ptr, threadop);
  EXPECT_EQ(block.type, VarID_QuillBlock);
  ASSERT_EQ(threadop->GetStatements().GetCount(), 1);
  auto* fix = threadop->GetStatements().At(0)->As<CQuillFunc>();
  ASSERT_NE(fix, nullptr);
  ASSERT_TRUE(CQuillEngine::GetFunctionPrototype("MemberFunc.map.mosaic_SeamFix", program, &def));
  EXPECT_EQ(fix->GetDefinition(), def);
  TypePtr pMap{};
  ASSERT_TRUE(fix->GetArgs().GetValueA("pMap", pMap));
  // The call works on the layer object itself, not on a copy or a name.
  EXPECT_EQ(pMap.ptr, hf);
  EXPECT_EQ(pMap.type, VarID_map);
  // The trailing bar stands before an empty restore script.
  EXPECT_EQ(SBackups::Taken(), (std::vector<std::string>{"HF|Mosaic seam fix|0|"}));
  // Once fixed: checked and disabled.
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_SeamFixFlag)) << ::testing::PrintToString(rec->Errors());
  // Built by hand because RuleState reports only the enabled state, and the check mark matters
  // here too.
  CCmdUI state(ID_CALC_MOSAIC_SEAMFIX);
  router.Update(state);
  EXPECT_EQ(state.Enabled(), std::optional<bool>(false));
  EXPECT_EQ(state.Checked(), std::optional<bool>(true));
}

TEST_F(MosaicCmdTest, SplitAndCombineRules) {
  // A mosaic: combine, seam fix and tile size, no split.
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_COMBINE), 1);
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_SPLIT), 0);
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_SETTILESIZE), 1);
  // The design map never splits; a flat layer does.
  Layer("DM", 8, 8, MAPTYPE_DM);
  ui.active = "DM";
  // DM is flat here as well, so it is the layer and not a mosaic state that rules out the split.
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_SPLIT), 0);
  Layer("M", 8, 8, MAPTYPE_BYTE);
  ui.active = "M";
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_SPLIT), 1);
  for (int id : {ID_CALC_MOSAIC_COMBINE, ID_CALC_MOSAIC_SEAMFIX, ID_CALC_MOSAIC_SETTILESIZE})
    EXPECT_EQ(RuleState(router, id), 0) << id;
  // Nothing active: disabled, not left as it was.
  ui.active.clear();
  // RuleState gives -1 for an untouched item, so 0 means the rule disabled it explicitly.
  EXPECT_EQ(RuleState(router, ID_CALC_MOSAIC_SPLIT), 0);
}

TEST_F(MosaicCmdTest, SplitThenCombineKeepsThePixels) {
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);  // the layer's own format
  CMapWrap* m = Layer("Mask", 300, 200, MAPTYPE_HF);
  // The value grows by 7 per column and 13 per row, so a shift along either axis shows up in the
  // comparison at the end.
  m->ForEachSpan<float>(m->GetRect(), [](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = float((x + i) * 7 + y * 13);
  });
  ui.active = "Mask";
  // 300 x 200 is no multiple of 64: it takes 5 x 4 tiles, with 44 columns used in the last column
  // of tiles and 8 rows in the last row. Combining must therefore return to 300 x 200 and not to
  // 320 x 256.
  ui.typed = "64";
  EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_SPLIT));
  ASSERT_TRUE(m->GetMosaicFlag()) << ::testing::PrintToString(rec->Errors());
  EXPECT_EQ(m->GetMosaicTileSize(), 64);
  EXPECT_EQ(m->GetFileName(), projectDir + "/Mask/terrain_Mask.mmf");
  // Read between the two commands, so this one entry belongs to the split.
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"Mask"}));
  EXPECT_TRUE(router.Execute(ID_CALC_MOSAIC_COMBINE));
  ASSERT_FALSE(m->GetMosaicFlag());
  EXPECT_EQ(m->GetWidth(), 300);
  EXPECT_EQ(m->GetHeight(), 200);
  bool same = true;
  m->ForEachSpan<const float>(m->GetRect(), [&](int x, int y, const float* p, int n) {
    for (int i = 0; i < n; ++i) same = same && p[i] == float((x + i) * 7 + y * 13);
  });
  EXPECT_TRUE(same);
  EXPECT_EQ(SBackups::Taken(), (std::vector<std::string>{"Mask|Split mosaic|0|view.ShowMap \"Mask\"",
                                                         "Mask|Combine mosaic|0|view.ShowMap \"Mask\""}));
}

}  // namespace
}  // namespace vorn
