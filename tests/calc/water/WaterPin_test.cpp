// The water the steps make on fixed value-noise fields, pinned by a digest
// of every water pixel and water-body record: the flooding engine may get
// faster, but the water it makes must stay the same to the byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "calc/water/LakeFloods.h"
#include "calc/water/WaterFixture.h"
#include "support/maps/ValueNoiseField.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

// Value noise in three octaves, about -60 .. 60 m; hills of about 32 px.
float Terrain(int x, int y) { return ValueNoiseTerrain(x, y, 3, 1.0f / 32); }
// Four octaves, hills of about 48 px, shifted and raised: broad shallow
// basins with many small pits, where the level search meets every outcome.
float Basins(int x, int y) { return ValueNoiseTerrain(x + 531, y + 97, 4, 1.0f / 48) + 8.0f; }

// FNV-1a over the water pixels, row by row, then the records in list order.
uint64_t WaterDigest(CMapWrap* wm) {
  uint64_t h = kFnvBasisShort;
  const auto add = [&](const void* p, size_t n) { h = Fnv1a(h, p, n); };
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

enum class EPinStep { Lakes, Plane, PlaneThenLakes, Sea, LakePlaneOverSea, LakePlaneOverLowerSea, PlaneOverMarks };

struct SPinCase {
  const char* name;
  EPinStep step;
  bool wrap;
  int side;
  uint64_t digest;
  int cell = 64;        // design-map cell side in heightfield pixels
  bool basins = false;  // Basins and lakes values from 1 to 255
  int mosaicTile = 0;   // a mosaic heightfield (and water map) of these tiles
  bool engine = false;  // the lake step's floods all run by the engine
};

// Terrain in whole metres: many pixels lie exactly at a level of 0 m or
// 5 m, wet to the flood but no seed to the plane's walk.
float Stepped(int x, int y) { return std::round(Terrain(x, y)); }
// Raised by 30 m above a row: pits there hold lakes far from any sea.
constexpr int kSeaRow = 120;
float RaisedAbove(int x, int y) { return Stepped(x, y) + (y < kSeaRow ? 30.0f : 0.0f); }

// Sea seeds in a design map of 32-pixel cells: some on land, several in
// one sea, some over the plane water below the sea.
void MarkSeaSeeds(CMapWrap* dm) {
  for (int y = 0; y < dm->GetHeight(); ++y)
    for (int x = 0; x < dm->GetWidth(); ++x) {
      DMpxl cell{};
      if ((5 * x + 3 * y) % 4 == 0) cell.SpecialType = DM_SPECIAL_SEASEED;
      ASSERT_TRUE(dm->SetPixel(x, y, &cell));
    }
}

// Marks a plane's walk meets: single pits walled in by deeper lake water
// (floods of the seed alone, whose records go again), and patches of
// water-table water above the level, which a flood takes but the walk
// never seeds.
constexpr int kPitStep = 23;
bool IsPit(int x, int y) { return x % kPitStep == 11 && y % kPitStep == 7; }
float PittedTerrain(int x, int y) { return IsPit(x, y) ? -100.0f : Stepped(x, y); }
void MarkPitsAndTable(CMapWrap* wm) {
  for (int y = 0; y < wm->GetHeight(); ++y)
    for (int x = 0; x < wm->GetWidth(); ++x) {
      WMpxl px{};
      bool ring = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) ring |= (dx != 0 || dy != 0) && IsPit(x + dx, y + dy);
      if (ring)
        px = {0, WM_TYPE_LAKE, 0, 50.0f};
      else if ((x / 5 + y / 7) % 9 == 4 && (x + y) % 3 != 0)
        px = {0, kWaterTableType, 0, 100.0f};
      else
        continue;
      ASSERT_TRUE(wm->SetPixel(x, y, &px));
    }
}

struct SWaterShot {
  std::vector<WMpxl> pixels;
  std::vector<CWaterBody> bodies;
};
SWaterShot Shot(CMapWrap* wm) {
  SWaterShot s;
  for (int y = 0; y < wm->GetHeight(); ++y)
    for (int x = 0; x < wm->GetWidth(); ++x) {
      WMpxl px{};
      EXPECT_TRUE(wm->GetPixel(x, y, &px));
      s.pixels.push_back(px);
    }
  for (int i = 0; i < mxWBL_GetCount(wm); ++i) {
    CWaterBody* b = nullptr;
    if (mxWBL_GetWB(wm, i, &b) && b) s.bodies.push_back(*b);
  }
  return s;
}

