/*
 * Registers the frame commands that mostly hand their work to plug-ins: undo, clipboard, rotating
 * and mirroring, 3D editing and Karrow export, with a few built-in ones beside them. A row reads a
 * new SPluginCmdState each time it runs or updates its menu item, from ReadPluginCmdState unless a
 * hook supplies the reader. Plug-in functions are reached by name through CallForwarded, whose
 * result separates an absent function from a failed call, so that handlers can tell the user which
 * plug-in is needed. Enabling rules are either written out as Update functions or declared as
 * needs and evaluated over CPluginCmdFacts.
 */
#include "app/commands/PluginCommands.h"

#include "app/VornApp.h"
#include "app/commands/CmdNeeds.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/ProjectCommands.h"
#include "core/ComboSelector.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ScriptRun.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

// ---- Forwarded calls ----

// Without a settings tree there is no registry to ask: every plug-in is
// missing, silently (a frame before or after the application).
bool FwdExists(const char* name) { return GetSettingsTree() && CQevRegistry::QevFuncExists(name); }

// Returns kMissing only while no function has been found; any trouble after that, in building the
// arguments, in the call or in reading the result, is kFailed. Callers rely on this split: they
// show their "plug-in needed" texts for kMissing alone.
EFwdCall CallForwarded(const char* name, std::initializer_list<SFwdArg> args, VarTypeID resultType, void* out,
                       const char* rvalName) {
  CQevFunc* func = nullptr;
  if (!GetSettingsTree() || !CQevRegistry::GetQevFunc(name, &func) || !func) return EFwdCall::kMissing;
  // Both variables live on this frame: whatever path the call takes, they go.
  CVar argVar;
  CVarList* list = nullptr;
  if (args.size() > 0) {
    // The variable is created as a list first and then viewed as one; list stays null when there
    // are no arguments, which the call below uses as its sign.
    if (!argVar.Create(VarID_varlist, "args") || !(list = argVar.As<CVarList>())) return EFwdCall::kFailed;
    for (const SFwdArg& a : args)
      if (!list->AddValue(a.type, a.name, a.value)) return EFwdCall::kFailed;
  }
  CVar rval;
  if (resultType != VarID_none && !rval.Create(resultType, rvalName)) return EFwdCall::kFailed;
  // The function gets a null pointer for arguments or a result that the caller did not ask for,
  // not an empty variable.
  if (!func->CallFunction(list ? &argVar : nullptr, resultType != VarID_none ? &rval : nullptr))
    return EFwdCall::kFailed;
  if (resultType == VarID_none) return EFwdCall::kDone;
  // The type is tested again after the call, before the value goes through the untyped out
  // pointer. The compiler cannot check that pointer, so the caller must pass the matching C++
  // type, such as a bool for VarID_bool or a std::string for VarID_string.
  if (!rval.IsType(resultType) || !out || !rval.GetValue(out)) return EFwdCall::kFailed;
  return EFwdCall::kDone;
}

namespace {

// The return value says whether the call worked, and out holds the answer. Callers that want a
// plain yes need both, as in CallBool(name, shown) && shown.
bool CallBool(const char* name, bool& out) { return CallForwarded(name, {}, VarID_bool, &out) == EFwdCall::kDone; }

// Null for an empty or unknown name. The command state carries map names instead of pointers, so a
// handler looks its map up again here when it needs it.
CMapWrap* FindMap(const std::string& name) {
  CMapWrap* map = nullptr;
  return !name.empty() && GetMap(name, &map) ? map : nullptr;
}

bool IsInitAndIdle(const char* mapName, int mapType) {
  const CMapWrap* map = FindMap(mapName);
  return map && map->IsInitAs(mapType) && !map->GetBusyFlag();
}

}  // namespace

