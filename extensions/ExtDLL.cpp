/*
 * Carries one plug-in library from opening to closing. LoadDLL runs the whole chain: open, find
 * the exports, compare versions, arm the owner record, register the file driver, then call the
 * plug-in's own initialisation. FreeDLL walks back and is the common exit for failed loads and for
 * the destructor. Between the two, m_lib being loaded is the state that the methods test first,
 * while m_owner and m_driverRegistered tell FreeDLL what has to be undone.
 */
#include "extensions/ExtDLL.h"

#include <mutex>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarFactory.h"
#include "extensions/ExtManager.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// The stdcall-decorated name older plug-ins export the version under.
constexpr const char* kDecoratedVersionExport = "_ExtGetApiVersion@0";

// The loader's words for a dependency of the file that could not be found.
constexpr const char* kMissingObjectText = "cannot open shared object file";

// Handed to the registry by RegisterExtDllVarType, which lets it turn a handle variable into an
// IQevLibrary.
IQevLibrary* LibraryOfVar(CVar* dllVar) { return dllVar ? dllVar->As<CExtDLL>() : nullptr; }

template <class P>
P Export(const CDynLib& lib, const char* name) {
  return lib.Symbol<P>(name);
}

}  // namespace

CExtDLL::CExtDLL() = default;

CExtDLL::~CExtDLL() { FreeDLL(); }

// The name is copied here, so renaming the variable afterwards does not reach m_pluginName.
// LoadDLL passes m_var to the plug-in, so this call belongs before it.
bool CExtDLL::SetVarHandle(CVar* var) {
  if (!var || !var->IsType(VarID_ExtDLL)) return false;
  m_var = var;
  SetPluginName(var->GetName());
  return true;
}

// Name and owner record change together. Do not call this while a driver is registered: FreeDLL
// unregisters under the current m_pluginName, and a new name would leave the old table entry
// behind.
void CExtDLL::SetPluginName(const std::string& name) {
  m_pluginName = name;
  m_owner = CQevOwner::Get(name);
}

void CExtDLL::LoadFailure(bool silent, const std::string& text) {
  if (silent)
    WriteLogStr(text);
  else
    ReportError(text);
}

