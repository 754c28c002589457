// The host API family tile: single tiles of a mosaic.
#include "extensions/hostapi/HostApiTile.h"

#include "core/Report.h"
#include "maps/MosaicMap.h"
#include "maps/SubMap.h"

namespace vorn {

namespace {

// The tile record of a handle and its mosaic; null for a null handle.
MosaicTile* Tile(QevHTile hTile) {
  // A record without a mosaic counts as no tile, since the entries go on to use tile->mosaic
  // without a further test.
  auto* tile = static_cast<MosaicTile*>(hTile);
  return tile && tile->mosaic ? tile : nullptr;
}

// Holds a tile in the cache for one scope (its lock count raised).
class CTileScope {
 public:
  explicit CTileScope(MosaicTile& tile)
      : m_mosaic(*tile.mosaic), m_x(tile.x), m_y(tile.y), m_held(m_mosaic.SetTileLock(m_x, m_y, true)) {}
  ~CTileScope() {
    // Gives back only the count this scope raised. Releasing after a failed lock would take away
    // one that a plug-in holds through tile.SetLock.
    if (m_held) m_mosaic.SetTileLock(m_x, m_y, false);
  }
  // A copy would lower the same lock count twice.
  CTileScope(const CTileScope&) = delete;
  CTileScope& operator=(const CTileScope&) = delete;
  // The tile's pixels while held; null otherwise.
  CSubMap* Pixels() const {
    CSubMap* buffer = nullptr;
    // Null covers both a tile that could not be held and one whose pixels could not be fetched, so
    // callers need a single test.
    return m_held && m_mosaic.GetTileHandleXY(m_x, m_y, &buffer) ? buffer : nullptr;
  }

 private:
  // Members are initialised in this order, and m_held comes last because its initialiser calls
  // SetTileLock with the three before it.
  CMosaicMap& m_mosaic;
  const int m_x, m_y;
  const bool m_held;
};

bool InsideTile(const MosaicTile& tile, int x, int y) {
  // With a side of 256, x = 255 passes while 256 and -1 do not. The full side counts for tiles at
  // the mosaic's edge too, so positions there beyond the map's border also pass.
  const int side = tile.mosaic->GetTileSize();
  return x >= 0 && y >= 0 && x < side && y < side;
}

}  // namespace

bool ExtFunc_tile_GetTileCoords(QevHVar hID, QevHTile hTile, int32_t* TileX, int32_t* TileY) {
  const MosaicTile* tile = Tile(hTile);
  if (!tile) return false;
  // Either pointer may be null when the caller wants one coordinate only.
  if (TileX) *TileX = tile->x;
  if (TileY) *TileY = tile->y;
  return true;
}

bool ExtFunc_tile_SetLock(QevHVar hID, QevHTile hTile, bool Lock) {
  MosaicTile* tile = Tile(hTile);
  if (!tile) return false;
  if (!tile->mosaic->SetTileLock(tile->x, tile->y, Lock)) {
    ReportError("ExtFunc_tile_SetLock error:\r\n - cannot set lock");
    return false;
  }
  return true;
}

void* ExtFunc_tile_GetDataPtr(QevHVar hID, QevHTile hTile) {
  MosaicTile* tile = Tile(hTile);
  if (!tile) return nullptr;
  CMosaicMap& mosaic = *tile->mosaic;
  // The pointer outlives this call, so a CTileScope would not do here: the lock has to be the
  // caller's and last as long as the pixels are used.
  if (mosaic.GetTileLockCount(tile->x, tile->y) <= 0) {
    ReportError("tile_GetDataPtr error:\r\n - tile must be locked");
    return nullptr;
  }
  CSubMap* buffer = nullptr;
  if (!mosaic.GetTileHandleXY(tile->x, tile->y, &buffer) || !buffer) {
    ReportError("ExtFunc_tile_GetDataPtr error:\r\n - cannot get mem map");
    return nullptr;
  }
  if (buffer->GetPixelCount() <= 0 || !buffer->GetDataPtr()) {
    ReportError("ExtFunc_tile_GetDataPtr error:\r\n - no pixels in tile");
    return nullptr;
  }
  return buffer->GetDataPtr();
}

bool ExtFunc_tile_GetPixel(QevHVar hID, QevHTile hTile, int32_t x, int32_t y, void* Dest) {
  MosaicTile* tile = Tile(hTile);
  if (!tile || !Dest || !InsideTile(*tile, x, y)) return false;
  // The scope brings its own lock, so no tile.SetLock is needed beforehand; a lock the caller
  // already holds stays counted.
  CTileScope held(*tile);
  CSubMap* pixels = held.Pixels();
  return pixels && pixels->GetPixelXY(x, y, Dest);
}

bool ExtFunc_tile_SetPixel(QevHVar hID, QevHTile hTile, int32_t x, int32_t y, const void* Src) {
  if (!Src) {
    ReportError("ExtFunc_tile_SetPixel error:\r\n - invalid handle to value");
    return false;
  }
  MosaicTile* tile = Tile(hTile);
  if (!tile) {
    ReportError("ExtFunc_tile_SetPixel error:\r\n - invalid tile handle");
    return false;
  }
  if (!InsideTile(*tile, x, y)) {
    ReportErrorF("ExtFunc_tile_SetPixel error:\r\n - pixel (%d, %d) lies outside the tile", x, y);
    return false;
  }
  // Lives until the return, so the tile is still held when it is marked as written below.
  CTileScope held(*tile);
  CSubMap* pixels = held.Pixels();
  if (!pixels) {
    ReportError("ExtFunc_tile_SetPixel error:\r\n - cannot retrieve mem map (invalid tile handle?)");
    return false;
  }
  if (!pixels->SetPixelXY(x, y, Src)) {
    ReportError("ExtFunc_tile_SetPixel error:\r\n - failed to set tile pixel");
    return false;
  }
  // Saved when the tile leaves the cache (a tile load clears the mark); the
  // mosaic's kept range is gone, as with any other write.
  tile->mosaic->MarkTileWritten(tile->x, tile->y);
  return true;
}

bool ExtFunc_tile_GetMinMaxAlt(QevHVar hID, QevHTile hTile, float* Min, float* Max) {
  MosaicTile* tile = Tile(hTile);
  // Unlike tile.GetTileCoords, this needs both result pointers.
  return tile && Min && Max && tile->mosaic->GetTileMinMaxAlt(tile->x, tile->y, Min, Max, true);
}

}  // namespace vorn
