#pragma once
// Perlin heightfields from the project's value noise CPerlinGen: a whole
// map (flat or tiled) about a mean altitude, and a disc of noise added as a
// brush. Amplitude A = AltRange / (p^0 + ... + p^(n-1)) (1 when the sum is
// 0); the generator sums octaves 0 .. n while 2^i F <= 1.
namespace vorn {

class CMapWrap;

// F = 1 / (max(width, height) * featureScale); cells of 32, 64, ... (at most
// 128 across and down) are the progress unit and the progress grid; tiles
// in tile order, rows of a cell by whole rows of noise; throttle per pixel,
// K = 256 * nOctaves. The map's IsModified flag is left as it is.
bool calc_HF_Perlin(CMapWrap* map, float featureScale, int nOctaves, float persistence, float meanAlt, float altRange,
                    int noiseKey, bool showProgress);
// Adds noise (F = 1 / (rad * featureScale), key 0) inside the disc of
// radius rad about (xpos, ypos); across the seam of a wrapping map. No busy
// flag: its callers are brushes.
bool calc_HF_PerlinBomb(CMapWrap* map, int xpos, int ypos, int rad, float featureScale, int nOctaves, float persistence,
                        float altRange);

// The cell side of calc_HF_Perlin for a map size.
int PerlinCellSize(int width, int height);

}  // namespace vorn
