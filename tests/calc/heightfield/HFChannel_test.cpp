// Channel erosion: a drop's path and deltas on a plane, level counts from
// the level mask and the design map, the mask sizes, and the refusals.
#include "calc/heightfield/HFChannel.h"

#include "calc/heightfield/HFTestUtil.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"

namespace vorn {
namespace {

float Hills(int x, int y) { return 20.0f * float((x * 13 + y * 7) % 11) + 3.0f * float(x % 5); }

class HFChannelTest : public HFTest {
 protected:
  // One drop from cell (2, 5) of single-pixel cells on a plane falling 2
  // per pixel along +x.
  void OneDrop(bool blurDir, CMapWrap& delta, CMapWrap& result) {
    CMapWrap hf, mask;
    Flat(hf, 10, 10, [](int x, int) { return -2.0f * float(x); });
    Bytes(result, 10, 10, 1.0f, [](int, int) { return uint8_t(0); });
    Bytes(mask, 10, 10, 1.0f, [](int, int) { return uint8_t(1); });
    ASSERT_TRUE(delta.InitMap(10, 10, MAPTYPE_HF, 1.0f, false));
    ASSERT_EQ(calc_HF_CalcChannelOverlay(&hf, &delta, &result, &mask, 2, 2, 5, 5, 0, 3, 0.5f, 0.9f, blurDir), 0);
  }
};

TEST_F(HFChannelTest, DropFollowsTheFirstOfTheLowestNeighbours) {
  CMapWrap delta, result;
  OneDrop(false, delta, result);
  // (2,5) -> (3,4) -> (4,3) -> (5,2): -1 where it leaves, +0.5 where it arrives.
  EXPECT_EQ(At(delta, 2, 5), -1.0f);
  EXPECT_EQ(At(delta, 3, 4), -0.5f);
  EXPECT_EQ(At(delta, 4, 3), -0.5f);
  EXPECT_EQ(At(delta, 5, 2), 0.5f);
  EXPECT_EQ(At(delta, 3, 5), 0.0f);
  for (auto [x, y] : {std::pair{3, 4}, {4, 3}, {5, 2}}) EXPECT_EQ(ByteAt(result, x, y), 2);
  EXPECT_EQ(ByteAt(result, 2, 5), 0);
}

TEST_F(HFChannelTest, BlurDirAlternatesTheDirection) {
  CMapWrap delta, result;
  OneDrop(true, delta, result);
  // (2,5) -> (3,4) -> (4,4) -> (5,3)
  EXPECT_EQ(At(delta, 2, 5), -1.0f);
  EXPECT_EQ(At(delta, 3, 4), -0.5f);
  EXPECT_EQ(At(delta, 4, 4), -0.5f);
  EXPECT_EQ(At(delta, 5, 3), 0.5f);
  EXPECT_EQ(At(delta, 4, 3), 0.0f);
}

TEST_F(HFChannelTest, DropInAPitErodesHalfTheRise) {
  CMapWrap hf, delta, result, mask;
  Flat(hf, 5, 5, [](int x, int y) { return x == 2 && y == 2 ? 0.0f : float(4 + x + y); });
  Bytes(result, 5, 5, 1.0f, [](int, int) { return uint8_t(0); });
  Bytes(mask, 5, 5, 1.0f, [](int, int) { return uint8_t(1); });
  ASSERT_TRUE(delta.InitMap(5, 5, MAPTYPE_HF, 1.0f, false));
  ASSERT_EQ(calc_HF_CalcChannelOverlay(&hf, &delta, &result, &mask, 2, 2, 2, 2, 0, 1, 0.5f, 0, false), 0);
  // The lowest neighbour (1,1) at 6: half the rise, times DeltaHF.
  EXPECT_EQ(At(delta, 2, 2), -1.5f);
  EXPECT_EQ(At(delta, 1, 1), 0.75f);
}

TEST_F(HFChannelTest, OverlayChecks) {
  CMapWrap hf, delta, result, mask, wrongResult;
  Flat(hf, 10, 10, Hills);
  Bytes(result, 2, 2, 5.0f, [](int, int) { return uint8_t(0); });
  Bytes(wrongResult, 3, 2, 5.0f, [](int, int) { return uint8_t(0); });
  Bytes(mask, 2, 2, 5.0f, [](int, int) { return uint8_t(1); });
  CReportCapture rep;
  EXPECT_EQ(calc_HF_CalcChannelOverlay(&hf, &delta, nullptr, &mask, 0, 9, 0, 9, 0, 3, 0.5f, 0, false), -1);
  EXPECT_EQ(calc_HF_CalcChannelOverlay(&hf, &delta, &wrongResult, &mask, 0, 9, 0, 9, 0, 3, 0.5f, 0, false), -1);
  // An uninitialised delta map is made flat, with the warning.
  EXPECT_EQ(calc_HF_CalcChannelOverlay(&hf, &delta, &result, &mask, 9, 0, 9, 0, 0, 3, 0.5f, 0, false), 0);
  EXPECT_TRUE(delta.IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_CalcChannelOverlay error\r\n - NULL pointer to result map",
                                "calc_HF_CalcChannelOverlay error\r\n - result map is incorrect size\r\n>> 3 x 2 "
                                "instead of 2 x 2",
                                "calc_HF_CalcChannelOverlay warning\r\n - delta map should be initialsied as mosaic"}));
}

