#pragma once
// Design-map inflation: a coarse heightfield, seeded from the design map,
// grown 2^nLevels times in each direction by repeated fractal doubling.
// Each doubling fills the new lattice points in a diamond turn and a
// square turn; a new point is a damped estimate from its four near
// neighbours and the extrapolations of four far samples, plus
// R * M / 255 * RandSigned() with R the design map's Frac byte
// (interpolated as mxDM_GetR_at does) and M = (1 - exp(-0.00512 d)) * 50
// * FractalFactor at the level's spacing d.
//
// calc_HF_Inflate works in place on a flat heightfield, on its raw array;
// calc_HF_InflateMosaic writes a new mosaic tile by tile: each turn loads a
// tile with the border its samples reach into (the window), estimates the
// tile's points there and writes them back, tiles in the project's
// alternating order, so a pass holds one tile at a time. The points of one
// turn depend only on points of earlier turns, so both forms give the same
// altitudes but for the order of the random draws. For the same reason a
// turn's rows (of the map, or of the held tile) go to the worker pool in
// bands, each drawing where one thread's draws would be.
//
// Both hold the busy flags of their maps for the run (flat: DM and HF;
// mosaic: the source until it is copied and freed, the destination to the
// end), report progress per row and throttle per point (K 32768 seeding or
// copying, 4096 estimating); they set the project's current DM tile size
// (b * r) and heightfield scale (the last level's d).
namespace vorn {

class CMapWrap;
class CMapGroup;
class CVar;

// HF becomes (w * 2^n) x (h * 2^n); n from 0 to 13 and at most 8192 x 8192
// pixels; a mosaic heightfield is refused.
bool calc_HF_Inflate(CMapWrap* hf, CMapWrap* dm, int nLevels, float fractalFactor);
// src (flat or mosaic) is copied as the seeds of a new mosaic dest (tile
// side tileSize, a multiple of 2^n) and freed. Empty names: the dest's name,
// else "FracInflate_temp<u>" in the session's temporary folder. format: a
// native mosaic format (type 100), null for the "hfz" format of "HF".
bool calc_HF_InflateMosaic(CMapWrap* src, CMapWrap* dest, const char* fileName, const char* mapName, int tileSize,
                           CVar* format, CMapWrap* dm, int nLevels, float fractalFactor);

// Job 208: the entry of the "HF.Inflate" stack (nLevels, pHF, pDM)
// inflated with FractalFactor 1.0, a mosaic through a swap copy in the
// session's temporary folder; "Heightfield is now %d x %d".
bool HF_InflateThreadProc(CMapGroup& group);

}  // namespace vorn
