/*
 * Carries out the commands that edit settings branches, climates, materials, masks and scripts,
 * load patch files and unify mosaic scales. RegisterResourceCommands puts them on the router,
 * pairing handlers with enabling rules that read the application, project and settings afresh. The
 * climate and material handlers find or create an item, open its editor, write its file and the
 * ini, then ask for the numbered menu to be rebuilt. Lookups in the settings tree's lists run
 * under the tree's lock, which is released before an editor or picker opens or a script runs. Many
 * handlers return true for a cancelled dialog too, so true does not mean that something changed.
 */
#include "app/commands/ResourceCommands.h"
#include "app/commands/CommandDialogs.h"

#include "app/AppWindows.h"
#include "app/PatchConsent.h"

#include <mutex>

#include "app/PatchConsent.h"
#include "app/VornApp.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CmdNeeds.h"
#include "app/commands/CmdUI.h"
#include "app/commands/CommandCatalogue.h"
#include "app/commands/NumberedMenus.h"
#include "calc/derived/MaskGen.h"
#include "core/FileSelector.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ScriptRun.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "maps/PatchFile.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/Material.h"

namespace vorn {

namespace {

// The numbers tried after the plain name of a new climate or material.
constexpr int kLastNameNumber = 2046;

// Forwards to the group last given to Set. The group is not owned and no method tests it for null,
// so Set must come before any other call.
class CAppResourceCmdProject : public IResourceCmdProject {
 public:
  void Set(CMapGroup* group) { m_group = group; }
  bool IsBusy() const override { return m_group->IsBusy(); }
  bool IsProjectInit() const override { return m_group->IsProjectInit(); }
  CVarList* GetSettingsList() override { return m_group->GetSettingsList(); }
  bool UnifyMosaicScales() override { return m_group->UnifyMosaicScales(); }
  // A map that cannot be found gives nullopt, which the unify rule counts as neither usable nor
  // busy.
  std::optional<SMosaicState> GetMosaicState(const char* mapName) override {
    CMapWrap* map = nullptr;
    if (!GetMap(mapName, &map) || !map) return std::nullopt;
    return SMosaicState{map->GetMosaicFlag(), map->GetBusyFlag()};
  }

