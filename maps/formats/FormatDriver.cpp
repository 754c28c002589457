/*
 * Runs the load and save entries of raster-format plug-ins for the host and keeps the table that
 * finds a driver by plug-in name. A caller copies a driver out of the table and hands it to a
 * transfer, which enters the plug-in's owner, checks that the entry and the arguments are usable,
 * and then makes the call. Map loads go through a scratch layer, map saves read the caller's own
 * map, and both tile directions share one routine. A transfer ends in a bool: exceptions are
 * caught inside it, reported and turned into false.
 */
#include "maps/formats/FormatDriver.h"

#include <map>
#include <memory>
#include <mutex>

#include "core/Report.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

// Indexed by the enum's value, so the order must follow EExtFileEntry: SaveMapFile is 2 and gives
// "ExtSaveMapFile". The assertion below compares only the counts and would not notice two swapped
// names.
constexpr const char* kEntryNames[] = {"ExtLoadMapFile",  "ExtLoadMapFile2", "ExtSaveMapFile",
                                       "ExtSaveMapFile2", "ExtLoadTileFile", "ExtSaveTileFile"};
static_assert(std::size(kEntryNames) == size_t(EExtFileEntry::Count));

// The unnamed progress box handed to a plug-in, or none when the caller did
// not ask for one (or the type cannot be made here); deleted on every path.
std::unique_ptr<CVar> MakeProgressVar(bool progress) {
  if (!progress) return nullptr;
  auto var = std::make_unique<CVar>();
  // Failing to make the box does not fail the transfer: it is logged, and the plug-in gets a null
  // progress pointer, just as when no progress was asked for.
  if (!var->Create(VarID_progbox)) {
    WriteLogStr("CExtDLL warning:\r\n - cannot create progress box, continuing without");
    return nullptr;
  }
  return var;
}

// The format variable of every transfer; reports with the operation's name.
bool CheckFormatArg(const char* op, CVar* formatVar) {
  if (!formatVar) {
    ReportErrorF("CExtDLL::%s error\r\n - invalid format var wrapper", op);
    return false;
  }
  if (!formatVar->IsType(VarID_FileConfig)) {
    ReportErrorF("CExtDLL::%s error\r\n - format var wrapper is wrong type", op);
    return false;
  }
  return true;
}

// Checks shared by the map operations.
bool CheckMapTransferArgs(const char* op, CVar* mapVar, CVar* formatVar, CMapWrap** ppMap) {
  // Checks run from map to format and stop at the first failure, so one message is reported per
  // call. *ppMap is written only once mapVar is known to be non-null, which is why callers start
  // it at null.
  if (!mapVar) {
    ReportErrorF("CExtDLL::%s error\r\n - invalid map var wrapper", op);
    return false;
  }
  *ppMap = mapVar->As<CMapWrap>();
  if (!*ppMap) {
    ReportErrorF("CExtDLL::%s error\r\n - cannot get map handle", op);
    return false;
  }
  return CheckFormatArg(op, formatVar);
}

// Raises a mosaic's tile cache to one row of tiles for a whole-map save and
// puts the old size back on every path.
class CRowCacheGuard {
 public:
  // m_oldSize stays -1 unless the size was really changed, and the destructor restores only from 0
  // up, as 0 is a size that may need restoring. With 10 tiles per row, a cache of 4 is raised to
  // 10 and later set back to 4, while a cache of 12 is left alone.
  explicit CRowCacheGuard(CMapWrap* map) : m_map(map) {
    if (!map->GetMosaicFlag()) return;
    const int cache = map->GetMosaicCacheSize();
    if (cache >= 0 && cache < map->GetMosaicTilesX() && map->SetMosaicCacheSize(map->GetMosaicTilesX()))
      m_oldSize = cache;
  }
  ~CRowCacheGuard() {
    if (m_oldSize >= 0) m_map->SetMosaicCacheSize(m_oldSize);
  }
  // A copy would restore the old size a second time, at the end of its own life.
  CRowCacheGuard(const CRowCacheGuard&) = delete;
  CRowCacheGuard& operator=(const CRowCacheGuard&) = delete;

 private:
  CMapWrap* m_map;
  int m_oldSize = -1;
};

std::mutex g_driverLock;  // guards g_drivers (a leaf)
// Built on first use, so a registration made during another file's static initialisation still
// finds the map constructed. The reference is unguarded: hold g_driverLock for as long as it is
// used.
std::map<std::string, SFormatDriver>& Drivers() {
  static std::map<std::string, SFormatDriver> drivers;
  return drivers;
}

}  // namespace

const char* GetExtFileEntryName(EExtFileEntry entry) {
  const int i = int(entry);
  // Count and values outside the enum give an empty string, never null.
  return (i >= 0 && i < int(EExtFileEntry::Count)) ? kEntryNames[i] : "";
}

