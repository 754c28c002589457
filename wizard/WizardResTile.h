#pragma once
// The resolution and tiling of a derived map (attributes, normals, light
// map, texture): a high-resolution check with a ratio of map pixels per
// heightfield pixel, a mosaic check with a tile size, the two texts that show
// the result, and the size check of Next. The ratio counts only while its
// check is set; otherwise the map is built at ratio 1.
#include <string>

namespace vorn {

// The largest side of a tiled derived map, as the design-map import's.
constexpr int kTiledMapLimit = 131072;
constexpr int kFlatMapLimit = 2048;

struct SResTile {
  bool hiRes = false;
  int ratio = 1;
  bool mosaic = true;
  int tileSize = 512;
  int srcWidth = 0, srcHeight = 0;
  bool srcKnown = false;

  // The ratio the map is built at.
  int EffectiveRatio() const { return hiRes ? ratio : 1; }
  void SetSource(int width, int height) {
    srcWidth = width;
    srcHeight = height;
    srcKnown = true;
  }
  // The up-down arrows (delta <= 0: up): powers of two, clamped.
  void StepRatio(int delta);
  void StepTile(int delta, int maxTile = 4096);
  // The pixel and tile texts; false (Next blocked) for an illegal value.
  bool SizeTexts(std::string& pixels, std::string& tiles) const;
  // The size check of Next: the messages take the limit twice; false (after
  // the warning) when the size is refused.
  bool CheckSize(const char* flatMsg, const char* tiledMsg) const;
};

// A power-of-two step: up to the smallest power above value, down to the
// largest below it (1 at least).
int StepPow2(int value, int delta);

}  // namespace vorn
