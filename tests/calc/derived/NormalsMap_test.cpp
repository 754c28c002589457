// The terrain normals map: the pixel (level, ramp, edges), the area and
// whole-map functions over a small project, their refusals and a cancel,
// and a tile job built by hand from "calc.TN.GenTile".
#include "calc/derived/NormalsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

#include "calc/derived/TileJobs.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "extensions/registry/Registry.h"
#include "maps/MosaicMap.h"
#include "support/core/ReportRecorder.h"
#include "support/core/StubCalcContext.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

// Two normals pixels byte for byte, naming the bytes that differ.
::testing::AssertionResult SameNormal(const STNpxl& a, const STNpxl& b) {
  // The components are compared by value, one by one. The failure text ends in "at " because the
  // callers append the pixel's position to the assertion.
  if (a.x == b.x && a.y == b.y && a.z == b.z) return ::testing::AssertionSuccess();
  // The casts to int make the bytes print as numbers; a signed char would be written as a
  // character.
  return ::testing::AssertionFailure() << "(" << int(a.x) << "," << int(a.y) << "," << int(a.z) << ") != (" << int(b.x)
                                       << "," << int(b.y) << "," << int(b.z) << ") at ";
}

// Values are cut toward zero, not rounded, so 90.5 and -90.5 keep the same size. The limits are
// not symmetric: 128 is clamped to 127 while -128 is kept.
TEST(TNByteTest, CutTowardZeroAndClamp) {
  const struct {
    float v;
    int b;
  } cases[] = {{128.0f, 127},   {127.0f, 127},   {90.5f, 90}, {-90.5f, -90},
               {-128.0f, -128}, {-200.0f, -128}, {0.9f, 0},   {-0.9f, 0}};
  for (const auto& c : cases) EXPECT_EQ(TNByte(c.v), c.b) << c.v;
}

// The row kernel gives NormalFromSlopes' bytes for any heights: steep,
// level, huge, infinite and NaN, in runs of every length (lanes and tail).
TEST(NormalsRowTest, EqualsTheScalarNormal) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // There are 13 values, as many as a row of kLen + 2 heights, which the index formula below makes
  // use of.
  const float values[] = {0.0f, -0.0f, 1.0f, -3.5f, 250.0f, 1e30f, -1e30f, inf, -inf, nan, 7.25e-3f, 12345.7f, -0.6f};
  constexpr int kLen = 11;
  for (float scale : {1.0f, 2.5f, 0.01f}) {
    // Each row has one extra height at both ends, because the middle row is read at the left and
    // right neighbour of every output pixel.
    float rows[3][kLen + 2];
    // For row r the index moves by 5 + r per column. Steps of 5, 6 and 7 share no factor with 13,
    // so every row holds each of the 13 values exactly once.
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < kLen + 2; ++i) rows[r][i] = values[(i * 5 + r * 7 + i * r) % std::size(values)];
    for (int n = 1; n <= kLen; ++n) {
      STNpxl out[kLen];
      // The pointers start at column 1, which keeps m[-1] inside the array.
      NormalsRow(rows[0] + 1, rows[1] + 1, rows[2] + 1, n, scale, out);
      for (int i = 0; i < n; ++i) {
        const float* m = rows[1] + 1 + i;
        // The two differences are formed and added one after the other. Shortening this to m[1] -
        // m[-1] can round differently and loses the effect of an infinite or NaN m[0], so the
        // bytes could differ.
        const float dx = (0.0f + (m[0] - m[-1]) + (m[1] - m[0])) / (scale * 2.0f);
        // The row above is rows[0] and the row below rows[2], so the slope is positive where the
        // heights rise with y.
        const float dy = (0.0f + (m[0] - rows[0][1 + i]) + (rows[2][1 + i] - m[0])) / (scale * 2.0f);
        const STNpxl want = NormalFromSlopes(dx, dy);
        // The stored bytes are compared and not the slopes, so NaN heights can be checked too; as
        // floats, two NaNs would never be equal.
        EXPECT_EQ(out[i].x, want.x) << scale << " " << n << " " << i;
        EXPECT_EQ(out[i].y, want.y) << scale << " " << n << " " << i;
        EXPECT_EQ(out[i].z, want.z) << scale << " " << n << " " << i;
      }
    }
  }
}

