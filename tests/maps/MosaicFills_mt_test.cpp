// Tiles coming into a mosaic's cache while other threads use it: the file
// read and the new buffer run without the mosaic's state lock, a thread that
// wants a tile being read waits for that read and shares its outcome, and a
// free or save meets a read in flight as it meets a locked tile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Report.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

constexpr int kTile = 16, kW = 6 * kTile, kH = 5 * kTile, kThreads = 4, kRounds = 3;

float Value(int x, int y) { return float(x * 7 + y * 1000); }

// Bands that do not follow the tile rows, so neighbours share tiles.
SPixelRect Band(int i) {
  const int y0 = i * kH / kThreads, y1 = (i + 1) * kH / kThreads;
  return {0, y0, kW, y1 - y0};
}

// Holds up the first fill or write-back of one tile inside the format until
// Release() (or the end of its scope, which also takes the hook away).
class CHeldUpTile {
 public:
  CHeldUpTile(CMosaicMap& mosaic, int index) : m_mosaic(mosaic), m_released(m_release.get_future().share()) {
    mosaic.SetFillHookForTest([this, index](int i) {
      if (i != index || m_hooked.exchange(true)) return;
      m_reached.set_value();
      m_released.wait();
    });
  }
  ~CHeldUpTile() {
    Release();
    m_mosaic.SetFillHookForTest(nullptr);
  }
  CHeldUpTile(const CHeldUpTile&) = delete;
  CHeldUpTile& operator=(const CHeldUpTile&) = delete;
  // Until the tile's fill or write is held up there; false past the
  // deadline (the fault a test looks for: it never got there).
  bool Reached(std::chrono::seconds deadline = std::chrono::seconds(600)) {
    return m_reachedFuture.wait_for(deadline) == std::future_status::ready;
  }
  void Release() {
    if (!m_releasedOnce.exchange(true)) m_release.set_value();
  }

 private:
  CMosaicMap& m_mosaic;
  std::promise<void> m_reached, m_release;
  std::future<void> m_reachedFuture = m_reached.get_future();
  std::shared_future<void> m_released;
  std::atomic<bool> m_hooked{false}, m_releasedOnce{false};
};

class MosaicFillsMtTest : public ::testing::Test {
 protected:
  // The source: every tile written, saved, then out of memory (SAVED).
  void SetUp() override {
    ASSERT_TRUE(src.InitMosaic(kW, kH, kTile, MAPTYPE_HF, "Source", (fx.Dir("fills") + "/Source").c_str(),
                               fx.Format(MAPTYPE_HF), 1.0f, false, false));
    ASSERT_TRUE(src.ForEachSpan<float>(src.GetRect(), [](int x, int y, float* p, int n) {
      for (int k = 0; k < n; ++k) p[k] = Value(x + k, y);
    }));
    ASSERT_TRUE(src.SaveMosaic(false));
    ASSERT_TRUE(src.DiscardMosaicTiles());
    ASSERT_TRUE(src.SetMosaicCacheSize(3));
    ASSERT_TRUE(src.GetMosaicMap(&mos) && mos);
    for (int i = 0; i < mos->GetTileCount(); ++i) ASSERT_EQ(mos->GetTileState(i), MOSAIC_TILE_SAVED);
  }
  void TearDown() override {
    mos->SetFillHookForTest(nullptr);
    EXPECT_EQ(mos->GetFillsInFlight(), 0);
    EXPECT_EQ(mos->GetFillWaiters(), 0);
    EXPECT_TRUE(src.FreeMap(false));
  }
  void InitOut(CMapWrap& out, const char* name) {
    ASSERT_TRUE(out.InitMosaic(kW, kH, kTile, MAPTYPE_HF, name, (fx.Dir("fills") + "/" + name).c_str(),
                               fx.Format(MAPTYPE_HF), 1.0f, false, false));
    ASSERT_TRUE(out.SetMosaicCacheSize(2));
  }
  // Band i of the pass: out = 2 * source + 1 from a source-to-destination
  // walk, and a read walk's sum of the band, row by row in walk order.
  bool Pass(CMapWrap& out, int i, double& sum) {
    const SPixelRect r = Band(i);
    auto twice = [](int, int, const float* s, float* d, int n) {
      for (int k = 0; k < n; ++k) d[k] = 2.0f * s[k] + 1.0f;
    };
    if (!out.ForEachSpanFrom<const float, float>(src, r, r.x, r.y, twice)) return false;
    return src.ForEachSpan<const float>(r, [&](int, int, const float* p, int n) {
      for (int k = 0; k < n; ++k) sum += p[k];
    });
  }
  std::vector<float> Pixels(CMapWrap& m) {
    std::vector<float> v(size_t(kW) * kH);
    EXPECT_TRUE(m.CopyRect<float>(m.GetRect(), v.data()));
    return v;
  }
  std::string TileFile(int tx, int ty) {
    std::string name;
    EXPECT_TRUE(mos->GetTileName(tx, ty, name));
    return name;
  }

