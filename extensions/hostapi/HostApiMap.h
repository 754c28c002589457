#pragma once
// The host API family map (HostApiMap.cpp, HostApiMosaic.cpp): project maps
// by name, pixels, sizes, flags, scales, formats, files, mosaics and
// mip-maps of a map layer (a variable of type 60 holding a CMapWrap). A
// handle that is null, of another type or without a value gives the entry's
// failure value; the map layer, the mosaic and the project report their own
// messages underneath. No entry takes a lock: a plug-in that writes a map
// marks it busy first (map.SetBusyFlag), as the calculations do.
//
// Where an entry does more than pass its call on:
// - map.GetMinMaxAlt and map.SetMinMaxAlt give the map layer's result
//   (true only when the range was read or stored). SetMinMaxAlt truncates a
//   design map's range toward zero and clamps it to -32768..32767.
// - map.SaveFile, LoadFile, ExportMap and ExportMosaic need the project.
//
// map.SplitToMosaic (hMap, MasterFile, TileSize, CacheTiles, Flags) turns an
// initialised flat map into a mosaic:
//   MasterFile  the mosaic's master file; the name up to the first dot of
//               its file part, then ".mmf" (as map.InitMosaic)
//   TileSize    the tile side in pixels (the mosaic's own limits apply)
//   CacheTiles  the tile cache in tiles (at least 2); 0 or less keeps the
//               mosaic's own
//   Flags       bit 0: write every tile and the master file at once and
//               release the tiles from memory (map flag IsSaved then set);
//               other bits must be 0
// The tiles take the map's own format when it can hold tiles, else the
// default format of the map's name and type. map.CombineMosaic (hMap) turns
// an initialised mosaic into a flat map (files on disk stay as they are).
// Both build the new storage beside the map and swap it in only when it is
// complete: a failure leaves the map as it was. Both keep the map's
// settings, set or clear the map flag IsMosaic, mark the map modified, and
// refuse a busy map.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_MAP_HANDLERS(H)                                                                                   \
  H(map_GetMap)                                                                                                        \
  H(map_Init)                                                                                                          \
  H(map_Free) H(map_GetPixelSize) H(map_GetMapType) H(map_GetWrapFlag) H(map_SetWrapFlag) H(map_GetBusyFlag)           \
      H(map_SetBusyFlag) H(map_GetWidth) H(map_GetHeight) H(map_GetPixel) H(map_SetPixel) H(map_GetHorizScale)         \
          H(map_SetHorizScale) H(map_GetMinMaxAlt) H(map_SetMinMaxAlt) H(map_GetMosaicFlag) H(map_GetMosaicTileSize)   \
              H(map_GetMosaicTilesX) H(map_GetMosaicTilesY) H(map_GetFlag) H(map_SetFlag) H(map_GetSettingsList)       \
                  H(map_SaveFile) H(map_LoadFile) H(map_GetNameInProject) H(map_InitMosaic) H(map_LoadMosaic)          \
                      H(map_SaveMosaic) H(map_GetFormat) H(map_SetFormat) H(map_GetFilename) H(map_SplitToMosaic)      \
                          H(map_CombineMosaic) H(map_SaveMosaicAs) H(map_ExportMap) H(map_ExportMosaic)                \
                              H(map_GetDataPtr) H(map_LinInterp) H(map_GetMosaicTile) H(map_GenMipmaps)                \
                                  H(map_GenMipmaps2) H(map_ClearMipmaps) H(map_GetMipmapLevel) H(map_GetMipmapResStep) \
                                      H(map_GetMipmapMaxLevel)

class CMapWrap;
class CVar;

// The variable of a project map by short name ("HF"): an item of type 60 of
// "Fennmark.mem.shared.project.maps", with a value when needValue is set;
// null otherwise (a null or empty name included).
CVar* ProjectMapVar(const char* name, bool needValue);

// The split and combine behind map.SplitToMosaic and map.CombineMosaic
// (values as above); they report their own messages.
bool SplitMapToMosaic(CMapWrap& map, const char* masterFile, int tileSize, int cacheTiles, int flags);
bool CombineMosaicMap(CMapWrap& map);

}  // namespace vorn
