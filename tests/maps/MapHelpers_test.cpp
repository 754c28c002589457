// The mx helpers: design-map and heightfield setters, slopes, curvatures,
// bilinear reads and the histogram.
#include "maps/MapHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "core/BufferWrap.h"
#include "core/VarList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// A flat heightfield filled by f(x, y).
void MakeHF(CMapWrap& m, int nx, int ny, float scale, bool wrap, const std::function<float(int, int)>& f) {
  ASSERT_TRUE(m.InitMap(nx, ny, MAPTYPE_HF, scale, wrap));
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) {
      const float h = f(x, y);
      ASSERT_TRUE(m.SetPixel(x, y, &h));
    }
}

float HF(CMapWrap& m, int x, int y) {
  float h = 0;
  EXPECT_TRUE(m.GetPixel(x, y, &h));
  return h;
}

TEST(MapHelpers, DesignMapFieldSetters) {
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(4, 3, MAPTYPE_DM, 1.0f, false));
  const int64_t i = dm.GetPixelIndex(2, 1);
  EXPECT_TRUE(mxDM_SetPeak(&dm, i, 11));
  EXPECT_TRUE(mxDM_SetFrac(&dm, i, 12));
  EXPECT_TRUE(mxDM_SetCliffs(&dm, i, 13));
  EXPECT_TRUE(mxDM_SetLakes(&dm, i, 15));
  EXPECT_TRUE(mxDM_SetClimate(&dm, i, 16));
  DMpxl px{};
  ASSERT_TRUE(dm.GetPixel(2, 1, &px));
  EXPECT_EQ(px.Alt, 0);
  EXPECT_EQ(px.Peak, 11);
  EXPECT_EQ(px.Frac, 12);
  EXPECT_EQ(px.Cliffs, 13);
  EXPECT_EQ(px.Erosion, 0);
  EXPECT_EQ(px.Lakes, 15);
  EXPECT_EQ(px.Climate, 16);
  EXPECT_TRUE(mxDM_SetPeak_at(&dm, 3, 2, 21));
  EXPECT_TRUE(mxDM_SetFrac_at(&dm, 3, 2, 22));
  ASSERT_TRUE(dm.GetPixel(3, 2, &px));
  EXPECT_EQ(px.Peak, 21);
  EXPECT_EQ(px.Frac, 22);
  // Outside the map, a wrong map type, no map: false without a message.
  CReportCapture rep;
  EXPECT_FALSE(mxDM_SetPeak(&dm, 12, 1));
  EXPECT_FALSE(mxDM_SetFrac_at(&dm, 4, 0, 1));
  CMapWrap hf;
  ASSERT_TRUE(hf.InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  EXPECT_FALSE(mxDM_SetPeak(&hf, 0, 1));
  EXPECT_FALSE(mxDM_SetPeak(nullptr, 0, 1));
}

TEST(MapHelpers, HeightfieldSetters) {
  CMapWrap hf;
  ASSERT_TRUE(hf.InitMap(3, 3, MAPTYPE_HF, 1.0f, false));
  EXPECT_TRUE(mxHF_SetPixel(&hf, 4, 2.5f));
  EXPECT_TRUE(mxHF_AddPixel(&hf, 4, 1.0f));
  EXPECT_TRUE(mxHF_SetPixel_at(&hf, 0, 2, -7.0f));
  EXPECT_TRUE(mxHF_AddPixel_at(&hf, 0, 2, 0.5f));
  EXPECT_EQ(HF(hf, 1, 1), 3.5f);
  EXPECT_EQ(HF(hf, 0, 2), -6.5f);
  CReportCapture rep;
  EXPECT_FALSE(mxHF_SetPixel(&hf, -1, 1.0f));
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
  EXPECT_FALSE(mxHF_AddPixel_at(&dm, 0, 0, 1.0f));
}

TEST(MapHelpers, DmRoughnessInterpolation) {
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
  const uint8_t frac[4] = {0, 100, 200, 40};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(mxDM_SetFrac(&dm, i, frac[i]));
  EXPECT_EQ(mxDM_GetR_at(&dm, 4, 0, 0), 0);
  EXPECT_EQ(mxDM_GetR_at(&dm, 4, 2, 0), 50);   // half way to the right
  EXPECT_EQ(mxDM_GetR_at(&dm, 4, 0, 2), 100);  // half way down
  // upper 50, lower (200+40)/2 = 120, then a quarter down: 67.5 -> 67
  EXPECT_EQ(mxDM_GetR_at(&dm, 4, 2, 1), 67);
  // The last column of a map that does not wrap keeps its own value.
  for (int x = 4; x < 8; ++x) EXPECT_EQ(mxDM_GetR_at(&dm, 4, x, 0), 100) << x;
  CReportCapture rep;
  EXPECT_EQ(mxDM_GetR_at(nullptr, 4, 0, 0), -1);
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_EQ(mxDM_GetR_at(&dm, 4, 8, 0), -1);
  EXPECT_EQ(rep.Errors(), Msgs({"mxDM_GetR_at error\r\n - cannot get DMpxl"}));
}

