#pragma once
// The File menu's commands on the project as a whole: new, open, reload,
// save, save as, save the project file alone, close, run the batch queue
// and the map file-format preferences. The project does the file work;
// these ask the questions first, check the save formats before a save and
// go on past a save only when it completed, so that unsaved maps the user
// meant to keep are never thrown away.
//
// Each handler logs its entry line ("OnFileSave (CMainFrame)" ...) itself,
// as the handlers that call another (reload, close, the preferences) log
// the one they call. A handler returns whether it went through to its end;
// OnFileSave returns whether the project was saved, which is what the
// router reports for 32801, 32839 and 57603 (the frame's close relies on it).
//
// Threads: the GUI thread, like the router.
#include <functional>
#include <optional>
#include <string>

namespace vorn {

class CCommandRouter;

// The project as these commands see it. The application's project answers
// through GetAppFileCmdProject; tests hand in a stand-in.
class IFileCmdProject {
 public:
  virtual ~IFileCmdProject() = default;
  virtual bool IsBusy() const = 0;
  virtual bool IsProjectInit() const = 0;
  virtual bool IsModified() = 0;
  virtual bool CheckGroupFormats() = 0;
  virtual std::string GetProjectPath() const = 0;
  virtual bool SetProjectPath(const std::string& path) = 0;
  virtual bool SaveProjectFile() = 0;
  virtual bool SaveGroupAsDialog() = 0;
  virtual bool SaveAll(bool force) = 0;
  virtual bool LoadAll() = 0;
  virtual bool FreeGroup(bool abortIfBusy) = 0;
  // The document back to "Untitled" and the project without a path.
  virtual void SetUntitled() = 0;
  virtual bool AutoLoadMap(const std::string& mapName) = 0;
  virtual bool RunThreadCalc(int job) = 0;
  // Whether a map of the project's map list is saved; nullopt when the
  // list cannot be had.
  virtual std::optional<bool> AnyMapSaved() = 0;
  // Why a save in place cannot go (the project folder or a map file went
  // away: CMapGroup::CheckSaveTargets), empty when it can.
  virtual std::string SaveRefusal() { return {}; }
};

// The application's project, or null when there is none.
IFileCmdProject* GetAppFileCmdProject();

// Command ids of the family.
enum : int {
  ID_FILE_NEWMAP = 32953,
  ID_CALC_RUN_BATCH = 32904,
  ID_FILE_OPEN = 57601,
  ID_FILE_LOAD_GROUP = 32825,
  ID_FILE_SAVE_RENAME = 32841,
  ID_FILE_SAVE_MGF = 32820,
  ID_FILE_CLOSE_GROUP = 32809,
  ID_FILE_PREFERENCES = 32855,
};

// The calculation job of the batch queue.
inline constexpr int kBatchQueueJob = 801;

inline constexpr const char* kSaveWhileBusyText =
    "File input / output operations are not recommended during calculations.\r\n\r\nDo you want to save anyway?";
inline constexpr const char* kConvertMgfText =
    "Vorn no longer supports the .mgf file format.\r\nUpdate to .proj format?";
inline constexpr const char* kForceSaveText = "None of the maps have been modified since last saved.\r\nSave anyway?";
// Asked after the refusal of a save in place (its text first).
inline constexpr const char* kSaveElsewhereText = "\r\n\r\nSave the project under another name?";
inline constexpr const char* kAllowForceSaveSetting = "Local.File.AllowForceSave";
inline constexpr const char* kDiscardChangesText = "Discard unsaved changed?";
inline constexpr const char* kSaveProjectFileTitle = "Save project file as...";
inline constexpr const char* kProjectFileFilter = "Vorn project files (*.proj)|*.proj|";
inline constexpr const char* kNewMapWizard = "NewMapWizard";
inline constexpr const char* kOpenProjectWizard = "OpenProjectWizard";

// What the enabling rules read. A rule returns nullopt when it leaves the
// item as it was (no project where its rule needs one, no map list).
struct SFileCmdState {
  bool initialised = false;  // the application's initialised flag
  bool hasProject = false;
  bool busy = false;
  bool projectInit = false;
  std::optional<bool> anyMapSaved;
};
SFileCmdState ReadFileCmdState(IFileCmdProject* project);
// The rule of a command id of the family (32801 also for 32839 and 57603,
// 32841 also for 57604); nullopt for any other id.
std::optional<bool> FileCmdEnabled(int id, const SFileCmdState& state);

// Logs "CMainFrame::CheckGroupFormatsBeforeSave - Checking project formats";
// false without a project.
bool CheckGroupFormatsBeforeSave(IFileCmdProject* project);

bool OnFileSave(IFileCmdProject* project);
bool OnFileSaveAs(IFileCmdProject* project);
bool OnFileSaveProjectFile(IFileCmdProject* project);
bool OnFileNewmap(IFileCmdProject* project);
bool OnFileOpen(IFileCmdProject* project);
bool OnFileLoadAll(IFileCmdProject* project);
bool OnFileCloseProject(IFileCmdProject* project);
bool OnCalcRunBatch(IFileCmdProject* project);
// Defined with the format options (app/commands/FileFormatOptions.cpp).
bool OnFilePreferences(IFileCmdProject* project);

// The family's rows on the router (owner frame), replacing the save stub.
void RegisterProjectCommands(CCommandRouter& router, std::function<IFileCmdProject*()> project = GetAppFileCmdProject);

}  // namespace vorn
