// What GDAL itself makes of Strata's files, and what Strata makes of files
// that GDAL wrote: altitudes, sizes, orientation, grey images and normals.
// GDAL's row 0 is the northern one, the map's the southern one: GDAL's rows
// are the map's rows in reverse.
#include <cmath>
#include <cstring>

#include <cpl_string.h>
#include <gdal.h>

#include "GdalCodecs.h"
#include "StrataTestUtil.h"

namespace strata {
namespace {

// A square map cannot show width and height being swapped, so the oblong maps in later tests (700
// x 300, 64 x 32, 50 x 40) cover that.
constexpr int kSide = 1025;

// Serves both directions: SaveAndReadByGdal checks Strata's writer against GDAL's reader,
// WriteImage makes GDAL's files for Strata's loader, and WorstDiff reduces a comparison to one
// number that a test can bound.
class StrataGdalTest : public StrataTest {
 protected:
  // Saves a heightfield through Strata and reads it back through GDAL.
  SGdalRead SaveAndReadByGdal(const char* name, const std::vector<float>& heights, SRasterDesc desc) {
    std::string err;
    const std::string path = Path(name);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one. After a failed save the read still runs, so callers check r.ok before
    // they touch the values.
    EXPECT_TRUE(SaveRaster(path.c_str(), nullptr, desc, heights.data(), SCodecOptions{}, err)) << err;
    return GdalReadBand1(path);
  }

  // An image written by GDAL from interleaved pixels of the given type.
  void WriteImage(const std::string& path, const char* driver, int w, int h, int bands, GDALDataType type,
                  const void* data, const char* const* options = nullptr) {
    InitGdal();
    // Drivers such as PNG can only copy an existing dataset, not create an empty one, so the
    // pixels go into a dataset in memory first.
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", w, h, bands, type, nullptr);
    ASSERT_NE(mem, nullptr);
    const int es = GDALGetDataTypeSizeBytes(type);
    // The three spacings describe interleaved pixels: from pixel to pixel, from row to row, from
    // band to band. For an RGB byte image 2 wide they are 3, 6 and 1. The const_cast is needed
    // because this call takes a plain pointer for reads and writes alike; with GF_Write it only
    // reads the buffer.
    ASSERT_EQ(GDALDatasetRasterIO(mem, GF_Write, 0, 0, w, h, const_cast<void*>(data), w, h, type, bands, nullptr,
                                  es * bands, GSpacing(es) * bands * w, es),
              CE_None);
    // Terragen's writer wants the altitude span ahead, and a ground scale
    // to pick its height scale by.
    const char* span[] = {"MINUSERPIXELVALUE=0", "MAXUSERPIXELVALUE=1000", nullptr};
    const bool ter = std::strcmp(driver, "Terragen") == 0;
    // Pixels 10 units wide and, by the negative last term, rows that run from north to south.
    double gt[6] = {0.0, 10.0, 0.0, 0.0, 0.0, -10.0};
    if (ter) GDALSetGeoTransform(mem, gt);
    // FALSE turns off strict copying, so a driver may store an approximation, as Terragen does
    // when it turns floats into 16-bit steps. For Terragen the span replaces the caller's options,
    // and altitudes passed in have to lie between 0 and 1000.
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE,
                                      const_cast<char**>(ter ? span : options), nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    // Closing writes out what GDAL still holds, so it has to come before a test loads the file.
    GDALClose(out);
    GDALClose(mem);
  }

  // The largest absolute difference, taken in double. Arrays of different length give infinity, so
  // a wrong size fails whatever bound the test sets, while the loop stays inside the shorter one.
  static double WorstDiff(const std::vector<double>& a, const std::vector<float>& b) {
    double worst = a.size() == b.size() ? 0.0 : INFINITY;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
  }
};

// The bound of 0.0 allows neither format any rounding.
TEST_F(StrataGdalTest, GdalReadsTifAndBtExactly) {
  const std::vector<float> heights = MakeHeights(kSide, kSide, -500.0f, 2000.0f);
  for (const char* name : {"hf.tif", "hf.bt"}) {
    SCOPED_TRACE(name);
    const SGdalRead r = SaveAndReadByGdal(name, heights, Desc(kSide, kSide, 20));
    // Stops here when the read failed: min_element below is dereferenced, which needs a non-empty
    // range.
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, kSide);
    EXPECT_EQ(r.height, kSide);
    EXPECT_EQ(WorstDiff(r.values, RowsReversed(heights, kSide)), 0.0);
    EXPECT_EQ(*std::min_element(r.values.begin(), r.values.end()), -500.0);
    EXPECT_EQ(*std::max_element(r.values.begin(), r.values.end()), 2000.0);
  }
}

TEST_F(StrataGdalTest, GdalReadsTerWithinOneStep) {
  const std::vector<float> heights = MakeHeights(kSide, kSide, -500.0f, 2000.0f);
  const SGdalRead r = SaveAndReadByGdal("hf.ter", heights, Desc(kSide, kSide, 20));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, kSide);
  EXPECT_EQ(r.height, kSide);
  // 2500 m over 65535 steps is about 0.0381 m a step. The writer may pick a step up to 5 percent
  // coarser, about 0.0401 m.
  EXPECT_LE(r.scale, 1.05 * 2500.0 / 65535.0);
  // One whole step of error is allowed, plus a little for float rounding.
  EXPECT_LE(WorstDiff(r.values, RowsReversed(heights, kSide)), r.scale + 1e-4);
}

