#include "extensions/ExtDLL.h"

#include <memory>

#include "core/Report.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapWrap.h"
#include "maps/SettingsTree.h"

namespace vorn {

namespace {

constexpr const char* kEntryNames[] = {"ExtLoadMapFile", "ExtLoadMapFile2", "ExtSaveMapFile",
                                       "ExtSaveMapFile2", "ExtLoadTileFile", "ExtSaveTileFile"};
static_assert(std::size(kEntryNames) == size_t(EExtFileEntry::Count));

// The unnamed progress box handed to a plug-in, or none when the caller did
// not ask for one (or the type cannot be made here); deleted on every path.
std::unique_ptr<CVar> MakeProgressVar(bool progress) {
  if (!progress) return nullptr;
  auto var = std::make_unique<CVar>();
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
  explicit CRowCacheGuard(CMapWrap* map) : m_map(map) {
    if (!map->GetMosaicFlag()) return;
    const int cache = map->GetMosaicCacheSize();
    if (cache >= 0 && cache < map->GetMosaicTilesX() &&
        map->SetMosaicCacheSize(map->GetMosaicTilesX()))
      m_oldSize = cache;
  }
  ~CRowCacheGuard() {
    if (m_oldSize >= 0) m_map->SetMosaicCacheSize(m_oldSize);
  }
  CRowCacheGuard(const CRowCacheGuard&) = delete;
  CRowCacheGuard& operator=(const CRowCacheGuard&) = delete;

 private:
  CMapWrap* m_map;
  int m_oldSize = -1;
};

}  // namespace

const char* GetExtFileEntryName(EExtFileEntry entry) {
  const int i = int(entry);
  return (i >= 0 && i < int(EExtFileEntry::Count)) ? kEntryNames[i] : "";
}

CExtDLL::CExtDLL() = default;
CExtDLL::~CExtDLL() = default;

// ---- Default entry calls: the bound exports ------------------------------------

bool CExtDLL::ExportsEntry(EExtFileEntry entry) const {
  switch (entry) {
    case EExtFileEntry::LoadMapFile: return m_fileProcs.LoadMapFile != nullptr;
    case EExtFileEntry::LoadMapFile2: return m_fileProcs.LoadMapFile2 != nullptr;
    case EExtFileEntry::SaveMapFile: return m_fileProcs.SaveMapFile != nullptr;
    case EExtFileEntry::SaveMapFile2: return m_fileProcs.SaveMapFile2 != nullptr;
    case EExtFileEntry::LoadTileFile: return m_fileProcs.LoadTileFile != nullptr;
    case EExtFileEntry::SaveTileFile: return m_fileProcs.SaveTileFile != nullptr;
    default: return false;
  }
}

bool CExtDLL::ExtLoadMapFile(CVar* hMap, const char* fileName, int mapType, CVar* hFormat,
                             CVar* hProgress) {
  return m_fileProcs.LoadMapFile &&
         m_fileProcs.LoadMapFile(hMap, fileName, mapType, hFormat, hProgress);
}
bool CExtDLL::ExtLoadMapFile2(CVar* hMap, const char* fileName, int mapType, CVar* hFormat,
                              bool setFile, CVar* hProgress) {
  return m_fileProcs.LoadMapFile2 &&
         m_fileProcs.LoadMapFile2(hMap, fileName, mapType, hFormat, setFile, hProgress);
}
bool CExtDLL::ExtSaveMapFile(CVar* hMap, const char* fileName, CVar* hFormat, CVar* hProgress) {
  return m_fileProcs.SaveMapFile && m_fileProcs.SaveMapFile(hMap, fileName, hFormat, hProgress);
}
bool CExtDLL::ExtSaveMapFile2(CVar* hMap, const char* fileName, CVar* hFormat, bool setFile,
                              CVar* hProgress) {
  return m_fileProcs.SaveMapFile2 &&
         m_fileProcs.SaveMapFile2(hMap, fileName, hFormat, setFile, hProgress);
}
bool CExtDLL::ExtLoadTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName,
                              CVar* hFormat) {
  return m_fileProcs.LoadTileFile && m_fileProcs.LoadTileFile(hMap, hTile, fileName, hFormat);
}
bool CExtDLL::ExtSaveTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName,
                              CVar* hFormat) {
  return m_fileProcs.SaveTileFile && m_fileProcs.SaveTileFile(hMap, hTile, fileName, hFormat);
}

// ---- Host side --------------------------------------------------------------------

