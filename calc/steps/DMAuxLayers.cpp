// The auxiliary layers of the design map: roughness, cliffs, erosion, sea
// seeds, lakes and the climate, all from the design-map altitudes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/steps/GenSteps.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// The altitude at (x, y) through the map's coordinate check.
bool AltAt(CMapWrap* dm, int x, int y, int& alt) {
  DMpxl px{};
  if (!dm->GetPixel(x, y, &px)) return false;
  alt = px.Alt;
  return true;
}

// The limits are tested before the conversion, so a value too large for int is not converted.
int Byte255(double v) { return v > 255 ? 255 : (v < 0 ? 0 : int(v)); }

// Applies fn to every pixel of the map, row by row; fn false stops.
template <class Fn>
bool ForEachPixel(CMapWrap* dm, Fn fn) {
  const int W = dm->GetWidth(), H = dm->GetHeight();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!fn(x, y)) return false;
  return true;
}

}  // namespace

// Central differences in altitude units per pixel, not yet divided by the horizontal scale. At an
// open edge the one-sided difference to the pixel itself stands in.
bool DM_GetAltGradient(CMapWrap* dm, int x, int y, int& gx, int& gy) {
  int a = 0;
  if (!dm || !dm->IsInit() || !AltAt(dm, x, y, a)) return false;
  // Integer halving truncates: neighbours at 10 and 15 give 2. With neither neighbour g is left as
  // it was, so the caller has to set it beforehand, as DM_GenLayer_Erosion does with 0.
  auto axis = [&](int x0, int y0, int x1, int y1, int& g) {
    int lo = 0, hi = 0;
    const bool hasLo = AltAt(dm, x0, y0, lo), hasHi = AltAt(dm, x1, y1, hi);
    if (hasLo && hasHi)
      g = (hi - lo) / 2;
    else if (hasHi)
      g = hi - a;
    else if (hasLo)
      g = a - lo;
  };
  axis(x - 1, y, x + 1, y, gx);
  axis(x, y - 1, x, y + 1, gy);
  return true;
}

bool DM_GetMeanAltDiff(CMapWrap* dm, int x, int y, float& diff) {
  int a = 0;
  if (!dm || !AltAt(dm, x, y, a)) return false;
  int sum = 0, count = 0;
  const int d[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (const auto& o : d) {
    int v = 0;
    if (!AltAt(dm, x + o[0], y + o[1], v)) continue;
    sum += std::abs(a - v);
    ++count;
  }
  // A pixel without neighbours has no mean. The roughness layer treats this as an error, the
  // cliffs layer skips the pixel.
  if (!count) return false;
  // The mean is taken in integers before the division by the scale: differences of 3, 4, 4 and 4
  // give 3, not 3.75.
  diff = float(sum / count) / dm->GetHorizScale();
  return true;
}

bool DM_GetMeanAltDiffByIndex(CMapWrap* dm, int64_t index, float& diff) {
  if (!dm || dm->GetWidth() < 1) return false;
  // The index runs row by row, so the remainder is x and the quotient y.
  return DM_GetMeanAltDiff(dm, int(index % dm->GetWidth()), int(index / dm->GetWidth()), diff);
}

// Adds a round bump to both roughness bytes, full at the centre and falling linearly to nothing at
// distance r. r must be at least 1, since the weight divides by it.
void DM_AddRoughnessBump(CMapWrap* dm, int x, int y, int r, int peak, int frac) {
  const bool wrap = dm->GetWrapFlag();
  int x1 = x - r, x2 = x + r, y1 = y - r, y2 = y + r;
  // Only an open map needs cutting; on a wrapping one the coordinates past the edge go to GetPixel
  // and SetPixel as they are.
  if (!wrap) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, dm->GetWidth() - 1);
    y2 = std::min(y2, dm->GetHeight() - 1);
  }
  for (int j = y1; j <= y2; ++j)
    for (int i = x1; i <= x2; ++i) {
      const int dx = i - x, dy = j - y;
      // The distance is truncated, so the bump falls in steps: with r = 4 the offset (3, 2) counts
      // as 3 and gets weight 0.25.
      const int d = int(std::sqrt(double(dx * dx + dy * dy)));
      const double w = d <= r ? 1.0 - double(d) / r : 0.0;
      DMpxl px{};
      if (!dm->GetPixel(i, j, &px)) continue;
      // Added to what is there and held within the byte; without the clamp 250 + 20 would wrap
      // round to 14.
      px.Peak = uint8_t(std::clamp(px.Peak + int(peak * w), 0, 255));
      px.Frac = uint8_t(std::clamp(px.Frac + int(frac * w), 0, 255));
      dm->SetPixel(i, j, &px);
    }
}

