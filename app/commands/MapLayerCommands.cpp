/*
 * Carries the map-layer commands from menu row to finished work: each handler finds its layer,
 * checks busy and state flags, asks the user where needed, and then passes the job to the project
 * group, a wizard or a registered function. Commands on the active layer get it through
 * GetActiveLayer, while those that choose layers go through BuildLayerPick and RunLayerPick, which
 * turn the map list into rows and the user's answer into layer names. RegisterMapLayerCommands
 * ties the handlers to their command ids and to the needs that govern each row. Replacing a
 * layer's content follows a fixed order: questions first, then the undo backup, then freeing and
 * refilling the layer, and the view last.
 */
#include "app/commands/MapLayerCommands.h"
#include "app/commands/CommandDialogs.h"

#include <charconv>
#include <memory>

#include "app/VornApp.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CmdNeeds.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/FrameResources.h"
#include "app/commands/MapLayerCommandsImpl.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace layercmd {

CMapGroup* Project() { return GetMapGroup(); }

bool HasView() { return CHostUiCall().View().HasView(); }

// Finds the layer shown in the view and succeeds only when it has both a name and a map object, so
// callers may use the pointer without a further test. On failure the name can still be filled in,
// when the view named a layer that the lookup did not find; callers must go by the result.
bool GetActiveLayer(std::string& name, CMapWrap** map) {
  name.clear();
  *map = nullptr;
  CHostUiCall ui;
  if (!ui.View().HasView() || !ui.View().GetActiveMapName(name) || name.empty()) return false;
  return GetMap(name, map) && *map;
}

void RedrawView() { CHostUiCall().View().RedrawMap(true); }

// Does nothing when the view shows another layer, so work on a hidden layer costs no redraw.
void RedrawIfActive(const std::string& name) {
  CHostUiCall ui;
  if (ui.View().IsActiveMap(name)) ui.View().RedrawMap(true);
}

int DirectBox(const std::string& text, unsigned style) { return ShowMessageBox(text.c_str(), "Vorn", style); }

// Builds the script line that the undo backups here are given along with their description. For
// the layer TX it is: view.ShowMap "TX".
std::string ShowMapScript(const std::string& name) { return StrFormat("view.ShowMap \"%s\"", name.c_str()); }

// Fills a router row for a single command id, so first and last are equal. The row gets its update
// rule from the same needs it stores, which keeps the two from drifting apart.
void RegisterNeedsRow(CCommandRouter& router, int id, const char* name, SCmdTexts texts, const char* handler,
                      CmdHandler run, const char* updateName, SCmdNeeds needs, bool logEntry) {
  SCommandRow row;
  row.first = row.last = id;
  row.name = name;
  row.texts = std::move(texts);
  row.handlerName = handler;
  row.run = std::move(run);
  row.updateName = updateName;
  // Must come before the next assignment: the rule is built from needs, which is then moved into
  // the row and may be empty afterwards.
  row.update = AppNeedsRule(needs);
  row.needs = std::move(needs);
  row.logEntry = logEntry;
  router.Register(ECmdOwner::kFrame, std::move(row));
}

}  // namespace layercmd

using namespace layercmd;

