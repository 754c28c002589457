#pragma once
// The application object without windows. It owns the folders, the log file
// and its lock, the session id and temporary folder, the event-log sink and
// the interactive flag; it reports for the whole program as the CReportSink.
// The Qt application and the main window sit beside it and reach it through
// GetVornApp(); nothing here knows of them.
//
// Blocks marked for other owners are filled only by those owners; their
// member functions live in their own .cpp files (app/VornAppSettings.cpp ...).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/EventLog.h"
#include "core/Report.h"
#include "platform/Thread.h"

// ---- settings includes (dev c) ----
#include <map>

#include "app/VornAppSettings.h"
#include "core/TypeIds.h"
#include "core/VarList.h"
#include "core/WindowSettings.h"
// ---- end settings includes ----
// ---- resources includes (dev f) ----
// ---- end resources includes ----
// ---- project includes (dev e) ----
// ---- end project includes ----

namespace vorn {

class CVornView;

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
  // Registers the object as the one application (GetVornApp) and as the
  // report sink. Only one may exist at a time.
  explicit CVornApp(const SVornAppFolders& folders = {});
  ~CVornApp() override;
  CVornApp(const CVornApp&) = delete;
  CVornApp& operator=(const CVornApp&) = delete;

  // Headless start-up: folders, log file, version lines, temporary folder,
  // session id, random seed. False when start-up must end (it has reported).
  // withSettings: also read the settings files at start and write them at
  // shutdown (the program); tests that need no settings leave it off.
  bool InitInstance(bool withSettings = false);
  // Shutdown: temporary folder of the session, session id. Safe to call
  // twice; the destructor calls it when InitInstance succeeded.
  void ExitInstance();
  bool IsShuttingDown() const { return m_shuttingDown.load(); }
  uint32_t GetStartTick() const { return m_startTick; }

  // Folders ('/' separated, no trailing '/').
  const std::string& GetProgramDir() const { return m_programDir; }
  const std::string& GetUserDir() const { return m_userDir; }
  const std::string& GetLogDir() const { return m_logDir; }
  std::string GetLogPath() const;
  // Root (session false) or the session's subfolder "<root>/<sid>" (true);
  // the folder is created with its parents. The text is given even when the
  // folder could not be created.
  bool GetTempDir(std::string& out, bool session);
  std::string GetTempDir(bool session);
  // The settings set the root from Paths.Vorn.TempDir before the session
  // id is allocated.
  void SetTempRoot(const std::string& root);
  const std::string& GetTempRoot() const { return m_tempRoot; }
  // Local.File.DeleteTempDirOnExit; default true.
  void SetDeleteTempDirOnExit(bool on) { m_deleteTempOnExit = on; }

  // 1: message boxes may be shown. A headless object starts at 0 (tests,
  // scripts); the program sets 1 once its GUI can show boxes.
  int GetInteractive() const { return m_interactive.load(); }
  void SetInteractive(int value) { m_interactive.store(value); }

  // Log file and reports (any thread).
  bool InitLogFile();
  void WriteLogStr(const char* text) override;
  void ReportError(const char* text) override;
  void Notify(const char* text, unsigned style) override;
  int Query(const char* text, unsigned style, int defaultAnswer) override;
  void WriteFileToLog(const char* path) override;
  void WriteLogStr(const std::string& text) { WriteLogStr(text.c_str()); }
  void ReportError(const std::string& text) { ReportError(text.c_str()); }

  // Session id: allocated on first call under an advisory lock on sid.dat.
  int GetSID();
  void ReleaseSID();
  int GetNextUID() { return m_nextUID.fetch_add(1); }

  // Errors kept for the event-log window (see app/EventLog.h).
  CEventLogSink& GetEventLog() { return m_eventLog; }

  // Map view; not owned, null when there is none.
  CVornView* GetMapView() const { return m_mapView.load(); }
  void SetMapView(CVornView* view) { m_mapView.store(view); }

 private:
  // Appends one line under the log lock, retrying 50 times 100 ms apart.
  bool WriteLogLine(const std::string& line);

