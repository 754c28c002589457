#pragma once
// Point operations on the altitudes of a heightfield (map type 20): each
// output altitude depends only on the same pixel and, for some, on the
// map's altitude range. Scale, shift and clip walk in tile order, clamp in
// fixed blocks of 64 (the tile side of a mosaic), the power and phase
// filters pixel by pixel (a mosaic tile by tile: the pixels are
// independent). One progress unit per pixel, reported once per run of
// pixels; none of them throttles, and only the progress reports stop them
// on an abort. Script wrappers: calc/heightfield/HFFunctions.h.
namespace vorn {

class CMapWrap;

// v * val (computed in double).
bool calc_HF_ScaleMap(CMapWrap* map, float val, bool showProgress);
// v + val.
bool calc_HF_ShiftMap(CMapWrap* map, float val, bool showProgress);
// clipMode 0: setAlt where v < clipAlt; 1: where v > clipAlt; else nothing.
bool calc_HF_ClipMap(CMapWrap* map, float clipAlt, float setAlt, int clipMode, bool showProgress);
// The old range mapped linearly onto minAlt..maxAlt (an empty old range
// gives minAlt everywhere).
bool calc_HF_ClampMap(CMapWrap* map, float minAlt, float maxAlt, bool showProgress);
// sign(v) * |v|^power.
bool calc_HF_PowerFilter(CMapWrap* map, float power, bool showProgress);
// sign(v) * (|v|/N)^power * N, N = max(|min|, |max|).
bool calc_HF_PowerFilterNorm(CMapWrap* map, float power, bool showProgress);
// Blend of the altitude with its cosine-eased value; mode 0 about 0, mode 1
// within the range; any other mode: false, nothing changed. A map whose
// divisor is 0 (all zero, or an empty range) is left as it is.
bool calc_HF_PhaseFilter(CMapWrap* map, float x, int mode);

}  // namespace vorn