TEST_F(StrataGdalTest, TerTileUsesTheGivenGlobalRange) {
  // A tile of a mosaic whose global range is wider than the tile's own.
  const std::vector<float> heights = MakeHeights(256, 256, 100.0f, 200.0f);
  SRasterDesc desc = Desc(256, 256, 20);
  // With hasRange set, minAlt and maxAlt set the step. Tiles saved with the same range then share
  // one step, whatever altitudes each of them holds.
  desc.hasRange = true;
  desc.minAlt = -1000.0f;
  desc.maxAlt = 3000.0f;
  const SGdalRead r = SaveAndReadByGdal("tile.ter", heights, desc);
  ASSERT_TRUE(r.ok);
  // 4000 m over 65535 steps is about 0.061 m. The tile's own 100 m would give about 0.0015 m, so
  // this lower bound fails if the writer used the tile's span instead of the given one.
  EXPECT_GE(r.scale, 4000.0 / 65535.0);  // the step of the global range
  EXPECT_LE(r.scale, 1.05 * 4000.0 / 65535.0);
  EXPECT_LE(WorstDiff(r.values, RowsReversed(heights, 256)), r.scale + 1e-4);
}

TEST_F(StrataGdalTest, LevelTerSpansOneMetre) {
  // Lowest and highest altitude are equal here, so a step taken straight from the span would be
  // zero.
  const std::vector<float> level(300 * 200, 123.25f);
  const SGdalRead r = SaveAndReadByGdal("level.ter", level, Desc(300, 200, 20));
  ASSERT_TRUE(r.ok);
  // The step of a 1 m span, which GDAL's writer coarsens to a few units of
  // the horizontal scale / 65536.
  EXPECT_GT(r.scale, 0.0);
  EXPECT_LE(r.scale, 1e-3);
  // The rows are all alike, so the map is compared without reversing it.
  EXPECT_LE(WorstDiff(r.values, level), r.scale + 1e-5);
}

TEST_F(StrataGdalTest, GdalReadsStrataHf2AndHfzOfPositiveAltitudes) {
  // GDAL's own HF2 reader is only trusted with positive altitudes.
  const std::vector<float> heights = MakeHeights(kSide, kSide, 0.0f, 2500.0f);
  for (const char* name : {"hf.hf2", "hf.hfz", "hf.hf2.gz"}) {
    SCOPED_TRACE(name);
    const SGdalRead r = SaveAndReadByGdal(name, heights, Desc(kSide, kSide, 20));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, kSide);
    EXPECT_EQ(r.height, kSide);
    // Rounding to the nearest step is off by half a step at most. The precision is read from the
    // same default options that the save used, so the bound follows a change of the default.
    EXPECT_LE(WorstDiff(r.values, RowsReversed(heights, kSide)), SCodecOptions{}.precision / 2.0);
  }
}