TEST_F(HFChannelTest, AllZeroLevelMaskChangesNothing) {
  CMapWrap hf, mask;
  Flat(hf, 64, 64, Hills);
  const std::vector<float> before = Pixels(hf);
  Bytes(mask, 2, 2, 32.0f, [](int, int) { return uint8_t(0); });
  ASSERT_TRUE(calc_HF_ErodeChannelEx(&hf, &mask, 1, 10, 0.5f, 0, false, false));
  EXPECT_EQ(Pixels(hf), before);
  EXPECT_FALSE(hf.GetBusyFlag() || mask.GetBusyFlag());
}

// Value 3 in one cell runs three levels over it and the cells left of it,
// above it and above-left (the 2 x 2 test); the mask ends all zero.
TEST_F(HFChannelTest, LevelsFromTheTwoByTwoTestAndTheMaskCountsDown) {
  CMapWrap hf, mask, ref;
  Flat(hf, 128, 128, Hills);
  Flat(ref, 128, 128, Hills);
  Bytes(mask, 4, 4, 32.0f, [](int x, int y) { return uint8_t(x == 2 && y == 2 ? 3 : 0); });
  CStubCalcContext ctx;
  ASSERT_TRUE(calc_HF_ErodeChannelEx(&hf, &mask, 1, 6, 0.3f, 0, false, true));
  EXPECT_EQ(ctx.GetProgressMax(), 16 * 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ByteAt(mask, x, y), 0);
  // Far cells: untouched.
  for (int y = 100; y < 128; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(At(hf, x, y), At(ref, x, y));
  EXPECT_NE(Pixels(hf), Pixels(ref));
}

TEST_F(HFChannelTest, UniformLevelsUseMasksOf32PixelCells) {
  CMapWrap hf;
  Flat(hf, 1000, 1000, nullptr);
  CStubCalcContext ctx;
  // Drops of no step: nothing moves, but the mask's cells show in the total.
  ASSERT_TRUE(calc_HF_ErodeChannel(&hf, 1, 0, 0, 0.5f, 0, false, true));
  EXPECT_EQ(ctx.GetProgressMax(), 32 * 32);
  ASSERT_TRUE(calc_HF_ErodeChannel(&hf, 256 + 2, 0, 0, 0.5f, 0, false, true));  // low 8 bits: 2 levels
  EXPECT_EQ(ctx.GetProgressMax(), 32 * 32 * 2);
}

// ChannelPass: levels are the low 8 bits of LevelMultiplier x (erosion +
// LevelOffset); 2 x 200 = 400 runs 144 levels.
TEST_F(HFChannelTest, ChannelPassLevelsKeepTheirLowEightBits) {
  struct Case {
    int erosion, multiplier, offset;
    int64_t levels;
  };
  for (const Case& c : {Case{200, 2, 0, 144}, Case{0, 1, 0, 0}, Case{3, 5, -3, 0}, Case{2, 3, 1, 9}}) {
    SCOPED_TRACE(testing::Message() << c.erosion << " " << c.multiplier << " " << c.offset);
    CMapWrap hf, dm;
    Flat(hf, 8, 8, Hills);
    ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
    for (int i = 0; i < 4; ++i) {
      DMpxl px{};
      px.Erosion = uint8_t(c.erosion);
      ASSERT_TRUE(dm.SetPixelByIndex(i, &px));
    }
    CStubCalcContext ctx;
    ASSERT_TRUE(calc_HF_ChannelPass(&hf, &dm, c.multiplier, c.offset, 0, 2, 0.2f, 0, false));
    EXPECT_EQ(ctx.GetProgressMax(), 4 * c.levels);
  }
}

TEST_F(HFChannelTest, Refusals) {
  CMapWrap hf, dm, wide, mask, half;
  Flat(hf, 16, 16, Hills);
  ASSERT_TRUE(dm.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
  ASSERT_TRUE(wide.InitMap(32, 2, MAPTYPE_DM, 1.0f, false));
  Bytes(half, 32, 32, 0.5f, [](int, int) { return uint8_t(1); });
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_ChannelPass(&hf, &wide, 1, 0, 0, 2, 0.2f, 0, false));  // mend: no division by 0
  EXPECT_FALSE(calc_HF_ErodeChannelEx(&hf, &half, 0, 2, 0.2f, 0, false, false));
  EXPECT_FALSE(calc_HF_ErodeChannelEx(&dm, &half, 0, 2, 0.2f, 0, false, false));
  EXPECT_FALSE(calc_HF_ErodeChannel(nullptr, 1, 0, 2, 0.2f, 0, false, false));
  ASSERT_TRUE(hf.SetBusyFlag(true));
  Bytes(mask, 1, 1, 16.0f, [](int, int) { return uint8_t(1); });
  EXPECT_FALSE(calc_HF_ErodeChannelEx(&hf, &mask, 0, 2, 0.2f, 0, false, false));
  EXPECT_TRUE(hf.GetBusyFlag());
  EXPECT_FALSE(mask.GetBusyFlag());
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ChannelPass error\r\n - design map is wider than the heightfield",
                                "calc_HF_ErodeChannelEx error\r\n - mask map's horizontal scale is below 1 pixel",
                                "calc_HF_ErodeChannelEx error\r\n - heightfield not initialised",
                                "calc_HF_ErodeChannel error\r\n - heightfield handle is NULL",
                                "calc_HF_ErodeChannelEx error\r\n - Heightfield is busy"}));
}

