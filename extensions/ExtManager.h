#pragma once
// CExtManager: the extension manager. It keeps the installed plug-ins
// ("Extensions.DllInfo", stored in extensions.ini.xml), loads them with a
// guard against plug-ins that crash the program while loading, installs,
// unloads and removes them, and shuts them down and releases them at exit.
// It owns the host API table ("Extensions.Functions.Core": dotted name ->
// entry, what the lookup callback "app.GetFuncHandle" answers from) and
// offers the function registry (extensions/registry/Registry.h) under its
// own name.
//
// All its state lives in the settings tree; the object holds only the
// application's hooks for saving the settings files. The application holds
// the one instance (GetExtManager) for the whole run.
//
// Unloading a plug-in (UnloadDll, RemoveDll, exit) happens at once, after
// cutting what points into its library: its registered functions stay
// registered but report that they are not loaded, its calculation callbacks
// leave their lists, its format descriptors are deleted and its format
// driver leaves the table (descriptors look their plug-in up by name at each
// transfer). An unload while a call runs inside the plug-in is refused.
//
// Threads: loading, unloading, start-up and exit run on the UI thread; the
// settings tree's lock is held only while the lists are read or changed,
// never while a plug-in's code runs. Lookups in the host API table may come
// from any thread.
#include <functional>
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/QevFunc.h"
#include "plugins/api/QevApi.h"

namespace vorn {

class CExtDLL;

// What the manager needs of the application.
struct SExtManagerHooks {
  // Writes extensions.ini.xml (Extensions.DllInfo).
  std::function<bool()> saveExtensionsIni;
  // Writes formats.ini.xml (the branch "Formats").
  std::function<bool()> saveFormatsIni;
};

// The plug-in name of a plug-in file: the file name without its folder and
// without its extension, which begins at the first dot of the name.
std::string PluginNameOfFile(const std::string& path);

class CExtManager {
 public:
  // Installs itself as the one manager; only one may exist at a time.
  CExtManager();
  ~CExtManager();
  CExtManager(const CExtManager&) = delete;
  CExtManager& operator=(const CExtManager&) = delete;

  void SetHooks(SExtManagerHooks hooks) { m_hooks = std::move(hooks); }

  // ---- Start-up and exit ----
  // Logs the API version, registers the host API and the local functions,
  // loads every enabled plug-in.
  void Init();
  // Fills the host API table with every entry that has a handler, then
  // registers the host's local functions family by family (ExtManager.cpp).
  void RegisterCoreFunctions();
  void LoadAllDlls();
  // ExtShutdown of every loaded plug-in, last loaded first.
  bool ShutdownDlls();
  // Closes every loaded plug-in, last loaded first.
  bool ReleaseDlls();

  // ---- Installed plug-ins ----
  bool LoadDLL(const char* name);
  bool AddDll(const char* path);
  // False when a call runs inside the plug-in (nothing changed then).
  bool UnloadDll(const char* name);
  bool RemoveDll(const char* name);
  bool DllExists(const char* name);
  bool GetDllInfoList(CVarList** ppList);
  bool GetDllHandleList(CVarList** ppList);
  bool GetDllInfo(const char* name, CVarList** ppList);
  bool GetDllHandle(const char* name, CExtDLL** ppDll);
  // The extensions folder: the path setting "Vorn.ExtDir", else
  // "<program folder>/Extensions".
  std::string GetExtDir();

  // ---- The host API table ----
  static bool AddFuncHandle(const char* name, QevProc entry);
  static QevProc GetFuncHandle(const char* name);

  // ---- The function registry ----
  static bool GetQevFuncList(CVarList** ppList);
  static bool QevFuncExists(const char* fullName);
  static CVar* GetQevFuncVar(const char* fullName);
  static bool GetQevFunc(const char* fullName, CQevFunc** ppFunc);
  static CVar* LoadQevFuncLocal(QevFuncProc entry, const char* fullName, VarTypeID returnType, const CVar* proto);
  // Registers a plug-in's export; hID is the plug-in's handle variable. A
  // name cut from the same plug-in at an earlier load is bound again.
  static CVar* LoadQevFuncEx(CVar* hID, const char* fullName, const char* exportName, VarTypeID returnType,
                             const CVar* proto);

 private:
  bool SaveExtensionsIni();
  bool SaveFormatsIni();
  // Deletes the descriptors "Formats.<path>" named by the given strings of an
  // entry's Formats list, and those strings when dropStrings is set. Returns
  // how many descriptors there were.
  int DeleteFormats(const char* name, const std::vector<std::string>& paths, bool dropStrings);
  std::vector<std::string> GetFormatPaths(const char* name);
  // Takes the calculation callbacks that run the plug-in's functions out of
  // their lists.
  static void DropCallbacks(const CQevOwner* owner);
  // Deletes the handle variable (closing the library) when it is the one
  // given.
  void DropHandleVar(CVar* var);

  SExtManagerHooks m_hooks;
};

// The one manager; null when none exists.
CExtManager* GetExtManager();

}  // namespace vorn
