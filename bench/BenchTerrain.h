#pragma once
// What several benchmarks share: a tile format that never touches the disk
// (the tiles stay in the cache), and a terrain of the project's noise.
#include "maps/MapWrap.h"
#include "maps/formats/FormatDriver.h"
#include "project/PerlinGen.h"

namespace vorn::bench {

inline bool NoTileIo(QevHVar, QevHTile, const char*, QevHVar) { return true; }

// The driver of a format that is never read or written.
inline SFormatDriver NoTileIoDriver() {
  SFormatDriver none;
  none.LoadTileFile = &NoTileIo;
  none.SaveTileFile = &NoTileIo;
  return none;
}

// Terrain: the project's noise, a few octaves, about 0.
inline float Terrain(int x, int y) {
  static const CPerlinGen gen = [] {
    CPerlinGen g;
    g.Init(1.0f / 256.0f, 4, 0.5f, 100.0f, 11);
    return g;
  }();
  return gen.GetValue(x, y);
}

inline void FillTerrain(CMapWrap& m) {
  m.ForEachSpan<float>(m.GetRect(), [](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = Terrain(x + i, y);
  });
}

}  // namespace vorn::bench
