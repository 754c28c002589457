#pragma once
// CExtDLL: one plug-in library as the host sees it (the value of a variable
// of type 500, "ExtDLL", one per loaded plug-in in Extensions.DllHandles).
//
// This header holds the host side of the format contract: the six file
// entry points a format plug-in may export, and the four operations through
// which CFileConfig hands map and tile loads and saves to the plug-in. The
// library loader binds the entry points from a .qev's exports
// (SetFileProcs); a provider inside the program overrides the Ext* calls.
//
// Threads: the file operations run on whichever thread loads or saves (the
// UI thread, or the calculation thread for mosaic tiles); the object takes
// no lock of its own and the bound entry points never change while it is
// in use.
#include <cstdint>
#include <string>

namespace vorn {

class CVar;
struct MosaicTile;

// The plug-in exports, with their C signatures. Handles are the host's
// variable objects (a map variable of type 60, a format variable of type
// 100, a progress box of type 600 or null) and the mosaic's tile record.
extern "C" {
typedef bool (*ExtLoadMapFileProc)(void* hMap, const char* fileName, int32_t mapType,
                                   void* hFormat, void* hProgress);
typedef bool (*ExtLoadMapFile2Proc)(void* hMap, const char* fileName, int32_t mapType,
                                    void* hFormat, bool setFile, void* hProgress);
typedef bool (*ExtSaveMapFileProc)(void* hMap, const char* fileName, void* hFormat,
                                   void* hProgress);
typedef bool (*ExtSaveMapFile2Proc)(void* hMap, const char* fileName, void* hFormat,
                                    bool setFile, void* hProgress);
typedef bool (*ExtLoadTileFileProc)(void* hMap, void* hTile, const char* fileName,
                                    void* hFormat);
typedef bool (*ExtSaveTileFileProc)(void* hMap, void* hTile, const char* fileName,
                                    void* hFormat);
}

// The export names, in the order of EExtFileEntry.
enum class EExtFileEntry : int {
  LoadMapFile,   // "ExtLoadMapFile"
  LoadMapFile2,  // "ExtLoadMapFile2"
  SaveMapFile,   // "ExtSaveMapFile"
  SaveMapFile2,  // "ExtSaveMapFile2"
  LoadTileFile,  // "ExtLoadTileFile"
  SaveTileFile,  // "ExtSaveTileFile"
  Count,
};
const char* GetExtFileEntryName(EExtFileEntry entry);

struct ExtFileProcs {
  ExtLoadMapFileProc LoadMapFile = nullptr;
  ExtLoadMapFile2Proc LoadMapFile2 = nullptr;
  ExtSaveMapFileProc SaveMapFile = nullptr;
  ExtSaveMapFile2Proc SaveMapFile2 = nullptr;
  ExtLoadTileFileProc LoadTileFile = nullptr;
  ExtSaveTileFileProc SaveTileFile = nullptr;
};

class CExtDLL {
 public:
  CExtDLL();
  virtual ~CExtDLL();
  CExtDLL(const CExtDLL&) = delete;
  CExtDLL& operator=(const CExtDLL&) = delete;

  // ---- Host side of the format contract ----
  // A map load fills a fresh layer and swaps it in only on success, so a
  // failed load keeps the map's previous pixels. With setFile the map
  // records the file and format as its own (IsSaved); a load always sets
  // IsReady and clears IsModified.
  bool LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar,
                   bool setFile, bool progress);
  // A mosaic whose tile cache is smaller than one row of tiles gets a cache
  // of one row for the call.
  bool SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile,
                   bool progress);
  bool LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar);
  bool SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar);

  // Entry points bound from the library (null: not exported).
  void SetFileProcs(const ExtFileProcs& procs) { m_fileProcs = procs; }
  const ExtFileProcs& GetFileProcs() const { return m_fileProcs; }

  // The plug-in's registered name (its item in Extensions.DllHandles).
  const std::string& GetPluginName() const { return m_pluginName; }
  void SetPluginName(const std::string& name) { m_pluginName = name; }

 protected:
  // The calls into the plug-in. By default they go to the bound entry
  // points; an in-process provider overrides all seven.
  virtual bool ExportsEntry(EExtFileEntry entry) const;
  virtual bool ExtLoadMapFile(CVar* hMap, const char* fileName, int mapType, CVar* hFormat,
                              CVar* hProgress);
  virtual bool ExtLoadMapFile2(CVar* hMap, const char* fileName, int mapType, CVar* hFormat,
                               bool setFile, CVar* hProgress);
  virtual bool ExtSaveMapFile(CVar* hMap, const char* fileName, CVar* hFormat, CVar* hProgress);
  virtual bool ExtSaveMapFile2(CVar* hMap, const char* fileName, CVar* hFormat, bool setFile,
                               CVar* hProgress);
  virtual bool ExtLoadTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName,
                               CVar* hFormat);
  virtual bool ExtSaveTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName,
                               CVar* hFormat);

 private:
  bool TileTransfer(bool save, CVar* mapVar, MosaicTile* tile, const char* fileName,
                    CVar* formatVar);

  ExtFileProcs m_fileProcs;
  std::string m_pluginName;
};

// Finds a loaded plug-in by its registered name: the variable of type 500
// of that name in the settings list Extensions.DllHandles. Reports as the
// extension manager does ("CExtManager::GetDllHandle error: ...").
bool GetDllHandleByName(const char* name, CExtDLL** ppDll);

// Registers type 500 ("ExtDLL": create and destroy only; not copyable).
bool RegisterExtDllVarType();

}  // namespace vorn
