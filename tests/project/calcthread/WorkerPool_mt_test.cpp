// The calculations' worker pool: every item once, progress only from the
// calling thread and exact, abort seen by every worker, failures reported
// as a one-thread run would, the throttle per worker.
#include "project/calcthread/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "support/core/ReportRecorder.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

const int kSizes[] = {1, 2, 7, 8};

// Each item writes its own slot: the same output for every pool size.
TEST(WorkerPoolTest, EveryItemRunsOnceWhateverTheSize) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    EXPECT_EQ(pool.Size(), size);
    std::vector<int> hits(101, 0);
    SPoolPass pass;
    pass.count = int(hits.size());
    const EPoolEnd end = pool.Run(pass, [&](CPoolItem& it) {
      hits[size_t(it.Index())] += it.Index() + 1;
      return true;
    });
    EXPECT_EQ(end, EPoolEnd::kDone);
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i], int(i) + 1) << i;
  }
}

// A pass of size n runs on n threads, the calling thread among them: the
// first n items each wait until n items have started, which only n
// threads taking one item each can bring about.
TEST(WorkerPoolTest, TheCallingThreadTakesItemsBesideTheWorkers) {
  for (int size : {2, 7}) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    std::atomic<int> started{0};
    std::mutex idsLock;
    std::set<std::thread::id> ids;
    SPoolPass pass;
    pass.count = 3 * size;
    ASSERT_EQ(pool.Run(pass,
                       [&](CPoolItem& it) {
                         {
                           std::lock_guard lock(idsLock);
                           ids.insert(std::this_thread::get_id());
                         }
                         if (it.Index() < size) {
                           started.fetch_add(1);
                           started.notify_all();
                           for (int s = started.load(); s < size; s = started.load()) started.wait(s);
                         }
                         return true;
                       }),
              EPoolEnd::kDone);
    EXPECT_EQ(int(ids.size()), size);
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 1u);
  }
}

// Units reach the report function on the calling thread only, and add up
// to the pass's total.
TEST(WorkerPoolTest, ProgressIsReportedFromTheCallingThreadAndExact) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    const std::thread::id caller = std::this_thread::get_id();
    int64_t total = 0, calls = 0;
    bool elsewhere = false;
    SPoolPass pass;
    pass.count = 37;
    pass.report = [&](int64_t n) {
      elsewhere |= std::this_thread::get_id() != caller;
      total += n;
      ++calls;
      return true;
    };
    ASSERT_EQ(pool.Run(pass,
                       [](CPoolItem& it) {
                         for (int row = 0; row < 10; ++row) it.Units(it.Index() + 1);
                         return true;
                       }),
              EPoolEnd::kDone);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(total, 10 * (37 * 38 / 2));
    EXPECT_GT(calls, 0);
  }
}

// Counts reach the report while the items still run, not only at the
// pass's end: each item counts a unit, then waits until the report has seen
// one (a pool that reported only at the end would never finish).
TEST(WorkerPoolTest, ProgressArrivesWhileItemsRun) {
  for (int size : {2, 7}) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    std::atomic<int64_t> seen{0};
    SPoolPass pass;
    pass.count = 3 * size;
    pass.report = [&](int64_t n) {
      seen += n;
      seen.notify_all();
      return true;
    };
    ASSERT_EQ(pool.Run(pass,
                       [&](CPoolItem& it) {
                         it.Units(1);
                         for (int64_t s = seen.load(); s < 1; s = seen.load()) seen.wait(s);
                         return true;
                       }),
              EPoolEnd::kDone);
    EXPECT_EQ(seen.load(), 3 * size);
  }
}

// Items that would run for ever stop once the report says abort: every
// worker sees it at its next unit.
TEST(WorkerPoolTest, AbortByTheReportStopsEveryWorker) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    int64_t seen = 0;
    SPoolPass pass;
    pass.count = 50;
    pass.report = [&](int64_t n) { return (seen += n) < 1000; };
    std::atomic<int> started{0};
    const EPoolEnd end = pool.Run(pass, [&](CPoolItem& it) {
      ++started;
      while (it.Go()) it.Units(1);
      return false;  // stopped: the item is not finished
    });
    EXPECT_EQ(end, EPoolEnd::kAborted);
    EXPECT_GE(seen, 1000);
    EXPECT_LE(started.load(), size);  // no item starts after the abort
  }
}