TEST_F(StrataGdalTest, StrataReadsGdalsHf2) {
  const std::vector<float> heights = MakeHeights(700, 300, 0.0f, 900.0f);
  // The array goes to GDAL as it is, so here its first row is the northern one, unlike in the
  // tests that save through Strata.
  WriteImage(Path("gdal.hf2"), "HF2", 700, 300, 1, GDT_Float32, heights.data());
  SRasterDesc got;
  std::vector<uint8_t> px;
  std::string err;
  ASSERT_TRUE(LoadRaster(Path("gdal.hf2").c_str(), nullptr, 20, SCodecOptions{}, got, px, err)) << err;
  ASSERT_EQ(got.width, 700);
  ASSERT_EQ(got.height, 300);
  // The same altitudes as GDAL reads from its own file.
  const SGdalRead r = GdalReadBand1(Path("gdal.hf2"));
  ASSERT_TRUE(r.ok);
  // Map type 20 comes back as floats in a byte vector. The end is taken from heights.size(), which
  // holds only because width and height were asserted above.
  const std::vector<float> v(reinterpret_cast<const float*>(px.data()),
                             reinterpret_cast<const float*>(px.data()) + heights.size());
  // Both readers decode the same file, so the writer's loss cancels out and the bound can be
  // tight. The next check compares with the source and has to allow for that loss: a truncating
  // writer is off by up to a full step, not half a one.
  EXPECT_LE(WorstDiff(r.values, RowsReversed(v, 700)), 1e-4);
  EXPECT_LE(WorstDiff(r.values, heights), 0.0101);  // GDAL's writer truncates to its step
}

TEST_F(StrataGdalTest, HeightfieldPngIsSixteenBitGreyOverTheRange) {
  const std::vector<float> heights = MakeHeights(kSide, kSide, -500.0f, 2000.0f);
  const SGdalRead r = SaveAndReadByGdal("hf.png", heights, Desc(kSide, kSide, 20));
  ASSERT_TRUE(r.ok);
  const std::vector<float> north = RowsReversed(heights, kSide);
  // The range maps linearly to 0..65535: -500 m gives 0, 2000 m gives 65535, and 750 m gives
  // 32767.5, which lround takes up to 32768. ASSERT stops at the first wrong pixel instead of
  // reporting a million of them.
  for (size_t i = 0; i < north.size(); ++i)
    ASSERT_EQ(r.values[i], std::lround((north[i] + 500.0) / 2500.0 * 65535.0)) << "pixel " << i;
  // Loaded again as a heightfield it gives those grey values.
  SRasterDesc got;
  std::vector<uint8_t> px;
  std::string err;
  ASSERT_TRUE(LoadRaster(Path("hf.png").c_str(), nullptr, 20, SCodecOptions{}, got, px, err)) << err;
  // The map's first pixel is the south-western one, which in GDAL's order starts the last row. The
  // range does not come back with the file: -500 m was stored as grey 0 and loads as 0.
  EXPECT_EQ(reinterpret_cast<const float*>(px.data())[0], float(r.values[size_t(kSide - 1) * kSide]));
}

TEST_F(StrataGdalTest, GreyPngsLoadAsTheirGreyValues) {
  std::vector<uint8_t> grey8(64 * 32);
  std::vector<uint16_t> grey16(64 * 32);
  for (size_t i = 0; i < grey8.size(); ++i) {
    // Wraps at 256: pixel 36 is 252, pixel 37 is 259 - 256 = 3. Neighbours differ, so a shifted
    // pixel shows.
    grey8[i] = uint8_t(i * 7);
    // Steps of 1031 change both bytes of the value, so swapped bytes or a cut to 8 bits would
    // show. It wraps at 65536: pixel 64 is 65984 - 65536 = 448.
    grey16[i] = uint16_t(i * 1031);
  }
  WriteImage(Path("g8.png"), "PNG", 64, 32, 1, GDT_Byte, grey8.data());
  WriteImage(Path("g16.png"), "PNG", 64, 32, 1, GDT_UInt16, grey16.data());
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    SRasterDesc got;
    std::vector<uint8_t> px;
    std::string err;
    const std::string path = Path(bits == 8 ? "g8.png" : "g16.png");
    ASSERT_TRUE(LoadRaster(path.c_str(), nullptr, 20, SCodecOptions{}, got, px, err)) << err;
    ASSERT_EQ(got.width, 64);
    ASSERT_EQ(got.height, 32);
    // GDAL was given the northern row first and the map starts in the south. Reversing the loaded
    // rows lets one index serve both arrays.
    const std::vector<float> v =
        RowsReversed(std::vector<float>(reinterpret_cast<const float*>(px.data()),
                                        reinterpret_cast<const float*>(px.data()) + grey8.size()),
                     64);
    // Neither depth is stretched to the other's range: grey 255 of the 8-bit file has to load as
    // 255.
    for (size_t i = 0; i < grey8.size(); ++i)
      ASSERT_EQ(v[i], bits == 8 ? float(grey8[i]) : float(grey16[i])) << "pixel " << i;
  }
}

