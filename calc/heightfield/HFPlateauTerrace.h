#pragma once
// The plateau and terrace passes and their generators. The plateau pass
// raises a flat-topped plateau, built from fractal plateau masks, on every
// design-map pixel of special type 3; the terrace pass remaps the altitudes
// inside a height band near design-map pixels with a Cliffs byte through a
// random stepped profile; calc_HF_TerracePassNoDM does the same at random
// places over a whole flat heightfield. Null maps are the project's "HF"
// and "DM".
namespace vorn {

class CMapWrap;

bool calc_HF_PlateauPass(CMapWrap* hf, CMapWrap* dm);
bool calc_HF_TerracePass(CMapWrap* hf, CMapWrap* dm);
// A plateau mask of side 2^powerOfTwo (at most 512): -100 outside, 1 on
// top, ((t - low) / (high - low))^2 between, t the fractal's relative
// height.
bool calc_HF_CalcPlateauOverlay(CMapWrap* map, int powerOfTwo, float low, float high);
// Raises the heightfield under the mask (centred at xpos, ypos) to
// lo' + m (hi' - lo'); Mode 1 adds the factors to the surveyed lo and hi,
// others scale the surveyed range.
bool calc_HF_ApplyPlateauOverlay(CMapWrap* hf, CMapWrap* mask, int xpos, int ypos, float lowFactor, float highFactor,
                                 int mode);
// Terraces inside the disc of radius around (xpos, ypos), for altitudes
// strictly inside midAlt +- band/2.
bool calc_HF_TerraceOverlay(CMapWrap* hf, int xpos, int ypos, int radius, float midAlt, float band, float roughness,
                            float amplitude);
// trunc(s * pixels / radius^2) terraces at random places; false, silently,
// for a busy, tiled or uninitialised heightfield.
bool calc_HF_TerracePassNoDM(CMapWrap* hf, float s, int radius);

// The terraces the pass makes at a design-map pixel: trunc(f (5f + 10))
// of radius trunc((0.9f f + 0.1f) 1.5 s), f = cliffs / 255.
struct STerraces {
  int count = 0, radius = 0;
};
STerraces TerracesFor(int cliffs, int s);

}  // namespace vorn
