/*
 * Edits part of a heightfield for script calls: thermal erosion confined to a disc, and a straight
 * ramp with graded sides. Both calculations check their arguments, form a bounding rectangle in
 * 64-bit pixel coordinates, cut it with PlaceRect and walk it in horizontal runs through
 * ForEachPlaced. A rectangle that misses the map counts as success and changes nothing. The
 * erosion works on a scratch copy and a byte mask and copies the disc back at the end, while the
 * ramp writes straight into the map. The table at the end publishes both, together with the
 * terrace overlay, as script functions.
 */
#include "calc/heightfield/HFToolCalcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "calc/CalcFrame.h"
#include "calc/heightfield/HFPlace.h"
#include "calc/heightfield/HFPlateauTerrace.h"
#include "calc/heightfield/HFThermal.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/WrapperTable.h"

namespace vorn {

namespace {

// The part of the rectangle (x0, y0, w, h) to walk: all of it on a wrapping
// map it fits on, else cut to the map. False when nothing is left.
bool PlaceRect(const CMapWrap& map, int64_t& x0, int64_t& y0, int64_t& w, int64_t& h) {
  const int64_t mw = map.GetWidth(), mh = map.GetHeight();
  // A fitting rectangle on a wrapping map keeps its origin even when that is negative, so callers
  // can measure distances from the centre without a jump at the seam.
  if (map.GetWrapFlag() && w <= mw && h <= mh) return w > 0 && h > 0;
  // The far edges must be taken before the origin is moved. With x0 = -5, w = 11 and a map 100
  // wide, x1 is 6, so x0 becomes 0 and w 6; moving x0 first would give a width of 11.
  const int64_t x1 = std::min(x0 + w, mw), y1 = std::min(y0 + h, mh);
  x0 = std::max<int64_t>(x0, 0), y0 = std::max<int64_t>(y0, 0);
  w = x1 - x0, h = y1 - y0;
  return w > 0 && h > 0;
}

}  // namespace

bool calc_HF_ErodeThermalAreaRad(CMapWrap* hf, int xPos, int yPos, int radius, int maxCycles, int maxLength,
                                 float lossFraction, float gradThreshold) {
  CCalcRun run("calc_HF_ErodeThermalAreaRad");
  if (!run.CheckHF(hf, "invalid hMap argument", "map not initialised as heightfield")) return false;
  if (radius < 1) return run.Fail("invalid radius");
  if (!std::isfinite(lossFraction) || !std::isfinite(gradThreshold)) return run.Fail("invalid erosion parameters");
  // Only the low 8 bits count, because the mask holds bytes: 256 becomes 0 and changes nothing,
  // 257 becomes one level.
  const uint8_t cycles = uint8_t(maxCycles & 0xFF);
  if (cycles == 0) return true;
  int64_t x0 = int64_t(xPos) - radius, y0 = int64_t(yPos) - radius, w = 2 * int64_t(radius) + 1, h = w;
  if (!PlaceRect(*hf, x0, y0, w, h)) return true;  // the disc lies off the map
  // The square around the disc, eroded apart: the map stays untouched
  // until the disc's part is copied back.
  CMapWrap work, mask;
  const float scale = hf->GetHorizScale();
  if (!work.InitMap(int(w), int(h), MAPTYPE_HF, scale, false) || !mask.InitMap(int(w), int(h), MAPTYPE_BYTE, 1.0f, false))
    return run.Fail("cannot initialise working maps");
  // The comparison with r2 is strict, so pixels exactly at the radius stay out; a radius of 1
  // touches the centre pixel alone.
  const int64_t r2 = int64_t(radius) * radius;
  auto inDisc = [&](int i, int j) {
    const int64_t dx = x0 + i - xPos, dy = y0 + j - yPos;
    return dx * dx + dy * dy < r2;
  };
  // Heights are copied for the whole square, so the erosion sees real ground beyond the disc's
  // rim; only the disc's pixels are given levels in the mask.
  ForEachPlaced<const float>(*hf, x0, y0, int(w), int(h), false, [&](int i, int j, const float* p, int n) {
    for (int t = 0; t < n; ++t) {
      work.SetPixel(i + t, j, &p[t]);
      if (inDisc(i + t, j)) mask.SetPixel(i + t, j, &cycles);
    }
  });
  if (!calc_HF_ErodeThermal(&work, &mask, maxLength, lossFraction, gradThreshold, false)) return false;
  // The same rectangle and the same inDisc test as in the copy out, so each pixel returns to where
  // it came from. Whatever settled outside the disc stays behind in the scratch map.
  ForEachPlaced<float>(*hf, x0, y0, int(w), int(h), false, [&](int i, int j, float* p, int n) {
    for (int t = 0; t < n; ++t)
      if (inDisc(i + t, j)) work.GetPixel(i + t, j, &p[t]);
  });
  CCalcRun::MarkModified(hf);
  return true;
}

bool calc_HF_roads_LinearRampEx(CMapWrap* hf, float x1, float y1, float z1, float x2, float y2, float z2, float width,
                                float edgeSlope, float edgeWidth) {
  CCalcRun run("calc_HF_roads_LinearRampEx");
  if (!run.CheckHF(hf, "invalid hMap argument", "map not initialised as heightfield")) return false;
  for (float v : {x1, y1, z1, x2, y2, z2, width, edgeSlope, edgeWidth})
    if (!std::isfinite(v)) return run.Fail("invalid argument value");
  if (!(width > 0.0f)) return run.Fail("invalid width");
  const double dx = double(x2) - x1, dy = double(y2) - y1, len2 = dx * dx + dy * dy;
  if (len2 < 1e-12) return run.Fail("start and end are the same point");
  const double len = std::sqrt(len2);
  const double half = width / 2.0, edge = std::max(0.0, double(edgeWidth)), reach = half + edge;
  // Turns the tangent into height per pixel of distance: 0.5 at a horizontal scale of 2 gives 1
  // per pixel.
  const double slope = std::max(0.0, double(edgeSlope)) * hf->GetHorizScale();
  const double left = std::floor(std::min(x1, x2) - reach), top = std::floor(std::min(y1, y2) - reach);
  const double right = std::ceil(std::max(x1, x2) + reach), bottom = std::ceil(std::max(y1, y2) + reach);
  // Far beyond the map nothing is walked: the rectangle is cut to it first.
  const double limit = 4.0 * double(std::max(hf->GetWidth(), hf->GetHeight())) + 4.0;
  // Clamped while still a double, since converting a huge finite value to int64_t would be
  // undefined.
  int64_t rx0 = int64_t(std::clamp(left, -limit, limit)), ry0 = int64_t(std::clamp(top, -limit, limit));
  int64_t rw = int64_t(std::clamp(right, -limit, limit)) - rx0 + 1, rh = int64_t(std::clamp(bottom, -limit, limit)) - ry0 + 1;
  if (!PlaceRect(*hf, rx0, ry0, rw, rh)) return true;
  ForEachPlaced<float>(*hf, rx0, ry0, int(rw), int(rh), false, [&](int i, int j, float* p, int n) {
    const double vy = double(ry0 + j) - y1;
    for (int k = 0; k < n; ++k) {
      const double vx = double(rx0 + i + k) - x1;
      // t places the pixel's foot on the centre line, 0 at the start and 1 at the end; d below is
      // the distance from that line, taken from the cross product.
      const double t = (vx * dx + vy * dy) / len2;
      if (t < 0.0 || t > 1.0) continue;
      const double d = std::fabs(vx * dy - vy * dx) / len;
      if (d > reach) continue;
      const double road = z1 + t * (double(z2) - z1);
      if (d <= half) {
        p[k] = float(road);
      } else {
        // The allowance grows from 0 at the band's edge. With slope 1 and a pixel 3 beyond the
        // band, ground at road + 5 is cut to road + 3, while ground at road + 2 stays.
        const double rise = slope * (d - half);
        p[k] = float(std::clamp(double(p[k]), road - rise, road + rise));
      }
    }
  });
  CCalcRun::MarkModified(hf);
  return true;
}

namespace {

constexpr VarTypeID I = VarID_int, F = VarID_float;

const SWrapperDef kToolRows[] = {
    {"qevfunc_calc_HF_TerraceOverlay",
     "calc.HF.TerraceOverlay",
     {ArgMap("hMap"), ArgIn(I, "xpos"), ArgIn(I, "ypos"), ArgIn(I, "Radius"), ArgIn(F, "MidAlt"), ArgIn(F, "Band"),
      ArgIn(F, "Roughness"), ArgIn(F, "Amplitude")},
     [](const UWrapVal* a, CVar*) {
       return calc_HF_TerraceOverlay(a[0].map, a[1].i, a[2].i, a[3].i, a[4].f, a[5].f, a[6].f, a[7].f);
     }},
    {"qevfunc_calc_HF_ErodeThermalAreaRad",
     "calc.HF.ErodeThermalAreaRad",
     {ArgMap("hMap"), ArgIn(I, "xPos"), ArgIn(I, "yPos"), ArgIn(I, "Radius"), ArgIn(I, "MaxCycles"),
      ArgIn(I, "MaxLength"), ArgIn(F, "LossFraction"), ArgIn(F, "GradThreshold")},
     [](const UWrapVal* a, CVar*) {
       return calc_HF_ErodeThermalAreaRad(a[0].map, a[1].i, a[2].i, a[3].i, a[4].i, a[5].i, a[6].f, a[7].f);
     }},
    {"qevfunc_calc_HF_roads_LinearRampEx",
     "calc.HF.roads.LinearRampEx",
     {ArgMap("hMap"), ArgIn(F, "x1"), ArgIn(F, "y1"), ArgIn(F, "z1"), ArgIn(F, "x2"), ArgIn(F, "y2"), ArgIn(F, "z2"),
      ArgIn(F, "Width"), ArgIn(F, "EdgeSlope"), ArgIn(F, "EdgeWidth")},
     [](const UWrapVal* a, CVar*) {
       return calc_HF_roads_LinearRampEx(a[0].map, a[1].f, a[2].f, a[3].f, a[4].f, a[5].f, a[6].f, a[7].f, a[8].f,
                                         a[9].f);
     }},
};

}  // namespace

bool RegisterHFToolFunctions() { return RegisterWrapperTable<kToolRows>(); }

}  // namespace vorn
