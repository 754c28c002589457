/*
 * Lays one heightfield over another by adding, taking the higher or lower altitude, blending
 * softly or mixing two maps over their common area, and builds round peaks to use as overlays. The
 * ApplyOverlay functions copy the overlay's pixels into an SOverlayPixels buffer, then change the
 * heightfield beneath it in place. Max, Min and SoftMax use up their overlay, as does ApplyOverlay
 * when freeMap is set, so a map on the project's list is refused there before any pixel changes.
 * CombineMapsEx works apart from these and frees neither map.
 */
#include "calc/heightfield/HFOverlay.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "calc/CalcFrame.h"
#include "calc/heightfield/HFPlace.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

bool IsHF(const CMapWrap* map) { return map && map->IsInitAs(MAPTYPE_HF); }

constexpr const char* kProjectOverlay = "the overlay is a map of the project and is not freed";

// The overlay's pixels against the heightfield under it, in place:
// fn(float& hf, float overlay).
template <class Fn>
bool ForEachUnderOverlay(CMapWrap& hf, const SOverlayPixels& ov, int xpos, int ypos, Fn&& fn) {
  return ForEachPlaced<float>(hf, OverlayOrigin(xpos, ov.w), OverlayOrigin(ypos, ov.h), ov.w, ov.h, false,
                              [&](int i, int j, float* p, int n) {
                                // i and j count from the overlay's own corner, so they index its
                                // row-major buffer directly wherever the overlay is placed.
                                const float* s = ov.px.data() + size_t(j) * size_t(ov.w) + size_t(i);
                                for (int t = 0; t < n; ++t) fn(p[t], s[t]);
                              });
}

// Max, Min and the soft maximum: checks, the walk, and the overlay freed.
template <class Fn>
bool ApplyAndFree(const char* name, CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos, Fn&& fn) {
  if (!IsHF(hf) || !IsHF(overlay)) return false;
  if (IsProjectMap(overlay)) return CCalcRun(name).Fail(kProjectOverlay);
  SOverlayPixels ov;
  const bool ok = ReadOverlayPixels(*overlay, ov) && ForEachUnderOverlay(*hf, ov, xpos, ypos, fn);
  // Runs after a failed read or walk as well; only the refusals above leave the overlay with the
  // caller.
  overlay->FreeMap(false);
  return ok;
}

// The offset from map1 to map2 along one axis; false for an unknown mode.
bool AxisOffset(int mode, int size1, int size2, int offset, int64_t& out) {
  // The result is added to a map1 coordinate to get its map2 partner. With sizes 100 and 40, mode
  // 0 and offset 10 give -10, so map2 starts at map1 pixel 10. Mode 1 and offset 0 give -30, which
  // centres map2 at pixels 30 to 69. Mode 2 and offset 5 give -55, so map2 ends at pixel 94, 5
  // short of the far edge.
  switch (mode) {
    case 0: out = -int64_t(offset); return true;
    case 1: out = int64_t((size2 - size1) / 2) - offset; return true;
    case 2: out = int64_t(size2) - size1 + offset; return true;
    default: return false;
  }
}

// The value of a peak overlay at distance dist from its centre.
float PeakProfile(double dist, int radius, float height, int shapeMode) {
  // f falls from 1 at the centre to 0 at the radius. The default shape is a straight cone: radius
  // 4, dist 1 and height 100 give 75. In mode 2 the exponential factor drops from 1 at the centre
  // to about 0.37 at the rim.
  const float f = float(1.0 - dist / radius);
  if (f < 0.0f) return 0.0f;
  switch (shapeMode) {
    case 1: return height * CosInterp(f);
    case 2: return height * float(std::exp(double(f) - 1.0)) * CosInterp(f);
    default: return height * f;
  }
}

}  // namespace

// Gathers the map's spans into one row-major array, so later code need not care how the map stores
// its pixels.
bool ReadOverlayPixels(CMapWrap& map, SOverlayPixels& out) {
  out.w = map.GetWidth();
  out.h = map.GetHeight();
  out.px.assign(size_t(out.w) * size_t(out.h), 0.0f);
  return map.ForEachSpan<const float>(map.GetRect(), [&](int x, int y, const float* p, int n) {
    std::memcpy(&out.px[size_t(y) * size_t(out.w) + size_t(x)], p, sizeof(float) * size_t(n));
  });
}

bool AddOverlayAt(CMapWrap& hf, const SOverlayPixels& overlay, int xpos, int ypos, float k) {
  if (k == 0.0f) return true;
  return ForEachUnderOverlay(hf, overlay, xpos, ypos, [k](float& m, float v) { m += v * k; });
}

