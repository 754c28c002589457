// The progress windows' layouts and the progress grid's picture.
#include "dialogs/ProgressWndRules.h"

#include <gtest/gtest.h>

#include <vector>

#include "maps/ColourKey.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The margin is 10 and Cancel is 65 x 22. Without the estimate Cancel is centred: (250 - 65) / 2 =
// 92. With it, Cancel moves to the right margin, 250 - 10 - 65 = 175, and the edit takes the 155
// left of it, less a gap of 10. In mode 3 Cancel hangs from the bottom, 150 - 10 - 22 = 118, and
// the list ends 11 above it, or 1 above the bar.
TEST(CalcProgressLayout, ModesPlaceTheControls) {
  struct SCase {
    int mode;
    bool bar, estimate;
    int cw, ch;
    int wantW, wantH;  // client size the layout asks for (0: keep)
    SDlgRect list, barRect, edit, cancel;
    bool listVisible;
  };
  const SCase cases[] = {
      // Mode 1 sets its own size: 250 x 78, 90 with the bar.
      {1, false, false, 400, 400, 250, 78, {}, {}, {}, {92, 46, 65, 22}, false},
      {1, true, true, 400, 400, 250, 90, {}, {10, 36, 230, 12}, {10, 58, 155, 22}, {175, 58, 65, 22}, false},
      // Mode 3 keeps at least 200 x 150; the list fills what the bottom leaves.
      {3, false, false, 100, 100, 200, 150, {10, 10, 180, 97}, {}, {}, {67, 118, 65, 22}, true},
      {3, true, true, 300, 200, 0, 0, {10, 10, 280, 135}, {10, 146, 280, 12}, {10, 168, 205, 22}, {225, 168, 65, 22},
       true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " bar " << c.bar);
    const SCalcProgressLayout l = LayoutCalcProgress(c.mode, c.bar, c.estimate, c.cw, c.ch);
    EXPECT_EQ(l.clientW, c.wantW);
    EXPECT_EQ(l.clientH, c.wantH);
    EXPECT_EQ(l.listVisible, c.listVisible);
    // Rectangles of hidden controls are not compared; the table leaves them empty.
    if (c.listVisible) {
      EXPECT_EQ(l.list, c.list);
    }
    EXPECT_EQ(l.barVisible, c.bar);
    if (c.bar) {
      EXPECT_EQ(l.bar, c.barRect);
    }
    EXPECT_EQ(l.editVisible, c.estimate);
    if (c.estimate) { EXPECT_EQ(l.edit, c.edit); }
    EXPECT_EQ(l.cancel, c.cancel);
    EXPECT_EQ(l.resizable, c.mode == 3);
  }
}

TEST(CalcProgressLayout, GridAreaAndGrowth) {
  const SCalcProgressLayout l = LayoutCalcProgress(2, true, true, 250, 90);
  ASSERT_TRUE(l.gridVisible);
  // Left and top margin; margin and a pixel on the right; the bottom keeps
  // 2m + 4 + the button, and the bar.
  EXPECT_EQ(l.gridBorder, (SDlgRect{10, 10, 229, 90 - 10 - 46 - 12}));
  // A 1000 x 600 map: step 8, 125 x 75, zoom 2, so 250 x 150 are wanted.
  const SGridLayout g = ComputeGridLayout(1000, 600);
  const SGridPlacement p = PlaceProgressGrid(l.gridBorder, g);
  // The picture lies inside a border line, so a border of 229 x 22 has room for 228 x 21. The
  // growth is what the wanted 250 x 150 lacks.
  EXPECT_EQ(p.growW, 250 - 228);
  EXPECT_EQ(p.growH, 150 - 21);
  const SDlgRect grown{10, 10, 229 + p.growW, 22 + p.growH};
  const SGridPlacement fits = PlaceProgressGrid(grown, g);
  EXPECT_EQ(fits.growW, 0);
  EXPECT_EQ(fits.growH, 0);
  // Once the window has grown, the border is 251 x 151 and the picture fits exactly, one pixel in
  // from its corner. Asking again gives no growth, so resizing settles after one step.
  EXPECT_EQ(fits.target, (SDlgRect{11, 11, 250, 150}));
}

TEST(SimpleProgressLayout, CancelOnlyWithOptionFour) {
  const SSimpleProgressLayout plain = LayoutSimpleProgress(1, 1.0, 1.0);
  EXPECT_FALSE(plain.cancelVisible);
  EXPECT_EQ(plain.clientW, 183);
  EXPECT_EQ(plain.clientH, 26);
  EXPECT_EQ(plain.bar, (SDlgRect{7, 8, 169, 10}));
  const SSimpleProgressLayout withCancel = LayoutSimpleProgress(4, 1.5, 2.0);
  EXPECT_TRUE(withCancel.cancelVisible);
  EXPECT_EQ(withCancel.clientH, 96);  // (26 + 8 + 14) x 2
  // x and y scale separately: 126 x 1.5 = 189 and 50 x 1.5 = 75 across, 26 x 2 = 52 and 14 x 2 =
  // 28 down. Unscaled, the button ends at 176, in line with the right end of the bar.
  EXPECT_EQ(withCancel.cancel, (SDlgRect{189, 52, 75, 28}));
}

