#pragma once
// The heightfield calculations as registered functions: the 24 "calc.HF."
// wrappers of this layer (range operations, filters, channel and thermal
// erosion, Perlin and fractal fields), one row each of the wrapper frame
// (maps/WrapperTable.h), in the order of the program's function list, and
// the steps of jobs 202 to 207 (calc/heightfield/HFJobs.h).
#include <span>

#include "maps/WrapperTable.h"

namespace vorn {

// Registers the wrappers and the job steps; a second call keeps what is
// registered. False when anything failed (reported).
bool RegisterHeightfieldCalcFunctions(const char* stopAt = nullptr);

// The rows, for the function list and its tests.
std::span<const SWrapperDef> HeightfieldWrapperRows();

}  // namespace vorn
