// The Layers menu's geometry commands on the active layer: resize, crop,
// duplicate tile borders, change the tile size, split and combine a mosaic.
#include <charconv>
#include <functional>
#include <string>

#include "app/VornApp.h"
#include "app/commands/CalcCommands.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CmdNeeds.h"
#include "app/commands/CommandDialogs.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/MapLayerCommands.h"
#include "app/commands/MapLayerCommandsImpl.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"
#include "extensions/hostapi/HostApiMap.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/quill/QuillTypes.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

using namespace layercmd;

// Reads a whole number after leading blanks and one optional plus sign, both of which
// std::from_chars would refuse. Text after the digits is ignored: " +512px" gives 512. No digits
// or an overflow give 0, which goes through AcceptTileSize like any other value. tileSize is
// written only on success.
bool ParseTileSize(const std::string& text, int& tileSize) {
  size_t b = text.find_first_not_of(" \t");
  int value = 0;
  if (b != std::string::npos) {
    const char* first = text.data() + b;
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    if (std::from_chars(first, last, value).ec != std::errc()) value = 0;
  }
  if (!AcceptTileSize(value)) return false;
  tileSize = value;
  return true;
}

// Edits the number as text and leaves the reading to ParseTileSize. False means a cancelled box as
// well as a rejected number, and tileSize then keeps its old value.
bool AskTileSize(int initial, int& tileSize) {
  CVar text;
  if (!text.Create(VarID_string, "TileSize") || !text.Set(StrFormat("%d", initial))) return false;
  // One line: the string editor is a resizable multi-line box unless told.
  CVarList options;
  options.SetValueA("Multiline", false);
  options.SetValueA("AllowResize", false);
  if (!CHostUiCall().Dialogs().VarUI_EditVar(&text, "Enter tile size", &options)) return false;
  std::string typed;
  text.Get(typed);
  return ParseTileSize(typed, tileSize);
}

// Works through files: the layer is exported with the new tile size to a temporary master, loaded
// from there into a second map, moved into the layer and saved back under the old master's name.
// The layer is looked up by name and checked again here, so the function does not depend on its
// caller's checks. True is returned only after that last save.
bool ChangeMosaicTileSize(const std::string& name, int tileSize) {
  constexpr const char* kErr = "CMainFrame::OnCalcMosaicSettilesize error:\r\n - ";
  CMapWrap* map = nullptr;
  CVornApp* app = GetVornApp();
  if (!app || !GetMap(name, &map) || !map || !map->IsInit() || !map->GetMosaicFlag() || map->GetBusyFlag())
    return false;
  // Read now, because SetFileName below replaces the name with the temporary one and the final
  // save needs the old one.
  const std::string oldMaster = map->GetFileName();
  // The id names both the folder and the file, so id 7 gives ChangeTileSize/7/7.mmf below the
  // temporary folder and each run writes to a folder of its own.
  const int uid = app->GetNextUID();
  const std::string temp =
      StrFormat("%s/ChangeTileSize/%d/%d.mmf", app->GetTempDir(true).c_str(), uid, uid);
  // Taken before the export, while the layer still has its old tiles, so that undo returns to
  // them.
  BackupForUndo(name, "Set tile size", 0, "view.Refresh");
  if (!ExportMosaic(*map, temp.c_str(), map->GetFormat(), name.c_str(), tileSize)) {
    ReportError(std::string(kErr) + "call to CMapWrap::ExportMosaic failed");
    return false;
  }
  // The re-tiled copy replaces the layer only once it has loaded.
  CMapWrap fresh;
  fresh.SetMapName(name);
  if (!fresh.LoadMosaic(temp.c_str())) {
    ReportError(std::string(kErr) + "call to CMapWrap::LoadMosaic failed");
    return false;
  }
  map->FreeMap(true);
  if (!map->AdoptPixels(fresh)) {
    ReportError(std::string(kErr) + "call to CMapWrap::LoadMosaic failed");
    return false;
  }
  // The pixels now belong to the temporary master, so the layer carries that name until
  // SaveMosaicAs has written it to the old place.
  map->SetFileName(temp);
  map->SetMapFlag(MAPFLAG_IsMosaic, true);
  map->SetMapFlag(MAPFLAG_IsReady, true);
  if (!map->SaveMosaicAs(oldMaster.c_str())) {
    // Its only copy lies in the temporary folder, which exit deletes: it
    // stays unsaved, and its next save goes to the old master.
    map->SetMapFlag(MAPFLAG_IsSaved, false);
    map->SetMapFlag(MAPFLAG_IsModified, true);
    SetPendingMaster(*map, oldMaster);
    ReportError(std::string(kErr) + "call to CMapWrap::SaveMosaicAs failed");
    return false;
  }
  // Clears a master that an earlier failed save may have left pending; the layer has now reached
  // its own file.
  SetPendingMaster(*map, {});
  ShowNotification(StrFormat("Tile size set to %d OK", tileSize), MB_ICONINFORMATION);
  RedrawView();
  return true;
}

