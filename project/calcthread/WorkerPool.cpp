#include "project/calcthread/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <utility>

#include "core/Report.h"
#include "core/ReportList.h"
#include "core/progress/CalcContext.h"
#include "core/progress/ThreadCalcContext.h"
#include "maps/MosaicMap.h"

namespace vorn {

namespace {
// How often the calling thread of a pooled pass passes the workers' counts
// on: the progress, and with it an abort the report function answers.
constexpr std::chrono::milliseconds kReportGap{4};
// The pass whose items the calling thread is running beside the workers:
// it passes the counts on from inside them.
thread_local CPoolPass* t_callerPass = nullptr;
// The passes the thread is at work in: as a worker, or as the calling
// thread of Run.
thread_local int t_passDepth = 0;
}  // namespace

// One pass in work: the items' dispenser, the counts the workers hand to
// the calling thread, and the stand-in context the items see.
class CPoolPass final : public ICalcContext {
 public:
  // seats: how many of the pool's threads take items (the rest leave at
  // once).
  CPoolPass(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item, int seats)
      : m_pass(pass),
        m_item(item),
        m_ordered(int(pass.feed.order.size()) == pass.count),
        m_seats(seats),
        m_messages(size_t(std::max(pass.count, 0))) {}

  // Every item on the calling thread, in order.
  EPoolEnd RunInline() {
    m_inline = true;
    int32_t throttleCount = 0;
    for (int i = 0; i < m_pass.count; ++i) {
      CPoolItem it(this, i, &throttleCount);
      if (!m_item(it)) return AbortSeen() ? EPoolEnd::kAborted : EPoolEnd::kFailed;
      if (m_aborted || m_sawAbort.load()) return EPoolEnd::kAborted;
    }
    return EPoolEnd::kDone;
  }

  // A worker joins the pass (under the pool's lock, while the pass is the
  // pool's), then takes its share: items until none is left or the pass
  // stops.
  void Join() {
    std::lock_guard lock(m_lock);
    ++m_running;
  }
  void Work() {
    if (m_seats.fetch_sub(1, std::memory_order_relaxed) > 0) TakeItems(false);
    std::lock_guard lock(m_lock);
    --m_running;
    // Notified under the lock: the calling thread frees the pass as soon
    // as it sees the last worker gone.
    m_cv.notify_one();
  }

  // The calling thread: passes counts on until every worker that joined has
  // left (the pool then checks under its lock that none joined meanwhile;
  // a worker woken too late for the pass never joins it, so a pass waits
  // for no thread that is still being woken or was descheduled). It
  // looks at the counts once every kReportGap instead of being woken for
  // them: a worker's wake-up costs a system call (and the calling thread a
  // switch) for every few rows, which on two cores cost the workers about
  // as much as their pixels.
  //
  // First it takes items itself, beside the workers, and passes the counts
  // on from inside them (at a unit or a count at least kReportGap after the
  // last): a pass of n workers keeps n threads busy, not n + 1 wanting n
  // cores, which on two cores left a short pass's workers waiting for the
  // core the calling thread woke on. Once no item is left it waits for
  // the workers.
  void Wait() {
    if (!m_tookItems) {
      m_tookItems = true;
      TakeItems(true);
    }
    for (;;) {
      bool finished = false;
      {
        std::unique_lock lock(m_lock);
        m_cv.wait_for(lock, kReportGap, [&] { return m_running == 0; });
        finished = m_running == 0;
      }
      PassOn();
      if (finished) break;
    }
  }
  bool Running() {
    std::lock_guard lock(m_lock);
    return m_running > 0;
  }
  // After the last worker left: the end of the pass.
  EPoolEnd End() {
    PassOn();
    // The messages a one-thread run would have given: those of the items
    // before the first that failed, and its own.
    const int last = std::min(m_firstFailed.load(), m_pass.count - 1);
    for (int i = 0; i <= last; ++i)
      for (const std::string& text : m_messages[size_t(i)]) ReportError(text);
    if (m_firstFailed.load() == INT_MAX) return m_aborted || m_sawAbort.load() ? EPoolEnd::kAborted : EPoolEnd::kDone;
    return AbortSeen() ? EPoolEnd::kAborted : EPoolEnd::kFailed;
  }