// Compares wrapper addresses, not names or contents. A null map or a missing project list gives
// false.
bool IsProjectMap(const CMapWrap* map) {
  bool found = false;
  if (!map) return false;
  WithSettingsTree([&](CVarList& tree) {
    const CVarList* list = tree.FindData<CVarList>(kProjectMapListPath);
    if (!list) return;
    for (const CVar* item : *list)
      if (item && item->As<CMapWrap>() == map) found = true;
  });
  return found;
}

bool calc_HF_ApplyOverlay(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos, float zStretch, bool freeMap) {
  CCalcRun run("calc_HF_ApplyOverlay");
  if (!IsHF(hf)) return run.Fail("Heightfield is not initialised");
  if (!IsHF(overlay)) return run.Fail("Overlay is not initialised");
  if (freeMap && IsProjectMap(overlay)) return run.Fail(kProjectOverlay);
  bool ok = true;
  // A stretch of 0 skips the reading and adding but still counts as success, and the overlay is
  // still freed if asked.
  if (zStretch != 0.0f) {
    SOverlayPixels ov;
    ok = ReadOverlayPixels(*overlay, ov) && AddOverlayAt(*hf, ov, xpos, ypos, zStretch);
  }
  if (freeMap) overlay->FreeMap(false);
  return ok;
}

bool calc_HF_ApplyOverlayMax(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos) {
  return ApplyAndFree("calc_HF_ApplyOverlayMax", hf, overlay, xpos, ypos, [](float& m, float v) {
    if (m < v) m = v;
  });
}

bool calc_HF_ApplyOverlayMin(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos) {
  return ApplyAndFree("calc_HF_ApplyOverlayMin", hf, overlay, xpos, ypos, [](float& m, float v) {
    if (m > v) m = v;
  });
}

bool calc_HF_ApplyOverlaySoftMax(CMapWrap* hf, CMapWrap* overlay, int xpos, int ypos, float offset,
                                 float halfDistance) {
  return ApplyAndFree("calc_HF_ApplyOverlaySoftMax", hf, overlay, xpos, ypos, [=](float& m, float v) {
    // The excess is measured from offset below the ground: m 100, offset 5 and v 110 give 15. A
    // weight of 0 would keep m, and a weight of 1 would give v + offset, here 115.
    const float o = v - (m - offset);
    m += o * ExpSigmoid(o, halfDistance);
  });
}

bool calc_HF_CombineMapsEx(CMapWrap* map1, CMapWrap* map2, int mixMode, int xOffset, int yOffset, int xOffsetMode,
                           int yOffsetMode) {
  if (!IsHF(map1) || !IsHF(map2)) return false;
  const int w1 = map1->GetWidth(), h1 = map1->GetHeight(), w2 = map2->GetWidth(), h2 = map2->GetHeight();
  // Offsets are 64-bit so that negating or adding extreme int values cannot overflow.
  int64_t ox = 0, oy = 0;
  if (!AxisOffset(xOffsetMode, w1, w2, xOffset, ox) || !AxisOffset(yOffsetMode, h1, h2, yOffset, oy))
    return CCalcRun("calc_HF_CombineMapsEx").FailF("invalid offset mode (%d, %d)", xOffsetMode, yOffsetMode);
  if (mixMode < 0 || mixMode > 5) return true;  // changes nothing
  // The part of map1 whose partner lies inside map2.
  const int64_t j0 = std::max<int64_t>(0, -ox), j1 = std::min<int64_t>(w1, w2 - ox);
  // Clipping example for one axis: sizes 100 and 40 with offset -30 leave map1 pixels 30 up to,
  // not including, 70. No overlap is a success that changes nothing.
  const int64_t i0 = std::max<int64_t>(0, -oy), i1 = std::min<int64_t>(h1, h2 - oy);
  if (j0 >= j1 || i0 >= i1) return true;
  auto mix = [mixMode](float* a, const float* b, int n) {
    for (int t = 0; t < n; ++t) switch (mixMode) {
        case 0: a[t] += b[t]; break;
        case 1: a[t] -= b[t]; break;
        case 2: a[t] = a[t] < b[t] ? b[t] : a[t]; break;
        case 3: a[t] = a[t] > b[t] ? b[t] : a[t]; break;
        case 4: a[t] = b[t]; break;
        default: a[t] *= b[t]; break;
      }
  };
  // The same area in map2 coordinates. The clipping keeps each value within the map sizes, so the
  // casts to int lose nothing.
  const SPixelRect src{int(j0 + ox), int(i0 + oy), int(j1 - j0), int(i1 - i0)};
  if (map1 != map2)
    return map1->ForEachSpanFrom<const float, float>(*map2, src, int(j0), int(i0),
                                                     [&](int, int, const float* s, float* d, int n) { mix(d, s, n); });
  // A map with itself: its partner pixels are read first.
  std::vector<float> copy(size_t(src.nx) * size_t(src.ny));
  // Without the copy, a shifted map could read partners it had already changed: adding a row 1, 1,
  // 1 to itself one pixel along, left to right, would give 1, 2, 3 instead of 1, 2, 2.
  if (!map2->ForEachSpan<const float>(src, [&](int x, int y, const float* p, int n) {
        std::memcpy(&copy[size_t(y - src.y) * size_t(src.nx) + size_t(x - src.x)], p, sizeof(float) * size_t(n));
      }))
    return false;
  return map1->ForEachSpan<float>({int(j0), int(i0), src.nx, src.ny}, [&](int x, int y, float* p, int n) {
    mix(p, &copy[size_t(y - i0) * size_t(src.nx) + size_t(x - j0)], n);
  });
}

