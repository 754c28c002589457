/*
 * Holds the calculations behind the view's tools: scale bar layout, drape blending, zoom and pan
 * rectangles, selection, distance texts, flood limits and the choice of edit tool. The functions
 * work on their arguments alone and keep no state between calls. Rectangles are in map pixels with
 * both edges included, so the last valid column is mapW - 1.
 */
#include "view/ViewTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/StrFormat.h"
#include "maps/MapTypes.h"
#include "view/ViewModes.h"

namespace vorn {

// Aims at a bar about a third of the visible width, rounded to 1, 2 or 5 times a power of ten. For
// 10 m per pixel and 900 pixels L is 3000, g is 3 and the bar becomes 2000 m, labelled "2km", with
// 4 divisions. A bar that cannot be drawn comes back as constructed, without shown being set here.
SScaleBar PlanScaleBar(double metresPerPixel, int visibleW, double zoom, int left, int top, int right, int bottom) {
  SScaleBar bar;
  if (right - left < 100 || bottom - top < 100 || zoom <= 0.0 || metresPerPixel <= 0.0) return bar;
  const double L = metresPerPixel * visibleW / 3.0;
  if (!(L > 0.0)) return bar;
  // floor, not truncation: below one metre the exponent is negative.
  int e = int(std::floor(std::log10(L) + 1e-9));
  const double g = L * std::pow(10.0, -e);
  int n = 1;
  if (g < 1.5)
    n = 1;
  else if (g < 3.5)
    n = 2;
  else if (g < 7.5)
    n = 5;
  else
    n = 1, ++e;
  bar.metres = n * std::pow(10.0, e);
  if (e > 2)
    bar.label = StrFormat("%.0fkm", bar.metres / 1000.0);
  else if (e < 0)
    bar.label = StrFormat("%.*fm", -e, bar.metres);
  else
    bar.label = StrFormat("%.0fm", bar.metres);
  bar.divisions = n == 2 ? 4 : n == 5 ? 5 : 10;
  bar.longEvery = n == 2 ? 2 : 5;
  // Where a division would get less than 20 pixels of the available width, the bar is left
  // undivided.
  if ((right - left) / bar.divisions < 20) bar.divisions = 1, bar.longEvery = 1;
  bar.r = right - 8 * int(bar.label.size()) - 15;
  bar.x = int(bar.r - bar.metres / metresPerPixel * zoom);
  bar.d = bottom;
  bar.shown = true;
  return bar;
}

// c is the map's colour and d the drape's. The keys are compared without the top byte, and the
// background key is tested first. Otherwise transparency is the weight of the map: at 0.25,
// channels 200 and 100 mix to 125.
ViewColour DrapeBlend(ViewColour c, ViewColour d, const SDrapeOptions& o) {
  if (o.bgndKeyOn && (d & 0x00FFFFFF) == (o.bgndKey & 0x00FFFFFF)) return c;
  if (o.foreKeyOn && (c & 0x00FFFFFF) == (o.foreKey & 0x00FFFFFF)) return d;
  const float t = o.transparency;
  auto mix = [t](int a, int b) { return std::clamp(int(t * a + (1.0f - t) * b), 0, 255); };
  return MakeViewColour(mix(ColourR(c), ColourR(d)), mix(ColourG(c), ColourG(d)), mix(ColourB(c), ColourB(d)));
}

// Halves both sides until neither exceeds 4096, doubling step each time: 10000 x 5000 becomes 2500
// x 1250 with step 4.
SDrapePlan PlanLayerDrape(int mapW, int mapH) {
  SDrapePlan p{mapW, mapH, 1};
  while (p.width > 4096 || p.height > 4096) p.width /= 2, p.height /= 2, p.step *= 2;
  return p;
}

// Up to 8 the gesture is open to any display mode. Beyond that only the design map allows it,
// below 30.
bool ZoomGestureAllowed(double zoom, int displayMode) {
  if (zoom <= 8.0) return true;
  return displayMode == kDisplayDM && zoom < 30.0;
}

// Reaches a quarter of the visible size to each side of the click, which halves the visible span.
// Near a map edge the area is cut off, not shifted.
SMapRect ZoomClickArea(int cx, int cy, const SMapRect& visible, int mapW, int mapH) {
  const int w = std::abs(visible.Width()), h = std::abs(visible.Height());
  SMapRect r{cx - w / 4, cy - h / 4, cx + w / 4, cy + h / 4};
  r.x1 = std::max(0, r.x1), r.y1 = std::max(0, r.y1);
  r.x2 = std::min(mapW - 1, r.x2), r.y2 = std::min(mapH - 1, r.y2);
  return r;
}

SMapRect ZoomBoxArea(SMapRect box) {
  const int w = box.Width(), h = box.Height();
  if (w >= 20 && h >= 20) return box;
  const int cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
  // A narrow but tall box keeps its height: 6 x 100 becomes 20 wide and 100 high around the same
  // centre.
  const int half = (w < 20 && h >= 20 ? h : 20) / 2;
  return {cx - 10, cy - half, cx + 10, cy + half};
}

// Limits a pan so that the view stays on the map. With v.x2 = 90 on a map 100 wide, a dx of 20 is
// cut to 9, which brings the right edge to 99.
void ClampPan(int& dx, int& dy, const SMapRect& v, int mapW, int mapH) {
  auto clamp = [](int& d, int lo, int hi, int size) {
    if (d < 0) d = std::min(0, std::max(d, -lo));
    if (d > 0) {
      if (hi + d >= size) d = std::abs(hi - size + 1);
      d = std::max(0, d);
    }
  };
  clamp(dx, v.x1, v.x2, mapW);
  clamp(dy, v.y1, v.y2, mapH);
}

// Doubles the view around its centre and cuts it at the map's edges. When three or four edges had
// to be cut, the result is the whole map and base is set.
SMapRect ZoomOutPreviousView(const SMapRect& v, int mapW, int mapH, bool& base) {
  const int w = std::abs(v.Width()), h = std::abs(v.Height());
  const int cx = v.x1 + w / 2, cy = v.y1 + h / 2;
  SMapRect r{cx - w, cy - h, cx + w, cy + h};
  int clamped = 0;
  auto lo = [&clamped](int& a) {
    if (a < 0) a = 0, ++clamped;
  };
  auto hi = [&clamped](int& a, int limit) {
    if (a > limit) a = limit, ++clamped;
  };
  lo(r.x1), lo(r.y1), hi(r.x2, mapW - 1), hi(r.y2, mapH - 1);
  base = clamped > 2;
  if (base) r = {0, 0, mapW - 1, mapH - 1};
  return r;
}

bool SelectionFromCorners(double left, double right, double lower, double upper, int mapW, int mapH, SMapRect& sel) {
  if (mapW < 1 || mapH < 1) return false;
  // A corner beyond the opposite edge: the box misses the map.
  if (left >= mapW || right < 0 || lower >= mapH || upper < 0) return false;
  // Corners are cut to the map before the conversion to int, and the miss test above guarantees
  // that both ends land inside it. The min and max below put swapped corners in order.
  const int x1 = left < 0 ? 0 : int(left), x2 = right >= mapW ? mapW - 1 : int(right);
  const int y1 = lower < 0 ? 0 : int(lower), y2 = upper >= mapH ? mapH - 1 : int(upper);
  sel = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return true;
}

std::string FormatDragDistance(double d) {
  if (d < 1000) return StrFormat("Distance = %.0fm", d);
  if (d < 100000) return StrFormat("Distance = %.2fkm", d / 1000.0);
  return StrFormat("Distance = %.0fkm", d / 1000.0);
}

std::string FormatRulerMessage(int x1, int y1, int x2, int y2, double scale, bool hasAlt, float z1, float z2) {
  // The products are formed in double, so long distances do not overflow int.
  const double p = std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1));
  const double d = p * scale;
  std::string text = StrFormat("(%d, %d) to (%d, %d)\n", x1, y1, x2, y2) + "Distance = ";
  if (d < 100)
    text += StrFormat("%.2fm", d);
  else if (d < 2000)
    text += StrFormat("%.0fm", d);
  else if (d < 100000)
    text += StrFormat("%.2fkm", d / 1000.0);
  else
    text += StrFormat("%.0fkm", d / 1000.0);
  if (!hasAlt) return text;
  const float dz = z2 - z1;
  if (dz < 100)
    text += StrFormat("\nAltitude difference = %.2fm", dz);
  else if (dz < 2000)
    text += StrFormat("\nAltitude difference = %.0fm", dz);
  else if (dz < 10000)
    text += StrFormat("\nAltitude difference = %.2fkm", dz / 1000.0);
  else
    text += StrFormat("\nAltitude difference = %.0fkm", dz / 1000.0);
  const double slope = d > 0 ? std::atan(dz / d) * 57.295827908797776 : 90.0;
  text += StrFormat("\nAverage slope = %.1f degrees", slope);
  return text;
}