 private:
  CMapGroup* m_group = nullptr;
};

// The family's commands need these with or without a project.
std::optional<SCmdNeeds> Evaluated(unsigned flags) { return SCmdNeeds(flags).NoProject(ENoProject::kEvaluate); }

// A row with a null branch edits the project's own settings list; the others name a branch of the
// settings tree. The needs differ in kind: nullopt makes the rule leave the item as it was, while
// Evaluated(0) still produces a decision, just with no flag to check.
const std::vector<SSettingsEditorRow> kSettingsEditors = {
    {ID_OPTIONS_FILE_PATHS,
     "settings.file_paths",
     {"File paths..."},
     std::nullopt,
     "OnOptionsFilePaths",
     "Paths",
     "Edit file paths",
     600,
     300,
     true,
     true,
     false},
    {ID_OPTIONS_PROJ_SETTINGS,
     "settings.project",
     {"&Project settings..."},
     Evaluated(kNeedProjectInit | kNeedNotBusy),
     "OnOptionsProjSettings",
     nullptr,
     "Edit project settings",
     400,
     400,
     false,
     true,
     true},
    {ID_OPTIONS_LOCAL_SETTINGS,
     "settings.local",
     {"Local settings..."},
     std::nullopt,
     "OnOptionsLocalSettings",
     "Local",
     "Edit local settings",
     400,
     400,
     false,
     true,
     true},
    {ID_OPTIONS_STRING_SETTINGS,
     "settings.strings",
     {"Strings..."},
     std::nullopt,
     "OnOptionsStringSettings",
     "Strings",
     "Edit strings",
     400,
     400,
     false,
     false,
     true},
    {ID_OPTIONS_WINDOW_SETTINGS,
     "settings.windows",
     {"Windows..."},
     Evaluated(0),
     "OnOptionsWindowSettings",
     "Display.Windows",
     "Edit window settings",
     400,
     400,
     false,
     true,
     true},
    {ID_OPTIONS_PRESET_SETTINGS,
     "settings.presets",
     {"Presets..."},
     Evaluated(0),
     "OnOptionsPresetSettings",
     "Presets",
     "Edit presets",
     400,
     400,
     false,
     true,
     true},
};

// Without an application or a project nothing counts as busy, so climates and materials can be
// edited with no project loaded.
bool ProjectBusy(CVornApp* app) {
  CMapGroup* group = app ? app->GetMapGroupObject() : nullptr;
  return group && group->IsBusy();
}

// The first free name of "<base>", "<base> (2)" ... "<base> (2046)".
std::optional<std::string> FreeName(const std::string& base, const std::function<int(const char*)>& find) {
  // A negative result from find means the name is free. If "New climate" and "New climate (2)" are
  // taken, the result is "New climate (3)"; the numbers start at 2 because the plain name stands
  // for the first.
  if (find(base.c_str()) < 0) return base;
  for (int n = 2; n <= kLastNameNumber; ++n) {
    std::string name = StrFormat("%s (%d)", base.c_str(), n);
    if (find(name.c_str()) < 0) return name;
  }
  // Every candidate is taken. The callers differ here: a new climate keeps the name it was created
  // with, a new material gets an empty one.
  return std::nullopt;
}

// Another climate or material (not the one at self) of that name, case ignored.
template <class T>
bool NameTakenByOther(CVornApp& app, const T* self, const std::string& name, int count,
                      bool (CVornApp::*get)(int, T**)) {
  // The item itself is skipped by address, so keeping its own name is no clash. Entries that
  // cannot be fetched are passed over. The accessor comes in as a member pointer, which lets one
  // search serve climates and materials.
  for (int i = 0; i < count; ++i) {
    T* other = nullptr;
    if ((app.*get)(i, &other) && other && other != self && EqualNoCase(other->m_Name, name)) return true;
  }
  return false;
}

// Opens the editor until it is cancelled or the name is unique; true when
// it ended with OK on a unique name.
template <class T>
bool EditUntilUnique(CVornApp& app, T* item, const char* noticeFmt, const std::function<bool()>& edit,
                     int (CVornApp::*count)(), bool (CVornApp::*get)(int, T**)) {
  // The count is read again on each round, after the editor has closed. A rejected name stays in
  // the item, so the editor reopens on it. False means cancelled and undoes nothing here; the
  // handlers for new items answer it by deleting the item.
  for (;;) {
    if (!edit()) return false;
    if (!NameTakenByOther(app, item, item->m_Name, (app.*count)(), get)) return true;
    ShowNotification(StrFormat(noticeFmt, item->m_Name.c_str()), MB_OK | MB_ICONINFORMATION);
  }
}

// EditUntilUnique passes exactly one argument to these formats, the rejected name, so a changed
// text must keep a single %s.
constexpr const char* kClimateTakenFmt =
    "The name '%s' is already taken by another climate.\r\nPlease enter a new name.";
constexpr const char* kMaterialTakenFmt =
    "The name '%s' is already taken by another material.\r\nPlease enter a new name.";

// The ini is written and the menu refreshed even when the climate's own file could not be saved;
// the result speaks for that file alone.
bool SaveClimate(CVornApp& app, CClimate* climate) {
  const bool saved = SaveCLI_XML(climate->m_FileName, climate);
  app.SaveClimateIni();
  RequestMenuUpdate(ENumberedMenu::kClimates);
  return saved;
}

// Same order and same meaning of the result as SaveClimate.
bool SaveMaterial(CVornApp& app, CMaterial* material) {
  const bool saved = material->SaveMaterialFile();
  app.SaveMaterialIni();
  RequestMenuUpdate(ENumberedMenu::kMaterials);
  return saved;
}

// Runs the item of the script list at index.
bool RunScriptItem(CVarList* list, int index, const char* missing) {
  std::string path;
  {
    // The path is copied out inside this block, because the item may change or go once the lock is
    // released.
    auto lock = LockTree();
    CVar* item = nullptr;
    if (!list->GetItemI(index, &item) || !item) {
      ReportError(missing);
      return false;
    }
    const std::string* value = item->As<std::string>();
    if (!value) {
      ReportError("CMainFrame::OnScriptRun error:\r\n - cannot get script string");
      return false;
    }
    // The manager stores scripts inside Scripts relative to it.
    path = ScriptFullPath(*value);
  }
  // The script runs without the settings lock: it may take long and reach
  // the settings from other threads.
  bool ran = false;
  // ran stays false unless RunScriptFile itself returns true.
  RunGuarded("CMainFrame", "OnScriptRunEx", [&] { ran = RunScriptFile(path.c_str(), nullptr); });
  return ran;
}

// An item whose name cannot be read still adds a row, if an empty one. Row numbers therefore equal
// list indices, which OnScriptMore and OnScriptEdit rely on when they use the picked row to fetch
// the script.
std::vector<std::string> ScriptNames(CVarList* list) {
  std::vector<std::string> names;
  auto lock = LockTree();
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string name;
    list->GetItemNameI(i, name);
    names.push_back(name);
  }
  return names;
}

// Creates the script list if there is none and scans the folder into it under the lock. The menu
// update is requested after the lock is released, and also when no list could be had.
void RescanScripts() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  {
    CSettingsTree::CLock lock(*tree);
    if (CVarList* list = GetScriptList(true)) Vornfns::ScanScriptFolder(list);
  }
  RequestMenuUpdate(ENumberedMenu::kScripts);
}

}  // namespace

// Without a settings tree the returned lock owns no mutex, so callers need no test of their own.
// The result must be kept in a named variable: a discarded temporary would unlock at once. The
// mutex is recursive, so a thread that holds it may take it again.
std::unique_lock<std::recursive_mutex> LockTree() {
  CSettingsTree* tree = GetSettingsTree();
  return tree ? std::unique_lock(tree->GetLock()) : std::unique_lock<std::recursive_mutex>();
}

