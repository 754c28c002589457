// Diamond-square generators: ranges of P and R, the rescaled plain field,
// tileable lattices, the radial shape, refusals and an abort.
#include "calc/heightfield/HFFractal.h"

#include <algorithm>

#include "calc/heightfield/HFTestUtil.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"

namespace vorn {
namespace {

class HFFractalTest : public HFTest {};

TEST_F(HFFractalTest, SizeAndRoughnessRanges) {
  // Each case gets a fresh map, since a generator refuses one that is already initialised. A null
  // error means the call must succeed and report nothing, while a refused call must leave the map
  // uninitialised.
  struct Case {
    int p;
    float r;
    const char* error;  // null: accepted
  };
  // The side is 2 to the power p: 14 gives 16384 and 3 gives 8, each one step outside the
  // permitted sizes, and both share the "too big" wording. For r, 0.99f and 0.01f are accepted, so
  // both ends of the range are inclusive.
  const Case cases[] = {
      {14, 0.5f,
       "CMapGroup::HF_DiamondSquare error\r\n - size too big (16384 x 16384)\n - Must be within 16 x 16 -> "
       "8192 x 8192 range"},
      {3, 0.5f,
       "CMapGroup::HF_DiamondSquare error\r\n - size too big (8 x 8)\n - Must be within 16 x 16 -> 8192 x "
       "8192 range"},
      {4, 1.0f, "CMapGroup::HF_DiamondSquare error\r\n - R outside 0.01 -> 0.99 range"},
      {4, 0.005f, "CMapGroup::HF_DiamondSquare error\r\n - R outside 0.01 -> 0.99 range"},
      {4, 0.99f, nullptr},
      {5, 0.01f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << " " << c.r);
    CMapWrap m;
    CReportCapture rep;
    EXPECT_EQ(calc_HF_DiamondSquare(&m, c.p, c.r, 100, false, false), c.error == nullptr);
    EXPECT_EQ(rep.Errors(), c.error ? Msgs({c.error}) : Msgs());
    EXPECT_EQ(m.IsInit(), c.error == nullptr);
  }
}

TEST_F(HFFractalTest, PlainFieldIsRescaledIntoTheAltitudeRange) {
  CMapWrap m;
  CStubCalcContext ctx;
  ASSERT_TRUE(calc_HF_DiamondSquare(&m, 4, 0.6f, 250.0f, false, true));
  ASSERT_TRUE(m.IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(m.GetWidth(), 16);
  EXPECT_EQ(m.GetHeight(), 16);
  EXPECT_FALSE(m.GetWrapFlag());
  const std::vector<float> px = Pixels(m);
  EXPECT_GE(*std::min_element(px.begin(), px.end()), 0.0f);
  EXPECT_LE(*std::max_element(px.begin(), px.end()), 250.0f);
  // The two bounds above would also hold for a constant field; this demands real relief, without
  // requiring the full 250.
  EXPECT_GT(*std::max_element(px.begin(), px.end()) - *std::min_element(px.begin(), px.end()), 100.0f);
  // Progress counts lattice points, not pixels: p = 4 gives a lattice of 2^4 + 1 = 17 points a
  // side for a map 16 pixels wide.
  EXPECT_EQ(ctx.GetProgressMax(), 17 * 17);
  EXPECT_FALSE(m.GetBusyFlag());
}

TEST_F(HFFractalTest, WrapFlagMakesATileableLattice) {
  std::vector<float> lat;
  ASSERT_TRUE(DiamondSquareLattice(5, 0.5f, true, lat));
  // The lattice has 2^5 + 1 points a side, stored row by row, so point (x, y) is at y * n + x and
  // the last row starts at 32 * 33 = 1056.
  const int n = 33;
  ASSERT_EQ(lat.size(), size_t(n * n));
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(lat[size_t(i)], lat[size_t((n - 1) * n + i)]) << "column " << i;  // first and last rows
    EXPECT_EQ(lat[size_t(i * n)], lat[size_t(i * n + n - 1)]) << "row " << i;   // first and last columns
  }
  CMapWrap m;
  ASSERT_TRUE(calc_HF_DiamondSquare(&m, 5, 0.5f, 10, true, false));
  EXPECT_TRUE(m.GetWrapFlag());
}

TEST_F(HFFractalTest, RadialShapeHasItsCentreAndAZeroBorder) {
  for (int mode : {2, 5, -2}) {
    SCOPED_TRACE(mode);
    CMapWrap m;
    ASSERT_TRUE(calc_HF_DiamondSquareR(&m, 5, 0.5f, 100, mode));
    EXPECT_EQ(m.GetWidth(), 32);
    // The sign of the mode carries over to the centre: 2 gives +100 and -2 gives -100, while 5
    // leaves it at 0.
    EXPECT_EQ(At(m, 16, 16), mode == 2 ? 100.0f : mode == -2 ? -100.0f : 0.0f);
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(At(m, i, 0), 0.0f);
      EXPECT_EQ(At(m, 0, i), 0.0f);
    }
  }
}

TEST_F(HFFractalTest, GrownShapeEdgeModes) {
  std::vector<float> tile, island;
  // The last number selects the edge: with 2 opposite borders must match, as tiling needs; with 0
  // the first row is zero and the centre, index 16 * 33 + 16 = 544, holds the full 50.
  ASSERT_TRUE(DiamondSquareR2Lattice(5, 0.5f, 50, 2, 2, tile));
  const int n = 33;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(tile[size_t(i)], tile[size_t((n - 1) * n + i)]);
    EXPECT_EQ(tile[size_t(i * n)], tile[size_t(i * n + n - 1)]);
  }
  ASSERT_TRUE(DiamondSquareR2Lattice(5, 0.5f, 50, 2, 0, island));
  for (int i = 0; i < n; ++i) EXPECT_EQ(island[size_t(i)], 0.0f);
  EXPECT_EQ(island[size_t(16 * n + 16)], 50.0f);
  CMapWrap m;
  ASSERT_TRUE(calc_HF_DiamondSquareR2(&m, 4, 0.5f, 50, 2, 1));
  EXPECT_EQ(m.GetWidth(), 16);
  CReportCapture rep;
  CMapWrap big;
  // p = 11 means 2048 a side, above this generator's limit of 1024, although calc_HF_DiamondSquare
  // goes up to 8192.
  EXPECT_FALSE(calc_HF_DiamondSquareR2(&big, 11, 0.5f, 50, 2, 1));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_DiamondSquareR2 error\r\n - size outside 16 x 16 -> 1024 x 1024 range"}));
}