class WaterPinTest : public WaterTest, public ::testing::WithParamInterface<SPinCase> {
 protected:
  // The case's field (unless made already) and its step.
  void RunStep(const SPinCase& c, bool field = true);
  void TearDown() override {
    CLakeFloods::SetPixelLimit(CLakeFloods::kMaxPixels);
    // The mosaics go before their format's provider does.
    FreeMaps({Map("WM"), Map("HF")});
    WaterTest::TearDown();
  }
};

void WaterPinTest::RunStep(const SPinCase& c, bool field) {
  float (*alt)(int, int) = c.basins ? Basins : Terrain;
  if (c.step == EPinStep::LakePlaneOverSea || c.step == EPinStep::Sea) alt = Stepped;
  if (c.step == EPinStep::LakePlaneOverLowerSea) alt = RaisedAbove;
  if (c.step == EPinStep::PlaneOverMarks) alt = PittedTerrain;
  if (c.engine) CLakeFloods::SetPixelLimit(0);
  if (!field) {
  } else if (c.mosaicTile > 0) {
    ASSERT_NO_FATAL_FAILURE(MakeMosaicHF("pin", c.side, c.side, c.mosaicTile, alt));
    ASSERT_TRUE(Map("HF")->GetMosaicFlag());
  } else {
    MakeHF(c.side, c.side, alt, c.wrap, 10.0f);
  }
  if (c.step == EPinStep::Plane) {
    ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(10), 0);
  } else if (c.step == EPinStep::Sea) {
    MakeDM(c.side / 32, c.side / 32);
    MarkSeaSeeds(Map("DM"));
    ASSERT_TRUE(WM_FloodPlane(*group, 10, -20.0f)) << ::testing::PrintToString(rec.Errors());
    ASSERT_TRUE(WM_FloodSea(*group)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(10), 0);
  } else if (c.step == EPinStep::LakePlaneOverSea) {
    // Lake planes that meet the sea stop part-way; the others fill.
    ASSERT_TRUE(WM_FloodPlane(*group, 10, -10.0f)) << ::testing::PrintToString(rec.Errors());
    ASSERT_TRUE(WM_FloodPlane(*group, 30, 5.0f)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(30), 0);
  } else if (c.step == EPinStep::LakePlaneOverLowerSea) {
    // Sea water in the lower half only: the upper half's lakes come first
    // in the walk, then the first that meets the sea stops part-way.
    MakeWaterMaps();
    for (int y = kSeaRow; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x) {
        float h = 0;
        ASSERT_TRUE(Map("HF")->GetPixel(x, y, &h));
        if (h < -10.0f) SetWater(x, y, WM_TYPE_OCEAN, -10.0f);
      }
    ASSERT_TRUE(WM_FloodPlane(*group, 30, 5.0f)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(30), 0);
  } else if (c.step == EPinStep::PlaneOverMarks) {
    MakeWaterMaps();
    MarkPitsAndTable(Map("WM"));
    ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(10), 0);
  } else {
    // Cells asking for lakes of three sizes, or of five from 1 to 255.
    static constexpr uint8_t kVaried[] = {1, 40, 128, 200, 255};
    const int cells = c.side / c.cell;
    MakeDM(cells, cells);
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x) {
        DMpxl cell{};
        cell.Lakes = c.basins ? kVaried[(3 * x + y) % 5] : uint8_t(64 + 64 * ((x + y) % 3));
        ASSERT_TRUE(Map("DM")->SetPixel(x, y, &cell));
      }
    // A sea below 0 m first: lake floods that reach it are refused.
    if (c.step == EPinStep::PlaneThenLakes) {
      ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f));
    }
    ASSERT_TRUE(WM_FloodLakes(*group)) << ::testing::PrintToString(rec.Errors());
    EXPECT_GT(CountType(30), 0);
  }
  EXPECT_EQ(Map("WM")->GetMosaicFlag(), c.mosaicTile > 0);
}

TEST_P(WaterPinTest, StepMakesThePinnedWater) {
  const SPinCase& c = GetParam();
  RunStep(c);
  const uint64_t digest = WaterDigest(Map("WM"));
  EXPECT_EQ(digest, c.digest) << digest << "u";
}

