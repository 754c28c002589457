#include "app/commands/ProjectCommands.h"

#include <vector>

#include "app/VornApp.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CmdNeeds.h"
#include "app/commands/CmdUI.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/FrameResources.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

class CAppFileCmdProject : public IFileCmdProject {
 public:
  void Set(CMapGroup* group) { m_group = group; }
  bool IsBusy() const override { return m_group->IsBusy(); }
  bool IsProjectInit() const override { return m_group->IsProjectInit(); }
  bool IsModified() override { return m_group->IsModified(); }
  bool CheckGroupFormats() override { return m_group->CheckGroupFormats(); }
  std::string GetProjectPath() const override { return m_group->GetProjectPath(); }
  bool SetProjectPath(const std::string& path) override { return m_group->SetProjectPath(path.c_str()); }
  bool SaveProjectFile() override { return m_group->SaveProjectFile(); }
  bool SaveGroupAsDialog() override { return m_group->SaveGroupAsDialog(); }
  bool SaveAll(bool force) override { return m_group->SaveAll(force); }
  bool LoadAll() override { return m_group->LoadAll(); }
  bool FreeGroup(bool abortIfBusy) override { return m_group->FreeGroup(abortIfBusy); }
  void SetUntitled() override { m_group->SetUntitled(); }
  bool AutoLoadMap(const std::string& mapName) override { return m_group->AutoLoadMap(mapName.c_str()); }
  bool RunThreadCalc(int job) override { return m_group->RunThreadCalc(job); }
  std::string SaveRefusal() override { return m_group->CheckSaveTargets(false); }
  std::optional<bool> AnyMapSaved() override {
    CVarList* maps = nullptr;
    if (!GetMapList(&maps) || !maps) return std::nullopt;
    for (const CVar* item : *maps)
      if (const CMapWrap* map = item->As<CMapWrap>(); map && map->GetMapFlag(MAPFLAG_IsSaved)) return true;
    return false;
  }

 private:
  CMapGroup* m_group = nullptr;
};

// The save that New and Open make before the project is replaced: every
// changed map into the project's file, or the save-as chooser for a project
// never saved. False when it did not complete.
bool SaveBeforeReplacing(IFileCmdProject& project) {
  return project.GetProjectPath().empty() ? project.SaveGroupAsDialog() : project.SaveAll(false);
}

// Reload and Close: a modified project asks first. Yes saves, and the
// command goes on only when that save completed: a save that stopped at a
// question, went to the preferences or ended in a cancelled chooser would
// otherwise be followed by a load or free that throws the changes away.
bool SaveChangesFirst(IFileCmdProject& project) {
  if (!project.IsModified()) return true;
  const int answer = QuerySaveChanges();
  if (answer == IDCANCEL) return false;
  return answer != IDYES || OnFileSave(&project);
}

}  // namespace

IFileCmdProject* GetAppFileCmdProject() {
  // The GUI thread alone asks; the adapter follows the current project.
  static CAppFileCmdProject s_adapter;
  CVornApp* app = GetVornApp();
  CMapGroup* group = app ? app->GetMapGroupObject() : nullptr;
  if (!group) return nullptr;
  s_adapter.Set(group);
  return &s_adapter;
}

SFileCmdState ReadFileCmdState(IFileCmdProject* project) {
  SFileCmdState state;
  CVornApp* app = GetVornApp();
  state.initialised = app && app->IsInitialised();
  if (!project) return state;
  state.hasProject = true;
  state.busy = project->IsBusy();
  state.projectInit = project->IsProjectInit();
  state.anyMapSaved = project->AnyMapSaved();
  return state;
}

namespace {

// The facts of a file-command state.
class CFileCmdFacts : public ICmdFacts {
 public:
  explicit CFileCmdFacts(const SFileCmdState& s) : m_s(s) {}
  bool Initialised() const override { return m_s.initialised; }
  bool HasProject() const override { return m_s.hasProject; }
  bool Busy() const override { return m_s.busy; }
  bool ProjectInit() const override { return m_s.projectInit; }
  std::optional<bool> AnyMapSaved() const override { return m_s.anyMapSaved; }

