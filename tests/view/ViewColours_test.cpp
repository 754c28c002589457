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

std::unique_ptr<CMapWrap> MakeMap(int type, int w, int h) {
  auto map = std::make_unique<CMapWrap>();
  EXPECT_TRUE(map->InitMap(w, h, type, 1.0f, false));
  return map;
}

struct SRgb {
  int r, g, b;
  bool operator==(const SRgb&) const = default;
};
SRgb Rgb(ViewColour c) { return {ColourR(c), ColourG(c), ColourB(c)}; }
void PrintTo(const SRgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

TEST(ViewColours, ByMapType) {
  struct SCase {
    const char* what;
    std::function<std::unique_ptr<CMapWrap>(SColourContext&)> make;
    int x, y;
    SRgb want;
  };
  const SCase cases[] = {
      {"flat heightfield: black",
       [](SColourContext&) {
         auto m = MakeMap(MAPTYPE_HF, 2, 2);
         const float v = 5.0f;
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
         const uint16_t v = 0x1234;
         m->SetPixel(0, 0, &v);
         return m;
       },
       0, 0, {0, 0x12, 0x34}},
      {"RGBA alpha 0, opacity flag off: opaque",
       [](SColourContext& ctx) {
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
    ViewColour out = 0x123456;
    ASSERT_TRUE(GetPixelColour(c.x, c.y, map.get(), ctx, out));
    EXPECT_EQ(Rgb(out), c.want);
  }
}

TEST(ViewColours, WaterTableAtDepthZeroIsRed) {
  auto wm = MakeMap(MAPTYPE_WM, 1, 1);
  auto hf = MakeMap(MAPTYPE_HF, 1, 1);
  WMpxl p{};
  p.Type = 90;
  p.Level = 40.0f;
  wm->SetPixel(0, 0, &p);
  const float alt = 40.0f;
  hf->SetPixel(0, 0, &alt);
  SColourContext ctx;
  ctx.hf = hf.get();
  ctx.waterTable = true;
  ViewColour out = 0;
  ASSERT_TRUE(GetPixelColour(0, 0, wm.get(), ctx, out));
  EXPECT_EQ(Rgb(out), (SRgb{255, 0, 0}));
}

TEST(ViewColours, AMissingMapOrPixelFails) {
  SColourContext ctx;
  ViewColour out = 0;
  EXPECT_FALSE(GetPixelColour(0, 0, nullptr, ctx, out));
  auto map = MakeMap(MAPTYPE_HF, 2, 2);
  EXPECT_FALSE(GetPixelColour(2, 0, map.get(), ctx, out));
}

TEST(ViewColours, RampEnds) {
  EXPECT_EQ(Rgb(GetRampColour(0.0)), (SRgb{0, 0, 0}));
  EXPECT_EQ(Rgb(GetRampColour(1.0)), (SRgb{255, 255, 255}));
  EXPECT_EQ(Rgb(GetRampColour(3.0 / 7.0)), (SRgb{0, 255, 0}));
}

TEST(ViewColours, EgaVgaGreensAndNoPureRedAmong32To55) {
  const ViewPalette p = BuildNamedPalette("EGA-VGA");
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
  EXPECT_EQ(BuildNamedPalette("NoSuchPalette"), ViewPalette{});
  EXPECT_EQ(GetNamedPaletteNames().size(), 10u);
}

}  // namespace
}  // namespace vorn
