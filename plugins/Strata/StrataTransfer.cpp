// Strata.qev's six map and tile entries: host maps and tiles in and out of
// the codec layer. Flat maps go through map.GetDataPtr, tiles through
// tile.SetLock / tile.GetDataPtr; a whole-map save of a mosaic gathers the
// tiles row by row. Every failure reports "Strata::<entry> error:\r\n -
// <reason> '<file>'" and returns false; a failed load leaves the host's map
// untouched (it gave a fresh layer or a tile it throws away on failure).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "StrataPlugin.h"
#include "plugins/api/QevApi.h"

namespace strata {

namespace {

using vorn::g_ExtAPI;

const char* Nz(const char* s) { return s ? s : ""; }

bool Report(const char* entry, const std::string& reason) {
  const std::string msg = std::string("Strata::") + entry + " error:\r\n - " + reason;
  g_ExtAPI.ReportError(msg.c_str());
  return false;
}

bool ReportFile(const char* entry, const std::string& reason, const char* file) {
  return Report(entry, reason + " '" + Nz(file) + "'");
}

// The codec's extension: the descriptor's, else the file name's.
std::string ExtOf(QevHVar hFormat, const char* fileName) {
  const char* ext = hFormat ? g_ExtAPI.format_GetExt(hFormat) : nullptr;
  return ext && *ext ? std::string(ext) : ExtensionOf(fileName);
}

// The progress box the host gave for a long load or save, if any: titled
// with the file, shown for the transfer, driven, and closed on every way
// out (the host gives it hidden, and a hidden box takes no progress).
class CProgress {
 public:
  static constexpr int64_t kSteps = 3;
  CProgress(QevHVar box, const char* verb, const char* fileName) : m_box(box) {
    if (!m_box) return;
    const std::string name = std::filesystem::path(Nz(fileName)).filename().string();
    g_ExtAPI.progbox_SetTitle(m_box, (std::string(verb) + " '" + name + "'").c_str());
    m_shown = g_ExtAPI.progbox_ShowWnd(m_box);
    Step(0);
  }
  ~CProgress() {
    if (m_shown) g_ExtAPI.progbox_HideWnd(m_box);
  }
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;
  void Step(int64_t done) {
    if (m_shown) g_ExtAPI.progbox_SetProgress(m_box, done, kSteps);
  }

 private:
  QevHVar m_box;
  bool m_shown = false;
};

// Holds one tile in the host's cache for a scope.
class CTileLock {
 public:
  explicit CTileLock(QevHTile tile) : m_tile(tile), m_held(tile && g_ExtAPI.tile_SetLock(tile, true)) {}
  ~CTileLock() {
    if (m_held) g_ExtAPI.tile_SetLock(m_tile, false);
  }
  CTileLock(const CTileLock&) = delete;
  CTileLock& operator=(const CTileLock&) = delete;
  // The tile's pixels while held.
  uint8_t* Pixels() const { return m_held ? static_cast<uint8_t*>(g_ExtAPI.tile_GetDataPtr(m_tile)) : nullptr; }