 private:
  const SFileCmdState& m_s;
};

using N = SCmdNeeds;

// One row per command: id, dotted name, texts, handler, rule and what it
// needs.
struct SFileRow {
  int id;
  const char* name;
  SCmdTexts texts;
  const char* handler;
  bool (*run)(IFileCmdProject*);
  const char* update;
  SCmdNeeds needs;
};

const std::vector<SFileRow>& FileRows() {
  // A running calculation leaves the save enabled: the save asks first.
  const N save(kNeedInitialised | kNeedProjectInit);
  const N saveAs(kNeedInitialised | kNeedProjectInit | kNeedNotBusy);
  static const std::vector<SFileRow> kRows = {
      {ID_FILE_NEWMAP,
       "file.new_project",
       {"&New project...", "Create a new project", "Create a new project", {"Ctrl+N", "F2"}, "", true},
       "OnFileNewmap",
       OnFileNewmap,
       "OnUpdateFileNewmap",
       N(kNeedInitialised | kNeedNotBusy)},
      {ID_CALC_RUN_BATCH,
       "file.run_batch",
       {"Run &batch...", "Run a batch of project files", "Run batch", {"Ctrl+B"}},
       "OnCalcRunBatch",
       OnCalcRunBatch,
       "OnUpdateCalcRunBatch",
       N(kNeedInitialised | kNeedNotBusy)},
      {ID_FILE_OPEN,
       "file.open",
       {"&Open...", "Open an existing project", "Open", {"Ctrl+O", "F3"}, "", true},
       "OnFileOpen",
       OnFileOpen,
       "OnUpdateFileOpen",
       N(kNeedInitialised | kNeedNotBusy).NoProject(ENoProject::kEvaluate)},
      {ID_FILE_LOAD_GROUP,
       "file.reload_project",
       {"&Reload project"},
       "OnFileLoadAll",
       OnFileLoadAll,
       "OnUpdateFileLoadGroup",
       N(kNeedInitialised | kNeedNotBusy | kNeedAnyMapSaved)},
      {ID_FILE_SAVE_PROJECT,
       "file.save_project",
       {"&Save project", "Save all maps in the project", "Save project", {"Ctrl+S", "F4"}, "", true},
       "OnFileSave",
       OnFileSave,
       "OnUpdateFileSaveGroup",
       save},
      {ID_FILE_SAVE_PROJECT_TB,
       "file.save_project_tb",
       {"", "Save all maps in the project", "Save project"},
       "OnFileSave",
       OnFileSave,
       "OnUpdateFileSaveGroup",
       save},
      {ID_FILE_SAVE,
       "file.save",
       {"", "Save all maps in the project", "Save project"},
       "OnFileSave",
       OnFileSave,
       "OnUpdateFileSaveGroup",
       save},
      {ID_FILE_SAVE_RENAME,
       "file.save_project_as",
       {"Save project as...", "", "", {}, "Ctrl+Alt+S"},
       "OnFileSaveAs",
       OnFileSaveAs,
       "OnUpdateFileSaveRename",
       saveAs},
      {ID_FILE_SAVE_AS,
       "file.save_as",
       {"", "Save the project under a new name", "Save project as", {"Ctrl+Alt+S"}},
       "OnFileSaveAs",
       OnFileSaveAs,
       "OnUpdateFileSaveRename",
       saveAs},
      {ID_FILE_SAVE_MGF,
       "file.save_project_settings",
       {"Save project settings"},
       "OnFileSaveProjectFile",
       OnFileSaveProjectFile,
       "OnUpdateFileSaveMGF",
       saveAs},
      {ID_FILE_CLOSE_GROUP,
       "file.close_project",
       {"&Close project"},
       "OnFileCloseProject",
       OnFileCloseProject,
       "OnUpdateFileCloseGroup",
       N(kNeedInitialised | kNeedProjectInit | kNeedNotBusy).NoProject(ENoProject::kEvaluate)},
      // This rule has no guard of its own; the router's still keeps an
      // exception from leaving the window's event handler.
      {ID_FILE_PREFERENCES,
       "file.format_preferences",
       {"Format &preferences..."},
       "OnFilePreferences",
       OnFilePreferences,
       "OnUpdateFilePreferences",
       N(kNeedInitialised | kNeedNotBusy)},
  };
  return kRows;
}

}  // namespace

std::optional<bool> FileCmdEnabled(int id, const SFileCmdState& s) {
  for (const SFileRow& row : FileRows()) {
    if (row.id != id) continue;
    CCmdUI ui(id);
    ApplyNeeds(row.needs, CFileCmdFacts(s), ui);
    return ui.Enabled();
  }
  return std::nullopt;
}

bool CheckGroupFormatsBeforeSave(IFileCmdProject* project) {
  WriteLogStr("CMainFrame::CheckGroupFormatsBeforeSave - Checking project formats");
  return project && project->CheckGroupFormats();
}

