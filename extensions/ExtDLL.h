#pragma once
// CExtDLL: one plug-in library as the host sees it (the value of a variable
// of type 500, "ExtDLL", one per loaded plug-in in Extensions.DllHandles).
// A format plug-in's six file entry points form its SFormatDriver
// (maps/formats/FormatDriver.h): the library loader binds them from the
// .qev's exports (SetFileProcs) and registers the driver under the
// plug-in's name, where CFileConfig finds it.
//
// Threads: the bound entry points never change while the plug-in is loaded;
// the object takes no lock of its own.
#include <string>

#include "maps/formats/FormatDriver.h"

namespace vorn {

class CExtDLL {
 public:
  CExtDLL();
  virtual ~CExtDLL();
  CExtDLL(const CExtDLL&) = delete;
  CExtDLL& operator=(const CExtDLL&) = delete;

  // Entry points bound from the library (null: not exported).
  void SetFileProcs(const SFormatDriver& procs) { m_fileProcs = procs; }
  const SFormatDriver& GetFileProcs() const { return m_fileProcs; }

  // The plug-in's registered name (its item in Extensions.DllHandles).
  const std::string& GetPluginName() const { return m_pluginName; }
  void SetPluginName(const std::string& name) { m_pluginName = name; }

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
  SFormatDriver m_fileProcs;
  std::string m_pluginName;
};

// Finds a loaded plug-in by its registered name: the variable of type 500
// of that name in the settings list Extensions.DllHandles. Reports as the
// extension manager does ("CExtManager::GetDllHandle error: ...").
bool GetDllHandleByName(const char* name, CExtDLL** ppDll);

// Registers type 500 ("ExtDLL": create and destroy only; not copyable).
// The extensions layer's start-up calls it (RegisterExtensionTypes).
bool RegisterExtDllVarType();
// Every variable type of the extensions layer (idempotent).
bool RegisterExtensionTypes();

}  // namespace vorn