// Gathers the facts in one pass. A fact whose source is absent, such as the session or the
// project, keeps the default of SPluginCmdState.
SPluginCmdState ReadPluginCmdState(IFileCmdProject* project) {
  SPluginCmdState s;
  if (CVornApp* app = GetVornApp()) s.initialised = app->IsInitialised();
  if (CSession* session = GetSession()) s.shuttingDown = session->IsShuttingDown();
  if (project) {
    s.hasProject = true;
    s.projectBusy = project->IsBusy();
    s.projectInit = project->IsProjectInit();
  }
  CHostUiCall ui;
  s.hasView = ui.View().HasView();
  // Without a view there is nobody to ask for the active map or the selection, so both stay at
  // their defaults.
  if (!s.hasView) return s;
  std::string active;
  // The name is kept only if the map list knows it, so a layer name the view still holds for a map
  // that is gone does not count as active.
  if (ui.View().GetActiveMapName(active) && FindMap(active)) s.activeMap = active;
  int x1 = -1, x2 = -1, y1 = -1, y2 = -1;
  std::string sel;
  // Only the first corner decides. The corners start at -1, the same value OnEditDeselect sets, so
  // a cleared area does not count as a selection. The selection's map is stored on its own because
  // it can differ from the active one.
  if (ui.View().GetSelArea(sel, x1, x2, y1, y2) && x1 >= 0 && y1 >= 0) {
    s.hasSelection = true;
    s.selMap = sel;
  }
  return s;
}

// Asks the registry on each call and keeps the table's order, so the list follows the plug-ins
// registered at that moment.
std::vector<SKarrowExporter> RegisteredKarrowExporters() {
  std::vector<SKarrowExporter> out;
  for (const SKarrowExporter& e : kKarrowExporters)
    if (FwdExists(e.func)) out.push_back(e);
  return out;
}