class NormalsTest : public HFFeatureTest {
 protected:
  void SetUp() override {
    // The base class prepares the project first; the maps looked up after it belong to that
    // project.
    HFFeatureTest::SetUp();
    hf = ProjectMap("HF");
    tn = ProjectMap("TN");
    // The registration may already have been done by an earlier test in the same process. A false
    // result is therefore accepted as long as the function exists.
    ASSERT_TRUE(RegisterTNCalcFunctions() || CQevRegistry::QevFuncExists("calc.TN.GenTile"));
    ASSERT_TRUE(RegisterTileRunnerFunctions());
  }
  // Gives the normal of a single pixel straight from the heightfield, without a tile job.
  // MapEqualsThePixelFunctionEverywhere uses it as the reference for the whole map.
  STNpxl Pixel(int x, int y) {
    STNpxl px;
    EXPECT_TRUE(calc_TN_GenPixel(x, y, 1, 1, false, &px, nullptr, hf, nullptr)) << x << "," << y;
    return px;
  }
  static STNpxl TN(CMapWrap* m, int x, int y) {
    // The pixel starts as (99, 99, 99), a value none of the expected normals has, so a read that
    // writes nothing is noticed.
    STNpxl px{99, 99, 99};
    EXPECT_TRUE(m->GetPixel(x, y, &px)) << x << "," << y;
    return px;
  }
  // The three checks do not stop the test, so a wrong normal shows all its components; what names
  // the case.
  static void Expect(const STNpxl& px, int x, int y, int z, const char* what) {
    EXPECT_EQ(px.x, x) << what;
    EXPECT_EQ(px.y, y) << what;
    EXPECT_EQ(px.z, z) << what;
  }

  CReportRecorder rec;
  CMapWrap* hf = nullptr;
  CMapWrap* tn = nullptr;
};

TEST_F(NormalsTest, LevelAndRampPixels) {
  InitHF(*hf, 8, 6, [](int, int) { return 5.0f; });
  // A level surface has the normal (0, 0, 1), and 1 * 128 is clamped to 127.
  Expect(Pixel(3, 3), 0, 0, 127, "level");
  InitHF(*hf, 8, 6, [](int x, int) { return float(x); });
  // A slope of 1 gives (-1, 0, 1) / sqrt(2); times 128 that is 90.5, cut to 90. The normal leans
  // against the rise, hence the minus sign.
  Expect(Pixel(3, 3), -90, 0, 90, "x-ramp");
  // Column 0 has no left neighbour. Its single forward difference must not be halved, or the edge
  // would look flatter than the inside.
  Expect(Pixel(0, 0), -90, 0, 90, "first column");
  // Twice the horizontal scale halves the slope.
  InitHF(
      *hf, 8, 6, [](int, int y) { return 2.0f * y; }, false, 2.0f);
  Expect(Pixel(4, 2), 0, -90, 90, "y-ramp, scale 2");
  int8_t tangent[3] = {1, 1, 1};
  STNpxl px;
  ASSERT_TRUE(calc_TN_GenPixel(1, 1, 1, 1, false, &px, tangent, hf, nullptr));
  // The third byte returns as 127 although this slope's normal has 90 there, so the tangent is no
  // copy of the normal. The preset 1 shows that it was written.
  EXPECT_EQ(tangent[2], 127);
}

TEST_F(NormalsTest, EdgesUseTheirOneDifferenceOrTheWrap) {
  // The uneven steps 1, 2 and 3 give each kind of edge difference its own slope.
  const float h[4] = {0, 1, 3, 6};
  InitHF(*hf, 4, 3, [&](int x, int) { return h[x]; });
  // Without wrapping only the difference 1 - 0 = 1 counts, the same slope as the ramp above.
  Expect(Pixel(0, 1), -90, 0, 90, "open edge: forward 1");
  // Wrapping: backward h0 - h3 = -6, forward 1: mean -2.5.
  InitHF(
      *hf, 4, 3, [&](int x, int) { return h[x]; }, true);
  const STNpxl wrapped = Pixel(0, 1);
  // Wrapping turns the sign round: the slope at the edge is now negative, so x becomes positive.
  EXPECT_GT(wrapped.x, 0);
  // The slope is -2.5 and the length sqrt(1 + 2.5 * 2.5) = sqrt(7.25), about 2.69. That makes x
  // 118 and z 47.
  Expect(wrapped, TNByte(2.5f / std::sqrt(7.25f) * 128.0f), 0, TNByte(1.0f / std::sqrt(7.25f) * 128.0f), "wrap");
}