 private:
  QevHTile m_tile;
  bool m_held;
};

// The shape of a host map as a raster description (no pixels).
bool DescribeMap(const char* entry, QevHVar hMap, const char* fileName, SRasterDesc& desc) {
  desc = SRasterDesc{};
  desc.mapType = g_ExtAPI.map_GetMapType(hMap);
  desc.width = g_ExtAPI.map_GetWidth(hMap);
  desc.height = g_ExtAPI.map_GetHeight(hMap);
  desc.pixelSize = g_ExtAPI.map_GetPixelSize(hMap);
  desc.horizScale = g_ExtAPI.map_GetHorizScale(hMap);
  desc.wrap = g_ExtAPI.map_GetWrapFlag(hMap);
  if (desc.width <= 0 || desc.height <= 0) return ReportFile(entry, "the map holds no pixels to save to", fileName);
  if (PixelSizeOf(desc.mapType) == 0 || desc.pixelSize != PixelSizeOf(desc.mapType))
    return ReportFile(entry, "Strata cannot store map type " + std::to_string(desc.mapType) + " in", fileName);
  return true;
}

// A mosaic's pixels as one buffer, gathered tile by tile.
bool GatherMosaic(QevHVar hMap, const SRasterDesc& desc, std::vector<uint8_t>& out, const char* fileName) {
  const int side = g_ExtAPI.map_GetMosaicTileSize(hMap);
  const int tilesX = g_ExtAPI.map_GetMosaicTilesX(hMap);
  const int tilesY = g_ExtAPI.map_GetMosaicTilesY(hMap);
  if (side <= 0 || tilesX <= 0 || tilesY <= 0) return ReportFile("SaveMapFile", "invalid mosaic for file", fileName);
  out.assign(size_t(desc.width) * size_t(desc.height) * size_t(desc.pixelSize), 0);
  const size_t rowBytes = size_t(desc.width) * size_t(desc.pixelSize);
  for (int ty = 0; ty < tilesY; ++ty)
    for (int tx = 0; tx < tilesX; ++tx) {
      const int x0 = tx * side, y0 = ty * side;
      if (x0 >= desc.width || y0 >= desc.height) continue;
      const CTileLock tile(g_ExtAPI.map_GetMosaicTile(hMap, tx, ty));
      const uint8_t* px = tile.Pixels();
      if (!px) return ReportFile("SaveMapFile", "cannot read mosaic tile for file", fileName);
      const int w = std::min(side, desc.width - x0), h = std::min(side, desc.height - y0);
      for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + size_t(y0 + y) * rowBytes + size_t(x0) * size_t(desc.pixelSize),
                    px + size_t(y) * size_t(side) * size_t(desc.pixelSize), size_t(w) * size_t(desc.pixelSize));
    }
  return true;
}

bool LoadMap(const char* entry, QevHVar hMap, const char* fileName, int32_t mapType, QevHVar hFormat,
             QevHVar hProgress) {
  try {
    if (!hMap) return ReportFile(entry, "no map given to load", fileName);
    if (mapType <= 0) mapType = g_ExtAPI.map_GetMapType(hMap);
    CProgress progress(hProgress, "Loading", fileName);
    SRasterDesc desc;
    std::vector<uint8_t> pixels;
    std::string err;
    if (!LoadRaster(fileName, ExtOf(hFormat, fileName).c_str(), mapType, OptionsOf(hFormat), desc, pixels, err))
      return Report(entry, err);
    progress.Step(1);
    // A file that holds no scale leaves one metre per pixel, marked as a
    // stand-in so that the project's scale replaces it without counting as
    // a change (a host older than the mark refuses it and keeps the map).
    const bool fileScale = desc.horizScale > 0.0f;
    const float scale = fileScale ? desc.horizScale : 1.0f;
    if (!g_ExtAPI.map_Init(hMap, desc.width, desc.height, mapType, scale, desc.wrap))
      return ReportFile(entry, "cannot make a map of the size of file", fileName);
    if (!fileScale) g_ExtAPI.map_SetFlag(hMap, QEV_MAPFLAG_NOFILESCALE, true);
    void* dest = g_ExtAPI.map_GetDataPtr(hMap);
    if (!dest || g_ExtAPI.map_GetPixelSize(hMap) != desc.pixelSize)
      return ReportFile(entry, "cannot reach the pixels of the map for file", fileName);
    std::memcpy(dest, pixels.data(), pixels.size());
    progress.Step(2);
    if (desc.hasRange && mapType == QEV_MAPTYPE_HF) g_ExtAPI.map_SetMinMaxAlt(hMap, &desc.minAlt, &desc.maxAlt);
    progress.Step(CProgress::kSteps);
    return true;
  } catch (...) {
    return ReportFile(entry, "not enough memory to load file", fileName);
  }
}

bool SaveMap(const char* entry, QevHVar hMap, const char* fileName, QevHVar hFormat, QevHVar hProgress) {
  try {
    if (!hMap) return ReportFile(entry, "no map given to save to", fileName);
    CProgress progress(hProgress, "Saving", fileName);
    SRasterDesc desc;
    if (!DescribeMap(entry, hMap, fileName, desc)) return false;
    std::vector<uint8_t> gathered;
    const void* pixels = nullptr;
    if (g_ExtAPI.map_GetMosaicFlag(hMap)) {
      if (!GatherMosaic(hMap, desc, gathered, fileName)) return false;
      pixels = gathered.data();
    } else {
      pixels = g_ExtAPI.map_GetDataPtr(hMap);
      if (!pixels) return ReportFile(entry, "cannot reach the pixels of the map for file", fileName);
    }
    progress.Step(1);
    std::string err;
    if (!SaveRaster(fileName, ExtOf(hFormat, fileName).c_str(), desc, pixels, OptionsOf(hFormat), err))
      return Report(entry, err);
    progress.Step(CProgress::kSteps);
    return true;
  } catch (...) {
    return ReportFile(entry, "not enough memory to save file", fileName);
  }
}

}  // namespace

}  // namespace strata