// Each call points the one static adapter at the current group. A pointer kept from an earlier
// call would silently follow that change, and after the project has gone it would still refer to
// the last group, so fetch it anew for each use.
IResourceCmdProject* GetAppResourceCmdProject() {
  static CAppResourceCmdProject s_adapter;
  CVornApp* app = GetVornApp();
  CMapGroup* group = app ? app->GetMapGroupObject() : nullptr;
  if (!group) return nullptr;
  s_adapter.Set(group);
  return &s_adapter;
}

const std::vector<SSettingsEditorRow>& GetSettingsEditorRows() { return kSettingsEditors; }

// The application's flags are filled in before the project is tested, as some needs look at
// nothing else. Without a project both mosaic states stay nullopt, which is enough to disable the
// unify command.
SResourceCmdState ReadResourceCmdState(IResourceCmdProject* project) {
  SResourceCmdState s;
  CVornApp* app = GetVornApp();
  s.initialised = app && app->IsInitialised();
  s.shuttingDown = app && app->Session().IsShuttingDown();
  if (!project) return s;
  s.hasProject = true;
  s.busy = project->IsBusy();
  s.projectInit = project->IsProjectInit();
  s.hf = project->GetMosaicState("HF");
  s.wm = project->GetMosaicState("WM");
  return s;
}

namespace {

// The facts of a resource-command state.
class CResourceCmdFacts : public ICmdFacts {
 public:
  explicit CResourceCmdFacts(const SResourceCmdState& s) : m_s(s) {}
  bool Initialised() const override { return m_s.initialised; }
  bool ShuttingDown() const override { return m_s.shuttingDown; }
  bool HasProject() const override { return m_s.hasProject; }
  bool Busy() const override { return m_s.busy; }
  bool ProjectInit() const override { return m_s.projectInit; }

 private:
  // A reference, not a copy: the facts must not outlive the state they were built from. EnabledBy
  // creates them as a temporary for a single ApplyNeeds call.
  const SResourceCmdState& m_s;
};

// "Unify mosaic scales": a mosaic "HF" or "WM" that is not busy, and none
// of them a busy mosaic.
bool UnifyMosaicScalesRule(const SResourceCmdState& s) {
  auto usable = [](const auto& m) { return m && m->mosaic && !m->busy; };
  auto busyMosaic = [](const auto& m) { return m && m->mosaic && m->busy; };
  // With "HF" an idle mosaic and "WM" missing, the command is enabled; if "WM" is a busy mosaic,
  // it is disabled. A busy map that is no mosaic does not block it.
  return s.initialised && !s.busy && (usable(s.hf) || usable(s.wm)) && !busyMosaic(s.hf) && !busyMosaic(s.wm);
}

// A declared rule or the odd one: nullopt leaves the item as it is.
std::optional<bool> EnabledBy(int id, const std::optional<SCmdNeeds>& needs, const SResourceCmdState& s) {
  // Tested before the needs, because this command is registered without any and would otherwise
  // get no decision.
  if (id == ID_UNIFY_MOSAIC_SCALES) return UnifyMosaicScalesRule(s);
  if (!needs) return std::nullopt;
  // A scratch item takes the outcome of the needs. The real menu item is changed by the caller,
  // and only when there is a decision.
  CCmdUI ui(id);
  ApplyNeeds(*needs, CResourceCmdFacts(s), ui);
  return ui.Enabled();
}

}  // namespace

// Takes the needs from the command's record, whereas the registered rules carry their own copy;
// both end in EnabledBy. Ids without a record or without declared needs give nullopt, apart from
// the unify command.
std::optional<bool> ResourceCmdEnabled(int id, const SResourceCmdState& s) {
  const SCommandRow* record = FindCommandRecord(id);
  return EnabledBy(id, record ? record->needs : std::nullopt, s);
}

PatchFileApplier DefaultPatchFileApplier() {
  return [](const std::string& path) { return ApplyPatchLinesWithConsent(path); };
}

// Takes no lock itself: the callers here hold the tree's lock around the call and test the result
// for null.
CVarList* GetScriptList(bool create) {
  CSettingsTree* tree = GetSettingsTree();
  return tree ? tree->GetList(kScriptListPath, create) : nullptr;
}

// folder is written on success alone, so a caller's value survives a false result.
bool GetScriptsFolder(std::string& folder) {
  CSettingsTree* tree = GetSettingsTree();
  std::string res;
  if (!tree || !tree->GetPathSetting("Vorn.Resources", res) || res.empty()) return false;
  folder = res + "/Scripts";
  return true;
}

// With a resources path of "/opt/res", "tools/a.txt" becomes "/opt/res/Scripts/tools/a.txt", while
// "/tmp/a.txt" is returned as it is. A relative path also comes back unchanged when the resources
// path is not set.
std::string ScriptFullPath(const std::string& path) {
  std::string folder;
  if (path.empty() || path[0] == '/' || !GetScriptsFolder(folder)) return path;
  return folder + "/" + path;
}

// program may be filled in even when the result is false, for example with the path of an editor
// that has since been removed, so use it only after true. The file check runs after the lock is
// released.
bool GetUsableScriptEditor(std::string& program) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  {
    CSettingsTree::CLock lock(*tree);
    const CFileSelector* sel = tree->AppVarList.FindData<CFileSelector>(kScriptEditorSetting);
    if (!sel) return false;
    program = sel->GetFullPath();
  }
  return !program.empty() && FileExists(program);
}

