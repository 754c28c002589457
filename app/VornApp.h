#pragma once
// CVornApp: the application object without windows, a holder of services,
// each its own class in the layer that owns it:
//   - the log file and the event log (CAppLog, core/log/AppLog.h);
//   - the session: id, temporary folders, counters, the shutting-down flag
//     (CSession, core/session/Session.h);
//   - the settings tree and the folders of the settings files
//     (CSettingsTree, core/settings/SettingsTree.h);
//   - the resources: climates, materials, vegetation, masks, schemes
//     (CResourceLibrary, project/resources/ResourceLibrary.h), made at
//     start-up;
//   - the project (CMapGroup, project/MapGroup.h), also the calculations'
//     context (core/progress/CalcContext.h);
//   - the operation-script engine (CQuillEngine,
//     extensions/quill/QuillEngine.h), initialised at start-up;
//   - the extension manager (CExtManager, extensions/ExtManager.h): the
//     plug-ins, the host API table and the function registry;
//   - the update channels (CUpdateManager, app/UpdateManager.h) and the
//     walk-through guide (CWthruGuide, app/WthruGuide.h), whose threads
//     shutdown joins first.
// It installs each service at construction (the resources and the project
// when start-up makes them) and removes it at destruction, reports for the whole program as the
// CReportSink, and orders start-up and shutdown as a plain list of calls.
// It hands out its services (Session(), Settings(), Log(), Resources() ...);
// only its members that the design names forward to the service that holds
// the work. The Qt application and the main window sit beside it and reach it
// through GetVornApp(); nothing below app/ knows of it.
//
// Threads: the services document their own. Lock order, from the first
// taken: the project's locks, the settings tree's lock, the session's lock,
// the log's lock, the event log's lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/UpdateManager.h"
#include "app/WthruGuide.h"
#include "core/Report.h"
#include "core/TypeIds.h"
#include "core/VarList.h"
#include "core/WindowSettings.h"
#include "core/log/AppLog.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/ExtManager.h"
#include "project/MapGroupFwd.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

// Folders of one application object. An empty entry takes the platform
// default (platform/Folders.h); tests point all of them into a private HOME.
struct SVornAppFolders {
  std::string programDir;  // defaults folders ship here ("Settings (default)" ...)
  std::string userDir;     // per-user, per-version working folder
  std::string logDir;      // folder of log.txt
  std::string tempRoot;    // root of the temporary folders; sid.dat lives here
};

class CVornApp : public CReportSink {
 public:
  // Registers the object as the one application (GetVornApp), as the
  // report sink and its services as the installed ones. Only one may exist
  // at a time.
  explicit CVornApp(const SVornAppFolders& folders = {});
  ~CVornApp() override;
  CVornApp(const CVornApp&) = delete;
  CVornApp& operator=(const CVornApp&) = delete;

  // Headless start-up: folders, log file, version lines, temporary folder,
  // session id, random seed, operation-script engine. False when start-up must end (it has reported).
  // withSettings: also read the settings files at start and write them at
  // shutdown (the program); tests that need no settings leave it off.
  bool InitInstance(bool withSettings = false);
  // Shutdown: the running job and threaded calls are ended and waited for,
  // the plug-ins shut down, the project freed, the plug-ins released, the
  // settings saved, the temporary folder of the session and the session id
  // released. Safe to call twice; the destructor calls it when InitInstance
  // succeeded.
  void ExitInstance();
  // The second stage, once the main window exists: the plug-ins, the
  // initialised flag, the menus, the view and the deferred command line.
  // Runs once; a second call returns true at once. Headless (no main
  // window) it ends after the menus.
  bool InitPart2();
  // True once the second stage has loaded the plug-ins: settings are saved
  // at exit and the commands' enabling rules read it.
  bool IsInitialised() const { return m_appInitialised.load(); }
  // The file named on the command line, stored as "CmdLineFile" while
  // start-up ran, goes to the action of its extension (app/OpenFile.h).
  // InitPart2 calls it once.
  void ProcessDeferredCmdLine();

  // The user chose to end the program (a plug-in function failed and the
  // answer was No), or a script or plug-in asked: any thread. The main
  // window closes, which runs the orderly exit (IShellHost::ForceShutdown;
  // headless the request is only recorded).
  void ForceShutdown();
  // As ForceShutdown, then the program starts again after the exit, with
  // the file (may be empty) as its one argument.
  void ForceRestart(const std::string& fileName);
  // Logs "Preparing to force shutdown"/"... restart" once and sets the
  // restart fields; the shell calls it for requests that reach it directly.
  void PrepareForcedClose(bool restart, const std::string& fileName);
  bool IsClosePrepared() const { return m_closePrepared.load(); }
  bool IsRestartRequested() const { return m_restartRequested.load(); }
  // The About box (command 57664).
  void OnAppAbout();

  // ---- Extension manager ----
  CExtManager& GetExtManager() { return m_extManager; }

  // ---- Help: the update channels and the walk-through guide ----
  CUpdateManager& GetUpdateManager() { return m_updateManager; }
  CWthruGuide& GetWthruGuide() { return m_wthru; }

