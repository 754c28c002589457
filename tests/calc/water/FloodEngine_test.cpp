// The pixel rule and the flooding engine: block flood, tiled runner and the
// flood of one water body in its three modes.
#include <gtest/gtest.h>

#include <cstdint>

#include "calc/water/WaterCalc.h"
#include "calc/water/WaterFixture.h"
#include "support/maps/ValueNoiseField.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

using FloodEngineTest = WaterTest;

// One pixel under test at (1, 0) of a 3 x 1 strip.
struct SRuleCase {
  const char* what;
  uint8_t wmType;
  float wmLevel;
  uint8_t testType;
  float testLevel;
  float ground;
  uint8_t newType;
  float level;
  bool test;
  bool seedRule;
  int result;
  uint8_t written;  // the water type (direct) or test type (test) afterwards
};

TEST_F(FloodEngineTest, PixelRuleTable) {
  const SRuleCase cases[] = {
      {"lake on ocean", 10, 0, 0, 0, -5, 30, 1, false, false, -1, 10},
      {"lake on sea shore", 11, 0, 0, 0, -5, 30, 1, false, false, -1, 11},
      {"lake on type 20", 20, 0, 0, 0, -5, 30, 1, false, false, -1, 20},
      {"lake on type 21", 21, 0, 0, 0, -5, 30, 1, false, false, -1, 21},
      {"lake on ocean, test use", 10, 0, 0, 0, -5, 30, 1, true, false, -1, 0},
      {"lake on a test ocean", 0, 0, 10, 0, -5, 30, 1, true, false, -1, 10},
      {"ocean over lower lake", 30, 2, 0, 0, -5, 10, 3, false, false, 1, 10},
      {"ocean on lake at its level", 30, 3, 0, 0, -5, 10, 3, false, false, 0, 30},
      {"ocean under lake level", 30, 4, 0, 0, -5, 10, 3, false, false, 0, 30},
      {"ground above the level", 0, 0, 0, 0, 5, 10, 3, false, false, 1, 11},
      {"ground above, stop on dry", 0, 0, 0, 0, 5, 10, 3, false, true, 0, 0},
      {"type 0 floods nothing", 0, 0, 0, 0, -5, 0, 3, false, false, 0, 0},
      {"unknown type floods nothing", 0, 0, 0, 0, -5, 40, 3, false, false, 0, 0},
      {"test lake over lower test lake", 0, 0, 30, 1, -5, 30, 2, true, false, 1, 30},
      {"test lake on test lake at its level", 0, 0, 30, 2, -5, 30, 2, true, false, 0, 30},
      {"test flood needs the water map too", 30, 5, 0, 0, -5, 30, 2, true, false, 0, 0},
  };
  for (const SRuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    CMapWrap* hf = MakeHF(3, 1, [&](int, int) { return c.ground; });
    MakeWaterMaps();
    SetWater(1, 0, c.wmType, c.wmLevel);
    const AuxWMpxl aux{c.testType, 0, {0, 0}, c.testLevel};
    ASSERT_TRUE(Map("AuxWM")->SetPixel(1, 0, &aux));
    EXPECT_EQ(calc_WM_TestPixelFlood(hf, Map("WM"), Map("AuxWM"), 1, 0, c.newType, c.level, c.test, 7, c.seedRule),
              c.result);
    if (c.test) {
      EXPECT_EQ(TestAt(1, 0).TestType, c.written);
    } else {
      EXPECT_EQ(WaterAt(1, 0).Type, c.written);
      if (c.result == 1) {
        EXPECT_EQ(WaterAt(1, 0).WaterID, 7);
        EXPECT_EQ(TestAt(1, 0).FloodState, c.ground > c.level ? 2 : 1);
      }
    }
  }
}

TEST_F(FloodEngineTest, PixelRuleRefusesNullMapsAndOutsideCoordinates) {
  CMapWrap* hf = MakeHF(3, 1, [](int, int) { return 0.0f; });
  MakeWaterMaps();
  EXPECT_EQ(calc_WM_TestPixelFlood(nullptr, Map("WM"), Map("AuxWM"), 0, 0, 10, 1, false, 0, false), -4);
  EXPECT_EQ(calc_WM_TestPixelFlood(hf, nullptr, Map("AuxWM"), 0, 0, 10, 1, false, 0, false), -4);
  EXPECT_EQ(calc_WM_TestPixelFlood(hf, Map("WM"), nullptr, 0, 0, 10, 1, false, 0, false), -4);
  EXPECT_EQ(calc_WM_TestPixelFlood(hf, Map("WM"), Map("AuxWM"), 5, 0, 10, 1, false, 0, false), 0);
  EXPECT_TRUE(rec.HasError("calc_WM_TestPixelFlood error:\r\n - invalid pHF argument"));
  EXPECT_TRUE(rec.HasError("calc_WM_TestPixelFlood error:\r\n - invalid pTestWM argument"));
}

