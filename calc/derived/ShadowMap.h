#pragma once
// The shadow map "SH": one byte per light-map pixel counting the rays cast
// away from the sun that passed above it (saturating at 255; 0 is lit).
// calc_SH_GenMap walks the map in the shadow direction so that a pixel's
// occluders are cast before it (on the worker pool as a wavefront of
// sub-blocks, a wrapping map on one thread); calc_SH_CastRay casts one ray.
#include <cstdint>

namespace vorn {

class CMapWrap;
class ICalcContext;

// An azimuth in degrees brought into 0..360 and snapped to the axes:
// below 1 or above 359 is 0, strictly within 1 of 90, 180 or 270 is that
// axis. axialX: rays do not move along x (0, 180); axialY: not along y.
struct SShadowAzim {
  double deg = 0.0;
  bool axialX = false, axialY = false;
};
SShadowAzim SnapShadowAzimuth(double azimDeg);

// One step of a ray, in heightfield pixels along the dominant axis.
struct SRayStep {
  double x = 0.0, y = 0.0, z = 0.0;
};
// The shadow direction (refracted: after entering water) for the angles in
// degrees, with pi taken as 3.14159.
SRayStep ShadowStep(double azimDeg, double elevDeg, bool refracted);

struct SShadowRay {
  CMapWrap* hf = nullptr;
  CMapWrap* wm = nullptr;  // null: no water
  CMapWrap* sh = nullptr;
  SRayStep v, rv;
  double scale = 1.0;
  int width = 0, height = 0;  // of the heightfield
  float horizScale = 1.0f;    // of the light map
  bool wrap = false, axialX = false, axialY = false;
  int kLimit = 0;
  ICalcContext* ctx = nullptr;  // throttle (null: none)
  int32_t* throttleCount = nullptr;
  int32_t throttleMul = 4096;
};
// Casts one ray from pixel (x0, y0) at height z0.
void calc_SH_CastRay(const SShadowRay& ray, int x0, int y0, float z0);

// The whole shadow map from the project's "LM" settings; the caller has
// marked the shadow map busy, and this function clears that flag.
bool calc_SH_GenMap();

}  // namespace vorn
