#pragma once
// The mx helper functions over one map layer: single design-map and
// heightfield pixel setters, slopes and curvatures of a heightfield,
// bilinear reads, the altitude histogram, the common scale of a tiled
// heightfield or water map, and the generation of mip-maps. (The water-body
// list is in maps/WaterBody.h, the mip-map accessors in maps/MipMaps.h.)
//
// Each takes the map (null is refused), runs on the caller's thread and
// reports failures through the report helpers. Single pixels go through the
// layer's checked accessors (a coordinate outside the map fails unless the
// layer wraps); the histogram and the mip-map generation walk row spans
// block by block. No lock here: the layer's busy flag keeps two operations
// apart.
#include <cstdint>
#include <functional>
#include <string>

namespace vorn {

class CMapWrap;

// ---- Design-map pixel fields (bytes 2, 3, 4, 6, 7), by index or at x,y ----
bool mxDM_SetPeak(CMapWrap* map, int64_t index, uint8_t value);
bool mxDM_SetFrac(CMapWrap* map, int64_t index, uint8_t value);
bool mxDM_SetCliffs(CMapWrap* map, int64_t index, uint8_t value);
bool mxDM_SetLakes(CMapWrap* map, int64_t index, uint8_t value);
bool mxDM_SetClimate(CMapWrap* map, int64_t index, uint8_t value);
bool mxDM_SetPeak_at(CMapWrap* map, int x, int y, uint8_t value);
bool mxDM_SetFrac_at(CMapWrap* map, int x, int y, uint8_t value);
// Fractal roughness interpolated on a grid cellSize times finer than the
// design map; -1 on failure.
int mxDM_GetR_at(CMapWrap* map, int cellSize, int x, int y);

// ---- Heightfield pixels ----
bool mxHF_SetPixel(CMapWrap* map, int64_t index, float value);
bool mxHF_AddPixel(CMapWrap* map, int64_t index, float value);
bool mxHF_SetPixel_at(CMapWrap* map, int x, int y, float value);
bool mxHF_AddPixel_at(CMapWrap* map, int x, int y, float value);

// ---- Slopes and curvatures (altitude units per map unit) ----
bool mxHF_xDiff(CMapWrap* map, int x, int y, float* out);
bool mxHF_yDiff(CMapWrap* map, int x, int y, float* out);
bool mxHF_xDiffEx(CMapWrap* map, double x, double y, float* out);
bool mxHF_yDiffEx(CMapWrap* map, double x, double y, float* out);
bool mxHF_xCurv(CMapWrap* map, int x, int y, float* out);
bool mxHF_yCurv(CMapWrap* map, int x, int y, float* out);
bool mxHF_xCurvInterp(CMapWrap* map, double x, double y, float* out);
bool mxHF_yCurvInterp(CMapWrap* map, double x, double y, float* out);

// Bilinear value of a BYTE map (no truncation).
bool mxByte_LinInterp_AsFloat(CMapWrap* map, double x, double y, float* out);

// Fills the map's "Histogram" (a buffer of float bins) from every skip-th
// pixel of every skip-th row, block by block.
bool mxHF_CalcHistogram(CMapWrap* map, int bins, int skip);

// ---- Common scale of a mosaic ----
bool mxHF_UnifyMosaicScale(CMapWrap* map);
bool mxWM_UnifyMosaicScale(CMapWrap* map, float minLevel, float maxLevel);

// ---- Mip-map generation (point sampling) ----
// Fills every level of one block of blockSize pixels square.
bool mxMip_GenMipsForTile(CMapWrap* map, int bx, int by, int blockSize);
// Generates and stores all levels step, step², ... up to maxLevel.
//
// The blocks of a generation may run on several threads: each writes only
// its own pixels of every level when blockSize is a multiple of every
// level's skip. A runner runs block(i) for i = 0 .. count-1 in any order
// and on any threads (the levels made beforehand, their ready flags and
// ranges set afterwards, all on the calling thread), counts a block done
// with the project's progress (done so far, count) as the calling thread
// reports it, stops once the progress refuses or a block fails, and gives
// false then. Without one, or when the block size does not allow it, the
// blocks run here in order, each after its progress step.
using MipBlockRunner = std::function<bool(int64_t count, const std::function<bool(int64_t block)>& block)>;
bool mxMip_GenMipMaps(CMapWrap* map, int step, int maxLevel, int blockSize, bool progress,
                      const MipBlockRunner& runner = {});
// "Mip<skip>" and the level's mosaic master file
// "<project folder>/MipMaps/<map>/<level>/<map>_<level>.mmf".
bool mxMip_GetMipFileName(CMapWrap* map, int skipSize, std::string& levelName, std::string& fileName);

}  // namespace vorn