// A bowl: ground rises with the distance from (cx, cy).
float Bowl(int x, int y, int cx, int cy) { return float((x - cx) * (x - cx) + (y - cy) * (y - cy)) * 0.1f - 10.0f; }

TEST_F(FloodEngineTest, SeedAboveTheLevelFloodsNothingAndLeavesNoRecord) {
  CMapWrap* hf = MakeHF(80, 80, [](int x, int y) { return Bowl(x, y, 40, 40); });
  MakeWaterMaps();
  for (uint8_t mode : {0, 1, 2}) {
    EXPECT_EQ(WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 0, 0, -5.0f, 0, 0, 30, mode, 0, nullptr), 0);
  }
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
  EXPECT_EQ(CountType(30) + CountType(31), 0);
}

TEST_F(FloodEngineTest, DirectFloodWritesOneBodyWithShoreAndCount) {
  CMapWrap* hf = MakeHF(80, 80, [](int x, int y) { return Bowl(x, y, 40, 40); });
  MakeWaterMaps();
  const int64_t n = WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 40, 40, 0.0f, 0, 0, 30, 0, 0, nullptr);
  ASSERT_GT(n, 0);
  ASSERT_EQ(mxWBL_GetCount(Map("WM")), 1);
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_GetWB(Map("WM"), 0, &body));
  EXPECT_EQ(body->nPixels, n);
  EXPECT_EQ(body->Type, 30);
  // Every pixel of the bowl below the level is lake; the ring around it is
  // lake shore; both count, the seed does not.
  EXPECT_EQ(CountType(30) + CountType(31), n + 1);
  EXPECT_EQ(WaterAt(40, 40).Type, 30);
  EXPECT_EQ(WaterAt(40, 40).WaterID, body->WaterID);
  EXPECT_EQ(WaterAt(40, 50).Type, 30);  // ground 0 - 10 + 10 = 0: at the level
  EXPECT_EQ(WaterAt(40, 51).Type, 31);
  EXPECT_EQ(WaterAt(40, 52).Type, 0);
}

TEST_F(FloodEngineTest, LakeReachingOceanIsRejectedAndLeavesTheWaterMap) {
  CMapWrap* hf = MakeHF(100, 40, [](int, int) { return -5.0f; });
  MakeWaterMaps();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 10; ++x) SetWater(x, y, 10, 0.0f, 1);
  for (uint8_t mode : {1, 2}) {
    EXPECT_EQ(WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 80, 20, 1.0f, 0, 0, 30, mode, 0, nullptr), -1);
    EXPECT_EQ(CountType(30), 0);
    EXPECT_EQ(CountType(10), 400);
    // The test marks are cleared.
    for (int x = 0; x < 100; x += 7) EXPECT_EQ(TestAt(x, 20).FloodState, 0) << x;
  }
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
}

TEST_F(FloodEngineTest, SecondSeedInTheSameWaterMakesNoSecondBody) {
  CMapWrap* hf = MakeHF(80, 80, [](int x, int y) { return Bowl(x, y, 40, 40); });
  MakeWaterMaps();
  ASSERT_GT(WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 40, 40, 0.0f, 0, 0, 30, 1, 0, nullptr), 0);
  ASSERT_EQ(mxWBL_GetCount(Map("WM")), 1);
  EXPECT_EQ(TestAt(40, 40).FloodState, 0);  // committed
  for (uint8_t mode : {1, 2}) {
    EXPECT_EQ(WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 42, 41, 0.0f, 0, 0, 30, mode, 0, nullptr), 0);
  }
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 1);
}

TEST_F(FloodEngineTest, TestOnlyMeasuresWithoutWriting) {
  CMapWrap* hf = MakeHF(80, 80, [](int x, int y) { return Bowl(x, y, 40, 40); });
  MakeWaterMaps();
  const int64_t n = WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 40, 40, 0.0f, 0, 0, 30, 2, 0, nullptr);
  EXPECT_GT(n, 300);
  EXPECT_EQ(CountType(30), 0);
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
  EXPECT_EQ(TestAt(40, 40).FloodState, 0);
  EXPECT_EQ(TestAt(40, 40).TestType, 0);
}

