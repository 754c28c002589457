#pragma once
// The peak and mountain passes: design-map passes that stamp features onto
// the heightfield. The peak pass roughens the terrain with cones whose
// number and height follow each design-map pixel's Peak byte; the mountain
// pass places a fractal mountain, shaped by filters and erosion, on every
// pixel of special type 2. Null maps are the project's "HF" and "DM"; both
// hold the busy flags of DM and HF from their main loop to their end.
#include <vector>

namespace vorn {

class CMapWrap;

bool calc_HF_PeakPass(CMapWrap* hf, CMapWrap* dm);
bool calc_HF_MountainPass(CMapWrap* hf, CMapWrap* dm);
// A diamond-square mountain (EdgeMode 0), smoothed, phase-filtered and
// eroded, added centred at (xpos, ypos).
bool calc_HF_MountainOverlay(CMapWrap* hf, int xpos, int ypos, int powerOfTwo, float roughness, float altRange,
                             int centreMode);

// The peak pass's table of cone radii at scale s (HF pixels per DM pixel):
// minR, minR + k, ..., minR + k q with maxR = max(s, 4), minR =
// max(trunc(0.2 s), 4), n = maxR - minR + 1, k the least k >= 1 with
// n div k <= 10 and q = n div k.
struct SPeakTable {
  int minR = 4, maxR = 4, k = 1, q = 1;
  std::vector<int> Radii() const;
};
SPeakTable PeakTableFor(int s);

}  // namespace vorn
