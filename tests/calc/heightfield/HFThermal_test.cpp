// Thermal erosion: one move by the rule, the threshold, the level count of
// the thermal pass (low 8 bits), and the refusals.
#include "calc/heightfield/HFThermal.h"

#include "calc/heightfield/HFTestUtil.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"

namespace vorn {
namespace {

class HFThermalTest : public HFTest {
 protected:
  void Design(CMapWrap& dm, int w, int h, const std::function<uint8_t(int, int)>& erosion) {
    ASSERT_TRUE(dm.InitMap(w, h, MAPTYPE_DM, 1.0f, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        DMpxl px{};
        px.Erosion = erosion(x, y);
        ASSERT_TRUE(dm.SetPixel(x, y, &px));
      }
  }
};

// A spike of 10 on flat ground: the steepest drop is the first axis
// neighbour (diagonals count 10 / sqrt 2); half the excess times the loss
// fraction moves there.
TEST_F(HFThermalTest, SpikeMovesHalfItsExcessToTheFirstSteepestNeighbour) {
  CMapWrap hf;
  Flat(hf, 12, 12, [](int x, int y) { return x == 5 && y == 5 ? 10.0f : 0.0f; });
  ASSERT_TRUE(calc_HF_ErodeThermal(&hf, 1, 3, 1.0f, 0.0f, false));
  EXPECT_EQ(At(hf, 5, 5), 5.0f);
  EXPECT_EQ(At(hf, 5, 4), 5.0f);
  float sum = 0;
  for (float v : Pixels(hf)) sum += v;
  EXPECT_EQ(sum, 10.0f);
  EXPECT_TRUE(Modified(hf));
}

// A path leaves the first neighbour downhill, never straight on and never
// back, and drops the material at its end.
TEST_F(HFThermalTest, MaterialSettlesAtTheEndOfThePath) {
  CMapWrap hf;
  // A bowl falling towards (8, 2) on the right; the spike at (2, 2).
  Flat(hf, 12, 6, [](int x, int y) { return x == 2 && y == 2 ? 30.0f : -float(x) - 0.25f * float(y % 3); });
  const float before = At(hf, 2, 2);
  ASSERT_TRUE(calc_HF_ErodeThermal(&hf, 1, 2, 1.0f, 0.0f, false));
  EXPECT_LT(At(hf, 2, 2), before);
  float sum = 0;
  CMapWrap ref;
  Flat(ref, 12, 6, [](int x, int y) { return x == 2 && y == 2 ? 30.0f : -float(x) - 0.25f * float(y % 3); });
  for (size_t i = 0; i < Pixels(hf).size(); ++i) sum += Pixels(hf)[i] - Pixels(ref)[i];
  EXPECT_NEAR(sum, 0.0f, 1e-3f);  // moved, not lost
}

TEST_F(HFThermalTest, SlopeAtTheThresholdMovesNothing) {
  for (float threshold : {1.0f, 0.5f}) {
    SCOPED_TRACE(threshold);
    CMapWrap hf, ref;
    Flat(hf, 16, 16, [](int x, int) { return float(x); });
    Flat(ref, 16, 16, [](int x, int) { return float(x); });
    ASSERT_TRUE(calc_HF_ErodeThermal(&hf, 2, 3, 0.5f, threshold, false));
    if (threshold == 1.0f) {
      EXPECT_EQ(Pixels(hf), Pixels(ref));
    } else {
      EXPECT_NE(Pixels(hf), Pixels(ref));
    }
  }
}

TEST_F(HFThermalTest, ZeroMaskLeavesTheMapAloneAndUnmarked) {
  CMapWrap hf, mask;
  Flat(hf, 16, 16, [](int x, int y) { return float(x * y); });
  Bytes(mask, 2, 2, 8.0f, [](int, int) { return uint8_t(0); });
  const std::vector<float> before = Pixels(hf);
  ASSERT_TRUE(calc_HF_ErodeThermal(&hf, &mask, 3, 0.5f, 0.1f, true));
  EXPECT_EQ(Pixels(hf), before);
  EXPECT_FALSE(Modified(hf));
  EXPECT_FALSE(hf.GetBusyFlag());
}

// The thermal pass's mask: the low 8 bits of (erosion - offset) x
// multiplier where that is above 0; the levels show in the progress total
// (one unit per cell and level).
TEST_F(HFThermalTest, ThermalPassLevels) {
  struct Case {
    uint8_t a, b;
    int multiplier, offset;
    int64_t levels;
  };
  const Case cases[] = {{0, 3, 5, 0, 15}, {64, 64, 4, 0, 0}, {255, 255, 1, -2, 1}, {3, 2, 5, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << "," << int(c.b) << " x" << c.multiplier << " -" << c.offset);
    CMapWrap hf, dm;
    Flat(hf, 16, 16, [](int x, int y) { return float((x * 7 + y * 3) % 5) * 4.0f; });
    Design(dm, 2, 2, [&](int x, int) { return x ? c.b : c.a; });
    CStubCalcContext ctx;
    const std::vector<float> before = Pixels(hf);
    ASSERT_TRUE(calc_HF_ThermalPass(&hf, &dm, c.multiplier, c.offset, 2, 0.5f, 0.1f));
    EXPECT_EQ(ctx.GetProgressMax(), c.levels * 4);
    if (c.levels == 0) {
      EXPECT_EQ(Pixels(hf), before);
    }
  }
}

// Flat terrain moves nothing: the first level ends the erosion.
TEST_F(HFThermalTest, FlatTerrainEndsAfterTheFirstLevel) {
  CMapWrap hf;
  Flat(hf, 16, 16, [](int, int) { return 3.0f; });
  CStubCalcContext ctx;
  ASSERT_TRUE(calc_HF_ErodeThermal(&hf, 9, 3, 0.5f, 0.0f, true));
  EXPECT_EQ(ctx.GetProgressMax(), 9);
  EXPECT_EQ(ctx.GetCalcTitle(), "Thermal erosion (level 1 of 9)");  // never level 2
}

TEST_F(HFThermalTest, Refusals) {
  CMapWrap hf, dm, mask, half;
  Flat(hf, 16, 16, [](int x, int) { return float(x); });
  Design(dm, 32, 2, [](int, int) { return uint8_t(1); });
  Bytes(half, 32, 32, 0.5f, [](int, int) { return uint8_t(1); });
  Bytes(mask, 1, 1, 16.0f, [](int, int) { return uint8_t(1); });
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_ThermalPass(&hf, &dm, 1, 0, 2, 0.5f, 0.1f));  // mend: no division by 0
  EXPECT_FALSE(calc_HF_ErodeThermal(&hf, &half, 2, 0.5f, 0.1f, false));
  EXPECT_FALSE(calc_HF_ErodeThermal(&hf, nullptr, 2, 0.5f, 0.1f, false));
  EXPECT_FALSE(calc_HF_ErodeThermal(&dm, &mask, 2, 0.5f, 0.1f, false));
  EXPECT_FALSE(calc_HF_ErodeThermal(nullptr, 1, 2, 0.5f, 0.1f, false));
  ASSERT_TRUE(hf.SetBusyFlag(true));
  EXPECT_FALSE(calc_HF_ErodeThermal(&hf, &mask, 2, 0.5f, 0.1f, false));
  EXPECT_TRUE(hf.GetBusyFlag());
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ThermalPass error\r\n - design map is wider than the heightfield",
                                "calc_HF_ErodeThermal error\r\n - mask map's horizontal scale is below 1 pixel",
                                "calc_HF_ErodeThermal error\n - NULL pointer to mask map",
                                "calc_HF_ErodeThermal error\n - heightfield argument isn't initialised",
                                "calc_HF_ErodeThermal error\r\n - heightfield handle is NULL",
                                "calc_HF_ErodeThermal error\r\n - Heightfield is busy"}));
}

