// The water the steps make on fixed value-noise fields, pinned by a digest
// of every water pixel and water-body record: the flooding engine may get
// faster, but the water it makes must stay the same to the byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/water/WaterFixture.h"
#include "support/maps/ValueNoiseField.h"

namespace vorn {
namespace {

// Value noise in three octaves, about -60 .. 60 m; hills of about 32 px.
float Terrain(int x, int y) { return ValueNoiseTerrain(x, y, 3, 1.0f / 32); }

// FNV-1a over the water pixels, row by row, then the records in list order.
uint64_t WaterDigest(CMapWrap* wm) {
  uint64_t h = 1469598103934665603ull;
  const auto add = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  for (int y = 0; y < wm->GetHeight(); ++y)
    for (int x = 0; x < wm->GetWidth(); ++x) {
      WMpxl px{};
      EXPECT_TRUE(wm->GetPixel(x, y, &px));
      add(&px.WaterID, sizeof px.WaterID);
      add(&px.Type, sizeof px.Type);
      add(&px.Level, sizeof px.Level);
    }
  for (int i = 0; i < mxWBL_GetCount(wm); ++i) {
    CWaterBody* b = nullptr;
    EXPECT_TRUE(mxWBL_GetWB(wm, i, &b));
    if (!b) continue;
    add(&b->WaterID, sizeof b->WaterID);
    add(&b->xCoord, sizeof b->xCoord);
    add(&b->yCoord, sizeof b->yCoord);
    add(&b->Type, sizeof b->Type);
    add(&b->WaterLevel, sizeof b->WaterLevel);
    add(&b->nPixels, sizeof b->nPixels);
  }
  return h;
}

enum class EPinStep { Lakes, Plane, PlaneThenLakes };

struct SPinCase {
  const char* name;
  EPinStep step;
  bool wrap;
  int side;
  uint64_t digest;
};

class WaterPinTest : public WaterTest, public ::testing::WithParamInterface<SPinCase> {};

TEST_P(WaterPinTest, StepMakesThePinnedWater) {
  const SPinCase& c = GetParam();
  MakeHF(c.side, c.side, Terrain, c.wrap, 10.0f);
  if (c.step == EPinStep::Plane) {
    ASSERT_TRUE(group->WM_FloodPlane(10, 0.0f)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(10), 0);
  } else {
    // Cells of 64 pixels asking for lakes of three sizes.
    const int cells = c.side / 64;
    MakeDM(cells, cells);
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x) {
        DMpxl cell{};
        cell.Lakes = uint8_t(64 + 64 * ((x + y) % 3));
        ASSERT_TRUE(Map("DM")->SetPixel(x, y, &cell));
      }
    // A sea below 0 m first: lake floods that reach it are refused.
    if (c.step == EPinStep::PlaneThenLakes) {
      ASSERT_TRUE(group->WM_FloodPlane(10, 0.0f));
    }
    ASSERT_TRUE(group->WM_FloodLakes()) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(30), 0);
  }
  const uint64_t digest = WaterDigest(Map("WM"));
  EXPECT_EQ(digest, c.digest) << digest << "u";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WaterPinTest,
    ::testing::Values(SPinCase{"Lakes", EPinStep::Lakes, false, 256, 3170033808057764018u},
                      SPinCase{"LakesWrapping", EPinStep::Lakes, true, 128, 8213061667855034362u},
                      SPinCase{"LakesOddWrapping", EPinStep::Lakes, true, 160, 16126951190919215994u},
                      SPinCase{"PlaneThenLakes", EPinStep::PlaneThenLakes, false, 192, 13895811826227134630u},
                      SPinCase{"Plane", EPinStep::Plane, false, 200, 156161641065685441u},
                      SPinCase{"PlaneWrapping", EPinStep::Plane, true, 200, 9462006805804089569u}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
