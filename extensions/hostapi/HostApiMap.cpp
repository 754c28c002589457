// The host API family map: map layers, their pixels, sizes, flags, formats,
// files and mip-maps.
#include "extensions/hostapi/HostApiMap.h"

#include <cmath>
#include <string>

#include "core/Report.h"
#include "core/VarList.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostTree.h"
#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/MosaicMap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// Null for a handle that holds no map layer, so the entries below need only this one test before
// they use the map.
CMapWrap* Map(QevHVar hMap) { return HData<CMapWrap>(hMap); }

// A design map's range bound: truncated toward zero and held within 16 bits
// (the low 16 bits alone would turn 40000 into -25536). False for NaN.
bool DesignAlt(float value, int16_t& out) {
  // NaN must go first: it fails both comparisons of the clamp below and would reach the integer
  // cast, whose result is then undefined.
  if (std::isnan(value)) return false;
  const double v = std::trunc(double(value));
  // The clamp comes before the cast, since a value outside 16 bits may not be relied on
  // afterwards. Examples: -3.7 gives -3, 40000 gives 32767, and an infinity gives the bound on its
  // side.
  out = int16_t(v < -32768.0 ? -32768.0 : v > 32767.0 ? 32767.0 : v);
  return true;
}

}  // namespace

CVar* ProjectMapVar(const char* name, bool needValue) {
  if (!name || !*name) return nullptr;
  CHostTree tree;
  // A tree without a root or without the map list is treated like an unknown name: the result is
  // null and no message is written.
  const CVarList* maps = tree.Root() ? tree.Root()->FindData<CVarList>(kProjectMapListPath) : nullptr;
  CVar* var = maps ? maps->Find(name) : nullptr;
  // map.GetMap passes needValue as false, so a plug-in may receive a variable that has no map
  // layer yet. Entries that go through Map() then answer with their failure value.
  if (!var || !var->IsType(VarID_map) || (needValue && !var->GetDataPtr())) return nullptr;
  return var;
}

// ---- Finding, creating, freeing ------------------------------------------------

QevHVar ExtFunc_map_GetMap(QevHVar hID, const char* MapName) { return ProjectMapVar(MapName, false); }

bool ExtFunc_map_Init(QevHVar hID, QevHVar hMap, int32_t nx, int32_t ny, int32_t MapType, float HorizScale,
                      bool WrapFlag) {
  const CVar* var = HVar(hMap);
  // The type is tested apart from Map(), which would give null for a wrong type without saying
  // why. A variable of the right type that lacks a value passes this test and fails below without
  // a message from here.
  if (!var || !var->IsType(VarID_map)) {
    ReportError("ExtFunc_map_Init error:\r\n - variable is not a map");
    return false;
  }
  CMapWrap* map = Map(hMap);
  return map && map->InitMap(nx, ny, MapType, HorizScale, WrapFlag);
}

// ---- Entries on the map alone ------------------------------------------------------

// (entry, result type, failure value, result from `map`): the entries that
// take only the map handle and answer from the map layer.
#define VORN_MAP_ONLY_ENTRIES(X)                                                    \
  X(map_Free, bool, false, map->FreeMap(false))                                     \
  X(map_GetPixelSize, int32_t, 0, map->GetPixelSize())                              \
  X(map_GetMapType, int32_t, 0, map->GetMapType())                                  \
  X(map_GetWrapFlag, bool, false, map->GetWrapFlag())                               \
  X(map_GetBusyFlag, bool, false, map->GetBusyFlag())                               \
  X(map_GetWidth, int32_t, 0, map->GetWidth())                                      \
  X(map_GetHeight, int32_t, 0, map->GetHeight())                                    \
  X(map_GetHorizScale, float, 0.0f, map->GetHorizScale())                           \
  X(map_GetMosaicFlag, bool, false, map->GetMosaicFlag())                           \
  X(map_GetMosaicTileSize, int32_t, 0, map->GetMosaicTileSize())                    \
  X(map_GetMosaicTilesX, int32_t, 0, map->GetMosaicTilesX())                        \
  X(map_GetMosaicTilesY, int32_t, 0, map->GetMosaicTilesY())                        \
  X(map_GetSettingsList, QevHVar, nullptr, map->GetSettingsVar())                   \
  X(map_GetFormat, QevHVar, nullptr, map->GetFormat())                              \
  X(map_GetDataPtr, void*, nullptr, map->GetDataPtr())                              \
  X(map_SaveMosaic, bool, false, map->SaveMosaic(true))                             \
  X(map_CombineMosaic, bool, false, CombineMosaicMap(*map))                         \
  X(map_ClearMipmaps, bool, false, mxMip_FreeMipMaps(map))                          \
  X(map_GetMipmapResStep, int32_t, 0, map->GetMipMapFlag() ? map->GetMipStep() : 0) \
  X(map_GetMipmapMaxLevel, int32_t, 0, map->GetMipMapFlag() ? map->GetMipMaxLevel() : 0)

