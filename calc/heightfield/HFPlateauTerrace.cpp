/*
 * Shapes plateaux and terraces on a heightfield. A plateau is built as a mask joined from several
 * thresholded fractals; the ground under the mask is surveyed, then raised to levels derived from
 * that survey. A terrace surveys a square of ground, picks an altitude band within it and shifts
 * the heights in that band by a random stepped profile that fades towards the rim. Both read the
 * terrain just before changing it, so features that overlap build on each other and their order
 * matters.
 */
#include "calc/heightfield/HFPlateauTerrace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "calc/heightfield/HFOverlay.h"
#include "calc/heightfield/HFPassFrame.h"
#include "calc/heightfield/HFPassOps.h"
#include "calc/heightfield/HFPlace.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

bool IsHF(const CMapWrap* map) { return map && map->IsInitAs(MAPTYPE_HF); }

// ---- Plateau kinds by overlay index ----

struct SPlateauPiece {
  // How many fractals of this sort are made and joined into the mask.
  int count;
  int powerOfTwo;
  // Thresholds on the fractal normalised to 0..1: below low is outside the plateau, above high is
  // its flat top, and the slope lies between.
  float low, high;
  float scaleSpan;  // the piece is scaled by 0.7 + scaleSpan * u
  int offset;       // and moved by trunc(offset * r)
};
// One recipe: the pieces to join, then how the joined mask is set against the ground.
struct SPlateauKind {
  SPlateauPiece pieces[2];
  int nPieces;
  // In mode 1 these are altitudes added to the surveyed low and high; in other modes they are
  // fractions of the span between the two.
  float lowFactor, highFactor;
  int mode;
  uint8_t pending;  // grid cell while pending
};
// Entries with one piece leave the second zeroed; nPieces keeps the loop from reaching it.
const SPlateauKind kPlateauKinds[] = {
    {{{10, 7, 0.3f, 0.5f, 0.3f, 16}}, 1, 0.2f, 0.8f, 0, 37},                                 // index 1
    {{{4, 7, 0.5f, 0.7f, 0.3f, 16}}, 1, 0.0f, 1.0f, 0, 33},                                  // index 2
    {{{2, 8, 0.3f, 0.5f, 0.3f, 32}, {5, 7, 0.3f, 0.5f, 0.2f, 24}}, 2, 0.0f, 100.0f, 1, 40},  // any other
};
const SPlateauKind& PlateauKind(uint8_t index) {
  return index == 1 ? kPlateauKinds[0] : index == 2 ? kPlateauKinds[1] : kPlateauKinds[2];
}
uint8_t PlateauPending(const DMpxl& px) { return PlateauKind(px.SpecialParam).pending; }

// ---- Terraces ----

// Lowest and highest altitude of the square c +- r (clamped, or wrapped on
// a wrapping map); false when it holds no pixel.
bool SquareRange(CMapWrap& hf, int cx, int cy, int r, float& lowest, float& highest) {
  bool any = false;
  const int side = 2 * r + 1;
  ForEachPlaced<const float>(hf, int64_t(cx) - r, int64_t(cy) - r, side, side, false,
                             [&](int, int, const float* p, int n) {
                               for (int t = 0; t < n; ++t) {
                                 // The first pixel seeds both bounds, so the caller's starting
                                 // values do not count. If the square misses the map, they are
                                 // left as they were.
                                 if (!any) lowest = highest = p[t];
                                 lowest = std::min(lowest, p[t]);
                                 highest = std::max(highest, p[t]);
                                 any = true;
                               }
                             });
  return any;
}

