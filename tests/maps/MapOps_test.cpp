// The whole-map operations and their registered wrappers, on flat maps.
#include "maps/MapOps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "core/BufferWrap.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/ProjectMapTest.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

using MapOpsTest = ProjectMapTest;

// Makes the map and writes f(x, y) to each pixel. For types other than heightfields one byte is
// written, so f has to stay within 0 to 255 and its fraction is cut off. A failed ASSERT returns
// from Fill alone, and the calling test goes on.
void Fill(CMapWrap& m, int nx, int ny, int type, float scale, bool wrap, const std::function<float(int, int)>& f) {
  ASSERT_TRUE(m.InitMap(nx, ny, type, scale, wrap));
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) {
      const float v = f(x, y);
      bool ok;
      if (type == MAPTYPE_HF) {
        ok = m.SetPixel(x, y, &v);
      } else {
        const uint8_t b = uint8_t(v);
        ok = m.SetPixel(x, y, &b);
      }
      ASSERT_TRUE(ok);
    }
}

// Uses EXPECT because ASSERT does not compile in a function that returns a value. After a failed
// read the result is -999, a height the tests here do not use.
float HF(CMapWrap& m, int x, int y) {
  float h = -999;
  EXPECT_TRUE(m.GetPixel(x, y, &h)) << x << "," << y;
  return h;
}
int Byte(CMapWrap& m, int x, int y) {
  uint8_t b = 0;
  EXPECT_TRUE(m.GetPixel(x, y, &b)) << x << "," << y;
  return b;
}

// ---- Resize ----

TEST_F(MapOpsTest, ResizeKeepsGroundAreaScale) {
  CMapWrap src, dest;
  Fill(src, 512, 512, MAPTYPE_HF, 10.0f, false, [](int x, int y) { return float(x + y); });
  ASSERT_TRUE(calc_map_Resize(&src, &dest, 256, 256, 0));
  EXPECT_EQ(dest.GetWidth(), 256);
  EXPECT_EQ(dest.GetHeight(), 256);
  // Half the pixels over the same ground: 512 * 10 = 256 * 20 = 5120.
  EXPECT_FLOAT_EQ(dest.GetHorizScale(), 20.0f);
  EXPECT_TRUE(dest.GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(dest.GetMapFlag(MAPFLAG_IsModified));
  // The source point of (10, 20) is (20, 40) scaled by 512/513.
  EXPECT_NEAR(HF(dest, 10, 20), 60.0f * 512 / 513, 1e-3);
  // The global range of the source is the target's.
  float mn, mx;
  ASSERT_TRUE(dest.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, 0.0f);
  // 1022 is the source's own maximum, 511 + 511. The last target pixel is sampled at 510 * 512 /
  // 513, about 509 on each axis, so a range measured from the target would end near 1018.
  EXPECT_EQ(mx, 1022.0f);
  EXPECT_EQ(src.GetWidth(), 512);  // the source stays
}

TEST_F(MapOpsTest, ResizeInPlaceKeepsEveryRow) {
  // A null destination and the source given as its own destination both mean in place and have to
  // behave alike.
  for (bool asDest : {false, true}) {
    CMapWrap src;
    // The heights run from 1 to 300 without a zero. Resampling cannot go below 1, so a row that
    // reads 0 was not filled.
    Fill(src, 100, 300, MAPTYPE_HF, 4.0f, false, [](int, int y) { return float(y + 1); });
    src.SetMapName("HF");
    ASSERT_TRUE(calc_map_Resize(&src, asDest ? &src : nullptr, 200, 600, MAPOP_PROJECT_PROGRESS));
    ASSERT_EQ(src.GetWidth(), 200);
    ASSERT_EQ(src.GetHeight(), 600);
    // Twice the pixels along each axis over the same ground: 4 * 100 / 200 = 2.
    EXPECT_FLOAT_EQ(src.GetHorizScale(), 2.0f);
    EXPECT_EQ(src.GetMapName(), "HF");
    for (int y = 0; y < 600; ++y) {
      EXPECT_GT(HF(src, 0, y), 0.0f) << y;
      EXPECT_GT(HF(src, 199, y), 0.0f) << y;
    }
    EXPECT_GT(HF(src, 100, 599), HF(src, 100, 300));
    EXPECT_TRUE(src.GetMapFlag(MAPFLAG_IsReady));
    EXPECT_FALSE(src.GetBusyFlag());
  }
  // The project progress counted both passes.
  EXPECT_EQ(group->GetProgressCount(), int64_t(200) * 600 * 2);
}

TEST_F(MapOpsTest, StoppedInPlaceResizeLeavesTheSourceWhole) {
  CMapWrap src;
  Fill(src, 40, 30, MAPTYPE_HF, 1.0f, false, [](int x, int y) { return float(x * 100 + y); });
  group->AbortCalc();  // the next progress report stops the run
  CReportCapture rep;
  // The stop has to come before the source is replaced: size, pixels and busy flag are checked to
  // be as they were. The far pixel is 39 * 100 + 29 = 3929.
  EXPECT_FALSE(calc_map_Resize(&src, nullptr, 80, 60, MAPOP_PROJECT_PROGRESS));
  ASSERT_EQ(src.GetWidth(), 40);
  ASSERT_EQ(src.GetHeight(), 30);
  EXPECT_EQ(HF(src, 39, 29), 3929.0f);
  EXPECT_FALSE(src.GetBusyFlag());
}

TEST_F(MapOpsTest, ResizeRefusals) {
  CReportCapture rep;
  CMapWrap empty, src, busy;
  Fill(src, 4, 4, MAPTYPE_BYTE, 1.0f, false, [](int x, int) { return float(x); });
  Fill(busy, 4, 4, MAPTYPE_BYTE, 1.0f, false, [](int x, int) { return float(x); });
  ASSERT_TRUE(busy.SetBusyFlag(true));
  // Each call has one fault, and the whole message list is compared below, so a refusal may report
  // once and no more. The order of the calls is the order of the messages.
  EXPECT_FALSE(calc_map_Resize(nullptr, nullptr, 2, 2, 0));
  EXPECT_FALSE(calc_map_Resize(&empty, nullptr, 2, 2, 0));
  EXPECT_FALSE(calc_map_Resize(&src, nullptr, 0, 2, 0));
  EXPECT_FALSE(calc_map_Resize(&busy, nullptr, 2, 2, 0));
  const std::string p = "calc_map_Resize error:\r\n - ";
  EXPECT_EQ(rep.Errors(), Msgs({p + "NULL handle to source map", p + "source map isn't initialised",
                                p + "invalid size arguments", p + "source map is busy"}));
  EXPECT_EQ(busy.GetWidth(), 4);
}

TEST_F(MapOpsTest, ResizeReplacesADestinationOfAnotherType) {
  CMapWrap src, dest;
  Fill(src, 8, 8, MAPTYPE_HF, 1.0f, false, [](int x, int) { return float(x); });
  // The matching size is the trap: a check of width and height alone would keep the byte map and
  // write floats into it.
  ASSERT_TRUE(dest.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));  // right size, wrong pixels
  ASSERT_TRUE(calc_map_Resize(&src, &dest, 4, 4, 0));
  EXPECT_EQ(dest.GetMapType(), MAPTYPE_HF);
  // Column 2 maps to 2 * 8 / 4 = 4 in the source, then shrinks by 8 / 9 to about 3.56. The source
  // height equals x, so the height is the sampled position.
  EXPECT_NEAR(HF(dest, 2, 0), 4.0f * 8 / 9, 1e-4);
}

