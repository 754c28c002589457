/*
 * Turns one map pixel into a 0x00BBGGRR colour. GetPixelColour checks the map and the coordinates,
 * then picks a GetColour function by map type; each of these reads the pixel itself and returns
 * false, leaving the output untouched, when it can't. They share no mutable state: palette,
 * ranges, schemes and companion maps come in through SColourContext, which is filled beforehand
 * with FetchAltitudeRange, FetchWaterRange, CopyHFScheme and BuildNamedPalette. Heightfields and
 * shaded water maps meet in ColourHFInRange, while design maps add up layers in a signed RGB sum
 * that is clamped only at the end.
 */
#include "view/ViewColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/derived/AttributeCodes.h"
#include "core/Report.h"
#include "maps/MapHelpers.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace {

// Clamping comes before the conversion because turning a double outside int's range into an int is
// undefined. Fractions are cut off: 254.9 gives 254.
int Clamp255(double v) { return int(std::clamp(v, 0.0, 255.0)); }

// The EGA-VGA entries 0..79 that the later rows derive from.
constexpr uint8_t kEga[80][3] = {
    {0, 0, 0},       {0, 0, 168},     {0, 168, 0},     {0, 168, 168},   {168, 0, 0},     {168, 0, 168},
    {168, 84, 0},    {168, 168, 168}, {84, 84, 84},    {84, 84, 252},   {84, 252, 84},   {84, 252, 252},
    {252, 84, 84},   {252, 84, 252},  {252, 252, 84},  {252, 252, 252}, {0, 0, 0},       {20, 20, 20},
    {32, 32, 32},    {44, 44, 44},    {56, 56, 56},    {68, 68, 68},    {80, 80, 80},    {96, 96, 96},
    {112, 112, 112}, {128, 128, 128}, {144, 144, 144}, {160, 160, 160}, {180, 180, 180}, {200, 200, 200},
    {224, 224, 224}, {252, 252, 252}, {0, 0, 252},     {64, 0, 252},    {124, 0, 252},   {188, 0, 252},
    {252, 0, 252},   {252, 0, 188},   {252, 0, 124},   {252, 0, 64},    {252, 64, 0},    {252, 124, 0},
    {252, 188, 0},   {252, 252, 0},   {188, 252, 0},   {124, 252, 0},   {64, 252, 0},    {0, 252, 0},
    {0, 252, 0},     {0, 252, 64},    {0, 252, 124},   {0, 252, 188},   {0, 252, 252},   {0, 188, 252},
    {0, 124, 252},   {0, 64, 252},    {124, 124, 252}, {156, 124, 252}, {188, 124, 252}, {220, 124, 252},
    {252, 124, 252}, {252, 124, 220}, {252, 124, 188}, {252, 124, 156}, {252, 124, 124}, {252, 156, 124},
    {252, 188, 124}, {252, 220, 124}, {252, 252, 124}, {220, 252, 124}, {188, 252, 124}, {156, 252, 124},
    {124, 252, 124}, {124, 252, 156}, {124, 252, 188}, {124, 252, 220}, {124, 252, 252}, {124, 220, 252},
    {124, 188, 252}, {124, 156, 252}};

