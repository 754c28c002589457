#pragma once
// The heightfield operations the feature passes build their shapes with:
// range operations and filters, erosion, and the diamond-square
// generators. Each is declared here as the passes call it, weak, so that a
// program may link the inflation or the peak pass without them (the
// benchmarks do); a pass whose operation is not linked reports it and
// fails instead of calling it (HF_OP).
//
//   if (!HF_OP(calc_HF_ShiftMap, map, -100.0f, false)) return false;
#include <cstdint>
#include <utility>

#include "core/Report.h"

namespace vorn {

class CMapWrap;

[[gnu::weak]] bool calc_HF_ScaleMap(CMapWrap* map, float val, bool showProgress);
[[gnu::weak]] bool calc_HF_ShiftMap(CMapWrap* map, float val, bool showProgress);
[[gnu::weak]] bool calc_HF_ClampMap(CMapWrap* map, float minAlt, float maxAlt, bool showProgress);
[[gnu::weak]] bool calc_HF_PhaseFilter(CMapWrap* map, float x, int mode);
[[gnu::weak]] bool calc_HF_CurvFilter(CMapWrap* map, int nLevels, int nLevelsPerBlock, float threshold,
                                      int showProgress, CMapWrap* mask, CMapWrap* progGrid, uint8_t* dir);
[[gnu::weak]] bool calc_HF_ErodeThermal(CMapWrap* map, int maxCycles, int maxLength, float lossFraction,
                                        float gradThreshold, bool showProgress);
[[gnu::weak]] bool calc_HF_ErodeChannel(CMapWrap* map, int maxCycles, int minLength, int maxLength, float deltaHF,
                                        float memDecay, bool blurDir, bool showProgress);
[[gnu::weak]] bool calc_HF_DiamondSquare(CMapWrap* map, int powerOfTwo, float roughness, float altRange, bool wrapFlag,
                                         bool showProgress);
[[gnu::weak]] bool calc_HF_DiamondSquareR2(CMapWrap* map, int powerOfTwo, float roughness, float altRange,
                                           int centreMode, int edgeMode);

// Calls fn when it is linked; else reports "<name> is not available in
// this program" and gives false.
template <class Fn, class... A>
bool CallHFOp(const char* name, Fn* fn, A&&... args) {
  if (!fn) {
    ReportErrorF("%s is not available in this program", name);
    return false;
  }
  return fn(std::forward<A>(args)...);
}
#define HF_OP(fn, ...) ::vorn::CallHFOp(#fn, &fn, __VA_ARGS__)

}  // namespace vorn