// The stepped profile: 129 values by midpoint displacement, both ends 0,
// the larger extreme at +-amplitude/2.
std::vector<float> TerraceProfile(float roughness, float amplitude) {
  // The sign of this first draw decides whether the middle of the profile is a rise or a dip of at
  // least 0.6; its size is not used.
  const float first = RandSigned();
  const float u = RandUnit();
  std::vector<float> p = {0.0f, first < 0.0f ? 0.6f + 0.4f * u : -0.6f - 0.4f * u, 0.0f};
  // Each level doubles the intervals: 3 points become 5, 9, 17, 33, 65 and finally 129.
  for (int level = 2; level <= 7; ++level) {
    std::vector<float> q(size_t(1 << level) + 1, 0.0f);
    for (size_t i = 0; i < p.size(); ++i) q[2 * i] = p[i];
    // The random shift shrinks with each level: roughness 0.35 gives 0.35, then about 0.12, then
    // 0.04.
    const float amp = std::pow(roughness, float(level - 1));
    for (size_t i = 1; i < q.size(); i += 2) q[i] = 0.5f * q[i - 1] + 0.5f * q[i + 1] + RandSigned() * amp;
    p.swap(q);
  }
  const auto [mn, mx] = std::minmax_element(p.begin(), p.end());
  float k = 0.0f;
  bool set = false;
  // Takes the smaller of the two factors, so neither extreme passes amplitude / 2. Extremes of
  // -0.4 and 0.8 with amplitude 0.5 give 0.625 and 0.3125; the second is used and the profile runs
  // from -0.125 to 0.25. An extreme of 0 is left out, as it would divide by zero.
  for (float extreme : {*mn, *mx})
    if (extreme != 0.0f) {
      const float c = 0.5f * amplitude / std::fabs(extreme);
      k = set ? std::min(k, c) : c;
      set = true;
    }
  for (float& v : p) v *= k;
  return p;
}

}  // namespace

// Example for s = 10: cliffs 51 gives f = 0.2, so 2 terraces of radius 4. Cliffs 255 gives 15
// terraces, but radius 14, not 15: the two single-precision constants add up to slightly less than
// 1 and the result is truncated.
STerraces TerracesFor(int cliffs, int s) {
  const double f = double(cliffs) / 255.0;
  // 0.9 and 0.1 are single-precision constants worked in double precision.
  return {int(f * (5.0 * f + 10.0)), int((double(0.9f) * f + double(0.1f)) * 1.5 * s)};
}

// ---- Plateaux ----

bool calc_HF_CalcPlateauOverlay(CMapWrap* map, int powerOfTwo, float low, float high) {
  CCalcRun run("calc_HF_CalcPlateauOverlay");
  if (!map) return false;
  // The plateau pass hands in the same map for each piece, so the previous fractal has to go
  // first.
  if (map->IsInit()) map->FreeMap(false);
  // Powers up to 9, a side of 512, are accepted; 10 is refused.
  if (std::trunc(std::pow(2.0, powerOfTwo)) > 512.0) return run.Fail("size too large");
  calc_HF_DiamondSquareR2(map, powerOfTwo, 0.5f, 1.0f, 2, 0);
  float mn = 0.0f, mx = 0.0f;
  // A fractal that could not be made leaves nothing to shape.
  if (!IsHF(map) || !map->GetMinMaxAlt(mn, mx)) return false;
  const float range = mx - mn, band = high - low;
  return map->ForEachSpan<float>(map->GetRect(), [&](int, int, float* p, int n) {
    for (int t = 0; t < n; ++t) {
      // A flat fractal has no range to divide by and counts as 0 throughout.
      const float v = range > 0.0f ? (p[t] - mn) / range : 0.0f;
      // With low 0.3 and high 0.5, a value of 0.2 becomes -100 (outside), 0.6 becomes 1 (top), and
      // 0.4 lies halfway up the slope and becomes 0.25. The square makes the slope start gently at
      // the foot and steepen towards the top.
      if (v < low)
        p[t] = -100.0f;
      else if (v > high)
        p[t] = 1.0f;
      else
        p[t] = band > 0.0f ? ((v - low) / band) * ((v - low) / band) : 0.0f;
    }
  });
}

