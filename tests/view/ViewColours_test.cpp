// Pixel colours by map type over small maps, the ramp and the named
// palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <memory>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "view/ViewColours.h"

namespace vorn {
namespace {

// Checks the colours that GetPixelColour gives for single pixels of tiny maps built in memory. The
// table-driven tests keep a callback in each row that prepares the map, the scheme or the context,
// and one shared loop then asks for a pixel and compares its channels exactly. In those loops over
// heightfields and design maps, pixels are stored first and FetchAltitudeRange is called after
// them, because altitude shading depends on the range found there. The last tests cover refused
// requests, the continuous ramp and the bytes of the named palettes.
std::unique_ptr<CMapWrap> MakeMap(int type, int w, int h) {
  auto map = std::make_unique<CMapWrap>();
  // EXPECT is used because the gtest ASSERT macros only compile in functions returning void, and
  // this one returns the map.
  EXPECT_TRUE(map->InitMap(w, h, type, 1.0f, false));
  return map;
}

// Holds the channels as plain ints, so that a failed comparison shows three readable numbers
// instead of one packed colour.
struct SRgb {
  int r, g, b;
  bool operator==(const SRgb&) const = default;
};
SRgb Rgb(ViewColour c) { return {ColourR(c), ColourG(c), ColourB(c)}; }
// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace as
// SRgb; elsewhere failures would print raw bytes.
void PrintTo(const SRgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

TEST(ViewColours, ByMapType) {
  struct SCase {
    const char* what;
    // The callback gets the context by reference, so a row can set the palette or a flag together
    // with its map. Each row starts from a fresh context and leaves nothing behind for the next.
    std::function<std::unique_ptr<CMapWrap>(SColourContext&)> make;
    int x, y;
    SRgb want;
  };
  const SCase cases[] = {
      {"flat heightfield: black",
       [](SColourContext&) {
         auto m = MakeMap(MAPTYPE_HF, 2, 2);
         const float v = 5.0f;
         // The index walks all four pixels, for example i = 3 gives (1, 1). With the same altitude
         // everywhere the range has no width, and the expected answer is black.
         for (int i = 0; i < 4; ++i) m->SetPixel(i % 2, i / 2, &v);
         return m;
       },
       0, 0, {0, 0, 0}},
      {"heightfield top through the palette",
       [](SColourContext& ctx) {
         auto m = MakeMap(MAPTYPE_HF, 2, 1);
         const float lo = 0.0f, hi = 100.0f;
         m->SetPixel(0, 0, &lo);
         m->SetPixel(1, 0, &hi);
         // Altitude 100 is the top of the range 0 to 100, so it must land on the bright end of the
         // palette, pure red.
         ctx.palette = BuildNamedPalette("Red");
         return m;
       },
       1, 0, {255, 0, 0}},
      {"heightfield, empty palette: grey",
       [](SColourContext& ctx) {
         auto m = MakeMap(MAPTYPE_HF, 2, 1);
         const float lo = 0.0f, hi = 100.0f;
         m->SetPixel(0, 0, &lo);
         m->SetPixel(1, 0, &hi);
         // Without palette bytes the same top altitude falls back to grey shading, where the top
         // is white.
         ctx.palette.clear();
         return m;
       },
       1, 0, {255, 255, 255}},
      {"byte map, empty palette: grey",
       [](SColourContext&) {
         auto m = MakeMap(MAPTYPE_BYTE, 1, 1);
         const uint8_t v = 77;
         m->SetPixel(0, 0, &v);
         return m;
       },
       0, 0, {77, 77, 77}},
      {"WORD 0x1234",
       [](SColourContext&) {
         auto m = MakeMap(MAPTYPE_WORD, 1, 1);
         // The high byte 0x12 goes to green and the low byte 0x34 to blue, while red stays 0. Two
         // different bytes make a swap visible.
         const uint16_t v = 0x1234;
         m->SetPixel(0, 0, &v);
         return m;
       },
       0, 0, {0, 0x12, 0x34}},
      {"RGBA alpha 0, opacity flag off: opaque",
       [](SColourContext& ctx) {
         // The map is 128 wide so that x = 0 and x = 64 both exist; the checkerboard rows below
         // rely on these two columns having different shades.
         auto m = MakeMap(MAPTYPE_RGBA, 128, 1);
         const uint8_t v[4] = {10, 20, 30, 0};
         m->SetPixel(64, 0, v);
         ctx.alphaOpacity = false;
         return m;
       },
       64, 0, {10, 20, 30}},
      {"RGBA alpha 0, opacity flag on: checkerboard light",
       [](SColourContext& ctx) {
         auto m = MakeMap(MAPTYPE_RGBA, 128, 1);
         const uint8_t v[4] = {10, 20, 30, 0};
         m->SetPixel(0, 0, v);
         // At alpha 0 the pixel's own 10, 20, 30 adds nothing, so the result is the bare
         // checkerboard shade.
         ctx.alphaOpacity = true;
         return m;
       },
       0, 0, {220, 220, 220}},
      {"RGBA alpha 0, opacity flag on: checkerboard dark",
       [](SColourContext& ctx) {
         auto m = MakeMap(MAPTYPE_RGBA, 128, 1);
         const uint8_t v[4] = {10, 20, 30, 0};
         m->SetPixel(64, 0, v);
         ctx.alphaOpacity = true;
         return m;
       },
       64, 0, {160, 160, 160}},
      {"water type 20: magenta",
       [](SColourContext&) {
         auto m = MakeMap(MAPTYPE_WM, 1, 1);
         WMpxl p{};
         p.Type = 20;
         m->SetPixel(0, 0, &p);
         return m;
       },
       0, 0, {255, 0, 255}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SColourContext ctx;
    auto map = c.make(ctx);
    FetchAltitudeRange(map.get(), ctx);
    // Starts at a colour that no row expects, so a call that returns true without writing the
    // result still fails the comparison.
    ViewColour out = 0x123456;
    // ASSERT ends the whole test at the first refused pixel, so later rows do not run after such a
    // failure.
    ASSERT_TRUE(GetPixelColour(c.x, c.y, map.get(), ctx, out));
    EXPECT_EQ(Rgb(out), c.want);
  }
}

// Design maps through a scheme: a 3 x 1 map, the low altitude at x = 0,
// the pixel under test at x = 1 and 100 at x = 2.
TEST(ViewColours, DesignMapSchemeRules) {
  struct SCase {
    const char* what;
    // The callback edits the scheme, the pixel under test and the context; the scheme passed in is
    // the one inside that same context.
    std::function<void(CSchemeDM&, DMpxl&, SColourContext&)> set;
    int16_t lowAlt;
    SRgb want;
  };
  // Gives a layer the linear scheme, id 2, with one value in all three channels, so the result is
  // a grey that follows the pixel's value.
  auto linear = [](SSchemeLayer& l, int c) { l.schemeId = 2, l.r = l.g = l.b = c; };
  // With lowAlt 0 the range is 0 to 100, so altitude 50 under a white layer gives 0.5 * 255 =
  // 127.5, cut to 127. In the first row lowAlt is 100 as well, which leaves a range of no width.
  const SCase cases[] = {
      {"min = max: scale 0.5",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) { linear(s.m_Layers[0], 255); p.Alt = 100; }, 100,
       {0, 0, 0}},
      {"altitude alone, linear white: top white",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) { linear(s.m_Layers[0], 255); p.Alt = 100; }, 0,
       {255, 255, 255}},
      {"altitude alone, linear white: middle grey",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) { linear(s.m_Layers[0], 255); p.Alt = 50; }, 0,
       {127, 127, 127}},
      {"altitude in subtraction: black",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         linear(s.m_Layers[0], 255);
         // Layer and altitude are those of the white row above; the overlay mode alone turns the
         // expected result from white to black.
         s.m_Layers[0].overlayMode = 1;
         p.Alt = 100;
       },
       0, {0, 0, 0}},
      {"exclusive sea layer over land: black",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         linear(s.m_Layers[0], 255);
         // The altitude layer alone would give white here. Black shows that this layer hides it,
         // even though its own blue of 200 does not appear for this pixel.
         s.m_Layers[1] = {1, 0, 0, 200, 0, 0, 0, 2};
         p.Alt = 100;
       },
       0, {0, 0, 0}},
      {"erosion 50, linear colour 100: clamped 255",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         // The expected 255 is higher than the layer's colour 100, so the scaled value runs past
         // the channel limit and has to be clamped.
         linear(s.m_Layers[6], 100);
         p.Erosion = 50;
       },
       0, {255, 255, 255}},
      {"peak and fractal on: half colours",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         // Both values are at 255, so the layers would give (200, 0, 0) and (0, 100, 0); each
         // counts half when both are on, which makes (100, 50, 0).
         s.m_Layers[3] = {2, 200, 0, 0};
         s.m_Layers[4] = {2, 0, 100, 0};
         p.Peak = 255, p.Frac = 255;
       },
       0, {100, 50, 0}},
      {"peak alone: full colour",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         s.m_Layers[3] = {2, 200, 0, 0};
         // Frac is 255 here too, but its layer is not set. The halving therefore depends on which
         // layers are on, not on the pixel's values.
         p.Peak = 255, p.Frac = 255;
       },
       0, {200, 0, 0}},
      {"threshold ramp above its colour",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         // Under scheme 3 the channel numbers act as thresholds. Cliffs 255 lies above red's 55
         // and blue's 0, so both are full, but not above green's 255, which stays 0.
         s.m_Layers[5] = {3, 55, 255, 0};
         p.Cliffs = 255;
       },
       0, {255, 0, 255}},
      {"logarithmic lakes at 0: nothing",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         // A logarithm has no finite value at 0, so a zero amount needs a defined result, and that
         // is no colour at all.
         s.m_Layers[7] = {2, 0, 0, 255, 1};
         p.Lakes = 0;
       },
       0, {0, 0, 0}},
      {"volcano, label mode off: special colour",
       [&](CSchemeDM& s, DMpxl& p, SColourContext&) {
         linear(s.m_Layers[0], 255);
         // The layer follows the special type: type 4 uses layer 13 here and type 2 uses layer 11
         // below, which is 9 plus the type. Layer 9 is switched on in both rows.
         s.m_Layers[9].schemeId = 1, s.m_Layers[13].schemeId = 40;
         p.SpecialType = 4, p.SpecialParam = 1, p.Alt = 100;
       },
       0, {255, 200, 50}},
      {"mountain, label mode on: layer colours",
       [&](CSchemeDM& s, DMpxl& p, SColourContext& ctx) {
         linear(s.m_Layers[0], 255);
         s.m_Layers[9].schemeId = 1, s.m_Layers[11].schemeId = 40;
         p.SpecialType = 2, p.SpecialParam = 1, p.Alt = 50;
         // With label mode on the special colour is left out, and altitude 50 shows through as
         // 127.
         ctx.labelMode = true;
       },
       0, {127, 127, 127}},
      {"climate shown: a third of its colour",
       [&](CSchemeDM& s, DMpxl& p, SColourContext& ctx) {
         s.m_Layers[8].schemeId = 41;
         // Climate is an index into this list, so climate 1 picks the second entry, and (90, 30,
         // 255) divided by 3 is (30, 10, 85). Entry 0 only fills the place before it.
         ctx.climateColours = {0, MakeViewColour(90, 30, 255)};
         p.Climate = 1;
       },
       0, {30, 10, 85}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto map = MakeMap(MAPTYPE_DM, 3, 1);
    DMpxl low{}, high{};
    low.Alt = c.lowAlt;
    high.Alt = 100;
    map->SetPixel(0, 0, &low);
    map->SetPixel(2, 0, &high);
    DMpxl p{};
    // Rows that leave Alt alone test a pixel at the top of the range, but without an altitude
    // layer in their scheme it adds no colour.
    p.Alt = 100;
    SColourContext ctx;
    ctx.hasSchemeDM = true;
    // The row has to change p before SetPixel hands it to the map, and before the range is
    // fetched, since p's altitude belongs to that range.
    c.set(ctx.schemeDM, p, ctx);
    map->SetPixel(1, 0, &p);
    FetchAltitudeRange(map.get(), ctx);
    ViewColour out = 0x123456;
    ASSERT_TRUE(GetPixelColour(1, 0, map.get(), ctx, out));
    EXPECT_EQ(Rgb(out), c.want);
  }
}

