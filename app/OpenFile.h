#pragma once
// A file handed to the program: named on its command line (also a file
// dropped on its icon or opened from the desktop) or chosen from the recent
// list of the File menu. Both arrive at the document's OnOpenDocument
// (OnOpenDocumentFile here). Until start-up has loaded the plug-ins and the
// settings the path only waits in the settings tree as "CmdLineFile"; the
// second start-up stage hands it to CVornApp::ProcessDeferredCmdLine.
//
// The action follows from the file's extension (GetExt: after the first '.'
// of the name, case ignored), the caller and a few lookups, in one table
// (ChooseOpenAction); the recent list knows only projects, mosaics and
// heightfields. Everything the actions touch goes through IOpenFileTarget,
// which the application answers (CAppOpenFileTarget) and tests replace.
//
// UI thread only, as the framework's file opening.
#include <functional>
#include <string>

namespace vorn {

// The settings-tree item (a top-level string) holding the path until the
// second start-up stage; it belongs to no settings file.
inline constexpr const char* kCmdLineFileItem = "CmdLineFile";

enum class EOpenCaller { kCommandLine, kRecentList };

enum class EOpenAction {
  kNone,            // no project: nothing happens
  kNotOpened,       // "def.xml", "run": only logged
  kOpenProject,     // CMapGroup::OpenGroup
  kApplyPatch,      // ApplyPatchFileWithConsent
  kLoadMosaic,      // free, initialise, load the mosaic
  kInstallPlugin,   // InstallPluginFile
  kCallPlugin,      // a plug-in function by name with "FileName"
  kImportHF,        // a native heightfield format: imported directly
  kImportHFWizard,  // another heightfield format: the import wizard
  kLoadTexture,     // LoadTextureFile
  kNotProject,      // the recent list's refusal
  kUnsupported,     // the command line's refusal
};

// A heightfield file format as the lookups find it.
enum class EHFFormat { kNone, kNative, kOther };

struct SOpenChoice {
  EOpenAction action = EOpenAction::kNone;
  std::string ext;
  // kCallPlugin: the function, the one called after it when registered
  // (may be null), and the notice when the function is not registered.
  const char* function = nullptr;
  const char* then = nullptr;
  const char* missing = nullptr;
};

// What opening a file reads and does; every call reports its own failure.
class IOpenFileTarget {
 public:
  virtual ~IOpenFileTarget() = default;
  // ---- Lookups ----
  virtual bool HasProject() = 0;
  virtual bool IsAppInitialised() = 0;
  virtual EHFFormat GetHeightfieldFormat(const std::string& ext) = 0;
  virtual bool IsTextureFormat(const std::string& ext) = 0;
  virtual bool IsRegistered(const char* function) = 0;
  // ---- The project before another file replaces it ----
  virtual bool IsProjectInit() = 0;
  virtual bool IsProjectModified() = 0;
  virtual bool HasProjectPath() = 0;
  virtual bool SaveAll() = 0;
  // The save dialog of an untitled project; false when cancelled.
  virtual bool ChooseSavePath(std::string& path) = 0;
  virtual bool SaveGroupAs(const std::string& path) = 0;
  virtual bool FreeGroup() = 0;
  virtual bool InitGroup() = 0;
  // ---- Actions ----
  virtual void StoreDeferredFile(const std::string& path) = 0;
  virtual bool OpenGroup(const std::string& path) = 0;
  virtual bool LoadMosaic(const std::string& path) = 0;
  virtual bool ApplyPatch(const std::string& path) = 0;
  virtual bool InstallPlugin(const std::string& path) = 0;
  // fileName null: no argument list.
  virtual bool CallFunction(const char* function, const std::string* fileName) = 0;
  virtual bool ImportHF(const std::string& path) = 0;
  virtual bool RunImportWizard(const std::string& path) = 0;
  virtual bool LoadTexture(const std::string& path) = 0;
};

// The action for a path; the lookups are asked only as far as the table
// needs them.
SOpenChoice ChooseOpenAction(const std::string& path, EOpenCaller caller, IOpenFileTarget& lookups);

// Chooses and runs the action, with its messages. False when nothing was
// done or the action failed.
bool DispatchOpenFile(const std::string& path, EOpenCaller caller, IOpenFileTarget& target);

// CVornDoc::OnOpenDocument: a modified project asks "Save changes?" first
// (Cancel, or a save that fails or is cancelled, leaves everything as it
// was), the project is freed, then before the second start-up stage the
// path is stored for it, afterwards the recent list's action runs.
void OnOpenDocumentFile(const std::string& path, IOpenFileTarget& target);

// The save dialog of OnOpenDocument.
inline constexpr const char* kOpenSaveTitle = "Open map file";
inline constexpr const char* kOpenSaveFilter = "Vorn project files (*.proj)|*.proj|";

// The plug-in file's installation: asks (default No, never answered for the
// user), adds, loads; a plug-in that fails to load is removed again and the
// program restarts.
bool InstallPluginFile(const std::string& path);
// Loads a texture file into the project's "TX" (a project is made first
// when none is open). The file is read into a layer of its own, whose
// pixels replace those of "TX" only when the whole load succeeded.
bool LoadTextureFile(const std::string& path);

// The heightfield import wizard, which lives above this layer: the shell
// installs it (null: none, the wizard counts as cancelled).
using ImportHFWizardFn = std::function<bool(const std::string& path)>;
void SetImportHFWizard(ImportHFWizardFn run);

// The application's answers: the installed project, the function registry,
// the "Formats" branch, the extension manager.
class CAppOpenFileTarget : public IOpenFileTarget {
 public:
  bool HasProject() override;
  bool IsAppInitialised() override;
  EHFFormat GetHeightfieldFormat(const std::string& ext) override;
  bool IsTextureFormat(const std::string& ext) override;
  bool IsRegistered(const char* function) override;
  bool IsProjectInit() override;
  bool IsProjectModified() override;
  bool HasProjectPath() override;
  bool SaveAll() override;
  bool ChooseSavePath(std::string& path) override;
  bool SaveGroupAs(const std::string& path) override;
  bool FreeGroup() override;
  bool InitGroup() override;
  void StoreDeferredFile(const std::string& path) override;
  bool OpenGroup(const std::string& path) override;
  bool LoadMosaic(const std::string& path) override;
  bool ApplyPatch(const std::string& path) override;
  bool InstallPlugin(const std::string& path) override;
  bool CallFunction(const char* function, const std::string* fileName) override;
  bool ImportHF(const std::string& path) override;
  bool RunImportWizard(const std::string& path) override;
  bool LoadTexture(const std::string& path) override;
};

}  // namespace vorn