namespace {

// A layer passes a picker's filter: each map of the list in order.
template <class Fn>
void ForEachLayer(Fn fn) {
  CVarList* list = nullptr;
  // Without a map list nothing is visited, so a picker built on this has no rows.
  if (!GetMapList(&list) || !list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string name;
    CMapWrap* map = nullptr;
    // Entries without a name, or whose name leads to no map, are skipped. The callback can
    // therefore take a reference and rely on a non-empty name.
    if (!list->GetItemNameI(i, name) || name.empty() || !GetMap(name, &map) || !map) continue;
    fn(name, *map);
  }
}

// Runs the export wizard on one layer and then executes the program named ExportWizard. That name
// is cleared in the engine, given to the wizard and executed at the end, so all three uses must
// stay identical.
void ExportWithWizard(CMapWrap* map) {
  CWizardDlg wizard;
  wizard.SetFirstPane(kPaneExport);
  CWizardPane* pane = nullptr;
  if (!wizard.GetPaneByType(kPaneExport, &pane) || !pane) return;
  // The pane must be the export pane and must accept the layer as its source before the dialog
  // opens; otherwise nothing is shown.
  auto* exportPane = dynamic_cast<CWizardPane_Export*>(pane);
  if (!exportPane || !exportPane->SetSourceMap(map)) return;
  CQuillEngine* engine = GetQuillEngine();
  // Clearing the program before the dialog keeps one left by an earlier export from being executed
  // after this one.
  if (engine) engine->DeleteProgram("ExportWizard");
  wizard.m_progName = "ExportWizard";
  // Any result but 1 ends here, with no program executed. Without an engine the dialog still runs,
  // but nothing follows it.
  if (wizard.DoModal() != 1) return;
  if (engine) engine->ExecuteProgram("ExportWizard", false);
}

// Returns the text after the last dot of the file name, without the dot and with its case kept:
// "maps/tex.MMF" gives "MMF". The folder is stripped first, so a dot in a folder name is not taken
// for an extension: "maps.v2/tex" gives an empty string.
std::string LastExt(const std::string& path) {
  const std::string name = StripDir(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// ---- One layer ----

bool OnFileSaveMap(const std::string& name) {
  // The checks run from cheap to intrusive: layer found, not busy, format known, and only then the
  // questions. Nobody is asked about a layer that could not be saved anyway.
  WriteLogStrF("OnFileSaveMap(%s) (CMainFrame)", name.c_str());
  CMapGroup* group = Project();
  CMapWrap* map = nullptr;
  if (!group || !GetMap(name, &map) || !map) return false;
  if (map->GetBusyFlag()) {
    ShowNotification("Cannot save map: map is busy", MB_ICONWARNING);
    return false;
  }
  CVar* formatVar = GetActiveFormat(name.c_str(), map->GetMapType());
  if (!formatVar) {
    ReportError("CMainFrame::OnFileSaveMap error:\r\n - cannot get active file format");
    return false;
  }
  const CFileConfig* format = formatVar->As<CFileConfig>();
  if (!format) {
    ReportError("CMainFrame::OnFileSaveMap error:\r\n - cannot get active file config data");
    return false;
  }
  // An invalidated layer is saved only after a clear yes. On any other answer the saved flag is
  // cleared too, so the layer no longer counts as matching a saved file.
  if (map->GetMapFlag(MAPFLAG_IsInvalid)) {
    const std::string text =
        StrFormat("The map layer '%s' has been invalidated.\nSave anyway?", name.c_str());
    if (DirectBox(text, MB_ICONQUESTION | MB_YESNO) != IDYES) {
      map->SetMapFlag(MAPFLAG_IsSaved, false);
      return false;
    }
  }
  if (group->HasProjectPath() || map->GetMapFlag(MAPFLAG_IsMosaic)) return group->AutoSaveMap(name.c_str());
  // The filter offers just the active format. With the full name "PNG image" and the extension
  // "png" it reads "PNG image (*.png)|*.png|", and the default pattern is "*.png".
  const char* ext = format->FileExt.c_str();
  const std::string filter = StrFormat("%s (*.%s)|*.%s|", format->FullName.c_str(), ext, ext);
  std::string path;
  if (!CHostUiCall().Dialogs().ChooseFile(false, "Save map layer as...", "", filter, StrFormat("*.%s", ext), path))
    return false;
  return group->SaveMapFile(path.c_str(), name.c_str(), nullptr, true);
}

bool OnFileClose(const std::string& name, bool ask) {
  WriteLogStrF("OnFileClose(%s) (CMainFrame)", name.c_str());
  CMapWrap* map = nullptr;
  if (!GetMap(name, &map) || !map) return false;
  if (map->GetBusyFlag()) {
    ShowNotification("Cannot close map: map is busy", MB_ICONWARNING);
    return false;
  }
  // A saved layer gets a three-way question whatever ask says: yes frees it with true, which
  // removes the saved version as well, no frees it with false, and cancel leaves it untouched. The
  // ask flag matters only for a layer without the saved flag.
  if (map->GetMapFlag(MAPFLAG_IsSaved)) {
    const int answer = QueryUser("Do you wish to remove the saved version\nof this map from the project also?",
                                 MB_YESNOCANCEL | MB_ICONQUESTION, IDYES);
    if (answer == IDCANCEL) return false;
    map->FreeMap(answer == IDYES);
  } else {
    if (ask && DirectBox("Really?", MB_ICONQUESTION | MB_YESNO) != IDYES) return false;
    map->FreeMap(true);
  }
  // Comes after the freeing, so that the view stops showing pixels that are gone.
  RedrawIfActive(name);
  return true;
}

bool OnFileLoadMap(const std::string& name, bool ask) {
  WriteLogStrF("OnFileLoadMap(%s) (CMainFrame)", name.c_str());
  CMapGroup* group = Project();
  CMapWrap* map = nullptr;
  if (!group || !HasView() || !GetMap(name, &map) || !map) return false;
  if (map->GetBusyFlag()) {
    ShowNotification("Cannot reload map: map is busy", MB_ICONWARNING);
    return false;
  }
  // The layer being idle is not enough: a project that is busy as a whole also blocks the reload.
  if (group->IsBusy()) {
    ShowNotification("Cannot reload map: project is busy", MB_ICONWARNING);
    return false;
  }
  // Only a generated layer brings up the question, and only when ask is set; other layers are
  // reloaded at once.
  if (ask && IsMapGenerated(name.c_str()) &&
      QueryUser("Revert to saved version?", MB_OKCANCEL | MB_ICONQUESTION, IDOK) == IDCANCEL)
    return false;
  if (!group->AutoLoadMap(name.c_str())) {
    // A failed load clears the saved flag. The reload picker lists only layers with that flag, so
    // this one drops out of it until it is set again.
    map->SetMapFlag(MAPFLAG_IsSaved, false);
    return false;
  }
  RedrawIfActive(name);
  return true;
}

// ---- Pickers ----

namespace {

// The pickers of the commands that choose layers: the title, one or
// several, which layers they list and which they mark.
struct SLayerPickKind {
  int command;
  const char* title;
  bool multiple;
  // Decides whether a layer gets a row at all. These are plain function pointers, so the lambdas
  // in the table cannot capture anything.
  bool (*lists)(CMapWrap&);
  // Decides whether a listed layer is starred and preselected; it is asked only for layers that
  // passed lists.
  bool (*marks)(CMapWrap&);
};
// For pickers without marks: only the active layer starts out selected there.
bool MarksNone(CMapWrap&) { return false; }
// Each command has one entry, found by its id. A layer that was saved and then changed is starred
// in both the save and the reload picker; one that was never saved is starred for saving but not
// listed for reloading. Busy layers are left out of the save picker only, so the close, reload and
// export handlers test for them after the choice.
constexpr SLayerPickKind kLayerPicks[] = {
    {ID_SAVE_SAVEMAP, "Select layers to save", true,
     [](CMapWrap& m) { return m.IsInit() && !m.GetBusyFlag(); },
     [](CMapWrap& m) { return m.GetMapFlag(MAPFLAG_IsModified) || !m.GetMapFlag(MAPFLAG_IsSaved); }},
    {ID_CLOSE_CLOSEMAP, "Select layers to close", true, [](CMapWrap& m) { return m.IsInit(); }, &MarksNone},
    {ID_FILE_LOADMAP, "Select layers to re-load", true,
     [](CMapWrap& m) { return m.GetMapFlag(MAPFLAG_IsSaved) && !m.GetMapFlag(MAPFLAG_IsMosaic); },
     [](CMapWrap& m) { return m.GetMapFlag(MAPFLAG_IsModified) || m.GetMapFlag(MAPFLAG_IsInvalid); }},
    {ID_EXPORT_EXPORTMAP, "Select layer to export", false,
     [](CMapWrap& m) { return m.IsInit() && m.GetMapFlag(MAPFLAG_IsReady); }, &MarksNone},
};

}  // namespace

// Looks up the command's entry and then runs its two tests on each layer of the map list, so the
// rows reflect the flags at this moment. They must be rebuilt for each showing, not kept.
SLayerPick BuildLayerPick(int command, const std::string& active) {
  SLayerPick pick;
  const SLayerPickKind* kind = nullptr;
  for (const SLayerPickKind& k : kLayerPicks)
    if (k.command == command) kind = &k;
  if (!kind) return pick;
  pick.title = kind->title;
  pick.multiple = kind->multiple;
  bool (*lists)(CMapWrap&) = kind->lists;
  bool (*marks)(CMapWrap&) = kind->marks;
  ForEachLayer([&](const std::string& name, CMapWrap& map) {
    if (!lists(map)) return;
    SLayerPickRow row;
    row.name = name;
    // The long name is what the user sees; row.name keeps the short one, which the handlers need
    // to find the layer again.
    if (!GetMapLongName(name, row.text)) row.text = name;
    const bool marked = marks(map);
    if (marked) row.text += "*";
    // The pickers with marks preselect the marked layers too.
    row.selected = name == active || marked;
    pick.rows.push_back(std::move(row));
  });
  return pick;
}

// Texts and selection are passed as parallel lists, and the dialog writes its answer back into the
// selection. Row i of the pick must therefore stay at index i in both.
bool RunLayerPick(const SLayerPick& pick, std::vector<std::string>& chosen) {
  chosen.clear();
  if (pick.rows.empty()) return false;
  std::vector<std::string> texts;
  std::vector<bool> selected;
  for (const SLayerPickRow& row : pick.rows) {
    texts.push_back(row.text);
    selected.push_back(row.selected);
  }
  SRowPick how;
  how.multiple = pick.multiple;
  const bool ok = PickRowsSized(pick.title, texts, how, selected, "MapSel");
  if (!ok) return false;
  for (size_t i = 0; i < pick.rows.size() && i < selected.size(); ++i) {
    if (!selected[i]) continue;
    chosen.push_back(pick.rows[i].name);
    // For a single choice the first selected row wins and any later ones are ignored.
    if (!pick.multiple) break;
  }
  return !chosen.empty();
}

namespace {

// The name starts empty, and an empty name matches no row because ForEachLayer skips nameless
// entries. Without an active layer nothing is preselected on its account.
std::string ActiveName() {
  std::string name;
  CHostUiCall().View().GetActiveMapName(name);
  return name;
}

bool PickLayers(int command, std::vector<std::string>& chosen) {
  return RunLayerPick(BuildLayerPick(command, ActiveName()), chosen);
}

void OnSaveSavemap() {
  std::vector<std::string> chosen;
  if (!PickLayers(ID_SAVE_SAVEMAP, chosen)) return;
  // Each layer goes through all the checks and questions of OnFileSaveMap. A refusal or failure
  // for one does not stop the rest.
  for (const std::string& name : chosen) OnFileSaveMap(name);
}

void OnCloseClosemap() {
  std::vector<std::string> chosen;
  if (!PickLayers(ID_CLOSE_CLOSEMAP, chosen)) return;
  for (const std::string& name : chosen) {
    // A busy layer is being written by a calculation: freeing it would break it.
    if (IsMapBusy(name.c_str())) {
      ShowNotification("Cannot close map: map is busy", MB_ICONWARNING);
      continue;
    }
    FreeMap(name.c_str(), false);
  }
  std::string active;
  CMapWrap* map = nullptr;
  // The freed layer can still be found by name but is no longer initialised, so this test tells
  // whether the layer on view was among those closed. If it was not, the picture is still right
  // and no redraw is needed.
  if (GetActiveLayer(active, &map) && !map->IsInit()) RedrawView();
}

void OnFileLoadmaps() {
  CMapGroup* group = Project();
  if (!group) return;
  // Asked before the picker opens, so that nobody chooses layers for a reload that cannot start.
  if (group->IsBusy()) {
    ShowNotification("Cannot reload layers: project is busy", MB_ICONWARNING);
    return;
  }
  std::vector<std::string> chosen;
  if (!PickLayers(ID_FILE_LOADMAP, chosen)) return;
  for (const std::string& name : chosen) {
    // Checked again for each layer, since the picker also lists busy ones. The first busy layer
    // ends the command; those reloaded before it stay reloaded.
    if (IsMapBusy(name.c_str())) {
      ShowNotification(StrFormat("Cannot reload layer '%s'; map is busy", name.c_str()), MB_ICONWARNING);
      return;
    }
    if (!group->AutoLoadMap(name.c_str())) SetMapFlag(name.c_str(), MAPFLAG_IsSaved, false);
  }
  RedrawView();
}

void OnExportExportmap() {
  std::vector<std::string> chosen;
  if (!PickLayers(ID_EXPORT_EXPORTMAP, chosen)) return;
  CMapWrap* map = nullptr;
  // Taking the first name needs no test of its own: PickLayers succeeds only with at least one
  // name.
  if (!GetMap(chosen.front(), &map) || !map) return;
  if (map->GetBusyFlag()) {
    ShowNotification("Cannot export map: Map is busy", MB_ICONWARNING);
    return;
  }
  ExportWithWizard(map);
}

void OnFileExportActivemap() {
  std::string name;
  CMapWrap* map = nullptr;
  if (!Project() || !GetActiveLayer(name, &map)) return;
  ExportWithWizard(map);
}

// ---- New layer ----

void OnFileNewmaplayer() {
  // The chosen name may belong to an existing layer, which is then replaced. The order is: dialog,
  // project folder for a mosaic, undo backup, freeing the old content, creating the new, and
  // showing it.
  CMapGroup* group = Project();
  if (!group) return;
  ICommandDialogs::SNewMapLayer in;
  if (!CCommandDialogsCall()->NewMapLayerDialog(in)) return;
  // A mosaic needs the project's folder; asked before the layer exists, so
  // that a refused save leaves nothing behind.
  if (in.mosaic && !group->HasProjectPath() && !group->RequireSavedProject()) return;
  CMapWrap* map = nullptr;
  if (!GetOrCreateMap(in.name, &map) || !map) {
    ReportError("CMainFrame::OnFileNewmaplayer error:\r\n - cannot create map");
    return;
  }
  // Unlike the other backups, a refused one is told (the layer goes on).
  if (Vornundo_GetAutoBackupFlag() &&
      !Vornundo_BackupMaps(in.name, StrFormat("new layer '%s'", in.name.c_str()), 0, ShowMapScript(in.name)))
    ReportError("CMainFrame::OnFileNewmaplayer warning:\r\n - backup failed for undo point");
  // Must stay behind the backup above, which has to see the old content of a layer that is being
  // replaced.
  if (map->IsInit()) map->FreeMap(true);
  // A new layer takes its wrapping from the project, whether it is a mosaic or flat.
  const bool wrap = group->GetWrapFlag();
  if (in.mosaic) {
    const std::string master = NewMosaicMasterPath(in.name);
    if (master.empty()) return;
    CVar* format = GetFormatByExt(in.name.c_str(), in.mapType, in.fileExt.c_str());
    if (!format) {
      ReportError("CMainFrame::OnFileNewmaplayer error:\r\n - cannot retireve format");
      return;
    }
    if (!map->InitMosaic(in.width, in.height, in.tileSize, in.mapType, in.name.c_str(), master.c_str(), format, 1.0f,
                         wrap, true)) {
      ReportError("CMainFrame::OnFileNewmaplayer error:\r\n - cannot initialise mosaic");
      return;
    }
  } else if (!map->InitMap(in.width, in.height, in.mapType, 1.0f, wrap)) {
    ReportError("CMainFrame::OnFileNewmaplayer error:\r\n - cannot initialise map");
    return;
  }
  // Set only once the layer has been created successfully; the failure paths above return before
  // it and show nothing.
  map->SetMapFlag(MAPFLAG_IsReady, true);
  group->FixMapScales();
  CHostUiCall().View().ShowMap(in.name, true, false);
}

// ---- Imports ----

// The project is reset by an import wizard: a modified one is saved first,
// and the import goes on only when the save completed.
bool SaveBeforeImport(CCommandRouter& router) {
  CMapGroup* group = Project();
  if (!group || !HasView()) return false;
  // An unmodified project has nothing to lose, so the import starts without a question.
  if (!group->IsModified()) return true;
  const int answer = QuerySaveChanges();
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) return router.Execute(ID_FILE_SAVE_PROJECT);
  // The answer was no: the import goes on, and the unsaved changes are given up to the reset.
  return true;
}

void OnFileImportHF(CCommandRouter& router) {
  if (!SaveBeforeImport(router)) return;
  RunWizard("ImportHF_Wizard", kPaneImport, {});
}

void OnFileImportDM(CCommandRouter& router) {
  if (!SaveBeforeImport(router)) return;
  // The callback adapts two general panes to a design map. Each is looked up by type and cast
  // before use, so a pane that is not there is passed over and the other is still set up.
  RunWizard("ImportDM_Wizard", kPaneImport, {kPaneImportDM, kPaneDesignParams}, true, [](CWizardDlg& wizard) {
    CWizardPane* pane = nullptr;
    if (wizard.GetPaneByType(kPaneImport, &pane))
      if (auto* import = dynamic_cast<CWizardPane_Import*>(pane)) import->m_title = "Import design map";
    if (wizard.GetPaneByType(kPaneDesignParams, &pane))
      if (auto* params = dynamic_cast<CWizardPane_DesignParams*>(pane)) {
        params->m_derivedMode = true;
        params->m_helpLink = kDesignParamsHelp;
      }
  });
}

void OnFileImportTexturemap() {
  CMapGroup* group = Project();
  if (!group || !HasView()) return;
  if (group->IsBusy()) {
    ShowNotification("Error: calcuation is in progress", MB_ICONERROR);
    return;
  }
  CMapWrap* tx = nullptr;
  if (!GetMap("TX", &tx) || !tx) {
    ShowNotification("Error: cannot get texture map", MB_ICONERROR);
    return;
  }
  if (tx->GetBusyFlag()) {
    ShowNotification("Error: map is busy", MB_ICONERROR);
    return;
  }
  if (!group->IsProjectInit()) group->InitGroup();
  CVarList* formats = nullptr;
  // The list serves only as a test here: without texture formats the import stops before any
  // question. TextureImportFilter fetches the list again for the dialog.
  if (!GetFormatList("TX", MAPTYPE_RGB, &formats) || !formats) {
    ReportError("CMainFrame::OnImportTexturemap error:\r\n - cannot get format list for texture map");
    return;
  }
  if (tx->IsInit() && QueryUser("Overwrite existing texture?", MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return;
  std::string path;
  if (!CHostUiCall().Dialogs().ChooseFile(true, "", "", TextureImportFilter(), "", path)) return;
  // Placed after the file dialog, so that a cancelled choice leaves no undo point, and before the
  // load, so that the backup holds the old texture.
  BackupForUndo("TX", "Import TX", 0, ShowMapScript("TX"));
  if (!LoadTextureFile(*tx, path)) {
    ReportError("CMainFrame::OnImportTexturemap error:\r\n - load failed");
    return;
  }
  CHostUiCall().View().ShowMap("TX", true, false);
}

void OnFileImportCustom() {
  CQevFunc* fn = nullptr;
  if (!CQevRegistry::GetQevFunc("Tarvish.ImportCustomMapUI", &fn) || !fn) return;
  CVar result;
  // The function is called with a variable for its bool result. The variable has to exist before
  // the call, but its value is not looked at afterwards.
  if (!result.Create(VarID_bool, "rval")) return;
  fn->CallFunction(nullptr, &result);
}

void OnFileExportSelection() {
  CQevFunc* fn = nullptr;
  if (!CQevRegistry::GetQevFunc("Kelsworth.ExtExportAreaUI", &fn) || !fn) {
    ReportError("CMainFrame::OnFileExportSelection error:\r\n - cannot retrieve function 'Kelsworth.ExtExportAreaUI'");
    return;
  }
  fn->CallFunction(nullptr, nullptr);
}

void OnCalcTextureList() {
  CMapGroup* group = Project();
  if (!group) return;
  std::string path;
  if (!CHostUiCall().Dialogs().ChooseFile(false, "Export texture list", "", "text file (*.txt)|*.txt|", "*.txt", path))
    return;
  // The list is opened for the user only when it was written.
  if (group->ExportTextureCodex(path.c_str())) OpenShellTarget(path);
}

}  // namespace

// Joins one entry for all patterns, one for each format and one for mosaics. With a single format
// named PNG (png) the result is "Supported formats|*.png;*.mmf|PNG (*.png)|*.png|Mosaic map
// (*.mmf)|*.mmf|". Without a format list the mosaic entries remain, so the filter is never empty.
std::string TextureImportFilter() {
  std::string patterns, entries;
  CVarList* formats = nullptr;
  if (GetFormatList("TX", MAPTYPE_RGB, &formats) && formats)
    for (int i = 0; i < formats->GetCount(); ++i) {
      CVar* item = nullptr;
      const CFileConfig* f = formats->GetItemI(i, &item) && item ? item->As<CFileConfig>() : nullptr;
      // An entry without format data is left out of both strings, which keeps the combined pattern
      // and the single entries in step.
      if (!f) continue;
      patterns += StrFormat("*.%s;", f->FileExt.c_str());
      entries += StrFormat("%s (*.%s)|*.%s|", f->FullName.c_str(), f->FileExt.c_str(), f->FileExt.c_str());
    }
  return "Supported formats|" + patterns + "*.mmf|" + entries + "Mosaic map (*.mmf)|*.mmf|";
}

bool LoadTextureFile(CMapWrap& tx, const std::string& path) {
  CMapGroup* group = Project();
  if (!group) return false;
  // A layer of its own: the texture keeps its pixels until the file has loaded.
  CMapWrap fresh;
  fresh.SetMapName(tx.GetMapName().empty() ? "TX" : tx.GetMapName());
  // The extension alone picks the loader, and its case does not matter: "tex.MMF" is loaded as a
  // mosaic, "tex.png" as a flat RGB map.
  const bool mosaic = EqualNoCase(LastExt(path), "mmf");
  const bool loaded = mosaic ? fresh.LoadMosaic(path.c_str())
                             : group->LoadMapFile2(&fresh, path.c_str(), MAPTYPE_RGB, nullptr, false, true);
  if (!loaded || !fresh.IsInit()) return false;
  // Taken from the temporary layer before its pixels are handed over, and given to tx further down
  // when the file is a mosaic.
  const std::string master = fresh.GetFileName();
  // The old texture is freed only at this point, when the new one is known to be loaded and
  // initialised.
  tx.FreeMap(true);
  if (!tx.AdoptPixels(fresh)) return false;
  // The mosaic's identity is set on tx explicitly after the pixels have moved. The flag matters to
  // other commands: OnFileSaveMap saves a mosaic in place, and the reload picker leaves it out.
  if (mosaic) {
    tx.SetFileName(master);
    tx.SetMapFlag(MAPFLAG_IsMosaic, true);
    tx.SetMapFlag(MAPFLAG_IsSaved, true);
  }
  tx.SetMapFlag(MAPFLAG_IsModified, false);
  tx.SetMapFlag(MAPFLAG_IsReady, true);
  return true;
}

// For a project file "D:/work/isle.prj" and the layer HF the result is "D:/work/HF/isle_HF". The
// project's name loses its folder and extension; the folder is taken from the full path.
std::string NewMosaicMasterPath(const std::string& layer) {
  CMapGroup* group = Project();
  if (!group || !group->HasProjectPath()) return {};
  const std::string path = group->GetProjectPath();
  const std::string project = StripExt(StripDir(path));
  return StrFormat("%s/%s/%s_%s", GetDir(path).c_str(), layer.c_str(), project.c_str(), layer.c_str());
}

// ---- Registration ----

void RegisterMapLayerCommands(CCommandRouter& router) {
  // A row whose rule is its declared needs; rows whose work is one of the
  // layer operations (or a picker of them) write no entry line of their own.
  auto add = [&router](int id, const char* name, SCmdTexts texts, const char* handler, CmdHandler run,
                       const char* updateName, SCmdNeeds needs, bool logEntry = true) {
    RegisterNeedsRow(router, id, name, std::move(texts), handler, std::move(run), updateName, std::move(needs),
                     logEntry);
  };
  // Adapts a handler without arguments to the form a row needs, dropping the int it is called
  // with.
  auto done = [](void (*fn)()) { return AlwaysCompletes([fn](int) { fn(); }); };
  const unsigned kInitIdle = kNeedInitialised | kNeedIdle;

  // The active layer's rows ("view and project exist; ...") and any layer's
  // ("project exists; ..."): without them the item stays as it was.
  auto activeNeeds = [](unsigned has, unsigned hasNot = 0) {
    // Busy is always added to the flags the active layer must not have. For the reload row, which
    // passes kLayerMosaicFile, the excluded flags become kLayerMosaicFile | kLayerBusy.
    return SCmdNeeds(kNeedInitialised | kNeedNotBusy)
        .Leave(kLeaveWithoutView)
        .Active(SLayerNeed(has, hasNot | kLayerBusy));
  };
  auto anyNeeds = [](unsigned has, unsigned hasNot = 0) {
    // Unlike activeNeeds, this adds no busy flag: the row speaks for any layer, and the pickers
    // and their handlers sort out busy ones singly.
    return SCmdNeeds(kNeedInitialised | kNeedNotBusy).AnyLayer(SLayerNeed(has, hasNot));
  };

  add(ID_FILE_NEWMAPLAYER, "file.new_map_layer", {"&New map layer..."}, "OnFileNewmaplayer", done(&OnFileNewmaplayer),
      "OnUpdateFileNewmaplayer", SCmdNeeds(kInitIdle | kNeedProjectInit));
  add(ID_SAVE_SAVEACTIVEMAP, "file.save_active_layer", {"Save &active map layer"}, "OnFileSaveActiveMap",
      AlwaysCompletes([](int) {
        std::string name;
        CMapWrap* map = nullptr;
        if (Project() && GetActiveLayer(name, &map)) OnFileSaveMap(name);
      }),
      "OnUpdateSaveSaveactivemap", activeNeeds(kLayerInit), false);
  add(ID_SAVE_SAVEMAP, "file.save_layers", {"Save &map layer..."}, "OnSaveSavemap", done(&OnSaveSavemap),
      "OnUpdateSaveSavemap", anyNeeds(kLayerReady, kLayerMosaicFile), false);
  add(ID_FILE_CLOSEACTIVEMAP, "file.close_active_layer", {"Close &active map layer"}, "OnFileCloseActiveMap",
      AlwaysCompletes([](int) {
        std::string name;
        CMapWrap* map = nullptr;
        if (Project() && GetActiveLayer(name, &map)) OnFileClose(name, true);
      }),
      "OnUpdateFileCloseActiveMap", activeNeeds(kLayerInit), false);
  add(ID_CLOSE_CLOSEMAP, "file.close_layers", {"Close &map layer..."}, "OnCloseClosemap", done(&OnCloseClosemap),
      "OnUpdateCloseClosemap", anyNeeds(kLayerInit), false);
  add(ID_FILE_LOADACTIVE, "file.reload_active_layer", {"Reload &active map layer"}, "OnFileLoadActive",
      AlwaysCompletes([](int) {
        std::string name;
        CMapWrap* map = nullptr;
        if (Project() && GetActiveLayer(name, &map)) OnFileLoadMap(name, true);
      }),
      "OnUpdateFileLoadActive", activeNeeds(kLayerSaved, kLayerMosaicFile), false);
  add(ID_FILE_LOADMAP, "file.reload_layers", {"Reload &map layer..."}, "OnFileLoadmap", done(&OnFileLoadmaps),
      "OnUpdateFileLoadMap", anyNeeds(kLayerSaved, kLayerMosaicFile).NoLayerList(ENoProject::kDisable), false);
  // The import handlers need the router itself, because SaveBeforeImport runs the project save
  // through it. The lambdas copy this pointer and are stored in rows given to that same router.
  CCommandRouter* r = &router;
  add(ID_FILE_IMPORTHF, "file.import_hf", {"&Heightfield..."}, "OnFileImportHF",
      AlwaysCompletes([r](int) { OnFileImportHF(*r); }), "OnUpdateFileImportHf", SCmdNeeds(kInitIdle));
  add(ID_FILE_IMPORTDM, "file.import_dm", {"&Design map..."}, "OnFileImportDM",
      AlwaysCompletes([r](int) { OnFileImportDM(*r); }), "OnUpdateFileImportDM", SCmdNeeds(kInitIdle));
  add(ID_FILE_IMPORTTEXTUREMAP, "file.import_texture", {"&Texture map..."}, "OnFileImportTexturemap",
      done(&OnFileImportTexturemap), "OnUpdateFileImportTexturemap", SCmdNeeds(kInitIdle));
  // The function name declared here has to match the one OnFileImportCustom looks up; a difference
  // would tie the row to a function the handler does not call.
  add(ID_FILE_IMPORTCUSTOM, "file.import_custom", {"&New map layer..."}, "OnFileImportCUstom",
      done(&OnFileImportCustom), "OnUpdateFileImportCustom",
      SCmdNeeds(kNeedInitialised | kNeedNotBusy).Registered({"Tarvish.ImportCustomMapUI"}), false);
  add(ID_FILE_EXPORTACTIVEMAP, "file.export_active_layer",
      {"&Export active map layer...",
       "Export the active map layer to a file",
       "Export map layer",
       {"Ctrl+E", "F7"},
       "",
       true},
      "OnFileExportActivemap", done(&OnFileExportActivemap), "OnUpdateFileExportActivemap", activeNeeds(kLayerInit));
  add(ID_EXPORT_EXPORTMAP, "file.export_layer", {"Export &map layer..."}, "OnExportExportmap", done(&OnExportExportmap),
      "OnUpdateExportExportMap", anyNeeds(kLayerInit), false);
  add(ID_FILE_EXPORTSELECTION, "file.export_selection", {"Export &selected area...", "", "", {"Ctrl+Alt+E"}},
      "OnFileExportSelection", done(&OnFileExportSelection), "OnUpdateFileExportSelection",
      SCmdNeeds(kNeedInitialised)
          .NoProject(ENoProject::kEvaluate)
          .Leave(kLeaveWithoutView)
          .Selected(SLayerNeed(kLayerInit, kLayerBusy)));
  // The list concerns the layer AM, so the row asks that it is present, initialised and not busy,
  // on top of an idle project.
  add(ID_CALC_TEXTURELIST, "calc.am.export_type_list", {"E&xport type info list..."}, "OnCalcTextureList",
      done(&OnCalcTextureList), "OnUpdateCalcTextureList",
      SCmdNeeds(kInitIdle).Present("AM").Init({"AM"}).NotBusy({"AM"}));
  // The geometry commands of the active layer are registered separately but go to the same router,
  // so this single call sets up the whole family.
  RegisterLayerGeometryCommands(router);
}

}  // namespace vorn