TEST_F(FloodEngineTest, RejectedTestFloodLeavesTheFailType) {
  CMapWrap* hf = MakeHF(80, 80, [](int x, int y) { return Bowl(x, y, 40, 40); });
  MakeWaterMaps();
  const int64_t n = WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 40, 40, 0.0f, 0, 10, 30, 1, 200, nullptr);
  EXPECT_GT(n, 10);  // the count that passed the maximum
  EXPECT_EQ(CountType(30), 0);
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
  EXPECT_EQ(TestAt(40, 40).TestType, 200);
}

// A trench across the seam of a wrapping map 100 pixels wide: a block
// flood that reaches the right edge goes on at the left edge, also from the
// cut block 64..99.
TEST_F(FloodEngineTest, WrappingFloodCrossesTheSeamFromTheCutBlock) {
  const auto trench = [](int x, int) { return (x >= 90 || x < 6) ? -5.0f : 20.0f; };
  for (int seedX : {2, 97}) {
    SCOPED_TRACE(seedX);
    CMapWrap* hf = MakeHF(100, 70, trench, true);
    MakeWaterMaps();
    CMapWrap byteMap;
    int32_t rect[4] = {seedX, seedX, 30, 30};
    ASSERT_EQ(calc_WM_TestPixelFlood(hf, Map("WM"), Map("AuxWM"), seedX, 30, 10, 0.0f, false, 1, true), 1);
    const int64_t n = WM_RunFlood_Tiled(*group, hf, Map("WM"), Map("AuxWM"), rect, &byteMap, 0);
    EXPECT_EQ(n, 16 * 70 + 2 * 70 - 1);  // the trench, the two shore columns, less the seed
    EXPECT_EQ(WaterAt(3, 10).Type, 10);
    EXPECT_EQ(WaterAt(93, 60).Type, 10);
    EXPECT_EQ(WaterAt(6, 0).Type, 11);
    EXPECT_EQ(WaterAt(89, 69).Type, 11);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 99);
    EXPECT_EQ(byteMap.GetWidth(), 2);
  }
}

// A wrapping map narrower and lower than a block and its ring: the block's
// neighbours wrap back into the block itself.
TEST_F(FloodEngineTest, WrappingMapSmallerThanABlockFloodsAcrossItsSeam) {
  const auto trench = [](int x, int) { return (x >= 36 || x < 4) ? -5.0f : 20.0f; };
  CMapWrap* hf = MakeHF(40, 30, trench, true);
  MakeWaterMaps();
  CMapWrap byteMap;
  int32_t rect[4] = {2, 2, 10, 10};
  ASSERT_EQ(calc_WM_TestPixelFlood(hf, Map("WM"), Map("AuxWM"), 2, 10, 10, 0.0f, false, 1, true), 1);
  EXPECT_EQ(WM_RunFlood_Tiled(*group, hf, Map("WM"), Map("AuxWM"), rect, &byteMap, 0), 8 * 30 + 2 * 30 - 1);
  EXPECT_EQ(WaterAt(1, 5).Type, 10);
  EXPECT_EQ(WaterAt(37, 29).Type, 10);
  EXPECT_EQ(WaterAt(4, 0).Type, 11);
  EXPECT_EQ(WaterAt(35, 29).Type, 11);
  EXPECT_EQ(WaterAt(20, 10).Type, 0);
  EXPECT_EQ(TestAt(20, 10).FloodState, 0);
}

// A map of 100 x 70 pixels has cut blocks at its right and bottom edges.
TEST_F(FloodEngineTest, CutEdgeBlocksAreFloodedAndCommitted) {
  CMapWrap* hf = MakeHF(100, 70, [](int, int) { return -1.0f; });
  MakeWaterMaps();
  EXPECT_EQ(WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 3, 3, 0.0f, 0, 0, 30, 1, 0, nullptr), 100 * 70 - 1);
  EXPECT_EQ(CountType(30), 100 * 70);
  EXPECT_EQ(WaterAt(99, 69).Type, 30);
  EXPECT_EQ(TestAt(99, 69).FloodState, 0);
  EXPECT_EQ(TestAt(99, 69).TestType, 0);
}

TEST_F(FloodEngineTest, LimitZeroIsNoneAndALimitStopsPastIt) {
  CMapWrap* hf = MakeHF(200, 200, [](int, int) { return -1.0f; });
  for (int64_t limit : {int64_t(0), int64_t(-5), int64_t(1000)}) {
    SCOPED_TRACE(limit);
    MakeWaterMaps();
    CMapWrap byteMap;
    int32_t rect[4] = {100, 100, 100, 100};
    ASSERT_EQ(calc_WM_TestPixelFlood(hf, Map("WM"), Map("AuxWM"), 100, 100, 10, 0.0f, false, 1, true), 1);
    const int64_t n = WM_RunFlood_Tiled(*group, hf, Map("WM"), Map("AuxWM"), rect, &byteMap, limit);
    if (limit <= 0) {
      EXPECT_EQ(n, 200 * 200 - 1);
    } else {
      EXPECT_GT(n, limit);
      EXPECT_LT(n, 200 * 200 - 1);
    }
  }
}