// ---- Copy area and crop ----

TEST_F(MapOpsTest, CropInPlace) {
  CMapWrap src;
  Fill(src, 10, 8, MAPTYPE_BYTE, 3.0f, true, [](int x, int y) { return float(x + 10 * y); });
  ASSERT_TRUE(calc_map_CopyArea(&src, 2, 3, 4, 3, &src, 0, 0, 0));
  ASSERT_EQ(src.GetWidth(), 4);
  ASSERT_EQ(src.GetHeight(), 3);
  // The source wraps, but a part cut out of it no longer joins at its edges, so the flag has to
  // go. The scale stays, because the pixel spacing is unchanged.
  EXPECT_FALSE(src.GetWrapFlag());
  EXPECT_FLOAT_EQ(src.GetHorizScale(), 3.0f);
  // Target (x, y) comes from (x + 2, y + 3): the first pixel is 2 + 30 = 32 and the last is 5 + 50
  // = 55.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Byte(src, x, y), (x + 2) + 10 * (y + 3));
  EXPECT_TRUE(src.GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(src.GetBusyFlag());
}

TEST_F(MapOpsTest, StoppedCropLeavesTheSourceWhole) {
  CMapWrap src;
  Fill(src, 40, 40, MAPTYPE_BYTE, 1.0f, true, [](int x, int y) { return float(x + y); });
  group->AbortCalc();
  // 39 x 39 is 1521 pixels, enough to reach the first progress report at pixel 1025, which is
  // where the stop is noticed. A rectangle of 1024 pixels or fewer would finish without reporting.
  EXPECT_FALSE(calc_map_CopyArea(&src, 0, 0, 39, 39, &src, 0, 0, MAPOP_PROJECT_PROGRESS));
  ASSERT_EQ(src.GetWidth(), 40);
  // A finished crop clears this flag, so finding it still set shows that the old map was kept, not
  // just its size.
  EXPECT_TRUE(src.GetWrapFlag());
  EXPECT_EQ(Byte(src, 39, 39), 78);
  EXPECT_FALSE(src.GetBusyFlag());
}

TEST_F(MapOpsTest, CopyFromAWrappingSourceReadsAcrossTheEdge) {
  CMapWrap src, dest;
  Fill(src, 6, 4, MAPTYPE_BYTE, 1.0f, true, [](int x, int y) { return float(x + 10 * y); });
  // A negative start is allowed because the source wraps. The four columns read are -2, -1, 0 and
  // 1, which are 4, 5, 0 and 1 in a width of 6.
  ASSERT_TRUE(calc_map_CopyArea(&src, -2, 0, 4, 2, &dest, 0, 0, 0));
  ASSERT_EQ(dest.GetWidth(), 4);
  EXPECT_EQ(Byte(dest, 0, 0), 4);  // x = -2 is x = 4
  EXPECT_EQ(Byte(dest, 1, 1), 15);
  EXPECT_EQ(Byte(dest, 2, 1), 10);
  EXPECT_FALSE(dest.GetWrapFlag());
}

TEST_F(MapOpsTest, CopyPastTheDestinationEdge) {
  CMapWrap src;
  // The added 1 keeps zero out of the source, so a zero in the destination marks a pixel the copy
  // left alone.
  Fill(src, 6, 6, MAPTYPE_BYTE, 1.0f, false, [](int x, int y) { return float(1 + x + 10 * y); });
  CMapWrap wrapDest;
  ASSERT_TRUE(wrapDest.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, true));
  ASSERT_TRUE(calc_map_CopyArea(&src, 0, 0, 6, 6, &wrapDest, 2, 1, 0));  // narrowed to 2 x 3
  EXPECT_EQ(Byte(wrapDest, 2, 1), 1);
  // Destination (3, 3) is source (1, 2), which holds 1 + 1 + 20 = 22.
  EXPECT_EQ(Byte(wrapDest, 3, 3), 22);
  EXPECT_EQ(Byte(wrapDest, 0, 0), 0);  // nothing wrapped round
  CReportCapture rep;
  CMapWrap flatDest;
  ASSERT_TRUE(flatDest.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  // A destination that does not wrap is not narrowed: the copy runs until it writes outside the
  // map and fails there. Both maps have to be released on that path too.
  EXPECT_FALSE(calc_map_CopyArea(&src, 0, 0, 6, 6, &flatDest, 2, 1, 0));
  ASSERT_FALSE(rep.Errors().empty());
  EXPECT_EQ(rep.Errors().back(), "calc_map_CopyArea error:\r\n - call to SetPixel failed for destination map");
  EXPECT_FALSE(src.GetBusyFlag());
  EXPECT_FALSE(flatDest.GetBusyFlag());
}

// The copy reports to the project every 1025th pixel, by 1024.
TEST_F(MapOpsTest, CopyReportsProgressByBlocksOf1024Pixels) {
  CMapWrap src;
  Fill(src, 64, 64, MAPTYPE_BYTE, 1.0f, false, [](int x, int y) { return float(x ^ y); });
  struct Case {
    int w, h;
    int64_t count;
  };
  // The sizes sit around the reporting steps. 1024 pixels give no report and 1056 give one; 2050
  // is exactly 2 * 1025 and gives two; 4096 gives three, as a fourth would need 4100.
  const Case cases[] = {{32, 32, -1}, {32, 33, 1024}, {41, 50, 2048}, {64, 64, 3072}};
  for (const Case& c : cases) {
    // Sets the count back to -1, so a count that is still -1 afterwards means that no report was
    // made.
    ASSERT_TRUE(group->SetCalcProgress(-1, -1));
    CMapWrap dest;
    ASSERT_TRUE(calc_map_CopyArea(&src, 0, 0, c.w, c.h, &dest, 0, 0, MAPOP_PROJECT_PROGRESS));
    EXPECT_EQ(group->GetProgressCount(), c.count) << c.w << "x" << c.h;
    // Without a report the maximum is not set either, so it can be checked only where a count is
    // expected.
    if (c.count >= 0) {
      EXPECT_EQ(group->GetProgressMax(), int64_t(c.w) * c.h);
    }
    // The last pixel comes after the last report in some cases, so this shows that the copy goes
    // on to the end.
    EXPECT_EQ(Byte(dest, c.w - 1, c.h - 1), (c.w - 1) ^ (c.h - 1));
  }
}

TEST_F(MapOpsTest, CopyRefusals) {
  CReportCapture rep;
  CMapWrap src, dest, hf;
  Fill(src, 4, 4, MAPTYPE_BYTE, 1.0f, false, [](int, int) { return 1.0f; });
  Fill(hf, 4, 4, MAPTYPE_HF, 1.0f, false, [](int, int) { return 1.0f; });
  EXPECT_FALSE(calc_map_CopyArea(nullptr, 0, 0, 1, 1, &dest, 0, 0, 0));
  EXPECT_FALSE(calc_map_CopyArea(&src, 0, 0, 1, 1, nullptr, 0, 0, 0));
  EXPECT_FALSE(calc_map_CopyArea(&src, 0, 0, 0, 1, &dest, 0, 0, 0));
  // Columns 1 to 4 are asked of a map 4 wide that does not wrap, so the last one is outside.
  EXPECT_FALSE(calc_map_CopyArea(&src, 1, 0, 4, 1, &dest, 0, 0, 0));
  // A copy refuses an existing destination of another type, whereas a resize replaces it.
  EXPECT_FALSE(calc_map_CopyArea(&src, 0, 0, 2, 2, &hf, 0, 0, 0));
  const std::string p = "calc_map_CopyArea error:\r\n - ";
  EXPECT_EQ(rep.Errors(), Msgs({p + "invalid source map", p + "invalid destination map", p + "invalid copy size",
                                p + "invalid source coordinates", p + "map type mis-match"}));
}

// Script arguments near the int limits: refused before anything is made, or
// copied without the coordinates wrapping round.
TEST_F(MapOpsTest, CopyRectanglesAtTheIntLimits) {
  struct Case {
    bool wrap;
    int sx0, sy0, snx, sny, dx0, dy0;
    const char* msg;
  };
  // In each row a start plus a size passes INT_MAX, so the sum cannot be formed in an int without
  // overflowing. A wrapping source does not help, because the coordinates themselves have to fit
  // before they can be reduced.
  const Case refused[] = {
      {false, 1, 0, INT_MAX, 1, 0, 0, "invalid source coordinates"},
      {true, INT_MAX - 1, 0, 4, 1, 0, 0, "invalid source coordinates"},
      {true, 0, INT_MAX, 1, 2, 0, 0, "invalid source coordinates"},
      {false, 0, 0, 2, 2, INT_MAX, 0, "invalid destination coordinates"},
      {false, 0, 0, 2, 2, 0, INT_MAX, "invalid destination coordinates"},
  };
  for (const Case& c : refused) {
    // A new destination for each case, so that IsInit below shows whether the refusal came before
    // the map was made.
    CMapWrap src, dest;
    Fill(src, 4, 4, MAPTYPE_BYTE, 1.0f, c.wrap, [](int x, int y) { return float(x + 10 * y); });
    CReportCapture rep;
    EXPECT_FALSE(calc_map_CopyArea(&src, c.sx0, c.sy0, c.snx, c.sny, &dest, c.dx0, c.dy0, 0)) << c.sx0 << "," << c.sy0;
    EXPECT_EQ(rep.Errors(), Msgs({std::string("calc_map_CopyArea error:\r\n - ") + c.msg}));
    EXPECT_FALSE(dest.IsInit());
  }
  // The last column of the int range, read from a wrapping source.
  CMapWrap src, dest;
  Fill(src, 4, 4, MAPTYPE_BYTE, 1.0f, true, [](int x, int y) { return float(x + 10 * y); });
  // The last column is INT_MAX - 3 + 4 - 1 = INT_MAX and still fits, though the end one past it
  // does not. Compare the refused case that starts at INT_MAX - 1 with four columns.
  ASSERT_TRUE(calc_map_CopyArea(&src, INT_MAX - 3, INT_MAX - 1, 4, 2, &dest, 0, 0, 0));
  // INT_MAX - 3 is a multiple of 4 and INT_MAX - 1 leaves 2 in a height of 4.
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Byte(dest, x, 0), x + 20);
    EXPECT_EQ(Byte(dest, x, 1), x + 30);
  }
}