// Inside an item the context is the pass's stand-in: the project's abort
// flag reaches an item that only reports progress through it, and the
// project's own context is back once the pass ends.
TEST(WorkerPoolTest, AbortFlagReachesItemsThroughTheirContext) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    CStubCalcContext ctx;
    ctx.AbortAtProgress(500);
    SPoolPass pass;
    pass.count = 20;
    pass.ctx = &ctx;
    std::atomic<int64_t> next{0};
    std::atomic<bool> standIn{true};
    const EPoolEnd end = pool.Run(pass, [&](CPoolItem&) {
      ICalcContext* c = GetCalcContext();
      if (size > 1 && c == &ctx) standIn = false;
      while (c->SetCalcProgress(next++, 1 << 30)) {
      }
      return false;
    });
    EXPECT_EQ(end, EPoolEnd::kAborted);
    EXPECT_TRUE(ctx.IsAbortSet());
    EXPECT_TRUE(standIn.load());
    EXPECT_EQ(GetCalcContext(), &ctx);
  }
}

// The messages of a failed pass are those a one-thread run gives: the
// items before the failure in order, then the failure's; nothing of items
// that ran beside or after it.
TEST(WorkerPoolTest, FailureReportsTheMessagesOfAOneThreadRun) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    CReportRecorder rec;
    SPoolPass pass;
    pass.count = 40;
    const EPoolEnd end = pool.Run(pass, [&](CPoolItem& it) {
      ReportErrorF("item %d", it.Index());
      return it.Index() != 9;
    });
    EXPECT_EQ(end, EPoolEnd::kFailed);
    std::vector<std::string> want;
    for (int i = 0; i <= 9; ++i) want.push_back("item " + std::to_string(i));
    EXPECT_EQ(rec.Errors(), want);
  }
}

// Each worker follows the throttle with its own count; every unit is one
// step of the rule.
TEST(WorkerPoolTest, ThrottleStepsEveryUnitWithAWorkersOwnCount) {
  class CCountingContext : public CStubCalcContext {
   public:
    bool ThrottleWork(int32_t block, int32_t* counter) const override {
      std::lock_guard lock(m_countLock);
      ++steps;
      counters.insert(counter);
      blocks.insert(block);
      ++*counter;
      return false;
    }
    mutable std::mutex m_countLock;
    mutable int64_t steps = 0;
    mutable std::set<int32_t*> counters;
    mutable std::set<int32_t> blocks;
  };
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CWorkerPool pool(size);
    CCountingContext ctx;
    SPoolPass pass;
    pass.count = 64;
    pass.ctx = &ctx;
    std::mutex idsLock;
    std::set<std::thread::id> ids;
    ASSERT_EQ(pool.Run(pass,
                       [&](CPoolItem& it) {
                         {
                           std::lock_guard lock(idsLock);
                           ids.insert(std::this_thread::get_id());
                         }
                         it.ThrottleUnits(5, 77);
                         it.Throttle(77);
                         return true;
                       }),
              EPoolEnd::kDone);
    EXPECT_EQ(ctx.steps, 64 * 6);
    EXPECT_EQ(ctx.counters.size(), ids.size());
    EXPECT_EQ(ctx.blocks, std::set<int32_t>{77});
  }
}

