// The plane and the sea on the worker pool: flat maps and mosaics read
// through a cache of a few tiles make the engine's water, and an abort
// inside the pooled passes ends each step with its one abort line.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "calc/water/WaterFixture.h"
#include "project/calcthread/WorkerPool.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/ValueNoiseField.h"

namespace vorn {
namespace {

constexpr const char* kAbortLine = "CMapGroup::WM_FloodTile error:\r\n - calculation aborted by user";

float Field(int x, int y) { return std::round(ValueNoiseTerrain(x, y, 3, 1.0f / 32)); }

class BasinFloodsTest : public WaterTest {
 protected:
  void TearDown() override {
    WM_SetPooledBasins(true);
    FreeMaps({Map("WM"), Map("HF")});
    WaterTest::TearDown();
  }
  void MakeField(int side, int tile) {
    if (tile == 0) {
      MakeHF(side, side, Field, false, 10.0f);
      return;
    }
    ASSERT_NO_FATAL_FAILURE(MakeMosaicHF("basins", side, side, tile, Field));
    ASSERT_TRUE(Map("HF")->SetMosaicCacheSize(3));
  }
  // The plane at -20 m, then the sea from seeds in every third cell.
  bool PlaneAndSea() {
    CMapWrap* wm = Map("WM");
    if (wm->IsInit()) {
      if (wm->GetMosaicFlag()) wm->DiscardMosaicTiles();
      wm->FreeMap(true);
    }
    if (!WM_FloodPlane(*group, 10, -20.0f)) return false;
    if (wm->GetMosaicFlag()) {
      EXPECT_TRUE(wm->SetMosaicCacheSize(2));
    }
    return WM_FloodSea(*group);
  }
  void SeaSeeds(int cells) {
    MakeDM(cells, cells);
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x)
        if ((x + 2 * y) % 3 == 0) {
          DMpxl cell{};
          cell.SpecialType = DM_SPECIAL_SEASEED;
          ASSERT_TRUE(Map("DM")->SetPixel(x, y, &cell));
        }
  }
};

struct SFieldCase {
  const char* name;
  int side, tile;
};

class BasinFloodsFieldTest : public BasinFloodsTest, public ::testing::WithParamInterface<SFieldCase> {};

TEST_P(BasinFloodsFieldTest, EightWorkersMakeTheEnginesWater) {
  const SFieldCase& c = GetParam();
  MakeField(c.side, c.tile);
  SeaSeeds(c.side / 32);
  WM_SetPooledBasins(false);
  ASSERT_TRUE(PlaneAndSea()) << ::testing::PrintToString(rec.Errors());
  const std::vector<WMpxl> engine = Water();
  const std::vector<CWaterBody> engineBodies = Bodies();
  const std::vector<std::string> engineErrors = rec.Errors();  // the saves' own, on a mosaic
  WM_SetPooledBasins(true);
  CPoolSizeScope pool(8);
  ASSERT_TRUE(PlaneAndSea()) << ::testing::PrintToString(rec.Errors());
  const std::vector<WMpxl> pooled = Water();
  ASSERT_EQ(pooled.size(), engine.size());
  for (size_t i = 0; i < engine.size(); ++i)
    ASSERT_TRUE(engine[i].WaterID == pooled[i].WaterID && engine[i].Type == pooled[i].Type &&
                engine[i].Level == pooled[i].Level)
        << "pixel " << i;
  EXPECT_EQ(Bodies(), engineBodies);
  EXPECT_EQ(rec.Errors().size(), 2 * engineErrors.size()) << ::testing::PrintToString(rec.Errors());
  EXPECT_EQ(rec.CountErrors("Flood"), 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, BasinFloodsFieldTest,
                         ::testing::Values(SFieldCase{"Flat", 320, 0}, SFieldCase{"MosaicSmallCache", 256, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

// The abort comes while the workers label their tiles: their throttle step
// (one a row) sets the flag, as the user's click would.
class CAbortInRows : public CStubCalcContext {
 public:
  bool ThrottleWork(int32_t, int32_t*) const override {
    if (++steps == at) const_cast<CAbortInRows*>(this)->AbortCalc();
    return false;
  }
  int64_t at = 40;
  mutable std::atomic<int64_t> steps{0};
};

TEST_F(BasinFloodsTest, AbortEndsThePlaneWithOneLine) {
  CPoolSizeScope pool(7);
  MakeField(320, 0);
  CAbortInRows ctx;
  EXPECT_FALSE(WM_FloodPlane(*group, 10, 0.0f));
  EXPECT_EQ(rec.CountErrors(kAbortLine), 1);
  EXPECT_LT(ctx.steps.load(), 320 * 2);  // the workers stopped early
  // The plane keeps what it wrote: its water map stays.
  EXPECT_TRUE(Map("WM")->IsInit());
  EXPECT_FALSE(Map("WM")->GetBusyFlag() || Map("HF")->GetBusyFlag() || Map("AuxWM")->GetBusyFlag());
}

TEST_F(BasinFloodsTest, AbortEndsTheSeaAndFreesItsWaterMap) {
  CPoolSizeScope pool(7);
  MakeField(256, 64);
  SeaSeeds(8);
  ASSERT_TRUE(WM_FloodPlane(*group, 10, -20.0f));
  CAbortInRows ctx;
  EXPECT_FALSE(WM_FloodSea(*group));
  EXPECT_EQ(rec.CountErrors(kAbortLine), 1);
  EXPECT_FALSE(Map("WM")->IsInit());
  EXPECT_FALSE(Map("HF")->GetBusyFlag() || Map("DM")->GetBusyFlag() || Map("AuxWM")->GetBusyFlag());
}

}  // namespace
}  // namespace vorn