// ---- Conversions ----

TEST_F(MapOpsTest, HeightfieldToByteAndBack) {
  CMapWrap hf, bytes, back;
  // Heights run from -3 at the origin to 7 * 3 - 3 = 18 in the far corner, a range of 21.
  Fill(hf, 8, 4, MAPTYPE_HF, 5.0f, true, [](int x, int y) { return float(x * y) - 3.0f; });
  ASSERT_TRUE(calc_HF_ConvToByte(&hf, &bytes, false));
  EXPECT_EQ(bytes.GetMapType(), MAPTYPE_BYTE);
  // The output has no name of its own, so it is given one made from the two type names.
  EXPECT_EQ(bytes.GetMapName(), "HF_BYTE");
  EXPECT_TRUE(bytes.GetWrapFlag());
  EXPECT_FLOAT_EQ(bytes.GetHorizScale(), 5.0f);
  EXPECT_EQ(Byte(bytes, 7, 3), 255);  // the top pixel
  EXPECT_EQ(Byte(bytes, 0, 0), 0);
  // Height 5 lies 8 above the minimum: 8 * 255 / 21 is 97.14, cut to 97.
  EXPECT_EQ(Byte(bytes, 4, 2), int((8.0 - 0.0) * 255 / 21));

  ASSERT_TRUE(calc_BYTE_ConvToHF(&bytes, &back, 0.0f, 100.0f, true));
  EXPECT_EQ(back.GetMapName(), "BYTE_HF");
  EXPECT_EQ(HF(back, 0, 0), 0.0f);  // exactly MinAlt
  EXPECT_NEAR(HF(back, 7, 3), 99.98f, 0.005f);
  // The bottom byte gives MinAlt exactly, but the top byte stays a little below MaxAlt. The stored
  // range checked next is still the full one from the arguments, not one measured from the pixels.
  EXPECT_LT(HF(back, 7, 3), 100.0f);
  float mn, mx;
  ASSERT_TRUE(back.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, 100.0f);
  EXPECT_TRUE(back.GetMapFlag(MAPFLAG_IsReady));
}