TEST_F(StrataGdalTest, SingleBandIntegerTifLoadsAsMetres) {
  // Int16 with an offset and a scale, as terrain tools often store them.
  std::vector<int16_t> raw(50 * 40);
  // Runs from -1000 to 999, so negative stored values are covered too.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = int16_t(int(i) - 1000);
  InitGdal();
  // GTiff can create a file directly, so no dataset in memory is needed here. The scale and offset
  // have to be set before the close that completes the file.
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), Path("int.tif").c_str(), 50, 40, 1, GDT_Int16, nullptr);
  ASSERT_NE(ds, nullptr);
  GDALRasterBandH b = GDALGetRasterBand(ds, 1);
  ASSERT_EQ(GDALRasterIO(b, GF_Write, 0, 0, 50, 40, raw.data(), 50, 40, GDT_Int16, 0, 0), CE_None);
  GDALSetRasterScale(b, 0.5);
  GDALSetRasterOffset(b, 100.0);
  GDALClose(ds);
  SRasterDesc got;
  std::vector<uint8_t> px;
  std::string err;
  ASSERT_TRUE(LoadRaster(Path("int.tif").c_str(), nullptr, 20, SCodecOptions{}, got, px, err)) << err;
  const std::vector<float> v = RowsReversed(std::vector<float>(reinterpret_cast<const float*>(px.data()),
                                                               reinterpret_cast<const float*>(px.data()) + raw.size()),
                                            50);
  // The stored -1000 becomes -400 m and 999 becomes 599.5 m. All results are multiples of 0.5,
  // which a float holds exactly, so the comparison can be exact.
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(v[i], float(raw[i] * 0.5 + 100.0)) << "pixel " << i;
}

TEST_F(StrataGdalTest, RgbImagesLoadAsNormalsAndTextures) {
  // A bump image pixel (128, 128, 255) is the normal (0, 0, 127).
  const uint8_t rgb[2 * 3] = {128, 128, 255, 0, 255, 130};
  for (const char* name : {"bump.png", "bump.bmp", "bump.tga"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    if (std::strcmp(name, "bump.tga") == 0) {
      // GDAL writes no TGA: a minimal uncompressed 24-bit one, top-left origin, BGR.
      std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20};
      // Swaps each pixel from RGB to BGR, so the loader has to swap it back to give the same
      // result as for the other two files.
      for (int i = 0; i < 2; ++i) tga.insert(tga.end(), {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3]});
      WriteBytes(path, tga);
    } else {
      WriteImage(path, std::strcmp(name, "bump.png") == 0 ? "PNG" : "BMP", 2, 1, 3, GDT_Byte, rgb);
    }
    SRasterDesc got;
    std::vector<uint8_t> px;
    std::string err;
    ASSERT_TRUE(LoadRaster(path.c_str(), nullptr, 30, SCodecOptions{}, got, px, err)) << err;
    const int8_t* n = reinterpret_cast<const int8_t*>(px.data());
    // Each channel is its byte minus 128: 128 gives 0, 255 gives 127, 0 gives -128 and 130 gives
    // 2. With a single row, orientation plays no part.
    EXPECT_EQ(std::vector<int>(n, n + 6), (std::vector<int>{0, 0, 127, -128, 127, 2}));
    // The same file asked for as map type 3 keeps its bytes unchanged, so the shift by 128 belongs
    // to map type 30 and not to the file.
    ASSERT_TRUE(LoadRaster(path.c_str(), nullptr, 3, SCodecOptions{}, got, px, err)) << err;
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.end()), std::vector<uint8_t>(rgb, rgb + 6));
  }
}

// ---- Which way up -------------------------------------------------------

// A map rising with the row index: its last (northern) row is the highest.
constexpr int kUpW = 40, kUpH = 30;
// Rows step by 7 while a whole row adds only 0.39, so row order outweighs column order. Altitudes
// run from 100 to 303.39, inside the 0..1000 span that WriteImage gives Terragen.
std::vector<float> RisingRows() {
  std::vector<float> px(size_t(kUpW) * kUpH);
  for (int y = 0; y < kUpH; ++y)
    for (int x = 0; x < kUpW; ++x) px[size_t(y) * kUpW + x] = 100.0f + 7.0f * float(y) + 0.01f * float(x);
  return px;
}