bool DM_GenLayer_Roughness(CMapWrap* dm, int32_t P, int32_t F) {
  WriteLogStr("Generating design map roughness layer");
  const int p = uint8_t(P), q = uint8_t(F);
  const int64_t N = dm->GetPixelCount();
  for (int64_t i = 0; i < N; ++i) {
    float s = 0;
    if (!DM_GetMeanAltDiffByIndex(dm, i, s)) {
      ReportError("CMapGroup::DM_GenLayer_Roughness error:\r\n - cannot get pixel roughness");
      return false;
    }
    // The setting is a percentage scaled to a byte. With p = 40, a slope of 0.5 and a draw of 0.5
    // this is 0.75 * 40 * 2.55 = 76.5, stored as 76. Peak and frac use separate draws but the same
    // slope.
    const int peak = std::min(255, int((RandUnit() * 0.5 + s) * p * 255 / 100));
    const int frac = std::min(255, int((RandUnit() * 0.5 + s) * q * 255 / 100));
    if (!mxDM_SetPeak(dm, i, uint8_t(peak))) {
      ReportError("CMapGroup::DM_GenLayer_Roughness error:\r\n - call to mxDM_SetPeak failed");
      return false;
    }
    if (!mxDM_SetFrac(dm, i, uint8_t(frac))) {
      ReportError("CMapGroup::DM_GenLayer_Roughness error:\r\n - call to mxDM_SetFrac failed");
      return false;
    }
  }
  // The mean of both percentages as a fraction. It sets how many bumps follow, from half the pixel
  // count upwards: 50 and 50 give a = 0.5 and bumps for three quarters of it.
  const double a = (p + q) / 200.0;
  const int64_t count = int64_t(double(N) * (a * 0.5 + 0.5));
  // This has to follow the loop above, which overwrites the bytes that the bumps add to.
  for (int64_t b = 0; b < count; ++b) {
    const int x = int(RandUnit() * dm->GetWidth());
    const int y = int(RandUnit() * dm->GetHeight());
    // The root favours strong bumps: a = 0.5 and a draw of 0.5 give 10, of which p = 50 passes on
    // 5.
    const int t = int(std::sqrt(RandUnit() * a) * 20);
    DM_AddRoughnessBump(dm, x, y, 4, t * p / 100, t * q / 100);
  }
  return true;
}

bool DM_GenLayer_Cliffs(CMapWrap* dm, int32_t C) {
  WriteLogStr("Generating design map cliffs layer");
  const int k = uint8_t(C);
  return ForEachPixel(dm, [&](int x, int y) {
    DMpxl px{};
    float s = 0;
    // Skipped pixels return true, because false would end the walk over the whole map.
    if (!dm->GetPixel(x, y, &px) || px.SpecialType != 0 || !DM_GetMeanAltDiff(dm, x, y, s)) return true;
    s = std::min(s, 1.0f);
    // Slope adds at most 0.3 and chance 0.2 to a base of 0.5, so flat ground still gets about half
    // the setting: k = 100 with no slope and a draw of 0 gives 127.
    px.Cliffs = uint8_t(Byte255((RandUnit() * 0.2 + s * 0.3 + 0.5) * k * 2.55));
    dm->SetPixel(x, y, &px);
    return true;
  });
}