TEST_F(MapOpsTest, HeightfieldToRGBGreyAndPalette) {
  CMapWrap hf, grey, pal;
  Fill(hf, 4, 4, MAPTYPE_HF, 1.0f, false, [](int x, int) { return float(x); });
  // A null palette selects grey. Heights run from 0 to 3, so height 1 becomes 255 / 3 = 85 and
  // height 3 becomes 255.
  ASSERT_TRUE(calc_HF_ConvToRGB(&hf, &grey, nullptr, false));
  uint8_t rgb[3];
  ASSERT_TRUE(grey.GetPixel(3, 0, rgb));
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[2], 255);
  ASSERT_TRUE(grey.GetPixel(1, 0, rgb));
  EXPECT_EQ(rgb[1], 85);
  CBufferWrap palette;
  ASSERT_TRUE(palette.InitByType(3, VarID_colour));
  const uint8_t colours[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(palette.SetValue(i, colours[i]));
  // The top height sits at the very end of the range and has to pick the last colour, not an entry
  // past it.
  ASSERT_TRUE(calc_HF_ConvToRGB(&hf, &pal, &palette, false));
  ASSERT_TRUE(pal.GetPixel(3, 0, rgb));
  EXPECT_EQ(rgb[0], 7);  // the last colour
  ASSERT_TRUE(pal.GetPixel(1, 0, rgb));
  EXPECT_EQ(rgb[0], 4);
}

