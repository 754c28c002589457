#pragma once
// Diamond-square fractal heightfields: midpoint displacement on a square
// lattice of side 2^P + 1, cut to 2^P x 2^P. The output must be a map that
// is not initialised; the generator initialises it flat (scale 1.0).
// Randomness: RandUnit / RandSigned and, in the grown form, a fresh seed
// for CPerlinGen::IntNoise at every point (one generator state per thread).
#include <vector>

namespace vorn {

class CMapWrap;

// Plain terrain rescaled to 0 .. altRange (an empty lattice range gives 0);
// P 4..13; with wrapFlag the lattice tiles and the output wraps. Progress
// per lattice point (polling the abort flag without showProgress), throttle
// K = 32768.
bool calc_HF_DiamondSquare(CMapWrap* map, int powerOfTwo, float roughness, float altRange, bool wrapFlag,
                           bool showProgress);
// One raised shape: the displacement fades out towards a circle of half the
// side, the border held at 0; not rescaled. P 4..12.
bool calc_HF_DiamondSquareR(CMapWrap* map, int powerOfTwo, float roughness, float altRange, int centreMode);
// The shape grown from a 3 x 3 lattice; edgeMode 0 island, 1 free,
// 2 tileable. P 4..10.
bool calc_HF_DiamondSquareR2(CMapWrap* map, int powerOfTwo, float roughness, float altRange, int centreMode,
                             int edgeMode);

// The lattices of (2^P + 1)^2 points (row by row) that the plain and the
// grown generators build before they cut (and rescale) them; for tests and
// tools. False for a P outside the generator's range.
bool DiamondSquareLattice(int powerOfTwo, float roughness, bool wrapFlag, std::vector<float>& lattice);
bool DiamondSquareR2Lattice(int powerOfTwo, float roughness, float altRange, int centreMode, int edgeMode,
                            std::vector<float>& lattice);

}  // namespace vorn