// A grid map held as the project holds it: busy while someone draws.
class CGridSource : public IProgressGridSource {
 public:
  CMapWrap map;
  int takes = 0;
  // The test for an initialised map comes first, so the flag of an empty map is never touched. A
  // flag that is already set makes the take fail, and ppMap is written on success alone. Each
  // successful take must be paired with a release, or the map stays busy.
  bool TakeProgressGridMap(CMapWrap** ppMap) override {
    ++takes;
    if (!map.IsInit() || !map.SetBusyFlag(true)) return false;
    *ppMap = &map;
    return true;
  }
  void ReleaseProgressGridMap(CMapWrap* m) override { m->SetBusyFlag(false); }
};

// Values 0..3 of a 6 x 4 map, row 0 first.
constexpr uint8_t kGrid[4][6] = {{0, 1, 2, 3, 0, 1}, {1, 2, 3, 0, 1, 2}, {2, 3, 0, 1, 2, 3}, {3, 3, 2, 2, 1, 0}};

// An ASSERT in a helper leaves just the helper, not the calling test, and needs a void return
// type.
void FillByteGrid(CMapWrap& map) {
  ASSERT_TRUE(map.InitMap(6, 4, MAPTYPE_BYTE, 1.0f, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_TRUE(map.SetPixel(x, y, &kGrid[y][x]));
}

// The same map is drawn with three palettes. Mode 0 repeats the value in the three colour bytes,
// mode 1 takes it as the colour number, and mode 3 maps the states 0 to 3 to the colours 0, 75, 77
// and 10.
TEST(ProgressGrid, ByteMapsInEachPaletteMode) {
  const uint32_t grey[4] = {0x000000, 0x010101, 0x020202, 0x030303};
  const uint32_t states[4] = {GetColour(0), GetColour(75), GetColour(77), GetColour(10)};
  const uint32_t keys[4] = {GetColour(0), GetColour(1), GetColour(2), GetColour(3)};
  const struct {
    int mode;
    const uint32_t* colours;
  } cases[] = {{0, grey}, {1, keys}, {3, states}};
  CGridSource src;
  FillByteGrid(src.map);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SProgressGridPicture pic;
    ASSERT_EQ(RenderProgressGrid(src, c.mode, &pic), EGridDraw::kDrawn);
    // A map this small is not thinned out: one picture pixel for each map pixel.
    ASSERT_EQ(pic.layout.pictureW, 6);
    ASSERT_EQ(pic.layout.pictureH, 4);
    // The map's first row is the picture's last.
    std::vector<uint32_t> want;
    for (int r = 3; r >= 0; --r)
      for (int x = 0; x < 6; ++x) want.push_back(c.colours[kGrid[r][x]]);
    EXPECT_EQ(pic.pixels, want);
    // The renderer has to give the map back after drawing, or the next mode in this loop would
    // find it busy.
    EXPECT_FALSE(src.map.GetBusyFlag());
  }
  // Another palette mode, or a state above 3: magenta.
  SProgressGridPicture pic;
  ASSERT_EQ(RenderProgressGrid(src, 2, &pic), EGridDraw::kDrawn);
  // The first pixel comes from the map's last row and has the value 3, a valid state, so the
  // magenta is due to the mode.
  EXPECT_EQ(pic.pixels.front(), 0x00FF00FFu);
}

TEST(ProgressGrid, RgbMapsAsTheyAre) {
  CGridSource src;
  ASSERT_TRUE(src.map.InitMap(2, 2, MAPTYPE_RGB, 1.0f, false));
  const uint8_t px[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {200, 150, 100}};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(src.map.SetPixel(i % 2, i / 2, px[i]));
  SProgressGridPicture pic;
  ASSERT_EQ(RenderProgressGrid(src, 0, &pic), EGridDraw::kDrawn);
  // The first component goes into the lowest byte: 70, 80, 90 is 46, 50, 5A in hex and becomes
  // 0x5A5046. It leads because the lower map row is written first.
  EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0x5A5046, 0x6496C8, 0x1E140A, 0x3C3228}));
}

TEST(ProgressGrid, OtherTypesAreReportedAndTheMapReleased) {
  CReportCapture rep;
  CGridSource src;
  ASSERT_TRUE(src.map.InitMap(4, 4, MAPTYPE_WORD, 1.0f, false));
  SProgressGridPicture pic;
  EXPECT_EQ(RenderProgressGrid(src, 0, &pic), EGridDraw::kFailed);
  // One pair of messages for 16 pixels: drawing stops at the first pixel that cannot be read.
  EXPECT_EQ(rep.Errors(), Msgs({"CCalcProgress_dlg3::DrawGrid error:\r\n - Unsupported prog map type (code = 2)",
                                "CCalcProgress_dlg3::DrawGrid error:\r\n - GetPixel failed"}));
  // The failing path must release the map too.
  EXPECT_FALSE(src.map.GetBusyFlag());
}

TEST(ProgressGrid, ABusyMapIsNotRead) {
  CReportCapture rep;
  CGridSource src;
  FillByteGrid(src.map);
  ASSERT_TRUE(src.map.SetBusyFlag(true));
  SProgressGridPicture pic;
  // A busy map is an expected state and not an error: nothing is reported and the picture stays
  // empty. The renderer must not release a map it failed to take, or it would clear the flag of
  // whoever holds it.
  EXPECT_EQ(RenderProgressGrid(src, 0, &pic), EGridDraw::kBusy);
  EXPECT_TRUE(pic.pixels.empty());
  EXPECT_TRUE(rep.Errors().empty());
  // Still held by its taker.
  EXPECT_TRUE(src.map.GetBusyFlag());
}

}  // namespace
}  // namespace vorn