// Tells only whether the pointer is set. Whether the plug-in can be entered is a separate
// question, which the transfers put to CQevOwner::CCall before they rely on this answer.
bool DriverExports(const SFormatDriver& driver, EExtFileEntry entry) {
  switch (entry) {
    case EExtFileEntry::LoadMapFile: return driver.LoadMapFile != nullptr;
    case EExtFileEntry::LoadMapFile2: return driver.LoadMapFile2 != nullptr;
    case EExtFileEntry::SaveMapFile: return driver.SaveMapFile != nullptr;
    case EExtFileEntry::SaveMapFile2: return driver.SaveMapFile2 != nullptr;
    case EExtFileEntry::LoadTileFile: return driver.LoadTileFile != nullptr;
    case EExtFileEntry::SaveTileFile: return driver.SaveTileFile != nullptr;
    default: return false;
  }
}

// ---- The drivers by plug-in name ----

void RegisterFormatDriver(const std::string& pluginName, const SFormatDriver& driver) {
  std::lock_guard lock(g_driverLock);
  // The stored copy shares the driver's owner, so the table keeps that owner object alive until
  // the name is replaced or erased.
  Drivers()[pluginName] = driver;
}

void UnregisterFormatDriver(const std::string& pluginName) {
  std::lock_guard lock(g_driverLock);
  // Copies already handed out by FindFormatDriver keep their own entry pointers and owner
  // reference. An unknown name is ignored.
  Drivers().erase(pluginName);
}

bool FindFormatDriver(const std::string& pluginName, SFormatDriver* driver) {
  std::lock_guard lock(g_driverLock);
  auto it = Drivers().find(pluginName);
  if (it == Drivers().end()) return false;
  // Copied while the lock is held, so a concurrent unregister cannot destroy the entry being read.
  // A null driver makes this a plain existence test.
  if (driver) *driver = it->second;
  return true;
}

// ---- Transfers --------------------------------------------------------------------

bool FormatLoadMapFile(const SFormatDriver& driver, CVar* mapVar, const char* fileName, int mapType, CVar* formatVar,
                       bool setFile, bool progress) {
  try {
    // The plug-in stays loaded while its entry runs (an unloaded one has no
    // entries to call).
    const CQevOwner::CCall inside(driver.owner.get());
    // The "2" entry is preferred because it also receives setFile; the plain one is the fallback.
    // Since inside is declared first, it is destroyed last, after the layer and variables used for
    // the call.
    const bool use2 = inside && DriverExports(driver, EExtFileEntry::LoadMapFile2);
    if (!use2 && !(inside && DriverExports(driver, EExtFileEntry::LoadMapFile))) {
      ReportError("CExtDLL::LoadMapFile error\r\n - NULL handle to DLL procedure");
      return false;
    }
    CMapWrap* map = nullptr;
    if (!CheckMapTransferArgs("LoadMapFile", mapVar, formatVar, &map)) return false;

    // The plug-in fills a fresh layer; the map takes its pixels only when
    // the load succeeded, so a failed load keeps what the map held.
    CMapWrap fresh;
    // The layer starts with the target's name and nominal type, so the plug-in sees the same ones
    // it would on the real map.
    fresh.SetMapName(map->GetMapName());
    fresh.SetNominalMapType(map->GetNominalMapType());
    CVar freshVar;
    freshVar.Create(VarID_map, mapVar->GetName(), &fresh);

    std::unique_ptr<CVar> progressVar = MakeProgressVar(progress);
    const bool ok = use2 ? driver.LoadMapFile2(&freshVar, fileName, mapType, formatVar, setFile, progressVar.get())
                         : driver.LoadMapFile(&freshVar, fileName, mapType, formatVar, progressVar.get());
    // fresh is a local object, so the variable gives it up here, before the result is examined,
    // and success and failure share the step.
    freshVar.DetachData();
    if (!ok) {
      // A failure returned by the plug-in is only logged here, whereas a failed save goes through
      // ReportErrorF.
      WriteLogStrF("CExtDLL::LoadMapFile error\r\n - call to DLL function '%s' failed",
                   use2 ? "LoadMapFile2" : "LoadMapFile");
      return false;
    }
    // A true result alone is not enough: the layer must hold a map before the old pixels are given
    // up.
    if (!fresh.IsInit()) {
      ReportError("CExtDLL::LoadMapFile error\r\n - plugin reported success but loaded no map");
      return false;
    }
    if (!map->AdoptPixels(fresh)) {
      ReportError("CExtDLL::LoadMapFile error\r\n - cannot take over the loaded map");
      return false;
    }
    // Whether the file held a scale is this load's, not an earlier one's.
    map->SetMapFlag(MAPFLAG_NoFileScale, fresh.GetMapFlag(MAPFLAG_NoFileScale));
    // Without setFile the map keeps its earlier file name, format and IsSaved flag, though its
    // pixels are new.
    if (setFile) {
      map->SetMapFlag(MAPFLAG_IsSaved, true);
      map->SetFormat(formatVar);
      map->SetFileName(fileName ? fileName : "");
    }
    map->SetMapFlag(MAPFLAG_IsReady, true);
    map->SetMapFlag(MAPFLAG_IsModified, false);
    return true;
  } catch (...) {
    ReportError("CExtDLL::LoadMapFile exception, skipping");
    return false;
  }
}

