/*
 * Checks a tile side against both inclusive limits and warns on refusal.
 */
#include "maps/TileSize.h"

#include "core/Report.h"

namespace vorn {

bool AcceptTileSize(int tileSize) {
  if (tileSize >= kMinTileSize && tileSize <= kMaxTileSize) return true;
  ShowNotification(kTileSizeRefused, MB_ICONWARNING);
  return false;
}

}  // namespace vorn