// Climate 3 has no entry because the colour list is never filled. The call must report failure
// instead of reading past the list.
TEST(ViewColours, DesignMapClimateMissingFails) {
  auto map = MakeMap(MAPTYPE_DM, 1, 1);
  DMpxl p{};
  p.Climate = 3;
  map->SetPixel(0, 0, &p);
  SColourContext ctx;
  ctx.hasSchemeDM = true;
  ctx.schemeDM.m_Layers[8].schemeId = 41;
  ViewColour out = 0;
  EXPECT_FALSE(GetPixelColour(0, 0, map.get(), ctx, out));
}

// A 3 x 1 heightfield 0, 150, 300 with a line every 100 m: the middle pixel
// lies between its neighbours across the 100 m level.
TEST(ViewColours, HeightfieldContourAndGradient) {
  auto map = MakeMap(MAPTYPE_HF, 3, 1);
  const float v[3] = {0.0f, 150.0f, 300.0f};
  for (int x = 0; x < 3; ++x) map->SetPixel(x, 0, &v[x]);
  SColourContext ctx;
  FetchAltitudeRange(map.get(), ctx);
  ctx.hasSchemeHF = true;
  ctx.schemeHF.showContours = true;
  // The fields not set here keep their defaults; the first check needs a line that is enabled and
  // replaces the base colour.
  CContourLine line;
  line.m_R = 10, line.m_G = 20, line.m_B = 30;
  ctx.schemeHF.lines.push_back(line);
  ViewColour out = 0;
  ASSERT_TRUE(GetPixelColour(1, 0, map.get(), ctx, out));
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // several macro arguments.
  EXPECT_EQ(Rgb(out), (SRgb{10, 20, 30}));
  // The edge pixel has no left neighbour: no line.
  ASSERT_TRUE(GetPixelColour(2, 0, map.get(), ctx, out));
  EXPECT_EQ(Rgb(out), (SRgb{255, 255, 255}));
  // Additive lines add and clamp.
  ctx.schemeHF.lines[0].m_Additive = 1;
  // The base is 150 / 300 * 255, cut to 127. Adding the line gives 127 - 200, clamped to 0, then
  // 127 + 20 = 147 and 127 + 30 = 157.
  ctx.schemeHF.lines[0].m_R = -200;
  ASSERT_TRUE(GetPixelColour(1, 0, map.get(), ctx, out));
  EXPECT_EQ(Rgb(out), (SRgb{0, 147, 157}));
  // A disabled line draws nothing.
  ctx.schemeHF.lines[0].m_Enabled = 0;
  ASSERT_TRUE(GetPixelColour(1, 0, map.get(), ctx, out));
  EXPECT_EQ(Rgb(out), (SRgb{127, 127, 127}));
  // Gradient on a flat map: a black ramp, so 0.6 of the base.
  auto flat = MakeMap(MAPTYPE_HF, 2, 1);
  const float a = 100.0f, b = 100.0f;
  flat->SetPixel(0, 0, &a);
  flat->SetPixel(1, 0, &b);
  SColourContext g;
  // The range is set by hand because fetching it from a flat map would give no width. Altitude 100
  // is then white, and 0.6 * 255 = 153.
  g.rangeOk = true, g.minAlt = 0.0f, g.maxAlt = 100.0f;
  g.hasSchemeHF = true;
  g.schemeHF.gradient = true;
  ASSERT_TRUE(GetPixelColour(0, 0, flat.get(), g, out));
  EXPECT_EQ(Rgb(out), (SRgb{153, 153, 153}));
}