  void Units(int64_t n) {
    if (m_inline) {
      if (!m_aborted && m_pass.report && !m_pass.report(n)) Abort();
      return;
    }
    m_units.fetch_add(n, std::memory_order_relaxed);
    if (t_callerPass == this) PassOnWhenDue();
  }
  bool Go() const {
    if (m_stop.load(std::memory_order_acquire)) return false;
    if (!m_pass.abortFlag || !Real() || !Real()->IsAbortSet()) return true;
    m_sawAbort.store(true);
    m_stop.store(true, std::memory_order_release);
    return false;
  }
  ICalcContext* Real() const { return m_pass.ctx; }

  // ---- The stand-in context of the items ----
  bool StartCalcProgress(const std::string& title, bool showProgBar, bool estimateTime) override {
    return Go() && (!Real() || Real()->StartCalcProgress(title, showProgBar, estimateTime));
  }
  void SetCalcTitle(const std::string& title) override {
    if (Real()) Real()->SetCalcTitle(title);
  }
  bool ResetCalcProgress() override { return !Real() || Real()->ResetCalcProgress(); }
  bool SetCalcProgress(int64_t count, int64_t maximum) override {
    if (!Go()) return false;
    // Written only when they move: the workers then share the lines instead
    // of taking them from each other at every count.
    if (m_progMax.load(std::memory_order_relaxed) != maximum) m_progMax.store(maximum);
    int64_t seen = m_progCount.load();
    while (count > seen && !m_progCount.compare_exchange_weak(seen, count)) {
    }
    if (t_callerPass == this) PassOnWhenDue();
    // An abort set meanwhile stops the item now, as the real report would.
    return Go() && !(Real() && Real()->IsAbortSet());
  }
  bool AddCalcStage(const char* name) override { return !Real() || Real()->AddCalcStage(name); }
  bool AdvanceCalcStage() override { return !Real() || Real()->AdvanceCalcStage(); }
  bool IsAbortSet() const override { return !Go() || (Real() && Real()->IsAbortSet()); }
  bool ThrottleWork(int32_t blockSize, int32_t* counter) const override {
    return Real() && Real()->ThrottleWork(blockSize, counter);
  }
  std::string GetProjectPath() const override { return Real() ? Real()->GetProjectPath() : std::string(); }

 private:
  // Items until none is left or the pass stops, with the stand-in as the
  // thread's context meanwhile (without a context of the calculation the
  // items see none either). The calling thread passes the counts on from
  // inside its items.
  void TakeItems(bool caller) {
    ICalcContext* previous = SetThreadCalcContext(Real() ? this : nullptr);
    if (caller) {
      m_callerContext = previous;
      t_callerPass = this;
    }
    int32_t throttleCount = 0;
    for (;;) {
      if (m_stop.load(std::memory_order_acquire)) break;
      const int next = m_next.fetch_add(1, std::memory_order_relaxed);
      if (next >= m_pass.count) break;
      const int i = m_ordered ? m_pass.feed.order[size_t(next)] : next;
      bool ok = false;
      {
        CReportList errors;
        CPoolItem it(this, i, &throttleCount);
        // A worker short of room in a mosaic's cache waits for the others'
        // tiles instead of growing the cache past its budget.
        CMosaicWorkerScope worker;
        ok = m_item(it);
        m_messages[size_t(i)] = std::move(errors.Items());
      }
      if (!ok) {
        int first = m_firstFailed.load();
        while (i < first && !m_firstFailed.compare_exchange_weak(first, i)) {
        }
        m_stop.store(true, std::memory_order_release);
      }
    }
    if (caller) t_callerPass = nullptr;
    SetThreadCalcContext(previous);
  }