bool StartPreferredScriptEditor(const std::string& program, const std::string& scriptPath) {
  // One argument: a quote in the script's path cannot add arguments.
  if (CAppWindowsCall()->StartDetached(program, {scriptPath})) return true;
  // This quoted line is built for the error message alone; the start above received the program
  // and its argument separately.
  const std::string commandLine = "\"" + program + "\" \"" + scriptPath + "\"";
  ReportErrorF("CMainFrame::OnScriptEdit error:\r\n - call to preferred text editor failed\r\n - WinExec arg was '%s'",
               commandLine.c_str());
  return false;
}

// picked is used by the callers as an index into their own list, so it has to count in the order
// of rows, whatever order the dialog shows. The first selected row wins. On a cancel, or with
// nothing selected, the result is false and picked keeps its value.
bool PickRow(const std::string& title, const std::vector<std::string>& rows, const char* sizeKey, int& picked) {
  std::vector<bool> selected(rows.size(), false);
  SRowPick how;
  how.sorted = true;
  if (!PickRowsSized(title, rows, how, selected, sizeKey)) return false;
  for (size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) {
      picked = static_cast<int>(i);
      return true;
    }
  return false;
}

// ---- Settings editors ----

bool OnSettingsEditor(const SSettingsEditorRow& row, IResourceCmdProject* project) {
  // The branch comes from one of two places: a named branch of the settings tree, or the project's
  // settings list when the row names none. The lock covers just the tree lookup and ends with its
  // block.
  CVarList* branch = nullptr;
  if (row.branch) {
    CSettingsTree* tree = GetSettingsTree();
    if (!tree) return false;
    CSettingsTree::CLock lock(*tree);
    // A branch that does not exist yet is created, so its editor opens on a new list instead of
    // the command failing.
    if (!tree->AppVarList.GetOrCreateDataEx(VarID_varlist, row.branch, &branch)) return false;
  } else {
    if (!project) return false;
    branch = project->GetSettingsList();
  }
  if (!branch) return false;
  SVarListTreeOptions options;
  options.expandLists = row.expandLists;
  options.showValues = row.showValues;
  options.showTypes = row.showTypes;
  options.minCx = row.cx;
  options.minCy = row.cy;
  CHostUiCall().Dialogs().EditVarListTree(branch, row.title, options);
  return true;
}

// ---- Climates ----

bool OnClimateManager() {
  // False from the dialog means there is nothing to refresh; the command still counts as handled.
  if (!CCommandDialogsCall()->ClimateManager()) return true;
  WriteLogStr("CMainFrame::OnClimateManager - updating climate menu");
  RequestMenuUpdate(ENumberedMenu::kClimates);
  WriteLogStr("CMainFrame::OnClimateManager - redrawing map");
  CHostUiCall ui;
  if (ui.View().HasView()) {
    const int mode = ui.View().GetDisplayMode();
    // The redraw is limited to display modes 100 and 400; in other modes the view is left as
    // drawn. The mode is asked for only once a view is known to exist.
    if (mode == 100 || mode == 400) ui.View().RedrawMap(true);
  }
  return true;
}

bool OnClimateEdit(int id) {
  CVornApp* app = GetVornApp();
  CClimate* climate = nullptr;
  // The command id is the index plus ID_CLIMATE_FIRST, so the first id plus 2 edits climate 2. The
  // busy test repeats the one in the enabling rule, which covers a calculation started after the
  // menu was drawn. A missing climate or a busy project ends the command quietly as handled.
  if (!app || ProjectBusy(app) || !app->GetClimate(id - ID_CLIMATE_FIRST, &climate) || !climate) return true;
  if (!CCommandDialogsCall()->EditClimate(climate)) return true;
  return SaveClimate(*app, climate);
}

bool OnClimatesNewclimate() {
  CVornApp* app = GetVornApp();
  if (!app || ProjectBusy(app)) return true;
  CClimate* climate = nullptr;
  // The climate joins the application's list before its editor opens, which is why a cancel
  // further down has to delete it again.
  if (!app->CreateClimate(&climate) || !climate) return false;
  if (auto name = FreeName("New climate", [app](const char* n) { return app->FindClimate(n); }))
    climate->m_Name = *name;
  if (CSettingsTree* tree = GetSettingsTree()) tree->GetAppValueT("Local.User.Name", climate->m_AuthorName);
  auto edit = [climate] { return CCommandDialogsCall()->EditClimate(climate); };
  if (!EditUntilUnique<CClimate>(*app, climate, kClimateTakenFmt, edit, &CVornApp::GetClimateCount,
                                 &CVornApp::GetClimate)) {
    // Deletes by position: the new climate is taken to be the last in the list. This holds only
    // while nothing adds or reorders climates between its creation and the end of the editor.
    app->DeleteClimate(app->GetClimateCount() - 1);
    return true;
  }
  return SaveClimate(*app, climate);
}

// ---- Materials ----

