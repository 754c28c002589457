// Span walks from several threads on one mosaic whose cache is smaller than
// the tiles they hold between them: disjoint rectangles that share tiles.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

float Value(int x, int y, int round) { return float(x + y * 1000 + round * 100000); }

constexpr int kW = 100, kH = 90, kTile = 16, kThreads = 4, kRounds = 5;

// Thread i owns the rows [i * kH / kThreads, (i + 1) * kH / kThreads):
// bands that do not follow the tile rows, so neighbours share tiles.
SPixelRect Band(int i) {
  const int y0 = i * kH / kThreads, y1 = (i + 1) * kH / kThreads;
  return {0, y0, kW, y1 - y0};
}

class MapSpansMtTest : public ::testing::Test {
 protected:
  CMosaicFixture fx;
  CMapWrap m;
  void SetUp() override {
    ASSERT_TRUE(m.InitMosaic(kW, kH, kTile, MAPTYPE_HF, "Bands", (fx.Dir("mt") + "/Bands").c_str(),
                             fx.Format(MAPTYPE_HF), 1.0f, false, false));
    ASSERT_TRUE(m.SetMosaicCacheSize(3));
  }
  void ExpectRound(int round) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float v = -1;
        ASSERT_TRUE(m.GetPixel(x, y, &v));
        ASSERT_EQ(v, Value(x, y, round)) << x << "," << y;
      }
  }
};

// Each thread writes its band with write spans and reads it back with read
// spans, while its callbacks also read single pixels of the band.
TEST_F(MapSpansMtTest, ThreadsWriteDisjointRectanglesOfSharedTiles) {
  std::atomic<int> failures{0};
  std::latch start(kThreads);
  auto work = [&](int i) {
    start.arrive_and_wait();
    const SPixelRect r = Band(i);
    for (int round = 0; round < kRounds; ++round) {
      const bool wrote = m.ForEachSpan<float>(r, [&](int x, int y, float* p, int n) {
        for (int k = 0; k < n; ++k) p[k] = Value(x + k, y, round);
        float first = -1;
        if (!m.GetPixel(x, y, &first) || first != Value(x, y, round)) ++failures;
      });
      if (!wrote) ++failures;
      const bool read = m.ForEachSpan<const float>(r, [&](int x, int y, const float* p, int n) {
        for (int k = 0; k < n; ++k)
          if (p[k] != Value(x + k, y, round)) ++failures;
      });
      if (!read) ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ExpectRound(kRounds - 1);
  ASSERT_TRUE(m.FreeMap(false));
}

// Source-to-destination walks from a flat source into the bands, beside a
// thread that writes single pixels of a band of its own.
TEST_F(MapSpansMtTest, CopiesIntoBandsBesidePixelWrites) {
  CMapWrap src;
  ASSERT_TRUE(src.InitMap(kW, kH, MAPTYPE_HF, 1.0f, false));
  ASSERT_TRUE(src.ForEachSpan<float>(src.GetRect(), [](int x, int y, float* p, int n) {
    for (int k = 0; k < n; ++k) p[k] = Value(x + k, y, 1);
  }));
  std::atomic<int> failures{0};
  std::latch start(kThreads);
  auto copier = [&](int i) {
    start.arrive_and_wait();
    const SPixelRect r = Band(i);
    auto copy = [](int, int, const float* s, float* d, int n) {
      for (int k = 0; k < n; ++k) d[k] = s[k];
    };
    for (int round = 0; round < kRounds; ++round)
      if (!m.ForEachSpanFrom<const float, float>(src, r, r.x, r.y, copy)) ++failures;
  };
  auto pixels = [&](int i) {
    start.arrive_and_wait();
    const SPixelRect r = Band(i);
    for (int round = 0; round < kRounds; ++round)
      for (int y = r.y; y < r.y + r.ny; ++y)
        for (int x = 0; x < kW; ++x) {
          const float v = Value(x, y, 1);
          if (!m.SetPixel(x, y, &v)) ++failures;
        }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads - 1; ++i) threads.emplace_back(copier, i);
  threads.emplace_back(pixels, kThreads - 1);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ExpectRound(1);
  ASSERT_TRUE(m.FreeMap(false));
}

// Each thread locks its band's tiles (as a tile function locks its area),
// walks them with spans that then take no state lock, and lets go of the
// area lock halfway through a walk now and then; the cache of 3 tiles is
// far smaller than the tiles the threads hold, so tiles come and go around
// every walk.
TEST_F(MapSpansMtTest, WalksInsideEachThreadsOwnLockedTiles) {
  std::atomic<int> failures{0};
  std::latch start(kThreads);
  auto work = [&](int i) {
    start.arrive_and_wait();
    const SPixelRect r = Band(i);
    const int x2 = r.x + r.nx - 1, y2 = r.y + r.ny - 1;
    for (int round = 0; round < kRounds; ++round) {
      if (!m.SetMosaicLockArea(r.x, x2, r.y, y2, true)) ++failures;
      const bool early = round % 2 == 1;  // the area lock ends inside the walk
      bool locked = true;
      const bool wrote = m.ForEachSpan<float>(r, [&](int x, int y, float* p, int n) {
        if (early && locked && y > r.y + r.ny / 2) {
          if (!m.SetMosaicLockArea(r.x, x2, r.y, y2, false)) ++failures;
          locked = false;
        }
        for (int k = 0; k < n; ++k) p[k] = Value(x + k, y, round);
      });
      if (!wrote) ++failures;
      const bool read = m.ForEachSpan<const float>(r, [&](int x, int y, const float* p, int n) {
        for (int k = 0; k < n; ++k)
          if (p[k] != Value(x + k, y, round)) ++failures;
      });
      if (!read) ++failures;
      if (locked && !m.SetMosaicLockArea(r.x, x2, r.y, y2, false)) ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ExpectRound(kRounds - 1);
  CMosaicMap* tiles = nullptr;
  ASSERT_TRUE(m.GetMosaicMap(&tiles));
  for (int t = 0; t < tiles->GetTileCount(); ++t) EXPECT_EQ(tiles->GetTilePtr(t)->lockCount, 0) << "tile " << t;
  ASSERT_TRUE(m.FreeMap(false));
}

}  // namespace
}  // namespace vorn
