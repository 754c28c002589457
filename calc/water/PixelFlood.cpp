// The pixel rule of every flood: may this pixel take water of a type at a
// level, and what it becomes.
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace {

enum class EAllow { No, Yes, Conflict };

bool IsSeaType(uint8_t t) { return t == WM_TYPE_OCEAN || t == WM_TYPE_SEASHORE || t == WM_TYPE_20 || t == WM_TYPE_21; }

// May a pixel holding type t at oldLevel take the new type n at level?
EAllow MayTake(uint8_t t, float oldLevel, uint8_t n, float level) {
  const bool known = n == WM_TYPE_OCEAN || n == WM_TYPE_20 || n == WM_TYPE_LAKE;
  if (!known) return EAllow::No;
  if (IsSeaType(t)) {
    if (n == WM_TYPE_LAKE) return EAllow::Conflict;
    return level > oldLevel ? EAllow::Yes : EAllow::No;
  }
  if (t == WM_TYPE_LAKE || t == WM_TYPE_LAKESHORE) return level > oldLevel ? EAllow::Yes : EAllow::No;
  return EAllow::Yes;
}

}  // namespace

uint8_t WaterShoreType(uint8_t waterType) {
  switch (waterType) {
    case WM_TYPE_OCEAN:
    case WM_TYPE_20:
    case WM_TYPE_LAKE: return uint8_t(waterType + 1);
    default: return 0;
  }
}

int WM_ApplyFloodRule(float h, WMpxl& wm, AuxWMpxl& aux, uint8_t waterType, float level, bool test, uint16_t waterId,
                      bool seedRule, uint8_t& wrote) {
  wrote = 0;
  if (waterType == 0) return 0;
  const bool dry = h > level;
  const EAllow w = MayTake(wm.Type, wm.Level, waterType, level);
  EAllow t = MayTake(aux.TestType, aux.Level, waterType, level);
  if (t == EAllow::Conflict) {
    if (test) return -1;
    t = EAllow::No;
  }
  if (w == EAllow::Conflict) return -1;
  if (dry && seedRule) return 0;
  const uint8_t written = dry ? uint8_t(waterType + 1) : waterType;
  const uint8_t state = dry ? kFloodStateSettled : kFloodStateFront;
  if (test) {
    if (w != EAllow::Yes || t != EAllow::Yes) return 0;
    aux.TestType = written;
    aux.FloodState = state;
    aux.Level = level;
    wrote = kFloodWroteAux;
    return 1;
  }
  if (w != EAllow::Yes) return 0;
  wm.WaterID = waterId;
  wm.Type = written;
  wm.Level = level;
  aux.FloodState = state;
  wrote = kFloodWroteWM | kFloodWroteAux;
  return 1;
}

int calc_WM_TestPixelFlood(CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int x, int y, uint8_t waterType,
                           float level, bool test, uint16_t waterId, bool seedRule) {
  if (!pHF) return ReportError("calc_WM_TestPixelFlood error:\r\n - invalid pHF argument"), -4;
  if (!pWM) return ReportError("calc_WM_TestPixelFlood error:\r\n - invalid pWM argument"), -4;
  if (!pTestWM) return ReportError("calc_WM_TestPixelFlood error:\r\n - invalid pTestWM argument"), -4;
  if (!pHF->CheckCoords(x, y)) return 0;
  float h = 0;
  WMpxl wm{};
  AuxWMpxl aux{};
  if (!pHF->GetPixel(x, y, &h)) return ReportError("calc_WM_TestPixelFlood error:\r\ncannot retrieve HF pixel"), -4;
  if (!pWM->GetPixel(x, y, &wm)) return ReportError("calc_WM_TestPixelFlood error:\r\ncannot retrieve WM pixel"), -4;
  if (!pTestWM->GetPixel(x, y, &aux)) {
    ReportError("calc_WM_TestPixelFlood error:\r\ncannot retrieve TestWM pixel");
    return -4;
  }
  uint8_t wrote = 0;
  const int r = WM_ApplyFloodRule(h, wm, aux, waterType, level, test, waterId, seedRule, wrote);
  if (r <= 0) return r;
  if ((wrote & kFloodWroteWM) && !pWM->SetPixel(x, y, &wm)) return -4;
  return pTestWM->SetPixel(x, y, &aux) ? 1 : -4;
}

}  // namespace vorn