TEST(MapHelpers, SlopeAtEdgeAndWrappedEdge) {
  // Row values 0, 1, 4, 9 (x²), scale 2.
  for (bool wrap : {false, true}) {
    CMapWrap hf;
    MakeHF(hf, 4, 3, 2.0f, wrap, [](int x, int) { return float(x * x); });
    float d = -1;
    ASSERT_TRUE(mxHF_xDiff(&hf, 1, 0, &d));
    EXPECT_FLOAT_EQ(d, (4.0f - 0.0f) / (2.0f * 2));  // central
    ASSERT_TRUE(mxHF_xDiff(&hf, 0, 0, &d));
    if (!wrap)
      EXPECT_FLOAT_EQ(d, 1.0f / 2.0f);  // right neighbour only, scale once
    else
      EXPECT_FLOAT_EQ(d, ((0.0f - 9.0f) + (1.0f - 0.0f)) / 4.0f);  // left wraps to x = 3
    ASSERT_TRUE(mxHF_yDiff(&hf, 2, 0, &d));
    EXPECT_FLOAT_EQ(d, 0.0f);
  }
}

TEST(MapHelpers, CurvatureAtEdgeAndWrappedEdge) {
  for (bool wrap : {false, true}) {
    CMapWrap hf;
    MakeHF(hf, 4, 4, 2.0f, wrap, [](int, int y) { return float(y * y); });
    float c = -1;
    ASSERT_TRUE(mxHF_yCurv(&hf, 0, 1, &c));
    EXPECT_FLOAT_EQ(c, ((4.0f - 1.0f) - (1.0f - 0.0f)) / 2.0f);
    CReportCapture rep;
    c = -1;
    if (!wrap) {
      EXPECT_FALSE(mxHF_yCurv(&hf, 0, 0, &c));
      EXPECT_EQ(c, 0.0f);  // left at 0 on failure
    } else {
      ASSERT_TRUE(mxHF_yCurv(&hf, 0, 0, &c));
      EXPECT_FLOAT_EQ(c, ((1.0f - 0.0f) - (0.0f - 9.0f)) / 2.0f);
    }
    EXPECT_TRUE(rep.Errors().empty());
  }
}

