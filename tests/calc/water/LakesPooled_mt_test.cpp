// The lake step on the worker pool: its mip-map and mask on the workers and
// its windows made ahead on threads of their own, on a mosaic read through
// a cache of three tiles, make the water of one worker; an abort inside the
// pooled mip-map ends the step with its one line, and the next run makes
// its lakes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/water/LakeFloods.h"
#include "calc/water/WaterFixture.h"
#include "maps/MipMaps.h"
#include "project/calcthread/WorkerPool.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/ValueNoiseField.h"

namespace vorn {
namespace {

constexpr int kSide = 128, kTile = 32, kCell = 32;

float Field(int x, int y) { return ValueNoiseTerrain(x + 17, y + 5, 4, 1.0f / 20) + 40.0f; }

class LakesPooledTest : public WaterTest {
 protected:
  void TearDown() override {
    FreeMaps({Map("WM"), Map("HF")});
    WaterTest::TearDown();
  }
  // The heightfield as a mosaic of a saved project read through three
  // tiles, and cells asking for lakes of five sizes.
  void MakeField() {
    ASSERT_NO_FATAL_FAILURE(MakeMosaicHF("lakes", kSide, kSide, kTile, Field));
    ASSERT_TRUE(Map("HF")->SetMosaicCacheSize(3));
    static constexpr uint8_t kVaried[] = {1, 40, 128, 200, 255};
    MakeDM(kSide / kCell, kSide / kCell);
    for (int y = 0; y < kSide / kCell; ++y)
      for (int x = 0; x < kSide / kCell; ++x) {
        DMpxl cell{};
        cell.Lakes = kVaried[(3 * x + y) % 5];
        ASSERT_TRUE(Map("DM")->SetPixel(x, y, &cell));
      }
  }
  // A fresh step: no water map and no mip-maps of an earlier one.
  bool Lakes() {
    CMapWrap* wm = Map("WM");
    if (wm->IsInit()) {
      if (wm->GetMosaicFlag()) wm->DiscardMosaicTiles();
      wm->FreeMap(true);
    }
    mxMip_FreeMipMaps(Map("HF"));
    return WM_FloodLakes(*group);
  }
  static void ExpectSame(const std::vector<WMpxl>& a, const std::vector<WMpxl>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(a[i].WaterID == b[i].WaterID && a[i].Type == b[i].Type && a[i].Level == b[i].Level)
          << "pixel " << i % kSide << ", " << i / kSide;
  }
};

TEST_F(LakesPooledTest, EightWorkersMakeTheWaterOfOne) {
  MakeField();
  std::vector<WMpxl> one;
  std::vector<CWaterBody> oneBodies;
  {
    CPoolSizeScope pool(1);
    ASSERT_TRUE(Lakes()) << ::testing::PrintToString(rec.Errors());
    one = Water();
    oneBodies = Bodies();
  }
  ASSERT_GT(CountType(WM_TYPE_LAKE), 0);
  CPoolSizeScope pool(8);
  CLakeFloods::ResetTotals();
  ASSERT_TRUE(Lakes()) << ::testing::PrintToString(rec.Errors());
  EXPECT_GT(CLakeFloods::Totals().windowsAhead, 0);
  ExpectSame(Water(), one);
  EXPECT_EQ(Bodies(), oneBodies);
  EXPECT_EQ(rec.CountErrors("Flood"), 0) << ::testing::PrintToString(rec.Errors());
}

TEST_F(LakesPooledTest, AbortInTheMipMapEndsTheStepWithOneLine) {
  MakeField();
  CPoolSizeScope pool(8);
  {
    // The mip-map is the step's first pass that reports: its first report
    // stops it, and the workers' blocks at their next one.
    CStubCalcContext ctx;
    ctx.AbortCalc();
    EXPECT_FALSE(Lakes());
  }
  EXPECT_EQ(rec.CountErrors("calc_WM_FloodLakes2 error:\r\n - Cannot generate HF mipmaps"), 1)
      << ::testing::PrintToString(rec.Errors());
  EXPECT_EQ(rec.Errors().size(), 1u) << ::testing::PrintToString(rec.Errors());
  EXPECT_FALSE(Map("HF")->GetMipMapFlag());
  for (const char* name : {"DM", "HF", "WM", "AuxWM"}) EXPECT_FALSE(Map(name)->GetBusyFlag()) << name;
  ASSERT_TRUE(Lakes()) << ::testing::PrintToString(rec.Errors());
  EXPECT_GT(CountType(WM_TYPE_LAKE), 0);
}

}  // namespace
}  // namespace vorn