TEST_F(FloodEngineTest, MissingMapsAreRefused) {
  CMapWrap* hf = MakeHF(10, 10, [](int, int) { return -1.0f; });
  CMapWrap none;
  EXPECT_EQ(WM_FloodLake(*group, hf, &none, &none, 1, 1, 0.0f, 0, 0, 30, 0, 0, nullptr), -3);
  EXPECT_TRUE(rec.HasError("CMapGroup::WM_FloodLake error\r\n - Water map not initialised"));
  int32_t rect[4] = {1, 1, 1, 1};
  EXPECT_EQ(WM_RunFlood_Tiled(*group, hf, &none, &none, rect, &none, 0), -3);
}

TEST_F(FloodEngineTest, AbortStopsTheBlockFlood) {
  CMapWrap* hf = MakeHF(100, 100, [](int, int) { return -1.0f; });
  MakeWaterMaps();
  group->AbortCalc();
  EXPECT_EQ(WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), 3, 3, 0.0f, 0, 0, 30, 1, 0, nullptr), -2);
  group->NotifyCalcFinished();
  EXPECT_EQ(CountType(30), 0);
}

// Lake floods over older water: a lake at a lower level and the sea beside
// dry ground, on a map with cut blocks at its right and bottom edges. A
// front pixel over the older lake floods its neighbours with that lake's
// water as well as with the test's, so a block runs two kinds of test
// whose writes change each other's answers; a limit stops the flood part
// of the way, where the count depends on the blocks' order. The count and
// every water and test pixel afterwards are pinned.
struct SOverCase {
  const char* what;
  bool wrap, sea;
  uint8_t mode;
  int64_t limit;
  int seedX, seedY;
  int64_t count;
  uint64_t digest;
};

TEST_F(FloodEngineTest, LakeFloodsOverOlderWaterArePinned) {
  const SOverCase cases[] = {
      {"test only", false, false, kFloodTestOnly, 0, 40, 50, 11190, 0x363a400aa279866cULL},
      {"test only, the sea, limit", false, true, kFloodTestOnly, 2500, 40, 50, 3447, 0x9b1145223c565b83ULL},
      {"test and commit", false, false, kFloodTestCommit, 0, 40, 50, 11190, 0x61dfb5d706a99c0eULL},
      {"test only, wrapping, the sea, limit", true, true, kFloodTestOnly, 1500, 5, 5, 3505, 0x56bfe5d073645f90ULL},
      {"test only, wrapping, the sea", true, true, kFloodTestOnly, 0, 5, 5, -1, 0x635d7b56af26d483ULL},
      {"test and commit, wrapping", true, false, kFloodTestCommit, 0, 60, 8, 13011, 0x3aead6b4f9d35248ULL},
  };
  const auto ground = [](int x, int y) { return ValueNoiseTerrain(x + 17, y + 5, 3, 1.0f / 24) * 0.2f + 4.0f; };
  for (const SOverCase& c : cases) {
    SCOPED_TRACE(c.what);
    CMapWrap* hf = MakeHF(150, 110, ground, c.wrap);
    MakeWaterMaps();
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 150; ++x) {
        const float h = ground(x, y);
        if (x < 75 && h < 4.0f) SetWater(x, y, WM_TYPE_LAKE, 4.0f, 7);
        if (c.sea && x >= 100 && x < 125 && y >= 80 && h < 3.0f) SetWater(x, y, WM_TYPE_OCEAN, 3.0f, 1);
      }
    const int64_t count = WM_FloodLake(*group, hf, Map("WM"), Map("AuxWM"), c.seedX, c.seedY, 5.0f, 2, c.limit,
                                       WM_TYPE_LAKE, c.mode, 0, nullptr);
    uint64_t digest = kFnvBasisShort;
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 150; ++x) {
        const WMpxl w = WaterAt(x, y);
        const AuxWMpxl a = TestAt(x, y);
        digest = Fnv1a(digest, &w.WaterID, sizeof w.WaterID);
        digest = Fnv1a(digest, &w.Type, sizeof w.Type);
        digest = Fnv1a(digest, &w.Level, sizeof w.Level);
        digest = Fnv1a(digest, &a.TestType, sizeof a.TestType);
        digest = Fnv1a(digest, &a.FloodState, sizeof a.FloodState);
        digest = Fnv1a(digest, &a.Level, sizeof a.Level);
      }
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(digest, c.digest);
  }
}

}  // namespace
}  // namespace vorn