  // The calling thread: the units and the count the items gave since the
  // last time, passed on through the pass's report and progress functions.
  void PassOn() {
    const int64_t units = m_units.exchange(0);
    if (units > 0 && !m_aborted && m_pass.report && !m_pass.report(units)) Abort();
    const int64_t count = m_progCount.load();
    if (count >= 0 && count != m_reported && !m_aborted) {
      m_reported = count;
      const int64_t maximum = m_progMax.load();
      const bool go = m_pass.progress ? m_pass.progress(count, maximum)
                                      : (!m_pass.ctx || m_pass.ctx->SetCalcProgress(count, maximum));
      if (!go) Abort();
    }
  }
  // From inside an item of the calling thread: at its first unit or count,
  // then at most once a kReportGap, with the thread's own context back
  // meanwhile (the report functions are the calculation's, not an item's).
  void PassOnWhenDue() {
    const auto now = std::chrono::steady_clock::now();
    if (m_passedOn && now - m_lastPassOn < kReportGap) return;
    m_passedOn = true;
    m_lastPassOn = now;
    ICalcContext* item = SetThreadCalcContext(m_callerContext);
    PassOn();
    SetThreadCalcContext(item);
  }

  // A failed item that stopped for an abort failed for the abort.
  bool AbortSeen() const { return m_aborted || m_sawAbort.load() || (Real() && Real()->IsAbortSet()); }
  void Abort() {
    m_aborted = true;
    m_stop.store(true, std::memory_order_release);
  }

  const SPoolPass& m_pass;
  const std::function<bool(CPoolItem&)>& m_item;
  bool m_inline = false;
  const bool m_ordered;  // the feed's order hands the items out
  std::atomic<int> m_seats;
  bool m_aborted = false;  // calling thread only
  // The calling thread's own context, the last count it passed on, and
  // when it last passed counts on from inside an item (calling thread only).
  ICalcContext* m_callerContext = nullptr;
  int64_t m_reported = -1;
  bool m_passedOn = false;
  std::chrono::steady_clock::time_point m_lastPassOn;
  mutable std::atomic<bool> m_stop{false};
  mutable std::atomic<bool> m_sawAbort{false};  // an item saw the abort flag
  std::atomic<int> m_next{0};
  std::atomic<int> m_firstFailed{INT_MAX};
  std::atomic<int64_t> m_units{0};
  std::atomic<int64_t> m_progCount{-1};
  std::atomic<int64_t> m_progMax{0};
  std::mutex m_lock;
  std::condition_variable m_cv;
  int m_running = 0;         // workers in the pass (m_lock)
  bool m_tookItems = false;  // calling thread only
  std::vector<std::vector<std::string>> m_messages;  // per item, written by its worker
};

// ---- CPoolItem ----

void CPoolItem::Units(int64_t n) { m_pass->Units(n); }
bool CPoolItem::Go() const { return m_pass->Go(); }

void CPoolItem::Throttle(int32_t k) {
  if (ICalcContext* ctx = m_pass->Real()) ctx->ThrottleWork(k, m_throttleCount);
}

void CPoolItem::ThrottleUnits(int64_t n, int32_t k) {
  ICalcContext* ctx = m_pass->Real();
  if (!ctx) return;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t before = *m_throttleCount;
    // Without a delay the rule neither counts nor sleeps: one call is enough.
    if (!ctx->ThrottleWork(k, m_throttleCount) && *m_throttleCount == before) return;
  }
}

// ---- CWorkerPool ----

CWorkerPool::CWorkerPool(int size) : m_size(std::clamp(size, 1, 256)) {
  if (m_size == 1) return;
  // The calling thread is a pass's last worker.
  m_threads.reserve(size_t(m_size - 1));
  for (int i = 0; i < m_size - 1; ++i) m_threads.emplace_back([this] { WorkerMain(); });
}