// Water-table depth 0 is red (255, 0, 0); with the salinity display,
// salinity 1 (f = 1) shows its rotation (0, 0, 255) and salinity below
// 0.05 (f clamped to 0) keeps it.
TEST(ViewColours, WaterTableDepthAndSalinity) {
  struct SCase {
    bool salinityOn;
    float salinity;
    SRgb want;
  };
  // The first row stores salinity 1 with the display off, to show that the salinity map is ignored
  // until the flag is set.
  const SCase cases[] = {
      {false, 1.0f, {255, 0, 0}}, {true, 1.0f, {0, 0, 255}}, {true, 0.04f, {255, 0, 0}}, {true, 0.0f, {255, 0, 0}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.salinityOn << " " << c.salinity);
    auto wm = MakeMap(MAPTYPE_WM, 1, 1);
    auto hf = MakeMap(MAPTYPE_HF, 1, 1);
    auto ws = MakeMap(MAPTYPE_HF, 1, 1);
    WMpxl p{};
    p.Type = 90;
    p.Level = 40.0f;
    wm->SetPixel(0, 0, &p);
    // Equal to the water level of 40, so the depth of the water table is exactly 0.
    const float alt = 40.0f;
    hf->SetPixel(0, 0, &alt);
    ws->SetPixel(0, 0, &c.salinity);
    SColourContext ctx;
    // get() passes no ownership, so the maps must live until the colour has been fetched.
    ctx.hf = hf.get();
    ctx.ws = ws.get();
    ctx.waterTable = true;
    ctx.salinity = c.salinityOn;
    ViewColour out = 0;
    ASSERT_TRUE(GetPixelColour(0, 0, wm.get(), ctx, out));
    EXPECT_EQ(Rgb(out), c.want);
  }
}