TEST_F(HFThermalTest, AbortEndsWithTheClosingMessage) {
  CMapWrap hf;
  Flat(hf, 64, 64, [](int x, int y) { return float((x * 13 + y * 7) % 17) * 3.0f; });
  CStubCalcContext ctx;
  ctx.AbortCalc();
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_ErodeThermal(&hf, 3, 2, 0.5f, 0.1f, false));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ErodeThermal error\r\n - calculation terminated following errors"}));
  EXPECT_FALSE(hf.GetBusyFlag());
}

TEST_F(HFThermalTest, MosaicErodesLikeItsFlatTwinWhenTheTilesGoForward) {
  auto f = [](int x, int y) { return float((x * 13 + y * 7) % 17) * 3.0f; };
  CMapWrap flat, tiled;
  Flat(flat, 64, 64, f);
  Mosaic(tiled, 64, 64, 32, f);
  ASSERT_TRUE(calc_HF_ErodeThermal(&flat, 1, 3, 0.5f, 0.2f, false));
  if (!group->TakeTileOrderFlag()) group->TakeTileOrderFlag();  // clear: forward
  ASSERT_TRUE(calc_HF_ErodeThermal(&tiled, 1, 3, 0.5f, 0.2f, false));
  EXPECT_EQ(Pixels(flat), Pixels(tiled));
}

// Maps that the tiles do not divide, with and without wrap: the walks read
// a mosaic from the tile in hand across partial edge tiles and wrapped
// neighbours as the flat twin reads its array.
TEST_F(HFThermalTest, PartialTilesAndWrapErodeLikeTheFlatTwin) {
  const struct {
    int w, h;
    bool wrap;
  } rows[] = {{70, 50, false}, {70, 50, true}, {33, 97, true}};
  auto f = [](int x, int y) { return float((x * 29 + y * 11) % 23) * 4.0f; };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.w << " x " << row.h << " wrap " << row.wrap);
    CMapWrap flat, tiled;
    Flat(flat, row.w, row.h, f, row.wrap);
    Mosaic(tiled, row.w, row.h, 32, f, row.wrap);
    ASSERT_TRUE(calc_HF_ErodeThermal(&flat, 1, 3, 0.5f, 0.2f, false));
    if (!group->TakeTileOrderFlag()) group->TakeTileOrderFlag();  // clear: forward
    ASSERT_TRUE(calc_HF_ErodeThermal(&tiled, 1, 3, 0.5f, 0.2f, false));
    const std::vector<float> a = Pixels(flat), b = Pixels(tiled);
    EXPECT_EQ(a, b);
    CMapWrap ref;
    Flat(ref, row.w, row.h, f, row.wrap);
    EXPECT_NE(a, Pixels(ref));  // something eroded
  }
}

}  // namespace
}  // namespace vorn