std::string BytesToHex(const uint8_t* bytes, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += StrFormat("%02X", bytes[i]);
  return s;
}

std::string FormatWordPixelInfo(int x, int y, uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
  return StrFormat("16-bit map pixel (%d, %d)\nDecimal = %d\r\nHex = 0x%s\r\nHigh byte = %d\r\nLow byte = %d", x, y,
                   int(value), BytesToHex(bytes, 2).c_str(), value / 256, value % 256);
}

// In depth mode value is added to the ground height: 5 over ground at 120 gives 125. A negative
// depth fails and leaves level untouched; as an absolute level it is accepted.
bool FloodLevel(bool depthMode, float value, float ground, float& level) {
  if (depthMode && value < 0) return false;
  level = depthMode ? ground + value : value;
  return true;
}

// Converts square kilometres to a pixel count: 2 km2 at a scale of 10 gives 20000. -1 means no
// limit was asked for. The scale test is written negated so that NaN fails too.
bool FloodMaxArea(bool testOn, float areaKm2, float scale, int32_t& maxArea) {
  if (!(scale > 0.0f)) return false;
  if (!testOn || areaKm2 < 0) {
    maxArea = -1;
    return true;
  }
  const double pixels = double(areaKm2) * 1000000.0 / (double(scale) * double(scale));
  // Capped before the cast, since a larger count would not fit in int32_t.
  maxArea = pixels >= double(INT32_MAX) ? INT32_MAX : int32_t(int64_t(pixels));
  return true;
}

