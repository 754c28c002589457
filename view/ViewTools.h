#pragma once
// What the view's overlays and mouse tools decide, without a window: the
// scale bar's length and label, the drape's blend and sampling, the zoom,
// pan and selection gestures in map pixels, the status-bar and ruler
// texts, the water flood's level and area limit, and which tool edits a
// map. The window (view/ui) draws and forwards the mouse; these answer.
//
// Threads: plain functions, any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "view/ViewColours.h"

namespace vorn {

// ---- Scale bar ----
struct SScaleBar {
  bool shown = false;
  double metres = 0.0;  // bar length
  std::string label;    // "1km", "200m", "0.2m"
  int divisions = 0;
  int longEvery = 1;        // a long tick every n-th division
  int x = 0, r = 0, d = 0;  // left end, right end, baseline (screen)
};
// The bar for a map shown at zoom (screen pixels per map pixel), metres per
// map pixel, visibleW map pixels across, whose screen rectangle is
// left..right by top..bottom. None below 100 screen pixels either way.
SScaleBar PlanScaleBar(double metresPerPixel, int visibleW, double zoom, int left, int top, int right, int bottom);

// ---- Image drape ----
struct SDrapeOptions {
  float transparency = 0.5f;  // the map colour's weight
  bool bgndKeyOn = true;
  ViewColour bgndKey = 0x00FFFFFF;
  bool foreKeyOn = false;
  ViewColour foreKey = 0;
  bool blink = false;
  int blinkPeriodMs = 1000;
};
// The shown colour of map colour c under drape colour d.
ViewColour DrapeBlend(ViewColour c, ViewColour d, const SDrapeOptions& o);
// The drape of a map layer: size and step halve together while either side
// exceeds 4096.
struct SDrapePlan {
  int width = 0, height = 0, step = 1;
};
SDrapePlan PlanLayerDrape(int mapW, int mapH);

// ---- Gestures (map pixels, both bounds inclusive) ----
struct SMapRect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool operator==(const SMapRect&) const = default;
};
// Zooming in refused above factor 8, except on the design map below 30.
bool ZoomGestureAllowed(double zoom, int displayMode);
// A zoom click at map pixel (cx, cy) on a view showing visible: half the
// size around it, clipped to the map.
SMapRect ZoomClickArea(int cx, int cy, const SMapRect& visible, int mapW, int mapH);
// A zoom box (corners already clamped to the map): boxes narrower or lower
// than 20 pixels grow to 21 about their centre.
SMapRect ZoomBoxArea(SMapRect box);
// The pan step (dx, dy in map pixels) limited so that the visible rectangle
// stays on the map.
void ClampPan(int& dx, int& dy, const SMapRect& visible, int mapW, int mapH);
// The previous view made by entering zoom mode: twice the visible size
// about its centre, clamped; more than two bounds clamped: the whole map
// (base set).
SMapRect ZoomOutPreviousView(const SMapRect& visible, int mapW, int mapH, bool& base);
// A selection between two map positions (x left..right, y lower..upper,
// fractional, any of them off the map): a corner beyond its own edge moves
// onto it; false when the box misses the map.
bool SelectionFromCorners(double left, double right, double lower, double upper, int mapW, int mapH, SMapRect& sel);

// ---- Texts ----
// The live drag status in ruler mode: d metres.
std::string FormatDragDistance(double d);
// The ruler's message: ends in map pixels, metres per pixel; hasAlt with
// the two altitudes on the heightfield.
std::string FormatRulerMessage(int x1, int y1, int x2, int y2, double scale, bool hasAlt, float z1, float z2);
// "0x..." digits of bytes in storage order, upper-case.
std::string BytesToHex(const uint8_t* bytes, int count);
// The 16-bit pixel's message (no index names).
std::string FormatWordPixelInfo(int x, int y, uint16_t value);

// ---- Water flood ----
// The flood tool's settings (its window edits them).
struct SFloodSettings {
  bool depthMode = false;  // the value is a depth above the clicked ground
  float value = 0.0f;
  uint8_t waterType = 10;  // 10 sea, 30 lake
  bool overflowTest = false;
  float maxAreaKm2 = 10.0f;
};
// The level of a flood click: the value itself in water-level mode, ground
// plus the value in depth mode; false (noticed by the caller) for a
// negative depth.
bool FloodLevel(bool depthMode, float value, float ground, float& level);
// The area limit in pixels: -1 without the test or for a negative area;
// counted in 64 bits and held to the int range. False for a horizontal
// scale of 0 or less.
bool FloodMaxArea(bool testOn, float areaKm2, float scale, int32_t& maxArea);

// ---- Which tool edits a map ----
enum class EEditTool { kRunCommand, kVistrelHF, kNoTool, kFalse };
struct SEditAction {
  EEditTool tool = EEditTool::kNoTool;
  int command = 0;
};
SEditAction ChooseEditTool(int mapType, const std::string& mapName, bool hasIndexNames);

}  // namespace vorn