TEST_F(MapOpsTest, ConversionRefusals) {
  CReportCapture rep;
  CMapWrap flat, out, zero;
  // A map of one height has a range of zero, which cannot be spread over the byte values, so the
  // conversion refuses it.
  Fill(flat, 3, 3, MAPTYPE_HF, 1.0f, false, [](int, int) { return 2.0f; });
  Fill(zero, 3, 3, MAPTYPE_BYTE, 1.0f, false, [](int, int) { return 0.0f; });
  EXPECT_FALSE(calc_HF_ConvToByte(nullptr, &out, false));
  EXPECT_FALSE(calc_HF_ConvToByte(&zero, &out, false));
  EXPECT_FALSE(calc_HF_ConvToByte(&flat, &out, false));
  // A byte map holding nothing but zeros is refused as empty, although it is initialised.
  EXPECT_FALSE(calc_BYTE_ConvToHF(&zero, &out, 0, 1, false));
  // Source and output are one map here. The range refusal has to come before the output is made,
  // or the heightfield would be lost; the last check makes sure it is still one.
  EXPECT_FALSE(calc_HF_ConvToByte(&flat, &flat, false));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ConvToByte error:\r\n - invalid heightfield handle",
                                "calc_HF_ConvToByte error:\r\n - map not initialised as heightfield",
                                "calc_HF_ConvToByte error:\r\n - invalid alt range",
                                "calc_BYTE_ConvToHF error:\r\n - input map is empty",
                                "calc_HF_ConvToByte error:\r\n - invalid alt range"}));
  EXPECT_TRUE(flat.IsInitAs(MAPTYPE_HF));
}

TEST_F(MapOpsTest, OutputNameSkipsProjectMaps) {
  CMapWrap* taken = nullptr;
  if (!GetOrCreateMap("HF_BYTE", &taken)) GTEST_SKIP() << "no project map list";
  CMapWrap hf, out;
  // The project map is only created and not initialised: holding the name in the list is enough to
  // make the conversion move on to the next free one.
  Fill(hf, 2, 2, MAPTYPE_HF, 1.0f, false, [](int x, int) { return float(x); });
  ASSERT_TRUE(calc_HF_ConvToByte(&hf, &out, false));
  EXPECT_EQ(out.GetMapName(), "HF_BYTE_2");
}

// ---- Design-map layers ----

TEST_F(MapOpsTest, DesignMapLayersRoundTripAndClampAltitude) {
  CMapWrap alt, dm, peaks, out;
  Fill(alt, 3, 2, MAPTYPE_HF, 8.0f, false, [](int x, int y) {
    // Covers both sides of the 16-bit range, its two exact ends, and fractions of both signs.
    // 123.9 becomes 123 and -5.5 becomes -5, so fractions are cut towards zero.
    const float v[2][3] = {{40000.0f, -40000.0f, 123.9f}, {-5.5f, 32767.0f, -32768.0f}};
    return v[y][x];
  });
  // The design map is not initialised yet: setting a layer makes it, with the size and scale of
  // the layer map.
  ASSERT_TRUE(calc_DM_SetLayer(&dm, &alt, DM_LAYER_ALT));
  EXPECT_TRUE(dm.IsInitAs(MAPTYPE_DM));
  EXPECT_FLOAT_EQ(dm.GetHorizScale(), 8.0f);
  Fill(peaks, 3, 2, MAPTYPE_BYTE, 8.0f, false, [](int x, int y) { return float(7 * x + y); });
  // The second layer goes into the existing records. The loop below reads both fields to show that
  // writing one does not disturb the other.
  ASSERT_TRUE(calc_DM_SetLayer(&dm, &peaks, DM_LAYER_PEAK));
  const int16_t expected[2][3] = {{32767, -32768, 123}, {-5, 32767, -32768}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      DMpxl px;
      ASSERT_TRUE(dm.GetPixel(x, y, &px));
      EXPECT_EQ(px.Alt, expected[y][x]) << x << "," << y;  // clamped, never wrapped
      EXPECT_EQ(px.Peak, 7 * x + y);
    }
  ASSERT_TRUE(calc_DM_GetLayer(&dm, &out, DM_LAYER_ALT));
  EXPECT_EQ(out.GetMapType(), MAPTYPE_HF);
  // The layer was clamped on the way in, so reading it back gives -32768 and not the original
  // -40000.
  EXPECT_EQ(HF(out, 1, 0), -32768.0f);
  ASSERT_TRUE(calc_DM_GetLayer(&dm, &out, DM_LAYER_PEAK));  // wrong type: replaced
  EXPECT_EQ(out.GetMapType(), MAPTYPE_BYTE);
  EXPECT_EQ(Byte(out, 2, 1), 15);
}

