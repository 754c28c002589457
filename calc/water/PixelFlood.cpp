// The pixel rule of every flood: may this pixel take water of a type at a
// level, and what it becomes.
#include "calc/water/FloodRule.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"

namespace vorn {

// Relies on each shore code being its water type plus one, so lake 30 gives 31; a shore code
// passed in again gives 0, as does the water table's 90.
uint8_t WaterShoreType(uint8_t waterType) {
  switch (waterType) {
    case WM_TYPE_OCEAN:
    case WM_TYPE_20:
    case WM_TYPE_LAKE: return uint8_t(waterType + 1);
    default: return 0;
  }
}

// Reads the three pixels into local copies, lets WM_ApplyFloodRule decide on them and stores them
// only if it accepts.
int calc_WM_TestPixelFlood(CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int x, int y, uint8_t waterType,
                           float level, bool test, uint16_t waterId, bool seedRule) {
  if (!pHF) return ReportError("calc_WM_TestPixelFlood error:\r\n - invalid pHF argument"), -4;
  if (!pWM) return ReportError("calc_WM_TestPixelFlood error:\r\n - invalid pWM argument"), -4;
  if (!pTestWM) return ReportError("calc_WM_TestPixelFlood error:\r\n - invalid pTestWM argument"), -4;
  // Comes before the reads, so a flood that runs over the map's edge gets a plain 0 instead of a
  // reported -4.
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
  // On 0 or a negative result the copies are dropped and both maps stay as they were.
  const int r = WM_ApplyFloodRule(h, wm, aux, waterType, level, test, waterId, seedRule, wrote);
  if (r <= 0) return r;
  if ((wrote & kFloodWroteWM) && !pWM->SetPixel(x, y, &wm)) return -4;
  // Stored after every accepted pixel, whether or not wrote has kFloodWroteAux set.
  return pTestWM->SetPixel(x, y, &aux) ? 1 : -4;
}

}  // namespace vorn
