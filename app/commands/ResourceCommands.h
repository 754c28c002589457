#pragma once
// The Settings, Resources, Scripts and View-scheme commands of the frame as
// one family: the six settings editors (one table), climates and materials
// (manager, edit one, new), masks, overlays, the design-map schemes, the
// patch file, "Unify mosaic scales" and the scripts (run, more, new, edit,
// preferred editor, manager). Every editor is reached through the window
// services (IDialogHost); the script manager and the patch file's
// application come in as hooks, so that nothing here needs a window.
//
// Threads: the GUI thread, like the router.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/CmdNeeds.h"
#include "app/commands/CommandRouter.h"

namespace vorn {

class CVarList;

// The project as these commands see it; the application's answers through
// GetAppResourceCmdProject, tests hand in a stand-in.
class IResourceCmdProject {
 public:
  virtual ~IResourceCmdProject() = default;
  virtual bool IsBusy() const = 0;
  virtual bool IsProjectInit() const = 0;
  // The project's settings list, null when it has none.
  virtual CVarList* GetSettingsList() = 0;
  virtual bool UnifyMosaicScales() = 0;
  // A project map as "Unify mosaic scales" needs it: nullopt when the map
  // does not exist, else whether it is a mosaic and whether it is busy.
  struct SMosaicState {
    bool mosaic = false;
    bool busy = false;
  };
  virtual std::optional<SMosaicState> GetMosaicState(const char* mapName) = 0;
};
IResourceCmdProject* GetAppResourceCmdProject();

enum : int {
  ID_OPTIONS_FILE_PATHS = 32949,
  ID_OPTIONS_PROJ_SETTINGS = 32960,
  ID_OPTIONS_LOCAL_SETTINGS = 32999,
  ID_OPTIONS_STRING_SETTINGS = 33001,
  ID_OPTIONS_WINDOW_SETTINGS = 32963,
  ID_OPTIONS_PRESET_SETTINGS = 32976,
  ID_OPTIONS_MULTITHREAD = 306,
  ID_OPTIONS_LOAD_PATCH = 33088,
  ID_VIEW_DM_EFFECTS = 32854,
  ID_VIEW_HF_EFFECTS = 32921,
  ID_CLIMATE_MANAGER = 32997,
  ID_CLIMATE_FIRST = 129,
  ID_CLIMATE_LAST = 138,
  ID_CLIMATE_NEW = 33170,
  ID_MATERIAL_MANAGER = 295,
  ID_MATERIAL_FIRST = 139,
  ID_MATERIAL_LAST = 148,
  ID_MATERIAL_NEW = 33169,
  ID_MASK_NEW = 33163,
  ID_MASK_EDIT = 33164,
  ID_OVERLAY_MANAGER = 33025,
  ID_SCRIPT_MANAGER = 32983,
  ID_SCRIPT_NEW = 32980,
  ID_SCRIPT_EDIT = 32981,
  ID_SCRIPT_SET_EDITOR = 33087,
  ID_SCRIPT_FIRST = 1,
  ID_SCRIPT_LAST = 10,
  ID_SCRIPT_MORE = 11,
  ID_UNIFY_MOSAIC_SCALES = 32857,
};

inline constexpr const char* kScriptListPath = "Fennmark.mem.shared.scripts.files";
inline constexpr const char* kScriptEditorSetting = "Local.PreferredApps.ScriptEditor";
inline constexpr const char* kUnavailableText = "This option is currently unavailable";
inline constexpr const char* kPatchFilter = "Vorn patch files (*.patch.txt)|*.patch.txt|";

// One settings editor: the branch (null: the project's settings list), the
// title, the window size and the label options.
struct SSettingsEditorRow {
  int id;
  const char* name;
  SCmdTexts texts;
  std::optional<SCmdNeeds> needs;  // none: enabled while it has a handler
  const char* handler;
  const char* branch;
  const char* title;
  int cx, cy;
  bool expandLists, showValues, showTypes;
};
const std::vector<SSettingsEditorRow>& GetSettingsEditorRows();

// What the enabling rules read.
struct SResourceCmdState {
  bool initialised = false;
  bool shuttingDown = false;
  bool hasProject = false;
  bool busy = false;
  bool projectInit = false;
  // "Unify mosaic scales": the maps "HF" and "WM".
  std::optional<IResourceCmdProject::SMosaicState> hf, wm;
};
SResourceCmdState ReadResourceCmdState(IResourceCmdProject* project);
// The rule of a command id of the family; nullopt: the item is left as it
// is (always enabled while it has a handler).
std::optional<bool> ResourceCmdEnabled(int id, const SResourceCmdState& state);

// How "Load patch file..." applies the chosen file; true when applied.
using PatchFileApplier = std::function<bool(const std::string& path)>;
// The application of a patch file with the user's consent.
PatchFileApplier DefaultPatchFileApplier();

struct SResourceCmdHooks {
  std::function<IResourceCmdProject*()> project = GetAppResourceCmdProject;
  // The script manager (CScriptManager_dlg), modal; true on OK. Empty:
  // nothing is shown.
  std::function<bool()> scriptManager;
  PatchFileApplier applyPatch = DefaultPatchFileApplier();
};

// The settings tree's lock, or none without a tree.
std::unique_lock<std::recursive_mutex> LockTree();
// The script list of the settings tree, got or created; null on failure.
// The caller holds the settings tree's lock.
CVarList* GetScriptList(bool create);
// The Scripts folder ("<Paths.Vorn.Resources>/Scripts"); false without the
// resources path.
bool GetScriptsFolder(std::string& folder);
// A stored script path as a full path: a relative one lies in the Scripts
// folder.
std::string ScriptFullPath(const std::string& path);
// The preferred script editor's program when it is set and exists.
bool GetUsableScriptEditor(std::string& program);
// Starts the preferred editor on a script (the program and the script's
// path as its one argument); a start that fails is reported with the
// command line the user would recognise. True when the editor started.
bool StartPreferredScriptEditor(const std::string& program, const std::string& scriptPath);
// The picker of the script commands and "Edit mask...": single choice,
// sorted, its size kept in "<sizeKey>.cx"/".cy" whatever the answer; true
// with the picked row's index on OK.
bool PickRow(const std::string& title, const std::vector<std::string>& rows, const char* sizeKey, int& picked);

// Handlers (the Part's names) that tests and other windows call directly.
bool OnClimateManager();
bool OnClimateEdit(int id);
bool OnClimatesNewclimate();
bool OnMaterialManager();
bool OnMaterialEdit(int id);
bool OnMaterialsNewmaterial();
bool OnMasksNewmask();
bool OnMasksEditmask();
bool OnOptionsLoadPatchFile(const PatchFileApplier& apply);
bool OnOptionsUnifyMosaicScales(IResourceCmdProject* project);
bool OnScriptRun(int id);
bool OnScriptMore();
bool OnScriptNew();
bool OnScriptEdit();
bool OnScriptSetEditor();
bool OnScriptManager(const std::function<bool()>& dialog);
// A settings editor of the table on its branch.
bool OnSettingsEditor(const SSettingsEditorRow& row, IResourceCmdProject* project);

// The family's rows on the frame's router (one call).
void RegisterResourceCommands(CCommandRouter& router, SResourceCmdHooks hooks = {});

}  // namespace vorn