bool FormatSaveMapFile(const SFormatDriver& driver, CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile,
                       bool progress) {
  try {
    // The plug-in stays loaded while its entry runs (an unloaded one has no
    // entries to call).
    const CQevOwner::CCall inside(driver.owner.get());
    const bool use2 = inside && DriverExports(driver, EExtFileEntry::SaveMapFile2);
    if (!use2 && !(inside && DriverExports(driver, EExtFileEntry::SaveMapFile))) {
      ReportError("CExtDLL::SaveMapFile error\r\n - NULL handle to DLL procedure");
      return false;
    }
    CMapWrap* map = nullptr;
    if (!CheckMapTransferArgs("SaveMapFile", mapVar, formatVar, &map)) return false;

    std::unique_ptr<CVar> progressVar = MakeProgressVar(progress);
    bool ok;
    {
      // The inner scope puts the cache size back before the result is handled, and also when the
      // entry throws.
      CRowCacheGuard cache(map);
      ok = use2 ? driver.SaveMapFile2(mapVar, fileName, formatVar, setFile, progressVar.get())
                : driver.SaveMapFile(mapVar, fileName, formatVar, progressVar.get());
    }
    if (!ok) {
      ReportErrorF("CExtDLL::SaveMapFile error\r\n - call to DLL function '%s' failed",
                   use2 ? "SaveMapFile2" : "SaveMapFile");
      return false;
    }
    // Without setFile the map's state is untouched, so a modified map still counts as modified
    // after the save.
    if (setFile) {
      map->SetMapFlag(MAPFLAG_IsModified, false);
      map->SetMapFlag(MAPFLAG_IsSaved, true);
      map->SetFileName(fileName ? fileName : "");
      map->SetFormat(formatVar);
    }
    return true;
  } catch (...) {
    ReportError("CExtDLL::SaveMapFile exception, skipping");
    return false;
  }
}

// The save flag picks the entry, the call and the name used in messages. mapVar is only checked
// for null and passed on, and no map flags change here.
static bool TileTransfer(const SFormatDriver& driver, bool save, CVar* mapVar, MosaicTile* tile, const char* fileName,
                         CVar* formatVar) {
  // Set outside the try block so that the handler can still name the operation.
  const char* op = save ? "SaveTileFile" : "LoadTileFile";
  try {
    const CQevOwner::CCall inside(driver.owner.get());
    if (!inside || !DriverExports(driver, save ? EExtFileEntry::SaveTileFile : EExtFileEntry::LoadTileFile)) {
      ReportErrorF("CExtDLL::%s error\r\n - NULL handle to DLL procedure", op);
      return false;
    }
    if (!mapVar) {
      ReportErrorF("CExtDLL::%s error\r\n - invalid map var wrapper", op);
      return false;
    }
    if (!tile) {
      ReportErrorF("CExtDLL::%s error\r\n - invalid tile handle", op);
      return false;
    }
    if (!CheckFormatArg(op, formatVar)) return false;
    const bool ok = save ? driver.SaveTileFile(mapVar, tile, fileName, formatVar)
                         : driver.LoadTileFile(mapVar, tile, fileName, formatVar);
    if (!ok) {
      ReportErrorF("CExtDLL::%s error\r\n - call to DLL function '%s' failed", op, op);
      return false;
    }
    return true;
  } catch (...) {
    ReportErrorF("CExtDLL::%s exception, skipping", op);
    return false;
  }
}

bool FormatLoadTileFile(const SFormatDriver& driver, CVar* mapVar, MosaicTile* tile, const char* fileName,
                        CVar* formatVar) {
  return TileTransfer(driver, false, mapVar, tile, fileName, formatVar);
}

bool FormatSaveTileFile(const SFormatDriver& driver, CVar* mapVar, MosaicTile* tile, const char* fileName,
                        CVar* formatVar) {
  return TileTransfer(driver, true, mapVar, tile, fileName, formatVar);
}

}  // namespace vorn
