// The pixel operations: Overlay's placement and blends, StretchDrape's
// sampling and its mosaic walk, MakeTransparency and its recovery.
#include <cmath>
#include <set>
#include <utility>

#include "TessalyFixture.h"
#include "extensions/hostapi/HostApi.h"
#include "plugins/Tessaly/Tessaly.h"

namespace vorn::test {
namespace {

using namespace vorn::tessaly;
using Pt = std::pair<int, int>;

// Both corners are inclusive, so Rect(3, 3, 6, 6) holds 4 x 4 = 16 points. A second corner below
// the first gives an empty set.
std::set<Pt> Rect(int x0, int y0, int x1, int y1) {
  std::set<Pt> pts;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) pts.insert({x, y});
  return pts;
}

// Looks at the first byte of each pixel and nothing else. A pixel counts as written when that byte
// is not 0, so the map has to start at zero and the overlay's first channel must be non-zero.
std::set<Pt> Written(CVar* map) {
  std::set<Pt> pts;
  for (int y = 0; y < TessalyTest::M(map).GetHeight(); ++y)
    for (int x = 0; x < TessalyTest::M(map).GetWidth(); ++x)
      if (TessalyTest::Pixel(map, x, y)[0] != 0) pts.insert({x, y});
  return pts;
}

// Non-zero in the first channel, which is what Written needs in order to see a pixel the overlay
// has touched.
const TessalyTest::Fill kWhite = [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 255; };

TEST_F(TessalyTest, OverlayPlacement) {
  // A 3x3 overlay at -1,-1 spans -1 to 1 on both axes. Without wrapping, the row and column at -1
  // are dropped and the 2x2 block at the origin remains.
  const std::set<Pt> corner = Rect(0, 0, 1, 1);
  std::set<Pt> wrapped = corner;
  // On a wrapping map 10 wide and 10 high, -1 comes back as 9. These five points are the row and
  // column that were cut off, and with the corner they make up all 9 overlay pixels.
  for (Pt p : {Pt{9, 9}, Pt{0, 9}, Pt{1, 9}, Pt{9, 0}, Pt{9, 1}}) wrapped.insert(p);
  const struct {
    const char* name;
    bool wrap;
    int size, x, y;
    // With QIF_CENTRE the first pixel is x - size / 2 in whole numbers: 5 - 4 / 2 = 3, so size 4
    // covers 3 to 6, and 5 - 5 / 2 = 3, so size 5 covers 3 to 7. The extra high bits must leave
    // the first of these results unchanged.
    uint32_t flags;
    std::set<Pt> expected;
  } cases[] = {
      {"3x3 at -1,-1", false, 3, -1, -1, 0, corner},
      {"3x3 at -1,-1 on a wrapping map", true, 3, -1, -1, 0, wrapped},
      {"centred 4x4 at 5,5", false, 4, 5, 5, QIF_CENTRE, Rect(3, 3, 6, 6)},
      {"centred 5x5 at 5,5", false, 5, 5, 5, QIF_CENTRE, Rect(3, 3, 7, 7)},
      {"bits above 0x80 ignored", false, 4, 5, 5, QIF_CENTRE | 0x100 | 0x8000, Rect(3, 3, 6, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a map of its own, because pixels left by an earlier placement would show up
    // in Written.
    CVar* map = NewMap(10, 10, MAPTYPE_RGB, c.wrap);
    CVar* overlay = NewMap(c.size, c.size, MAPTYPE_RGB, false, kWhite);
    ASSERT_TRUE(Call("Tessaly.Overlay", {H(map), H(overlay), I(c.x), I(c.y), U(c.flags)})) << AllErrors();
    EXPECT_TRUE(Result());
    EXPECT_EQ(Written(map), c.expected);
  }
}

TEST_F(TessalyTest, OverlayFlipsTheSample) {
  CVar* map = NewMap(3, 1, MAPTYPE_RGB);
  // The overlay is a grey ramp 10, 11, 12. Flipped, map pixel 0 takes overlay pixel 2, and the
  // single byte is spread over the three channels, giving 12, 12, 12.
  CVar* overlay = NewMap(3, 1, MAPTYPE_BYTE, false, [](int x, int, uint8_t* p) { p[0] = uint8_t(10 + x); });
  ASSERT_TRUE(Call("Tessaly.Overlay", {H(map), H(overlay), I(0), I(0), U(QIF_FLIPX)}));
  EXPECT_EQ(Pixel(map, 0, 0), (std::vector<uint8_t>{12, 12, 12}));
  EXPECT_EQ(Pixel(map, 2, 0), (std::vector<uint8_t>{10, 10, 10}));
}

// Each case is one map pixel under one overlay pixel, so the result is the blend alone, with no
// placement involved. Modulation scales by overlay / 255: 200 * 128 / 255 is 100 after the
// fraction is dropped, and 255 returns the target exactly, where a division by 256 would give 199.
TEST_F(TessalyTest, OverlayPixelBlends) {
  using Px = std::vector<uint8_t>;
  const char* kModRGBA = "Tessaly::OverlayPixel24bit error:\r\n - QIF_MODULATE flag is not yet supported for RGBA maps";
  const char* kType = "Tessaly::OverlayPixel24bit error:\r\n - unsupported overlay type";
  const struct {
    const char* name;
    Px target;
    int overlayType;
    // The raw bytes of one overlay pixel, so the length has to match the pixel size of
    // overlayType.
    Px overlay;
    uint32_t flags;
    // In the error rows this repeats the target, since a refused pixel must be left as it was.
    Px expected;        // the target afterwards
    const char* error;  // null: success
  } cases[] = {
      {"BYTE copies grey", {1, 2, 3}, MAPTYPE_BYTE, {77}, 0, {77, 77, 77}, nullptr},
      {"BYTE 128 modulates", {200, 100, 50}, MAPTYPE_BYTE, {128}, QIF_MODULATE, {100, 50, 25}, nullptr},
      {"RGB white modulates to itself",
       {200, 100, 50},
       MAPTYPE_RGB,
       {255, 255, 255},
       QIF_MODULATE,
       {200, 100, 50},
       nullptr},
      {"RGB copies", {1, 2, 3}, MAPTYPE_RGB, {9, 8, 7}, 0, {9, 8, 7}, nullptr},
      {"RGBA alpha 0 keeps the target",
       {10, 20, 30},
       MAPTYPE_RGBA,
       {255, 255, 255, 0},
       QIF_ALPHA,
       {10, 20, 30},
       nullptr},
      {"RGBA alpha 255 replaces",
       {10, 20, 30},
       MAPTYPE_RGBA,
       {255, 254, 253, 255},
       QIF_ALPHA,
       {255, 254, 253},
       nullptr},
      {"RGBA alpha 128: 255 over 0",
       {0, 0, 0},
       MAPTYPE_RGBA,
       {255, 255, 255, 128},
       QIF_ALPHA,
       {128, 128, 128},
       nullptr},
      {"RGBA without QIF_ALPHA ignores alpha", {10, 20, 30}, MAPTYPE_RGBA, {5, 6, 7, 0}, 0, {5, 6, 7}, nullptr},
      {"DWORD blends as RGBA", {0, 0, 0}, MAPTYPE_DWORD, {255, 255, 255, 128}, QIF_ALPHA, {128, 128, 128}, nullptr},
      {"DWORD refuses modulation", {1, 2, 3}, MAPTYPE_DWORD, {1, 1, 1, 1}, QIF_MODULATE, {1, 2, 3}, kModRGBA},
      {"RGBA refuses modulation", {1, 2, 3}, MAPTYPE_RGBA, {1, 1, 1, 1}, QIF_MODULATE, {1, 2, 3}, kModRGBA},
      {"WORD overlay", {1, 2, 3}, MAPTYPE_WORD, {1, 1}, 0, {1, 2, 3}, kType},
      {"HF overlay", {1, 2, 3}, MAPTYPE_HF, {0, 0, 0, 0}, 0, {1, 2, 3}, kType},
      {"bits above 0x80 ignored", {200, 100, 50}, MAPTYPE_BYTE, {128}, QIF_MODULATE | 0x200, {100, 50, 25}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reports are compared as a whole list below, so those of the previous case have to go
    // first.
    rep.Clear();
    CVar* map =
        NewMap(1, 1, MAPTYPE_RGB, false, [&](int, int, uint8_t* p) { std::copy(c.target.begin(), c.target.end(), p); });
    CVar* overlay = NewMap(1, 1, c.overlayType, false,
                           [&](int, int, uint8_t* p) { std::copy(c.overlay.begin(), c.overlay.end(), p); });
    // The outcome is kept instead of asserted because some rows are meant to fail. The call's own
    // status and the function's boolean result must agree with each other.
    const bool called = Call("Tessaly.Overlay", {H(map), H(overlay), I(0), I(0), U(c.flags)});
    EXPECT_EQ(called, c.error == nullptr);
    EXPECT_EQ(Result(), c.error == nullptr);
    EXPECT_EQ(Pixel(map, 0, 0), c.expected);
    if (c.error) {
      // A failure is reported twice, innermost first: the pixel routine names the cause, then
      // Overlay adds the position on the map, the position in the overlay and both sizes.
      EXPECT_EQ(rep.Errors(),
                Msgs({c.error,
                      "Tessaly::Overlay error:\r\n - OverlayPixel failed for pixel 0, 0 (0, 0 in overlay)\r\n"
                      " - map is 1x1, overlay is 1x1"}));
    } else {
      EXPECT_EQ(AllErrors(), "");
    }
  }
}

// An unsupported target type is found while a pixel is being written, so it yields the pixel error
// followed by Overlay's. Null and empty maps yield a single error from Overlay itself.
TEST_F(TessalyTest, OverlayRefusals) {
  CVar* rgba = NewMap(2, 2, MAPTYPE_RGBA);
  CVar* rgb = NewMap(2, 2, MAPTYPE_RGB);
  CVar* empty = NewEmpty();
  CVar* overlay = NewMap(1, 1, MAPTYPE_RGB, false, kWhite);
  const struct {
    const char* name;
    CVar* map;
    CVar* overlay;
    Msgs errors;
  } cases[] = {
      {"a non-RGB target",
       rgba,
       overlay,
       {"Tessaly::OverlayPixel error:\r\n - unsupported map type",
        "Tessaly::Overlay error:\r\n - OverlayPixel failed for pixel 0, 0 (0, 0 in overlay)\r\n - map is 2x2, "
        "overlay is 1x1"}},
      {"an empty target", empty, overlay, {"Tessaly::Overlay error:\r\n - map is not initialised"}},
      {"an empty overlay", rgb, empty, {"Tessaly::Overlay error:\r\n - overlay is not initialised"}},
      {"a null target", nullptr, overlay, {"Tessaly::Overlay error:\r\n - cannot attach hMap arg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rep.Clear();
    EXPECT_FALSE(Call("Tessaly.Overlay", {H(c.map), H(c.overlay), I(0), I(0), U(0)}));
    EXPECT_FALSE(Result());
    // Comparing the complete list also catches an additional or repeated report, which a search
    // for one message would miss.
    EXPECT_EQ(rep.Errors(), c.errors);
  }
}

// ---- StretchDrape -----------------------------------------------------------------

std::vector<std::pair<double, double>>& Samples() {
  // The recorder below is passed as a plain function pointer and can capture nothing, so its
  // results live in this static. It outlasts a single test, so whoever uses it has to clear it
  // before the call under test.
  static std::vector<std::pair<double, double>> samples;
  return samples;
}

// Stands in for map.LinInterp and notes where the drape samples, in call order. It reports success
// so that the walk carries on to the last pixel.
bool RecordLinInterp(QevHVar, QevHVar, double x, double y, void* dest) {
  Samples().push_back({x, y});
  // Three bytes are one RGB pixel; the maps draped through this recorder are RGB, so the
  // destination is filled and not overrun.
  std::memset(dest, 0, 3);
  return true;
}

TEST_F(TessalyTest, StretchDrapeSamplesTheOverlaysExtent) {
  // The replacement is registered before BindDirect, and the function is then run through
  // CallDirect. The other tests that swap a host function keep the same order.
  Replace("map.LinInterp", reinterpret_cast<QevProc>(&RecordLinInterp));
  BindDirect();
  CVar* map = NewMap(4, 4, MAPTYPE_RGB);
  CVar* overlay = NewMap(2, 2, MAPTYPE_RGB);
  // Flipping changes which pixel gets which sample but not the set of samples, so both passes
  // share the expected sets.
  for (uint32_t flags : {0u, uint32_t(QIF_FLIPX | QIF_FLIPY)}) {
    Samples().clear();
    ASSERT_TRUE(CallDirect(&ExtStretchDrape, "Tessaly.StretchDrape", {H(map), H(overlay), U(flags)}));
    EXPECT_TRUE(Result());
    // One sample for each of the 4 x 4 map pixels.
    ASSERT_EQ(Samples().size(), 16u);
    std::set<double> xs, ys;
    for (auto [x, y] : Samples()) {
      xs.insert(x);
      ys.insert(y);
    }
    // The step is overlay size / map size = 2 / 4 = 0.5, so map pixels 0 to 3 sample 0, 0.5, 1 and
    // 1.5. A step that ended on the last overlay pixel would be 1 / 3 instead.
    EXPECT_EQ(xs, (std::set<double>{0.0, 0.5, 1.0, 1.5}));
    EXPECT_EQ(ys, (std::set<double>{0.0, 0.5, 1.0, 1.5}));
    // The first pixel of the walk is (0, 0); flipped it samples the far end.
    const double first = flags ? 1.5 : 0.0;
    EXPECT_EQ(Samples().front(), std::make_pair(first, first));
  }
}

TEST_F(TessalyTest, StretchDrapeGivesTheSamePixelsOnAMosaic) {
  // The three channels depend on x and y in different ways, so swapped axes, a missed flip or a
  // shifted tile changes the result.
  const Fill pattern = [](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x * 37 + y);
    p[1] = uint8_t(y * 11);
    p[2] = uint8_t(x ^ y);
  };
  CVar* overlay = NewMap(7, 5, MAPTYPE_RGB, true, pattern);
  CVar* flat = NewMap(150, 100, MAPTYPE_RGB);
  // Neither side is a multiple of 64: 150 is 64 + 64 + 22 and 100 is 64 + 36. The walk therefore
  // has to handle cut tiles on the right and at the bottom.
  CVar* mosaic = NewMosaic(150, 100, MAPTYPE_RGB, 64);
  for (CVar* map : {flat, mosaic}) {
    ASSERT_TRUE(Call("Tessaly.StretchDrape", {H(map), H(overlay), U(QIF_FLIPY | QIF_PROGRESS)})) << AllErrors();
    EXPECT_TRUE(Result());
  }
  EXPECT_EQ(Pixels(flat), Pixels(mosaic));
  // Two maps that were both left untouched would also be equal, so this shows that something was
  // drawn.
  EXPECT_NE(Pixels(flat), std::vector<uint8_t>(150 * 100 * 3, 0));
  EXPECT_EQ(AllErrors(), "");
}

// ---- MakeTransparency ------------------------------------------------------------

TEST_F(TessalyTest, MakeTransparencyKeysOutTheColour) {
  // Column 1 misses the key colour by 1 in a single channel, which shows that the match is exact:
  // it has to stay opaque.
  CVar* map = NewMap(3, 2, MAPTYPE_RGB, true, [](int x, int, uint8_t* p) {
    p[0] = x == 1 ? 9 : 10;
    p[1] = 20;
    p[2] = 30;
  });
  // Set before the conversion, because the map is changed to another type and its scale and wrap
  // flag have to survive that.
  M(map).SetHorizScale(2.5f);
  ASSERT_TRUE(Call("Tessaly.MakeTransparency", {H(map), Colour(10, 20, 30), U(0)})) << AllErrors();
  EXPECT_TRUE(Result());
  // Fatal on failure, since the comparisons below expect four bytes to a pixel.
  ASSERT_TRUE(M(map).IsMapType(MAPTYPE_RGBA));
  // Keying sets alpha to 0 and leaves the colour bytes as they were; the other pixels get alpha
  // 255.
  EXPECT_EQ(Pixel(map, 0, 0), (std::vector<uint8_t>{10, 20, 30, 0}));
  EXPECT_EQ(Pixel(map, 1, 1), (std::vector<uint8_t>{9, 20, 30, 255}));
  EXPECT_TRUE(M(map).GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(M(map).GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(M(map).GetWrapFlag());
  EXPECT_FLOAT_EQ(M(map).GetHorizScale(), 2.5f);

  // The other extreme: with every pixel in the key colour, no opaque pixel is left over.
  CVar* key = NewMap(4, 4, MAPTYPE_RGB, false, [](int, int, uint8_t* p) { p[0] = 1, p[1] = 2, p[2] = 3; });
  ASSERT_TRUE(Call("Tessaly.MakeTransparency", {H(key), Colour(1, 2, 3), U(0)}));
  EXPECT_TRUE(Result());
  const std::vector<uint8_t> all = Pixels(key);
  // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and so on.
  for (size_t i = 3; i < all.size(); i += 4) EXPECT_EQ(all[i], 0) << i;
  EXPECT_EQ(AllErrors(), "");
}

TEST_F(TessalyTest, MakeTransparencyRefusals) {
  CVar* rgba = NewMap(2, 2, MAPTYPE_RGBA);
  EXPECT_FALSE(Call("Tessaly.MakeTransparency", {H(rgba), Colour(0, 0, 0), U(0)}));
  EXPECT_FALSE(Result());
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::MakeTransparency error:\r\n - map is incorrect type"}));
  rep.Clear();
  // An empty map is reported as not initialised and not as a wrong type, although it is no RGB map
  // either.
  EXPECT_FALSE(Call("Tessaly.MakeTransparency", {H(NewEmpty()), Colour(0, 0, 0), U(0)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::MakeTransparency error:\r\n - map is not initialised"}));
}

// map.Init refusing RGBA: for every map, or only for the map being converted.
CVar* g_refusedFor = nullptr;
// Requests it does not refuse go on to the function found under "map.Init", so the RGB maps and
// any helper map can still be created.
bool RefuseRGBA(QevHVar hID, QevHVar hMap, int32_t nx, int32_t ny, int32_t type, float scale, bool wrap) {
  if (type == MAPTYPE_RGBA && (!g_refusedFor || hMap == g_refusedFor)) return false;
  return reinterpret_cast<QevApiProc_map_Init>(HostApiFind("map.Init"))(hID, hMap, nx, ny, type, scale, wrap);
}

// The two passes fail at different moments. With every RGBA refused, no converted copy can be
// made. With the map's own refused, other RGBA maps can be made and the failure comes when the map
// itself changes type. After both, it must be RGB with its old pixels.
TEST_F(TessalyTest, MakeTransparencyNeverLosesThePixels) {
  Replace("map.Init", reinterpret_cast<QevProc>(&RefuseRGBA));
  BindDirect();
  const Fill pattern = [](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x);
    p[1] = uint8_t(y);
    p[2] = 7;
  };
  for (bool onlyTheMap : {false, true}) {
    SCOPED_TRACE(onlyTheMap ? "the map's own RGBA refused" : "every RGBA refused");
    rep.Clear();
    CVar* map = NewMap(5, 4, MAPTYPE_RGB, false, pattern);
    const std::vector<uint8_t> before = Pixels(map);
    // The handle exists only once the map has been created, so this comes after NewMap.
    g_refusedFor = onlyTheMap ? map : nullptr;
    // The key 0, 0, 7 equals the pattern's pixel at (0, 0), so the map does hold a pixel to key
    // out.
    EXPECT_FALSE(CallDirect(&ExtMakeTransparency, "Tessaly.MakeTransparency", {H(map), Colour(0, 0, 7), U(0)}));
    EXPECT_FALSE(Result());
    ASSERT_TRUE(M(map).IsMapType(MAPTYPE_RGB));
    EXPECT_EQ(Pixels(map), before);
    EXPECT_TRUE(HasError("Tessaly::MakeTransparency error:\r\n - ")) << AllErrors();
  }
  // The pointer is global and outlives this test, so it is put back to null.
  g_refusedFor = nullptr;
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

using namespace vorn::tessaly;

// The walk's order: an overlay as large as the map samples at (x, y).
std::vector<std::pair<int, int>> ExpectedWalk(int W, int H, int block) {
  // Blocks run left to right and then down, and so do the pixels inside each one. The std::min
  // calls cut the last blocks: with W = 100 and block = 32 the starts are 0, 32, 64 and 96, and
  // the last block is 4 wide.
  std::vector<std::pair<int, int>> order;
  for (int by = 0; by < H; by += block)
    for (int bx = 0; bx < W; bx += block)
      for (int y = by; y < std::min(H, by + block); ++y)
        for (int x = bx; x < std::min(W, bx + block); ++x) order.push_back({x, y});
  return order;
}

std::vector<std::pair<int64_t, int64_t>>& ProgressCalls() {
  // Shared in the same way as Samples, and likewise cleared by the test before each run it wants
  // to examine.
  static std::vector<std::pair<int64_t, int64_t>> calls;
  return calls;
}

bool RecordProgress(QevHVar, QevHVar, int64_t progress, int64_t progressMax) {
  ProgressCalls().push_back({progress, progressMax});
  return true;
}

TEST_F(TessalyTest, TheWalkGoesBlockByBlockWithCutEdges) {
  Replace("map.LinInterp", reinterpret_cast<QevProc>(&RecordLinInterp));
  BindDirect();
  const struct {
    const char* name;
    bool mosaic;
    // A width of 600 gives blocks of 512 and 88, so all three rows of the first are visited before
    // x reaches 512. A plain row-by-row walk would give another order.
    int W, H, block;
  } cases[] = {{"flat: blocks of 512", false, 600, 3, 512}, {"mosaic: blocks of its tiles", true, 100, 70, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVar* map = c.mosaic ? NewMosaic(c.W, c.H, MAPTYPE_RGB, c.block) : NewMap(c.W, c.H, MAPTYPE_RGB);
    CVar* overlay = NewMap(c.W, c.H, MAPTYPE_RGB);
    Samples().clear();
    ASSERT_TRUE(CallDirect(&ExtStretchDrape, "Tessaly.StretchDrape", {H(map), H(overlay), U(0)}));
    std::vector<std::pair<int, int>> order;
    // Rounding takes up small floating-point errors in the scaled coordinates before they are
    // compared as integers.
    for (auto [x, y] : Samples()) order.push_back({int(std::lround(x)), int(std::lround(y))});
    EXPECT_EQ(order, ExpectedWalk(c.W, c.H, c.block));
  }
}

TEST_F(TessalyTest, ProgressStepsEvery1024Pixels) {
  Replace("progbox.SetProgress", reinterpret_cast<QevProc>(&RecordProgress));
  BindDirect();
  CVar* rgb = NewMap(64, 50, MAPTYPE_RGB, false, kWhite);  // 3200 pixels: total 3, steps 0 to 3
  // Starts empty and is filled by the split. The merge further down reads it as its red input, so
  // the split has to succeed first.
  CVar* r = NewEmpty();
  ProgressCalls().clear();
  ASSERT_TRUE(CallDirect(&ExtSplitColours, "Tessaly.SplitColours",
                         {H(rgb), H(r), H(nullptr), H(nullptr), H(nullptr), U(QIF_PROGRESS)}));
  // The total is 3200 / 1024 = 3 in whole numbers, and the steps fall at pixels 0, 1024, 2048 and
  // 3072.
  EXPECT_EQ(ProgressCalls(), (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  ProgressCalls().clear();
  ASSERT_TRUE(
      CallDirect(&ExtSplitColours, "Tessaly.SplitColours", {H(rgb), H(r), H(nullptr), H(nullptr), H(nullptr), U(0)}));
  EXPECT_TRUE(ProgressCalls().empty());
  // As a calculation stage: the project's progress, and the stage done.
  ASSERT_TRUE(CallDirect(
      &ExtMergeColours, "Tessaly.MergeColours",
      {H(NewEmpty()), H(r), H(nullptr), H(nullptr), H(nullptr), U(QIF_PROGRESS | QIF_CALCSTAGE), MapID(MAPTYPE_RGB)}));
  EXPECT_TRUE(Result());
  // The recorder was last cleared before the split without QIF_PROGRESS, so this covers the merge
  // too: as a stage it reports to the project and not to the progress box.
  EXPECT_TRUE(ProgressCalls().empty());
  EXPECT_EQ(project->GetProgressCount(), 3);
  EXPECT_EQ(project->GetProgressMax(), 3);
  const auto stages = project->GetCalcStages();
  // Fatal on failure, because the entry at index 0 is read next.
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_NE(stages[0].first.find("Merge RGB(A) map"), std::string::npos);
  EXPECT_TRUE(stages[0].second);
}

}  // namespace
}  // namespace vorn::test