bool OnMaterialManager() {
  CVornApp* app = GetVornApp();
  if (!app || !CCommandDialogsCall()->MaterialManager()) return true;
  // The manager reports only that something was accepted, not which material, so each one is
  // written. A failure is reported and the loop goes on, and the ini and the menu are updated in
  // either case.
  for (int i = 0; i < app->GetMaterialCount(); ++i) {
    CMaterial* material = nullptr;
    if (!app->GetMaterial(i, &material) || !material || !material->SaveMaterialFile())
      ReportError("CMainFrame::OnMaterialmanager error:\r\n - cannot save material file");
  }
  app->SaveMaterialIni();
  RequestMenuUpdate(ENumberedMenu::kMaterials);
  return true;
}

bool OnMaterialEdit(int id) {
  CVornApp* app = GetVornApp();
  CMaterial* material = nullptr;
  if (!app || ProjectBusy(app) || !app->GetMaterial(id - ID_MATERIAL_FIRST, &material) || !material) return true;
  // The name check skips the material itself, so confirming the editor without renaming passes at
  // once. On a cancel neither the file nor the ini is written.
  if (!EditUntilUnique<CMaterial>(
          *app, material, kMaterialTakenFmt, [material] { return material->EditUI(); }, &CVornApp::GetMaterialCount,
          &CVornApp::GetMaterial))
    return true;
  return SaveMaterial(*app, material);
}

bool OnMaterialsNewmaterial() {
  CVornApp* app = GetVornApp();
  if (!app || ProjectBusy(app)) return true;
  CMaterial* material = nullptr;
  if (!app->CreateMaterial(&material) || !material) return false;
  // The name is set before the editor opens so that the user starts from a free one, such as "New
  // material (2)" when the plain name is taken.
  material->m_Name = FreeName("New material", [app](const char* n) { return app->FindMaterial(n); }).value_or("");
  if (!EditUntilUnique<CMaterial>(
          *app, material, kMaterialTakenFmt, [material] { return material->EditUI(); }, &CVornApp::GetMaterialCount,
          &CVornApp::GetMaterial)) {
    // As with a new climate, the cancelled material is assumed to be the last in the list.
    app->DeleteMaterial(app->GetMaterialCount() - 1);
    return true;
  }
  return SaveMaterial(*app, material);
}

// ---- Masks ----

bool OnMasksNewmask() {
  // A scratch mask that ends with this function. Whatever the dialog stored reaches the
  // application through LoadMasks, which runs after a cancel too, as the dialog's answer is not
  // looked at.
  CMaskGen mask;
  CCommandDialogsCall()->EditMask(&mask);
  if (CVornApp* app = GetVornApp()) app->LoadMasks();
  return true;
}

bool OnMasksEditmask() {
  CVornApp* app = GetVornApp();
  CSettingsTree* tree = GetSettingsTree();
  if (!app || !tree) return false;
  // Reloaded first, so that the picker offers the masks as they are stored now.
  app->LoadMasks();
  std::vector<std::string> rows;
  {
    CSettingsTree::CLock lock(*tree);
    CVarList* masks = tree->AppVarList.FindData<CVarList>("Masks");
    if (!masks) {
      ReportError("CMainFrame::OnMasksEditmask error:\r\n - cannot get mask list");
      return false;
    }
    if (masks->IsEmpty()) {
      ShowNotification("No masks loaded!", MB_OK | MB_ICONINFORMATION);
      return true;
    }
    // One row per mask, in list order. A broken entry ends the command instead of being skipped,
    // because a gap would shift the later rows against their list indices.
    for (int i = 0; i < masks->GetCount(); ++i) {
      CMaskGen* mask = nullptr;
      if (!masks->GetDataI(i, VarID_MaskGen, &mask) || !mask) {
        ReportError("CMainFrame::OnMasksEditmask error:\r\n - cannot get mask data");
        return false;
      }
      // For display only: a mask named "hill.v2.msk" is listed as "hill_v2". The mask is later
      // fetched by its index, not by this text.
      std::string text = StripExt(mask->m_Name);
      for (char& c : text)
        if (c == '.') c = '_';
      rows.push_back(text);
    }
  }
  int picked = -1;
  if (!PickRow("Select mask to edit", rows, "MaskPick", picked)) return true;
  CMaskGen* mask = nullptr;
  {
    // The list is looked up again because the lock was free while the picker was open. A pointer
    // kept from the first pass could be stale by now, and an index that no longer fits is caught
    // here.
    CSettingsTree::CLock lock(*tree);
    CVarList* masks = tree->AppVarList.FindData<CVarList>("Masks");
    if (!masks || !masks->GetDataI(picked, VarID_MaskGen, &mask) || !mask) {
      ReportError("CMainFrame::OnMasksEditmask error:\r\n - cannot get mask data (2)");
      return false;
    }
  }
  // The mask lives in the list until the reload below replaces it.
  CCommandDialogsCall()->EditMask(mask);
  app->LoadMasks();
  return true;
}

// ---- Patch files, mosaics ----