  CMosaicFixture fx;
  CMapWrap src;
  CMosaicMap* mos = nullptr;
};

// Threads walking spans over a source whose cache holds 3 tiles into an
// output whose cache holds 2 give what one thread gives, as pooled workers
// and as plain threads.
TEST_F(MosaicFillsMtTest, ThreadsWalkingSpansGiveTheOneThreadResult) {
  CMapWrap one;
  InitOut(one, "One");
  std::vector<double> oneSums(kThreads, 0.0);
  for (int round = 0; round < kRounds; ++round)
    for (int i = 0; i < kThreads; ++i) ASSERT_TRUE(Pass(one, i, oneSums[size_t(i)]));
  const std::vector<float> expected = Pixels(one);
  ASSERT_EQ(expected[size_t(kW) * 3 + 5], 2.0f * Value(5, 3) + 1.0f);
  ASSERT_TRUE(one.FreeMap(false));

  for (bool workers : {true, false}) {
    SCOPED_TRACE(workers ? "pooled workers" : "plain threads");
    ASSERT_TRUE(src.DiscardMosaicTiles());
    CMapWrap many;
    InitOut(many, workers ? "Workers" : "Threads");
    std::vector<double> sums(kThreads, 0.0);
    std::atomic<int> failures{0};
    std::latch start(kThreads);
    auto work = [&](int i) {
      std::optional<CMosaicWorkerScope> scope;
      if (workers) scope.emplace();
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round)
        if (!Pass(many, i, sums[size_t(i)])) ++failures;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sums, oneSums);
    EXPECT_EQ(Pixels(many), expected);
    EXPECT_EQ(mos->GetFillsInFlight(), 0);
    ASSERT_TRUE(many.FreeMap(false));
  }
}

// A tile file that cannot be read: the thread reading it and a thread that
// waited for that read both fail with the read's message; the tile stays
// stored (not half in the cache), nothing holds it, and once the file is
// sound again the tile reads back whole.
TEST_F(MosaicFillsMtTest, FailedReadFailsEveryWaiterAndLeavesTheCacheSound) {
  const int tx = 2, ty = 1, index = tx + ty * mos->GetTilesX();
  const std::string file = TileFile(tx, ty);
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 16u);
  std::filesystem::resize_file(file, 10);  // a header cut short

  std::promise<void> inFill;
  std::atomic<bool> hooked{false};
  mos->SetFillHookForTest([&](int i) {
    if (i != index || hooked.exchange(true)) return;
    inFill.set_value();
    // Until the second thread waits for this read.
    while (mos->GetFillWaiters() == 0) std::this_thread::yield();
  });
  const SPixelRect inTile{tx * kTile + 2, ty * kTile + 3, 5, 4};
  auto walk = [&](std::string& errors) {
    CReportGather gather;
    const bool ok = src.ForEachSpan<const float>(inTile, [](int, int, const float*, int) {});
    errors = gather.Text();
    return ok;
  };
  std::string errorsA, errorsB;
  bool okA = true, okB = true;
  std::thread a([&] { okA = walk(errorsA); });
  inFill.get_future().wait();
  std::thread b([&] { okB = walk(errorsB); });
  a.join();
  b.join();
  EXPECT_FALSE(okA);
  EXPECT_FALSE(okB);
  const std::string msg = "CMosaicMap::LoadTile error\r\n - call to format-specific LoadTile failed for file '" + file + "'";
  EXPECT_NE(errorsA.find(msg), std::string::npos) << errorsA;
  EXPECT_NE(errorsB.find(msg), std::string::npos) << errorsB;
  EXPECT_NE(errorsB.find("CMosaicMap::PrepareTile error\r\n - cannot load sub map"), std::string::npos) << errorsB;

  EXPECT_EQ(mos->GetTileState(index), MOSAIC_TILE_SAVED);
  EXPECT_EQ(mos->GetTileLockCount(tx, ty), 0);
  EXPECT_EQ(mos->GetUsedSlotCount(), 0);
  EXPECT_EQ(mos->GetFillsInFlight(), 0);
  float v = -1;
  ASSERT_TRUE(src.GetPixel(0, 0, &v));
  EXPECT_EQ(v, Value(0, 0));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << good;
  }
  ASSERT_TRUE(src.GetPixel(tx * kTile + 7, ty * kTile + 9, &v));
  EXPECT_EQ(v, Value(tx * kTile + 7, ty * kTile + 9));
  EXPECT_EQ(mos->GetUsedSlotCount(), 2);
}