bool CExtDLL::LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar,
                          bool setFile, bool progress) {
  try {
    const bool use2 = ExportsEntry(EExtFileEntry::LoadMapFile2);
    if (!use2 && !ExportsEntry(EExtFileEntry::LoadMapFile)) {
      ReportError("CExtDLL::LoadMapFile error\r\n - NULL handle to DLL procedure");
      return false;
    }
    CMapWrap* map = nullptr;
    if (!CheckMapTransferArgs("LoadMapFile", mapVar, formatVar, &map)) return false;

    // The plug-in fills a fresh layer; the map takes its pixels only when
    // the load succeeded, so a failed load keeps what the map held.
    CMapWrap fresh;
    fresh.SetMapName(map->GetMapName());
    fresh.SetNominalMapType(map->GetNominalMapType());
    CVar freshVar;
    freshVar.Create(VarID_map, mapVar->GetName(), &fresh);

    std::unique_ptr<CVar> progressVar = MakeProgressVar(progress);
    const bool ok = use2 ? ExtLoadMapFile2(&freshVar, fileName, mapType, formatVar, setFile,
                                           progressVar.get())
                         : ExtLoadMapFile(&freshVar, fileName, mapType, formatVar,
                                          progressVar.get());
    freshVar.DetachData();
    if (!ok) {
      WriteLogStrF("CExtDLL::LoadMapFile error\r\n - call to DLL function '%s' failed",
                   use2 ? "LoadMapFile2" : "LoadMapFile");
      return false;
    }
    if (!fresh.IsInit()) {
      ReportError("CExtDLL::LoadMapFile error\r\n - plugin reported success but loaded no map");
      return false;
    }
    if (!map->AdoptPixels(fresh)) {
      ReportError("CExtDLL::LoadMapFile error\r\n - cannot take over the loaded map");
      return false;
    }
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

bool CExtDLL::SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile,
                          bool progress) {
  try {
    const bool use2 = ExportsEntry(EExtFileEntry::SaveMapFile2);
    if (!use2 && !ExportsEntry(EExtFileEntry::SaveMapFile)) {
      ReportError("CExtDLL::SaveMapFile error\r\n - NULL handle to DLL procedure");
      return false;
    }
    CMapWrap* map = nullptr;
    if (!CheckMapTransferArgs("SaveMapFile", mapVar, formatVar, &map)) return false;

    std::unique_ptr<CVar> progressVar = MakeProgressVar(progress);
    bool ok;
    {
      CRowCacheGuard cache(map);
      ok = use2 ? ExtSaveMapFile2(mapVar, fileName, formatVar, setFile, progressVar.get())
                : ExtSaveMapFile(mapVar, fileName, formatVar, progressVar.get());
    }
    if (!ok) {
      ReportErrorF("CExtDLL::SaveMapFile error\r\n - call to DLL function '%s' failed",
                   use2 ? "SaveMapFile2" : "SaveMapFile");
      return false;
    }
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

bool CExtDLL::TileTransfer(bool save, CVar* mapVar, MosaicTile* tile, const char* fileName,
                           CVar* formatVar) {
  const char* op = save ? "SaveTileFile" : "LoadTileFile";
  try {
    if (!ExportsEntry(save ? EExtFileEntry::SaveTileFile : EExtFileEntry::LoadTileFile)) {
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
    const bool ok = save ? ExtSaveTileFile(mapVar, tile, fileName, formatVar)
                         : ExtLoadTileFile(mapVar, tile, fileName, formatVar);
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

bool CExtDLL::LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName,
                           CVar* formatVar) {
  return TileTransfer(false, mapVar, tile, fileName, formatVar);
}

bool CExtDLL::SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName,
                           CVar* formatVar) {
  return TileTransfer(true, mapVar, tile, fileName, formatVar);
}

// ---- Lookup and registration ----------------------------------------------------

bool GetDllHandleByName(const char* name, CExtDLL** ppDll) {
  if (!name || !*name || !ppDll) {
    ReportError("CExtManager::GetDllHandle error:\r\n - invalid module name");
    return false;
  }
  CSettingsTreeAccess tree;
  CVarList* handles = tree ? tree->FindData<CVarList>("Extensions.DllHandles") : nullptr;
  if (!handles) {
    ReportError("CExtManager::GetDllHandle error:\r\n - cannot get DLL list");
    return false;
  }
  const int i = handles->FindItemA(name);
  CExtDLL* dll = i >= 0 ? static_cast<CExtDLL*>(
                              handles->At(i)->IsType(VarID_ExtDLL) ? handles->At(i)->GetDataPtr()
                                                                   : nullptr)
                        : nullptr;
  if (!dll) {
    ReportError("CExtManager::GetDllHandle error:\r\n - Cannot create DLL handle");
    return false;
  }
  *ppDll = dll;
  return true;
}

bool RegisterExtDllVarType() {
  VarTypeHooks hooks = VarTypeHooksFor<CExtDLL>();
  return VARFAC_RegisterType(VarID_ExtDLL, "ExtDLL", hooks);
}

}  // namespace vorn