TEST_F(NormalsTest, PixelRefusals) {
  STNpxl px;
  // Each refusal is provoked alone, with the other arguments valid where they can be, so that the
  // message belongs to its one cause.
  EXPECT_FALSE(calc_TN_GenPixel(0, 0, 1, 1, false, &px, nullptr, nullptr, nullptr));
  EXPECT_TRUE(rec.HasError("calc_TN_GenPixel error\r\n - invalid HF handle"));
  InitHF(*hf, 4, 4, [](int, int) { return 0.0f; });
  EXPECT_FALSE(calc_TN_GenPixel(0, 0, 1, 1, false, nullptr, nullptr, hf, nullptr));
  EXPECT_TRUE(rec.HasError("calc_TN_GenPixel error\r\n - invalid TNpxl handle"));
  EXPECT_FALSE(calc_TN_GenPixel(0, 0, 0, 1, false, &px, nullptr, hf, nullptr));
  EXPECT_TRUE(rec.HasError("calc_TN_GenPixel error\r\n - invalid TN_in_HF"));
  // Column 9 lies outside the 4-pixel map. The failure comes from the difference helper, and the
  // message names the pixel and the ratio.
  EXPECT_FALSE(calc_TN_GenPixel(9, 0, 1, 1, false, &px, nullptr, hf, nullptr));
  EXPECT_TRUE(rec.HasError("calc_TN_GenPixel error\r\n - mx_HF_xDiff failed for pixel x9y0 (TN_in_HF = 1)"));
}

TEST_F(NormalsTest, WholeMapReplacesAndSetsTheFlags) {
  InitHF(*hf, 40, 30, [](int x, int) { return float(x); });
  CMapWrap* lm = ProjectMap("LM");
  ASSERT_TRUE(calc_TN_GenMap());
  ASSERT_TRUE(tn->IsInitAs(MAPTYPE_TN));
  EXPECT_EQ(tn->GetWidth(), 40);
  // The samples take in the corners, the borders and the inside, where edge handling could differ.
  for (int y : {0, 13, 29})
    for (int x : {0, 7, 39}) Expect(TN(tn, x, y), -90, 0, 90, "ramp");
  EXPECT_TRUE(group->GetOpFlag("GenTN"));
  EXPECT_TRUE(tn->GetMapFlag(MAPFLAG_IsReady));
  // A finished run reaches beyond its own map: besides the GenTN and ready flags it marks the LM
  // map as invalid.
  EXPECT_TRUE(lm->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_TRUE(rec.HasLog("Calculating terrain normals map"));
  EXPECT_TRUE(group->GroupSettingExists("CalcTimers.TN.GenMap"));
  // Both busy flags must be released on the way out, or the next run would be refused as busy.
  EXPECT_FALSE(tn->GetBusyFlag());
  EXPECT_FALSE(hf->GetBusyFlag());
  // A second run starts afresh.
  InitHF(*hf, 40, 30, [](int, int) { return 1.0f; });
  ASSERT_TRUE(calc_TN_GenMap());
  // The ramp's normals are gone everywhere the second run wrote, which proves that an existing map
  // does not block a new calculation.
  Expect(TN(tn, 20, 20), 0, 0, 127, "level");
}

TEST_F(NormalsTest, AreaKeepsTheRestOfAnExistingMap) {
  InitHF(*hf, 40, 30, [](int, int) { return 1.0f; });
  // The level map made first is the background: its x of 0 can't be confused with the ramp's -90.
  ASSERT_TRUE(calc_TN_GenMap());
  InitHF(*hf, 40, 30, [](int x, int) { return float(x); });
  // Off the tile grid (tile side 8): overlapping tiles give the same pixels.
  ASSERT_TRUE(calc_TN_GenMapArea(5, 3, 21, 12));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Both corners belong to the area, so columns 5 to 21 and rows 3 to 12 change, which is 17 x
      // 10 pixels.
      const bool in = x >= 5 && x <= 21 && y >= 3 && y <= 12;
      const STNpxl px = TN(tn, x, y);
      ASSERT_EQ(px.x, in ? -90 : 0) << x << "," << y;
    }
  EXPECT_TRUE(rec.HasLog("Calculating terrain normals map area"));
}