bool DM_GenLayer_Erosion(CMapWrap* dm, int32_t E) {
  WriteLogStr("Generating design map erosion layer");
  const int e = uint8_t(E);
  const float h = dm->GetHorizScale();
  auto slope = [&](int x, int y, double& g) {
    int gx = 0, gy = 0;
    if (!DM_GetAltGradient(dm, x, y, gx, gy)) return false;
    g = std::max(std::abs(gx) / double(h), std::abs(gy) / double(h));
    return true;
  };
  // The steepest slope must be known before any pixel can be scaled, hence two walks over the map.
  double S = -1e10;
  ForEachPixel(dm, [&](int x, int y) {
    double g = 0;
    if (slope(x, y, g)) S = std::max(S, g);
    return true;
  });
  return ForEachPixel(dm, [&](int x, int y) {
    double g = 0;
    DMpxl px{};
    if (!slope(x, y, g) || !dm->GetPixel(x, y, &px)) return true;
    // A map without slope has nothing to scale by: no erosion.
    const int o = S > 0 ? int((g * 0.7 / S * 1.5 + 0.3) * e) : 0;
    // Flat ground keeps 0.3 of the setting, and the full value is reached at two thirds of the
    // steepest slope. With e = 50, half the steepest slope gives 0.825 * 50, stored as 41.
    px.Erosion = uint8_t(std::clamp(o, 0, e));
    if (!dm->SetPixel(x, y, &px)) {
      ReportError("DM_GenLayer_Erosion error:\r\n - SetPixel failed");
      return false;
    }
    return true;
  });
}

bool DM_GenLayer_SeaSeed(CMapWrap* dm) {
  WriteLogStr("Generating design map sea-seed specials");
  const int W = dm->GetWidth(), H = dm->GetHeight();
  return ForEachPixel(dm, [&](int x, int y) {
    DMpxl px{};
    if (!dm->GetPixel(x, y, &px) || px.SpecialParam != 0) return true;
    const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
    // Deep ground becomes a seed anywhere, shallower ground only on the outermost rows and
    // columns, which count as border on a wrapping map too.
    if (px.Alt <= -500 || (px.Alt <= -100 && border)) {
      px.SpecialType = DM_SPECIAL_SEASEED;
      px.Lakes = 0;
      dm->SetPixel(x, y, &px);
    }
    return true;
  });
}