TEST_F(MapOpsTest, DesignMapLayerIdNineTouchesNothing) {
  CReportCapture rep;
  CMapWrap dm, layer, hf;
  ASSERT_TRUE(layer.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  // The layer ID has to be checked before the design map is made, since the map must still be
  // uninitialised afterwards.
  EXPECT_FALSE(calc_DM_SetLayer(&dm, &layer, 9));
  EXPECT_FALSE(dm.IsInit());
  ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
  ASSERT_TRUE(hf.InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  // The heightfield is of use here because a valid byte layer would replace it. Keeping its type
  // shows that the refusal came first.
  EXPECT_FALSE(calc_DM_GetLayer(&dm, &hf, 9));
  EXPECT_TRUE(hf.IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_DM_SetLayer error:\r\n - unsupported layer ID",
                                "calc_DM_GetLayer error:\r\n - unsupported layer ID"}));
}

// ---- Registered wrappers ----

class MapOpsFuncTest : public MapOpsTest {
 protected:
  // The base SetUp has to run first, as it prepares the project. The result and the argument list
  // are then made with the types that the wrappers expect.
  void SetUp() override {
    MapOpsTest::SetUp();
    ASSERT_TRUE(RegisterMapOpFunctions());
    ASSERT_TRUE(rval.Create(VarID_bool, "rval"));
    ASSERT_TRUE(args.Create(VarID_varlist, "ArgList"));
  }
  CVarList& Args() { return *args.As<CVarList>(); }
  // The list is made on the first call: As gives null until then, and the second half of the
  // condition creates it. The returned map belongs to the list and has to be found again through
  // MapVar when an argument needs its variable.
  CMapWrap* NewMap(const char* name) {
    CVar* v = nullptr;
    EXPECT_TRUE(maps.As<CVarList>() || maps.Create(VarID_varlist, "maps"));
    EXPECT_TRUE(maps.As<CVarList>()->Create(VarID_map, name, &v));
    return v ? v->As<CMapWrap>() : nullptr;
  }
  void AddHvar(const char* name, CVar* target) {
    CVar* v = nullptr;
    ASSERT_TRUE(Args().Create(VarID_hvar, name, &v));
    // The stored value is the pointer itself, so SetValue is given the pointer's address. A null
    // target makes a valid item that refers to nothing.
    ASSERT_TRUE(v->SetValue(&target));
  }
  template <class T>
  void AddValue(VarTypeID type, const char* name, T value) {
    // The value is passed by address without its C++ type, so T has to match the storage of the
    // given type: int32_t for an int, uint32_t for a uint.
    ASSERT_TRUE(Args().AddValue(type, name, &value));
  }
  CVar* MapVar(const char* name) { return maps.As<CVarList>()->Find(name); }
  bool Result() {
    // Starts as true so that a failed read cannot pass for the false that most callers expect.
    bool b = true;
    EXPECT_TRUE(rval.GetValue(&b));
    return b;
  }

  CVar rval, args, maps;
};

TEST_F(MapOpsFuncTest, RegisteredUnderDottedNames) {
  for (const char* name : {"calc.map.Resize", "calc.map.CopyArea", "calc.HF.ConvToRGB", "calc.HF.ConvToByte",
                           "calc.ByteMap.ConvToHF", "calc.DM.SetLayer", "calc.DM.GetLayer"}) {
    CQevFunc* f = nullptr;
    ASSERT_TRUE(CQevRegistry::GetQevFunc(name, &f)) << name;
    EXPECT_EQ(f->GetReturnTypeID(), VarID_bool);
  }
  CQevFunc* f = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("calc.map.CopyArea", &f));
  const CVarList& proto = f->GetArgListPrototype();
  // The nine arguments are the two maps, six integers and the flags. The wrappers read them by
  // position, so their order here is part of the interface.
  ASSERT_EQ(proto.GetCount(), 9);
  EXPECT_EQ(proto.At(0)->GetName(), "hMapSrc");
  EXPECT_EQ(proto.At(8)->GetType(), VarID_uint);
}

TEST_F(MapOpsFuncTest, ResizeThroughTheRegistry) {
  CMapWrap* src = NewMap("src");
  Fill(*src, 8, 8, MAPTYPE_HF, 2.0f, false, [](int x, int) { return float(x); });
  AddHvar("hMapSrc", MapVar("src"));
  AddHvar("hMapDest", nullptr);  // empty: in place
  AddValue(VarID_int, "nx", int32_t(4));
  AddValue(VarID_int, "ny", int32_t(4));
  AddValue(VarID_uint, "Flags", uint32_t(0));
  ASSERT_TRUE(CQevRegistry::CallByName("calc.map.Resize", &args, &rval));
  EXPECT_TRUE(Result());
  EXPECT_EQ(src->GetWidth(), 4);
  // Half the width over the same ground doubles the scale from 2 to 4.
  EXPECT_FLOAT_EQ(src->GetHorizScale(), 4.0f);
}

