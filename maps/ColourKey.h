#pragma once
// Fixed palette of small colour keys, used by progress grids, charts and
// diagnostic drawings.
#include <cstdint>

namespace vorn {

// Colour of a key 0..255 as 0x00BBGGRR; an unknown key reports and gives 0.
uint32_t GetColour(int colourKey);

}  // namespace vorn
