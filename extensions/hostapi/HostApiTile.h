#pragma once
// The host API family tile (HostApiTile.cpp): one tile of a mosaic map,
// handed out by map.GetMosaicTile (a MosaicTile record, valid while the
// mosaic is open). The hID is not used. The mosaic guards its tile cache
// and lock counts itself; the entries add no lock of their own.
//
// A plug-in that works on tile data: tile.SetLock true, tile.GetDataPtr (or
// tile.GetPixel / tile.SetPixel), tile.SetLock false. A raw pointer is only
// given for a locked tile.
//
// Where an entry does more than pass its call on:
// - tile.GetPixel and tile.SetPixel take x, y inside the tile (0 <= x, y <
//   tile side; outside: false, nothing copied) and hold the tile in the
//   cache while they copy, so that it cannot be evicted under them.
// - tile.SetPixel marks the tile modified, so that the write is saved when
//   the tile leaves the cache (a format plug-in filling a tile it loads
//   leaves it unmodified: the load clears the mark).
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_TILE_HANDLERS(H) \
  H(tile_GetMinMaxAlt)                \
  H(tile_GetPixel) H(tile_SetPixel) H(tile_GetTileCoords) H(tile_SetLock) H(tile_GetDataPtr)

}  // namespace vorn