// The numbers are the command ids of the brush and flood rows in view/ViewCommands.h, such as 284
// for ID_TOOLS_PAINT_BYTE. Index names take precedence over the plain brush for 8-bit, RGBA and
// 32-bit maps, and a 16-bit map has a tool only with them.
SEditAction ChooseEditTool(int mapType, const std::string& mapName, bool hasIndexNames) {
  auto run = [](int id) { return SEditAction{EEditTool::kRunCommand, id}; };
  switch (mapType) {
    case MAPTYPE_BYTE: return run(hasIndexNames ? 33091 : 284);
    case MAPTYPE_WORD: return hasIndexNames ? run(33091) : SEditAction{EEditTool::kFalse, 0};
    case MAPTYPE_RGB: return run(EqualNoCase(mapName, "TX") ? 33080 : 287);
    case MAPTYPE_RGBA:
    case MAPTYPE_DWORD: return run(hasIndexNames ? 33091 : 301);
    case MAPTYPE_DM: return run(32840);
    case MAPTYPE_HF:
      return EqualNoCase(mapName, "HF") ? SEditAction{EEditTool::kVistrelHF, 0} : SEditAction{EEditTool::kNoTool, 0};
    case MAPTYPE_AM: return run(282);
    case MAPTYPE_WM: return run(32847);
    default: return {EEditTool::kNoTool, 0};
  }
}

}  // namespace vorn