CWorkerPool::~CWorkerPool() {
  {
    std::lock_guard lock(m_lock);
    m_quit = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void CWorkerPool::WorkerMain() {
  uint64_t seen = 0;
  for (;;) {
    CPoolPass* pass = nullptr;
    {
      std::unique_lock lock(m_lock);
      m_wake.wait(lock, [&] { return m_quit || (m_pass && m_passSerial != seen); });
      if (m_quit) return;
      seen = m_passSerial;
      pass = m_pass;
      pass->Join();
    }
    ++t_passDepth;
    pass->Work();
    --t_passDepth;
  }
}

EPoolEnd CWorkerPool::Run(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item) {
  if (pass.count <= 0) return EPoolEnd::kDone;
  std::lock_guard passLock(m_passLock);
  return RunHeld(pass, item);
}

bool CWorkerPool::TryRun(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item, EPoolEnd* end) {
  if (t_passDepth > 0) return false;
  std::unique_lock passLock(m_passLock, std::try_to_lock);
  if (!passLock.owns_lock()) return false;
  const EPoolEnd e = pass.count <= 0 ? EPoolEnd::kDone : RunHeld(pass, item);
  if (end) *end = e;
  return true;
}

EPoolEnd CWorkerPool::RunHeld(const SPoolPass& pass, const std::function<bool(CPoolItem&)>& item) {
  // The calling thread is at work in the pass until its end.
  struct SDepth {
    SDepth() { ++t_passDepth; }
    ~SDepth() { --t_passDepth; }
  } depth;
  const int workers = pass.feed.workers > 0 ? std::min(pass.feed.workers, m_size) : m_size;
  if (workers == 1 || pass.count == 1) return CPoolPass(pass, item, 0).RunInline();
  CPoolPass work(pass, item, workers - 1);
  {
    std::lock_guard lock(m_lock);
    m_pass = &work;
    ++m_passSerial;
  }
  m_wake.notify_all();
  for (;;) {
    work.Wait();
    // No worker joins once the pass is no longer the pool's.
    std::lock_guard lock(m_lock);
    if (!work.Running()) {
      m_pass = nullptr;
      break;
    }
  }
  return work.End();
}

namespace {
std::mutex g_sharedLock;
std::unique_ptr<CWorkerPool> g_shared;
int g_fixedSize = 0;  // CPoolSizeScope; 0: the default
}  // namespace

int CWorkerPool::DefaultSize() {
  if (const char* env = std::getenv("VORN_POOL_SIZE")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && n >= 1 && n <= 256) return int(n);
  }
  return std::max(1, int(std::thread::hardware_concurrency()));
}

CWorkerPool& CWorkerPool::Shared() {
  std::lock_guard lock(g_sharedLock);
  if (!g_shared) g_shared = std::make_unique<CWorkerPool>(g_fixedSize > 0 ? g_fixedSize : DefaultSize());
  return *g_shared;
}

void ShareWorkerPoolWithMosaics(bool on) {
  if (!on) {
    SetMosaicTileRunner({});
    return;
  }
  SetMosaicTileRunner([](int count, int workers, const std::function<bool(int)>& item) {
    CWorkerPool& pool = CWorkerPool::Shared();
    if (pool.Size() < 2 || workers == 1) return false;
    SPoolPass pass;
    pass.count = count;
    pass.feed.workers = workers;
    return pool.TryRun(
        pass, [&item](CPoolItem& it) { return item(it.Index()); }, nullptr);
  });
}

CPoolSizeScope::CPoolSizeScope(int size) {
  std::lock_guard lock(g_sharedLock);
  m_previous = g_fixedSize;
  g_fixedSize = std::max(size, 1);
  g_shared.reset();
}

CPoolSizeScope::~CPoolSizeScope() {
  std::lock_guard lock(g_sharedLock);
  g_fixedSize = m_previous;
  g_shared.reset();
}

}  // namespace vorn