TEST_F(NormalsTest, InvalidatedHeightfieldStopsBoth) {
  InitHF(*hf, 16, 16, [](int, int) { return 1.0f; });
  ASSERT_TRUE(calc_TN_GenMap());
  // The flag is set only after a good map exists, so that the test can see whether a refused run
  // destroys it.
  hf->SetMapFlag(MAPFLAG_IsInvalid, true);
  const char* notice = "Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding";
  EXPECT_FALSE(calc_TN_GenMap());
  EXPECT_FALSE(calc_TN_GenMapArea(0, 0, 3, 3));
  // One notice comes from each function, so neither refuses silently and neither reports twice.
  EXPECT_EQ(rec.CountNotes(notice), 2);
  EXPECT_TRUE(tn->IsInitAs(MAPTYPE_TN));
  // The whole-map function replaces the old map, so this also shows that it checks the heightfield
  // before it frees anything.
  Expect(TN(tn, 3, 3), 0, 0, 127, "kept");
}

TEST_F(NormalsTest, MissingHeightfieldAndBusyMaps) {
  // The heightfield has not been initialised yet at this point, so this call has to come before
  // InitHF.
  EXPECT_FALSE(calc_TN_GenMap());
  EXPECT_TRUE(rec.HasError("calc_TN_GenMap error\r\n - heightfield not initialised"));
  InitHF(*hf, 16, 16, [](int, int) { return 1.0f; });
  ASSERT_TRUE(hf->SetBusyFlag(true));
  EXPECT_FALSE(calc_TN_GenMapArea(0, 0, 3, 3));
  EXPECT_TRUE(rec.HasNote("Heightfield is busy"));
  // The test set the flag itself and has to clear it, otherwise the next call would stop at the
  // heightfield again.
  hf->SetBusyFlag(false);
  ASSERT_TRUE(tn->SetBusyFlag(true));
  EXPECT_FALSE(calc_TN_GenMapArea(0, 0, 3, 3));
  EXPECT_TRUE(rec.HasNote("Normals map is busy"));
  // A refusal because of the normals map must not leave the heightfield marked as busy.
  EXPECT_FALSE(hf->GetBusyFlag());
  tn->SetBusyFlag(false);
}

TEST_F(NormalsTest, CancelFreesTheMapAndLeavesGenTNUnset) {
  InitHF(*hf, 32, 32, [](int x, int) { return float(x); });
  CStubCalcContext ctx;
  // The cancel is requested before the run starts, so the calculation is stopped from the outset.
  ctx.AbortCalc();
  EXPECT_FALSE(calc_TN_GenMap());
  // The area function reports the stopped calculation and the whole-map function adds its own
  // line, so both levels are checked.
  EXPECT_TRUE(rec.HasError("calc_TN_GenMapArea error\r\n - call to calcman failed"));
  EXPECT_TRUE(rec.HasError("calc_TN_GenMap error\r\n - call to calc_TN_GenMapArea failed"));
  // A partly calculated map is not kept: it is freed, and GenTN stays unset so that the step does
  // not count as done.
  EXPECT_FALSE(tn->IsInit());
  EXPECT_FALSE(group->GetOpFlag("GenTN"));
  EXPECT_FALSE(tn->GetBusyFlag());
  EXPECT_FALSE(hf->GetBusyFlag());
}

