// The host API family calc.AM over the attributes-map colour services.
#include "extensions/hostapi/HostApiCalcAM.h"

#include <atomic>

namespace vorn {

namespace {
// Atomic because installing and calling may happen on different threads.
std::atomic<uint32_t (*)(int32_t)> g_pixelColour{nullptr};
std::atomic<int32_t (*)(uint32_t)> g_idFromColour{nullptr};
}  // namespace

void SetAttributeColours(const SAttributeColours& colours) {
  // The two stores are separate, so a concurrent caller can briefly meet one new service beside
  // one old.
  g_pixelColour.store(colours.pixelColour);
  g_idFromColour.store(colours.idFromColour);
}

uint32_t ExtFunc_calc_AM_GetPixelColour(QevHVar hID, int32_t Code) {
  // Loaded once, so the pointer tested is the pointer called even if another thread installs
  // meanwhile.
  uint32_t (*colour)(int32_t) = g_pixelColour.load();
  return colour ? colour(Code) : kNoLandTypeColour;
}

int32_t ExtFunc_calc_AM_GetIDfromColour(QevHVar hID, uint32_t Colour) {
  int32_t (*id)(uint32_t) = g_idFromColour.load();
  return id ? id(Colour) : 0;
}

}  // namespace vorn