// Dry land under the heightfield-in-water-map flag shows the heightfield's
// colour over the heightfield's own range; without the flag, black.
TEST(ViewColours, DryWaterPixelShadedByTheHeightfield) {
  auto wm = MakeMap(MAPTYPE_WM, 2, 1);
  auto hf = MakeMap(MAPTYPE_HF, 2, 1);
  const float lo = 0.0f, hi = 100.0f;
  hf->SetPixel(0, 0, &lo);
  hf->SetPixel(1, 0, &hi);
  SColourContext ctx;
  ctx.hf = hf.get();
  ctx.palette = BuildNamedPalette("Green");
  ViewColour out = 0;
  ASSERT_TRUE(GetPixelColour(1, 0, wm.get(), ctx, out));
  EXPECT_EQ(Rgb(out), (SRgb{0, 0, 0}));
  // FetchAltitudeRange is never called in this test, so the range 0 to 100 has to come from the
  // heightfield itself.
  ctx.hfInWm = true;
  ASSERT_TRUE(GetPixelColour(1, 0, wm.get(), ctx, out));
  EXPECT_EQ(Rgb(out), (SRgb{0, 255, 0}));
}

TEST(ViewColours, AMissingMapOrPixelFails) {
  SColourContext ctx;
  ViewColour out = 0;
  EXPECT_FALSE(GetPixelColour(0, 0, nullptr, ctx, out));
  auto map = MakeMap(MAPTYPE_HF, 2, 2);
  // Column 2 is the first one past the end of a map two pixels wide.
  EXPECT_FALSE(GetPixelColour(2, 0, map.get(), ctx, out));
}

