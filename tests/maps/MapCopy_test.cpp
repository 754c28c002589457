/*
 * Checks reading between pixels, copying maps and exporting mosaics. The LinInterp tests use tiny
 * maps whose results can be worked out by hand, with and without wrapping. The copy and export
 * tests write real tile files through the fixture's test formats, then read the result back and
 * compare pixels, so the tile files and the .mmf file are tested together.
 */
#include "maps/MapCopy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

TEST(LinInterpTest, PartExampleGives72) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  const uint8_t v[4] = {0, 100, 200, 50};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.SetPixel(i % 2, i / 2, &v[i]));
  uint8_t out = 0;
  ASSERT_TRUE(LinInterp(m, 0.5, 0.5, &out));
  // Without wrapping the point is scaled first, here by 2/3, so 0.5 becomes 1/3 on both axes. The
  // weights are 4/9, 2/9, 2/9 and 1/9: 0 + 22.2 + 44.4 + 5.6 = 72.2, stored as 72.
  EXPECT_EQ(out, 72);
}

TEST(LinInterpTest, NeighboursOutsideALayerWithoutWrap) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  const uint8_t v = 80;
  ASSERT_TRUE(m.SetPixel(1, 1, &v));
  CReportCapture rep;
  uint8_t out = 0;
  EXPECT_FALSE(LinInterp(m, -5.0, -5.0, &out));
  ASSERT_EQ(rep.Errors().size(), 1u);
  EXPECT_EQ(rep.Errors()[0].rfind("CMapWrap::LinInterp error:\r\n - cannot get any pixels for point (", 0), 0u);
  rep.Clear();
  // Scaled to 1.33, the point has only pixel (1, 1) inside the map. Its value is returned
  // undiluted and the call succeeds, though it still reports an error.
  EXPECT_TRUE(LinInterp(m, 2.0, 2.0, &out));
  EXPECT_EQ(out, 80);
  ASSERT_EQ(rep.Errors().size(), 1u);
  EXPECT_EQ(rep.Errors()[0].rfind("CMapWrap::LinInterp error:\r\n - only one pixel found for point (", 0), 0u);
}

TEST(LinInterpTest, PointsThatNameNoCellAreRefused) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, true));
  // Not a number, infinite, or too large for a cell index. These must be refused before the
  // conversion to an integer, even on a wrapping map.
  const double bad[][2] = {{std::nan(""), 0.5}, {0.5, INFINITY}, {-INFINITY, 0.0}, {1e300, 0.0}, {0.0, -1e19}};
  for (const auto& p : bad) {
    CReportCapture rep;
    uint8_t out = 7;
    EXPECT_FALSE(LinInterp(m, p[0], p[1], &out)) << p[0] << "," << p[1];
    EXPECT_EQ(rep.Errors(),
              std::vector<std::string>{"CMapWrap::LinInterp error:\r\n - point is not a pixel coordinate."});
    EXPECT_EQ(out, 7);
  }
  uint8_t out = 0;
  EXPECT_TRUE(LinInterp(m, 1e9 + 0.5, -1e9, &out));  // far, but a wrapped cell
}

TEST(LinInterpTest, FarEdgeDividesByTheWeightsUsed) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  const float v = 10.0f;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.SetPixel(i % 2, i / 2, &v));
  float out = 0;
  // Scaled to (1.5, 0.5): only the column x = 1 is inside.
  ASSERT_TRUE(LinInterp(m, 2.25, 0.75, &out));
  // The two pixels found have weight 0.25 each and add up to 5. Dividing by their sum, 0.5, gives
  // 10; without that step the edge would fade to half.
  EXPECT_FLOAT_EQ(out, 10.0f);
}

// A wrapping map has a neighbour on every side, so the point is not scaled as it is on other maps.
TEST(LinInterpTest, WrapUsesThePointAsItIs) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(2, 1, MAPTYPE_HF, 1.0f, true));
  const float a = 0.0f, b = 8.0f;
  ASSERT_TRUE(m.SetPixel(0, 0, &a));
  ASSERT_TRUE(m.SetPixel(1, 0, &b));
  float out = -1;
  ASSERT_TRUE(LinInterp(m, 1.5, 0.0, &out));  // between x = 1 and x = 2 (wraps to 0)
  EXPECT_FLOAT_EQ(out, 4.0f);
  ASSERT_TRUE(LinInterp(m, -0.25, 0.0, &out));  // x0 = -1 wraps to 1
  // The fraction is counted from x0 = -1, so it is 0.75: 0.25 * 8 + 0.75 * 0 = 2.
  EXPECT_FLOAT_EQ(out, 2.0f);
}