bool calc_HF_ApplyPlateauOverlay(CMapWrap* hf, CMapWrap* mask, int xpos, int ypos, float lowFactor, float highFactor,
                                 int mode) {
  if (!IsHF(hf) || !IsHF(mask) || mask->GetWidth() <= 0) return false;
  SOverlayPixels m;
  if (!ReadOverlayPixels(*mask, m)) return false;
  // Centred without the extra shift that OverlayOrigin gives even sizes: a 256-wide mask starts at
  // xpos - 128, not xpos - 129.
  const int64_t x0 = int64_t(xpos) - m.w / 2, y0 = int64_t(ypos) - m.h / 2;
  auto maskAt = [&](int i, int j) { return m.px[size_t(j) * size_t(m.w) + size_t(i)]; };
  // The survey: the lowest ground under the edge band, the highest under the top.
  float lo = 0.0f, hi = 0.0f;
  bool hasLo = false, hasHi = false;
  if (!ForEachPlaced<const float>(*hf, x0, y0, m.w, m.h, false, [&](int i, int j, const float* p, int n) {
        for (int t = 0; t < n; ++t) {
          const float mv = maskAt(i + t, j);
          // The has flags let the first matching pixel set the bound, whatever its altitude. Mask
          // values of 0 or less, and exactly 0.9, count for neither bound.
          if (mv > 0.0f && mv < 0.9f && (!hasLo || p[t] < lo)) {
            lo = p[t];
            hasLo = true;
          }
          if (mv > 0.9f && (!hasHi || p[t] > hi)) {
            hi = p[t];
            hasHi = true;
          }
        }
      }))
    return false;
  // Without ground under both the edge and the top there are no levels to build from; the
  // heightfield is still unchanged here.
  if (!hasLo || !hasHi) return false;
  float lo2 = lo + lowFactor, hi2 = hi + highFactor;
  if (mode != 1) {
    // Ground from 200 to 300 with factors 0.2 and 0.8 gives a foot at 220 and a top at 280.
    const float d = hi - lo;
    lo2 = lo + lowFactor * d;
    hi2 = lo + highFactor * d;
  }
  return ForEachPlaced<float>(*hf, x0, y0, m.w, m.h, true, [&](int i, int j, float* p, int n) {
    for (int t = 0; t < n; ++t) {
      const float mv = maskAt(i + t, j);
      // Negative values mark the outside of the plateau, so that ground keeps its height.
      if (mv < 0.0f) continue;
      const float target = lo2 + mv * (hi2 - lo2);
      // Ground is raised but not lowered, so hills above the target stay.
      if (p[t] < target) p[t] = target;
    }
  });
}

bool calc_HF_PlateauPass(CMapWrap* hf, CMapWrap* dm) {
  CCalcRun run("calc_HF_PlateauPass", CCalcRun::kSepOld);
  WriteLogStr("Applying plateau pass");
  CFeaturePass pass(run);
  if (!run.FetchGroup(nullptr) || !pass.FetchMaps(hf, dm) || !pass.MakeGrid("cannot create prog map")) return false;
  const int count = pass.CountSpecial(DM_SPECIAL_PLATEAU, PlateauPending);
  if (count <= 0) return count == 0;
  if (!pass.CheckScale() || !pass.TakeMaps()) return false;
  run.OpenProgressGrid("Overlaying plateaux", 1, false, false);
  // Kept outside the loop and reused for each feature; the mask is freed and set up again every
  // time.
  CMapWrap mask, piece;
  const float scale = hf->GetHorizScale();
  return pass.ForEachFeature(DM_SPECIAL_PLATEAU, [&](int x, int y, const DMpxl& px) {
    int hx = 0, hy = 0;
    FeatureCentre(x, y, pass.Scale(), hx, hy);
    if (mask.IsInit()) mask.FreeMap(false);
    // The same value calc_HF_CalcPlateauOverlay writes outside a plateau. The shift has to come
    // before the pieces are joined by maximum.
    if (mask.InitMap(256, 256, MAPTYPE_HF, scale, false)) calc_HF_ShiftMap(&mask, -100.0f, false);
    const SPlateauKind& kind = PlateauKind(px.SpecialParam);
    for (int k = 0; k < kind.nPieces; ++k) {
      const SPlateauPiece& pc = kind.pieces[k];
      for (int i = 0; i < pc.count; ++i) {
        calc_HF_CalcPlateauOverlay(&piece, pc.powerOfTwo, pc.low, pc.high);
        const float u = RandUnit();
        // The row offset is drawn before the column offset; swapping the two changes the plateaux
        // a given random sequence yields.
        const float ry = RandSigned();
        const float rx = RandSigned();
        calc_HF_ScaleMap(&piece, 0.7f + pc.scaleSpan * u, false);
        // Mode 2 keeps the larger value, so overlapping pieces merge into one outline. The offsets
        // truncate towards zero: 16 times -0.6 moves the piece by -9.
        calc_HF_CombineMaps(&mask, &piece, 2, int(float(pc.offset) * rx), int(float(pc.offset) * ry));
      }
    }
    // Runs once on the joined mask, so it also works on the seams between pieces.
    calc_HF_CurvFilter(&mask, 4, 1, 0.0f, 0, nullptr, nullptr, nullptr);
    // The result is not looked at: a feature whose survey finds no edge or no top is left out and
    // the pass goes on.
    calc_HF_ApplyPlateauOverlay(hf, &mask, hx, hy, kind.lowFactor, kind.highFactor, kind.mode);
  });
}