TEST(MapHelpers, SlopeAndCurvatureMessages) {
  CReportCapture rep;
  float d = 5;
  EXPECT_FALSE(mxHF_xDiff(nullptr, 0, 0, &d));
  EXPECT_EQ(d, 0.0f);
  CMapWrap bytes;
  ASSERT_TRUE(bytes.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  EXPECT_FALSE(mxHF_xDiff(&bytes, 0, 0, &d));
  EXPECT_FALSE(mxHF_yDiff(&bytes, 0, 0, &d));
  CMapWrap single;
  MakeHF(single, 1, 1, 1.0f, false, [](int, int) { return 3.0f; });
  EXPECT_FALSE(mxHF_xDiff(&single, 0, 0, &d));
  EXPECT_FALSE(mxHF_xDiff(&single, 1, 0, &d));  // centre outside: no message
  EXPECT_EQ(
      rep.Errors(),
      Msgs({"mxHF_xDiff error:\r\n - invalid map handle", "mxHF_xDiff error:\r\n - map not initialised",
            "mxHF_yDiff error:\r\n - map is not initialised", "mxHF_xDiff error:\r\n - cannot get any neighbours"}));
}

TEST(MapHelpers, SlopeAndCurvatureBetweenPixels) {
  CMapWrap hf;
  // h = 3x + x*y on a 5 x 5 map, scale 1: xDiff inside = 3 + y.
  MakeHF(hf, 5, 5, 1.0f, false, [](int x, int y) { return float(3 * x + x * y); });
  float d = 0;
  ASSERT_TRUE(mxHF_xDiffEx(&hf, 1.5, 2.25, &d));
  EXPECT_FLOAT_EQ(d, 3.0f + 2.25f);
  ASSERT_TRUE(mxHF_yDiffEx(&hf, 2.5, 1.0, &d));
  EXPECT_FLOAT_EQ(d, 2.5f);
  // Last row: no row below, (1 - fy) * upper.
  ASSERT_TRUE(mxHF_xDiffEx(&hf, 2.0, 4.5, &d));
  EXPECT_FLOAT_EQ(d, 0.5f * (3.0f + 4.0f));
  // A negative coordinate takes the cell below: x0 = -1, x1 = 0, fx = 0.5;
  // the pixel -1 fails and counts 0.
  ASSERT_TRUE(mxHF_xDiffEx(&hf, -0.5, 1.0, &d));
  EXPECT_FLOAT_EQ(d, 0.5f * 4.0f);
  CReportCapture rep;
  EXPECT_FALSE(mxHF_xDiffEx(&hf, 7.5, 1.0, &d));
  EXPECT_EQ(rep.Errors(), Msgs({"mxHF_xDiffEx error:\r\n - cannot get pixels x7y1 and x8y1"}));

  CMapWrap par;
  MakeHF(par, 6, 6, 2.0f, false, [](int x, int) { return float(x * x); });
  float c = 0;
  ASSERT_TRUE(mxHF_xCurvInterp(&par, 2.5, 3.5, &c));
  EXPECT_FLOAT_EQ(c, 2.0f / 2.0f);
  ASSERT_TRUE(mxHF_xCurvInterp(&par, 0.5, 0.0, &c));  // curvature at x = 0 fails: 0
  EXPECT_FLOAT_EQ(c, 0.5f * 1.0f);
  EXPECT_FALSE(mxHF_yCurvInterp(nullptr, 0, 0, &c));
}

// Coordinates at the ends of the int range, as a plug-in may pass them to a
// wrapping map: the neighbour past the range does not exist, and points
// outside it are refused, never computed with an overflow.
TEST(MapHelpers, CoordinatesAtTheIntLimits) {
  CMapWrap hf;
  // Row values 0, 1, 4, 9 (x²) and column values 0, 10, 20, 30, scale 1.
  MakeHF(hf, 4, 4, 1.0f, true, [](int x, int y) { return float(x * x + 10 * y); });
  float d = -1;
  // INT_MAX wraps to x = 3, INT_MAX - 1 to x = 2: the left side only.
  ASSERT_TRUE(mxHF_xDiff(&hf, INT_MAX, 0, &d));
  EXPECT_FLOAT_EQ(d, 9.0f - 4.0f);
  // INT_MIN wraps to y = 0: the lower side only (y = 1).
  ASSERT_TRUE(mxHF_yDiff(&hf, 0, INT_MIN, &d));
  EXPECT_FLOAT_EQ(d, 10.0f);
  CReportCapture rep;
  EXPECT_FALSE(mxHF_xCurv(&hf, INT_MAX, 0, &d));
  EXPECT_FALSE(mxHF_yCurv(&hf, 0, INT_MIN, &d));
  EXPECT_EQ(d, 0.0f);
  struct Point {
    double x, y;
  };
  const Point outside[] = {{2147483647.0, 0}, {0, -2147483648.0}, {1e10, 1}, {1, -1e10}, {std::nan(""), 0}};
  for (const Point& p : outside) {
    d = -1;
    EXPECT_FALSE(mxHF_xDiffEx(&hf, p.x, p.y, &d)) << p.x << "," << p.y;
    EXPECT_EQ(d, 0.0f);
    EXPECT_FALSE(mxHF_yCurvInterp(&hf, p.x, p.y, &d)) << p.x << "," << p.y;
  }
  // The last cells inside the range still work on a wrapping map.
  EXPECT_TRUE(mxHF_xDiffEx(&hf, 2147483646.5, 0.5, &d));
  EXPECT_TRUE(mxHF_xCurvInterp(&hf, -2147483647.5, 0.5, &d));
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();

  CMapWrap b;
  ASSERT_TRUE(b.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, true));
  EXPECT_TRUE(mxByte_LinInterp_AsFloat(&b, 2147483646.5, 0.0, &d));
  EXPECT_FALSE(mxByte_LinInterp_AsFloat(&b, 2147483647.0, 0.0, &d));
  EXPECT_FALSE(mxByte_LinInterp_AsFloat(&b, 0.0, std::nan(""), &d));
  EXPECT_EQ(rep.Errors(), Msgs({"mxByte_LinInterp_AsFloat error\r\n - cannot get root pixel",
                                "mxByte_LinInterp_AsFloat error\r\n - cannot get root pixel"}));

  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, true));
  const uint8_t frac[4] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(mxDM_SetFrac(&dm, i, frac[i]));
  // Cell size 1: the design-map pixel is (INT_MAX, INT_MAX), i.e. (1, 1).
  EXPECT_EQ(mxDM_GetR_at(&dm, 1, INT_MAX, INT_MAX), 40);
}