bool calc_HF_CombineMaps(CMapWrap* map1, CMapWrap* map2, int mixMode, int offsetXMid, int offsetYMid) {
  // Offset mode 1 on both axes: zero offsets centre map2 on map1, and positive ones move it
  // towards higher coordinates.
  return calc_HF_CombineMapsEx(map1, map2, mixMode, offsetXMid, offsetYMid, 1, 1);
}

bool calc_HF_GenPeakOverlay(CMapWrap* map, int radius, float height, int shapeMode) {
  CCalcRun run("calc_HF_GenPeakOverlay");
  // The upper bound keeps 2 * radius + 1 within int.
  if (radius < 1 || radius > (INT_MAX - 1) / 2) return run.Fail("invalid radius");
  if (!map) return run.Fail("invalid map handle");
  const int n = 2 * radius + 1;
  // A heightfield of the right size is reused, since its pixels are overwritten below; anything
  // else is freed and set up anew.
  if (map->IsInit() && !(IsHF(map) && map->GetWidth() == n && map->GetHeight() == n)) map->FreeMap(false);
  if (!map->IsInit() && !map->InitMap(n, n, MAPTYPE_HF, 1.0f, false)) return run.Fail("cannot initialise map");
  map->ForEachSpan<float>(map->GetRect(), [&](int x, int y, float* p, int cnt) {
    const double dy = y - radius;
    for (int t = 0; t < cnt; ++t) {
      const double dx = x + t - radius;
      p[t] = PeakProfile(std::sqrt(dx * dx + dy * dy), radius, height, shapeMode);
    }
  });
  return true;
}

bool calc_HF_GenPeakOverlay2(CMapWrap* map, int radius, float height, float radFactor) {
  CCalcRun run("calc_HF_GenPeakOverlay2", " error\n - ");
  // Written as a negated >= so that NaN is refused too.
  if (!(radFactor >= 1.0f)) return run.Fail("RadFactor < 1");
  if (radius <= 0 || !map) return false;
  // Worked out in double so the size can be checked before the cast to int. Radius 5 and factor
  // 1.5 give side 16 and centre 7, so the peak covers 0 to 14 and index 15 is left over.
  const double side = std::trunc(double(radFactor) * 2.0 * radius) + 1.0;
  if (side > INT_MAX) return false;
  const int n = int(side), e = int(std::trunc(double(radFactor) * radius));
  if (!map->InitMap(n, n, MAPTYPE_HF, 1.0f, false)) return false;
  return map->ForEachSpan<float>(map->GetRect(), [&](int x, int y, float* p, int cnt) {
    const int dy = y - e;
    for (int t = 0; t < cnt; ++t) {
      const int dx = x + t - e;
      if (dx > e || dy > e) continue;  // the row and column beyond 2e + 1 stay 0
      // Not cut off at 0, unlike PeakProfile: with radius 5 and height 100, a pixel 7 from the
      // centre gets -40.
      p[t] = height * float(1.0 - std::sqrt(double(dx) * dx + double(dy) * dy) / radius);
    }
  });
}

bool calc_HF_ApplyPeakOverlay(CMapWrap* hf, int xpos, int ypos, int radius, float height, int shapeMode) {
  // A local wrapper is not on the project's map list, so the call below can be told to free it.
  CMapWrap peak;
  return calc_HF_GenPeakOverlay(&peak, radius, height, shapeMode) &&
         calc_HF_ApplyOverlay(hf, &peak, xpos, ypos, 1.0f, true);
}

}  // namespace vorn