// GDAL's row 0 is the highest, each row below it lower.
void ExpectNorthUp(const SGdalRead& r) {
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.width, kUpW);
  ASSERT_EQ(r.height, kUpH);
  // Columns 0, 13, 26 and 39 are sampled, which takes in both edges. The comparison is strict, so
  // two equal rows fail as well.
  for (int g = 0; g + 1 < kUpH; ++g)
    for (int x = 0; x < kUpW; x += 13)
      ASSERT_GT(r.values[size_t(g) * kUpW + x], r.values[size_t(g + 1) * kUpW + x]) << "GDAL row " << g << ", x " << x;
}

TEST_F(StrataGdalTest, HeightfieldsReadNorthUpInGdal) {
  const std::vector<float> heights = RisingRows();
  for (const char* name : {"up.tif", "up.hf2", "up.hfz", "up.bt", "up.ter", "up.png"}) {
    SCOPED_TRACE(name);
    const SGdalRead r = SaveAndReadByGdal(name, heights, Desc(kUpW, kUpH, 20));
    // Only the order of the rows is checked, because the PNG holds grey values and not metres.
    ExpectNorthUp(r);
  }
  // GeoTIFF and BT say so in their geotransform: negative pixel height.
  for (const char* name : {"up.tif", "up.bt"}) {
    SCOPED_TRACE(name);
    GDALDatasetH ds = GDALOpen(Path(name).c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {};
    // GDAL returns CE_None only if the file carries a geotransform, so a missing one fails here
    // too.
    EXPECT_EQ(GDALGetGeoTransform(ds, gt), CE_None);
    EXPECT_LT(gt[5], 0.0);
    GDALClose(ds);
  }
}

TEST_F(StrataGdalTest, TexturesReadNorthUpInGdal) {
  std::vector<uint8_t> rgb(size_t(kUpW) * kUpH * 3);
  for (int y = 0; y < kUpH; ++y)
    for (int x = 0; x < kUpW; ++x)
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * kUpW + x) * 3 + c] = uint8_t(8 * y + c);
  for (const char* name : {"up.png", "up.bmp"}) {
    SCOPED_TRACE(name);
    std::string err;
    ASSERT_TRUE(SaveRaster(Path(name).c_str(), nullptr, Desc(kUpW, kUpH, 3), rgb.data(), SCodecOptions{}, err)) << err;
    ExpectNorthUp(GdalReadBand1(Path(name)));
  }
}

TEST_F(StrataGdalTest, FilesGdalWritesNorthUpLoadWithTheHighestRowLast) {
  // GDAL's row 0 the highest, as a north-up tool writes a terrain rising
  // to the north.
  const std::vector<float> north = RowsReversed(RisingRows(), kUpW);
  std::vector<uint16_t> grey(north.size());
  // The highest altitude gives about 30339, well inside 16 bits. Rows lie 700 apart, so the cut to
  // an integer cannot upset their order.
  for (size_t i = 0; i < north.size(); ++i) grey[i] = uint16_t(north[i] * 100.0f);
  const struct {
    const char* name;
    const char* driver;
    bool sixteenBit;
  } rows[] = {{"g.tif", "GTiff", false}, {"g.hf2", "HF2", false},      {"g.hfz", "HF2", false},
              {"g.bt", "BT", false},     {"g.ter", "Terragen", false}, {"g.png", "PNG", true}};
  // The HF2 driver compresses only when asked to, so the .hfz row needs this option.
  const char* const gzip[] = {"COMPRESS=YES", nullptr};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.sixteenBit)
      WriteImage(Path(row.name), row.driver, kUpW, kUpH, 1, GDT_UInt16, grey.data());
    else
      WriteImage(Path(row.name), row.driver, kUpW, kUpH, 1, GDT_Float32, north.data(),
                 std::strcmp(row.name, "g.hfz") == 0 ? gzip : nullptr);
    SRasterDesc got;
    std::vector<uint8_t> px;
    std::string err;
    ASSERT_TRUE(LoadRaster(Path(row.name).c_str(), nullptr, 20, SCodecOptions{}, got, px, err)) << err;
    ASSERT_EQ(got.width, kUpW);
    ASSERT_EQ(got.height, kUpH);
    const float* v = reinterpret_cast<const float*>(px.data());
    // The mirror image of ExpectNorthUp: in a loaded map the altitude has to rise with the row
    // index.
    for (int y = 0; y + 1 < kUpH; ++y)
      for (int x = 0; x < kUpW; x += 13)
        ASSERT_LT(v[size_t(y) * kUpW + x], v[size_t(y + 1) * kUpW + x]) << "map row " << y << ", x " << x;
  }
}

}  // namespace
}  // namespace strata