// Makes one entry from one row of the table. The row's result expression uses the local name map,
// so that name must stay as it is; it is evaluated only when the handle gave a map. The cast
// brings it to the entry's result type.
#define VORN_MAP_ONLY_ENTRY(id, ret, fail, result) \
  ret ExtFunc_##id(QevHVar hID, QevHVar hMap) {    \
    CMapWrap* map = Map(hMap);                     \
    return map ? static_cast<ret>(result) : fail;  \
  }
// The row for map_GetWidth, for example, becomes ExtFunc_map_GetWidth, which gives the width, or 0
// without a map. For the two mip-map rows 0 also means that the map's mip-map flag is clear. A new
// row needs its name in VORN_HOSTAPI_MAP_HANDLERS as well.
VORN_MAP_ONLY_ENTRIES(VORN_MAP_ONLY_ENTRY)
#undef VORN_MAP_ONLY_ENTRY
#undef VORN_MAP_ONLY_ENTRIES

// ---- Attributes ------------------------------------------------------------------

bool ExtFunc_map_SetWrapFlag(QevHVar hID, QevHVar hMap, bool WrapFlag) {
  CMapWrap* map = Map(hMap);
  if (!map) return false;
  // The setter's outcome is not looked at, so true says only that the handle gave a map; the same
  // holds for map.SetHorizScale.
  map->SetWrapFlag(WrapFlag);
  return true;
}

bool ExtFunc_map_SetBusyFlag(QevHVar hID, QevHVar hMap, bool Busy) {
  CMapWrap* map = Map(hMap);
  // Here the map layer's own answer is passed on, so false can also mean that the layer did not
  // accept the change.
  return map && map->SetBusyFlag(Busy);
}

bool ExtFunc_map_SetHorizScale(QevHVar hID, QevHVar hMap, float Scale) {
  CMapWrap* map = Map(hMap);
  if (!map) return false;
  map->SetHorizScale(Scale);
  return true;
}

bool ExtFunc_map_GetFlag(QevHVar hID, QevHVar hMap, int32_t FlagID) {
  const CMapWrap* map = Map(hMap);
  return map && map->GetMapFlag(FlagID);
}

bool ExtFunc_map_SetFlag(QevHVar hID, QevHVar hMap, int32_t FlagID, bool Value) {
  CMapWrap* map = Map(hMap);
  return map && map->SetMapFlag(FlagID, Value);
}

const char* ExtFunc_map_GetFilename(QevHVar hID, QevHVar hMap) {
  const CMapWrap* map = Map(hMap);
  // A file name is given only for a map flagged as saved or as a mosaic; any other map gives null,
  // whatever name it may carry.
  if (!map || !(map->GetMapFlag(MAPFLAG_IsSaved) || map->GetMapFlag(MAPFLAG_IsMosaic))) return nullptr;
  return map->GetFileName().c_str();
}

bool ExtFunc_map_GetNameInProject(QevHVar hID, QevHVar hMap, QevHVar hStr) {
  const CMapWrap* map = Map(hMap);
  std::string* out = HData<std::string>(hStr);
  if (!map || !out) return false;
  CHostTree tree;
  const CVarList* maps = tree.Root() ? tree.Root()->FindData<CVarList>(kProjectMapListPath) : nullptr;
  if (!maps) return false;
  // A reverse lookup by identity: the address of each item's map layer is compared, not its
  // contents, so an equal copy does not match. Items without a layer give null and cannot match,
  // as map is not null here. The string is written only on a match.
  for (const CVar* item : *maps)
    if (item->As<CMapWrap>() == map) {
      *out = item->GetName();
      return true;
    }
  return false;
}

bool ExtFunc_map_SetFormat(QevHVar hID, QevHVar hMap, QevHVar hFormat) {
  CMapWrap* map = Map(hMap);
  const CVar* format = HVar(hFormat);
  // A null format is refused, so this entry cannot be used to take a map's format away.
  return map && format && format->IsType(VarID_FileConfig) && map->SetFormat(format);
}