// ---- Terraces ----

bool calc_HF_TerraceOverlay(CMapWrap* hf, int xpos, int ypos, int radius, float midAlt, float band, float roughness,
                            float amplitude) {
  CCalcRun run("calc_HF_TerraceOverlay", " error\n - ");
  if (!IsHF(hf)) return run.Fail("invalid heightfield handle");
  if (radius < 2) return run.Fail("radius too small");
  const std::vector<float> profile = TerraceProfile(roughness, amplitude);
  const float lo = midAlt - band / 2.0f, hi = midAlt + band / 2.0f;
  const int64_t x0 = int64_t(xpos) - radius, y0 = int64_t(ypos) - radius;
  const int side = 2 * radius + 1;
  return ForEachPlaced<float>(*hf, x0, y0, side, side, false, [&](int i, int j, float* p, int n) {
    const float dy = float(j - radius);
    for (int t = 0; t < n; ++t) {
      const float dx = float(i + t - radius), v = p[t];
      const float dist = std::sqrt(dx * dx + dy * dy);
      // The strict bounds also keep out a band of zero width, where the index below would divide
      // by zero.
      if (!(dist < float(radius) && lo < v && v < hi)) continue;
      // Maps the band onto the profile: with lo 100 and hi 200, altitude 150 gives 64, the middle
      // entry. Entry 0 is zero anyway, and the upper test catches a product that rounds up to 129.
      const int index = int((v - lo) * 129.0f / (hi - lo));
      // Full strength at the centre, none at the rim: band 100, profile 0.25 and half the radius
      // raise the pixel by 12.5.
      if (index > 0 && index < 129) p[t] = v + (1.0f - dist / float(radius)) * band * profile[size_t(index)];
    }
  });
}