// While a tile is being read: a free that keeps nothing refuses, as for a
// locked tile; a save and a second reader of the tile wait for the read;
// the read's slot counts against the cache all along, and the tile takes
// one slot however many threads wanted it.
TEST_F(MosaicFillsMtTest, FreeRefusesAndSaveWaitsWhileAReadIsInFlight) {
  CHeldUpTile held(*mos, 0);
  float a = -1, b = -1;
  bool okA = false, okB = false, saved = false;
  std::thread reader([&] { okA = src.GetPixel(3, 4, &a); });
  ASSERT_TRUE(held.Reached());
  EXPECT_EQ(mos->GetFillsInFlight(), 1);
  EXPECT_EQ(mos->GetUsedSlotCount(), 1);
  EXPECT_EQ(mos->GetTileState(0), MOSAIC_TILE_SAVED);
  {
    CReportCapture rep;
    EXPECT_FALSE(src.DiscardMosaicTiles());
    EXPECT_NE(rep.AllErrors().find("CMosaicMap::FreeMosaic error\r\n - Tile is locked"), std::string::npos);
  }
  std::thread second([&] { okB = src.GetPixel(5, 6, &b); });
  std::thread saver([&] { saved = mos->SaveMosaic(); });
  while (mos->GetFillWaiters() < 2) std::this_thread::yield();
  EXPECT_EQ(mos->GetFillsInFlight(), 1);
  held.Release();
  reader.join();
  second.join();
  saver.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  EXPECT_TRUE(saved);
  EXPECT_EQ(a, Value(3, 4));
  EXPECT_EQ(b, Value(5, 6));
  // The save closes the unmodified tile unless the second reader came
  // after it; never two slots for it.
  const int used = mos->GetUsedSlotCount();
  EXPECT_LE(used, 1);
  EXPECT_EQ(mos->GetTileState(0), used == 1 ? MOSAIC_TILE_LOADED : MOSAIC_TILE_SAVED);
  EXPECT_TRUE(src.DiscardMosaicTiles());
}

// The same for a tile never written: its new buffer is made outside the
// lock, and a free meets it as a locked tile.
TEST_F(MosaicFillsMtTest, NewTileBufferOutsideTheLock) {
  CMapWrap out;
  InitOut(out, "Fresh");
  CMosaicMap* om = nullptr;
  ASSERT_TRUE(out.GetMosaicMap(&om) && om);
  std::optional<CHeldUpTile> held(std::in_place, *om, 1);
  const float v = 42.0f;
  bool wrote = false;
  std::thread writer([&] { wrote = out.SetPixel(kTile + 1, 2, &v); });
  ASSERT_TRUE(held->Reached());
  EXPECT_EQ(om->GetFillsInFlight(), 1);
  EXPECT_EQ(om->GetTileState(1), MOSAIC_TILE_FREE);
  {
    CReportCapture rep;
    EXPECT_FALSE(out.DiscardMosaicTiles());
  }
  float seen = -1;
  bool read = false;
  std::thread reader([&] { read = out.GetPixel(kTile + 3, 5, &seen); });
  while (om->GetFillWaiters() < 1) std::this_thread::yield();
  held->Release();
  writer.join();
  reader.join();
  held.reset();
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(read);
  EXPECT_EQ(seen, 0.0f);  // a new tile reads as zero
  float back = -1;
  ASSERT_TRUE(out.GetPixel(kTile + 1, 2, &back));
  EXPECT_EQ(back, 42.0f);
  EXPECT_EQ(om->GetUsedSlotCount(), 1);
  EXPECT_EQ(om->GetFillsInFlight(), 0);
  ASSERT_TRUE(out.FreeMap(false));
}

