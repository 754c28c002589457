/*
 * Steps the ratio and tile size of a derived map through powers of two, formats the resulting size
 * for display and refuses sizes above the limits. Both size methods work from EffectiveRatio.
 */
#include "wizard/WizardResTile.h"

#include <algorithm>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "platform/MsgBox.h"

namespace vorn {

// From 300, up gives 512 and down gives 256; from 512, up gives 1024 and down 256. The 64-bit p
// keeps the doubling from overflowing.
int StepPow2(int value, int delta) {
  long long p = 1;
  if (delta <= 0) {
    while (p <= value) p <<= 1;
    return static_cast<int>(std::min<long long>(p, 1 << 30));
  }
  while (p * 2 < value) p <<= 1;
  return static_cast<int>(p);
}

void SResTile::StepRatio(int delta) { ratio = std::clamp(StepPow2(ratio, delta), 1, 32); }
void SResTile::StepTile(int delta, int maxTile) { tileSize = std::clamp(StepPow2(tileSize, delta), 64, maxTile); }

bool SResTile::SizeTexts(std::string& pixels, std::string& tiles) const {
  pixels.clear();
  tiles.clear();
  const int r = EffectiveRatio();
  if (r < 1 || r > 32 || (hiRes && (ratio < 1 || ratio > 32))) {
    pixels = "<- illegal value";
    return false;
  }
  if (mosaic && tileSize < 1) {
    tiles = "<- illegal value";
    return false;
  }
  if (!srcKnown) return true;
  const long long w = static_cast<long long>(r) * srcWidth, h = static_cast<long long>(r) * srcHeight;
  pixels = StrFormat("%lld x %lld pixels", w, h);
  if (mosaic) {
    // Rounds up, so a partial tile counts: a 1025 source at ratio 2 is 2050 pixels, or 5 tiles of
    // 512. The check above rules out division by zero.
    const long long nx = (w + tileSize - 1) / tileSize, ny = (h + tileSize - 1) / tileSize;
    tiles = nx * ny <= 1 ? std::string("mosaic with one tile?") : StrFormat("%lld x %lld tiles", nx, ny);
  }
  return true;
}

// An unknown source passes. A side equal to the limit passes too: untiled 2048 is accepted, 2050
// refused.
bool SResTile::CheckSize(const char* flatMsg, const char* tiledMsg) const {
  if (!srcKnown) return true;
  const long long r = EffectiveRatio();
  const long long w = r * srcWidth, h = r * srcHeight;
  if (!mosaic && (w > kFlatMapLimit || h > kFlatMapLimit)) {
    ShowNotification(StrFormat(flatMsg, kFlatMapLimit, kFlatMapLimit), MB_OK | MB_ICONWARNING);
    return false;
  }
  if (mosaic && (w > kTiledMapLimit || h > kTiledMapLimit)) {
    ShowNotification(StrFormat(tiledMsg, kTiledMapLimit, kTiledMapLimit), MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

}  // namespace vorn