  // ---- The services ----
  // The session (id, temporary folders, counters, the shutting-down flag),
  // the settings tree with the folders of the settings files, the log file
  // and event log (its interactive flag: 1 once the GUI can show boxes; a
  // headless object starts at 0), the operation-script engine.
  CSession& Session() { return m_session; }
  const CSession& Session() const { return m_session; }
  CSettingsTree& Settings() { return m_settings; }
  const CSettingsTree& Settings() const { return m_settings; }
  CAppLog& Log() { return m_log; }
  const CAppLog& Log() const { return m_log; }
  CQuillEngine& GetQuill() { return m_quill; }

  // ---- Session (CSession) ----
  bool GetTempDir(std::string& out, bool session) { return m_session.GetTempDir(out, session); }
  std::string GetTempDir(bool session) { return m_session.GetTempDir(session); }
  // Local.File.DeleteTempDirOnExit in the settings tree; default true.
  void SetDeleteTempDirOnExit(bool on);
  int GetSID() { return m_session.GetSID(); }
  void ReleaseSID() { m_session.ReleaseSID(); }
  int GetNextUID() { return m_session.GetNextUID(); }

  // ---- Log and reports (CAppLog) ----
  bool InitLogFile() { return m_log.InitLogFile(); }
  void WriteLogStr(const char* text) override { m_log.WriteLogStr(text); }
  void ReportError(const char* text) override { m_log.ReportError(text); }
  void Notify(const char* text, unsigned style) override { m_log.Notify(text, style); }
  int Query(const char* text, unsigned style, int defaultAnswer) override {
    return m_log.Query(text, style, defaultAnswer);
  }
  void WriteFileToLog(const char* path) override { m_log.WriteFileToLog(path); }
  void WriteLogStr(const std::string& text) { WriteLogStr(text.c_str()); }
  void ReportError(const std::string& text) { ReportError(text.c_str()); }

  // ---- Settings tree (CSettingsTree) ----
  // The tree itself; its lock is the settings tree's (CSettingsTree::CLock).
  CVarList& AppVarList;
  bool SetAppValue(const char* path, VarTypeID type, const void* value) {
    return m_settings.SetAppValue(path, type, value);
  }
  bool GetAppValue(const char* path, VarTypeID type, void* value) { return m_settings.GetAppValue(path, type, value); }
  bool GetAppVar(const char* path, CVar** var) { return m_settings.GetAppVar(path, var); }
  bool AppVarExists(const char* path) { return m_settings.AppVarExists(path); }
  bool DeleteBatchList() { return m_settings.DeleteBatchList(); }
  int GetNamedUID(const char* name) { return m_settings.GetNamedUID(name); }
  bool GetPathSetting(const char* name, std::string& path, VarTypeID* type = nullptr) {
    return m_settings.GetPathSetting(name, path, type);
  }

  // ---- Resources (CResourceLibrary) ----
  // Start-up: makes the resource library and installs it (registers the
  // resource types); until then every resource call below gives 0, -1 or
  // false and the settings sequence skips the resource steps. Idempotent.
  bool InitResources();
  CResourceLibrary* Resources() { return m_resources.get(); }
  int GetClimateCount() { return m_resources ? m_resources->GetClimateCount() : 0; }
  int GetMaterialCount() { return m_resources ? m_resources->GetMaterialCount() : 0; }
  int GetVegTypeCount() { return m_resources ? m_resources->GetVegTypeCount() : 0; }
  bool CreateClimate(CClimate** climate) { return m_resources && m_resources->CreateClimate(climate); }
  bool CreateMaterial(CMaterial** material) { return m_resources && m_resources->CreateMaterial(material); }
  bool DeleteClimate(int index) { return m_resources && m_resources->DeleteClimate(index); }
  bool DeleteMaterial(int index) { return m_resources && m_resources->DeleteMaterial(index); }
  bool GetClimate(int index, CClimate** climate) { return m_resources && m_resources->GetClimate(index, climate); }
  bool GetMaterial(int index, CMaterial** material) { return m_resources && m_resources->GetMaterial(index, material); }
  bool GetVegType(int index, CVegType** vegType) { return m_resources && m_resources->GetVegType(index, vegType); }
  bool GetClimateList(CVarList** list) { return m_resources && m_resources->GetClimateList(list); }
  bool GetMaterialList(CVarList** list) { return m_resources && m_resources->GetMaterialList(list); }
  int FindClimate(const char* name) { return m_resources ? m_resources->FindClimate(name) : -1; }
  int FindMaterial(const char* name) { return m_resources ? m_resources->FindMaterial(name) : -1; }
  int FindVegType(const char* name) { return m_resources ? m_resources->FindVegType(name) : -1; }
  bool GetClimateByName(const char* name, CClimate** climate) {
    return m_resources && m_resources->GetClimateByName(name, climate);
  }
  bool GetMaterialByName(const char* name, CMaterial** material) {
    return m_resources && m_resources->GetMaterialByName(name, material);
  }
  bool GetVegTypeByName(const char* name, CVegType** vegType) {
    return m_resources && m_resources->GetVegTypeByName(name, vegType);
  }
  bool LoadClimateIni() { return m_resources && m_resources->LoadClimateIni(); }
  bool LoadMaterialIni() { return m_resources && m_resources->LoadMaterialIni(); }
  bool LoadVegetationIni() { return m_resources && m_resources->LoadVegetationIni(); }
  bool SaveClimateIni() { return m_resources && m_resources->SaveClimateIni(); }
  bool SaveMaterialIni() { return m_resources && m_resources->SaveMaterialIni(); }
  bool LoadMasks() { return m_resources && m_resources->LoadMasks(); }
  bool InitDefaultSchemes() { return m_resources && m_resources->InitDefaultSchemes(); }
  bool LoadSchemesIni() { return m_resources && m_resources->LoadSchemesIni(); }
  bool SaveSchemesIni() { return m_resources && m_resources->SaveSchemesIni(); }