// ---- Pixels --------------------------------------------------------------------------

bool ExtFunc_map_GetPixel(QevHVar hID, QevHVar hMap, int32_t x, int32_t y, void* Dest) {
  // Dest is untyped and comes without a size; the caller must provide map.GetPixelSize bytes, and
  // for map.SetPixel as many to read from.
  if (!Dest) return false;
  CMapWrap* map = Map(hMap);
  return map && map->GetPixel(x, y, Dest);
}

bool ExtFunc_map_SetPixel(QevHVar hID, QevHVar hMap, int32_t x, int32_t y, const void* Src) {
  if (!Src) return false;
  CMapWrap* map = Map(hMap);
  return map && map->SetPixel(x, y, Src);
}

bool ExtFunc_map_LinInterp(QevHVar hID, QevHVar hMap, double x, double y, void* Dest) {
  CMapWrap* map = Map(hMap);
  // Unlike map.GetPixel this takes fractional coordinates, and the work is done by the free
  // function LinInterp on the map itself.
  return map && Dest && LinInterp(*map, x, y, Dest);
}

// ---- Altitude range --------------------------------------------------------------------

bool ExtFunc_map_GetMinMaxAlt(QevHVar hID, QevHVar hMap, float* Min, float* Max) {
  CMapWrap* map = Map(hMap);
  if (!map) return false;
  switch (map->GetMapType()) {
    // A design map gives its range as 16-bit integers, so it is read into locals of that type and
    // then widened; a float holds every such value exactly. Min and Max may each be null, and
    // neither is written on failure.
    case MAPTYPE_DM: {
      int16_t mn = 0, mx = 0;
      if (!map->GetMinMaxAlt(mn, mx)) return false;
      if (Min) *Min = mn;
      if (Max) *Max = mx;
      return true;
    }
    case MAPTYPE_HF:
    // These two types have float bounds, so the caller's pointers go straight to the untyped
    // overload. MAPTYPE_WM can only be read: map.SetMinMaxAlt refuses it.
    case MAPTYPE_WM: return map->GetMinMaxAlt(static_cast<void*>(Min), static_cast<void*>(Max));
    default: return false;
  }
}

bool ExtFunc_map_SetMinMaxAlt(QevHVar hID, QevHVar hMap, const float* Min, const float* Max) {
  CMapWrap* map = Map(hMap);
  // Both bounds are required here, whereas map.GetMinMaxAlt lets a design map's caller leave
  // either out.
  if (!map || !Min || !Max) return false;
  switch (map->GetMapType()) {
    case MAPTYPE_DM: {
      int16_t mn = 0, mx = 0;
      // Both bounds are converted before the map is called, so a NaN in either one leaves the
      // stored range alone. The bounds -3.7 and 40000 are stored as -3 and 32767.
      return DesignAlt(*Min, mn) && DesignAlt(*Max, mx) && map->SetMinMaxAlt(&mn, &mx);
    }
    case MAPTYPE_HF: return map->SetMinMaxAlt(Min, Max);
    default: return false;
  }
}

// ---- Files (through the project) -----------------------------------------------------------

bool ExtFunc_map_SaveFile(QevHVar hID, QevHVar hMap, const char* FileName, QevHVar hFormat, int32_t Arg4,
                          int32_t Arg5) {
  CMapWrap* map = Map(hMap);
  CMapGroup* project = GetMapGroup();
  // The two integer arguments are plain switches: any value other than 0, negative ones included,
  // counts as true.
  return map && project && project->SaveMapFile3(map, FileName, HVar(hFormat), Arg4 != 0, Arg5 != 0);
}

bool ExtFunc_map_LoadFile(QevHVar hID, QevHVar hMap, const char* FileName, int32_t MapType, QevHVar hFormat,
                          int32_t Arg5, int32_t Arg6) {
  CMapWrap* map = Map(hMap);
  CMapGroup* project = GetMapGroup();
  return map && project && project->LoadMapFile2(map, FileName, MapType, HVar(hFormat), Arg5 != 0, Arg6 != 0);
}

bool ExtFunc_map_ExportMap(QevHVar hID, QevHVar hMap, const char* FileName, QevHVar hFormat, int32_t nx, int32_t ny) {
  CMapWrap* map = Map(hMap);
  CMapGroup* project = GetMapGroup();
  return map && project && project->ExportMap(map, FileName, HVar(hFormat), nx, ny);
}