TEST(LinInterpTest, WaterMapDryNeighboursGiveDryPixel) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(2, 2, MAPTYPE_WM, 1.0f, false));
  WMpxl dry{};
  // A level on a pixel of type 0 must not count, which the result of 0 below shows.
  dry.Level = 5.0f;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.SetPixel(i % 2, i / 2, &dry));
  WMpxl out{};
  out.Level = 9;
  ASSERT_TRUE(LinInterp(m, 0.5, 0.5, &out));
  EXPECT_EQ(out.Type, 0);
  EXPECT_EQ(out.Level, 0.0f);
  WMpxl wet{};
  wet.Type = 3;
  wet.WaterID = 17;
  wet.Level = 9.0f;
  ASSERT_TRUE(m.SetPixel(1, 1, &wet));
  ASSERT_TRUE(LinInterp(m, 0.5, 0.5, &out));
  // Type and water ID cannot be averaged, so they come whole from the wet neighbour, while the
  // level is weighted: 9 * 1/9 = 1.
  EXPECT_EQ(out.Type, 3);
  EXPECT_EQ(out.WaterID, 17);
  EXPECT_FLOAT_EQ(out.Level, 1.0f);  // weight 1/9 of the wet neighbour only
}

TEST(LinInterpTest, UnsupportedTypeAndUninitialised) {
  CReportCapture rep;
  CMapWrap empty;
  uint8_t out[8];
  EXPECT_FALSE(LinInterp(empty, 0, 0, out));
  CMapWrap am;
  ASSERT_TRUE(am.InitMap(2, 2, MAPTYPE_AM, 1.0f, false));
  EXPECT_FALSE(LinInterp(am, 0.5, 0.5, out));
  EXPECT_EQ(rep.Errors(), Msgs({"CMapWrap::LinInterp error:\r\n - map not initialised.",
                                "CMapWrap::LinInterp error:\r\n - unsupported map type."}));
}

// The fixture supplies the formats and a folder for the files. fx has to stay declared before dir,
// whose initialiser calls it.
class MapCopyTest : public ::testing::Test {
 protected:
  CMosaicFixture fx;
  std::string dir = fx.Dir("copies");
};

TEST_F(MapCopyTest, FlatCopyAndRefusals) {
  CMapWrap src, dst, mos;
  ASSERT_TRUE(src.InitMap(3, 2, MAPTYPE_WORD, 2.0f, true));
  const uint16_t v = 4321;
  ASSERT_TRUE(src.SetPixel(2, 1, &v));
  src.SetMapFlag(MAPFLAG_IsReady, true);
  ASSERT_TRUE(CopyMap(dst, &src));
  uint16_t out = 0;
  ASSERT_TRUE(dst.GetPixel(2, 1, &out));
  EXPECT_EQ(out, 4321);
  EXPECT_TRUE(dst.GetWrapFlag());
  EXPECT_TRUE(dst.GetMapFlag(MAPFLAG_IsReady));
  ASSERT_TRUE(
      mos.InitMosaic(64, 64, 32, MAPTYPE_WORD, "M", (dir + "/M").c_str(), fx.Format(MAPTYPE_WORD), 1.0f, false, false));
  CReportCapture rep;
  // The two copy functions do not stand in for each other: CopyMap takes flat maps and CopyMosaic
  // takes mosaics.
  EXPECT_FALSE(CopyMap(dst, &mos));
  EXPECT_FALSE(CopyMosaic(dst, &src, (dir + "/X").c_str()));
  EXPECT_EQ(rep.Errors(), Msgs({"CMapWrap::CopyMap error\r\n - cannot clone mosaic",
                                "CMapWrap::CopyMosaic error\r\n - cannot copy non-mosaic"}));
}

TEST_F(MapCopyTest, MosaicCopyHoldsEveryPixel) {
  CMapWrap src, dst;
  ASSERT_TRUE(
      src.InitMosaic(70, 50, 32, MAPTYPE_HF, "Src", (dir + "/Src").c_str(), fx.Format(MAPTYPE_HF), 1.0f, false, false));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 70; ++x) {
      // y stays below 100, so each pixel has its own value and a swapped or shifted tile would
      // show.
      const float v = float(x * 100 + y);
      ASSERT_TRUE(src.SetPixel(x, y, &v));
    }
  ASSERT_TRUE(CopyMosaic(dst, &src, (dir + "/Dst").c_str()));
  EXPECT_TRUE(FileExists(dir + "/Dst.mmf"));
  // 70 x 50 pixels in tiles of 32 make 3 x 2 tiles; this is the last one, which the map fills only
  // in part.
  EXPECT_TRUE(FileExists(dir + "/Dst_x2y1.tfm"));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 70; ++x) {
      float v = -1;
      ASSERT_TRUE(dst.GetPixel(x, y, &v));
      ASSERT_EQ(v, float(x * 100 + y));
    }
}