using strata::LoadMap;
using strata::SaveMap;

extern "C" QEV_EXPORT bool ExtLoadMapFile(QevHVar hMap, const char* fileName, int32_t mapType, QevHVar hFormat,
                                          QevHVar hProgress) {
  return LoadMap("LoadMapFile", hMap, fileName, mapType, hFormat, hProgress);
}

extern "C" QEV_EXPORT bool ExtLoadMapFile2(QevHVar hMap, const char* fileName, int32_t mapType, QevHVar hFormat,
                                           bool /*setFile: the host records the file*/, QevHVar hProgress) {
  return LoadMap("LoadMapFile", hMap, fileName, mapType, hFormat, hProgress);
}

extern "C" QEV_EXPORT bool ExtSaveMapFile(QevHVar hMap, const char* fileName, QevHVar hFormat, QevHVar hProgress) {
  return SaveMap("SaveMapFile", hMap, fileName, hFormat, hProgress);
}

extern "C" QEV_EXPORT bool ExtSaveMapFile2(QevHVar hMap, const char* fileName, QevHVar hFormat,
                                           bool /*setFile: the host records the file*/, QevHVar hProgress) {
  return SaveMap("SaveMapFile", hMap, fileName, hFormat, hProgress);
}

extern "C" QEV_EXPORT bool ExtLoadTileFile(QevHVar hMap, QevHTile hTile, const char* fileName, QevHVar hFormat) {
  using namespace strata;
  constexpr const char* entry = "LoadTileFile";
  try {
    if (!hMap || !hTile) return ReportFile(entry, "no mosaic tile given to load", fileName);
    const int32_t mapType = vorn::g_ExtAPI.map_GetMapType(hMap);
    const int side = vorn::g_ExtAPI.map_GetMosaicTileSize(hMap);
    SRasterDesc desc;
    std::vector<uint8_t> pixels;
    std::string err;
    if (!LoadRaster(fileName, ExtOf(hFormat, fileName).c_str(), mapType, OptionsOf(hFormat), desc, pixels, err))
      return Report(entry, err);
    if (desc.width != side || desc.height != side)
      return ReportFile(entry,
                        "tile of " + std::to_string(desc.width) + "x" + std::to_string(desc.height) +
                            " pixels where the mosaic has " + std::to_string(side) + "x" + std::to_string(side) +
                            " in file",
                        fileName);
    const CTileLock tile(hTile);
    uint8_t* dest = tile.Pixels();
    if (!dest) return ReportFile(entry, "cannot reach the pixels of the tile for file", fileName);
    std::memcpy(dest, pixels.data(), pixels.size());
    return true;
  } catch (...) {
    return ReportFile(entry, "not enough memory to load file", fileName);
  }
}

extern "C" QEV_EXPORT bool ExtSaveTileFile(QevHVar hMap, QevHTile hTile, const char* fileName, QevHVar hFormat) {
  using namespace strata;
  constexpr const char* entry = "SaveTileFile";
  try {
    if (!hMap || !hTile) return ReportFile(entry, "no mosaic tile given to save", fileName);
    SRasterDesc desc;
    desc.mapType = vorn::g_ExtAPI.map_GetMapType(hMap);
    desc.width = desc.height = vorn::g_ExtAPI.map_GetMosaicTileSize(hMap);
    desc.pixelSize = PixelSizeOf(desc.mapType);
    desc.horizScale = vorn::g_ExtAPI.map_GetHorizScale(hMap);
    if (desc.width <= 0 || desc.pixelSize == 0 || vorn::g_ExtAPI.map_GetPixelSize(hMap) != desc.pixelSize)
      return ReportFile(entry, "Strata cannot store this mosaic's tiles in", fileName);
    // Scaled formats store a tile over the mosaic's global range.
    if (desc.mapType == QEV_MAPTYPE_HF || desc.mapType == QEV_MAPTYPE_WM)
      desc.hasRange = vorn::g_ExtAPI.tile_GetMinMaxAlt(hTile, &desc.minAlt, &desc.maxAlt);
    const CTileLock tile(hTile);
    const uint8_t* pixels = tile.Pixels();
    if (!pixels) return ReportFile(entry, "cannot reach the pixels of the tile for file", fileName);
    std::string err;
    if (!SaveRaster(fileName, ExtOf(hFormat, fileName).c_str(), desc, pixels, OptionsOf(hFormat), err))
      return Report(entry, err);
    return true;
  } catch (...) {
    return ReportFile(entry, "not enough memory to save file", fileName);
  }
}