  std::string m_programDir;
  std::string m_userDir;
  std::string m_logDir;
  std::string m_tempRoot;
  uint32_t m_startTick = 0;
  std::atomic<int> m_interactive{0};
  std::atomic<int> m_nextUID{0};
  std::atomic<bool> m_shuttingDown{false};
  bool m_initialised = false;
  bool m_settingsLoaded = false;
  bool m_deleteTempOnExit = true;
  std::atomic<CVornView*> m_mapView{nullptr};
  std::atomic<bool> m_logReady{false};  // log.txt created by InitLogFile
  // Lock order: m_sidLock before m_logLock (GetSID logs while holding it).
  // The event-log sink has its own lock and is never taken under m_logLock;
  // no message box is shown under m_logLock.
  CCritSec m_logLock;
  CCritSec m_sidLock;
  int m_sid = -1;
  CEventLogSink m_eventLog;

 public:
  // ---- settings tree and settings files (dev c) ----
  // The settings tree, addressed by dotted paths (app/VornAppSettings*.cpp).
  //
  // Locking: m_settingsLock guards AppVarList. Every accessor below takes it;
  // code that keeps a CVar* or list pointer out of the tree holds a
  // CSettingsLock for as long as it uses the pointer:
  //   CVornApp::CSettingsLock lock(app);  CVar* v = app.AppVarList.Find(...);
  // The accessors never hold it while they report, show a box or call a
  // hook. Lock order: m_settingsLock before m_sidLock, m_logLock and the
  // event-log lock; nothing that holds one of those takes m_settingsLock.
  CVarList AppVarList;
  std::recursive_mutex& GetSettingsLock() { return m_settingsLock; }
  class CSettingsLock {
   public:
    explicit CSettingsLock(CVornApp& app) : m_guard(app.m_settingsLock) {}

   private:
    std::lock_guard<std::recursive_mutex> m_guard;
  };

  // Typed get and set by dotted path ("Local.File.MaxMRU"). SetAppValue gets
  // or creates the item (with missing lists) and copies the value in; an
  // existing item of another type is refused. GetAppValue is silent for a
  // missing item and leaves the value untouched on failure.
  bool SetAppValue(const char* path, VarTypeID type, const void* value);
  bool GetAppValue(const char* path, VarTypeID type, void* value);
  template <class T>
  bool SetAppValueT(const char* path, const T& value) {
    return SetAppValue(path, VarTypeOf<T>::value, &value);
  }
  template <class T>
  bool GetAppValueT(const char* path, T& value) {
    return GetAppValue(path, VarTypeOf<T>::value, &value);
  }
  // The value, or def when the item is missing (silent) or of another type.
  template <class T>
  T GetAppValueOr(const char* path, T def) {
    GetAppValueT(path, def);
    return def;
  }
  // The live item: hold the settings lock while using it. False, silently,
  // when absent.
  bool GetAppVar(const char* path, CVar** var);
  bool AppVarExists(const char* path);
  // Deletes the item at the path; false, silently, when absent.
  bool DeleteAppVar(const char* path);
  bool DeleteBatchList();
  // Next value of the counter "UIDs.<name>" (0 first); GetNextUID for a null
  // or empty name.
  int GetNamedUID(const char* name);
  // "Paths.<name>" as a string, file selector or folder selector; '\' of
  // older files comes back as '/'. type (may be null) gets the item's type.
  bool GetPathSetting(const char* name, std::string& path, VarTypeID* type = nullptr);

  // Resource lists "Climates", "Materials", "Vegetation" (created by
  // LoadSettings; before that every accessor gives 0, -1 or false). The
  // out-pointers point into the tree: hold the settings lock while using them.
  int GetClimateCount();
  int GetMaterialCount();
  int GetVegTypeCount();
  bool CreateClimate(CClimate** climate);
  bool CreateMaterial(CMaterial** material);
  bool DeleteClimate(int index);
  bool DeleteMaterial(int index);
  bool GetClimate(int index, CClimate** climate);
  bool GetMaterial(int index, CMaterial** material);
  bool GetVegType(int index, CVegType** vegType);
  bool GetClimateList(CVarList** list);
  bool GetMaterialList(CVarList** list);
  int FindClimate(const char* name);
  int FindMaterial(const char* name);
  int FindVegType(const char* name);
  bool GetClimateByName(const char* name, CClimate** climate);
  bool GetMaterialByName(const char* name, CMaterial** material);
  bool GetVegTypeByName(const char* name, CVegType** vegType);

