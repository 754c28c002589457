#pragma once
// SFormatDriver: the six raster-format entry points a format plug-in may
// export (plugins/api/QevApi.h), and the host side of the contract: the
// checks around each call, the fresh layer a map load fills, the tile cache
// of a whole-map save. CFileConfig (maps/FileConfig.h) finds the driver by
// its plug-in's name at each transfer (FindFormatDriver); the plug-in
// loader registers the driver of each format plug-in it loads, and tests
// register an in-process provider.
//
// Storage: a process-wide table of drivers by plug-in name.
// Threads: transfers run on whichever thread loads or saves (the UI thread,
// or the calculation thread for mosaic tiles). The table's lock is a leaf,
// held only to copy a driver in or out, never during a call.
#include <memory>
#include <string>

#include "extensions/registry/QevOwner.h"
#include "plugins/api/QevApi.h"

namespace vorn {

class CVar;
struct MosaicTile;

struct SFormatDriver {
  ExtLoadMapFileProc LoadMapFile = nullptr;
  ExtLoadMapFile2Proc LoadMapFile2 = nullptr;
  ExtSaveMapFileProc SaveMapFile = nullptr;
  ExtSaveMapFile2Proc SaveMapFile2 = nullptr;
  ExtLoadTileFileProc LoadTileFile = nullptr;
  ExtSaveTileFileProc SaveTileFile = nullptr;
  // The plug-in the entries live in; a transfer counts itself into it, so
  // the library cannot be unloaded under it. Null: an in-process provider.
  std::shared_ptr<CQevOwner> owner;
};

// The export names, in the order of the members above.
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
bool DriverExports(const SFormatDriver& driver, EExtFileEntry entry);

// ---- The drivers by plug-in name ----
// A second registration under a name replaces the first.
void RegisterFormatDriver(const std::string& pluginName, const SFormatDriver& driver);
void UnregisterFormatDriver(const std::string& pluginName);
// False (silent) when no plug-in of that name provides a driver.
bool FindFormatDriver(const std::string& pluginName, SFormatDriver* driver);

// ---- Transfers through a driver ----
// A map load fills a fresh layer and swaps it in only on success, so a
// failed load keeps the map's previous pixels. With setFile the map records
// the file and format as its own (IsSaved); a load always sets IsReady and
// clears IsModified. A mosaic whose tile cache is smaller than one row of
// tiles gets a cache of one row for a save. The messages name the plug-in
// library's side ("CExtDLL::LoadMapFile error ...").
bool FormatLoadMapFile(const SFormatDriver& driver, CVar* mapVar, const char* fileName, int mapType, CVar* formatVar,
                       bool setFile, bool progress);
bool FormatSaveMapFile(const SFormatDriver& driver, CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile,
                       bool progress);
bool FormatLoadTileFile(const SFormatDriver& driver, CVar* mapVar, MosaicTile* tile, const char* fileName,
                        CVar* formatVar);
bool FormatSaveTileFile(const SFormatDriver& driver, CVar* mapVar, MosaicTile* tile, const char* fileName,
                        CVar* formatVar);

}  // namespace vorn