TEST_F(MapOpsFuncTest, BadArgumentIsTheWrappersOwnFailure) {
  CMapWrap* src = NewMap("src");
  Fill(*src, 8, 8, MAPTYPE_HF, 2.0f, false, [](int x, int) { return float(x); });
  AddHvar("hMapSrc", MapVar("src"));
  AddHvar("hMapDest", nullptr);
  // A float is not converted to an int, even when its value is whole. ny and Flags are missing as
  // well, but reading stops at the first bad argument, so one message appears.
  AddValue(VarID_float, "nx", 4.0f);  // not an int
  CReportCapture rep;
  EXPECT_FALSE(qevfunc_calc_map_Resize(&rval, &args));
  EXPECT_EQ(rep.Errors(), Msgs({"qevfunc_calc_map_Resize error:\r\n - cannot retrieve nx value"}));
  EXPECT_FALSE(Result());
  EXPECT_EQ(src->GetWidth(), 8);  // not run
}

TEST_F(MapOpsFuncTest, WrapperArgumentMessages) {
  CReportCapture rep;
  // Each call gets one step further than the one before: result, list, list type, missing item,
  // empty reference, wrong variable, missing layer ID. The expected messages below follow the same
  // order.
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(nullptr, &args));
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(&rval, nullptr));
  CVar notList;
  ASSERT_TRUE(notList.Create(VarID_int, "x"));
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(&rval, &notList));
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(&rval, &args));  // no hDM
  AddHvar("hDM", nullptr);
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(&rval, &args));
  // Arguments are found by position, so the old hDM has to go before another can take the first
  // place.
  Args().DeleteAll();
  AddHvar("hDM", &notList);
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(&rval, &args));
  Args().DeleteAll();
  NewMap("dm");
  NewMap("layer");
  AddHvar("hDM", MapVar("dm"));
  AddHvar("hLayer", MapVar("layer"));
  EXPECT_FALSE(qevfunc_calc_DM_SetLayer(&rval, &args));  // no layer id
  const std::string p = "qevfunc_calc_DM_SetLayer error:\r\n - ";
  EXPECT_EQ(rep.Errors(),
            Msgs({p + "invalid rval handle", p + "invalid arg list handle", p + "cannot retrieve arg list data",
                  p + "cannot retrieve hDM input", p + "invalid hDM argument", p + "cannot retrieve hDM data",
                  p + "cannot get layer ID"}));
}