TEST_F(NormalsTest, HandBuiltJobThroughTheRunnerByName) {
  InitHF(*hf, 20, 20, [](int x, int) { return float(x); });
  // The test relies on a fresh map reading as (0, 0, 0), which is how pixels outside the tile are
  // recognised below.
  ASSERT_TRUE(tn->InitMap(20, 20, MAPTYPE_TN, 1.0f, false));
  // The job writes one colour per tile into this grid, so a single cell is enough for a single
  // tile.
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(1, 1, MAPTYPE_RGB, 1.0f, false));
  CTileJob job;
  ASSERT_EQ(job.Begin("calc.TN.GenTile"), ETileJobBuild::kOk);
  job.Counters().progMax = 1;
  // The rectangle includes both corners: columns 0 to 9 and rows 0 to 4. The lambda fills the
  // tile's own parameters and returns false at the first one that can't be set.
  ASSERT_TRUE(job.AddTile({0, 0, 9, 4}, &grid, [&](CVarList& info) {
    return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", tn) &&
           info.SetValueA<int32_t>("params.AM_in_HF", 1) && info.SetValueA<int32_t>("params.TN_in_HF", 1) &&
           info.SetValueA<bool>("params.BumpMapFlag", false);
  }));
  CVar rval;
  rval.Create(VarID_bool, "rval");
  // The job's arguments are handed to the registered runner by name, so this covers the registry
  // path that job.Run() in the other tests doesn't name.
  ASSERT_TRUE(CQevRegistry::CallByName("threadman.RunTiles", &job.Args(), &rval));
  EXPECT_TRUE(*rval.As<bool>());
  Expect(TN(tn, 0, 0), -90, 0, 90, "in");
  Expect(TN(tn, 9, 4), -90, 0, 90, "in");
  // This pixel and the next lie one step beyond the tile's right and lower sides, so a bound that
  // is off by one would show.
  Expect(TN(tn, 10, 4), 0, 0, 0, "out");
  Expect(TN(tn, 2, 5), 0, 0, 0, "out");
  // The one cell's colour: mean of (x + 128, y + 128, z + 128) over its
  // samples (x and y multiples of 10): pixel (0, 0) only.
  uint8_t px[3] = {};
  ASSERT_TRUE(grid.GetPixel(0, 0, px));
  // The sample is (-90, 0, 90), so the first channel is -90 + 128 = 38 and the third 90 + 128 =
  // 218.
  EXPECT_EQ(px[0], 38);
  EXPECT_EQ(px[2], 218);
}

TEST_F(NormalsTest, TileWithoutItsParametersFails) {
  InitHF(*hf, 8, 8, [](int, int) { return 0.0f; });
  ASSERT_TRUE(tn->InitMap(8, 8, MAPTYPE_TN, 1.0f, false));
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(1, 1, MAPTYPE_RGB, 1.0f, false));
  CTileJob job;
  ASSERT_EQ(job.Begin("calc.TN.GenTile"), ETileJobBuild::kOk);
  ASSERT_TRUE(job.AddTile({0, 0, 7, 7}, &grid, [&](CVarList& info) {
    // The ratio TN_in_HF is left out on purpose; everything before it is present, so the error
    // names that key.
    return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", tn) &&
           info.SetValueA<int32_t>("params.AM_in_HF", 1);
  }));
  // The failure inside the tile function has to come back through the job as a false result.
  EXPECT_FALSE(job.Run());
  EXPECT_TRUE(rec.HasError("qevfunc_calc_TN_GenTile error\r\n - cannot retrieve params.TN_in_HF"));
}

// A mosaic normals map of 8-pixel tiles gives the flat map's pixels, also
// for a request off the tile grid.
TEST_F(NormalsTest, MosaicEqualsFlat) {
  // The heights jump irregularly, so a pixel written to the wrong place or tile would hardly
  // match.
  InitHF(*hf, 20, 20, [](int x, int y) { return float((x * 37 + y * 11) % 23) + 0.5f * x; });
  // The project's flat map is the reference and has to be calculated from the same heightfield
  // first.
  ASSERT_TRUE(calc_TN_GenMap());
  // The format must be registered before the mosaic is made, because InitMosaic is handed the
  // result of looking it up.
  ASSERT_NE(fmt.AddFormat("TN", MAPTYPE_TN, "tnz"), nullptr);
  CMapWrap mosaic;
  const std::string master = Dir("tnmos") + "/tn.mmf";
  ASSERT_TRUE(mosaic.InitMosaic(20, 20, 8, MAPTYPE_TN, "TN", master.c_str(), GetFormatByExt("TN", MAPTYPE_TN, "tnz"),
                                1.0f, false, false));
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(3, 3, MAPTYPE_RGB, 1.0f, false));
  CTileJob job;
  ASSERT_EQ(job.Begin("calc.TN.GenTile"), ETileJobBuild::kOk);
  job.Counters().progMax = 9;
  const auto tiles = CutTiles(TileSideFor(mosaic), 3, 2, 17, 15);
  // The tiles start at the request's corner and not at multiples of 8. The first one, columns 3 to
  // 10 and rows 2 to 9, therefore reaches into four tiles of the mosaic.
  ASSERT_EQ(tiles.front(), (STileRect{3, 2, 10, 9}));
  for (const STileRect& r : tiles)
    ASSERT_TRUE(job.AddTile(r, &grid, [&](CVarList& info) {
      return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", &mosaic) &&
             info.SetValueA<int32_t>("params.AM_in_HF", 1) && info.SetValueA<int32_t>("params.TN_in_HF", 1) &&
             info.SetValueA<bool>("params.BumpMapFlag", false);
    }));
  ASSERT_TRUE(job.Run());
  // Only the requested rectangle is compared, since the job leaves the rest of the mosaic
  // unwritten.
  for (int y = 2; y <= 15; ++y)
    for (int x = 3; x <= 17; ++x) {
      const STNpxl a = TN(tn, x, y), b = TN(&mosaic, x, y);
      ASSERT_TRUE(SameNormal(a, b)) << x << "," << y;
    }
}

