#pragma once
// The screen colour of one map pixel by map type, the colour ramp and the
// named palettes. Colours are 0x00BBGGRR (red in the low byte); the windows
// turn them into their own form in one place (view/ui).
//
// Threads: the functions are pure over their arguments; the caller hands
// each region its own copy of the palette and the altitude ranges
// (SColourContext), so that a palette changed meanwhile never shows half.
// With the ranges fetched (FetchAltitudeRange, FetchWaterRange) a pixel's
// colour only reads maps, so the rows of one region may be coloured on
// several threads at once; the sea's speckle is a function of the pixel.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "project/resources/Scheme.h"

namespace vorn {

class CMapWrap;

using ViewColour = uint32_t;  // 0x00BBGGRR

constexpr ViewColour MakeViewColour(int r, int g, int b) {
  return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}
constexpr int ColourR(ViewColour c) { return int(c & 0xFF); }
constexpr int ColourG(ViewColour c) { return int((c >> 8) & 0xFF); }
constexpr int ColourB(ViewColour c) { return int((c >> 16) & 0xFF); }

// 256 entries of red, green, blue; empty: no palette (grey is used).
using ViewPalette = std::vector<uint8_t>;
constexpr int kPaletteBytes = 256 * 3;

// The seven-segment ramp black, blue, cyan, green, yellow, red, magenta,
// white over t in 0..1.
ViewColour GetRampColour(double t);

// The names of the named palettes ("Monochrome" ... "InverseBoolean"), and
// one palette by name (empty for an unknown name).
const std::vector<std::string>& GetNamedPaletteNames();
ViewPalette BuildNamedPalette(const std::string& name);

// The heightfield scheme's flags and a copy of its enabled lines, in order.
struct SHFSchemeCopy {
  bool showContours = false;
  bool gradient = false;
  std::vector<CContourLine> lines;
};
SHFSchemeCopy CopyHFScheme(const CSchemeHF& scheme);

// What one region's pixels are coloured with, fetched once per region.
struct SColourContext {
  ViewPalette palette;
  int displayMode = 0;
  bool alphaOpacity = false;  // RGBA: the fourth byte is opacity, not transparency
  // The altitude range of the sampled map (heightfield, design map).
  bool rangeOk = false;
  float minAlt = 0.0f, maxAlt = 0.0f;
  // Water maps: the heightfield and salinity maps, when found.
  CMapWrap* hf = nullptr;
  CMapWrap* ws = nullptr;
  bool hfInWm = false, waterTable = false, salinity = false;
  // The heightfield's own range, which shades the water map; not fetched:
  // each pixel asks the heightfield.
  bool hfRangeFetched = false, hfRangeOk = false;
  float hfMin = 0.0f, hfMax = 0.0f;
  // Design maps: the scheme (none: the altitude alone, white above grey),
  // the label mode and the project's climate colours by index.
  bool hasSchemeDM = false;
  CSchemeDM schemeDM;
  bool labelMode = false;
  std::vector<ViewColour> climateColours;
  // Heightfields: gradient and contour lines; the contour neighbours lie
  // contourStep map pixels away (subsampling step / mip level).
  bool hasSchemeHF = false;
  SHFSchemeCopy schemeHF;
  int contourStep = 1;
};

// Fills ctx's range from the map (design maps: their 16-bit range).
void FetchAltitudeRange(CMapWrap* map, SColourContext& ctx);
// Fills ctx's heightfield range from ctx.hf (none: no range).
void FetchWaterRange(SColourContext& ctx);

// One pixel's colour; false (reported) for a missing map, invalid
// coordinates or a type without colours.
bool GetPixelColour(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);

bool GetColourBYTE(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);
bool GetColourWORD(int x, int y, CMapWrap* map, ViewColour& out);
bool GetColourRGB(int x, int y, CMapWrap* map, ViewColour& out);
bool GetColourRGBA(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);
bool GetColourTN(int x, int y, CMapWrap* map, ViewColour& out);
bool GetColourHF(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);
bool GetColourWS(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);
bool GetColourDM(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);
bool GetColourWM(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out);
bool GetColourAM(int x, int y, CMapWrap* map, ViewColour& out);

}  // namespace vorn
