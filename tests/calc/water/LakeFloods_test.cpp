// The lake step's floods answered in memory against the engine's own: on
// a field of broad basins beside a sea, random probes and trials (seeds,
// levels, limits) must be accepted, rejected and committed alike, and the
// water they leave must be the same.
#include <gtest/gtest.h>

#include <cstdint>

#include "calc/water/LakeFloods.h"
#include "calc/water/WaterFixture.h"
#include "support/maps/ValueNoiseField.h"

namespace vorn {
namespace {

// Broad basins, the lowest ground below 0 m.
float Basins(int x, int y) { return ValueNoiseTerrain(x + 531, y + 97, 4, 1.0f / 24) + 30.0f; }

class LakeFloodsTest : public WaterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LakeFloodsTest, AnswersAsTheEngine) {
  const bool wrap = GetParam();
  constexpr int N = 96;
  MakeHF(N, N, Basins, wrap, 10.0f);
  ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f));
  ASSERT_TRUE(group->AutoInitAuxWM());
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  ASSERT_GT(CountType(WM_TYPE_OCEAN), 0);
  // The in-memory floods commit into a copy of the water map.
  CMapWrap copy;
  ASSERT_TRUE(copy.InitMap(N, N, MAPTYPE_WM, 10.0f, wrap));
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const WMpxl px = WaterAt(x, y);
      ASSERT_TRUE(copy.SetPixel(x, y, &px));
    }
  CLakeFloods floods;
  ASSERT_TRUE(floods.Build(hf, &copy));

  uint32_t rng = 12345;
  const auto next = [&rng](uint32_t range) {
    rng = rng * 1664525u + 1013904223u;
    return (rng >> 8) % range;
  };
  static constexpr int64_t kLimits[] = {0, 3, 40, 400, 4000};
  int accepted = 0, rejected = 0, probes = 0;
  for (int i = 0; i < 400; ++i) {
    // Seeds in pits: down the steepest slope from a random pixel.
    int x = int(next(N)), y = int(next(N));
    float h = 0;
    ASSERT_TRUE(hf->GetPixel(x, y, &h));
    for (bool lower = true; lower;) {
      lower = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = (x + dx + N) % N, ny = (y + dy + N) % N;
          if (!wrap && (x + dx < 0 || y + dy < 0 || x + dx >= N || y + dy >= N)) continue;
          float v = 0;
          ASSERT_TRUE(hf->GetPixel(nx, ny, &v));
          if (v < h) x = nx, y = ny, h = v, lower = true;
        }
    }
    const float level = h + float(next(1200)) / 100.0f - 1.0f;
    const int64_t limit = kLimits[next(5)];
    SCOPED_TRACE(::testing::Message() << "query " << i << " at " << x << ", " << y << " level " << level << " limit "
                                      << limit);
    if (i % 3 == 0) {
      const int64_t mine = floods.Probe(x, y, level, limit);
      const int64_t theirs =
          WM_FloodLake(*group, hf, wm, aux, x, y, level, 2, limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
      if (mine == CLakeFloods::kAskEngine) continue;
      ++probes;
      EXPECT_EQ(mine > 0, theirs > 0);
      EXPECT_EQ(mine < 0, theirs < 0);
      continue;
    }
    const int64_t mine = floods.Trial(&copy, x, y, level, limit);
    const int64_t theirs =
        WM_FloodLake(*group, hf, wm, aux, x, y, level, 0, limit, WM_TYPE_LAKE, kFloodTestCommit, 0, nullptr);
    const auto ok = [limit](int64_t r) { return r >= 1 && (limit <= 0 || r <= limit); };
    ASSERT_EQ(ok(mine), ok(theirs)) << mine << " / " << theirs;
    if (ok(mine)) {
      EXPECT_EQ(mine, theirs);
      ++accepted;
    } else {
      ++rejected;
    }
  }
  // Every outcome was met.
  EXPECT_GT(accepted, 10);
  EXPECT_GT(rejected, 10);
  EXPECT_GT(probes, 10);
  ASSERT_TRUE(floods.Flush(&copy));
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      WMpxl mine{};
      ASSERT_TRUE(copy.GetPixel(x, y, &mine));
      const WMpxl theirs = WaterAt(x, y);
      ASSERT_EQ(mine.Type, theirs.Type) << x << ", " << y;
      ASSERT_EQ(mine.Level, theirs.Level) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, LakeFloodsTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Wrapping" : "Flat"); });

}  // namespace
}  // namespace vorn