  // Folders of the settings files ('/' separated).
  std::string GetUserSettingsDir() const;     // <user folder>/Settings
  std::string GetSharedSettingsDir() const;   // <user folder>/../All versions/Settings
  std::string GetDefaultSettingsDir() const;  // <program folder>/Settings (default)
  // "Paths.Vorn.IniDir", or the user's Settings folder when it is empty;
  // reports "<caller> error:\r\n - cannot get IniDir" when it cannot be read.
  bool GetIniDir(std::string& dir, const char* caller);
  // Three-folder lookup: the settings folder, the user's Settings folder,
  // the defaults folder. False when none holds the file; path then names the
  // defaults folder's file (the last one tried).
  bool FindSettingsFile(const std::string& iniDir, const char* fileName, std::string& path);

  // Settings files. Start-up: LoadPathsIni, then LoadSettings; shutdown:
  // SaveSettings. A file in the user's folders that exists but cannot be
  // read is set aside as "<file>.bad" before anything could overwrite it,
  // and the next folder's file (at last the shipped default) is read.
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
  // Puts the string item "MRU.<key>" holding path at the front of the
  // recent-file list (an item of that key moves there).
  bool AddMruEntry(const std::string& key, const std::string& path);

  // Localised strings "Strings.<language>.<id>", language from the combo
  // selector "Local.Language" (default "en-au").
  bool GetLanguage(std::string& language);
  bool GetString(const char* id, std::string& text, bool create);
  bool SetString(const char* id, const char* text);

  // Window settings under "Display.Windows" (class 0 common, 1 wizards,
  // 2 dialogs; DPI -1 dialog units, 0 none, else per DPI). With create a
  // missing setting takes the caller's value; with interpolate it is scaled
  // once from its 96-DPI value.
  bool GetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, void* value,
                     bool create, bool interpolate);
  bool SetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, const void* value);
  // The standard font of that name ("StdFont" for null), made once per name
  // and process; null when the system font is to be used or on failure.
  const CStdFont* GetStdFont(const char* name = nullptr);

 private:
  std::recursive_mutex m_settingsLock;
  std::atomic<bool> m_resourceListsCreated{false};
  CVarList* ResourceListLocked(const char* root);
  int FindResourceLocked(const char* root, VarTypeID type, const char* name);
  int ResourceCount(const char* root);
  bool CreateResource(const char* root, VarTypeID type, void** value);
  bool DeleteResource(const char* root, int index);
  bool GetResource(const char* root, VarTypeID type, int index, void** value);
  bool GetResourceList(const char* root, CVarList** list);
  bool GetResourceByName(const char* root, VarTypeID type, const char* name, void** value);
  // Gets or creates the item and copies the value in; reports errCreate or
  // errSet after releasing the lock.
  bool SetValueAt(const char* path, VarTypeID type, const void* value, const char* errCreate, const char* errSet);
  // ---- end settings ----

 public:
  // ---- resources (dev f) ----
  // Resource indexes (climates.ini.xml, materials.ini.xml,
  // vegetation.ini.xml) and the scan of the resource folders that adds the
  // files no index lists; masks; display schemes and schemes.ini
  // (app/VornAppResources.cpp). UI thread; they take the settings lock only
  // while they touch the tree. Reached from the settings sequence through
  // the hooks that InitResources (project/ResourceApp.h) fills.
  bool LoadClimateIni();
  bool LoadMaterialIni();
  bool LoadVegetationIni();
  bool SaveClimateIni();
  bool SaveMaterialIni();
  bool LoadMasks();
  bool InitDefaultSchemes();
  bool LoadSchemesIni();
  bool SaveSchemesIni();
  // ---- end resources ----

 public:
  // ---- project and registry (dev e) ----
  // ---- end project ----
};

// The one application object; null when none exists.
CVornApp* GetVornApp();

}  // namespace vorn