bool OnOptionsLoadPatchFile(const PatchFileApplier& apply) {
  CFileSelector selector;
  selector.IsOpenDlg = true;
  selector.DefaultExt = "patch.txt";
  selector.FilterStr = kPatchFilter;
  // A cancelled chooser counts as handled and shows no message.
  if (!selector.Browse("Select patch file") || selector.FileName.empty()) return true;
  // An empty applier takes the failure path, notice included.
  if (apply && apply(selector.GetFullPath())) {
    ShowNotification("Patch succeeded!", MB_OK | MB_ICONINFORMATION);
    return true;
  }
  ShowNotification("Patch failed!", MB_OK | MB_ICONERROR);
  return false;
}

bool OnOptionsUnifyMosaicScales(IResourceCmdProject* project) {
  if (project && project->UnifyMosaicScales())
    ShowNotification("Mosaic scales have been unified and chakras aligned.", MB_OK | MB_ICONINFORMATION);
  return true;
}

// ---- Scripts ----

bool OnScriptRun(int id) {
  CVarList* list = nullptr;
  {
    auto lock = LockTree();
    list = GetScriptList(false);
  }
  // A missing list is an error here, since a numbered script item was chosen; OnScriptMore and
  // OnScriptEdit end quietly in the same case.
  if (!list) {
    ReportError("CMainFrame::OnScriptRun error:\r\n - cannot get script list");
    return false;
  }
  return RunScriptItem(list, id - ID_SCRIPT_FIRST, "CMainFrame::OnScriptRun error:\r\n - script not found");
}

bool OnScriptMore() {
  CVarList* list = nullptr;
  {
    auto lock = LockTree();
    list = GetScriptList(false);
  }
  if (!list) return true;
  int picked = -1;
  if (!PickRow("Select script to run", ScriptNames(list), "ScriptPick", picked)) return true;
  // The picked row is the list index. RunScriptItem fetches the item anew under the lock and
  // reports an error if the list shrank while the picker was open.
  return RunScriptItem(list, picked, "CMainFrame::OnScriptRun error:\r\n - script not found");
}

bool OnScriptNew() {
  WriteLogStr("OnScriptNew(CMainFrame)");
  {
    auto lock = LockTree();
    if (!GetScriptList(true)) return false;
  }
  // The rescan depends on EditScript's answer here, whereas OnScriptEdit rescans after the
  // built-in editor whatever it returns.
  if (Vornfns::EditScript(nullptr, false)) RescanScripts();
  return true;
}

bool OnScriptEdit() {
  WriteLogStr("OnScriptEdit(CMainFrame)");
  CVarList* list = nullptr;
  {
    auto lock = LockTree();
    list = GetScriptList(false);
  }
  if (!list) return true;
  int picked = -1;
  if (!PickRow("Select script to edit", ScriptNames(list), "ScriptPick", picked)) return true;
  std::string path;
  {
    auto lock = LockTree();
    CVar* item = nullptr;
    // If the item went while the picker was open, or holds no string, the command ends without a
    // message.
    const std::string* value = list->GetItemI(picked, &item) && item ? item->As<std::string>() : nullptr;
    if (!value) return true;
    path = ScriptFullPath(*value);
  }
  std::string editor;
  // The preferred editor is started detached, so its changes come after this return and no rescan
  // is made. If it is not usable or fails to start, the built-in editor below takes over; a failed
  // start has been reported by then.
  if (GetUsableScriptEditor(editor) && StartPreferredScriptEditor(editor, path)) return true;
  Vornfns::EditScript(path.c_str(), true);
  RescanScripts();
  return true;
}

bool OnScriptSetEditor() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CFileSelector working;
  {
    CSettingsTree::CLock lock(*tree);
    CFileSelector* sel = tree->AppVarList.FindData<CFileSelector>(kScriptEditorSetting);
    if (!sel) {
      // First use: the selector is created and given its defaults. An existing one skips this
      // block and keeps its stored filter and extension.
      if (!tree->AppVarList.GetOrCreateDataEx(VarID_filesel, kScriptEditorSetting, &sel) || !sel) return false;
      sel->IsOpenDlg = true;
      // Programs here have no extension of their own.
      sel->FilterStr = "Programs (*)|*|";
      sel->DefaultExt.clear();
    }
    sel->CopyTo(&working);
  }
  // Browsed on a copy: the chooser is modal and must not hold the settings lock.
  if (!working.Browse("Select your preferred script editor")) return true;
  CSettingsTree::CLock lock(*tree);
  // Looked up again, since the earlier pointer may not have survived the time without the lock. If
  // the setting has gone meanwhile, the choice is dropped.
  if (CFileSelector* sel = tree->AppVarList.FindData<CFileSelector>(kScriptEditorSetting)) working.CopyTo(sel);
  return true;
}

bool OnScriptManager(const std::function<bool()>& dialog) {
  // An empty hook behaves like a cancelled dialog: no menu update and no ini.
  if (!dialog || !dialog()) return true;
  RequestMenuUpdate(ENumberedMenu::kScripts);
  if (CVornApp* app = GetVornApp()) app->SaveScriptsIni();
  return true;
}

// ---- Registration ----

