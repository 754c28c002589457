#pragma once
// Selective smoothing of a heightfield and its slope map.
//
// The smoothing step averages a pixel with its four neighbours (those the
// map has: a map that does not wrap leaves out what lies outside) when its
// measure exceeds Threshold, or always when Threshold <= 0: the slopes
// (GradFilter) or the curvatures (the CurvFilter family) along x and y.
// The whole-map filters work cell by cell (cells of 32 pixels, or of the
// mask's horizontal scale; a mask pixel enables its cell), cells in tile
// order, each cell in passes over the two halves of a checkerboard, in
// place; a pass that smooths nothing ends the cell. Progress, abort and the
// throttle (K = 6 * floor(4096 / cell^2)) are per cell.
#include <cstdint>

namespace vorn {

class CMapWrap;

// Slope values of calc_HF_CalcGrad's Flags.
enum : uint32_t {
  HFGRAD_X = 1u,        // use the slope along x
  HFGRAD_Y = 2u,        // use the slope along y
  HFGRAD_ABS = 4u,      // absolute values
  HFGRAD_DEGREES = 8u,  // atan of the value in degrees
};

bool calc_HF_GradFilter(CMapWrap* map, int nLevels, float threshold, bool showProgress, CMapWrap* mask);
// showProgress: 1 log line, window and progress; any non-zero value the
// progress grid (progGrid, or the project's grid made here with 1). dir:
// the caller's direction byte (0 forward, else backward; flipped at every
// outer pass), or null for one of the call's own.
bool calc_HF_CurvFilter(CMapWrap* map, int nLevels, int nLevelsPerBlock, float threshold, int showProgress,
                        CMapWrap* mask, CMapWrap* progGrid, uint8_t* dir);
// The curvature smoothing inside a disc (brushes): no project, busy flag,
// progress or throttle; flags are ignored.
bool calc_HF_CurvFilterAreaRad(CMapWrap* map, int xpos, int ypos, int rad, int nLevels, float threshold,
                               uint32_t flags);
// Writes the slope of input into output (a heightfield of the input's size,
// made when needed: flat, or a mosaic "HF_Grad..." in the run's temporary
// folder for a mosaic input).
bool calc_HF_CalcGrad(CMapWrap* input, CMapWrap* output, uint32_t flags, bool showProgress);

}  // namespace vorn
