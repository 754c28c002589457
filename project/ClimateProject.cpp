#include "project/Climate.h"
#include "project/ClimateList.h"
#include "project/LandType.h"

namespace vorn {

bool calc_AM_GetClimate(uint16_t code, CClimate** ppClimate) {
  (void)code;
  (void)ppClimate;
  return false;
}

}  // namespace vorn
