// map.SplitToMosaic and map.CombineMosaic: a flat map layer into a mosaic
// and back, the new storage built beside the layer and swapped in whole.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/Report.h"
#include "extensions/hostapi/HostApiMap.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/SubMap.h"

namespace vorn {

namespace {

constexpr int kSplitSaveNow = 1;  // Flags bit 0 of the split

// Copies between a flat pixel array of the mosaic's size and its tiles, one
// tile at a time, each held in the cache while its rows are copied. Into
// the mosaic every tile is marked modified; out of it tiles never written
// (FREE) are skipped, as the flat array starts zeroed.
bool CopyTiles(CMosaicMap& mosaic, uint8_t* flat, bool toMosaic, const char* entry) {
  const int w = mosaic.GetWidth(), h = mosaic.GetHeight(), t = mosaic.GetTileSize();
  const size_t ps = size_t(PixelMemSizeOf(mosaic.GetMapType()));
  for (int ty = 0; ty < mosaic.GetTilesY(); ++ty)
    for (int tx = 0; tx < mosaic.GetTilesX(); ++tx) {
      if (!toMosaic && mosaic.GetTileState(tx + ty * mosaic.GetTilesX()) == MOSAIC_TILE_FREE) continue;
      if (!mosaic.SetTileLock(tx, ty, true)) {
        ReportErrorF("%s error:\r\n - cannot hold tile x%dy%d", entry, tx, ty);
        return false;
      }
      CSubMap* tile = nullptr;
      const bool held = mosaic.GetTileHandleXY(tx, ty, &tile) && tile && tile->GetDataPtr();
      if (held) {
        auto* tilePixels = static_cast<uint8_t*>(tile->GetDataPtr());
        const int x0 = tx * t, rows = std::min(t, h - ty * t);
        const size_t rowBytes = size_t(std::min(t, w - x0)) * ps;
        for (int ly = 0; ly < rows; ++ly) {
          uint8_t* inTile = tilePixels + size_t(ly) * size_t(t) * ps;
          uint8_t* inFlat = flat + (size_t(ty * t + ly) * size_t(w) + size_t(x0)) * ps;
          if (toMosaic)
            std::memcpy(inTile, inFlat, rowBytes);
          else
            std::memcpy(inFlat, inTile, rowBytes);
        }
        if (toMosaic) mosaic.MarkTileWritten(tx, ty);
      }
      mosaic.SetTileLock(tx, ty, false);
      if (!held) {
        ReportErrorF("%s error:\r\n - cannot get the pixels of tile x%dy%d", entry, tx, ty);
        return false;
      }
    }
  return true;
}

}  // namespace

bool SplitMapToMosaic(CMapWrap& map, const char* masterFile, int tileSize, int cacheTiles, int flags) {
  constexpr const char* kEntry = "ExtFunc_map_SplitToMosaic";
  auto fail = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", kEntry, why);
    return false;
  };
  if (!map.IsInit() || map.GetMosaicFlag()) return fail("map is not an initialised flat map");
  if (!masterFile || !*masterFile) return fail("invalid master file name");
  if (flags & ~kSplitSaveNow) return fail("invalid flags");
  // The map's own format when it can hold tiles, else the default one.
  CVar* format = map.GetFormat();
  const CFileConfig* config = format ? format->As<CFileConfig>() : nullptr;
  if (!config || !config->HasFlag(FFF_MOSAIC)) format = nullptr;

  CMapWrap mosaic;
  mosaic.SetMapName(map.GetMapName());
  {
    CMapBusyFlag busy(&map);
    if (!busy.IsTaken()) return fail("map is busy");
    CMosaicMap* tiles = nullptr;
    if (!mosaic.InitMosaic(map.GetWidth(), map.GetHeight(), tileSize, map.GetMapType(), map.GetMapName().c_str(),
                           masterFile, format, map.GetHorizScale(), map.GetWrapFlag(), true) ||
        !mosaic.GetMosaicMap(&tiles))
      return fail("cannot initialise mosaic");
    if (cacheTiles > 0 && !mosaic.SetMosaicCacheSize(cacheTiles)) return fail("cannot set tile cache size");
    if (!CopyTiles(*tiles, static_cast<uint8_t*>(map.GetDataPtr()), true, kEntry)) return false;
    if ((flags & kSplitSaveNow) && !mosaic.SaveMosaic(true)) return fail("cannot save mosaic");
  }
  const std::string master = mosaic.GetFileName();
  if (!map.AdoptPixels(mosaic)) return fail("cannot replace the map's pixels");
  map.SetFileName(master);
  map.SetMapFlag(MAPFLAG_IsReady, true);
  map.SetMapFlag(MAPFLAG_IsMosaic, true);
  map.SetMapFlag(MAPFLAG_IsSaved, (flags & kSplitSaveNow) != 0);
  map.SetMapFlag(MAPFLAG_IsModified, (flags & kSplitSaveNow) == 0);
  return true;
}

bool CombineMosaicMap(CMapWrap& map) {
  constexpr const char* kEntry = "ExtFunc_map_CombineMosaic";
  auto fail = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", kEntry, why);
    return false;
  };
  CMosaicMap* tiles = nullptr;
  if (!map.IsInit() || !map.GetMosaicMap(&tiles)) return fail("map is not an initialised mosaic");
  CMapWrap flat;
  {
    CMapBusyFlag busy(&map);
    if (!busy.IsTaken()) return fail("map is busy");
    if (!flat.InitMap(map.GetWidth(), map.GetHeight(), map.GetMapType(), map.GetHorizScale(), map.GetWrapFlag()))
      return fail("cannot initialise flat map");
    if (!CopyTiles(*tiles, static_cast<uint8_t*>(flat.GetDataPtr()), false, kEntry)) return false;
  }
  if (!map.AdoptPixels(flat)) return fail("cannot replace the map's pixels");
  map.SetFileName("");
  map.SetMapFlag(MAPFLAG_IsReady, true);
  map.SetMapFlag(MAPFLAG_IsMosaic, false);
  map.SetMapFlag(MAPFLAG_IsSaved, false);
  map.SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

}  // namespace vorn