TEST_F(HFFractalTest, InitialisedMapIsRefusedAndKept) {
  CMapWrap m;
  Flat(m, 4, 4, [](int x, int) { return float(x); });
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_DiamondSquare(&m, 4, 0.5f, 10, false, false));
  EXPECT_FALSE(calc_HF_DiamondSquareR(&m, 4, 0.5f, 10, 2));
  EXPECT_FALSE(calc_HF_DiamondSquareR2(&m, 4, 0.5f, 10, 2, 0));
  EXPECT_EQ(rep.Errors(), Msgs({"CMapGroup::HF_DiamondSquare error\r\n - map already initialised",
                                "calc_HF_DiamondSquareR error\r\n - map already initialised",
                                "calc_HF_DiamondSquareR2 error\r\n - map already initialised"}));
  // A generator that went ahead with p = 4 would have left a width of 16; width 4 and the old ramp
  // value show that all three refusals came before any change.
  EXPECT_EQ(m.GetWidth(), 4);
  EXPECT_EQ(At(m, 3, 0), 3.0f);
}

TEST_F(HFFractalTest, AbortDuringTheLevelsLeavesTheOutputEmpty) {
  CMapWrap m;
  CStubCalcContext ctx;
  // The abort is already pending when the call starts. The map still gets its 64 x 64 size, so
  // IsInit alone does not tell a caller that generation succeeded; the return value does.
  ctx.AbortCalc();
  EXPECT_FALSE(calc_HF_DiamondSquare(&m, 6, 0.5f, 100, false, false));
  ASSERT_TRUE(m.IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(m.GetWidth(), 64);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_FALSE(m.GetBusyFlag());
}

TEST_F(HFFractalTest, BusyOutputIsRefused) {
  CMapWrap m;
  ASSERT_TRUE(m.SetBusyFlag(true));
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_DiamondSquare(&m, 4, 0.5f, 10, false, false));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_DiamondSquare error\r\n - map is busy"}));
  // The flag belongs to whoever set it, so a refused call must not clear it on its way out.
  EXPECT_TRUE(m.GetBusyFlag());
  EXPECT_FALSE(m.IsInit());
}

}  // namespace
}  // namespace vorn