bool CExtDLL::LoadDLL(const char* fileName, bool silent) {
  // One object holds one library at a time; FreeDLL has to run before another load. This error is
  // reported even when silent is set.
  if (m_lib.IsLoaded()) {
    ReportError("CExtDLL::LoadDLL error:\r\n - DLL instance already exists");
    return false;
  }
  const std::string file = fileName ? fileName : "";
  const std::string shortName = StripDir(file);
  // Applies only when SetVarHandle gave no name: "/plugins/dunes.qev" yields "dunes". It also
  // fetches m_owner, which the steps below copy and arm.
  if (m_pluginName.empty()) SetPluginName(StripExt(shortName));

  // A bare file name would make the loader search the system's library
  // folders; a plug-in is only ever the file named.
  const std::string openPath = file.find('/') == std::string::npos ? "./" + file : file;
  std::string loaderText;
  if (!m_lib.Load(openPath, &loaderText)) {
    std::string reason;
    // The loader's text is consulted only when the file is there, because a missing plug-in and a
    // missing dependency can produce the same loader words.
    if (!FileExists(file))
      reason = "Plugin file not found at specified path.";
    else if (loaderText.find(kMissingObjectText) != std::string::npos)
      reason = "Plugin requires additional dependencies that were not found.";
    else
      reason = loaderText;
    LoadFailure(silent, StrFormat("CExtDLL::LoadDLL error:\r\n - call to LoadLibrary failed for '%s'\r\n - %s",
                                  file.c_str(), reason.c_str()));
    return false;
  }
  // From here a failure closes the library again: nothing of it may stay
  // reachable, and a retry starts afresh.
  m_initPlugin = Export<ExtInitPluginProc>(m_lib, QEV_EXPORT_INIT_PLUGIN);
  if (!m_initPlugin) {
    LoadFailure(silent, StrFormat("CExtDLL::LoadDLL error:\r\n - cannot find function 'InitPlugin' in plugin '%s'",
                                  file.c_str()));
    FreeDLL();
    return false;
  }

  WriteLogStr("Checking plugin API version:");
  m_getApiVersion = Export<ExtGetApiVersionProc>(m_lib, QEV_EXPORT_GET_API_VERSION);
  if (!m_getApiVersion) m_getApiVersion = Export<ExtGetApiVersionProc>(m_lib, kDecoratedVersionExport);
  std::string version;
  if (m_getApiVersion) {
    // This is the first call into the plug-in's code. An exception or a null result counts as no
    // version exported, so the load goes on instead of failing.
    try {
      const char* text = m_getApiVersion();
      version = text ? text : "";
    } catch (...) {
      version.clear();
    }
  }
  if (version.empty()) {
    WriteLogStr(" - Version not exported, assuming pre-1.5");
  } else {
    WriteLogStrF(" - Fennmark %s", version.c_str());
    // A result of 2 is the case where the plug-in's version is the higher one. Plug-ins with an
    // equal or lower version, or with none, pass.
    if (CompareVersions(kHostApiVersion, version) == 2) {
      LoadFailure(silent, StrFormat("ERROR! Plugin cannot be loaded:\r\n - %s uses Fennmark API v%s, whereas;\r\n"
                                    " - Vorn %s supports up to Fennmark API v%s.\r\n\r\n"
                                    "Please upgrade your copy of Vorn to use this plugin.",
                                    shortName.c_str(), version.c_str(), GetVersionStr().c_str(), kHostApiVersion));
      FreeDLL();
      return false;
    }
  }

  m_shutdown = Export<ExtShutdownProc>(m_lib, QEV_EXPORT_SHUTDOWN);
  SFormatDriver procs;
  procs.SaveMapFile = Export<ExtSaveMapFileProc>(m_lib, QEV_EXPORT_SAVE_MAP_FILE);
  procs.LoadMapFile = Export<ExtLoadMapFileProc>(m_lib, QEV_EXPORT_LOAD_MAP_FILE);
  procs.SaveMapFile2 = Export<ExtSaveMapFile2Proc>(m_lib, QEV_EXPORT_SAVE_MAP_FILE2);
  procs.LoadMapFile2 = Export<ExtLoadMapFile2Proc>(m_lib, QEV_EXPORT_LOAD_MAP_FILE2);
  procs.SaveTileFile = Export<ExtSaveTileFileProc>(m_lib, QEV_EXPORT_SAVE_TILE_FILE);
  procs.LoadTileFile = Export<ExtLoadTileFileProc>(m_lib, QEV_EXPORT_LOAD_TILE_FILE);
  // The owner goes into the table before the copies are made, since both m_fileProcs and the
  // registered driver are taken from it.
  procs.owner = m_owner;
  m_fileProcs = procs;
  bool anyFileEntry = false;
  // One exported file entry is enough to register a driver. A plug-in without any gets none, and
  // m_driverRegistered stays false so that FreeDLL leaves the table alone.
  for (int i = 0; i < int(EExtFileEntry::Count); ++i) anyFileEntry |= DriverExports(procs, EExtFileEntry(i));
  // Calls may go in from here on: the initialisation registers functions and
  // formats that the plug-in may use at once.
  if (m_owner) m_owner->Arm();
  if (anyFileEntry) {
    RegisterFormatDriver(m_pluginName, m_fileProcs);
    m_driverRegistered = true;
  }

  m_path = file;
  WriteLogStr("Initialising plugin...");
  if (InitPlugin()) {
    WriteLogStrF("Plugin '%s' initialised OK", shortName.c_str());
    return true;
  }
  WriteLogStr("Initialisation FAILED");
  Shutdown();
  // Reported whatever silent says: that flag covers only the steps before the initialisation.
  // FreeDLL calls Shutdown again, so an exported ExtShutdown runs twice on this path.
  ReportErrorF("Plugin '%s' failed to initialise and has been disabled.", shortName.c_str());
  FreeDLL();
  return false;
}