TEST(ViewColours, RampEnds) {
  EXPECT_EQ(Rgb(GetRampColour(0.0)), (SRgb{0, 0, 0}));
  EXPECT_EQ(Rgb(GetRampColour(1.0)), (SRgb{255, 255, 255}));
  // Three sevenths has no exact binary form, yet pure green is expected, so rounding must not
  // shift a channel.
  EXPECT_EQ(Rgb(GetRampColour(3.0 / 7.0)), (SRgb{0, 255, 0}));
}

TEST(ViewColours, EgaVgaGreensAndNoPureRedAmong32To55) {
  const ViewPalette p = BuildNamedPalette("EGA-VGA");
  // Stops here on a wrong size, because the lambda below indexes the bytes without any check.
  ASSERT_EQ(p.size(), size_t(kPaletteBytes));
  auto entry = [&p](int i) { return SRgb{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
  EXPECT_EQ(entry(47), (SRgb{0, 252, 0}));
  EXPECT_EQ(entry(48), (SRgb{0, 252, 0}));
  for (int i = 32; i <= 55; ++i) {
    const SRgb e = entry(i);
    EXPECT_FALSE(e.r > 0 && e.g == 0 && e.b == 0) << i;
  }
  // Derived rows: 80 is entry 56 plus 56 (capped), 104 entry 32 / 2.25.
  EXPECT_EQ(entry(80), (SRgb{180, 180, 255}));
  EXPECT_EQ(entry(104), (SRgb{0, 0, 112}));
  // An unknown name gives an empty palette, which the colour code treats as a request for grey.
  EXPECT_EQ(BuildNamedPalette("NoSuchPalette"), ViewPalette{});
  EXPECT_EQ(GetNamedPaletteNames().size(), 10u);
}

}  // namespace
}  // namespace vorn
