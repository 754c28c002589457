#pragma once
// CWorkerPool: the worker threads the calculations share. A job still runs
// on the calculation thread, which owns its progress, messages and busy
// flags; a whole-map pass hands the items of one pass (bands of rows,
// tiles) to the workers and waits, reporting progress as they go.
//
// Size: VORN_POOL_SIZE when set (1..256), otherwise the machine's cores.
// A pool of size n has n - 1 threads of its own; the calling thread is a
// pass's n-th worker, taking items beside them until none is left. Size 1
// runs every item on the calling thread in item order, exactly as the pass
// ran before there was a pool. Tests and benchmarks fix the size of the
// shared pool with CPoolSizeScope.
//
// Identical results: a pass may only be pooled when its items write
// disjoint pixels and read nothing another item writes; the items then run
// in any order on any worker and the map comes out the same. Random draws
// and float sums that run across items stay on the calling thread.
//
// Progress, abort, throttle and messages of a pooled pass:
// - Items count units with CPoolItem::Units; the calling thread reports the
//   new units through the pass's report function (false: abort), so that a
//   run's count stays exact and is only ever reported from its own thread.
//   While it runs items itself it passes the counts on from inside them (at
//   a unit or count every few milliseconds, with its own context back for
//   the report); afterwards it looks every few milliseconds and when the
//   last worker leaves. The workers never wake it for a count. An item of
//   the calling thread that waits for another item passes nothing on
//   meanwhile.
// - Inside an item GetCalcContext() answers a stand-in for the pass (when
//   the pass has a context; none otherwise): its
//   SetCalcProgress hands the count to the calling thread, its abort test
//   also says true once the pass is stopping, and its throttle is the real
//   context's rule, which each worker follows with its own counter.
// - Once the report function says abort, or an item fails, the pass stops:
//   every item sees Go() false (and the stand-in's abort) at its next unit.
// - The errors an item reports are kept and reported by the calling thread
//   after the pass, in item order, up to and including the first item that
//   failed: the messages a one-thread run would have given.
//
// Mosaics: each item runs in a CMosaicWorkerScope (maps/MosaicMap.h), so a
// worker short of room in a tile cache waits for the other workers' tiles
// instead of growing the cache past its budget; an item must let go of the
// tile locks it takes before it ends.
//
// Feeding a small cache: a pass may hand its items out in an order of its
// own and take fewer workers than the pool has (SPoolFeed), so that the
// tiles its workers read at once stay within a mosaic's cache; on more
// workers than the cache can feed the workers only evict each other's
// tiles and the pass gets slower with every thread. Item indexes, and the
// order the messages are reported in, stay those of the pass.
//
// Waking: a pass is done when its items are and every worker that joined
// it has left; a thread still being woken (or descheduled by a busy
// machine) when the last item ends does not join it, and the pass waits
// for it no longer. Passes that follow each other closely (the blocks of
// the view's render) thus start on the workers that are awake.
//
// Threads: one pass at a time (the calculation thread runs one job);
// Run() from two threads at once serialises on the pool's pass lock, while
// TryRun() never waits for it (the mosaics' whole-map writes, which may
// come from any thread, take the pool only when it is free). The
// pool's state is under m_lock; the per-pass counters are atomics. Lock
// order: m_passLock, m_lock, then a pass's own lock (a worker joins a pass
// under m_lock).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

class ICalcContext;
class CPoolPass;

// How a pooled pass ended.
enum class EPoolEnd { kDone, kAborted, kFailed };

// What an item sees of its pass.
class CPoolItem {
 public:
  int Index() const { return m_index; }
  // n units of the pass done (rows, pixels, cells: the pass's own unit).
  void Units(int64_t n);
  // False once the pass is stopping (abort, another item failed). An item
  // that stops before its end leaves the pass aborted or failed, whatever
  // it returns.
  bool Go() const;
  // The CPU throttle: one unit, or a batch of n, with the function's
  // constant k; each worker keeps its own count.
  void Throttle(int32_t k);
  void ThrottleUnits(int64_t n, int32_t k);

 private:
  friend class CPoolPass;
  CPoolItem(CPoolPass* pass, int index, int32_t* throttleCount)
      : m_pass(pass), m_index(index), m_throttleCount(throttleCount) {}
  CPoolPass* m_pass;
  int m_index;
  int32_t* m_throttleCount;
};

// The order a pass's items are handed out in (a permutation of 0 ..
// count-1; empty: index order) and the most workers it takes (0: the
// pool's size; 1 runs the items on the calling thread in index order).
struct SPoolFeed {
  std::vector<int> order;
  int workers = 0;
};

// One pass: count items, the context of the calculation (may be null) and
// the report function, called on the calling thread with the units done
// since its last call; false there aborts the pass.
struct SPoolPass {
  int count = 0;
  ICalcContext* ctx = nullptr;
  std::function<bool(int64_t units)> report;
  // The counts the items' GetCalcContext()->SetCalcProgress gave, passed
  // on by the calling thread (the greatest so far, with its maximum);
  // false there aborts the pass. Null: the context's own SetCalcProgress.
  std::function<bool(int64_t count, int64_t maximum)> progress;
  // The items also stop on the context's abort flag itself (a run that
  // polls the flag), without waiting for the calling thread's next report.
  bool abortFlag = false;
  SPoolFeed feed;
};

class CWorkerPool {
 public:
  explicit CWorkerPool(int size);
  ~CWorkerPool();
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  // The calculations' pool (made at first use).
  static CWorkerPool& Shared();
  // VORN_POOL_SIZE, else the machine's cores (at least 1).
  static int DefaultSize();

  int Size() const { return m_size; }
  // Runs item(CPoolItem&) for items 0 .. count-1; an item returns false on
  // failure (after its message). Waits for every started item to end.
  EPoolEnd Run(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item);
  // Run, only when no other pass holds the pool and the calling thread is
  // not at work in one (an item's, or a pass's calling thread): then the
  // pass's end in *end and true; else false at once, nothing run.
  bool TryRun(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item, EPoolEnd* end);

 private:
  friend class CPoolSizeScope;
  void WorkerMain();
  // Run with the pass lock held.
  EPoolEnd RunHeld(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item);

  const int m_size;
  std::mutex m_passLock;  // one pass at a time; taken before m_lock
  std::mutex m_lock;
  std::condition_variable m_wake;
  CPoolPass* m_pass = nullptr;  // the pass in work (m_lock)
  uint64_t m_passSerial = 0;    // bumped per pass (m_lock)
  bool m_quit = false;          // (m_lock)
  std::vector<std::thread> m_threads;
};

// Whole-mosaic writes (SaveMosaic's modified tiles, a water map's unified
// scale) run their tiles on the shared pool while on; with it off, in
// turn. The project turns it on when it is made and off when it goes.
void ShareWorkerPoolWithMosaics(bool on);

// Fixes the size of the shared pool for a scope (tests, benchmarks): the
// pool is made again at that size, and at the default size afterwards.
// Only while no pass runs.
class CPoolSizeScope {
 public:
  explicit CPoolSizeScope(int size);
  ~CPoolSizeScope();
  CPoolSizeScope(const CPoolSizeScope&) = delete;
  CPoolSizeScope& operator=(const CPoolSizeScope&) = delete;

 private:
  int m_previous;
};

}  // namespace vorn