bool ExtFunc_map_ExportMosaic(QevHVar hID, QevHVar hMap, const char* FileName, QevHVar hFormat, int32_t nx, int32_t ny,
                              int32_t TileSize, const char* MapName) {
  CMapWrap* map = Map(hMap);
  CMapGroup* project = GetMapGroup();
  // The order changes on the way: the project takes MapName and TileSize before nx and ny, the
  // entry after them. The three sizes are all integers, so a mix-up would compile without
  // complaint.
  return map && project && project->ExportMosaic(map, FileName, HVar(hFormat), MapName, TileSize, nx, ny);
}

// ---- Mosaics -----------------------------------------------------------------------------

bool ExtFunc_map_InitMosaic(QevHVar hID, QevHVar hMap, int32_t nx, int32_t ny, int32_t MapType, float HorizScale,
                            bool WrapFlag, const char* FileName, int32_t TileSize, QevHVar hFormat,
                            const char* MapName) {
  CVar* var = HVar(hMap);
  if (!var || !var->IsType(VarID_map)) {
    ReportError("ExtFunc_map_InitMosaic error:\r\n - variable is not a map");
    return false;
  }
  CVar* format = HVar(hFormat);
  // The format is mandatory, and each precondition has its own message, so the log shows which
  // handle was wrong.
  if (!format || !format->IsType(VarID_FileConfig)) {
    ReportError("ExtFunc_map_InitMosaic error:\r\n - file config is invalid");
    return false;
  }
  CMapWrap* map = var->As<CMapWrap>();
  if (!map) {
    ReportError("ExtFunc_map_InitMosaic error:\r\n - cannot get map data");
    return false;
  }
  // TileSize moves ahead of MapType, and MapName ahead of FileName, compared with the entry's own
  // order. The last argument is fixed to true; a plug-in has no say in it.
  return map->InitMosaic(nx, ny, TileSize, MapType, MapName, FileName, format, HorizScale, WrapFlag, true);
}

bool ExtFunc_map_LoadMosaic(QevHVar hID, QevHVar hMap, const char* FileName) {
  CMapWrap* map = Map(hMap);
  return map && map->LoadMosaic(FileName);
}

bool ExtFunc_map_SaveMosaicAs(QevHVar hID, QevHVar hMap, const char* FileName) {
  CMapWrap* map = Map(hMap);
  return map && map->SaveMosaicAs(FileName);
}

bool ExtFunc_map_SplitToMosaic(QevHVar hID, QevHVar hMap, const char* Arg2, int32_t Arg3, int32_t Arg4, int32_t Arg5) {
  CMapWrap* map = Map(hMap);
  // Arg2 to Arg5 are, in this order, the MasterFile, TileSize, CacheTiles and Flags described in
  // the header.
  return map && SplitMapToMosaic(*map, Arg2, Arg3, Arg4, Arg5);
}

QevHTile ExtFunc_map_GetMosaicTile(QevHVar hID, QevHVar hMap, int32_t TileX, int32_t TileY) {
  CMapWrap* map = Map(hMap);
  CMosaicMap* mosaic = nullptr;
  // A map that yields no mosaic ends here with null, so the pointer is used only after it was set.
  if (!map || !map->GetMosaicMap(&mosaic)) return nullptr;
  return mosaic->GetTilePtrXY(TileX, TileY);
}

// ---- Mip-maps --------------------------------------------------------------------------------

bool ExtFunc_map_GenMipmaps(QevHVar hID, QevHVar hMap, int32_t ResStep, int32_t MaxLevel) {
  // The short form differs only in its fixed block size of 512, so a change to the generation
  // belongs in map.GenMipmaps2.
  return ExtFunc_map_GenMipmaps2(hID, hMap, ResStep, MaxLevel, 512);
}

bool ExtFunc_map_GenMipmaps2(QevHVar hID, QevHVar hMap, int32_t ResStep, int32_t MaxLevel, int32_t BlockSize) {
  CMapWrap* map = Map(hMap);
  return map && mxMip_GenMipMaps(map, ResStep, MaxLevel, BlockSize, false);
}

QevHVar ExtFunc_map_GetMipmapLevel(QevHVar hID, QevHVar hMap, int32_t SkipSize) {
  CMapWrap* map = Map(hMap);
  CVar* level = nullptr;
  // A level that cannot be given results in null, the same as a bad map handle.
  if (!map || !mxMip_GetMipMapVar(map, SkipSize, &level, false)) return nullptr;
  return level;
}

}  // namespace vorn