namespace {

// The active layer when it is initialised and not busy; false otherwise.
bool IdleActiveLayer(std::string& name, CMapWrap** map) {
  return GetActiveLayer(name, map) && (*map)->IsInit() && !(*map)->GetBusyFlag();
}

void OnCalcActiveResize(CCommandRouter& router) {
  std::string name;
  CMapWrap* map = nullptr;
  CMapGroup* group = Project();
  if (!group || !IdleActiveLayer(name, &map) || group->IsBusy()) return;
  // HF and DM have resize commands of their own, so the request is passed on through the router.
  // The other layers are resampled here, with the same map as source and target.
  if (name == "HF") {
    router.Execute(ID_CALC_HF_RESIZE);
    return;
  }
  if (name == "DM") {
    router.Execute(ID_CALC_DM_RESIZE);
    return;
  }
  int nx = map->GetWidth(), ny = map->GetHeight();
  if (!CCommandDialogsCall()->ResizeMapDialog(map->GetWidth(), map->GetHeight(), nx, ny)) return;
  // Follows the dialog, so cancelling leaves no undo step behind.
  BackupForUndo(name, StrFormat("Resize %s", name.c_str()), 1, ShowMapScript(name));
  if (!group->ResampleThreaded(map, map, nx, ny, -1.0f, true))
    ReportError("CMainFrame::OnCalcActiveResize error:\r\n - Resampling failed");
}

void OnCalcActiveCrop() {
  std::string name;
  CMapWrap* map = nullptr;
  CMapGroup* group = Project();
  if (!group || !IdleActiveLayer(name, &map) || group->IsBusy()) return;
  CHostUiCall ui;
  // The bounds are inclusive and start as the whole layer: a width of 512 gives 0 to 511.
  int x1 = 0, x2 = map->GetWidth() - 1, y1 = 0, y2 = map->GetHeight() - 1;
  std::string sel;
  int s1 = -1, s2 = -1, s3 = -1, s4 = -1;
  // A selection replaces these bounds only when it was made on this layer, compared without regard
  // to case, and both its start coordinates are set; -1 stands for none.
  if (ui.View().GetSelArea(sel, s1, s2, s3, s4) && EqualNoCase(sel, name) && s1 >= 0 && s3 >= 0) {
    x1 = s1;
    x2 = s2;
    y1 = s3;
    y2 = s4;
  }
  if (!CCommandDialogsCall()->MapCoordsDialog("Crop map layer", kCropHelp, map->GetWidth(), map->GetHeight(), x1, x2, y1,
                                              y2))
    return;
  // The selection is dropped before the crop because its coordinates refer to the layer's old
  // extent.
  ui.View().SetSelArea2("", -1, -1, -1, -1);
  BackupForUndo(name, StrFormat("Crop %s", name.c_str()), 1, ShowMapScript(name));
  if (!group->CropThreaded(map, map, x1, x2, y1, y2))
    ReportError("CMainFrame::OnCalcActiveCrop error:\r\n - Cropping failed");
}

// Builds a small program with two blocks and runs it: "main" calls proj_RunThreadOp with a pointer
// to "threadop", and "threadop" calls mosaic_SeamFix with a pointer to the layer.
void OnCalcMosaicSeamfix() {
  constexpr const char* kErr = "CMainFrame::OnCalcMosaicSeamfix error:\r\n - ";
  std::string name;
  CMapWrap* map = nullptr;
  CQuillEngine* engine = GetQuillEngine();
  if (!Project() || !engine || !IdleActiveLayer(name, &map) || !map->GetMosaicFlag()) return;
  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  CQuillBlock* threadop = nullptr;
  // Clears a program left by an earlier run, including one that an error below left half built, so
  // that the name is free for CreateProgram.
  engine->DeleteProgram("FixSeams");
  if (!engine->CreateProgram("FixSeams", &program) || !program->GetOrCreateBlock("main", &main) ||
      !program->GetOrCreateBlock("threadop", &threadop))
    return;
  CQuillFunc* run = nullptr;
  if (!main->AddFuncCall("Project.proj_RunThreadOp", &run) || !run) {
    ReportError(std::string(kErr) + "cannot create function");
    return;
  }
  TypePtr* block = nullptr;
  // Yields the address of the argument's own storage, so the assignment below fills in the call
  // itself. The type id stored beside the pointer says what it points to.
  if (!run->GetArgs().GetDataI(0, VarID_typeptr, &block) || !block) {
    ReportError(std::string(kErr) + "cannot get blockptr data");
    return;
  }
  *block = TypePtr{threadop, VarID_QuillBlock};
  CQuillFunc* fix = nullptr;
  if (!threadop->AddFuncCall("MemberFunc.map.mosaic_SeamFix", &fix) || !fix) {
    ReportError(std::string(kErr) + "cannot initialise function");
    return;
  }
  TypePtr* pMap = nullptr;
  if (!fix->GetArgs().GetDataA("pMap", VarID_typeptr, &pMap) || !pMap) {
    ReportError(std::string(kErr) + "cannot pMap typeptr data");
    return;
  }
  *pMap = TypePtr{map, VarID_map};
  // Comes after the program is complete, so a failure while building it leaves no undo step.
  BackupForUndo(name, "Mosaic seam fix", 0, "");
  engine->ExecuteProgram("FixSeams", false);
}

void OnCalcMosaicSettilesize() {
  std::string name;
  CMapWrap* map = nullptr;
  if (!Project() || !IdleActiveLayer(name, &map) || !map->GetMosaicFlag()) return;
  int tileSize = 0;
  // The box opens with the current tile size, and a cancelled or rejected entry ends the command
  // with the layer untouched.
  if (!AskTileSize(map->GetMosaicTileSize(), tileSize)) return;
  ChangeMosaicTileSize(name, tileSize);
}

// Split and combine run here, on the GUI thread, under a simple progress
// window: the layer is swapped only when the new storage is complete.
void RunUnderProgress(const char* title, const std::function<bool()>& work, const std::string& name) {
  CCalcProgress_dlg progress;
  progress.SetTitle(title);
  progress.Show();
  // The work finishes before this function returns, so callers may pass a lambda that captures
  // their local variables by reference.
  const bool ok = work();
  progress.Hide();
  // The layer is shown anew only after success, while the redraw below happens either way.
  if (ok) CHostUiCall().View().ShowMap(name, false, false);
  RedrawView();
}

void OnCalcMosaicCombine() {
  std::string name;
  CMapWrap* map = nullptr;
  if (!Project() || !IdleActiveLayer(name, &map) || !map->GetMosaicFlag()) return;
  BackupForUndo(name, "Combine mosaic", 0, ShowMapScript(name));
  RunUnderProgress("Combining mosaic", [map] { return CombineMosaicMap(*map); }, name);
}

void OnCalcMosaicSplit() {
  std::string name;
  CMapWrap* map = nullptr;
  CMapGroup* group = Project();
  // The reverse of the combine command's condition: the layer must not be a mosaic yet. DM layers
  // are refused, and the update rule below excludes them as well.
  if (!group || !IdleActiveLayer(name, &map) || map->GetMosaicFlag() || map->GetMapType() == MAPTYPE_DM) return;
  int tileSize = 0;
  if (!AskTileSize(256, tileSize)) return;
  // Comes before the master's path is made and before the undo step, so a project that stays
  // unsaved ends the command with nothing changed.
  if (!group->HasProjectPath() && !group->RequireSavedProject()) return;
  const std::string master = NewMosaicMasterPath(name);
  if (master.empty()) return;
  BackupForUndo(name, "Split mosaic", 0, ShowMapScript(name));
  RunUnderProgress(
      "Splitting into mosaic", [&] { return SplitMapToMosaic(*map, master.c_str(), tileSize, 0, 0); }, name);
}

// The active layer's needs: everything must be there, else disabled; the
// resize and the crop also want an idle project.
SCmdNeeds ActiveNeeds(bool needProject, SLayerNeed layer) {
  // The bits are added to what the caller asked for. layer is a copy, so the caller's value can
  // serve for several commands.
  layer.has |= kLayerInit;
  layer.hasNot |= kLayerBusy;
  // Only the commands whose handlers also refuse a busy project ask for these bits.
  const unsigned project = needProject ? kNeedIdle | kNeedNotShuttingDown : 0;
  return SCmdNeeds(kNeedInitialised | project).NoProject(ENoProject::kEvaluate).Active(layer);
}

}  // namespace