TEST_F(MapCopyTest, ExportWithSameTileSizeWritesTilesDirectly) {
  CMapWrap src;
  ASSERT_TRUE(
      src.InitMosaic(64, 32, 32, MAPTYPE_BYTE, "E", (dir + "/E").c_str(), fx.Format(MAPTYPE_BYTE), 1.0f, false, false));
  const uint8_t v = 5;
  // x = 40 lies in the second tile, so the first is not touched before the export.
  ASSERT_TRUE(src.SetPixel(40, 2, &v));
  CVar* other = fx.Format(MAPTYPE_BYTE, "tf2");
  ASSERT_TRUE(ExportMosaic(src, (dir + "/out/E2").c_str(), other, "E2", 32));
  EXPECT_TRUE(FileExists(dir + "/out/E2_x0y0.tf2"));  // a FREE tile goes out as zeros
  EXPECT_TRUE(FileExists(dir + "/out/E2_x1y0.tf2"));
  EXPECT_TRUE(FileExists(dir + "/out/E2.mmf"));
  // The export must leave the source tied to its own file, not to the exported one.
  EXPECT_EQ(src.GetFileName(), dir + "/E.mmf");
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((dir + "/out/E2.mmf").c_str()));
  uint8_t out = 0;
  ASSERT_TRUE(back.GetPixel(40, 2, &out));
  EXPECT_EQ(out, 5);
}

TEST_F(MapCopyTest, ExportAtAnotherTileSizeRetiles) {
  CMapWrap flat;
  ASSERT_TRUE(flat.InitMap(40, 20, MAPTYPE_HF, 1.0f, false));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const float v = float(x - y);
      ASSERT_TRUE(flat.SetPixel(x, y, &v));
    }
  ASSERT_TRUE(ExportMosaic(flat, (dir + "/R").c_str(), fx.Format(MAPTYPE_HF), "R", 16));
  // 40 x 20 pixels in tiles of 16 give 3 x 2 tiles, so x2y1 is the last one.
  EXPECT_TRUE(FileExists(dir + "/R_x2y1.tfm"));
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((dir + "/R.mmf").c_str()));
  EXPECT_EQ(back.GetMosaicTileSize(), 16);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      float v = 1e9f;
      ASSERT_TRUE(back.GetPixel(x, y, &v));
      ASSERT_EQ(v, float(x - y));
    }
}

TEST_F(MapCopyTest, ExportNeedingTheFullMapGoesThroughATemporaryMosaic) {
  CVar* fmt = fx.Format(MAPTYPE_BYTE, "full");
  CVarList* options = nullptr;
  ASSERT_TRUE(fmt->As<CFileConfig>()->GetOptionList(&options));
  CVar* opt = nullptr;
  // This option in the format's own descriptor is what sends the export by the other route.
  ASSERT_TRUE(options->GetOrCreateEx(VarID_bool, "MosaicExportNeedsFullMap", &opt));
  ASSERT_TRUE(opt->Set(true));
  fx.Format(MAPTYPE_BYTE);  // the default format of the temporary mosaic
  CMapWrap flat;
  ASSERT_TRUE(flat.InitMap(40, 20, MAPTYPE_BYTE, 1.0f, false));
  const uint8_t v = 77;
  // The far corner lies in tile x2y1 (39 / 16 = 2, 19 / 16 = 1), so the value returns only if the
  // last tile was carried through both steps.
  ASSERT_TRUE(flat.SetPixel(39, 19, &v));
  ASSERT_TRUE(ExportMosaic(flat, (dir + "/Full").c_str(), fmt, "Full", 16));
  EXPECT_TRUE(FileExists(dir + "/Full_x2y1.full"));
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((dir + "/Full.mmf").c_str()));
  uint8_t out = 0;
  ASSERT_TRUE(back.GetPixel(39, 19, &out));
  EXPECT_EQ(out, 77);
}

TEST_F(MapCopyTest, ExportFailsWhenATileCannotBeWritten) {
  CMapWrap flat;
  ASSERT_TRUE(flat.InitMap(40, 20, MAPTYPE_BYTE, 1.0f, false));
  // Every tile save now fails until this is switched off again; the export has to pass that
  // failure on to its caller.
  fx.Provider().FailAlways(EExtFileEntry::SaveTileFile, true);
  CReportCapture rep;
  EXPECT_FALSE(ExportMosaic(flat, (dir + "/Bad").c_str(), fx.Format(MAPTYPE_BYTE), "Bad", 16));
  fx.Provider().FailAlways(EExtFileEntry::SaveTileFile, false);
}

}  // namespace
}  // namespace vorn
