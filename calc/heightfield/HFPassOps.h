#pragma once
// The heightfield operations the feature passes build their shapes with:
// range operations and filters, erosion, and the diamond-square generators.
#include "calc/heightfield/HFChannel.h"
#include "calc/heightfield/HFFilters.h"
#include "calc/heightfield/HFFractal.h"
#include "calc/heightfield/HFRange.h"
#include "calc/heightfield/HFThermal.h"