QevFuncProc CExtDLL::LoadProc(const char* name) {
  if (!m_lib.IsLoaded()) {
    ReportError("CExtDLL::LoadProc error:\r\n - invalid DLL instance");
    return nullptr;
  }
  if (!name || !*name) {
    ReportError("CExtDLL::LoadProc error:\r\n - invalid proc name");
    return nullptr;
  }
  return m_lib.Symbol<QevFuncProc>(name);
}

bool CExtDLL::InitPlugin() {
  try {
    if (!m_lib.IsLoaded()) {
      ReportError("CExtDLL::InitPlugin error:\r\n - invalid DLL instance handle");
      return false;
    }
    if (!m_initPlugin) {
      ReportError("CExtDLL::InitPlugin error:\r\n - invalid handle to DLL function 'InitPlugin'");
      return false;
    }
    // The lookup comes from the manager's core table, so RegisterCoreFunctions must have filled it
    // before any plug-in is loaded.
    auto lookup = reinterpret_cast<QevLookupProc>(CExtManager::GetFuncHandle("app.GetFuncHandle"));
    if (!lookup) {
      ReportError("CExtDLL::InitPlugin error:\r\n - invalid handle to DLL function 'GetFuncHandle'");
      return false;
    }
    // A refusal by the plug-in is only logged here, because LoadDLL reports the failed
    // initialisation to the user.
    if (!m_initPlugin(lookup, m_var)) {
      WriteLogStr("CExtDLL::InitPlugin error:\r\n - call to DLL function 'InitPlugin' failed");
      return false;
    }
    return true;
  } catch (...) {
    ReportError("CExtDLL::InitPlugin exception, skipping");
    return false;
  }
}

// m_shutdown is kept after the call, so CExtManager::ShutdownDlls can run this first and FreeDLL
// runs it again when the library closes. Exceptions stop here, which matters because the
// destructor comes this way too.
void CExtDLL::Shutdown() {
  if (!m_lib.IsLoaded() || !m_shutdown) return;
  try {
    m_shutdown();
  } catch (...) {
    ReportError("CExtDLL::Shutdown exception, skipping");
  }
}

void CExtDLL::FreeDLL() {
  if (!m_lib.IsLoaded()) {
    CloseLibrary();
    return;
  }
  // Nothing may point into the library once it is closed: its functions
  // are cut and its driver leaves the table first.
  const bool cut = !m_owner || m_owner->Cut();
  if (m_owner) CQevRegistry::UnbindPlugin(m_owner.get());
  if (m_driverRegistered) {
    UnregisterFormatDriver(m_pluginName);
    m_driverRegistered = false;
  }
  // Has to come before CloseLibrary, which clears m_shutdown and closes the library the pointer
  // leads into.
  Shutdown();
  if (!cut) {
    // A call is still inside: the library stays open for the rest of the run
    // rather than close under it.
    WriteLogStrF("CExtDLL::FreeDLL warning:\r\n - a call is running inside plugin '%s', library left open",
                 m_pluginName.c_str());
    // Gives up the handle before CloseLibrary calls Free, which would otherwise close the library
    // under the running call.
    m_lib.Release();
  }
  CloseLibrary();
}

void CExtDLL::CloseLibrary() {
  // The pointers are cleared before the library goes, so none is left pointing into unloaded code.
  m_initPlugin = nullptr;
  m_shutdown = nullptr;
  m_getApiVersion = nullptr;
  m_fileProcs = SFormatDriver{};
  m_lib.Free();
}

bool RegisterExtDllVarType() {
  SetQevLibraryOf(&LibraryOfVar);
  VarTypeHooks hooks = VarTypeHooksFor<CExtDLL>();
  return VARFAC_RegisterType(VarID_ExtDLL, "ExtDLL", hooks);
}

bool RegisterExtensionTypes() {
  static std::once_flag once;
  static bool result = false;
  // Later callers get the result of the first run, and a caller on another thread waits until that
  // run has finished. Only the ExtDLL registration decides the result.
  std::call_once(once, [] {
    RegisterQevFuncTypes();
    result = RegisterExtDllVarType();
  });
  return result;
}

}  // namespace vorn