TEST(MapHelpers, ByteInterpolation) {
  CMapWrap b;
  ASSERT_TRUE(b.InitMap(5, 5, MAPTYPE_BYTE, 1.0f, false));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint8_t v = uint8_t(10 * x + 50 * y);
      ASSERT_TRUE(b.SetPixel(x, y, &v));
    }
  float f = 0;
  ASSERT_TRUE(mxByte_LinInterp_AsFloat(&b, 2.5, 3.0, &f));
  EXPECT_FLOAT_EQ(f, (170.0f + 180.0f) / 2);  // mean of (2,3) and (3,3)
  ASSERT_TRUE(mxByte_LinInterp_AsFloat(&b, 1.25, 0.5, &f));
  EXPECT_FLOAT_EQ(f, 12.5f + 25.0f);
  ASSERT_TRUE(mxByte_LinInterp_AsFloat(&b, 4.5, 4.5, &f));  // corner: root only
  EXPECT_FLOAT_EQ(f, 240.0f);
  CReportCapture rep;
  EXPECT_FALSE(mxByte_LinInterp_AsFloat(&b, 5.5, 0.0, &f));
  EXPECT_FALSE(mxByte_LinInterp_AsFloat(&b, 1.0, 1.0, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"mxByte_LinInterp_AsFloat error\r\n - cannot get root pixel"}));
}

std::vector<float> Bins(CMapWrap& m) {
  CBufferWrap* buf = m.GetSettings()->FindData<CBufferWrap>("Histogram");
  EXPECT_NE(buf, nullptr);
  if (!buf) return {};
  const float* p = static_cast<const float*>(buf->GetPtr());
  return std::vector<float>(p, p + buf->GetItemCount());
}

TEST(MapHelpers, HistogramOfARamp) {
  CMapWrap hf;
  // Altitudes 0..9 along x, 2 rows.
  MakeHF(hf, 10, 2, 1.0f, false, [](int x, int) { return float(x); });
  ASSERT_TRUE(mxHF_CalcHistogram(&hf, 4, 1));
  // bin = trunc(h * 3/9): 0,1,2 -> 0; 3,4,5 -> 1; 6,7,8 -> 2; 9 -> 3.
  EXPECT_EQ(Bins(hf), std::vector<float>({6, 6, 6, 2}));
  ASSERT_TRUE(mxHF_CalcHistogram(&hf, 4, 2));  // x = 0,2,4,6,8 of row 0
  EXPECT_EQ(Bins(hf), std::vector<float>({2, 1, 2, 0}));
  ASSERT_TRUE(mxHF_CalcHistogram(&hf, 1, 1));  // one bin holds everything
  EXPECT_EQ(Bins(hf), std::vector<float>({20}));
}

TEST(MapHelpers, HistogramBlocksStartTheirOwnSkipCount) {
  CMapWrap hf;
  // Only x = 512 is high: the second block of 512 starts its own count there.
  MakeHF(hf, 515, 1, 1.0f, false, [](int x, int) { return x == 512 ? 10.0f : 0.0f; });
  ASSERT_TRUE(mxHF_CalcHistogram(&hf, 2, 3));
  // Block 0: x = 0, 3 ... 510 (171 pixels); block 1: x = 512 only.
  EXPECT_EQ(Bins(hf), std::vector<float>({171, 1}));
}

TEST(MapHelpers, HistogramFailures) {
  CReportCapture rep;
  CMapWrap flat;
  MakeHF(flat, 3, 3, 1.0f, false, [](int, int) { return 5.0f; });
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
  EXPECT_FALSE(mxHF_CalcHistogram(nullptr, 4, 1));
  EXPECT_FALSE(mxHF_CalcHistogram(&dm, 4, 1));
  EXPECT_FALSE(mxHF_CalcHistogram(&flat, 0, 1));
  EXPECT_FALSE(mxHF_CalcHistogram(&flat, 4, 0));
  EXPECT_FALSE(mxHF_CalcHistogram(&flat, 4, 1));
  const char* p = "mxHF_CalcHistogram error\r\n - ";
  EXPECT_EQ(rep.Errors(), Msgs({std::string(p) + "invalid map handle", std::string(p) + "map not initialised",
                                std::string(p) + "invalid number of bins", std::string(p) + "invalid skip size",
                                std::string(p) + "MinAlt >= MaxAlt"}));
}

}  // namespace
}  // namespace vorn