void RegisterLayerGeometryCommands(CCommandRouter& router) {
  auto add = [&router](int id, const char* name, SCmdTexts texts, const char* handler, CmdHandler run,
                       const char* updateName, SCmdNeeds needs) {
    RegisterNeedsRow(router, id, name, std::move(texts), handler, std::move(run), updateName, std::move(needs));
  };
  // Turns a plain function without arguments into a handler; the command id is dropped.
  auto done = [](void (*fn)()) { return AlwaysCompletes([fn](int) { fn(); }); };
  const SLayerNeed any;
  const SLayerNeed mosaic(kLayerTiled);
  // The resize handler needs the router itself to pass HF and DM on. The lambda copies this
  // pointer, so the router must outlive the registered row.
  CCommandRouter* r = &router;
  add(ID_CALC_ACTIVERESIZE, "layers.resize", {"Re&size...", "", "", {}, "", true}, "OnCalcActiveResize",
      AlwaysCompletes([r](int) { OnCalcActiveResize(*r); }), "OnUpdateCalcActiveResize", ActiveNeeds(true, any));
  add(ID_CALC_ACTIVECROP, "layers.crop", {"Cro&p"}, "OnCalcActiveCrop", done(&OnCalcActiveCrop),
      "OnUpdateCalcActiveCrop", ActiveNeeds(true, any));
  add(ID_CALC_MOSAIC_COMBINE, "layers.mosaic.combine", {"Combine mosaic"}, "OnCalcMosaicCombine",
      done(&OnCalcMosaicCombine), "OnUpdateCalcMosaicCombine", ActiveNeeds(false, mosaic));
  // The first argument lists the flags the layer must have, the second those it must not have, so
  // 0 and kLayerTiled mean any layer that is not tiled yet.
  add(ID_CALC_MOSAIC_SPLIT, "layers.mosaic.split", {"Split into mosaic..."}, "OnCalcMosaicSplit",
      done(&OnCalcMosaicSplit), "OnUpdateCalcMosaicSplit",
      ActiveNeeds(false, SLayerNeed(0, kLayerTiled).NotType(MAPTYPE_DM)));
  // Checked once the tile borders are duplicated.
  add(ID_CALC_MOSAIC_SEAMFIX, "layers.mosaic.seam_fix", {"Duplicate tile borders"}, "OnCalcMosaicSeamfix",
      done(&OnCalcMosaicSeamfix), "OnUpdateCalcMosaicSeamfix",
      ActiveNeeds(false, SLayerNeed(kLayerTiled, kLayerSeamFixed)).CheckActive(kLayerSeamFixed));
  add(ID_CALC_MOSAIC_SETTILESIZE, "layers.mosaic.tile_size", {"Change mosaic tile size..."}, "OnCalcMosaicSettilesize",
      done(&OnCalcMosaicSettilesize), "OnUpdateCalcMosaicSettilesize", ActiveNeeds(false, mosaic));
}

}  // namespace vorn
