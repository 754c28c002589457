#include <gtest/gtest.h>

#include <atomic>
#include <future>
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

// Pooled workers and a cache of two tiles: a worker that needs a third tile
// while the other worker holds both cached ones waits for one of them
// instead of growing the cache; when both wait on each other's tiles, one
// goes on past the budget instead of both waiting for ever.
class MosaicBudgetMtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.InitMosaic(kTile * 4, kTile, kTile, MAPTYPE_BYTE, "Budget", (fx.Dir("mt") + "/Budget").c_str(),
                             fx.Format(MAPTYPE_BYTE), 1.0f, false, false));
    ASSERT_TRUE(m.SetMosaicCacheSize(2));
    ASSERT_TRUE(m.GetMosaicMap(&mos) && mos);
  }
  void TearDown() override { EXPECT_TRUE(m.FreeMap(false)); }
  // Until a worker waits for room (the event the test needs next).
  static void AwaitWaiter() {
    while (MosaicTileWaiters() != 1) std::this_thread::yield();
  }
  static constexpr int kTile = 16;
  CMosaicFixture fx;
  CMapWrap m;
  CMosaicMap* mos = nullptr;
};

TEST_F(MosaicBudgetMtTest, WorkerWaitsForAnotherWorkersTile) {
  std::promise<void> held, release;
  std::thread a([&] {
    CMosaicWorkerScope worker;
    EXPECT_TRUE(mos->SetTileLock(0, 0, true) && mos->SetTileLock(1, 0, true));
    const uint8_t v = 77;
    EXPECT_TRUE(m.SetPixel(3, 3, &v));
    held.set_value();
    release.get_future().wait();
    EXPECT_TRUE(mos->SetTileLock(0, 0, false));
    EXPECT_TRUE(mos->SetTileLock(1, 0, false));
  });
  held.get_future().wait();
  std::atomic<bool> got{false};
  std::thread b([&] {
    CMosaicWorkerScope worker;
    EXPECT_TRUE(mos->SetTileLock(2, 0, true));
    got = true;
    EXPECT_LE(mos->GetUsedSlotCount(), 2);
    EXPECT_TRUE(mos->SetTileLock(2, 0, false));
  });
  AwaitWaiter();
  EXPECT_FALSE(got.load());
  EXPECT_EQ(mos->GetUsedSlotCount(), 2);  // not grown
  release.set_value();
  a.join();
  b.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(MosaicTileWaiters(), 0);
  EXPECT_LE(mos->GetUsedSlotCount(), 2);
  uint8_t v = 0;
  ASSERT_TRUE(m.GetPixel(3, 3, &v));  // saved when evicted, read back
  EXPECT_EQ(v, 77);
}

TEST_F(MosaicBudgetMtTest, WorkersWaitingOnEachOtherDoNotDeadlock) {
  std::promise<void> aHolds, bHolds;
  std::thread a([&] {
    CMosaicWorkerScope worker;
    EXPECT_TRUE(mos->SetTileLock(0, 0, true));
    aHolds.set_value();
    bHolds.get_future().wait();
    EXPECT_TRUE(mos->SetTileLock(2, 0, true));  // waits: b holds the other slot
    EXPECT_TRUE(mos->SetTileLock(2, 0, false));
    EXPECT_TRUE(mos->SetTileLock(0, 0, false));
  });
  aHolds.get_future().wait();
  std::thread b([&] {
    CMosaicWorkerScope worker;
    EXPECT_TRUE(mos->SetTileLock(1, 0, true));
    bHolds.set_value();
    AwaitWaiter();  // a waits for room now
    // Every other holder waits: this one goes on, past the budget by one.
    EXPECT_TRUE(mos->SetTileLock(3, 0, true));
    EXPECT_EQ(mos->GetUsedSlotCount(), 3);
    EXPECT_TRUE(mos->SetTileLock(3, 0, false));
    EXPECT_TRUE(mos->SetTileLock(1, 0, false));
  });
  a.join();
  b.join();
  EXPECT_EQ(MosaicTileWaiters(), 0);
  EXPECT_LE(mos->GetUsedSlotCount(), 3);
}

// A thread outside a pooled pass grows the cache as one-thread runs do.
TEST_F(MosaicBudgetMtTest, OneThreadRunStillGrowsTheCache) {
  for (int tx = 0; tx < 3; ++tx) ASSERT_TRUE(mos->SetTileLock(tx, 0, true));
  EXPECT_EQ(mos->GetUsedSlotCount(), 3);
  for (int tx = 0; tx < 3; ++tx) ASSERT_TRUE(mos->SetTileLock(tx, 0, false));
}

}  // namespace
}  // namespace vorn