namespace {

// ---- Enabling rules ----

bool ActiveMapInit(const SPluginCmdState& s) {
  const CMapWrap* map = FindMap(s.activeMap);
  return map && map->IsInit();
}

// The clipboard function is asked on every update of a paste item.
void UpdatePaste(const SPluginCmdState& s, CCmdUI& ui) {
  // During shutdown the item keeps the state it had; the plug-in is not called.
  if (s.shuttingDown) return;
  bool on = s.ProjectIdle() && s.hasView && ActiveMapInit(s);
  if (on) {
    void* handle = nullptr;
    // The plug-in is called only after the cheaper tests have passed. An absent function, a failed
    // call and a null handle all disable the item.
    on = CallForwarded("Tiberlo.GetClipboardMap", {}, VarID_hvar, &handle) == EFwdCall::kDone && handle;
  }
  ui.Enable(on);
}

// The first obstacle in the chain decides the text, going from the project to the plug-in, the
// backup flag and the record count. The order matters: the flag and the count are asked for only
// once Cresswold.ExtUndo is known to be registered.
void UpdateUndo(const SPluginCmdState& s, CCmdUI& ui) {
  std::string text = kUndoText;
  bool on = true;
  if (!s.ProjectIdle()) {
    on = false;
  } else if (!FwdExists("Cresswold.ExtUndo")) {
    text = kUndoMissingText;
    on = false;
  } else if (!Vornundo_GetAutoBackupFlag()) {
    text = kUndoDisabledText;
    on = false;
  } else if (const int count = Vornundo_nRecords(); count <= 0) {
    text = kNothingToUndoText;
    on = false;
  } else if (FwdExists("Cresswold.ExtGetRecordName")) {
    // The last record is the one named: with 3 records, index 2 is asked for. The value is an
    // int32_t because its address is passed as a VarID_int. If the call fails or the name is
    // empty, the plain undo text stays.
    const int32_t index = count - 1;
    std::string name;
    if (CallForwarded("Cresswold.ExtGetRecordName", {{"index", VarID_int, &index}}, VarID_string, &name) ==
            EFwdCall::kDone &&
        !name.empty())
      text = StrFormat("Undo (%s)\tCTRL+Z", name.c_str());
  }
  ui.Enable(on);
  ui.SetText(text);
}

void UpdateEnableUndo(const SPluginCmdState&, CCmdUI& ui) {
  if (FwdExists("Cresswold.ExtGetAutoBackupFlag") && Vornundo_GetAutoBackupFlag()) ui.SetCheck(1);
}

void UpdateClearUndo(const SPluginCmdState&, CCmdUI& ui) {
  const bool exists = FwdExists("Cresswold.ExtClearRecords");
  // The count is asked for only when the function exists, so without the plug-in the item is
  // disabled and its text ends in (0).
  const int count = exists ? Vornundo_nRecords() : 0;
  ui.Enable(exists && count > 0);
  ui.SetText(StrFormat("Clear undo history (%d)", count));
}

void UpdateRestore(const SPluginCmdState& s, CCmdUI& ui) {
  bool on = false;
  if (s.ProjectIdle() && FwdExists("Cresswold.ExtRestore")) {
    const int count = Vornundo_nRecords();
    // One record with this bit is enough, and the loop stops there. With flags 1 and 3 the first
    // gives 1 & 2 = 0 and the second 3 & 2 = 2, so the item is enabled at index 1.
    for (int i = 0; i < count && !on; ++i) on = (Vornundo_GetRecordFlags(i) & 2u) != 0;
  }
  ui.Enable(on);
}

void UpdateShowMapLayer(const SPluginCmdState& s, CCmdUI& ui) {
  bool shown = false;
  // When the plug-in answers, the item is a toggle and its check mark shows whether the dialog is
  // open. If the function is absent or fails, the item stands for the built-in picker, and without
  // a view or a project it is left as it was.
  if (FwdExists("Drovane.ExtIsShown") && CallBool("Drovane.ExtIsShown", shown)) {
    ui.Enable(true);
    ui.SetCheck(shown);
    return;
  }
  if (s.hasView && s.hasProject) ui.Enable(s.initialised && !s.projectBusy);
}

void UpdateThornval(const SPluginCmdState& s, CCmdUI& ui) {
  const bool on = s.initialised && s.ProjectIdle() && s.projectInit && IsInitAndIdle("HF", MAPTYPE_HF) &&
                  FwdExists("Thornval.ExtToggleWnd") && FwdExists("Thornval.ExtIsShown");
  ui.Enable(on);
  // A disabled item is not given a check state, and the plug-in is not asked for one.
  if (!on) return;
  bool shown = false;
  ui.SetCheck(CallBool("Thornval.ExtIsShown", shown) && shown);
}

void UpdateBrisalt(const SPluginCmdState& s, CCmdUI& ui) {
  // Shutdown clears the item outright and returns before the registry or the plug-in is asked.
  if (s.shuttingDown) {
    ui.Enable(false);
    ui.SetCheck(0);
    return;
  }
  ui.Enable(s.ProjectIdle() && FwdExists("Brisalt.ShowWnd"));
  bool shown = false;
  // Worked out apart from the enabling above, so an open window stays checked while a busy project
  // has the item disabled.
  ui.SetCheck(FwdExists("Brisalt.IsShown") && CallBool("Brisalt.IsShown", shown) && shown);
}

// The facts of a plug-in command state, for the declared needs.
class CPluginCmdFacts : public ICmdFacts {
 public:
  explicit CPluginCmdFacts(const SPluginCmdState& s) : m_s(s) {}
  bool Initialised() const override { return m_s.initialised; }
  bool ShuttingDown() const override { return m_s.shuttingDown; }
  bool HasProject() const override { return m_s.hasProject; }
  bool Busy() const override { return m_s.projectBusy; }
  bool ProjectInit() const override { return m_s.projectInit; }
  // Map questions are answered from the map list at the time of asking, not from the state, which
  // holds only the names.
  bool MapExists(const std::string& name) const override { return FindMap(name) != nullptr; }
  bool MapInit(const std::string& name) const override {
    const CMapWrap* map = FindMap(name);
    return map && map->IsInit();
  }
  bool HasView() const override { return m_s.hasView; }
  bool HasSelection() const override { return m_s.hasSelection; }
  // Without an active map the stored name is empty, FindMap gives null, and the result is nullopt.
  std::optional<SLayerFacts> ActiveLayer() const override { return NamedLayer(m_s.activeMap); }
  std::optional<SLayerFacts> NamedLayer(const std::string& name) const override {
    const CMapWrap* map = FindMap(name);
    return map ? std::optional<SLayerFacts>(LayerFactsOf(*map)) : std::nullopt;
  }
  bool FunctionRegistered(const std::string& name) const override { return FwdExists(name.c_str()); }

