#pragma once
// CExtDLL: one plug-in library as the host sees it, the value of a variable
// of type 500 ("ExtDLL") in Extensions.DllHandles. That variable is the
// plug-in's hID and its name is the plug-in's name. The extension manager
// (extensions/ExtManager.h) makes the variable, calls SetVarHandle, then
// LoadDLL; deleting the variable shuts the plug-in down and closes the
// library.
//
// LoadDLL opens the .qev (platform/DynLib.h), checks the API version the
// plug-in was built for against QEV_HOST_API_VERSION, binds the optional
// exports and calls ExtInitPlugin with the lookup callback and the hID. A
// format plug-in's six file entry points form its SFormatDriver
// (maps/formats/FormatDriver.h), registered under the plug-in's name while
// the library is open; format descriptors find it by that name at each
// transfer.
//
// Closing: the plug-in's record (CQevOwner) is cut first, so that no call
// goes in any more and the functions bound from it report that they are not
// loaded; the driver leaves the table; ExtShutdown runs; then the library
// closes. While a call runs inside the plug-in the cut is refused and the
// library stays open rather than close under the caller. A load that fails
// after the library opened closes it again, so that a retry starts afresh.
//
// Threads: loading and closing on the UI thread; the bound entries do not
// change while the library is open, and calls through them count themselves
// into the plug-in's record (extensions/registry/QevOwner.h).
#include <memory>
#include <string>

#include "extensions/registry/QevFunc.h"
#include "maps/formats/FormatDriver.h"
#include "platform/DynLib.h"

namespace vorn {

// The version of the plug-in interface this program speaks.
inline constexpr const char* kHostApiVersion = QEV_HOST_API_VERSION;

class CExtDLL : public IQevLibrary {
 public:
  CExtDLL();
  ~CExtDLL() override;
  CExtDLL(const CExtDLL&) = delete;
  CExtDLL& operator=(const CExtDLL&) = delete;

  // The owning variable (type 500), whose name is the plug-in's; false,
  // silently, for null or another type.
  bool SetVarHandle(CVar* var);

  // Opens and initialises the plug-in. silent: failures before the
  // initialisation go to the log only.
  bool LoadDLL(const char* fileName, bool silent);
  QevFuncProc LoadProc(const char* name) override;
  bool InitPlugin();
  // ExtShutdown, when the library is open and exports it; may run more than
  // once.
  void Shutdown();
  // Cuts, shuts down and closes (see above).
  void FreeDLL();
  bool IsLoaded() const { return m_lib.IsLoaded(); }
  // The file as loaded; empty until the exports were found.
  const std::string& GetPath() const { return m_path; }

  std::shared_ptr<CQevOwner> GetOwner() const override { return m_owner; }

  // Entry points bound from the library (null: not exported).
  void SetFileProcs(const SFormatDriver& procs) { m_fileProcs = procs; }

  // The plug-in's registered name (its item in Extensions.DllHandles).
  const std::string& GetPluginName() const { return m_pluginName; }
  void SetPluginName(const std::string& name);

  // The four transfers through the bound entry points (the driver's host
  // side, maps/formats/FormatDriver.h).
  bool LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar, bool setFile, bool progress) {
    return FormatLoadMapFile(m_fileProcs, mapVar, fileName, mapType, formatVar, setFile, progress);
  }
  bool SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile, bool progress) {
    return FormatSaveMapFile(m_fileProcs, mapVar, fileName, formatVar, setFile, progress);
  }
  bool LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar) {
    return FormatLoadTileFile(m_fileProcs, mapVar, tile, fileName, formatVar);
  }
  bool SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar) {
    return FormatSaveTileFile(m_fileProcs, mapVar, tile, fileName, formatVar);
  }

 private:
  // Failure of a load step: the text to the log (silent) or reported.
  static void LoadFailure(bool silent, const std::string& text);
  // Clears every bound entry and closes the library (after the cut).
  void CloseLibrary();

  std::string m_path;
  CVar* m_var = nullptr;  // not owned
  CDynLib m_lib;
  ExtInitPluginProc m_initPlugin = nullptr;
  ExtShutdownProc m_shutdown = nullptr;
  ExtGetApiVersionProc m_getApiVersion = nullptr;
  SFormatDriver m_fileProcs;
  bool m_driverRegistered = false;
  std::string m_pluginName;
  std::shared_ptr<CQevOwner> m_owner;
};

VORN_VARTYPEOF(CExtDLL, VarID_ExtDLL);

// Registers type 500 ("ExtDLL": create and destroy only; not copyable) and
// tells the registry how to reach the library of a handle variable.
bool RegisterExtDllVarType();
// Every variable type of the extensions layer (idempotent).
bool RegisterExtensionTypes();

}  // namespace vorn