bool calc_HF_TerracePass(CMapWrap* hf, CMapWrap* dm) {
  CCalcRun run("calc_HF_TerracePass", CCalcRun::kSepOld);
  CCalcRun said("calc_HF_TerracePass");  // the messages with a colon
  WriteLogStr("Applying terrace pass");
  if (!run.FetchGroup(nullptr)) return said.Fail("cannot get project");
  if (!dm) GetMap("DM", &dm);
  if (!dm) return said.Fail("cannot get design map");
  if (!hf) GetMap("HF", &hf);
  if (!hf) return said.Fail("cannot get heightfield");
  if (!dm->IsInitAs(MAPTYPE_DM)) return said.Fail("design map not initialised");
  if (!hf->IsInitAs(MAPTYPE_HF)) return said.Fail("heightfield not initialised");
  // Adopt is used instead of FetchMaps because the checks above have fetched the maps, each with
  // its own message.
  CFeaturePass pass(run);
  if (!pass.Adopt(hf, dm)) {
    ReportError("calc_HF_TerracePass error\n - cannot access DM pixel");
    return false;
  }
  if (!pass.MakeGrid(nullptr)) {
    ReportError("CMapGroup::HF_PeakPass error\r\n - cannot create prog map");
    return false;
  }
  if (!pass.CheckScale() || !pass.TakeMaps()) return false;
  const int s = pass.Scale();
  run.OpenProgressGrid("Making cliffs and terraces", 1, true, true);
  run.BeginUnits(int64_t(pass.Width()) * pass.Height(), ECalcPoll::Report);
  // Limits on a band's height, tied to the horizontal scale: at a scale of 10 they are 20 and 400.
  const float S = hf->GetHorizScale(), minBand = 2.0f * S, maxBand = 40.0f * S;
  // Falls with the pixel's area: 16 at s = 16, and 0 once s exceeds 64. The 64-bit product keeps s
  // * s from overflowing.
  const int32_t throttleK = int32_t(4096 / (int64_t(s) * s));
  bool failed = false;
  auto terracePixel = [&](int x, int y) {
    if (!run.Unit()) return false;
    const DMpxl& px = pass.At(x, y);
    pass.SetCell(x, y, 70);
    run.Throttle(throttleK);
    // Pixels marked as mountain or volcano get no terraces; their grid cell is still updated.
    if (px.Cliffs > 0 && px.SpecialType != DM_SPECIAL_MOUNTAIN && px.SpecialType != DM_SPECIAL_VOLCANO) {
      const float f = float(px.Cliffs) / 255.0f;
      const STerraces terraces = TerracesFor(px.Cliffs, s);
      for (int i = 0; i < terraces.count; ++i) {
        const float u1 = RandUnit();
        const float u2 = RandUnit();
        const int hx = int((float(x) + u1) * float(s)), hy = int((float(y) + u2) * float(s));
        float lowest = 0.0f, highest = 0.0f;
        // A square that misses the map gives range 0 and so band 0, which the test against minBand
        // drops.
        const float range = SquareRange(*hf, hx, hy, terraces.radius, lowest, highest) ? highest - lowest : 0.0f;
        // With lowest 100, range 300 and a draw of 0.5 the middle lies at 0.65 * 300 + 100 = 295.
        const float midAlt = (0.3f * RandSigned() + 0.5f) * range + lowest;
        const float band = std::min((0.2f * RandUnit() + 0.3f) * range, maxBand);
        if (band > minBand) {
          const float amplitude = 0.2f * f * RandUnit() + 0.4f;
          if (!calc_HF_TerraceOverlay(hf, hx, hy, terraces.radius, midAlt, band, 0.35f, amplitude)) {
            said.Fail("call to HF_TerraceOverlay failed");
            // The loop is not left here: the pixel's other terraces are still tried and its cell
            // set before the walk stops.
            failed = true;
          }
        }
      }
    }
    // Cliffs 128 ends as 105; values below 26 end as 0.
    const int tenth = int(10.0f * float(px.Cliffs) / 255.0f);
    pass.SetCell(x, y, uint8_t(tenth == 0 ? 0 : 100 + tenth));
    return !failed;
  };
  const bool walked = pass.ForEachPixelByTiles(run.TakeTileOrder(), terracePixel);
  if (!walked) return said.Fail("calculation terminated following errors");
  // Reached after a full walk only; a pass that was stopped returns above without marking the map.
  CCalcRun::MarkModified(hf);
  return true;
}

bool calc_HF_TerracePassNoDM(CMapWrap* hf, float s, int radius) {
  CCalcRun run("calc_HF_TerracePassNoDM", " error\n - ");
  // The busy flag is asked for last, so a map refused by the earlier tests is not taken. Mosaic
  // heightfields are refused.
  if (!run.FetchGroup(nullptr) || !IsHF(hf) || hf->GetMosaicFlag() || !run.TakeBusy(hf, nullptr)) return false;
  if (!(s > 0.0f)) return run.Fail("S must exceed 0");
  if (radius < 1) return run.Fail("Radius must exceed 0");
  // s is a density: 0.5 on a million pixels with radius 50 gives 0.5 * 1000000 / 2500 = 200
  // terraces.
  const double wanted = double(s) * double(hf->GetPixelCount()) / double(float(radius) * float(radius));
  // The cap keeps the conversion defined, since a double beyond the int64_t range has no valid
  // result.
  const int64_t count = int64_t(std::min(wanted, 1e15));
  const int W = hf->GetWidth(), H = hf->GetHeight();
  for (int64_t i = 0; i < count; ++i) {
    const float u1 = RandUnit();
    const float u2 = RandUnit();
    const int hx = int(u1 * float(W)), hy = int(u2 * float(H));
    float lowest = 0.0f, highest = 0.0f;
    const float range = SquareRange(*hf, hx, hy, radius, lowest, highest) ? highest - lowest : 0.0f;
    const float band = (0.5f * RandUnit() + 0.3f) * range;
    // Bands under 5 altitude units are skipped whatever the horizontal scale. The band sits at the
    // middle of the surveyed range instead of at a random height.
    if (band >= 5.0f) calc_HF_TerraceOverlay(hf, hx, hy, radius, lowest + 0.5f * range, band, 0.3f, 0.6f);
  }
  CCalcRun::MarkModified(hf);
  return true;
}

}  // namespace vorn