// The floods on the pool against the engine's, pixel by pixel and record
// by record, so that a difference says where it is.
TEST_P(WaterPinTest, PooledFloodsMakeTheEnginesWater) {
  const SPinCase& c = GetParam();
  if (c.step == EPinStep::Lakes || c.engine) GTEST_SKIP() << "no plane or sea";
  WM_SetPooledBasins(false);
  RunStep(c);
  WM_SetPooledBasins(true);
  const SWaterShot engine = Shot(Map("WM"));
  CMapWrap* wm = Map("WM");
  if (wm->GetMosaicFlag()) wm->DiscardMosaicTiles();
  wm->FreeMap(true);
  RunStep(c, false);
  const SWaterShot pooled = Shot(Map("WM"));
  ASSERT_EQ(pooled.pixels.size(), engine.pixels.size());
  const int w = Map("WM")->GetWidth();
  for (size_t i = 0; i < engine.pixels.size(); ++i) {
    const WMpxl &a = engine.pixels[i], &b = pooled.pixels[i];
    ASSERT_TRUE(a.WaterID == b.WaterID && a.Type == b.Type && a.Level == b.Level)
        << "pixel " << i % size_t(w) << ", " << i / size_t(w) << ": engine " << a.WaterID << "/" << int(a.Type) << "/"
        << a.Level << ", pool " << b.WaterID << "/" << int(b.Type) << "/" << b.Level;
  }
  ASSERT_EQ(pooled.bodies.size(), engine.bodies.size());
  for (size_t i = 0; i < engine.bodies.size(); ++i) {
    const CWaterBody &a = engine.bodies[i], &b = pooled.bodies[i];
    EXPECT_TRUE(a == b) << "record " << i << ": engine id " << a.WaterID << " at " << a.xCoord << ", " << a.yCoord
                        << " of " << a.nPixels << "; pool id " << b.WaterID << " at " << b.xCoord << ", " << b.yCoord
                        << " of " << b.nPixels;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WaterPinTest,
    ::testing::Values(
        SPinCase{"Lakes", EPinStep::Lakes, false, 256, 3170033808057764018u},
        SPinCase{"LakesWrapping", EPinStep::Lakes, true, 128, 8213061667855034362u},
        SPinCase{"LakesOddWrapping", EPinStep::Lakes, true, 160, 16126951190919215994u},
        SPinCase{"PlaneThenLakes", EPinStep::PlaneThenLakes, false, 192, 13895811826227134630u},
        SPinCase{"Plane", EPinStep::Plane, false, 200, 156161641065685441u},
        SPinCase{"PlaneWrapping", EPinStep::Plane, true, 200, 9462006805804089569u},
        // A mosaic makes the same water as the flat "Lakes".
        SPinCase{"LakesMosaic", EPinStep::Lakes, false, 256, 3170033808057764018u, 64, false, 96},
        SPinCase{"LakesBasins", EPinStep::Lakes, false, 256, 2778365080747297005u, 32, true},
        SPinCase{"PlaneThenLakesBasinsWrapping", EPinStep::PlaneThenLakes, true, 256, 12644303159875589628u, 16, true},
        // The engine alone makes the same water.
        SPinCase{"LakesOddWrappingByEngine", EPinStep::Lakes, true, 160, 16126951190919215994u, 64, false, 0, true},
        SPinCase{"PlaneThenLakesBasinsWrappingByEngine", EPinStep::PlaneThenLakes, true, 256, 12644303159875589628u, 16,
                 true, 0, true},
        // Tile corners and the tiles' own walk order.
        SPinCase{"PlaneMosaic", EPinStep::Plane, false, 256, 12066680236226563143u, 64, false, 96},
        SPinCase{"Sea", EPinStep::Sea, false, 256, 6355752094379083180u},
        SPinCase{"SeaWrapping", EPinStep::Sea, true, 224, 15371794842915729714u},
        SPinCase{"SeaMosaic", EPinStep::Sea, false, 256, 9116890525032361601u, 64, false, 96},
        SPinCase{"LakePlaneOverSea", EPinStep::LakePlaneOverSea, false, 200, 11556256191931181076u},
        SPinCase{"LakePlaneOverSeaWrapping", EPinStep::LakePlaneOverSea, true, 199, 6264135890186198995u},
        SPinCase{"LakePlaneOverLowerSea", EPinStep::LakePlaneOverLowerSea, false, 240, 13172392629850900133u},
        SPinCase{"LakePlaneOverLowerSeaMosaic", EPinStep::LakePlaneOverLowerSea, false, 256, 39063583615677793u, 64,
                 false, 96},
        SPinCase{"PlaneOverMarks", EPinStep::PlaneOverMarks, false, 230, 9186960447820741235u},
        SPinCase{"PlaneOverMarksWrapping", EPinStep::PlaneOverMarks, true, 207, 18122601070473085179u}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
