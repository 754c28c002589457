#pragma once
// Overlay primitives: the building blocks with which the feature passes
// stamp shapes onto a heightfield. An overlay is a float map (type 20)
// applied at a position: added (scaled), as a maximum, as a minimum, or
// blended by a soft maximum; two whole maps combine with an alignment and a
// mixing mode; peak overlays are circular cones of three profiles.
//
// Placement of a w x h overlay at (xpos, ypos): its pixel (j, i) lands on
// (x0 + j, y0 + i), x0 = xpos - w/2 - ((w + 1) mod 2), y0 likewise: an odd
// overlay is centred, an even one has its pixel w/2 one column left of xpos
// and one row above ypos. A wrapping heightfield wraps the overlay across
// its edges; otherwise what falls outside is skipped.
//
// None takes a busy flag, opens a progress window or logs: they run inside
// the caller's calculation and rely on its flags. Whole overlays are read
// once into memory and written through the span walks, flat or mosaic.
//
// The primitives that free their overlay (ApplyOverlay with FreeMap, Max,
// Min, SoftMax) refuse a map of the project's map list as the overlay: they
// would free the project's layer.
#include <cstdint>
#include <vector>

namespace vorn {

class CMapWrap;

// HF += v * zStretch under the overlay (zStretch exactly 0: nothing);
// FreeMap frees the overlay afterwards, also when zStretch is 0.
bool calc_HF_ApplyOverlay(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos, float zStretch, bool freeMap);
// HF becomes the larger (Max) or smaller (Min) of itself and the overlay;
// the overlay is freed. False without a message for uninitialised maps.
bool calc_HF_ApplyOverlayMax(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos);
bool calc_HF_ApplyOverlayMin(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos);
// A smooth maximum of the terrain and the overlay raised by offset:
// m += o * ExpSigmoid(o, halfDistance), o = v - (m - offset). The overlay is
// freed.
bool calc_HF_ApplyOverlaySoftMax(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos, float offset, float halfDistance);
// map1 (j, i) mixed with map2 (j + ox, i + oy) where that exists (no wrap):
// MixMode 0 sum, 1 difference, 2 maximum, 3 minimum, 4 replace, 5 product,
// others nothing. Offset modes 0 left (top) edges aligned, 1 centres, 2
// right (bottom) edges; other modes are refused.
bool calc_HF_CombineMapsEx(CMapWrap* map1, CMapWrap* map2, int mixMode, int xOffset, int yOffset, int xOffsetMode,
                           int yOffsetMode);
// Centres aligned.
bool calc_HF_CombineMaps(CMapWrap* map1, CMapWrap* map2, int mixMode, int offsetXMid, int offsetYMid);
// A (2R + 1)^2 cone of the given height: ShapeMode 1 smooth top, 2 peaked
// top, others straight; 0 outside the radius. A map of the right size is
// kept, another one freed and made anew.
bool calc_HF_GenPeakOverlay(CMapWrap* map, int radius, float height, int shapeMode);
// A straight cone continuing below zero out to radFactor x radius; the map
// must not be initialised.
bool calc_HF_GenPeakOverlay2(CMapWrap* map, int radius, float height, float radFactor);
// GenPeakOverlay added at (xpos, ypos).
bool calc_HF_ApplyPeakOverlay(CMapWrap* hf, int xpos, int ypos, int radius, float height, int shapeMode);

// ---- For the passes ----
// The first column (row) of an overlay of side size placed at pos.
inline int64_t OverlayOrigin(int pos, int size) { return int64_t(pos) - size / 2 - ((size + 1) % 2); }
// An overlay in memory: w x h floats, row by row.
struct SOverlayPixels {
  int w = 0, h = 0;
  std::vector<float> px;
};
// Reads an initialised float map; false (reported by the map) otherwise.
bool ReadOverlayPixels(CMapWrap& map, SOverlayPixels& out);
// hf += k * overlay at (xpos, ypos) by the placement rule (calc_HF_ApplyOverlay
// without its checks; k 0 adds nothing).
bool AddOverlayAt(CMapWrap& hf, const SOverlayPixels& overlay, int xpos, int ypos, float k);
// Whether map is a layer of the project's map list.
bool IsProjectMap(const CMapWrap* map);

}  // namespace vorn