  // ---- Settings files (app/VornAppSettingsFiles.cpp) ----
  // Start-up: LoadPathsIni, then LoadSettings; shutdown: SaveSettings. A
  // file in the user's folders that exists but cannot be read is set aside
  // as "<file>.bad" before anything could overwrite it, and the next
  // folder's file (at last the shipped default) is read.
  bool LoadPathsIni();
  bool LoadSettings();
  bool SaveSettings();
  bool SavePathsIni();
  bool LoadLocalIni();
  bool SaveLocalIni();
  bool LoadExtensionsIni();
  bool SaveExtensionsIni(bool deleteWhenEmpty);
  bool LoadFormatsIni();
  bool SaveFormatsIni();
  bool LoadWindowsIni();
  bool SaveWindowsIni();
  bool LoadStringsIni();
  bool SaveStringsIni();
  bool LoadMruIni();
  bool SaveMruIni();
  bool LoadPresetsIni();
  bool SavePresetsIni();
  bool LoadScriptsIni();
  bool SaveScriptsIni();
  bool LoadOverlaysIni();
  bool SaveOverlaysIni();

  // ---- Strings, window settings, fonts (app/VornAppSettingsDisplay.cpp) ----
  // Localised strings "Strings.<language>.<id>", language from the combo
  // selector "Local.Language" (default "en-au").
  bool GetLanguage(std::string& language);
  bool GetString(const char* id, std::string& text, bool create);
  bool SetString(const char* id, const char* text);
  // Window settings under "Display.Windows" (class 0 common, 1 wizards,
  // 2 dialogs; DPI -1 dialog units, 0 none, else per DPI). With create a
  // missing setting takes the caller's value; with interpolate it is scaled
  // once from its 96-DPI value.
  bool GetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, void* value, bool create,
                     bool interpolate);
  bool SetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, const void* value);
  // The standard font of that name ("StdFont" for null), made once per name
  // and process; null when the system font is to be used or on failure.
  const CStdFont* GetStdFont(const char* name = nullptr);

  // ---- The project (app/VornAppProject.cpp) ----
  // Start-up: registers the project's variable types (50, 510, 520), creates
  // the tree item "Map group" holding the project, its map list and the
  // project's job steps, and installs the project (GetMapGroup)
  // and the calculations' context. Call after the settings tree exists.
  bool InitProjectObject();
  // Shutdown: aborts a running job and waits for the worker, then deletes the
  // project. Call before the settings tree goes. Safe to call twice.
  void FreeProjectObject();
  // The project, null before InitProjectObject and after FreeProjectObject.
  CMapGroup* GetMapGroupObject() const { return m_mapGroup.load(); }

 private:
  CAppLog m_log;
  CSession m_session;
  CSettingsTree m_settings;
  // After the settings tree, so that it goes first: its programs are held
  // outside the tree.
  CQuillEngine m_quill;
  std::unique_ptr<CResourceLibrary> m_resources;
  std::atomic<CMapGroup*> m_mapGroup{nullptr};
  CExtManager m_extManager;
  bool m_extensionsStarted = false;
  // Start-up ran (shutdown has work to do).
  bool m_initialised = false;
  bool m_settingsLoaded = false;
  // The temporary root was decided (start-up step 12).
  bool m_tempRootDecided = false;
  std::atomic<bool> m_appInitialised{false};
  bool m_part2Ran = false;
  std::atomic<bool> m_closePrepared{false};
  std::atomic<bool> m_restartRequested{false};
  std::mutex m_restartLock;
  std::string m_restartFile;
  CUpdateManager m_updateManager{*this};
  // Last: its threads are joined before any other service goes.
  CWthruGuide m_wthru{*this};
};

// A leak's size as "%.0f %s" with "B", "kB", "MB" or "GB", in single
// precision: 1024 -> "1 kB".
std::string FormatLeak(double bytes);

// Test seam: start-up throws inside the guarded section of that step
// (4..20); 0 turns it off.
void SetStartUpFaultStep(int step);

// The one application object; null when none exists.
CVornApp* GetVornApp();

}  // namespace vorn