// A fill that must evict a modified tile writes it back without the state
// lock: other tiles' walks go on meanwhile, a thread that wants the tile
// being written waits for the write and then reads it back whole.
TEST_F(MosaicFillsMtTest, EvictedTileWrittenBackOutsideTheLock) {
  CMapWrap out;
  InitOut(out, "Back");  // a cache of 2 tiles
  CMosaicMap* om = nullptr;
  ASSERT_TRUE(out.GetMosaicMap(&om) && om);
  const float v0 = 10.0f, v1 = 11.0f, v2 = 12.0f;
  ASSERT_TRUE(out.SetPixel(1, 1, &v0));          // tile 0, the older
  ASSERT_TRUE(out.SetPixel(kTile + 1, 1, &v1));  // tile 1
  std::optional<CHeldUpTile> held(std::in_place, *om, 0);
  bool wroteA = false;
  std::thread a([&] { wroteA = out.SetPixel(2 * kTile + 1, 1, &v2); });  // tile 2: evicts tile 0
  ASSERT_TRUE(held->Reached());
  EXPECT_EQ(om->GetFillsInFlight(), 2);  // tile 2's fill, tile 0's write-back
  // A walk over tile 1 takes the state lock: it is free.
  float seen1 = -1;
  EXPECT_TRUE(out.ForEachSpan<const float>({kTile + 1, 1, 1, 1}, [&](int, int, const float* p, int) { seen1 = *p; }));
  EXPECT_EQ(seen1, v1);
  float back0 = -1;
  bool readB = false;
  std::thread b([&] { readB = out.GetPixel(1, 1, &back0); });
  while (om->GetFillWaiters() < 1) std::this_thread::yield();
  held->Release();
  a.join();
  b.join();
  held.reset();
  EXPECT_TRUE(wroteA);
  EXPECT_TRUE(readB);
  EXPECT_EQ(back0, v0);
  float v = -1;
  ASSERT_TRUE(out.GetPixel(kTile + 1, 1, &v));
  EXPECT_EQ(v, v1);
  ASSERT_TRUE(out.GetPixel(2 * kTile + 1, 1, &v));
  EXPECT_EQ(v, v2);
  EXPECT_LE(om->GetUsedSlotCount(), 2);
  EXPECT_EQ(om->GetFillsInFlight(), 0);
  ASSERT_TRUE(out.FreeMap(false));
}

// Tiles written back ahead of a save run side by side: while one thread's
// write of tile 0 is held up in the format, another thread writes tile 1,
// and a write-back of tile 0 meanwhile leaves it to the write in flight.
TEST_F(MosaicFillsMtTest, TilesWrittenBackSideBySide) {
  CMapWrap out;
  InitOut(out, "Side");
  ASSERT_TRUE(out.SetMosaicCacheSize(4));
  CMosaicMap* om = nullptr;
  ASSERT_TRUE(out.GetMosaicMap(&om) && om);
  const float v0 = 20.0f, v1 = 21.0f;
  ASSERT_TRUE(out.SetPixel(1, 1, &v0));          // tile 0
  ASSERT_TRUE(out.SetPixel(kTile + 1, 1, &v1));  // tile 1
  std::optional<CHeldUpTile> held(std::in_place, *om, 0);
  bool wroteA = false;
  std::thread a([&] { wroteA = om->WriteBackTile(0); });
  // Not waited for by luck: a write that kept the state lock would never
  // reach the hook, or never let the other thread in; the deadlines only
  // turn such a fault into a failure.
  if (!held->Reached(std::chrono::seconds(60))) {
    a.join();
    FAIL() << "the write of tile 0 did not run outside the state lock";
  }
  auto other = std::async(std::launch::async, [&] { return om->WriteBackTile(1) && om->WriteBackTile(0); });
  const bool sideBySide = other.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(sideBySide) << "the write of tile 1 waited for the write of tile 0";
  if (sideBySide) {
    EXPECT_TRUE(other.get());
    EXPECT_FALSE(om->GetTilePtr(1)->IsModified());
    EXPECT_TRUE(om->GetTilePtr(0)->IsModified()) << "its write is still in flight";
  }
  held->Release();
  a.join();
  if (!sideBySide) other.wait();
  held.reset();
  EXPECT_TRUE(wroteA);
  EXPECT_FALSE(om->GetTilePtr(0)->IsModified());
  EXPECT_EQ(om->GetFillsInFlight(), 0);
  // Written: dropping the tiles unsaved loses nothing.
  ASSERT_TRUE(out.DiscardMosaicTiles());
  float back = -1;
  ASSERT_TRUE(out.GetPixel(1, 1, &back));
  EXPECT_EQ(back, v0);
  ASSERT_TRUE(out.GetPixel(kTile + 1, 1, &back));
  EXPECT_EQ(back, v1);
  ASSERT_TRUE(out.FreeMap(false));
}

}  // namespace
}  // namespace vorn
