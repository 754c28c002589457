#pragma once
// A raw tile format for the mosaic benchmarks: a tile file is the tile
// buffer as it is. Registered as a format driver by the benchmark.
#include <cstdio>

#include "maps/MosaicMap.h"
#include "maps/formats/FormatDriver.h"

namespace vorn::bench {

inline bool LoadRawTile(QevHVar, QevHTile tile, const char* name, QevHVar) {
  MosaicTile* t = static_cast<MosaicTile*>(tile);
  CSubMap* buf = nullptr;
  if (!t->mosaic->GetTileHandleXY(t->x, t->y, &buf)) return false;
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  const size_t n = size_t(buf->GetPixelCount()) * size_t(buf->GetPixelSize());
  const bool ok = std::fread(buf->GetDataPtr(), 1, n, f) == n;
  std::fclose(f);
  return ok;
}

inline bool SaveRawTile(QevHVar, QevHTile tile, const char* name, QevHVar) {
  MosaicTile* t = static_cast<MosaicTile*>(tile);
  CSubMap* buf = nullptr;
  if (!t->mosaic->GetTileHandleXY(t->x, t->y, &buf)) return false;
  // Overwrite in place: a truncating rewrite makes the file system flush
  // on close, which would time the disk rather than the mosaic.
  FILE* f = std::fopen(name, "r+b");
  if (!f) f = std::fopen(name, "wb");
  if (!f) return false;
  const size_t n = size_t(buf->GetPixelCount()) * size_t(buf->GetPixelSize());
  const bool ok = std::fwrite(buf->GetDataPtr(), 1, n, f) == n;
  return (std::fclose(f) == 0) && ok;
}

// The driver of the two entry points.
inline SFormatDriver RawTileDriver() {
  SFormatDriver raw;
  raw.LoadTileFile = &LoadRawTile;
  raw.SaveTileFile = &SaveRawTile;
  return raw;
}

}  // namespace vorn::bench
