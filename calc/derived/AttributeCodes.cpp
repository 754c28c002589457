/*
 * Decides which climate and land type cover a pixel of the attributes map, and packs the pair into
 * a 16-bit code. A sample of altitude, slope, curvature, water level and salinity is taken from
 * the maps, each enabled land type of a climate is scored against it, and the highest score wins.
 * Where a design map supplies several nearby climates, their winners then compete with distance
 * and noise weights. The remaining functions go the other way, from a code to its land type's
 * display colour, or find a code by names or by colour. Climates and land types come from the map
 * group, so nearly all entry points need one to exist.
 */
#include "calc/derived/AttributeCodes.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/PerlinGen.h"
#include "project/resources/Climate.h"

namespace vorn {

namespace {

// The water term halves every 10 altitude units above the water.
constexpr float kWaterFalloff = 0.069314718f;  // ln 2 / 10
// Start of the comparison between climates. If no slot's weighted score exceeds it, no climate is
// chosen and GenPixel fails.
constexpr float kClimateStart = -5.0e10f;

// The score is the base probability plus slope, curvature, water and noise terms, scaled at the
// end by the altitude ramp. Outside the altitude limits it returns kAMExcluded before any term is
// computed. The land type is not const because reversed limits are swapped in place.
float ScoreLandType(int x, int y, int scale, CLandType* lt, const CClimate* cli, const SAMSample& s) {
  if (!lt || !cli || !lt->m_Enabled) return kAMExcluded;
  const float a = s.alt;
  float f = 1.0f;
  bool ramp = false;
  if (lt->m_MinAltFlag) {
    if (lt->m_MinAlt2 < lt->m_MinAlt1) std::swap(lt->m_MinAlt1, lt->m_MinAlt2);
    if (a < lt->m_MinAlt1) return kAMExcluded;
    // Between the two lower limits the factor rises from 0 to 1: with limits 100 and 200, altitude
    // 150 gives 0.5. Equal limits make a hard edge, and the test also avoids dividing by zero.
    if (lt->m_MinAlt1 != lt->m_MinAlt2 && a < lt->m_MinAlt2) {
      f = std::fabs((a - lt->m_MinAlt1) / (lt->m_MinAlt2 - lt->m_MinAlt1));
      ramp = true;
    }
  }
  if (lt->m_MaxAltFlag) {
    if (lt->m_MaxAlt2 < lt->m_MaxAlt1) std::swap(lt->m_MaxAlt1, lt->m_MaxAlt2);
    if (a > lt->m_MaxAlt2) return kAMExcluded;
    // Replaces the lower ramp's factor: the two are not multiplied.
    if (lt->m_MaxAlt1 != lt->m_MaxAlt2 && a > lt->m_MaxAlt1) {
      // Falls from 1 to 0 across the upper band: with limits 300 and 400, altitude 375 gives 0.25.
      f = 1.0f - std::fabs((a - lt->m_MaxAlt1) / (lt->m_MaxAlt2 - lt->m_MaxAlt1));
      ramp = true;
    }
  }
  float score = lt->m_BaseProb;
  if (lt->m_Grad != 0.0f) score += cli->m_GradWeight * lt->m_Grad * s.grad;
  if (lt->m_Curv != 0.0f) score += cli->m_CurvWeight * lt->m_Curv * s.curv;
  // An unset water level drops the whole term, and the salinity factor with it, since salinity
  // only scales the water weight.
  if (s.water && lt->m_Water != 0.0f) {
    const float d = *s.water - a;
    // Full strength at or below the water level, then exponential decay: 10 units above gives 0.5,
    // 20 units above gives 0.25.
    const float p = d >= 0.0f ? 1.0f : std::exp(-kWaterFalloff * std::fabs(d));
    float m = lt->m_Water;
    if (s.salin) m = m * (lt->m_Salin * *s.salin * cli->m_SalinWeight + 1.0f);
    score += m * p * cli->m_WaterWeight;
  }
  if (lt->m_RandAmp != 0.0f) {
    // Unsigned arithmetic: the seed wraps instead of overflowing.
    const uint32_t ux = uint32_t(x), uy = uint32_t(y);
    const int seed = int(ux * ux * uy + uint32_t(lt->m_RandKey));
    score += CPerlinGen::IntNoise(x, y, seed) * lt->m_RandAmp;
  }
  const struct {
    int oct;
    float amp, freq;
  } gens[2] = {{lt->m_Noise1Oct, lt->m_Noise1Amp, lt->m_Noise1Freq},
               {lt->m_Noise2Oct, lt->m_Noise2Amp, lt->m_Noise2Freq}};
  for (const auto& g : gens) {
    // An octave count, amplitude or frequency of zero or less switches that generator off.
    if (g.oct <= 0 || g.amp <= 0.0f || g.freq <= 0.0f) continue;
    CPerlinGen gen;
    gen.Init(scale == 1 ? g.freq : g.freq / float(scale), g.oct, 0.5f, g.amp, lt->m_RandKey);
    score += gen.GetValue(x * scale, y * scale);
  }
  // The ramp scales the finished sum, noise included, so it has to come after every term has been
  // added.
  if (ramp) score *= f;
  return score;
}

// Slope and curvature of a sample from its x and y slopes and curvatures.
void SetShape(SAMSample& s, const float (&d)[4]) {
  // Mean of the absolute x and y values, so opposite signs do not cancel: slopes 0.2 and -0.6 give
  // 0.4.
  s.grad = (std::fabs(d[0]) + std::fabs(d[1])) * 0.5f;
  s.curv = (std::fabs(d[2]) + std::fabs(d[3])) * 0.5f;
}

// Altitude, slope and curvature of a heightfield pixel.
bool ReadSample(CMapWrap* hf, int x, int y, SAMSample& s) {
  if (!hf->GetPixel(x, y, &s.alt)) return false;
  float d[4] = {};
  mxHF_xDiff(hf, x, y, &d[0]);
  mxHF_yDiff(hf, x, y, &d[1]);
  mxHF_xCurv(hf, x, y, &d[2]);
  mxHF_yCurv(hf, x, y, &d[3]);
  SetShape(s, d);
  return true;
}

// Best enabled land type 1..count-1 of a climate; -2 and the search start
// when none scores above it.
template <class Score>
std::pair<int, float> BestLandType(const CClimate* cli, Score&& score) {
  int best = -2;
  float bestScore = kAMSearchStart;
  const int n = cli->GetLandTypeCount();
  for (int i = 1; i < n; ++i) {
    CLandType* lt = nullptr;
    if (!cli->GetLandType(i, &lt) || !lt || !lt->m_Enabled) continue;
    const float v = score(lt);
    if (v > bestScore) {  // ties keep the lower index
      bestScore = v;
      best = i;
    }
  }
  return {best, bestScore};
}

}  // namespace

float calc_AM_ScoreLandType(int x, int y, CLandType* lt, const CClimate* cli, const SAMSample& s) {
  return ScoreLandType(x, y, 1, lt, cli, s);
}

float calc_AM_ScoreLandTypeScaled(int x, int y, int scale, CLandType* lt, const CClimate* cli, const SAMSample& s) {
  return ScoreLandType(x, y, scale, lt, cli, s);
}

namespace {
// pre: the pixel's sample read by the caller; null reads it from the maps.
bool GenPixel(int x, int y, uint16_t* code, CMapWrap* dm, CMapWrap* hf, CMapWrap* wm, CMapWrap* ws,
              const SAMSample* pre, const std::vector<CClimate*>* climates) {
  auto fail = [](const char* why) {
    ReportErrorF("calc_AM_GenPixel error:\r\n - %s", why);
    return false;
  };
  CMapGroup* group = GetMapGroup();
  if (!group) return fail("cannot get group handle");
  if (!hf || !code) return fail("invalid handle to heightfield");

  // One slot per design map cell in the 3 by 3 block around the pixel, slot 4 being the pixel's
  // own cell. A cli of -1 marks a cell that could not be read. A link of 0 or more names an
  // earlier slot with the same climate, whose result is reused.
  struct SSlot {
    int cli = -1, link = -1;
    CClimate* climate = nullptr;
    float best = kAMSearchStart;
    int bestIndex = -2;
  } slots[9];
  int k = 1;
  if (dm) {
    // Heightfield pixels per design map cell, taken from the widths and used for both axes.
    k = dm->GetWidth() > 0 ? hf->GetWidth() / dm->GetWidth() : 0;
    // A design map wider than the heightfield names no cell.
    if (k < 1) return fail("design map is larger than the heightfield");
    bool any = false;
    for (int s = 0; s < 9; ++s) {
      DMpxl p;
      if (dm->GetPixel(x / k + s % 3 - 1, y / k + s / 3 - 1, &p)) {
        slots[s].cli = p.Climate;
        any = true;
      }
    }
    if (!any) return fail("cannot retrieve climate indices");
  } else {
    // Without a design map, climate 0 is the sole candidate.
    slots[0].cli = 0;
  }
  int distinct = 0;
  for (int s = 0; s < 9; ++s) {
    // Slots already linked are passed over, so each link points straight at the first slot of its
    // climate and chains cannot form.
    if (slots[s].cli < 0 || slots[s].link >= 0) continue;
    ++distinct;
    for (int t = s + 1; t < 9; ++t)
      if (slots[t].cli == slots[s].cli) slots[t].link = s;
  }
  int fetched = 0;
  for (auto& slot : slots) {
    if (slot.cli < 0 || slot.link >= 0) continue;
    // A given climate table replaces the group lookup. An index past its end or a null entry
    // counts as not found.
    const bool found = climates ? size_t(slot.cli) < climates->size() && (slot.climate = (*climates)[size_t(slot.cli)])
                                : group->GetClimate(slot.cli, &slot.climate) && slot.climate;
    if (!found) {
      ReportErrorF("calc_AM_GenPixel error\r\n - invalid climate index\r\n - index = %d\r\n - Group CliList size = %d",
                   slot.cli, climates ? int(climates->size()) : group->GetClimateCount());
      return false;
    }
    ++fetched;
  }
  if (fetched != distinct) {
    ReportErrorF("calc_AM_GenPixel error:\r\n - cannot retrieve correct climate entries\r\n - %d found and %d expected",
                 fetched, distinct);
    return false;
  }
  SAMSample sample;
  if (pre) {
    // A sample passed in is used as it stands, and the water and salinity maps are not consulted.
    sample = *pre;
  } else {
    if (!ReadSample(hf, x, y, sample)) return fail("cannot get HFpxl");
    if (wm) {
      WMpxl w;
      // A failed water or salinity read is not an error here: the value stays as it was, and the
      // pixel is still scored.
      if (wm->GetPixel(x, y, &w)) sample.water = WaterLevelOf(&w);
    }
    if (ws) {
      float v = 0.0f;
      if (ws->GetPixel(x, y, &v)) sample.salin = v;
    }
  }

  const bool blend = distinct > 1 && dm;
  CPerlinGen blendGen;
  if (blend) blendGen.Init(0.03f, 3, 0.6f, 0.5f, 55);
  float overall = kClimateStart;
  int bestSlot = -1;
  for (int s = 0; s < 9; ++s) {
    SSlot& slot = slots[s];
    if (slot.cli < 0) continue;
    // Each distinct climate is scored once. A link points to a lower slot, so the result copied in
    // the other branch is already filled in.
    if (slot.link < 0) {
      std::tie(slot.bestIndex, slot.best) = BestLandType(
          slot.climate, [&](CLandType* lt) { return calc_AM_ScoreLandType(x, y, lt, slot.climate, sample); });
    } else {
      const SSlot& to = slots[slot.link];
      slot.best = to.best;
      slot.bestIndex = to.bestIndex;
      slot.climate = to.climate;
    }
    float S = slot.best;
    if (blend) {
      // Centre of the slot's cell in heightfield pixels. With k = 4 and x = 5, the own cell's
      // centre is 6 and wx is 0.75, the left cell's centre is 2 and wx is 0.25, and the right
      // cell's centre is 10, which gives -0.25 and is clamped to 0.
      const int cx = k * (x / k + s % 3 - 1) + k / 2;
      const int cy = k * (y / k + s / 3 - 1) + k / 2;
      float wx = 1.0f - float(std::abs(x - cx)) / float(k);
      float wy = 1.0f - float(std::abs(y - cy)) / float(k);
      if (wx < 0.0f) wx = 0.0f;
      if (wy < 0.0f) wy = 0.0f;
      const float w = std::sqrt(wx * wy);
      // The noise is read at the climate's own offsets, so climates with different offsets get
      // different patterns and the border between them becomes irregular.
      const float n = 1.0f + blendGen.GetValue(x + slot.climate->m_RandOffsetX, y + slot.climate->m_RandOffsetY);
      S = n * w * S;
    }
    if (S > overall) {
      overall = S;
      // Refer to the slot that owns the climate. On equal scores the earlier slot stays.
      bestSlot = slot.link >= 0 ? slot.link : s;
    }
  }
  if (bestSlot < 0) return fail("invalid final climate ID");
  // No winning land type becomes index 0. The climate goes in the low byte and the land type in
  // the high byte: climate 3 with land type 5 gives 0x0503.
  const int lt = slots[bestSlot].bestIndex < 0 ? 0 : slots[bestSlot].bestIndex;
  *code = uint16_t((slots[bestSlot].cli & 0xFF) | (lt & 0xFF) << 8);
  return true;
}
}  // namespace

// Positions equal the group's climate indices, so a climate that cannot be fetched is stored as
// null instead of being left out. Without a group the table is empty.
std::vector<CClimate*> calc_AM_ClimateTable() {
  std::vector<CClimate*> table;
  CMapGroup* group = GetMapGroup();
  if (!group) return table;
  const int n = group->GetClimateCount();
  for (int i = 0; i < n; ++i) {
    CClimate* climate = nullptr;
    if (!group->GetClimate(i, &climate)) climate = nullptr;
    table.push_back(climate);
  }
  return table;
}

bool calc_AM_GenPixel(int x, int y, uint16_t* code, CMapWrap* dm, CMapWrap* hf, CMapWrap* wm, CMapWrap* ws,
                      const std::vector<CClimate*>* climates) {
  return GenPixel(x, y, code, dm, hf, wm, ws, nullptr, climates);
}

bool calc_AM_GenPixelFrom(int x, int y, uint16_t* code, CMapWrap* dm, CMapWrap* hf, const SAMSample& sample,
                          const std::vector<CClimate*>* climates) {
  return GenPixel(x, y, code, dm, hf, nullptr, nullptr, &sample, climates);
}

void calc_AM_SetShape(SAMSample& s, const float (&d)[4]) { SetShape(s, d); }

// Variant for an attributes map finer than the heightfield, with AM_in_HF of its pixels to one
// heightfield pixel. The caller names the climate, so there is no design map lookup or blending.
// Unlike GenPixel, a failed water or salinity read is an error.
bool calc_AM_GenPixel2(int i, int j, int AM_in_HF, CClimate* climate, int ClimateID, uint16_t* code, CMapWrap* hf,
                       CMapWrap* wm, CMapWrap* ws) {
  auto fail = [](const char* why) {
    ReportErrorF("calc_AM_GenPixel2 error:\r\n - %s", why);
    return false;
  };
  if (!GetMapGroup()) return fail("cannot get group handle");
  if (!hf || !code || !climate || AM_in_HF <= 0) return fail("invalid handle to heightfield");
  // Fractional heightfield position: i = 5 with AM_in_HF = 4 gives 1.25.
  const double px = double(i) / AM_in_HF, py = double(j) / AM_in_HF;
  SAMSample s;
  if (!LinInterp(*hf, px, py, &s.alt)) return fail("cannot get HFpxl");
  if (wm) {
    WMpxl w;
    if (!LinInterp(*wm, px, py, &w)) return fail("cannot get WMpxl");
    s.water = WaterLevelOf(&w);
  }
  if (ws) {
    float v = 0.0f;
    if (!LinInterp(*ws, px, py, &v)) return fail("cannot get WSpxl");
    s.salin = v;
  }
  float d[4] = {};
  mxHF_xDiffEx(hf, px, py, &d[0]);
  mxHF_yDiffEx(hf, px, py, &d[1]);
  mxHF_xCurvInterp(hf, px, py, &d[2]);
  mxHF_yCurvInterp(hf, px, py, &d[3]);
  SetShape(s, d);
  const int best = BestLandType(climate, [&](CLandType* lt) {
                     return calc_AM_ScoreLandTypeScaled(i, j, AM_in_HF, lt, climate, s);
                   }).first;
  // No winner returns false without a report and leaves the code untouched, whereas GenPixel
  // writes land type 0.
  if (best <= 0) return false;
  *code = uint16_t((ClimateID & 0xFF) | (best & 0xFF) << 8);
  return true;
}

// Finds the code for a climate and land type name. The land type search ignores case, includes
// index 0 and takes the first match.
bool calc_AM_GetID(const char* climateName, const char* landTypeName, uint16_t* code) {
  auto fail = [](const char* why) {
    ReportErrorF("calc_AM_GetID error:\r\n - %s", why);
    return false;
  };
  CMapGroup* group = GetMapGroup();
  if (!group) return fail("cannot get group handle");
  const int ci = climateName ? group->GetClimateIndex(climateName) : -1;
  if (ci < 0) return fail("climate not found");
  CClimate* climate = nullptr;
  if (!group->GetClimate(ci, &climate) || !climate) return fail("cannot retrieve climate");
  for (int i = 0; i < climate->GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    if (climate->GetLandType(i, &lt) && lt && landTypeName && EqualNoCase(lt->m_Name, landTypeName)) {
      if (code) *code = uint16_t((ci & 0xFF) | (i & 0xFF) << 8);
      // A null code pointer gives false even though the names were found.
      return code != nullptr;
    }
  }
  return fail("land type not found");
}

// Packs red into the lowest byte: r = 16, g = 32, b = 48 gives 0x302010.
bool calc_AM_GetPixelColour(uint16_t code, uint32_t* colour) {
  CLandType* lt = nullptr;
  if (!colour || !calc_AM_GetLandType(code, &lt) || !lt) return false;
  const ColourRGB& c = lt->m_DisplayCol;
  *colour = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
  return true;
}

namespace {
// A null map stands for the one registered as "AM". The result is null unless the map is
// initialised.
CMapWrap* ColourMap(CMapWrap* map) {
  if (!map && !GetMap("AM", &map)) return nullptr;
  return map && map->IsInit() ? map : nullptr;
}
}  // namespace

bool calc_AM_GetMapColour(CMapWrap* map, int64_t index, uint32_t* colour) {
  map = ColourMap(map);
  uint16_t code = 0;
  // The size check comes before the read because the pixel is copied into a 2-byte variable.
  return map && map->GetPixelSize() == sizeof code && map->GetPixelByIndex(index, &code) &&
         calc_AM_GetPixelColour(code, colour);
}

bool calc_AM_GetMapColourXY(CMapWrap* map, int x, int y, uint32_t* colour) {
  map = ColourMap(map);
  return map && calc_AM_GetMapColour(map, map->GetPixelIndex(x, y), colour);
}

// Searches every climate for a land type with exactly this display colour, skipping land type 0. A
// result of 0 means no match or no group.
uint16_t calc_AM_GetIDfromColour(uint8_t r, uint8_t g, uint8_t b) {
  CMapGroup* group = GetMapGroup();
  if (!group) return 0;
  uint16_t code = 0;
  const int n = group->GetClimateCount();
  for (int ci = 0; ci < n; ++ci) {
    CClimate* climate = nullptr;
    if (!group->GetClimate(ci, &climate) || !climate) continue;
    for (int i = 1; i < climate->GetLandTypeCount(); ++i) {
      CLandType* lt = nullptr;
      if (!climate->GetLandType(i, &lt) || !lt) continue;
      const ColourRGB& c = lt->m_DisplayCol;
      // The last match wins.
      if (c.r == r && c.g == g && c.b == b) code = uint16_t((ci & 0xFF) | (i & 0xFF) << 8);
    }
  }
  return code;
}

}  // namespace vorn