// Expects a zero-filled palette of kPaletteBytes: entries 248..255 are not written here and stay
// black.
void BuildEgaVga(ViewPalette& p) {
  for (int i = 0; i < 80; ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = kEga[i][c];
  // Paler copies of entries 56..79. A channel of 124 becomes 180; 156 would become 212, reaches
  // the 200 limit and is set to 255, which also keeps 252 + 56 from overflowing the byte.
  for (int i = 80; i < 104; ++i)
    for (int c = 0; c < 3; ++c) {
      const int v = p[(i - 24) * 3 + c] + 56;
      p[i * 3 + c] = uint8_t(v >= 200 ? 255 : v);
    }
  // Darker copies of the entries 72 places earlier. The loop must run upwards, since from 176 on
  // it reads entries it has written itself: 252 in entry 32 becomes 112 in entry 104, and that
  // becomes 64 in entry 176.
  for (int i = 104; i < 248; ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = uint8_t(p[(i - 72) * 3 + c] / (i < 176 ? 2.25 : 1.75));
}

// The index must lie in 0..255. A palette too short for the entry falls back to grey, so index 255
// needs all 768 bytes.
ViewColour PaletteOrGrey(const ViewPalette& palette, int i) {
  if (palette.size() >= size_t(i + 1) * 3) return MakeViewColour(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
  return MakeViewColour(i, i, i);
}

// The sea's speckle, 0..1: a hash of the pixel and the channel, so that a
// pixel looks the same whichever thread colours it and whatever was drawn
// before.
double Speckle(int x, int y, uint32_t channel) {
  // Unsigned arithmetic wraps by definition, so large or negative coordinates are fine here. The
  // channel enters the hash so that green and blue of one pixel vary independently.
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ channel * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The low 15 bits divided by 32767 include both ends, 0 and 1.
  return double(h & 0x7FFF) / 32767.0;
}

}  // namespace

ViewColour GetRampColour(double t) {
  // Each unit of a is one segment in which a single channel rises or falls. For t = 0.5, a is 3.5:
  // red is half way up with green full, giving (127, 255, 0). Values of t outside 0..1 take the
  // end colours, so callers may pass unbounded slopes.
  const double a = std::clamp(7.0 * t, 0.0, 7.0);
  double r = 0, g = 0, b = 0;
  if (a < 1) {
    b = a;
  } else if (a < 2) {
    g = a - 1, b = 1;
  } else if (a < 3) {
    g = 1, b = 1 - (a - 2);
  } else if (a < 4) {
    r = a - 3, g = 1;
  } else if (a < 5) {
    r = 1, g = 1 - (a - 4);
  } else if (a < 6) {
    r = 1, b = a - 5;
  } else {
    r = 1, g = a - 6, b = 1;
  }
  return MakeViewColour(Clamp255(int(r * 255)), Clamp255(int(g * 255)), Clamp255(int(b * 255)));
}

// The list is built once and the reference stays valid until the program ends. BuildNamedPalette
// compares against its own literals, so a new name has to be added in both places.
const std::vector<std::string>& GetNamedPaletteNames() {
  static const std::vector<std::string> names = {"Monochrome", "Logarithmic", "Rainbow", "EGA-VGA",
                                                 "Red",        "Green",       "Blue",    "Thermal",
                                                 "Boolean",    "InverseBoolean"};
  return names;
}

// The name must match exactly, including case. An unknown name leaves at the first pass of the
// loop with an empty palette, which PaletteOrGrey then shows as grey.
ViewPalette BuildNamedPalette(const std::string& name) {
  ViewPalette p(kPaletteBytes, 0);
  auto set = [&p](int i, int r, int g, int b) {
    p[i * 3] = uint8_t(r), p[i * 3 + 1] = uint8_t(g), p[i * 3 + 2] = uint8_t(b);
  };
  if (name == "EGA-VGA") {
    BuildEgaVga(p);
    return p;
  }
  for (int i = 0; i < 256; ++i) {
    if (name == "Monochrome") {
      set(i, i, i, i);
    } else if (name == "Logarithmic") {
      // The +1 keeps the logarithm defined at entry 0, which comes out as 0. Dark entries are
      // lifted strongly: entry 15 gives log 16 / log 256 = 0.5 and thus 127.
      const int v = int(255.0 * std::log(i + 1.0) / std::log(256.0));
      set(i, v, v, v);
    } else if (name == "Rainbow") {
      // Dividing by 256 stops just short of the ramp's end: entry 255 is (255, 248, 255), not pure
      // white.
      const ViewColour c = GetRampColour(i / 256.0);
      set(i, ColourR(c), ColourG(c), ColourB(c));
    } else if (name == "Red") {
      set(i, i, 0, 0);
    } else if (name == "Green") {
      set(i, 0, i, 0);
    } else if (name == "Blue") {
      set(i, 0, 0, i);
    } else if (name == "Thermal") {
      set(i, i, std::max(0, (i - 100) * 255 / 155), std::max(0, (i - 180) * 255 / 75));
    } else if (name == "Boolean") {
      const int v = i ? 255 : 0;
      set(i, v, v, v);
    } else if (name == "InverseBoolean") {
      const int v = i ? 0 : 255;
      set(i, v, v, v);
    } else {
      return {};
    }
  }
  return p;
}

void FetchWaterRange(SColourContext& ctx) {
  // Set even when there is no heightfield or its range can't be read: it records that the question
  // was asked, so GetColourWM uses hfRangeOk instead of asking again for each pixel.
  ctx.hfRangeFetched = true;
  ctx.hfRangeOk = ctx.hf && ctx.hf->GetMinMaxAlt(ctx.hfMin, ctx.hfMax);
}

void FetchAltitudeRange(CMapWrap* map, SColourContext& ctx) {
  // Cleared first, so a missing map, another map type or a failed read leaves no stale range
  // marked as valid. The old minAlt and maxAlt values remain in that case.
  ctx.rangeOk = false;
  if (!map || !map->IsInit()) return;
  if (map->GetMapType() == MAPTYPE_DM) {
    // Design maps deliver their range as 16-bit integers and heightfields as floats, hence
    // separate variables for the two calls before both land in the float fields.
    int16_t mn = 0, mx = 0;
    if (map->GetMinMaxAlt(mn, mx)) ctx.minAlt = mn, ctx.maxAlt = mx, ctx.rangeOk = true;
  } else if (map->GetMapType() == MAPTYPE_HF) {
    float mn = 0, mx = 0;
    if (map->GetMinMaxAlt(mn, mx)) ctx.minAlt = mn, ctx.maxAlt = mx, ctx.rangeOk = true;
  }
}

bool GetColourBYTE(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  uint8_t v = 0;
  if (!map->GetPixel(x, y, &v)) return false;
  out = PaletteOrGrey(ctx.palette, v);
  return true;
}

bool GetColourWORD(int x, int y, CMapWrap* map, ViewColour& out) {
  uint16_t v = 0;
  if (!map->GetPixel(x, y, &v)) return false;
  // The high byte goes to green and the low byte to blue: 0x1234 becomes (0, 18, 52).
  out = MakeViewColour(0, v >> 8, v & 0xFF);
  return true;
}

bool GetColourRGB(int x, int y, CMapWrap* map, ViewColour& out) {
  uint8_t v[3] = {};
  if (!map->GetPixel(x, y, v)) return false;
  out = MakeViewColour(v[0], v[1], v[2]);
  return true;
}

bool GetColourRGBA(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  uint8_t v[4] = {};
  if (!map->GetPixel(x, y, v)) return false;
  int a = v[3];
  // From here on a means opacity, whichever way the map stores its fourth byte.
  if (!ctx.alphaOpacity) a = 255 - a;
  if (a == 255) {
    out = MakeViewColour(v[0], v[1], v[2]);
    return true;
  }
  // Blends over a checkerboard of 64-pixel squares in map coordinates, so the pattern moves and
  // scales with the map. At a = 51, f is 0.2, and a channel of 100 over the dark square gives 160
  // * 0.8 + 100 * 0.2 = 148.
  const double f = a / 255.0;
  const bool cx = (x % 128) >= 64, cy = (y % 128) >= 64;
  const double g = (cx != cy) ? 160 : 220;
  auto mix = [&](int c) { return int(g * (1 - f) + f * c); };
  out = MakeViewColour(mix(v[0]), mix(v[1]), mix(v[2]));
  return true;
}

bool GetColourTN(int x, int y, CMapWrap* map, ViewColour& out) {
  int8_t v[3] = {};
  if (!map->GetPixel(x, y, v)) return false;
  // The components are signed bytes; adding 128 moves -128..127 to 0..255, so a zero component
  // shows as 128.
  out = MakeViewColour(v[0] + 128, v[1] + 128, v[2] + 128);
  return true;
}

namespace {

// The first matching contour line recolours rgb; neighbours that cannot be
// read take no part.
void ApplyContours(const SHFSchemeCopy& scheme, CMapWrap* map, int x, int y, float h, int step, int rgb[3]) {
  // A distance of 0 would compare the pixel with itself and no line could ever be crossed.
  const int d = std::max(1, step);
  float n[4] = {};
  bool ok[4] = {};
  const int nx[4] = {x - d, x + d, x, x}, ny[4] = {y, y, y - d, y + d};
  for (int k = 0; k < 4; ++k) {
    int px = nx[k], py = ny[k];
    ok[k] = map->CheckCoords(px, py) && map->GetPixel(px, py, &n[k]);
  }
  // Both comparisons are strict: a neighbour lying exactly on the level doesn't count as a
  // crossing, and level ground draws nothing.
  auto between = [](float l, float a, float b) { return (a < l && l < b) || (b < l && l < a); };
  for (const CContourLine& c : scheme.lines) {
    if (!c.m_Enabled || h < c.m_MinAlt || h > c.m_MaxAlt) continue;
    float level = c.m_Level;
    if (!c.m_Single) {
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // intervals, before the division below.
      if (!(c.m_Interval > 0)) continue;
      // The multiple of the interval next to h on the side of zero: with an interval of 50, h =
      // 130 gives 100 and h = -130 gives -100.
      level = std::trunc(h / c.m_Interval) * c.m_Interval;
    }
    // The level must lie between zero and h, so only the side of a crossing farther from zero is
    // coloured. A level of 0 is drawn from h = 0 upwards, not on pixels below it.
    if (!((0 <= level && level <= h) || (h <= level && level < 0))) continue;
    // An axis counts only when both of its neighbours were read. With level 100, a left neighbour
    // at 90 and a right one at 110 make a hit.
    const bool hit = (ok[0] && ok[1] && between(level, n[0], n[1])) || (ok[2] && ok[3] && between(level, n[2], n[3]));
    if (!hit) continue;
    // An additive line may push a channel past 255; ColourHFInRange clamps after this call.
    if (c.m_Additive == 1) {
      rgb[0] += c.m_R, rgb[1] += c.m_G, rgb[2] += c.m_B;
    } else {
      rgb[0] = c.m_R, rgb[1] = c.m_G, rgb[2] = c.m_B;
    }
    // One line per pixel: the order of the list decides which line wins where several cross.
    return;
  }
}

}  // namespace

// The lines are copied by value, so colouring doesn't read the scheme's own list. Disabled lines
// are copied as well; ApplyContours passes over them.
SHFSchemeCopy CopyHFScheme(const CSchemeHF& scheme) {
  SHFSchemeCopy copy;
  copy.showContours = scheme.m_ShowContours;
  copy.gradient = scheme.m_GradientColouring;
  for (int i = 0; i < scheme.m_ContourLines.GetCount(); ++i) {
    CContourLine* line = nullptr;
    if (scheme.m_ContourLines.GetDataI(i, VarID_ContourLine, &line) && line) copy.lines.push_back(*line);
  }
  return copy;
}

namespace {

// A heightfield pixel over the altitude range given (the water map shades
// with its heightfield's range, not its own).
bool ColourHFInRange(int x, int y, CMapWrap* map, const SColourContext& ctx, bool rangeOk, float minAlt, float maxAlt,
                     ViewColour& out) {
  float h = 0;
  if (!map->GetPixel(x, y, &h)) return false;
  // An unknown or flat range gives black and still counts as success; it also keeps the divisions
  // by maxAlt - minAlt below from dividing by zero.
  if (!rangeOk || !(maxAlt > minAlt)) {
    out = 0;
    return true;
  }
  // Over a range of 0..100, h = 50 lands on entry 127. The clamp covers heights outside the range,
  // which may be cached or come from the caller.
  const int i = std::clamp(int((h - minAlt) * (255.0f / (maxAlt - minAlt))), 0, 255);
  const ViewColour base = PaletteOrGrey(ctx.palette, i);
  if (!ctx.hasSchemeHF || (!ctx.schemeHF.gradient && !ctx.schemeHF.showContours)) {
    out = base;
    return true;
  }
  int rgb[3] = {ColourR(base), ColourG(base), ColourB(base)};
  if (ctx.schemeHF.gradient) {
    float sx = 0, sy = 0;
    mxHF_xDiff(map, x, y, &sx);
    mxHF_yDiff(map, x, y, &sy);
    // The mean of the two absolute slopes, scaled so that a mean of 1.2 reaches the end of the
    // ramp. Slopes of 0.6 each way give s = 0.5.
    const double s = (std::fabs(sx) + std::fabs(sy)) * 0.5 / 1.2;
    const ViewColour c = GetRampColour(s);
    // Brightness by altitude, from 0.5 at the lowest point to 1 at the highest, so that low ground
    // keeps its slope colour.
    const double v = 0.5 * ((h - minAlt) / (maxAlt - minAlt)) + 0.5;
    const int cc[3] = {ColourR(c), ColourG(c), ColourB(c)};
    // The slope colour adds at most 102 and the palette colour at most 153, together 255. Contours
    // come after this step so that their colours aren't diluted by the mix.
    for (int k = 0; k < 3; ++k) rgb[k] = int(cc[k] / 255.0 * v * 102 + rgb[k] * 0.6);
  }
  if (ctx.schemeHF.showContours) ApplyContours(ctx.schemeHF, map, x, y, h, ctx.contourStep, rgb);
  out = MakeViewColour(Clamp255(rgb[0]), Clamp255(rgb[1]), Clamp255(rgb[2]));
  return true;
}

}  // namespace

bool GetColourHF(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  return ColourHFInRange(x, y, map, ctx, ctx.rangeOk, ctx.minAlt, ctx.maxAlt, out);
}

bool GetColourWS(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  float v = 0;
  if (!map->GetPixel(x, y, &v)) return false;
  // Values in 0..1 index the palette. Anything else, or a palette that isn't complete, shows the
  // low byte as grey and so wraps: 1.5 gives 382 and grey 126.
  const int i = int(v * 255);
  if (i >= 0 && i < 256 && ctx.palette.size() >= size_t(kPaletteBytes)) {
    out = PaletteOrGrey(ctx.palette, i);
  } else {
    const int g = i & 0xFF;
    out = MakeViewColour(g, g, g);
  }
  return true;
}

namespace {

// Layer slots of a design-map scheme.
enum : int {
  kDmAlt = 0, kDmSea = 1, kDmPeak = 3, kDmFrac = 4, kDmCliffs = 5, kDmErosion = 6, kDmLakes = 7,
  kDmClimate = 8, kDmSpecial = 9, kDmMountain = 11, kDmPlateau = 12, kDmVolcano = 13, kDmCrater = 14
};

// Turns a layer's strength v, normally 0..1, into what it contributes per channel. A mode not
// listed in the switch contributes zero.
void LayerContribution(const SSchemeLayer& l, double v, int r, int g, int b, int out[3]) {
  out[0] = out[1] = out[2] = 0;
  // Spreads out weak values over two decades: 0.1 becomes 0.5, while 0.01 and less become 0.
  if (l.logPalette) v = std::max(0.0, std::log10(100.0 * v) / std::log10(100.0));
  // Without the logarithm this also catches negative strengths, such as an altitude below the
  // cached minimum; the negated form catches NaN too.
  if (!(v >= 0)) v = 0;  // log10 of 0
  const int c[3] = {r, g, b};
  switch (l.schemeId) {
    case 2:
    case 20:
      for (int k = 0; k < 3; ++k) out[k] = int(v * c[k]);
      break;
    case 3:
    case 21:
    case 22:
    case 23: {
      // Here the colour is a threshold per channel: a channel stays 0 up to c and then climbs to
      // 255 at full strength. With c = 55, t = 155 gives 100 * 255 / 200 = 127.
      const int t = int(v * 255);
      for (int k = 0; k < 3; ++k) {
        if (t <= c[k]) continue;
        // The test for 255 prevents a division by zero when t exceeds 255, which happens for
        // strengths above 1 such as an erosion value over 10.
        out[k] = c[k] >= 255 ? 255 : int(double(t - c[k]) * 255 / (255 - c[k]));
      }
      break;
    }
    default: break;
  }
}

// A scheme layer's "OverlayMode" (the scheme file's values).
enum EOverlayMode { kOverlayAdd = 0, kOverlaySubtract = 1, kOverlaySet = 2 };

// Does not clamp, so that later layers work on the true sum: 200 + 100 - 80 gives 220, where
// clamping in between would give 175. In set mode a contribution of zero still overwrites what was
// there.
void Combine(int overlay, const int add[3], int rgb[3]) {
  for (int k = 0; k < 3; ++k) {
    if (overlay == kOverlaySubtract)
      rgb[k] -= add[k];
    else if (overlay == kOverlaySet)
      rgb[k] = add[k];
    else rgb[k] += add[k];
  }
}

}  // namespace

// Without a display scheme the altitude alone, white above grey.
bool GetColourDM(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  DMpxl p{};
  if (!map->GetPixel(x, y, &p)) return false;
  // Without a usable range the scale is 0.5 per unit of altitude, which avoids dividing by zero.
  const double scale = (ctx.rangeOk && ctx.maxAlt > ctx.minAlt) ? 1.0 / (ctx.maxAlt - ctx.minAlt) : 0.5;
  const double altV = (p.Alt - ctx.minAlt) * scale;
  if (!ctx.hasSchemeDM) {
    const int c = Clamp255(int(altV * 255));
    out = MakeViewColour(c, c, c);
    return true;
  }
  const SSchemeLayer* L = ctx.schemeDM.m_Layers;
  int rgb[3] = {0, 0, 0};
  int add[3];
  // Altitude: the starting colour.
  if (L[kDmAlt].schemeId != 0) {
    LayerContribution(L[kDmAlt], altV, L[kDmAlt].r, L[kDmAlt].g, L[kDmAlt].b, add);
    // Nothing lies beneath the first layer, so add and set come to the same. Subtract starts below
    // zero, and later layers have to make up for it before anything shows.
    const int sign = L[kDmAlt].overlayMode == kOverlaySubtract ? -1 : 1;
    for (int k = 0; k < 3; ++k) rgb[k] = sign * add[k];
  }
  const bool seaOn = L[kDmSea].schemeId != 0;
  if (seaOn) {
    const SSchemeLayer& l = L[kDmSea];
    // Only mode 1 on pixels below altitude 0 brings in the colour; other pixels combine with zero.
    const bool below = l.schemeId == 1 && p.Alt < 0;
    const int c[3] = {below ? l.r : 0, below ? l.g : 0, below ? l.b : 0};
    Combine(l.overlayMode, c, rgb);
  }
  auto layer = [&](int slot, double v, int div) {
    const SSchemeLayer& l = L[slot];
    if (l.schemeId == 0) return;
    LayerContribution(l, v, l.r / div, l.g / div, l.b / div, add);
    Combine(l.overlayMode, add, rgb);
  };
  // With both layers shown each gets half its colour, so that in the scaling modes they don't add
  // up to double brightness: 200 becomes 100 each. In the threshold modes the halved colour is a
  // lower threshold.
  const bool bothRough = L[kDmPeak].schemeId != 0 && L[kDmFrac].schemeId != 0;
  layer(kDmPeak, p.Peak / 255.0, bothRough ? 2 : 1);
  layer(kDmFrac, p.Frac / 255.0, bothRough ? 2 : 1);
  layer(kDmCliffs, p.Cliffs / 255.0, 1);
  // Erosion reaches full strength at 10, unlike the neighbouring layers, which reach it at 255.
  layer(kDmErosion, p.Erosion / 10.0, 1);
  // Below altitude 0 the sea layer, when on, takes the pixel, and the lake strength drops to 0 so
  // that water isn't coloured twice.
  layer(kDmLakes, (seaOn && p.Alt < 0) ? 0.0 : p.Lakes / 255.0, 1);
  if (L[kDmClimate].schemeId != 0) {
    // A climate index without a colour fails the whole pixel, but only while the climate layer is
    // on.
    if (size_t(p.Climate) >= ctx.climateColours.size()) return false;
    const ViewColour c = ctx.climateColours[p.Climate];
    const bool shown = L[kDmClimate].schemeId == 41;
    // A third of the climate colour leaves room for the layers beneath it in the sum.
    const int cc[3] = {shown ? ColourR(c) / 3 : 0, shown ? ColourG(c) / 3 : 0, shown ? ColourB(c) / 3 : 0};
    Combine(L[kDmClimate].overlayMode, cc, rgb);
  }
  // Special pixels replace the sum gathered so far instead of joining it. Both the parent layer
  // and the slot for the pixel's type must be on, the latter in mode 40; otherwise the blended
  // colour below is used.
  if (L[kDmSpecial].schemeId != 0 && !ctx.labelMode) {
    switch (p.SpecialType) {
      case 2:
        if (L[kDmMountain].schemeId == 40) {
          out = p.SpecialParam == 1 ? MakeViewColour(255, 255, 255) : MakeViewColour(200, 200, 255);
          return true;
        }
        break;
      case 3:
        if (L[kDmPlateau].schemeId == 40) {
          out = MakeViewColour(255, 0, 50);
          return true;
        }
        break;
      case 4:
        if (L[kDmVolcano].schemeId == 40) {
          out = p.SpecialParam == 1 ? MakeViewColour(255, 200, 50) : MakeViewColour(255, 100, 50);
          return true;
        }
        break;
      case 6:
        if (L[kDmCrater].schemeId == 40) {
          out = 0;
          return true;
        }
        break;
      default: break;
    }
  }
  out = MakeViewColour(Clamp255(rgb[0]), Clamp255(rgb[1]), Clamp255(rgb[2]));
  return true;
}

bool GetColourAM(int x, int y, CMapWrap* map, ViewColour& out) {
  // The helper below is specific to this map type, so other maps are refused before the call.
  if (map->GetMapType() != MAPTYPE_AM) return false;
  uint32_t c = 0;
  if (!calc_AM_GetMapColourXY(map, x, y, &c)) return false;
  out = c & 0xFFFFFF;
  return true;
}

bool GetColourWM(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  WMpxl p{};
  if (!map->GetPixel(x, y, &p)) return false;
  // The heightfield's pixel under this water pixel.
  float hfAlt = 0;
  bool hfRead = false;
  ViewColour base = 0;
  const bool shaded = ctx.hfInWm && ctx.hf;
  if (ctx.hf) {
    // Scales the position to the heightfield's size: x = 300 on a map 1024 wide is 150 on a
    // heightfield 512 wide. The 64-bit product can't overflow, and the max keeps a zero width from
    // dividing.
    const int hx = int(int64_t(x) * ctx.hf->GetWidth() / std::max(1, map->GetWidth()));
    const int hy = int(int64_t(y) * ctx.hf->GetHeight() / std::max(1, map->GetHeight()));
    hfRead = ctx.hf->GetPixel(hx, hy, &hfAlt);
    if (shaded) {
      float mn = ctx.hfMin, mx = ctx.hfMax;
      // Prefers the range fetched once for the region; otherwise each pixel queries the map, and
      // mn and mx receive the result.
      const bool rangeOk = ctx.hfRangeFetched ? ctx.hfRangeOk : ctx.hf->GetMinMaxAlt(mn, mx);
      // Runs before the switch, so a shading failure fails the pixel even for types that don't use
      // the base colour.
      if (!ColourHFInRange(hx, hy, ctx.hf, ctx, rangeOk, mn, mx, base)) {
        ReportError("CVornView::GetColourWM error:\r\n - can't get HF pixel colour");
        return false;
      }
    }
  }
  switch (p.Type) {
    case 0:
      out = shaded ? base : 0;
      return true;
    case 10:
      out = MakeViewColour(0, int(80 + 10 * Speckle(x, y, 1)), int(150 + 10 * Speckle(x, y, 2)));
      return true;
    case 30:
      out = MakeViewColour(0, int(150 + 10 * Speckle(x, y, 1)), int(200 + 10 * Speckle(x, y, 2)));
      return true;
    case 11:
    case 21:
    case 31:
      out = MakeViewColour(255, 255, 255);
      return true;
    case 90: {
      if (!(ctx.waterTable && ctx.hf)) {
        out = shaded ? base : 0;
        return true;
      }
      // Full-strength yellow, kept when the heightfield pixel couldn't be read.
      double m = 1, ar = 255, ag = 255, ab = 0;
      if (hfRead) {
        const double d = double(hfAlt) - p.Level;
        // Fades with the distance between ground and level, above or below: 1 at no distance,
        // about 0.7 at 50, and black from 450 on.
        m = std::clamp(1.0 - std::log10(std::fabs(d) / 50.0 + 1.0), 0.0, 1.0);
        if (d <= 0) {
          ar = 255, ag = 0, ab = 0;
        } else {
          // Above the level, red runs out at 20 and green at 80, while blue falls by one per unit.
          // For d = 10 this gives (127, 223, 245) before the fading by m. At or below the level
          // the colour is plain red.
          ar = d < 20 ? int((1 - d / 20) * 255) : 0;
          ag = d < 80 ? int((1 - d / 80) * 255) : 0;
          ab = std::max(0, 255 - int(d));
        }
      }
      double f = 0, br = 0, bg = 0, bb = 0;
      if (ctx.salinity && ctx.ws) {
        // Salty water shifts the depth colour towards its rotation.
        const int sx = int(int64_t(x) * ctx.ws->GetWidth() / std::max(1, map->GetWidth()));
        const int sy = int(int64_t(y) * ctx.ws->GetHeight() / std::max(1, map->GetHeight()));
        float sal = 0;
        if (ctx.ws->GetPixel(sx, sy, &sal)) {
          // Logarithmic weight of the salt colour: 0.05 gives 0 and 1 gives 1. A salinity of 0
          // yields minus infinity, which the next line turns into 0.
          f = std::log10(20.0 * sal) / std::log10(20.0);
          if (!(f >= 0)) f = 0;
          // The channels move round by one place, so plain red turns into blue at full weight.
          br = ag, bg = ab, bb = ar;
        } else {
          // An unreadable salinity pixel shows as full magenta, with the fading switched off;
          // unknown pixel types below use the same colour.
          f = 1, m = 1, br = 255, bg = 0, bb = 255;
        }
      }
      auto mix = [&](double a, double b) { return Clamp255(int(m * (f * b + (1 - f) * a))); };
      out = MakeViewColour(mix(ar, br), mix(ag, bg), mix(ab, bb));
      return true;
    }
    default:
      out = MakeViewColour(255, 0, 255);
      return true;
  }
}

// The GetColour functions use the map pointer without testing it, so code that calls them directly
// must do the null check made here.
bool GetPixelColour(int x, int y, CMapWrap* map, const SColourContext& ctx, ViewColour& out) {
  if (!map) {
    ReportError("CVornView::GetPixelColour error:\r\n - NULL map handle!");
    return false;
  }
  if (!map->CheckCoords(x, y)) {
    ReportError("CVornView::GetPixelColour error:\r\n - Invalid pixel coordinates");
    return false;
  }
  bool ok = false;
  switch (map->GetMapType()) {
    case MAPTYPE_BYTE: ok = GetColourBYTE(x, y, map, ctx, out); break;
    case MAPTYPE_WORD: ok = GetColourWORD(x, y, map, out); break;
    case MAPTYPE_RGB: ok = GetColourRGB(x, y, map, out); break;
    case MAPTYPE_RGBA:
    case MAPTYPE_DWORD: ok = GetColourRGBA(x, y, map, ctx, out); break;
    case MAPTYPE_DM: ok = GetColourDM(x, y, map, ctx, out); break;
    case MAPTYPE_HF:
      // Display mode 510 reads a heightfield's floats as 0..1 values for the palette instead of as
      // altitudes over a range.
      ok = ctx.displayMode == 510 ? GetColourWS(x, y, map, ctx, out) : GetColourHF(x, y, map, ctx, out);
      break;
    case MAPTYPE_TN: ok = GetColourTN(x, y, map, out); break;
    case MAPTYPE_AM: ok = GetColourAM(x, y, map, out); break;
    case MAPTYPE_WM: ok = GetColourWM(x, y, map, ctx, out); break;
    default: ok = false;
  }
  // The one report for failures of the type functions, most of which stay silent themselves; a
  // failed water shading has already reported its own reason.
  if (!ok) ReportError("CVornView::GetPixelColour error:\r\n - type-specific GetColour call failed");
  return ok;
}

}  // namespace vorn