// A level mask that is not the cell grid fails at the first cell's drops.
TEST_F(HFChannelTest, MaskOfAnotherSizeFailsAtTheFirstDrops) {
  CMapWrap hf, mask;
  Flat(hf, 64, 64, Hills);
  Bytes(mask, 3, 3, 32.0f, [](int, int) { return uint8_t(1); });
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_ErodeChannelEx(&hf, &mask, 0, 2, 0.2f, 0, false, false));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_CalcChannelOverlay error\r\n - result map is incorrect size\r\n>> 3 x 3 "
                                "instead of 2 x 2",
                                "calc_HF_ErodeChannelEx error\r\n - calc_HF_CalcChannelOverlay failed"}));
}

TEST_F(HFChannelTest, AbortFailsTheCurrentCellsDrops) {
  CMapWrap hf, mask;
  Flat(hf, 64, 64, Hills);
  Bytes(mask, 2, 2, 32.0f, [](int, int) { return uint8_t(2); });
  CStubCalcContext ctx;
  ctx.AbortCalc();
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_ErodeChannelEx(&hf, &mask, 0, 2, 0.2f, 0, false, false));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ErodeChannelEx error\r\n - calc_HF_CalcChannelOverlay failed"}));
  EXPECT_FALSE(hf.GetBusyFlag() || mask.GetBusyFlag());
}

