#pragma once
// The host API family calc.AM (HostApiCalcAM.cpp): display colours of
// attributes-map codes (climate index in the low byte, land-type index in
// the high byte; colours red in the low byte). The colours belong to the
// attributes-map calculations, which install them here; until then
// calc.AM.GetPixelColour gives magenta (0xFF00FF, "no land type") and
// calc.AM.GetIDfromColour gives 0.
#include <cstdint>

#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_CALCAM_HANDLERS(H) \
  H(calc_AM_GetIDfromColour)            \
  H(calc_AM_GetPixelColour)

inline constexpr uint32_t kNoLandTypeColour = 0xFF00FF;

// The two services behind the entries; a null member keeps the answer of
// no calculation. Any thread may install or call.
struct SAttributeColours {
  uint32_t (*pixelColour)(int32_t code) = nullptr;
  int32_t (*idFromColour)(uint32_t colour) = nullptr;
};
void SetAttributeColours(const SAttributeColours& colours);

}  // namespace vorn