// Size 1 runs the items on the calling thread in order, with the project's
// own context.
TEST(WorkerPoolTest, SizeOneIsTheCallingThreadInOrder) {
  CWorkerPool pool(1);
  CStubCalcContext ctx;
  std::vector<int> order;
  SPoolPass pass;
  pass.count = 5;
  pass.ctx = &ctx;
  ASSERT_EQ(pool.Run(pass,
                     [&](CPoolItem& it) {
                       EXPECT_EQ(GetCalcContext(), &ctx);
                       order.push_back(it.Index());
                       return true;
                     }),
            EPoolEnd::kDone);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// One pool serves pass after pass; the shared pool takes the size a test
// fixes and the default again afterwards.
TEST(WorkerPoolTest, PassAfterPassAndTheSharedPoolsSize) {
  {
    CPoolSizeScope fixed(3);
    EXPECT_EQ(CWorkerPool::Shared().Size(), 3);
    for (int round = 0; round < 20; ++round) {
      std::atomic<int> n{0};
      SPoolPass pass;
      pass.count = 9;
      ASSERT_EQ(CWorkerPool::Shared().Run(pass,
                                          [&](CPoolItem&) {
                                            ++n;
                                            return true;
                                          }),
                EPoolEnd::kDone);
      EXPECT_EQ(n.load(), 9);
    }
  }
  EXPECT_EQ(CWorkerPool::Shared().Size(), CWorkerPool::DefaultSize());
}

// A feed hands the items out in its order on at most its workers: the
// first item to begin is one of the order's first two (two workers), never
// more items run at once than the feed allows, each runs once, and one
// worker runs them on the calling thread in index order.
TEST(WorkerPoolTest, AFeedHandsItemsOutInItsOrderOnAtMostItsWorkers) {
  for (int workers : {1, 2, 3}) {
    SCOPED_TRACE(workers);
    CWorkerPool pool(8);
    constexpr int kCount = 40;
    std::vector<int> hits(kCount, 0);
    std::atomic<int> inFlight{0}, most{0}, first{-1};
    std::mutex idsLock;
    std::set<std::thread::id> ids;
    std::vector<int> inline_;
    SPoolPass pass;
    pass.count = kCount;
    for (int i = kCount - 1; i >= 0; --i) pass.feed.order.push_back(i);
    pass.feed.workers = workers;
    const EPoolEnd end = pool.Run(pass, [&](CPoolItem& it) {
      int none = -1;
      first.compare_exchange_strong(none, it.Index());
      const int now = inFlight.fetch_add(1) + 1;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      {
        std::lock_guard lock(idsLock);
        ids.insert(std::this_thread::get_id());
        inline_.push_back(it.Index());
      }
      ++hits[size_t(it.Index())];
      std::this_thread::yield();
      inFlight.fetch_sub(1);
      return true;
    });
    EXPECT_EQ(end, EPoolEnd::kDone);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(hits[size_t(i)], 1) << i;
    EXPECT_LE(most.load(), workers);
    EXPECT_LE(int(ids.size()), workers);
    if (workers == 1) {
      for (int i = 0; i < kCount; ++i) EXPECT_EQ(inline_[size_t(i)], i);
    } else {
      EXPECT_GE(first.load(), kCount - workers);
    }
  }
}

// Items that each lock a tile of a mosaic whose cache holds three: the
// workers wait for each other's tiles, and the cache never holds more than
// its budget whatever the pool's size; every item's pixels arrive.
TEST(WorkerPoolTest, TileLocksOfTheWorkersKeepTheCacheBudget) {
  CMosaicFixture fx;
  constexpr int kTile = 16, kTiles = 8;
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    CMapWrap m;
    ASSERT_TRUE(m.InitMosaic(kTile * kTiles, kTile, kTile, MAPTYPE_BYTE, "Budget",
                             (fx.Dir("pool" + std::to_string(size)) + "/Budget").c_str(), fx.Format(MAPTYPE_BYTE),
                             1.0f, false, false));
    ASSERT_TRUE(m.SetMosaicCacheSize(3));
    CMosaicMap* mos = nullptr;
    ASSERT_TRUE(m.GetMosaicMap(&mos) && mos);
    CWorkerPool pool(size);
    std::atomic<int> most{0}, failures{0};
    SPoolPass pass;
    pass.count = 5 * kTiles;
    const EPoolEnd end = pool.Run(pass, [&](CPoolItem& it) {
      const int tx = (it.Index() * 3) % kTiles, row = it.Index() / kTiles;
      if (!mos->SetTileLock(tx, 0, true)) return false;
      int used = mos->GetUsedSlotCount(), seen = most.load();
      while (used > seen && !most.compare_exchange_weak(seen, used)) {
      }
      for (int x = tx * kTile; x < (tx + 1) * kTile; ++x) {
        const uint8_t v = uint8_t(x + row);
        if (!m.SetPixel(x, row, &v)) ++failures;
      }
      return mos->SetTileLock(tx, 0, false);
    });
    EXPECT_EQ(end, EPoolEnd::kDone);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(most.load(), 3);
    EXPECT_EQ(MosaicTileWaiters(), 0);
    for (int row = 0; row < 5; ++row)
      for (int x = 0; x < kTile * kTiles; ++x) {
        uint8_t v = 0;
        ASSERT_TRUE(m.GetPixel(x, row, &v));
        ASSERT_EQ(v, uint8_t(x + row)) << x << "," << row;
      }
    ASSERT_TRUE(m.FreeMap(false));
  }
}

}  // namespace
}  // namespace vorn
