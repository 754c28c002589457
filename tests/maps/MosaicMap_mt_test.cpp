#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

uint8_t Value(int x, int y, int round) { return uint8_t((x * 7 + y * 13 + round * 31) & 0xFF); }

// Two threads read and write different tiles of one mosaic whose cache is
// smaller than either thread's share, so each keeps evicting tiles the other
// is about to touch.
TEST(MosaicMapMtTest, TwoThreadsOnDifferentTilesUnderSmallCache) {
  CMosaicFixture fx;
  constexpr int kTile = 32, kTilesX = 8, kTilesY = 2;
  CMapWrap m;
  ASSERT_TRUE(m.InitMosaic(kTile * kTilesX, kTile * kTilesY, kTile, MAPTYPE_BYTE, "Shared",
                           (fx.Dir("mt") + "/Shared").c_str(), fx.Format(MAPTYPE_BYTE), 1.0f, false, false));
  ASSERT_TRUE(m.SetMosaicCacheSize(4));
  std::atomic<int> failures{0};
  constexpr int kRounds = 6;
  auto work = [&](int firstTileX) {
    for (int round = 0; round < kRounds; ++round) {
      for (int ty = 0; ty < kTilesY; ++ty)
        for (int tx = firstTileX; tx < firstTileX + kTilesX / 2; ++tx)
          for (int y = (ty * kTile + 2) / 3 * 3; y < (ty + 1) * kTile; y += 3)
            for (int x = tx * kTile; x < (tx + 1) * kTile; ++x) {
              const uint8_t v = Value(x, y, round);
              if (!m.SetPixel(x, y, &v)) ++failures;
            }
      for (int y = 0; y < kTile * kTilesY; y += 3)
        for (int x = firstTileX * kTile; x < (firstTileX + kTilesX / 2) * kTile; ++x) {
          uint8_t v = 0;
          if (!m.GetPixel(x, y, &v) || v != Value(x, y, round)) ++failures;
        }
    }
  };
  std::thread a(work, 0), b(work, kTilesX / 2);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  for (int y = 0; y < kTile * kTilesY; y += 3)
    for (int x = 0; x < kTile * kTilesX; ++x) {
      uint8_t v = 0;
      ASSERT_TRUE(m.GetPixel(x, y, &v));
      ASSERT_EQ(v, Value(x, y, kRounds - 1)) << x << "," << y;
    }
  ASSERT_TRUE(m.FreeMap(false));
}

// Locks over areas and pixel access from two threads at once.
TEST(MosaicMapMtTest, LockAreasWhileAnotherThreadEvicts) {
  CMosaicFixture fx;
  constexpr int kTile = 16;
  CMapWrap m;
  ASSERT_TRUE(m.InitMosaic(kTile * 6, kTile * 2, kTile, MAPTYPE_HF, "Locks", (fx.Dir("mt") + "/Locks").c_str(),
                           fx.Format(MAPTYPE_HF), 1.0f, false, false));
  ASSERT_TRUE(m.SetMosaicCacheSize(3));
  std::atomic<int> failures{0};
  std::thread locker([&] {
    for (int i = 0; i < 50; ++i) {
      if (!m.SetMosaicLockArea(0, kTile - 1, 0, kTile - 1, true)) ++failures;
      const float v = float(i);
      if (!m.SetPixel(1, 1, &v)) ++failures;
      float r = -1;
      if (!m.GetPixel(1, 1, &r) || r != v) ++failures;
      if (!m.SetMosaicLockArea(0, kTile - 1, 0, kTile - 1, false)) ++failures;
    }
  });
  std::thread walker([&] {
    for (int i = 0; i < 20; ++i)
      for (int x = kTile; x < kTile * 6; x += 5)
        for (int y = 0; y < kTile * 2; y += 5) {
          const float v = float(x + y);
          if (!m.SetPixel(x, y, &v)) ++failures;
        }
  });
  locker.join();
  walker.join();
  EXPECT_EQ(failures.load(), 0);
  float v = -1;
  ASSERT_TRUE(m.GetPixel(1, 1, &v));
  EXPECT_EQ(v, 49.0f);
  ASSERT_TRUE(m.FreeMap(false));
}

}  // namespace
}  // namespace vorn