void RegisterResourceCommands(CCommandRouter& router, SResourceCmdHooks hooks) {
  // Copied out of hooks so that the rules and handlers below can hold their own copy; they run
  // long after this function has returned.
  auto source = hooks.project;
  // The row's declared needs (or the odd rule) over the state now.
  auto ruleOf = [source](int id, std::optional<SCmdNeeds> needs) -> CmdUpdateRule {
    return [source, id, needs = std::move(needs)](CCmdUI& ui) {
      // The project is fetched at the moment the rule runs. An empty source is treated as no
      // project.
      if (std::optional<bool> on = EnabledBy(id, needs, ReadResourceCmdState(source ? source() : nullptr)))
        ui.Enable(*on);
    };
  };
  auto add = [&](int first, int last, const char* name, SCmdTexts texts, const char* handler,
                 std::function<bool(int)> run, std::string updateName, CmdUpdateRule update, bool logEntry = true,
                 std::optional<SCmdNeeds> needs = std::nullopt) {
    SCommandRow row;
    row.first = first;
    row.last = last;
    row.name = name;
    row.texts = std::move(texts);
    // Kept in the row as well as in the rule, so that ResourceCmdEnabled can find the needs
    // through the command's record.
    row.needs = std::move(needs);
    row.handlerName = handler;
    row.run = std::move(run);
    row.updateName = std::move(updateName);
    row.update = std::move(update);
    row.logEntry = logEntry;
    router.Register(ECmdOwner::kFrame, std::move(row));
  };
  auto one = [&](int id, const char* name, SCmdTexts texts, std::optional<SCmdNeeds> needs, const char* handler,
                 std::function<bool(int)> run, const char* updateName = nullptr, bool logEntry = true) {
    // Without an updateName the row gets an empty rule. Where there is one, the same needs go into
    // both the rule and the row.
    add(id, id, name, std::move(texts), handler, std::move(run), updateName ? updateName : "",
        updateName ? ruleOf(id, needs) : CmdUpdateRule(), logEntry, needs);
  };

  // The rule's name is derived from the handler's by dropping its first two letters:
  // "OnOptionsFilePaths" gives "OnUpdateOptionsFilePaths". A handler name in the table must
  // therefore begin with "On".
  for (const SSettingsEditorRow& row : kSettingsEditors)
    add(
        row.id, row.id, row.name, row.texts, row.handler,
        [row, source](int) {
          // The editor's result is dropped, so the router sees the command as handled even when no
          // branch could be had.
          OnSettingsEditor(row, source ? source() : nullptr);
          return true;
        },
        "OnUpdate" + std::string(row.handler).substr(2), ruleOf(row.id, row.needs), true, row.needs);
  one(
      ID_OPTIONS_MULTITHREAD, "settings.multithread", {"Multi-thread settings..."}, Evaluated(kNeedIdle),
      "OnOptionsMultiThread",
      [](int) {
        ShowNotification(kUnavailableText, MB_OK | MB_ICONWARNING);
        return true;
      },
      "OnUpdateOptionsMultiThread");
  one(ID_OPTIONS_LOAD_PATCH, "settings.load_patch", {"Load patch file..."}, std::nullopt, "OnOptionsLoadPatchFile",
      [apply = hooks.applyPatch](int) { return OnOptionsLoadPatchFile(apply); });
  one(ID_VIEW_DM_EFFECTS, "view.dm_schemes", {"Design map schemes..."}, std::nullopt, "OnViewDM_Effects", [](int) {
    CHostUiCall ui;
    // Without a view the command does nothing and still counts as handled.
    if (ui.View().HasView()) CCommandDialogsCall()->DisplayOptionsDM();
    return true;
  });
  // The handler writes its own entry line, so the final false turns the router's off; otherwise
  // the log would show the command twice. OnScriptNew and OnScriptEdit are registered the same way
  // for that reason.
  one(
      ID_VIEW_HF_EFFECTS, "view.hf_effects", {}, std::nullopt, "OnViewHF_Effects",
      [](int) {
        WriteLogStr("OnViewHF_Effects");
        ShowNotification(kUnavailableText, MB_OK | MB_ICONWARNING);
        return true;
      },
      nullptr, false);

  one(
      ID_CLIMATE_MANAGER, "resources.climate_manager", {"Climate manager..."}, Evaluated(kNeedInitialised | kNeedIdle),
      "OnClimateManager", [](int) { return OnClimateManager(); }, "OnUpdateClimateManager");
  add(ID_CLIMATE_FIRST, ID_CLIMATE_LAST, "resources.climate", {}, "OnClimateEdit", OnClimateEdit, "OnUpdateClimateEdit",
      [](CCmdUI& ui) {
        CVornApp* app = GetVornApp();
        // One row serves the whole id range, and the count is read each time the rule runs. With 3
        // climates the first id plus 2 is enabled and the first id plus 3 is not.
        ui.Enable(app && app->IsInitialised() && !ProjectBusy(app) &&
                  ui.GetId() - ID_CLIMATE_FIRST < app->GetClimateCount());
      });
  one(
      ID_CLIMATE_NEW, "resources.new_climate", {"New climate..."}, Evaluated(kNeedInitialised | kNeedNotBusy),
      "OnClimatesNewclimate", [](int) { return OnClimatesNewclimate(); }, "OnUpdateClimatesNewclimate");
  one(
      ID_MATERIAL_MANAGER, "resources.material_manager", {"Material manager..."},
      Evaluated(kNeedInitialised | kNeedIdle), "OnMaterialManager", [](int) { return OnMaterialManager(); },
      "OnUpdateMaterialManager");
  add(ID_MATERIAL_FIRST, ID_MATERIAL_LAST, "resources.material", {}, "OnMaterialEdit", OnMaterialEdit,
      "OnUpdateMaterialEdit", [](CCmdUI& ui) {
        CVornApp* app = GetVornApp();
        // Same bound as for the climates, against the material count.
        ui.Enable(app && app->IsInitialised() && !ProjectBusy(app) &&
                  ui.GetId() - ID_MATERIAL_FIRST < app->GetMaterialCount());
      });
  one(
      ID_MATERIAL_NEW, "resources.new_material", {"New material..."}, Evaluated(kNeedInitialised | kNeedNotBusy),
      "OnMaterialsNewmaterial", [](int) { return OnMaterialsNewmaterial(); }, "OnUpdateMaterialsNewmaterial");
  one(
      ID_MASK_NEW, "resources.new_mask", {"New mask..."}, Evaluated(kNeedNotShuttingDown | kNeedIdle), "OnMasksNewmask",
      [](int) { return OnMasksNewmask(); }, "OnUpdateMasksNewmask", false);
  one(
      ID_MASK_EDIT, "resources.edit_mask", {"Edit mask..."}, Evaluated(kNeedNotShuttingDown | kNeedIdle),
      "OnMasksEditmask", [](int) { return OnMasksEditmask(); }, "OnUpdateMasksEditmask");
  one(
      ID_OVERLAY_MANAGER, "resources.overlay_manager", {"&Overlay manager..."}, Evaluated(kNeedInitialised | kNeedIdle),
      "OnOverlayManager",
      [](int) {
        CCommandDialogsCall()->OverlayManager();
        return true;
      },
      "OnUpdateOverlayManager");

  one(
      ID_SCRIPT_MANAGER, "scripts.manager", {"Script manager..."}, Evaluated(kNeedInitialised), "OnScriptManager",
      [dialog = hooks.scriptManager](int) { return OnScriptManager(dialog); }, "OnUpdateScriptManager");
  one(
      ID_SCRIPT_NEW, "scripts.new",
      {"New script...", "Write a new script and run it", "Write/run a script", {}, "", true},
      Evaluated(kNeedInitialised | kNeedNotShuttingDown), "OnScriptNew", [](int) { return OnScriptNew(); },
      "OnUpdateScriptNew", false);
  // Edit and More: the script list exists and is not empty.
  auto listRule = [](CCmdUI& ui) {
    CVornApp* app = GetVornApp();
    CSettingsTree* tree = GetSettingsTree();
    bool any = false;
    if (tree) {
      // Held across both the lookup and the emptiness test, so the list cannot change in between
      // under another thread that takes the lock.
      CSettingsTree::CLock lock(*tree);
      CVarList* list = GetScriptList(false);
      any = list && !list->IsEmpty();
    }
    const bool base = app && app->IsInitialised();
    // The two items share this rule and differ in one point: Edit is also disabled while the
    // application shuts down, More is not.
    ui.Enable(ui.GetId() == ID_SCRIPT_EDIT ? base && !app->Session().IsShuttingDown() && any : base && any);
  };
  add(
      ID_SCRIPT_EDIT, ID_SCRIPT_EDIT, "scripts.edit", {"Edit script..."}, "OnScriptEdit",
      [](int) { return OnScriptEdit(); }, "OnUpdateScriptEdit", listRule, false);
  one(ID_SCRIPT_SET_EDITOR, "scripts.preferred_editor", {"Set preferred editor..."}, std::nullopt, "OnScriptSetEditor",
      [](int) { return OnScriptSetEditor(); });
  add(ID_SCRIPT_FIRST, ID_SCRIPT_LAST, "scripts.run", {}, "OnScriptRun", OnScriptRun, "OnUpdateScriptRun",
      [](CCmdUI& ui) {
        CVornApp* app = GetVornApp();
        CSettingsTree* tree = GetSettingsTree();
        bool has = false;
        if (tree) {
          CSettingsTree::CLock lock(*tree);
          CVarList* list = GetScriptList(false);
          // Slots past the end of the list are disabled: with 2 scripts the first id plus 2
          // already fails.
          has = list && ui.GetId() - ID_SCRIPT_FIRST < list->GetCount();
        }
        ui.Enable(app && app->IsInitialised() && has);
      });
  add(
      ID_SCRIPT_MORE, ID_SCRIPT_MORE, "scripts.more", {}, "OnScriptMore", [](int) { return OnScriptMore(); },
      "OnUpdateScriptMore", listRule);
  // Registered without needs on purpose: EnabledBy recognises this id and applies the mosaic rule
  // instead.
  one(
      ID_UNIFY_MOSAIC_SCALES, "utilities.unify_mosaic_scales", {"&Unify mosaic scales"}, std::nullopt,
      "OnOptionsUnifyMosaicScales", [source](int) { return OnOptionsUnifyMosaicScales(source ? source() : nullptr); },
      "OnUpdateOptionsUnifyMosaicScales");
}

}  // namespace vorn
