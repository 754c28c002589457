// Perlin fields: cells and the progress grid, the amplitude, the key, a
// mosaic like its flat twin, and the bomb's disc across a wrapping seam.
#include "calc/heightfield/HFPerlin.h"

#include "calc/heightfield/HFTestUtil.h"
#include "project/PerlinGen.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"

namespace vorn {
namespace {

class HFPerlinTest : public HFTest {};

TEST_F(HFPerlinTest, CellSizeKeepsTheGridWithin128) {
  struct Case {
    int w, h, cell;
  };
  for (const Case& c : {Case{4096, 4096, 32}, Case{8192, 4096, 64}, Case{100, 100, 32}, Case{4097, 10, 64}}) {
    EXPECT_EQ(PerlinCellSize(c.w, c.h), c.cell) << c.w << "x" << c.h;
  }
  CMapWrap m;
  Flat(m, 100, 100, nullptr);
  CStubCalcContext ctx;
  ASSERT_TRUE(calc_HF_Perlin(&m, 1.0f, 3, 0.5f, 10, 20, 5, true));
  EXPECT_EQ(ctx.GetProgressMax(), 16);  // 4 x 4 cells, the last ones partly outside
  CMapWrap* grid = nullptr;
  ASSERT_TRUE(group->TakeProgressGridMap(&grid));
  EXPECT_EQ(grid->GetWidth(), 4);
  EXPECT_EQ(grid->GetHeight(), 4);
  for (int i = 0; i < 16; ++i) {
    uint8_t v = 0;
    grid->GetPixelByIndex(i, &v);
    EXPECT_TRUE(v == 0 || (v >= 11 && v <= 30)) << int(v);
  }
  CMapGroup::ReleaseProgressGridMap(grid);
}

// Persistence 1, four octaves: A = AltRange / 4; the field is MeanAlt plus
// the generator's value at every pixel; the map's IsModified flag is left.
TEST_F(HFPerlinTest, FieldIsTheGeneratorAboutTheMean) {
  CMapWrap m;
  Flat(m, 70, 50, nullptr);
  ASSERT_TRUE(m.SetMapFlag(MAPFLAG_IsModified, false));
  ASSERT_TRUE(calc_HF_Perlin(&m, 0.5f, 4, 1.0f, 100, 60, 42, false));
  CPerlinGen gen;
  gen.Init(1.0f / (70.0f * 0.5f), 4, 1.0f, 60.0f / 4.0f, 42);
  for (int y = 0; y < 50; y += 7)
    for (int x = 0; x < 70; x += 3) EXPECT_EQ(At(m, x, y), 100.0f + gen.GetValue(x, y)) << x << "," << y;
  EXPECT_FALSE(Modified(m));
  EXPECT_FALSE(m.GetBusyFlag());
}

TEST_F(HFPerlinTest, KeySelectsThePattern) {
  CMapWrap a, b, c;
  for (CMapWrap* m : {&a, &b, &c}) Flat(*m, 40, 40, nullptr);
  ASSERT_TRUE(calc_HF_Perlin(&a, 1.0f, 3, 0.5f, 0, 10, 7, false));
  ASSERT_TRUE(calc_HF_Perlin(&b, 1.0f, 3, 0.5f, 0, 10, 7, false));
  ASSERT_TRUE(calc_HF_Perlin(&c, 1.0f, 3, 0.5f, 0, 10, 8, false));
  EXPECT_EQ(Pixels(a), Pixels(b));
  EXPECT_NE(Pixels(a), Pixels(c));
}

TEST_F(HFPerlinTest, MosaicGetsTheFieldOfAFlatMapOfItsSize) {
  CMapWrap flat, tiled;
  Flat(flat, 150, 90, nullptr);
  Mosaic(tiled, 150, 90, 64, nullptr);
  ASSERT_TRUE(calc_HF_Perlin(&flat, 0.8f, 5, 0.6f, -5, 30, 3, false));
  ASSERT_TRUE(calc_HF_Perlin(&tiled, 0.8f, 5, 0.6f, -5, 30, 3, true));
  EXPECT_EQ(Pixels(flat), Pixels(tiled));
}

TEST_F(HFPerlinTest, Refusals) {
  CMapWrap m, empty;
  Flat(m, 8, 8, nullptr);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_Perlin(nullptr, 1, 3, 0.5f, 0, 10, 1, false));
  EXPECT_FALSE(calc_HF_Perlin(&empty, 1, 3, 0.5f, 0, 10, 1, false));
  EXPECT_FALSE(calc_HF_Perlin(&m, 1, 0, 0.5f, 0, 10, 1, false));
  EXPECT_FALSE(calc_HF_Perlin(&m, 1, 3, 0.0f, 0, 10, 1, false));
  EXPECT_FALSE(calc_HF_Perlin(&m, 1, 3, 0.5f, 0, -1, 1, false));
  EXPECT_FALSE(calc_HF_PerlinBomb(&m, 1, 1, 2, 0.5f, 3, 0.5f, 10));  // an empty map: no message
  Fill(m, [](int, int) { return 1.0f; });
  EXPECT_FALSE(calc_HF_PerlinBomb(&m, 1, 1, 0, 0.5f, 3, 0.5f, 10));
  ASSERT_TRUE(m.SetBusyFlag(true));
  EXPECT_FALSE(calc_HF_Perlin(&m, 1, 3, 0.5f, 0, 10, 1, false));
  EXPECT_EQ(rep.Errors(),
            Msgs({"calc_HF_Perlin error\r\n - heightfield handle is NULL",
                  "CMapGroup::HF_Perli2n error\r\n - heightfield not initialised",
                  "calc_HF_Perlin error\r\n - invalid nOctaves argument",
                  "calc_HF_Perlin error\r\n - invalid Persistence argument",
                  "calc_HF_Perlin error\r\n - invalid AltRange argument",
                  "calc_HF_PerlinBomb error\r\n - invalid radius", "calc_HF_Perlin error\r\n - heightfield is busy"}));
}

TEST_F(HFPerlinTest, BombOfRadiusOneChangesOnlyItsCentre) {
  CMapWrap m;
  Flat(m, 9, 9, [](int, int) { return 5.0f; });
  ASSERT_TRUE(calc_HF_PerlinBomb(&m, 4, 4, 1, 0.5f, 3, 0.5f, 80));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      if (x != 4 || y != 4) {
        EXPECT_EQ(At(m, x, y), 5.0f) << x << "," << y;
      }
}

// Over the edge of a map that does not wrap only the inside changes; on a
// wrapping map the overhang lands at the opposite edge with the noise of
// the pixels it lands on, so the field runs on across the seam.
TEST_F(HFPerlinTest, BombOverTheEdge) {
  CMapWrap plain, wrapped;
  Flat(plain, 20, 20, [](int, int) { return 1.0f; });
  Flat(
      wrapped, 20, 20, [](int, int) { return 1.0f; }, true);
  ASSERT_TRUE(calc_HF_PerlinBomb(&plain, 1, 10, 5, 0.5f, 3, 0.5f, 40));
  ASSERT_TRUE(calc_HF_PerlinBomb(&wrapped, 1, 10, 5, 0.5f, 3, 0.5f, 40));
  CPerlinGen gen;
  gen.Init(1.0f / (5.0f * 0.5f), 3, 0.5f, 40.0f / 1.75f, 0);
  for (int x : {0, 1, 2, 16, 17, 18, 19}) {
    const bool inDisc = x <= 5;
    const bool overhang = x >= 17;  // 1 - 5 < x - 20
    EXPECT_EQ(At(plain, x, 10), inDisc ? 1.0f + gen.GetValue(x, 10) : 1.0f) << x;
    EXPECT_EQ(At(wrapped, x, 10), (inDisc || overhang) ? 1.0f + gen.GetValue(x, 10) : 1.0f) << x;
  }
}

TEST_F(HFPerlinTest, BombOnAMosaicIsTheBombOnItsFlatTwin) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    CMapWrap flat, tiled;
    Flat(
        flat, 40, 40, [](int x, int y) { return float(x - y); }, wrap);
    Mosaic(
        tiled, 40, 40, 16, [](int x, int y) { return float(x - y); }, wrap);
    for (CMapWrap* m : {&flat, &tiled}) {
      ASSERT_TRUE(calc_HF_PerlinBomb(m, 15, 17, 9, 0.5f, 3, 0.5f, 40));
      ASSERT_TRUE(calc_HF_PerlinBomb(m, 38, 1, 6, 0.5f, 3, 0.5f, 40));
    }
    EXPECT_EQ(Pixels(flat), Pixels(tiled));
  }
}

}  // namespace
}  // namespace vorn