// A request reaching outside the map is cut to it; the map stays.
TEST_F(NormalsTest, AreaOutsideTheMapIsCutToIt) {
  InitHF(*hf, 12, 10, [](int, int) { return 1.0f; });
  ASSERT_TRUE(calc_TN_GenMap());
  InitHF(*hf, 12, 10, [](int x, int) { return float(x); });
  // On the 12 x 10 map this request is reduced to columns 0 to 11 and rows 8 to 9.
  ASSERT_TRUE(calc_TN_GenMapArea(-5, 8, 100, 100));
  Expect(TN(tn, 11, 9), -90, 0, 90, "cut rectangle");
  // Row 7 lies just above the cut rectangle and has to keep the level normal of the first run.
  Expect(TN(tn, 11, 7), 0, 0, 127, "outside the request");
  // Nothing remains of a request that lies wholly outside, so the call fails, but the existing map
  // must not be freed for it.
  EXPECT_FALSE(calc_TN_GenMapArea(20, 20, 30, 30));
  EXPECT_TRUE(tn->IsInitAs(MAPTYPE_TN));
}

// A tile given an attributes mosaic and a tangent mosaic with bump mapping
// and tangents asked for: both are locked for the tile and released after,
// the tangent map is never written and the normals are the plain ones.
TEST_F(NormalsTest, AttributesAndTangentMapsAreLockedButLeftAlone) {
  InitHF(*hf, 20, 20, [](int x, int y) { return float((x * 13 + y * 7) % 17); });
  // The project's map, made without attributes or tangents, supplies the plain normals that the
  // job's output is compared with.
  ASSERT_TRUE(calc_TN_GenMap());
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_TN, "tnz"), nullptr);
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_AM, "amz"), nullptr);
  CMapWrap out, am, tangent;
  ASSERT_TRUE(out.InitMap(20, 20, MAPTYPE_TN, 1.0f, false));
  ASSERT_TRUE(am.InitMosaic(20, 20, 8, MAPTYPE_AM, "AM", (Dir("am") + "/am.mmf").c_str(),
                            GetDefaultFormat(nullptr, MAPTYPE_AM), 1.0f, false, false));
  ASSERT_TRUE(tangent.InitMosaic(20, 20, 8, MAPTYPE_TN, "TangentTN", (Dir("tan") + "/tan.mmf").c_str(),
                                 GetDefaultFormat(nullptr, MAPTYPE_TN), 1.0f, false, false));
  // Every pixel of the tangent map gets this marker, so that a single write by the job would be
  // seen.
  const STNpxl marker{11, 22, 33};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_TRUE(tangent.SetPixel(x, y, &marker));
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(3, 3, MAPTYPE_RGB, 1.0f, false));
  CTileJob job;
  ASSERT_EQ(job.Begin("calc.TN.GenTile"), ETileJobBuild::kOk);
  job.Counters().progMax = 9;
  // Tiles of side 8 starting at (3, 2) cross the tile borders of both mosaics, so each job tile
  // can need several locks at once.
  for (const STileRect& r : CutTiles(8, 3, 2, 17, 15))
    ASSERT_TRUE(job.AddTile(r, &grid, [&](CVarList& info) {
      return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", &out) && AttachMap(info, "maps.pAM", &am) &&
             AttachMap(info, "maps.pTangentTN", &tangent) && info.SetValueA<int32_t>("params.AM_in_HF", 1) &&
             info.SetValueA<int32_t>("params.TN_in_HF", 1) && info.SetValueA<bool>("params.BumpMapFlag", true) &&
             info.SetValueA<bool>("params.TangentFlag", true);
    }));
  ASSERT_TRUE(job.Run());
  for (int y = 2; y <= 15; ++y)
    for (int x = 3; x <= 17; ++x) {
      const STNpxl a = TN(tn, x, y), b = TN(&out, x, y), t = TN(&tangent, x, y);
      ASSERT_TRUE(SameNormal(a, b)) << x << "," << y;
      ASSERT_EQ(t.x, 11) << x << "," << y;
      ASSERT_EQ(t.z, 33) << x << "," << y;
    }
  // Every tile of both mosaics is checked, because a lock left behind on any one of them would
  // mean an unbalanced release.
  for (CMapWrap* m : {&am, &tangent}) {
    CMosaicMap* mosaic = nullptr;
    ASSERT_TRUE(m->GetMosaicMap(&mosaic));
    for (int ty = 0; ty < m->GetMosaicTilesY(); ++ty)
      for (int tx = 0; tx < m->GetMosaicTilesX(); ++tx) EXPECT_EQ(mosaic->GetTileLockCount(tx, ty), 0);
    // The lock counts are read first, while the tiles are still there; only then are the tiles
    // dropped and the map freed.
    m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
}