// Spreads an equal amount of water over the land, lets it run downhill for 50 rounds and turns the
// places where it gathers into lakes.
bool DM_GenLayer_Lakes(CMapWrap* dm, int32_t L) {
  WriteLogStr("Generating design map lakes layer");
  const int l = uint8_t(L);
  const int W = dm->GetWidth(), H = dm->GetHeight();
  // The water on each pixel, row by row. Pixels below -49 start empty; the others start with 1.275
  // times the setting, so 40 gives 51.
  std::vector<float> T(size_t(W) * size_t(H), 0.0f);
  auto at = [&](int x, int y) -> float& { return T[size_t(y) * size_t(W) + size_t(x)]; };
  int minA = INT32_MAX, maxA = INT32_MIN;
  ForEachPixel(dm, [&](int x, int y) {
    DMpxl px{};
    if (!dm->GetPixel(x, y, &px)) return true;
    // Clears the old layer first, since the last walk writes only the pixels that become lakes.
    px.Lakes = 0;
    dm->SetPixel(x, y, &px);
    if (px.Alt >= -49) at(x, y) = float(l / 100.0 * 255 * 0.5);
    minA = std::min<int>(minA, px.Alt);
    maxA = std::max<int>(maxA, px.Alt);
    return true;
  });
  const int nb[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  for (int round = 0; round < 50; ++round) {
    // Works in place, so within one round water can travel several pixels in the direction of the
    // walk.
    ForEachPixel(dm, [&](int x, int y) {
      int a = 0;
      if (!AltAt(dm, x, y, a)) return true;
      int best = -1, bx = 0, by = 0, bestDiff = 0;
      for (int k = 0; k < 8; ++k) {
        int nx = x + nb[k][0], ny = y + nb[k][1], v = 0;
        // CheckCoords comes first because nx and ny later index T, which has no bounds test of its
        // own. Neighbours below altitude 1 are passed over, so they receive no water.
        if (!dm->CheckCoords(nx, ny) || !AltAt(dm, nx, ny, v) || v < 1) continue;
        // The first usable neighbour is accepted even when it lies higher; on equal drops the
        // earlier entry of nb wins.
        if (best < 0 || a - v > bestDiff) {
          best = k;
          bestDiff = a - v;
          bx = nx;
          by = ny;
        }
      }
      if (best < 0) return true;
      // Drops of 20 or less move nothing. A drop of 50 allows 60, but no more than the pixel
      // holds.
      const float amount = std::min(float(bestDiff - 20) * 2.0f, at(x, y));
      if (amount > 0) {
        // The sender gives up 0.8 of what the receiver gains, so the total grows along a path:
        // moving 10 takes 8 here and adds 10 there.
        at(x, y) -= 0.8f * amount;
        at(bx, by) += amount;
      }
      return true;
    });
  }
  const float Tmax = *std::max_element(T.begin(), T.end());
  // No run-off anywhere: no lakes (and no division by zero).
  if (!(Tmax > 0)) return true;
  const double A = l / 100.0;
  // The share of the largest amount needed for a lake falls as the setting rises: 25 gives 0.5,
  // 100 gives 0.
  const double threshold = 1 - std::sqrt(A);
  const double range = double(maxA) - minA;
  const double U = range > 0 ? maxA - minA / 500.0 : 0.0;
  // Scales the depth of the lakes: a setting of 50 gives 0.2 + 0.1 = 0.3.
  const double k = 0.8 * A * A + 0.2 * l / 100.0;
  ForEachPixel(dm, [&](int x, int y) {
    DMpxl px{};
    if (!dm->GetPixel(x, y, &px)) return true;
    const double r = at(x, y) / Tmax;
    const double J = range > 0 ? RandUnit() * U * (px.Alt - minA) / range + 1 : 1.0;
    if (J * r > threshold) {
      const double r2 = r + J * (r * 0.5) / (U + 1);
      // r2 = 1 gives 255 * k, so 76 for k = 0.3. r2 can exceed 1, which is why the result is
      // limited to 255 when stored.
      const double value = (0.5 * r2 * r2 + 0.5 * r2) * 255 * k;
      if (value > 0 && px.Alt >= -49) {
        px.Lakes = uint8_t(std::min(value, 255.0));
        dm->SetPixel(x, y, &px);
      }
    }
    return true;
  });
  return true;
}

bool DM_GenAuxLayers(CMapGroup& group) {
  WriteLogStr("Generating auxiliary design map layers");
  CMapWrap* dm = nullptr;
  if (!GetMap("DM", &dm)) return false;
  int32_t peak = 0, frac = 0, cliffs = 0, erosion = 0, lakes = 0;
  group.GetSetting("DM.PeakRough", peak);
  group.GetSetting("DM.FracRough", frac);
  group.GetSetting("DM.Cliffs", cliffs);
  group.GetSetting("DM.Erosion", erosion);
  group.GetSetting("DM.Lakes", lakes);
  auto fail = [](const char* layer) {
    ReportErrorF("CMapGroup::DM_GenAuxLayers error\r\n - %s returned false", layer);
    return false;
  };
  // The order matters: cliffs leave out pixels that have a special type, so they run before the
  // sea seeds are set.
  if (!DM_GenLayer_Roughness(dm, peak, frac)) return fail("DM_GenLayer_Roughness");
  if (!DM_GenLayer_Cliffs(dm, cliffs)) return fail("DM_GenLayer_Cliffs");
  if (!DM_GenLayer_Erosion(dm, erosion)) return fail("DM_GenLayer_Erosion");
  if (!DM_GenLayer_SeaSeed(dm)) return fail("DM_GenLayer_SeaSeed");
  if (!DM_GenLayer_Lakes(dm, lakes)) return fail("DM_GenLayer_Lakes");
  if (!group.GroupSettingExists("DM.Climate")) {
    ReportError("CMapGroup::DM_GenAuxLayers error\r\n - Cannot retrieve climate identifier");
    return false;
  }
  int index = 0;
  // The climate may be stored as a number or as a name. The name is added before its index is
  // looked up, and a negative index becomes 0; any other type also leaves 0.
  const VarTypeID type = group.GetSettingType("DM.Climate");
  if (type == VarID_byte) {
    uint8_t n = 0;
    group.GetSetting("DM.Climate", n);
    group.AddClimate(int(n));
    index = n;
  } else if (type == VarID_string) {
    std::string name;
    group.GetSetting("DM.Climate", name);
    group.AddClimate(name.c_str());
    index = std::max(0, group.GetClimateIndex(name.c_str()));
  }
  const int64_t N = dm->GetPixelCount();
  // One climate for the whole map.
  for (int64_t i = 0; i < N; ++i) mxDM_SetClimate(dm, i, uint8_t(index));
  dm->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

}  // namespace vorn
