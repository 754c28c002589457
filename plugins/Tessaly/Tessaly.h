#pragma once
// Tessaly: image operations on the host's maps, registered by name
// ("Tessaly.Overlay", "Tessaly.SplitColours", "classes.colour.GetR" ...).
// Every operation runs on the caller's thread, reaches the maps only
// through the host API (g_ExtAPI) and keeps nothing between calls.
#include <cstdint>

#include "plugins/api/CqVar.h"

namespace vorn::tessaly {

// Bits of the "Flags" argument; higher bits are dropped on reading.
enum : uint32_t {
  QIF_ALPHA = 0x01,      // blend an RGBA or DWORD overlay by its alpha byte
  QIF_FLIPX = 0x02,      // mirror horizontally
  QIF_FLIPY = 0x04,      // mirror vertically
  QIF_CENTRE = 0x08,     // centre the overlay on the offset
  QIF_MODULATE = 0x10,   // multiply the overlay colour into the target
  QIF_INTERP = 0x20,     // sample the overlay bilinearly
  QIF_PROGRESS = 0x40,   // show progress, honour an abort
  QIF_CALCSTAGE = 0x80,  // with QIF_PROGRESS: one stage of the calculation progress
  QIF_ALL = 0xFF,
};

inline constexpr const char* kPluginName = "Tessaly";
inline constexpr const char* kWikiPageUrl = "https://vorn.example.org/wiki/Tessaly";

// Binds the host API and registers the table; the body of ExtInitPlugin.
bool InitTessaly(QevLookupProc lookup, QevHVar hID);

// One overlay sample combined into target pixel (x, y). The target must be
// RGB ("Tessaly::OverlayPixel error:\r\n - unsupported map type").
bool OverlayPixel(CqMap& target, int32_t x, int32_t y, int32_t targetType, CqMap& overlay, double sx, double sy,
                  int32_t overlayType, uint32_t flags);
bool OverlayPixel24bit(CqMap& target, int32_t x, int32_t y, CqMap& overlay, double sx, double sy, int32_t overlayType,
                       uint32_t flags);

// The host services reached by name. The q* commands run one line of the
// script language "qta" through the host, so they need Quenta loaded.
bool qApp_GetTempDir(CqStr& dir);
// -1 on failure.
int32_t qApp_GetUID();
bool qCalcMan_AddCalcStage(const char* name);
bool qCalcMan_AdvanceCalcStage();
bool qCalcMan_StartCalcProgress(const char* title, bool showBar, bool estimateTime);
bool qCalcMan_SetCalcProgress(int64_t progress, int64_t progressMax);

}  // namespace vorn::tessaly

// The registered functions: result variable, argument list.
extern "C" {
QEV_EXPORT bool ExtWikiPage(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtOverlay(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtStretchDrape(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtMakeTransparency(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetColour(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetColourR(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetColourG(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetColourB(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtScalarProd3(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSplitColours(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtMergeColours(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID);
}
