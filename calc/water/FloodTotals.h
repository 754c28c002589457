#pragma once
// The floods the flooding engine (WM_FloodLake, calc/water/WaterCalc.h) ran
// since the last reset, by mode (EFloodMode), and their time on the clock,
// of every thread: for benchmarks, which hold the engine's share of a step
// beside the step.
#include <cstdint>

namespace vorn {

struct SFloodTotals {
  int64_t floods[3] = {};
  double seconds[3] = {};
};
SFloodTotals WM_FloodTotals();
void WM_ResetFloodTotals();

}  // namespace vorn
