#pragma once
// The pixel rule of every flood on pixels already read: may a pixel take
// water of a type at a level, and what it becomes. Inline: the block flood
// applies it eight times per flooded pixel.
#include <cstdint>

#include "calc/water/WaterCalc.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace flood_rule {

enum class EAllow { No, Yes, Conflict };

inline bool IsSeaType(uint8_t t) {
  return t == WM_TYPE_OCEAN || t == WM_TYPE_SEASHORE || t == WM_TYPE_20 || t == WM_TYPE_21;
}

// May a pixel holding type t at oldLevel take the new type n at level?
inline EAllow MayTake(uint8_t t, float oldLevel, uint8_t n, float level) {
  const bool known = n == WM_TYPE_OCEAN || n == WM_TYPE_20 || n == WM_TYPE_LAKE;
  if (!known) return EAllow::No;
  if (IsSeaType(t)) {
    if (n == WM_TYPE_LAKE) return EAllow::Conflict;
    return level > oldLevel ? EAllow::Yes : EAllow::No;
  }
  if (t == WM_TYPE_LAKE || t == WM_TYPE_LAKESHORE) return level > oldLevel ? EAllow::Yes : EAllow::No;
  return EAllow::Yes;
}

}  // namespace flood_rule

// h the ground, wm and aux the water and test pixels, changed only when the
// pixel floods (1); wrote tells which of the two changed (kFloodWrote*).
inline int WM_ApplyFloodRule(float h, WMpxl& wm, AuxWMpxl& aux, uint8_t waterType, float level, bool test,
                             uint16_t waterId, bool seedRule, uint8_t& wrote) {
  wrote = 0;
  if (waterType == 0) return 0;
  const bool dry = h > level;
  const flood_rule::EAllow w = flood_rule::MayTake(wm.Type, wm.Level, waterType, level);
  flood_rule::EAllow t = flood_rule::MayTake(aux.TestType, aux.Level, waterType, level);
  if (t == flood_rule::EAllow::Conflict) {
    if (test) return -1;
    t = flood_rule::EAllow::No;
  }
  if (w == flood_rule::EAllow::Conflict) return -1;
  if (dry && seedRule) return 0;
  const uint8_t written = dry ? uint8_t(waterType + 1) : waterType;
  const uint8_t state = dry ? kFloodStateSettled : kFloodStateFront;
  if (test) {
    if (w != flood_rule::EAllow::Yes || t != flood_rule::EAllow::Yes) return 0;
    aux.TestType = written;
    aux.FloodState = state;
    aux.Level = level;
    wrote = kFloodWroteAux;
    return 1;
  }
  if (w != flood_rule::EAllow::Yes) return 0;
  wm.WaterID = waterId;
  wm.Type = written;
  wm.Level = level;
  aux.FloodState = state;
  wrote = kFloodWroteWM | kFloodWroteAux;
  return 1;
}

}  // namespace vorn