// The whole map gives calc_TN_GenPixel's normal in every pixel, edges and
// corners included, flat or wrapping, at a scale other than 1.
TEST_F(NormalsTest, MapEqualsThePixelFunctionEverywhere) {
  // The wrap changes how the border pixels get their differences, so both kinds of heightfield are
  // needed to cover the edges.
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapping" : "not wrapping");
    InitHF(
        *hf, 23, 17, [](int x, int y) { return float((x * 29 + y * 13) % 31) * 0.7f - float(y); }, wrap, 3.5f);
    ASSERT_TRUE(calc_TN_GenMap());
    // The sides 23 and 17 are not multiples of the tile side, so the last tiles of each row and
    // column are cut short and are compared as well.
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) {
        const STNpxl a = Pixel(x, y), b = TN(tn, x, y);
        ASSERT_TRUE(SameNormal(a, b)) << x << "," << y;
      }
  }
}

// The normals map of a small hilly fixture pinned by checksums, flat and
// wrapping, so that work on the pixel path keeps every byte.
TEST_F(NormalsTest, PixelsOfAFixtureArePinned) {
  // Smooth hills are mixed with a slope and a small jagged pattern, so that both gentle and steep
  // normals enter the checksum.
  auto hills = [](int x, int y) {
    return 18.0f * std::sin(x * 0.29f) * std::cos(y * 0.21f) + 0.5f * x + 3.0f * float((x * 7 + y * 3) % 5);
  };
  const struct {
    bool wrap;
    uint64_t sum;
  } cases[] = {{false, 11778271690662555909ull}, {true, 7759961550244305184ull}};
  // The wrap only alters the pixels at the border, yet that is enough to need a sum of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wrap ? "wrapping" : "not wrapping");
    InitHF(*hf, 61, 47, hills, c.wrap, 1.5f);
    ASSERT_TRUE(calc_TN_GenMap());
    // The hash starts again for each case, so the two sums do not depend on each other or on their
    // order.
    uint64_t h = kFnvBasis;
    for (int y = 0; y < tn->GetHeight(); ++y)
      for (int x = 0; x < tn->GetWidth(); ++x) {
        const STNpxl px = TN(tn, x, y);
        // Each pixel's bytes are chained onto the hash so far, row by row. The reading order is
        // therefore part of the pinned value: walking by columns would give another sum for the
        // same map.
        h = Fnv1a(h, &px, sizeof px);
      }
    // A change of a single byte in any pixel shows here. When this fails after work meant only to
    // gain speed, MapEqualsThePixelFunctionEverywhere helps to tell whether the map or the pixel
    // function moved.
    EXPECT_EQ(h, c.sum);
  }
}

}  // namespace
}  // namespace vorn