TEST_F(HFChannelTest, MosaicErodesWithATemporaryDeltaMosaic) {
  CMapWrap flat, tiled, m1, m2;
  Flat(flat, 64, 64, Hills);
  Mosaic(tiled, 64, 64, 32, Hills);
  Bytes(m1, 2, 2, 32.0f, [](int, int) { return uint8_t(2); });
  Bytes(m2, 2, 2, 32.0f, [](int, int) { return uint8_t(2); });
  // The same random drops for both, the drops' tile order forward every
  // level (it flips twice a level), the delta filtered forward: the mosaic
  // erodes exactly as the flat map.
  SeedRand(7);
  ASSERT_TRUE(calc_HF_ErodeChannelEx(&flat, &m1, 1, 5, 0.3f, 0, true, false));
  if (!group->TakeTileOrderFlag()) group->TakeTileOrderFlag();  // clear
  SeedRand(7);
  ASSERT_TRUE(calc_HF_ErodeChannelEx(&tiled, &m2, 1, 5, 0.3f, 0, true, false));
  EXPECT_TRUE(tiled.GetMosaicFlag());
  EXPECT_EQ(Pixels(flat), Pixels(tiled));
  CMapWrap ref;
  Flat(ref, 64, 64, Hills);
  EXPECT_NE(Pixels(flat), Pixels(ref));
}

TEST_F(HFChannelTest, DiscFormChangesOnlyAroundTheDisc) {
  CMapWrap hf, ref;
  Flat(hf, 64, 64, Hills);
  Flat(ref, 64, 64, Hills);
  ASSERT_TRUE(ErodeChannelAreaRad(&hf, 32, 32, 6, 3, 0, 4, 0.5f, 0, false));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::abs(x - 32) > 6 + 4 + 1 || std::abs(y - 32) > 6 + 4 + 1) {
        ASSERT_EQ(At(hf, x, y), At(ref, x, y)) << x << "," << y;
      }
  EXPECT_NE(Pixels(hf), Pixels(ref));
}

// The brush walks its area by spans: across tile seams and over the edge of
// a wrapping map it erodes a mosaic like its flat twin.
TEST_F(HFChannelTest, DiscFormOnAMosaicAndOverAWrappingEdge) {
  struct Case {
    int x, y;
    bool wrap;
  };
  for (const Case& c : {Case{32, 32, false}, Case{3, 60, true}, Case{2, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    CMapWrap flat, tiled;
    Flat(flat, 64, 64, Hills, c.wrap);
    Mosaic(tiled, 64, 64, 16, Hills, c.wrap);
    SeedRand(3);
    ASSERT_TRUE(ErodeChannelAreaRad(&flat, c.x, c.y, 6, 3, 0, 4, 0.5f, 0, false));
    SeedRand(3);
    ASSERT_TRUE(ErodeChannelAreaRad(&tiled, c.x, c.y, 6, 3, 0, 4, 0.5f, 0, false));
    EXPECT_EQ(Pixels(flat), Pixels(tiled));
    if (c.wrap) {
      CMapWrap ref;
      Flat(ref, 64, 64, Hills, true);
      EXPECT_NE(At(flat, 63, 63), At(ref, 63, 63));  // the overhang lands at the far corner
    }
  }
}

}  // namespace
}  // namespace vorn
