// The light map saved through Strata, seen by a north-up tool: GDAL's
// hillshade of the GeoTIFF Vorn saved, lit from the same azimuth, gives the
// same picture; lit from the opposite side, its negative.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "calc/derived/LightMap.h"
#include "calc/derived/NormalsMap.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Band 1 of a file as GDAL reads it, row 0 the northern row.
std::vector<double> ReadBand1(GDALDatasetH ds, int& w, int& h) {
  // Sets w and h from the dataset even when the read fails. The pixels come back row by row, so
  // pixel (x, y) is at y * w + x, and an empty vector means that the read failed.
  w = GDALGetRasterXSize(ds);
  h = GDALGetRasterYSize(ds);
  std::vector<double> v(size_t(w) * size_t(h));
  if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float64, 0, 0) != CE_None)
    v.clear();
  return v;
}

// GDAL's hillshade of a file, sun at the given azimuth and altitude.
std::vector<double> Hillshade(const std::string& path, double azimuth, double altitude, int& w, int& h) {
  // Returns an empty vector when the file does not open or GDAL yields no picture, and then leaves
  // w and h as the caller set them. That is why the caller starts them at 0 and compares them with
  // the map's side before it uses the pixels.
  GDALDatasetH dem = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!dem) return {};
  const std::string az = std::to_string(azimuth), alt = std::to_string(altitude);
  // The MEM driver keeps the shaded picture in memory, so no output file has to be named or
  // removed. The list ends in a null pointer because GDAL takes it without a count, and az and alt
  // must outlive the call that parses it.
  const char* args[] = {"-of", "MEM", "-az", az.c_str(), "-alt", alt.c_str(), "-compute_edges", nullptr};
  GDALDEMProcessingOptions* o = GDALDEMProcessingOptionsNew(const_cast<char**>(args), nullptr);
  int usageError = 0;
  GDALDatasetH shade = o ? GDALDEMProcessing("", dem, "hillshade", nullptr, o, &usageError) : nullptr;
  GDALDEMProcessingOptionsFree(o);
  std::vector<double> v;
  if (shade) {
    v = ReadBand1(shade, w, h);
    GDALClose(shade);
  }
  GDALClose(dem);
  return v;
}

// Pearson's r over the pixels off the border.
double Correlation(const std::vector<double>& a, const std::vector<double>& b, int w, int h) {
  // Gathers the sums in one pass. The covariance and both variances below stay undivided by n,
  // since that factor cancels in the quotient. With a side of 193, x and y run from 2 to 190,
  // which gives 189 * 189 = 35721 pixels.
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  size_t n = 0;
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      const double p = a[size_t(y) * w + x], q = b[size_t(y) * w + x];
      sa += p;
      sb += q;
      saa += p * p;
      sbb += q * q;
      sab += p * q;
      ++n;
    }
  const double cov = sab - sa * sb / double(n);
  // A picture of one single grey has zero variance and gives 0 / 0, a NaN. Both expectations in
  // the test are false for NaN, so such a picture fails the test.
  return cov / std::sqrt((saa - sa * sa / double(n)) * (sbb - sb * sb / double(n)));
}

class CViewOn : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
  bool ShowMap(const std::string&, bool, bool) override { return true; }
};

TEST(StrataLightMapTest, PngLightMapMatchesGdalsHillshadeOfTheSavedHeightfield) {
  CAppFixture fx{false};
  CViewOn view;
  CReportRecorder rec;
  ASSERT_TRUE(fx.App().InitInstance(true));
  SetHostUi(&view);
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  CMapWrap* hf = nullptr;
  CMapWrap* lm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF", &hf));
  ASSERT_TRUE(GetOrCreateMap("LM", &lm));
  if (hf->IsInit()) hf->FreeMap(false);
  // Hills without symmetry along either axis, 10 m pixels.
  const int side = 193;
  ASSERT_TRUE(hf->InitMap(side, side, MAPTYPE_HF, 10.0f, false));
  auto* alt = static_cast<float*>(hf->GetDataPtr());
  // The ramp of 4 m per 10 m row tilts the whole map along y, so a picture saved upside down would
  // no longer fit the hillshade. Pixel (0, 0) gets 0 + 150 + 0 = 150 m.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      alt[size_t(y) * side + x] = float(300.0 * std::sin(x * 0.05) * std::sin(y * 0.037 + 0.5) +
                                        150.0 * std::cos(0.021 * x - 0.043 * y) + 4.0 * y);
  // The altitudes were written straight through the data pointer, so the map has to be marked
  // ready by hand.
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  // The sun stands where the first hillshade below puts it, at 315 and 45 degrees. Shadows are off
  // because GDAL's hillshade casts none.
  ASSERT_TRUE(group->SetSetting("LM.Azim", 315.0f) && group->SetSetting("LM.Elev", 45.0f) &&
              group->SetSetting("LM.ShadowFlag", false) && group->SetSetting("LM.UseWM", false) &&
              group->SetSetting("LM.SunAmbRatio", 0.6f) && group->SetSetting("LM.Brightness", 1.0f) &&
              group->SetSetting("LM.Sun", ColourRGB{255, 255, 255}) &&
              group->SetSetting("LM.Amb", ColourRGB{255, 255, 255}));
  ASSERT_TRUE(calc_TN_GenMap());
  ASSERT_TRUE(calc_LM_GenMap());

  const std::string dir = fx.Root() + "/light";
  std::filesystem::create_directories(dir);
  const std::string lmPath = dir + "/lm.png", hfPath = dir + "/hf.tif";
  ASSERT_TRUE(SaveMapToFile(lmPath.c_str(), lm, false));
  ASSERT_TRUE(SaveMapToFile(hfPath.c_str(), hf, false));

  GDALDatasetH png = GDALOpen(lmPath.c_str(), GA_ReadOnly);
  ASSERT_NE(png, nullptr);
  int w = 0, h = 0;
  const std::vector<double> light = ReadBand1(png, w, h);
  GDALClose(png);
  ASSERT_EQ(w, side);
  ASSERT_EQ(h, side);
  int sw = 0, sh = 0;
  const std::vector<double> fromNorthWest = Hillshade(hfPath, 315.0, 45.0, sw, sh);
  ASSERT_EQ(sw, side);
  ASSERT_EQ(sh, side);
  // Pearson's r ignores a constant offset and a positive scale, so the ambient share and the
  // brightness need not match GDAL's grey scale. Only the pattern of light and dark slopes counts.
  EXPECT_GT(Correlation(light, fromNorthWest, w, h), 0.95);
  const std::vector<double> fromSouthEast = Hillshade(hfPath, 135.0, 45.0, sw, sh);
  ASSERT_EQ(sh, side);
  EXPECT_LT(Correlation(light, fromSouthEast, w, h), 0.0);

  // The group is freed while the view is still installed. The host UI pointer is then cleared
  // because view is a local object that dies with the test.
  ASSERT_TRUE(group->FreeGroup(true));
  SetHostUi(nullptr);
}

}  // namespace
}  // namespace vorn
