#pragma once
// CSettingsTree: the program's tree of settings (AppVarList), addressed by
// dotted paths ("Local.File.MaxMRU"), with its lock, typed get and set,
// named counters, path settings and the folders of the settings files. The
// application object holds one and installs it (SetSettingsTree); lower
// layers reach it through GetSettingsTree(), which is null when none is
// installed.
//
// Storage: the tree in memory; the settings files are read and written by
// the application (app/), the resource indexes by the resource library.
// Threads: any thread. The lock guards AppVarList: every accessor below
// takes it; code that keeps a CVar* or list pointer out of the tree holds a
// CSettingsTree::CLock for as long as it uses the pointer:
//   CSettingsTree::CLock lock(tree);  CVar* v = tree.AppVarList.Find(...);
// The accessors never hold it while they report, show a box or call out.
// Lock order: the tree's lock after the registry's lock and the project's
// locks, before the session's lock, the log's lock and the event log's lock;
// nothing that holds one of those takes the tree's lock.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/TypeIds.h"
#include "core/VarList.h"

namespace vorn {

class CVar;

class CSettingsTree {
 public:
  // programDir: where the "Settings (default)" folder ships; userDir: the
  // per-user, per-version folder ('/' separated, no trailing '/').
  CSettingsTree(std::string programDir, std::string userDir);
  CSettingsTree(const CSettingsTree&) = delete;
  CSettingsTree& operator=(const CSettingsTree&) = delete;

  CVarList AppVarList;
  std::recursive_mutex& GetLock() { return m_lock; }
  class CLock {
   public:
    explicit CLock(CSettingsTree& tree) : m_guard(tree.m_lock) {}

   private:
    std::lock_guard<std::recursive_mutex> m_guard;
  };
  // Runs fn with the tree under its lock; fn must not wait for another thread.
  void With(const std::function<void(CVarList& tree)>& fn);
  // The list at a dotted path (created with its missing lists when create
  // is set); null when missing or when the item is no list. The pointer
  // stays valid while the item is in the tree.
  CVarList* GetList(const char* path, bool create);

  // Typed get and set by dotted path. SetAppValue gets or creates the item
  // (with missing lists) and copies the value in; an existing item of
  // another type is refused. GetAppValue is silent for a missing item and
  // leaves the value untouched on failure.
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
  // Gets or creates the item and copies the value in; reports errCreate or
  // errSet after releasing the lock.
  bool SetValueAt(const char* path, VarTypeID type, const void* value, const char* errCreate, const char* errSet);
  // The live item: hold the lock while using it. False, silently, when absent.
  bool GetAppVar(const char* path, CVar** var);
  bool AppVarExists(const char* path);
  // Deletes the item at the path; false, silently, when absent.
  bool DeleteAppVar(const char* path);
  bool DeleteBatchList();
  // Next value of the counter "UIDs.<name>" (0 first); the session's
  // GetNextUID for a null or empty name.
  int GetNamedUID(const char* name);
  // "Paths.<name>" as a string, file selector or folder selector; '\' of
  // older files comes back as '/'. type (may be null) gets the item's type.
  bool GetPathSetting(const char* name, std::string& path, VarTypeID* type = nullptr);
  // Window settings under "Display.Windows" (class 0 common, 1 wizards,
  // 2 dialogs; DPI -1 dialog units, 0 none, else per DPI). With create a
  // missing setting takes the caller's value; with interpolate it is scaled
  // once from its 96-DPI value. Messages are the application's
  // ("CVornApp::GetWndSetting ..."). Defined in SettingsTreeWnd.cpp.
  bool GetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, void* value, bool create,
                     bool interpolate);
  bool SetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, const void* value);
  // A number no other tree of this process had: what is cached for one
  // run (looked-up functions, once-only reports) is keyed by it.
  uint64_t GetSerial() const { return m_serial; }

  // ---- Folders of the settings files ('/' separated) ----
  const std::string& GetProgramDir() const { return m_programDir; }
  const std::string& GetUserDir() const { return m_userDir; }
  std::string GetUserSettingsDir() const;     // <user folder>/Settings
  std::string GetSharedSettingsDir() const;   // <user folder>/../All versions/Settings
  std::string GetDefaultSettingsDir() const;  // <program folder>/Settings (default)
  // "Paths.Vorn.IniDir", or the user's Settings folder when it is empty;
  // reports "<caller> error:\r\n - cannot get IniDir" when it cannot be read.
  bool GetIniDir(std::string& dir, const char* caller);
  // Three-folder lookup: the settings folder, the user's Settings folder,
  // the defaults folder. False when none holds the file; path then names
  // the defaults folder's file (the last one tried).
  bool FindSettingsFile(const std::string& iniDir, const char* fileName, std::string& path);

  // ---- The script list's folder scan ----
  // Adds to files the script files of folder that it does not list yet, as
  // strings named by the script's name. Installed by the extensions layer
  // (extensions/ScriptRun.h); without one the list stays as read. Called
  // under no lock.
  using ScriptFolderScanner = std::function<void(const std::string& folder, CVarList& files)>;
  void SetScriptFolderScanner(ScriptFolderScanner scan);
  void ScanScriptFolder(const std::string& folder, CVarList& files);

 private:
  std::recursive_mutex m_lock;
  const uint64_t m_serial;
  const std::string m_programDir;
  const std::string m_userDir;
  std::mutex m_scanLock;  // guards m_scan (a leaf)
  ScriptFolderScanner m_scan;
};

// The installed tree (null removes it); null when none is installed.
void SetSettingsTree(CSettingsTree* tree);
CSettingsTree* GetSettingsTree();
// Runs fn with the installed tree's root under its lock; false when none is
// installed. fn must not wait for another thread.
bool WithSettingsTree(const std::function<void(CVarList& tree)>& fn);

// The item at a dotted path of a tree with that type, created with its
// missing lists when absent. Checks the path first so that the list
// operations have nothing to report (callers hold the lock and report after
// releasing it). Null for a malformed path, a name before the last that is
// no list, or an item of another type (typeMismatch set).
CVar* GetOrCreateTreeItem(CVarList& tree, const char* path, VarTypeID type, bool* typeMismatch = nullptr);

}  // namespace vorn
