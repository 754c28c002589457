#pragma once
// Thermal erosion: wherever the drop to the steepest neighbour exceeds the
// threshold slope, part of the excess leaves the pixel and settles at the
// end of a short steepest-descent path. A byte mask (horizontal scale e:
// heightfield pixels per mask pixel) gives the levels: a pixel takes part
// in level m when the mask interpolated at (x/e, y/e) is at least m. The
// erosion works in place, cells of e x e pixels in the project's
// alternating tile order (flipped every level), and ends after a level that
// moved nothing. Progress, abort and throttle (K = max(1, 4096 / e^2)) per
// cell.
namespace vorn {

class CMapWrap;

// The core, with a mask.
bool calc_HF_ErodeThermal(CMapWrap* hf, CMapWrap* mask, int maxLength, float lossFraction, float gradThreshold,
                          bool showProgress);
// Every cell of 32 takes part in maxCycles (its low 8 bits) levels.
bool calc_HF_ErodeThermal(CMapWrap* hf, int maxCycles, int maxLength, float lossFraction, float gradThreshold,
                          bool showProgress);
// Levels from the design map's Erosion byte: the low 8 bits of
// (erosion - levelOffset) * levelMultiplier where that is above 0.
bool calc_HF_ThermalPass(CMapWrap* hf, CMapWrap* dm, int levelMultiplier, int levelOffset, int maxLength,
                         float lossFraction, float gradThreshold);

}  // namespace vorn