TEST_F(MapOpsFuncTest, FailedOperationIsATrueCallWithAFalseResult) {
  NewMap("dm");
  CMapWrap* layer = NewMap("layer");
  ASSERT_TRUE(layer->InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  AddHvar("hDM", MapVar("dm"));
  AddHvar("hLayer", MapVar("layer"));
  AddValue(VarID_int, "LayerID", int32_t(9));
  CReportCapture rep;
  // Presets the result to true, so the false below must have been written by the wrapper. The
  // temporary whose address is taken lives until the end of this statement.
  ASSERT_TRUE(rval.SetValue(&(const bool&)true));
  // Two levels of outcome: the return value says that the arguments were good and the operation
  // was called, while the result variable says whether the operation succeeded.
  EXPECT_TRUE(qevfunc_calc_DM_SetLayer(&rval, &args));
  EXPECT_FALSE(Result());
  EXPECT_EQ(rep.Errors(), Msgs({"calc_DM_SetLayer error:\r\n - unsupported layer ID"}));
}

// Every argument of every wrapper, each fault at its position with the rest
// valid: the wrapper's own message for that argument, the operation not run.
TEST_F(MapOpsFuncTest, EveryArgumentMessageOfEveryWrapper) {
  // Kinds: 'M' map, 'O' map or empty, 'P' palette or empty, else a value of
  // type 'i' int, 'u' uint, 'f' float, 'b' bool.
  struct SArg {
    char kind;
    // Index 0 is for an item of the wrong type. A required map adds a null reference at 1 and a
    // wrong variable at 2. Where an empty reference is allowed, null is no fault and the wrong
    // variable is at 1.
    std::vector<std::string> msgs;  // wrong item; then null / not the right variable
  };
  auto map = [](const std::string& n) {
    return SArg{'M',
                {"cannot retrieve " + n + " input", "invalid " + n + " argument", "cannot retrieve " + n + " data"}};
  };
  auto val = [](char k, const std::string& m) { return SArg{k, {m}}; };
  struct SWrapper {
    const char* name;
    bool (*fn)(CVar*, CVar*);
    std::vector<SArg> args;
  };
  const SArg bMsg = val('b', "cannot retrieve ShowProgress input");
  const SWrapper wrappers[] = {
      {"qevfunc_calc_map_Resize",
       qevfunc_calc_map_Resize,
       {map("hMapSrc"),
        {'O', {"cannot retrieve hMapDest input", "cannot retrieve hMapDest data"}},
        val('i', "cannot retrieve nx value"),
        val('i', "cannot retrieve ny value"),
        val('u', "cannot retrieve Flags value")}},
      {"qevfunc_calc_map_CopyArea",
       qevfunc_calc_map_CopyArea,
       {map("hMapSrc"), val('i', "cannot retrieve sx0 value"), val('i', "cannot retrieve sy0 value"),
        val('i', "cannot retrieve snx value"), val('i', "cannot retrieve sny value"), map("hMapDest"),
        val('i', "cannot retrieve dx0 value"), val('i', "cannot retrieve dy0 value"),
        val('u', "cannot retrieve Flags value")}},
      {"qevfunc_calc_HF_ConvToRGB",
       qevfunc_calc_HF_ConvToRGB,
       {map("hMap"), map("hMap2"), {'P', {"cannot retrieve palette input", "cannot retrieve palette buffer"}}, bMsg}},
      {"qevfunc_calc_HF_ConvToByte", qevfunc_calc_HF_ConvToByte, {map("hMap"), map("hMap2"), bMsg}},
      {"qevfunc_calc_BYTE_ConvToHF",
       qevfunc_calc_BYTE_ConvToHF,
       {map("hMap"), map("hMap2"), val('f', "cannot retrieve MinAlt input"), val('f', "cannot retrieve MaxAlt input"),
        bMsg}},
      {"qevfunc_calc_DM_SetLayer",
       qevfunc_calc_DM_SetLayer,
       {map("hDM"), map("hLayer"), val('i', "cannot get layer ID")}},
      {"qevfunc_calc_DM_GetLayer",
       qevfunc_calc_DM_GetLayer,
       {map("hDM"), map("hLayer"), val('i', "cannot get layer ID")}},
  };
  // Serves as each map argument. Its type is wrong for several operations, which does not matter
  // because none of them may start.
  CMapWrap* target = NewMap("target");
  ASSERT_TRUE(target->InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  CVar palette, notAMap;
  ASSERT_TRUE(palette.Create(VarID_buffer, "palette"));
  ASSERT_TRUE(notAMap.Create(VarID_int, "n"));

  // fault: 0 none, 1 an item of the wrong type, 2 a null hvar, 3 an hvar to
  // a variable of the wrong type.
  auto build = [&](const SWrapper& w, size_t at, int fault) {
    Args().DeleteAll();
    for (size_t i = 0; i < w.args.size(); ++i) {
      const SArg& a = w.args[i];
      const int f = i == at ? fault : 0;
      const std::string name = "a" + std::to_string(i);
      if (f == 1) {
        // None of the wrappers takes a string, so a string is the wrong item for each kind of
        // argument.
        AddValue(VarID_string, name.c_str(), std::string("?"));
      } else if (a.kind == 'M' || a.kind == 'O' || a.kind == 'P') {
        // The fault is looked at before the kind, so a faulty palette argument gets the null or
        // the integer variable and not the real palette.
        CVar* ref = f == 2 ? nullptr : f == 3 ? &notAMap : a.kind == 'P' ? &palette : MapVar("target");
        AddHvar(name.c_str(), ref);
      } else if (a.kind == 'i') {
        AddValue(VarID_int, name.c_str(), int32_t(1));
      } else if (a.kind == 'u') {
        AddValue(VarID_uint, name.c_str(), uint32_t(0));
      } else if (a.kind == 'f') {
        AddValue(VarID_float, name.c_str(), 1.0f);
      } else {
        AddValue(VarID_bool, name.c_str(), false);
      }
    }
  };
  for (const SWrapper& w : wrappers)
    for (size_t at = 0; at < w.args.size(); ++at) {
      const SArg& a = w.args[at];
      // Which faults the argument knows, and the message index of each.
      std::vector<std::pair<int, size_t>> faults = {{1, 0}};
      if (a.kind == 'M') faults.insert(faults.end(), {{2, 1}, {3, 2}});
      if (a.kind == 'O' || a.kind == 'P') faults.push_back({3, 1});
      for (const auto& [fault, msg] : faults) {
        build(w, at, fault);
        // A new capture for each call keeps its messages apart, so the comparison also shows that
        // nothing else was reported.
        CReportCapture rep;
        EXPECT_FALSE(w.fn(&rval, &args)) << w.name << " arg " << at << " fault " << fault;
        EXPECT_EQ(rep.Errors(), Msgs({std::string(w.name) + " error:\r\n - " + a.msgs[msg]}))
            << w.name << " arg " << at << " fault " << fault;
        EXPECT_FALSE(Result());
      }
    }
  // The integers in the lists are 1, so a resize that had run in place would have left the target
  // 1 pixel wide.
  EXPECT_EQ(target->GetWidth(), 4);  // no operation ran
  EXPECT_EQ(target->GetMapType(), MAPTYPE_BYTE);
}

TEST(MapOpsNames, FileSafeNames) {
  EXPECT_EQ(MakeFileSafeName("HF"), "HF");
  // Each unsafe character becomes its own underscore and runs are not merged: "../" gives three.
  EXPECT_EQ(MakeFileSafeName("../etc/passwd"), "___etc_passwd");
  EXPECT_EQ(MakeFileSafeName("a b\\c:d"), "a_b_c_d");
  // An empty name still has to give a usable part of a path, so it becomes a single underscore.
  EXPECT_EQ(MakeFileSafeName(""), "_");
  EXPECT_EQ(MakeFileSafeName(".hidden"), "_hidden");
}

}  // namespace
}  // namespace vorn
