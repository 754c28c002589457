/*
 * Turns a small integer key into a packed colour, computed from a band table or, outside the
 * bands, found in a short fixed list. GetColour picks the band and a brightness v, Share scales v
 * for each channel, and Rgb packs the three results.
 */
#include "maps/ColourKey.h"

#include "core/Report.h"

namespace vorn {

namespace {

// Red goes in the low byte. Arguments must stay within 0..255 or they spill into the next channel.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Bands of ten keys: which channel takes v, v/2, v/4 or 3v/4.
enum EShare : uint8_t { Z, V, V2, V4, V34 };
struct SBand {
  EShare r, g, b;
};
constexpr SBand kBands[] = {
    {V, V, V},  {Z, Z, V},  {Z, V, Z},  {V, Z, Z},  {Z, V, V},  {V, Z, V},  {V, V, Z},   {Z, V2, V},
    {Z, V, V2}, {V2, Z, V}, {V, Z, V2}, {V2, V, Z}, {V, V2, Z}, {V, V4, Z}, {V, V34, Z},
};
constexpr int kBandCount = int(sizeof(kBands) / sizeof(kBands[0]));

uint32_t Share(EShare s, uint32_t v) {
  switch (s) {
    case V: return v;
    case V2: return v / 2;
    case V4: return v / 4;
    case V34: return (3 * v) / 4;
    default: return 0;
  }
}

struct SFixedKey {
  int key;
  uint32_t colour;
};
constexpr SFixedKey kFixed[] = {
    {240, Rgb(80, 80, 255)},   {241, Rgb(80, 255, 80)},   {242, Rgb(255, 80, 80)},
    {243, Rgb(120, 255, 255)}, {245, Rgb(255, 120, 255)}, {246, Rgb(255, 255, 120)},
};

}  // namespace

uint32_t GetColour(int colourKey) {
  int k = colourKey;
  if (k >= 0 && k <= kBandCount * 10) {
    // Band 0 holds keys 0..10, band b (b >= 1) keys 10b+1..10b+10.
    int band = k <= 10 ? 0 : (k - 1) / 10;
    // Key 75 is step 5 of band 7: v = 5 * 255 / 10 = 127, and {Z, V2, V} gives red 0, green 63 and
    // blue 127, or 0x007F3F00.
    uint32_t v = uint32_t((k - 10 * band) * 255 / 10);
    const SBand& c = kBands[band];
    return Rgb(Share(c.r, v), Share(c.g, v), Share(c.b, v));
  }
  for (const SFixedKey& f : kFixed)
    if (f.key == k) return f.colour;
  ReportErrorF("GetColour error:\r\n - invalid ColourKey value (%d)", colourKey);
  return 0;
}

}  // namespace vorn