bool OnFileSave(IFileCmdProject* project) {
  LogCommandEntry("OnFileSave");
  // Without a project there is nothing left unsaved.
  if (!project) return true;
  if (project->IsBusy() && QueryUser(kSaveWhileBusyText, MB_OKCANCEL, IDOK) != IDOK) return false;
  if (!CheckGroupFormatsBeforeSave(project)) {
    OnFilePreferences(project);
    return false;
  }
  std::string path = project->GetProjectPath();
  if (path.empty()) return project->SaveGroupAsDialog();
  // The folder moved or a map file went: nothing is saved in place, the
  // project may go elsewhere.
  if (const std::string refusal = project->SaveRefusal(); !refusal.empty()) {
    if (QueryUser(refusal + kSaveElsewhereText, MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK) != IDOK) return false;
    return project->SaveGroupAsDialog();
  }
  if (!EqualNoCase(GetExt(path), "proj")) {
    if (QueryUser(kConvertMgfText, MB_OKCANCEL, IDOK) != IDOK) return false;
    path = StripExt(path) + ".proj";
    if (!project->SetProjectPath(path)) return false;
    // A failure here is reported by the project; SaveAll writes the file again.
    project->SaveProjectFile();
  }
  bool force = false;
  if (!project->IsModified()) {
    bool allow = false;
    if (CSettingsTree* tree = GetSettingsTree(); tree && !tree->GetAppValueT(kAllowForceSaveSetting, allow))
      tree->SetAppValueT(kAllowForceSaveSetting, allow);
    if (allow) force = QueryUser(kForceSaveText, MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL) == IDOK;
  }
  return project->SaveAll(force);
}

bool OnFileSaveAs(IFileCmdProject* project) {
  LogCommandEntry("OnFileSaveAs");
  if (!CheckGroupFormatsBeforeSave(project)) {
    if (project) OnFilePreferences(project);
    return false;
  }
  return project->SaveGroupAsDialog();
}

bool OnFileSaveProjectFile(IFileCmdProject* project) {
  LogCommandEntry("OnFileSaveProjectFile");
  if (!project) return false;
  if (!project->GetProjectPath().empty()) return project->SaveProjectFile();
  std::string chosen;
  // The chooser appends the extension itself: it takes it without "*.".
  if (!CHostUiCall().Dialogs().ChooseFile(false, kSaveProjectFileTitle, "", kProjectFileFilter, "proj", chosen) ||
      chosen.empty())
    return false;
  return project->SetProjectPath(chosen) && project->SaveProjectFile();
}

bool OnFileNewmap(IFileCmdProject* project) {
  LogCommandEntry("OnFileNewmap");
  if (!project) return false;
  if (project->IsModified()) {
    // Asked directly, not through the application's questions; the wording
    // asks about discarding, so No is the answer that saves.
    const int answer = ShowMessageBox(kDiscardChangesText, MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer != IDYES && answer != IDNO) return false;
    if (answer == IDNO && !SaveBeforeReplacing(*project)) return false;
  }
  return RunWizard(kNewMapWizard, kPaneAlgorithms, {});
}

bool OnFileOpen(IFileCmdProject* project) {
  LogCommandEntry("OnFileOpen");
  if (!project) return false;
  if (project->IsModified()) {
    const int answer = QuerySaveChanges();
    if (answer != IDYES && answer != IDNO) return false;
    if (answer == IDYES && !SaveBeforeReplacing(*project)) return false;
  }
  return RunWizard(kOpenProjectWizard, kPaneOpen, {});
}

bool OnFileLoadAll(IFileCmdProject* project) {
  LogCommandEntry("OnFileLoadAll");
  if (!project || !SaveChangesFirst(*project)) return false;
  const bool loaded = project->LoadAll();
  CHostUiCall().View().RedrawMap(true);
  return loaded;
}

bool OnFileCloseProject(IFileCmdProject* project) {
  LogCommandEntry("OnFileCloseProject");
  if (!project || !SaveChangesFirst(*project)) return false;
  // Freed while it still has its path: a map that must be written on closing
  // is written where its project is (or asks first), and the project file
  // learns where a refused one went. Untitled after, as when freed.
  const bool freed = project->FreeGroup(true);
  project->SetUntitled();
  CHostUiCall().View().RedrawMap(true);
  return freed;
}

bool OnCalcRunBatch(IFileCmdProject* project) {
  LogCommandEntry("OnCalcRunBatch");
  return project && project->RunThreadCalc(kBatchQueueJob);
}

void RegisterProjectCommands(CCommandRouter& router, std::function<IFileCmdProject*()> source) {
  for (const SFileRow& r : FileRows()) {
    SCommandRow row;
    row.first = row.last = r.id;
    row.name = r.name;
    row.texts = r.texts;
    row.needs = r.needs;
    row.handlerName = r.handler;
    // The handlers write their own entry line, also when another calls them.
    row.logEntry = false;
    row.run = [source, run = r.run](int) { return run(source()); };
    row.updateName = r.update;
    // Without a decision the item stays as it was.
    row.update = [source](CCmdUI& ui) {
      if (std::optional<bool> on = FileCmdEnabled(ui.GetId(), ReadFileCmdState(source()))) ui.Enable(*on);
    };
    router.Register(ECmdOwner::kFrame, std::move(row));
  }
}

}  // namespace vorn