 private:
  // A reference, not a copy: the object must not outlive the state it was built from. addNeeds
  // keeps to this by building it as a temporary within one update.
  const SPluginCmdState& m_s;
};

// ---- Command handlers ----

void CallOrSayMissing(const char* func, const char* missingText) {
  // Speaks up only when the function is not registered; a call that fails ends here without a
  // message.
  if (CallForwarded(func) == EFwdCall::kMissing) ReportError(missingText);
}

// Tests the project again although the menu rule did so, because the state is read anew when the
// command runs and the project may have become busy since the item was last updated.
void OnEditUndo(const SPluginCmdState& s) {
  if (!s.hasProject) return ShowNotification("Undo failed: cannot get project.", MB_ICONERROR);
  if (s.projectBusy) return ShowNotification("Undo failed: project is busy.", MB_ICONERROR);
  Vornundo_Undo();
}

void OnEditEnableUndo() {
  // Switching off happens at once; switching on goes through the question below, and an answer
  // other than IDOK leaves the flag off.
  if (Vornundo_GetAutoBackupFlag()) return Vornundo_SetAutoBackupFlag(false);
  if (QueryUser(kEnableUndoQuestion, MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return;
  Vornundo_SetAutoBackupFlag(true);
}

void OnEditBackup(const SPluginCmdState& s) {
  const CMapWrap* map = FindMap(s.activeMap);
  // The first failing test picks the message. The null test on map must stand before the busy
  // test, which reads through the pointer.
  const char* fail = !s.hasView           ? "Backup failed: cannot get view handle."
                     : !map               ? "Backup failed: cannot get active map."
                     : map->GetBusyFlag() ? "Backup failed: active map is busy."
                     : !s.hasProject      ? "Backup failed: cannot get project."
                     : s.projectBusy      ? "Backup failed: project is busy."
                                          : nullptr;
  if (fail) return ShowNotification(fail, MB_ICONERROR);
  // The enabling rule tests the names without "UI"; the command calls these.
  if (s.hasSelection && EqualNoCase(s.selMap, s.activeMap)) {
    // The area is backed up only if the selection lies on the active map, compared without regard
    // to case, so "hf" matches "HF". A selection on another map leads to a backup of the whole
    // active map.
    if (CallForwarded("Cresswold.ExtBackupSelAreaUI") == EFwdCall::kMissing)
      ShowNotification("Backup failed: cannot get backup function (sel area).", MB_ICONERROR);
  } else if (CallForwarded("Cresswold.ExtBackupActiveMapUI") == EFwdCall::kMissing) {
    ShowNotification("Backup failed: cannot get backup function (active map).", MB_ICONERROR);
  }
}

void OnEditRestore(const SPluginCmdState& s) {
  if (!s.hasProject) return ShowNotification("Restore failed: cannot get project.", MB_ICONERROR);
  if (s.projectBusy) return ShowNotification("Restore failed: project is busy.", MB_ICONERROR);
  Vornundo_Restore();
}

void OnEditSelectAll(const SPluginCmdState& s) {
  const CMapWrap* map = FindMap(s.activeMap);
  if (!s.hasView || !map || !map->IsInit()) return;
  // Both corners belong to the selection, hence the minus one: a map of 512 by 512 is selected
  // from 0, 0 to 511, 511.
  CHostUiCall().View().SetSelArea2(s.activeMap, 0, 0, map->GetWidth() - 1, map->GetHeight() - 1);
}

void OnEditDeselect(const SPluginCmdState& s) {
  if (s.hasView) CHostUiCall().View().SetSelArea2("", -1, -1, -1, -1);
}

void OnViewShowMapLayer(const SPluginCmdState& s) {
  // The plug-in's dialog is used only if it can be shown, hidden and queried, because this one
  // command both opens and closes it.
  if (FwdExists("Drovane.ExtShowDlg") && FwdExists("Drovane.ExtHideDlg") && FwdExists("Drovane.ExtIsShown")) {
    bool shown = false;
    // The dialog's present state picks the opposite function. If either call does not succeed,
    // control goes on to the built-in picker.
    if (CallBool("Drovane.ExtIsShown", shown) &&
        CallForwarded(shown ? "Drovane.ExtHideDlg" : "Drovane.ExtShowDlg") == EFwdCall::kDone)
      return;
  }
  // The built-in picker over the ready maps, by their long names.
  CVarList* maps = nullptr;
  if (!GetMapList(&maps) || !maps || !s.hasView) return;
  CComboSelector picker;
  picker.Title = kShowMapTitle;
  // The picker hands back the chosen text, so these pairs lead from the long name to the short one
  // that ShowMap is given. If two layers share a long name, the first one listed is taken.
  std::vector<std::pair<std::string, std::string>> longToShort;
  for (const CVar* item : *maps) {
    const CMapWrap* map = item->As<CMapWrap>();
    // Entries that are not maps give null here and are left out, as are maps not yet flagged
    // ready.
    if (!map || !map->GetMapFlag(MAPFLAG_IsReady)) continue;
    std::string longName;
    // A layer without a long name is listed under its short name, so it can still be picked.
    if (!GetMapLongName(item->GetName(), longName) || longName.empty()) longName = item->GetName();
    // Each name is followed by a bar, so the layers HF and TX give "HF|TX|".
    picker.Options += longName + "|";
    longToShort.emplace_back(longName, item->GetName());
  }
  // With no ready map the dialog is not opened at all.
  if (longToShort.empty() || !picker.EditUI()) return;
  for (const auto& [longName, shortName] : longToShort)
    if (longName == picker.Selection) {
      CHostUiCall().View().ShowMap(shortName, true, false);
      return;
    }
}

void OnThornval() {
  if (FwdExists("Thornval.ExtToggleWnd")) CallForwarded("Thornval.ExtToggleWnd");
}

void OnGeoref() {
  // Only an unregistered function leads to the question about the plug-in's page; a call that was
  // made but failed ends the command.
  if (CallForwarded("Brenthal.EditProjGeoref") != EFwdCall::kMissing) return;
  if (QueryUser(kBrenthalQuestion, MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return;
  std::string page;
  CSettingsTree* tree = GetSettingsTree();
  // A page from the settings wins if the entry exists, can be read and is not empty. The existence
  // test comes first, and a failure at any step falls back to kBrenthalPage.
  if (!tree || !tree->AppVarExists(StrFormat("Paths.%s", kBrenthalPageSetting).c_str()) ||
      !tree->GetPathSetting(kBrenthalPageSetting, page) || page.empty())
    page = kBrenthalPage;
  OpenShellTarget(page);
}

void OnBrisalt() {
  if (!FwdExists("Brisalt.IsShown")) {
    ShowNotification("You must have the 'Brisalt' plugin installed/enabled to use this feature.", MB_ICONWARNING);
    return;
  }
  bool shown = false;
  // Without a reliable answer there is no telling which way to toggle, so nothing is called.
  if (!CallBool("Brisalt.IsShown", shown)) return;
  const char* next = shown ? "Brisalt.HideWnd" : "Brisalt.ShowWnd";
  if (FwdExists(next)) CallForwarded(next);
}

bool KarrowChecks(const SPluginCmdState& s) {
  // The project comes first because ReadPluginCmdState fills in the busy and init facts only when
  // there is one; tested later, its absence could be reported as "project not ready".
  const char* fail = !s.hasProject    ? "cannot get group"
                     : !s.initialised ? "application not ready"
                     : s.projectBusy  ? "project is busy"
                     : !s.projectInit ? "project not ready"
                                      : nullptr;
  if (fail) ReportErrorF("CMainFrame::OnFileExportToKarrow2 error:\r\n - %s", fail);
  return !fail;
}

}  // namespace

void RegisterPluginCommands(CCommandRouter& router, SPluginCmdHooks hooks) {
  // The hook replaces the whole reader, so rows can be driven by a supplied state instead of the
  // live application.
  auto state = hooks.state ? hooks.state : [] { return ReadPluginCmdState(GetAppFileCmdProject()); };
  auto add = [&](int id, const char* name, SCmdTexts texts, const char* handler,
                 std::function<void(const SPluginCmdState&)> run, const char* updateName,
                 std::function<void(const SPluginCmdState&, CCmdUI&)> update,
                 std::optional<SCmdNeeds> needs = std::nullopt) {
    SCommandRow row;
    row.first = row.last = id;
    row.name = name;
    row.texts = std::move(texts);
    row.needs = std::move(needs);
    row.handlerName = handler;
    // The row keeps copies of the reader and the handler because it outlives this function, whose
    // locals are gone when the command runs. The id argument is ignored, as each row made here
    // covers a single id.
    row.run = [state, run](int) {
      run(state());
      return true;
    };
    // Without an update function the row gets neither a rule nor an update name; the Karrow
    // exporter rows at the end use this.
    if (update) {
      row.updateName = updateName;
      row.update = [state, update](CCmdUI& ui) { update(state(), ui); };
    }
    router.Register(ECmdOwner::kFrame, std::move(row));
  };
  // A row whose rule is its declared needs over the state.
  auto addNeeds = [&](int id, const char* name, SCmdTexts texts, const char* handler,
                      std::function<void(const SPluginCmdState&)> run, const char* updateName, SCmdNeeds needs) {
    // The needs go in twice: the update function captures one copy to evaluate, and the row stores
    // another as its declaration.
    add(
        id, name, std::move(texts), handler, std::move(run), updateName,
        [needs](const SPluginCmdState& s, CCmdUI& ui) { ApplyNeeds(needs, CPluginCmdFacts(s), ui); }, needs);
  };
  // Shared by georeferencing and the Karrow export; the export adds its heightfield condition to a
  // copy, so this one stays unchanged.
  const SCmdNeeds projectReady =
      SCmdNeeds(kNeedInitialised | kNeedIdle | kNeedProjectInit).NoProject(ENoProject::kEvaluate);
  using S = const SPluginCmdState&;
  addNeeds(
      ID_EDIT_COPY, "edit.copy", {"&Copy", "Copy the selection to the clipboard", "Copy", {"Ctrl+C", "Ctrl+Ins"}},
      "OnEditCopy", [](S) { CallOrSayMissing("edit.copy", kNoTiberloText); }, "OnUpdateEditCopy",
      SCmdNeeds(kNeedIdle | kNeedSelection)
          .NoProject(ENoProject::kEvaluate)
          .Leave(kLeaveWhileShuttingDown)
          .Active(SLayerNeed(kLayerInit)));
  // Copy can declare its needs, but both paste commands use a written rule, since they must ask
  // the plug-in whether the clipboard holds a map.
  add(
      ID_EDIT_PASTE, "edit.paste", {"&Paste", "Paste the clipboard's map", "Paste", {"Ctrl+V", "Shift+Ins"}},
      "OnEditPaste", [](S) { CallOrSayMissing("edit.paste", kNoTiberloText); }, "OnUpdateEditPaste", UpdatePaste);
  add(
      ID_EDIT_PASTE_NEW_LAYER, "edit.paste_new_layer", {"Paste as &new layer..."}, "OnEditPasteAsNewLayer",
      [](S) { CallOrSayMissing("Tiberlo.PasteToNewLayerUI", kNoTiberloText); }, "OnUpdateEditPasteAsNewLayer",
      UpdatePaste);
  add(ID_EDIT_UNDO, "edit.undo", {"&Undo", "Undo the last operation", "Undo", {"Ctrl+Z", "Alt+Backspace"}, "", true},
      "OnEditUndo", OnEditUndo, "OnUpdateEditUndo", UpdateUndo);
  add(
      ID_EDIT_ENABLE_UNDO, "edit.enable_undo", {"Enable 'undo'"}, "OnEditEnableUndo", [](S) { OnEditEnableUndo(); },
      "OnUpdateEditEnableUndo", UpdateEnableUndo);
  add(
      ID_EDIT_CLEAR_UNDO, "edit.clear_undo", {"Clear undo history"}, "OnEditClearUndo",
      [](S) { Vornundo_ClearRecords(); }, "OnUpdateEditClearUndo", UpdateClearUndo);
  // A selection is not among the needs, because OnEditBackup falls back to the whole active map
  // without one.
  addNeeds(ID_EDIT_BACKUP, "edit.backup",
           {"&Backup active map",
            "Backup a copy of the active map, or the selected area thereof",
            "Backup a copy of the active map, or the selected area thereof",
            {},
            "",
            true},
           "OnEditBackup", OnEditBackup, "OnUpdateEditBackup",
           SCmdNeeds(kNeedIdle)
               .NoProject(ENoProject::kEvaluate)
               .Active(SLayerNeed(0, kLayerBusy))
               .Registered({"Cresswold.ExtBackupActiveMap", "Cresswold.ExtBackupSelArea"}));
  add(ID_EDIT_RESTORE, "edit.restore",
      {"&Restore to last backup", "Restore the active map to its last backup", "Restore to last backup", {}, "", true},
      "OnEditRestore", OnEditRestore, "OnUpdateEditRestore", UpdateRestore);
  // Neither this command nor De-select requires an idle project; they change only the view's
  // selection.
  addNeeds(ID_EDIT_SELECT_ALL, "edit.select_all", {"Select &all", "Select the whole map", "Select all", {"Ctrl+A"}},
           "OnEditSelectAll", OnEditSelectAll, "OnUpdateEditSelectAll",
           SCmdNeeds().NoProject(ENoProject::kEvaluate).Active(SLayerNeed(kLayerInit)));
  addNeeds(ID_EDIT_DESELECT, "edit.deselect", {"De-select", "Clear the selection", "De-select", {"Ctrl+D"}},
           "OnEditDeselect", OnEditDeselect, "OnUpdateEditDeselect",
           SCmdNeeds(kNeedSelection).NoProject(ENoProject::kEvaluate));
  add(ID_VIEW_SHOW_MAP_LAYER, "view.show_map_layer",
      {"Show &map layer...", "Choose the map layer shown in the view", "Select active map layer", {}, "", true},
      "OnViewShowMapLayer", OnViewShowMapLayer, "OnUpdateViewShowMapLayer", UpdateShowMapLayer);
  struct SVistrel {
    int id;
    const char* name;
    SCmdTexts texts;
    const char *handler, *func, *updateName, *map;
    int type;
    bool needsProject;
  };
  // Each row names the map it works on and the type that map must have, such as AM with
  // MAPTYPE_AM. The last field chooses between kLeave and kEvaluate for the case without a
  // project: the attributes and texture rows use kLeave, the two heightfield rows kEvaluate.
  for (const SVistrel& v : {SVistrel{ID_TOOLBAR_3DVIEW,
                                     "view.3d_view",
                                     {"", "View the map in the Vistrel 3D renderer", "View map in 3D"},
                                     "OnToolbar3dView",
                                     "Vistrel.ShowWnd",
                                     "OnUpdateToolbar3dView",
                                     "HF",
                                     MAPTYPE_HF,
                                     false},
                            SVistrel{ID_CALC_HF_3DEDIT,
                                     "calc.hf_3d_edit",
                                     {"&Edit heightfield in 3D"},
                                     "OnCalcHf3dedit",
                                     "Vistrel.EditHF",
                                     "OnUpdateCalcHf3dedit",
                                     "HF",
                                     MAPTYPE_HF,
                                     false},
                            SVistrel{ID_CALC_AM_3DEDIT,
                                     "calc.am_3d_edit",
                                     {"&Edit attributes map in 3D"},
                                     "OnCalcAm3dedit",
                                     "Vistrel.EditAM",
                                     "OnUpdateCalcAm3dedit",
                                     "AM",
                                     MAPTYPE_AM,
                                     true},
                            SVistrel{ID_CALC_TX_3DEDIT,
                                     "calc.tx_3d_edit",
                                     {"&Edit texture map in 3D"},
                                     "OnCalcTx3dedit",
                                     "Vistrel.EditTX",
                                     "OnUpdateCalcTx3dedit",
                                     "TX",
                                     MAPTYPE_RGB,
                                     true}}) {
    // Built once at registration from the handler's name and then copied into the command, since
    // this local ends with the loop pass.
    const std::string missing = StrFormat("CMainFrame::%s error:\r\n - cannot find Vistrel function", v.handler);
    // A map of one type, ready for the 3D window; a missing map leaves the
    // item as it was.
    addNeeds(
        v.id, v.name, v.texts, v.handler,
        [func = v.func, missing](S) {
          if (CallForwarded(func) == EFwdCall::kMissing) ShowNotification(missing, MB_ICONINFORMATION);
        },
        v.updateName,
        SCmdNeeds(kNeedNotBusy)
            .NoProject(v.needsProject ? ENoProject::kLeave : ENoProject::kEvaluate)
            .Present(v.map)
            .Layer(v.map, SLayerNeed(kLayerInit, kLayerBusy).Type(v.type)));
  }
  add(
      ID_TOOLBAR_THORNVAL, "view.mapping_wizard", {"", "Open the Rillford mapping wizard", "Rillford mapping wizard"},
      "OnToolbarThornval", [](S) { OnThornval(); }, "OnUpdateToolbarThornval", UpdateThornval);
  addNeeds(
      ID_SETTINGS_GEOREF, "settings.georeferencing", {"&Georeferencing....", "", "", {}, "", true},
      "OnSettingsGeoreferencing", [](S) { OnGeoref(); }, "OnUpdateSettingsGeoreferencing", projectReady);
  // These commands act on the active layer, so unlike the 3D rows they carry no map name or type,
  // but each brings its own text for an absent plug-in.
  struct SVenmoor {
    int id;
    const char* name;
    SCmdTexts texts;
    const char *handler, *func, *updateName, *missing;
  };
  constexpr const char* kRotateMissing = "You must have the 'Venmoor' plugin installed/enabled to rotate map layers.";
  constexpr const char* kMirrorMissing = "You must have the 'Venmoor' plugin installed/enabled to mirror map layers.";
  for (const SVenmoor& v : {SVenmoor{ID_LAYERS_ROTATE_CW,
                                     "layers.rotate_cw",
                                     {"Rotate &CW", "", "", {}, "", true},
                                     "OnLayersRotateCW",
                                     "Venmoor.ExtRotateActiveCW",
                                     "OnUpdateLayersRotateCW",
                                     kRotateMissing},
                            SVenmoor{ID_LAYERS_ROTATE_CCW,
                                     "layers.rotate_ccw",
                                     {"Rotate C&CW", "", "", {}, "", true},
                                     "OnLayersRotateCCW",
                                     "Venmoor.ExtRotateActiveCCW",
                                     "OnUpdateLayersRotateCCW",
                                     kRotateMissing},
                            SVenmoor{ID_LAYERS_MIRROR_X,
                                     "layers.mirror_x",
                                     {"Mirror &X-axis", "", "", {}, "", true},
                                     "OnLayersMirrorX",
                                     "Venmoor.ExtMirrorActiveX",
                                     "OnUpdateLayersMirrorX",
                                     kMirrorMissing},
                            SVenmoor{ID_LAYERS_MIRROR_Y,
                                     "layers.mirror_y",
                                     {"Mirror &Y-axis", "", "", {}, "", true},
                                     "OnLayersMirrorY",
                                     "Venmoor.ExtMirrorActiveY",
                                     "OnUpdateLayersMirrorY",
                                     kMirrorMissing},
                            SVenmoor{ID_LAYERS_MIRROR_XY,
                                     "layers.mirror_xy",
                                     {"Mirror &both axes", "", "", {}, "", true},
                                     "OnLayersMirrorXY",
                                     "Venmoor.ExtMirrorActiveXY",
                                     "OnUpdateLayersMirrorXY",
                                     kMirrorMissing}}) {
    addNeeds(
        v.id, v.name, v.texts, v.handler,
        [v](S) {
          // The rule below already requires the function to be registered; this message serves a
          // command that arrives all the same.
          if (CallForwarded(v.func) == EFwdCall::kMissing) ShowNotification(v.missing, MB_ICONWARNING);
        },
        v.updateName,
        SCmdNeeds(kNeedNotShuttingDown | kNeedIdle)
            .NoProject(ENoProject::kEvaluate)
            .Active(SLayerNeed(kLayerReady, kLayerBusy))
            .Registered({v.func}));
  }
  add(
      ID_OPERATIONS_BRISALT, "operations.brisalt",
      {"&Brisalt", "Open the Brisalt window", "Brisalt window", {}, "", true}, "OnOperationsBrisalt",
      [](S) { OnBrisalt(); }, "OnUpdateOperationsBrisalt", UpdateBrisalt);
  auto popup = hooks.karrowPopup;
  // The row keeps this pointer, so the router must stay at the same address for as long as the
  // command can run.
  CCommandRouter* r = &router;
  addNeeds(
      ID_FILE_EXPORT_KARROW, "file.export_karrow", {"", "Export the project to Karrow", "Export to Karrow"},
      "OnFileExportToKarrow2",
      [popup, r](S s) {
        // Stops with a report before the pop-up is opened when the project or the application is
        // not ready.
        if (!KarrowChecks(s)) return;
        const std::vector<SKarrowExporter> items = RegisteredKarrowExporters();
        if (items.empty()) ShowNotification(kNoKarrowText, MB_ICONWARNING);
        // The pop-up opens also when empty, as the button promised one.
        const int chosen = popup ? popup(items) : 0;
        // Zero means that nothing was chosen. Other values are run as command ids through the
        // router, where the exporter rows registered below are found by their ids.
        if (chosen) r->Execute(chosen);
      },
      "OnUpdateFileExportToKarrow2", SCmdNeeds(projectReady).Init({"HF"}));
  // Paired with kKarrowExporters by position: the order must match, and the table may not grow
  // beyond these five names without a new one here.
  const char* karrowHandlers[] = {"OnFileExportKarrow3D", "OnFileExportKarrowAdvTiled", "OnFileExportKarrowAdvMulti",
                                  "OnFileExportKarrowAdvLegacy", "OnFileExportKarrowClassic"};
  for (size_t i = 0; i < std::size(kKarrowExporters); ++i) {
    // Command names count from 1, so the first entry becomes file.export_karrow_1. These rows have
    // no enabling rule; the pop-up above is given only exporters whose function is registered.
    const SKarrowExporter& e = kKarrowExporters[i];
    // The outcome is the script plug-in's to report.
    add(
        e.id, StrFormat("file.export_karrow_%d", int(i + 1)).c_str(), {e.caption}, karrowHandlers[i],
        [func = e.func](S) { RunScript("qta", func, nullptr, nullptr, nullptr); }, "", nullptr);
  }
}

}  // namespace vorn
