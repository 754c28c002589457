// The water table and salinity: every dry pixel gets a ground-water level
// fed from open water and neighbouring ground water, falling with distance
// and rising ground; salinity spreads from the sea inland. Eight directional
// sweeps per iteration over a map of blocks, of which only the blocks that
// may still change are worked. A sweep's block rows go to the worker pool,
// each block after the blocks around it that the one-thread sweep visits
// first (SSweepPlan).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/Throttle.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {

constexpr float kDryLevel = -1.0e10f;
constexpr int32_t kThrottleMultiplier = 8192;
constexpr float kDiagonal = 1.414f;

// Settings of "WM.Wtable" and the values derived from them.
struct SWtableParams {
  int32_t nIter = 0;
  bool clearBefore = false;
  float maxDepth = 1.0f, rise = 1.0f, fall = 1.0f, lossParam = 1.0f, tolerance = 0.01f;
  bool salinity = false;
  float salinLoss = 1.0f, gradExpon = 1.0f, lakeLoss = 1.0f, salinTolerance = 0.0005f;
  // Derived.
  float L = 0, Ls = 0, g = 0, T = 0;
};

void ReadParams(const CVarList* list, SWtableParams& p) {
  const auto get = [&](const char* name, VarTypeID type, void* out) { list->GetItemValueA(name, type, out); };
  get("nIter", VarID_int, &p.nIter);
  get("ClearWtableBeforeCalc", VarID_bool, &p.clearBefore);
  get("Wtable.MaxDepth", VarID_float, &p.maxDepth);
  get("Wtable.RiseParam", VarID_float, &p.rise);
  get("Wtable.FallParam", VarID_float, &p.fall);
  get("Wtable.LossParam", VarID_float, &p.lossParam);
  get("Wtable.Tolerance", VarID_float, &p.tolerance);
  get("Salin.EnableFlag", VarID_bool, &p.salinity);
  get("Salin.LossParam", VarID_float, &p.salinLoss);
  get("Salin.GradExpon", VarID_float, &p.gradExpon);
  get("Salin.LakeLoss", VarID_float, &p.lakeLoss);
  get("Salin.Tolerance", VarID_float, &p.salinTolerance);
}

bool HasSeaBody(CMapWrap* wm) {
  const int n = mxWBL_GetCount(wm);
  for (int i = 0; i < n; ++i) {
    CWaterBody* body = nullptr;
    if (mxWBL_GetWB(wm, i, &body) && body && (body->Type == WM_TYPE_OCEAN || body->Type == WM_TYPE_SEASHORE))
      return true;
  }
  return false;
}

bool IsLakeType(uint8_t t) { return t == WM_TYPE_LAKE || t == WM_TYPE_LAKESHORE; }
bool IsSeaType(uint8_t t) { return t == WM_TYPE_OCEAN || t == WM_TYPE_SEASHORE; }

// One sweep's walk: the outer and inner axes with their directions.
struct SSweep {
  bool rowMajor;
  int dx, dy;
};
constexpr SSweep kSweeps[8] = {{true, 1, 1},  {true, -1, -1}, {false, 1, 1},  {false, -1, -1},
                               {true, 1, -1}, {true, -1, 1},  {false, 1, -1}, {false, -1, 1}};

// fn(x, y) -> bool (false stops) over x1..x2 by y1..y2 in the sweep's order
// and directions; false when stopped.
template <class Fn>
bool ForEachInSweep(const SSweep& sw, int x1, int x2, int y1, int y2, Fn&& fn) {
  const int nOuter = sw.rowMajor ? y2 - y1 + 1 : x2 - x1 + 1;
  const int nInner = sw.rowMajor ? x2 - x1 + 1 : y2 - y1 + 1;
  for (int o = 0; o < nOuter; ++o)
    for (int n = 0; n < nInner; ++n) {
      const int a = sw.rowMajor ? n : o, b = sw.rowMajor ? o : n;
      const int x = sw.dx > 0 ? x1 + a : x2 - a, y = sw.dy > 0 ? y1 + b : y2 - b;
      if (!fn(x, y)) return false;
    }
  return true;
}

// The state of one run shared by the workers of a sweep (read only while
// a sweep runs).
struct SWtableRun {
  CMapGroup* group = nullptr;
  CMapWrap *hf = nullptr, *wm = nullptr, *ws = nullptr, *blocks = nullptr;
  SWtableParams p;
  int d = 4;  // block side
  int width = 0, height = 0;
  bool wrap = false;
  bool first = false;  // first sweep of the first iteration
};

enum class EBlockEnd { kDone, kAborted, kFailed };

// The pixels of one block in the sweep's order; changes counts the pixels
// (levels or salinities) written. throttle: the worker's counter.
EBlockEnd calc_WM_FloodWaterTableBlock(const SWtableRun& r, const SSweep& sw, int bx, int by, int64_t& changes,
                                       int32_t& throttle) {
  const int x1 = bx * r.d, x2 = std::min(x1 + r.d, r.width) - 1;
  const int y1 = by * r.d, y2 = std::min(y1 + r.d, r.height) - 1;
  // Inner and outer axis steps as pixel offsets.
  const int inX = sw.rowMajor ? sw.dx : 0, inY = sw.rowMajor ? 0 : sw.dy;
  const int outX = sw.rowMajor ? 0 : sw.dx, outY = sw.rowMajor ? sw.dy : 0;
  const SWtableParams& p = r.p;
  EBlockEnd end = EBlockEnd::kDone;
  ForEachInSweep(sw, x1, x2, y1, y2, [&](int x, int y) {
    if (r.group->IsAbortSet()) {
      end = EBlockEnd::kAborted;
      return false;
    }
    ThrottleWork(r.group->GetThrottleDelay(), r.group->GetThrottlePeriod(), kThrottleMultiplier, &throttle);
    WMpxl px{};
    float h = 0, s = 0;
    if (!r.wm->GetPixel(x, y, &px) || !r.hf->GetPixel(x, y, &h)) {
      ReportErrorF("calc_WM_FloodWaterTableBlock error:\r\n - GetPixel returned false for WM pixel %d, %d", x, y);
      end = EBlockEnd::kFailed;
      return false;
    }
    if (r.ws && !r.ws->GetPixel(x, y, &s)) {
      ReportError("calc_WM_FloodWaterTableBlock error:\r\n - GetPixel returned false for WS");
      end = EBlockEnd::kFailed;
      return false;
    }
    if (r.first) {
      if (px.Type == WM_TYPE_DRY) {
        px = {0, kWaterTableType, px.Spare, h - p.maxDepth};
        r.wm->SetPixel(x, y, &px);
      } else if (px.Type == kWaterTableType && px.Level < h - p.maxDepth) {
        px.Level = h - p.maxDepth;
        r.wm->SetPixel(x, y, &px);
      }
    }
    // Neighbours A (behind on the inner axis), B and C (its diagonals),
    // D and E (ahead and behind on the outer axis).
    struct SNb {
      int ox, oy;
      float lossFactor;
    };
    const SNb nbs[5] = {{-inX, -inY, 1.0f},
                        {-inX + outX, -inY + outY, kDiagonal},
                        {-inX - outX, -inY - outY, kDiagonal},
                        {outX, outY, 1.0f},
                        {-outX, -outY, 1.0f}};
    struct SCand {
      bool water = false, read = false;
      float delta = 0, sal = 0, lossFactor = 1;
      uint16_t id = 0;
    } cand[5];
    bool haveBest = false;
    float best = 0;
    uint16_t bestId = 0;
    for (int i = 0; i < 5; ++i) {
      int nx = x + nbs[i].ox, ny = y + nbs[i].oy;
      WMpxl npx{};
      float nh = 0, ns = 0;
      if (!r.wm->CheckCoords(nx, ny) || !r.wm->GetPixel(nx, ny, &npx) || !r.hf->GetPixel(nx, ny, &nh) ||
          (r.ws && !r.ws->GetPixel(nx, ny, &ns)))
        continue;  // A outside the map is dry ground: no water either
      cand[i].read = true;
      cand[i].sal = ns;
      cand[i].lossFactor = nbs[i].lossFactor;
      if (npx.Type == WM_TYPE_DRY) continue;
      const float loss = p.L * nbs[i].lossFactor + (npx.Level > h ? npx.Level - h : 0.0f);
      const float k = h > nh ? p.rise : p.fall;
      const float delta = k * (h - nh) - loss;
      const float c = npx.Level + delta;
      cand[i].water = true;
      cand[i].delta = delta;
      cand[i].id = npx.WaterID;
      if (!haveBest || c > best) {
        haveBest = true;
        best = c;
        bestId = npx.WaterID;
      }
    }
    if (haveBest && (px.Type == WM_TYPE_DRY || (px.Type == kWaterTableType && best - px.Level > p.T))) {
      px.Type = kWaterTableType;
      px.Level = best;
      px.WaterID = bestId;
      r.wm->SetPixel(x, y, &px);
      ++changes;
    }
    if (!r.ws) return true;
    if (IsSeaType(px.Type)) {
      if (r.first) {
        const float one = 1.0f;
        r.ws->SetPixel(x, y, &one);
      }
    } else if (IsLakeType(px.Type)) {
      float top = 0;
      bool any = false;
      for (const SCand& c : cand)
        if (c.read && (!any || c.sal > top)) top = c.sal, any = true;
      const float nsal = std::max(0.0f, top - p.lakeLoss);
      if (any && nsal - s > 0 && nsal - s > p.salinTolerance) {
        r.ws->SetPixel(x, y, &nsal);
        ++changes;
      }
    } else if (px.Type == kWaterTableType) {
      float win = s;
      for (const SCand& c : cand) {
        if (!c.water) continue;
        float v;
        if (c.delta > 0)
          v = c.sal * std::exp(-p.g * c.delta);
        else if (c.sal > s)
          v = c.sal;
        else
          continue;
        if (v > 0) v = std::max(0.0f, v - p.Ls * c.lossFactor);
        if (v > win) win = v;
      }
      if (win - s > p.salinTolerance) {
        r.ws->SetPixel(x, y, &win);
        ++changes;
      }
    }
    return true;
  });
  return end;
}

// The blocks of one sweep in the order one thread visits them (the tiles
// in the sweep's order, a tile's blocks in the sweep's order), cut into
// runs: the blocks of one block row (or column) of one tile, the items of
// the pool. A block reads and writes pixels of its own and of the eight
// blocks around it, and the states of the blocks after it; so a block may
// go once every block around it that a one-thread sweep visits earlier is
// done, and blocks apart from each other go together. Each sweep then
// reads and writes what the one-thread sweep did, pixel for pixel.
// On a wrapping map the first block of a row reads the last of the row
// before (the whole row), and tiles that do not end on a block boundary
// share blocks: one run, the whole sweep, on the calling thread (as with
// one worker).
struct SSweepPlan {
  std::vector<int32_t> order;     // block indices (by * nbx + bx)
  std::vector<int32_t> runStart;  // each run's first position in order, then order's size
  std::vector<int32_t> runOf;     // per block: its run (split plans)
  std::vector<int32_t> posOf;     // per block: its position within its run
  bool split = false;
};

void PlanSweep(const SSweep& sw, int tilesX, int tilesY, int T, int d, int nbx, int nby, bool split,
               SSweepPlan& plan) {
  plan.order.clear();
  plan.runStart.clear();
  plan.split = split;
  if (split) {
    plan.runOf.assign(size_t(nbx) * size_t(nby), -1);
    plan.posOf.assign(size_t(nbx) * size_t(nby), 0);
  }
  ForEachInSweep(sw, 0, tilesX - 1, 0, tilesY - 1, [&](int tx, int ty) {
    const int bx1 = int(int64_t(tx) * T / d), bx2 = std::min(int((int64_t(tx + 1) * T + d - 1) / d), nbx) - 1;
    const int by1 = int(int64_t(ty) * T / d), by2 = std::min(int((int64_t(ty + 1) * T + d - 1) / d), nby) - 1;
    int outer = -1;
    ForEachInSweep(sw, bx1, bx2, by1, by2, [&](int bx, int by) {
      const int o = sw.rowMajor ? by : bx;
      if (plan.runStart.empty() || (split && o != outer)) plan.runStart.push_back(int32_t(plan.order.size()));
      outer = o;
      const int32_t b = int32_t(by) * nbx + bx;
      if (split) {
        plan.runOf[size_t(b)] = int32_t(plan.runStart.size()) - 1;
        plan.posOf[size_t(b)] = int32_t(plan.order.size()) - plan.runStart.back();
      }
      plan.order.push_back(b);
      return true;
    });
    return true;
  });
  plan.runStart.push_back(int32_t(plan.order.size()));
}

// Blocks of a run done so far; past the end once the run stopped early.
// One cache line each: the runs of neighbouring rows go on side by side.
struct alignas(64) SRunDone {
  std::atomic<int32_t> count{0};
  std::atomic<int32_t> sleepers{0};  // waiters asleep on count, or about to be
};
constexpr int32_t kRunGone = INT32_MAX;
constexpr int kUnitBatch = 64;  // blocks a progress report covers
// Blocks between a run's published counts: the runs after it look at its
// count once a stretch, not once a block.
constexpr int32_t kPublish = 64;

void MarkDone(SRunDone& run, int32_t count) {
  run.count.store(count);
  // After the store: a waiter that counted itself before it looked again
  // either sees the new count or is woken here.
  if (run.sleepers.load() > 0) run.count.notify_all();
}

// Waits until more than pos blocks of run are done; seen gets the count
// seen last. False when a run of the sweep stopped early.
bool WaitForBlock(SRunDone& run, int32_t pos, const std::atomic<bool>& halted, int32_t& seen) {
  seen = run.count.load(std::memory_order_acquire);
  // The run ahead moves on within a few blocks' time: a short spin first.
  for (int spin = 0; seen <= pos && spin < 8192; ++spin) {
    if ((spin & 63) == 63 && halted.load()) return false;
    __builtin_ia32_pause();
    seen = run.count.load(std::memory_order_acquire);
  }
  while (seen <= pos) {
    if (halted.load()) return false;
    run.sleepers.fetch_add(1);
    seen = run.count.load();
    if (seen <= pos) run.count.wait(seen);
    run.sleepers.fetch_sub(1);
    seen = run.count.load(std::memory_order_acquire);
  }
  return !halted.load();
}

// One sweep over the blocks of plan; false when stopped (abort or error,
// reported).
bool calc_WM_FloodWaterTableSweep(CCalcRun& run, const SWtableRun& r, const SSweep& sw, const SSweepPlan& plan) {
  const int nbx = r.blocks->GetWidth(), nby = r.blocks->GetHeight();
  const int runs = int(plan.runStart.size()) - 1;
  std::unique_ptr<SRunDone[]> done(new SRunDone[size_t(std::max(runs, 1))]);
  std::atomic<bool> halted{false};
  const EPoolEnd end = run.Pool(runs, [&](CPoolItem& item) {
    const int k = item.Index();
    const int32_t first = plan.runStart[size_t(k)], last = plan.runStart[size_t(k) + 1];
    int32_t throttle = 0;
    // The counts last seen of the runs this one waits for (at most a few).
    struct SSeen {
      int32_t run = -1, count = 0;
    } seen[4];
    int nextSeen = 0;
    const auto ready = [&](int32_t j, int32_t pos) {
      SSeen* s = nullptr;
      for (SSeen& e : seen)
        if (e.run == j) s = &e;
      if (!s) {
        s = &seen[nextSeen++ & 3];
        *s = {j, 0};
      }
      return s->count > pos || WaitForBlock(done[size_t(j)], pos, halted, s->count);
    };
    // failed: this run's own end (an error, or the abort flag inside a
    // block); stopped: the pass ends (abort, another run's error).
    bool failed = false, stopped = false;
    for (int32_t at = first; at < last && !failed && !stopped; ++at) {
      if ((at - first) % kUnitBatch == 0) item.Units(std::min<int32_t>(kUnitBatch, last - at));
      if (!item.Go()) {
        stopped = true;
        break;
      }
      const int32_t b = plan.order[size_t(at)];
      const int bx = b % nbx, by = b / nbx;
      if (plan.split)
        for (int oy = -1; oy <= 1 && !stopped; ++oy)
          for (int ox = -1; ox <= 1 && !stopped; ++ox) {
            const int nx = bx + ox, ny = by + oy;
            if ((ox == 0 && oy == 0) || nx < 0 || ny < 0 || nx >= nbx || ny >= nby) continue;
            const size_t nb = size_t(ny) * size_t(nbx) + size_t(nx);
            const int32_t j = plan.runOf[nb];
            if (j < k && !ready(j, plan.posOf[nb])) stopped = true;
          }
      if (stopped) break;
      uint8_t state = 0;
      if (!r.blocks->GetPixel(bx, by, &state)) {
        ReportError("calc_WM_FloodWaterTableTile error:\r\n - GetPixel returned false for pByteMap");
        failed = true;
        break;
      }
      if (state == kBlockPending) {
        const uint8_t inWork = kBlockInWork;
        r.blocks->SetPixel(bx, by, &inWork);
        int64_t changes = 0;
        if (calc_WM_FloodWaterTableBlock(r, sw, bx, by, changes, throttle) != EBlockEnd::kDone) {
          failed = true;
          break;
        }
        const uint8_t pending = kBlockPending, blockDone = kBlockDone;
        if (changes > 0) {
          if (bx + sw.dx >= 0 && bx + sw.dx < nbx) r.blocks->SetPixel(bx + sw.dx, by, &pending);
          if (by + sw.dy >= 0 && by + sw.dy < nby) r.blocks->SetPixel(bx, by + sw.dy, &pending);
          r.blocks->SetPixel(bx, by, &pending);
        } else {
          r.blocks->SetPixel(bx, by, &blockDone);
        }
      }
      if (plan.split && ((at - first + 1) % kPublish == 0 || at + 1 == last))
        MarkDone(done[size_t(k)], at - first + 1);
    }
    if (failed || stopped) {
      halted.store(true);
      if (plan.split) MarkDone(done[size_t(k)], kRunGone);
    }
    // A run stopped by the pass's end leaves the messages to the run that
    // failed.
    return !failed;
  });
  return end == EPoolEnd::kDone;
}

}  // namespace

bool WM_ClearWaterTable(CMapGroup& group) {
  WriteLogStr("Clearing water table");
  CMapWrap* wm = nullptr;
  if (!GetMap("WM", &wm) || !wm->IsInit()) return false;
  {
    CMapBusyFlag busy(wm);
    if (!busy.IsTaken()) {
      ReportError("CMapGroup::WM_ClearWaterTable error:\r\n - Water map is busy");
      return false;
    }
    wm->ForEachSpan<WMpxl>(wm->GetRect(), [](int, int, WMpxl* px, int n) {
      for (int i = 0; i < n; ++i)
        if (px[i].Type == kWaterTableType) px[i] = {0, 0, px[i].Spare, kDryLevel};
    });
  }
  SetMapFlag("WM", MAPFLAG_IsModified, true);
  SetMapFlag("WS", MAPFLAG_IsInvalid, true);
  group.DelOpFlag("WaterTable");
  group.DelOpsFollowing("WaterTable");
  return true;
}

bool WM_FloodWaterTable(CMapGroup& group) {
  const auto start = std::chrono::steady_clock::now();
  WriteLogStr("Flooding water table");
  CMapWrap *hf = nullptr, *wm = nullptr, *ws = nullptr;
  if (!GetMap("HF", &hf) || !GetMap("WM", &wm) || !GetMap("WS", &ws)) return false;
  if (!hf->IsInit()) {
    ReportError("CMapGroup::WM_FloodWaterTable error\n - heightfield isn't initialised");
    return false;
  }
  if (!wm->IsInit() || wm->GetWidth() != hf->GetWidth() || wm->GetHeight() != hf->GetHeight()) {
    if (wm->IsInit()) wm->FreeMap(true);
    if (!group.AutoInitWM()) {
      ReportError("CMapGroup::WM_FloodWaterTable error\r\n - cannot initialise map");
      return false;
    }
    group.DelOpFlag("FloodSea");
    group.DelOpsFollowing("FloodSea");
  }
  SWtableRun r;
  r.group = &group;
  r.hf = hf;
  r.wm = wm;
  {
    std::lock_guard lock(group.GetGroupLock());
    CVar* var = nullptr;
    const CVarList* list = group.GetSettingsList() && group.GetSettingsList()->GetItemA("WM.Wtable", &var) && var
                               ? var->As<CVarList>()
                               : nullptr;
    if (!list) {
      ReportError("CMapGroup::WM_FloodWaterTable error:\r\n - cannot get setting list");
      return false;
    }
    ReadParams(list, r.p);
  }
  const float hs = wm->GetHorizScale();
  r.p.L = hs * r.p.lossParam / 1000.0f;
  r.p.Ls = hs * r.p.salinLoss * 0.01f / 1000.0f;
  r.p.g = r.p.gradExpon / hs;
  r.p.T = hf->GetHorizScale() * r.p.tolerance;
  const bool salinity = r.p.salinity && mxWBL_GetCount(wm) > 0 && HasSeaBody(wm);
  if (r.p.clearBefore) {
    WM_ClearWaterTable(group);
    if (ws->IsInit()) ws->FreeMap(true);
  }
  if (salinity) {
    if (ws->IsInit() && (ws->GetWidth() != wm->GetWidth() || ws->GetHeight() != wm->GetHeight())) ws->FreeMap(true);
    if (!ws->IsInit() && !group.AutoInitWS()) return false;
    r.ws = ws;
  } else if (ws->IsInit()) {
    ws->FreeMap(true);
  }

  r.width = wm->GetWidth();
  r.height = wm->GetHeight();
  r.wrap = wm->GetWrapFlag();
  r.d = 4;
  while (wm->GetPixelCount() / (int64_t(r.d) * r.d) > 1048576) r.d *= 2;
  const int nbx = (r.width + r.d - 1) / r.d, nby = (r.height + r.d - 1) / r.d;
  if (!group.ProgMapInit2(nbx, nby, MAPTYPE_BYTE, r.wrap, &r.blocks) || !r.blocks) {
    ReportError("CMapGroup::WM_FloodWaterTable error\r\n - cannot create progress map");
    return false;
  }
  CCalcRun run("CMapGroup::WM_FloodWaterTable");
  if (!run.TakeBusy(wm, "Water map is busy") || !run.TakeBusy(hf, "Heightfield s busy") ||
      (r.ws && !run.TakeBusy(ws, "Salinity map is busy")))
    return false;
  group.StartCalcProgressGrid("Flooding water table", 3, true, false);
  group.AddCalcStage("Flood water table");
  run.BeginUnits(int64_t(nbx) * nby * r.p.nIter * 8, ECalcPoll::Report);

  const int T = wm->GetMosaicFlag() ? wm->GetMosaicTileSize() : std::max(r.width, r.height);
  const int tilesX = wm->GetMosaicFlag() ? wm->GetMosaicTilesX() : 1;
  const int tilesY = wm->GetMosaicFlag() ? wm->GetMosaicTilesY() : 1;
  // One worker sweeps in one run, without the waits.
  const bool split =
      !r.wrap && (!wm->GetMosaicFlag() || T % r.d == 0) && CWorkerPool::Shared().Size() > 1;
  SSweepPlan plan;
  bool stop = false;
  for (int iter = 0; iter < r.p.nIter && !stop; ++iter) {
    const uint8_t pending = kBlockPending;
    for (int by = 0; by < nby; ++by)
      for (int bx = 0; bx < nbx; ++bx) r.blocks->SetPixel(bx, by, &pending);
    for (int s = 0; s < 8 && !stop; ++s) {
      r.first = iter == 0 && s == 0;
      group.SetCalcTitle(StrFormat("Flooding water table (level %d of %d)", 8 * iter + s + 1, 8 * r.p.nIter));
      PlanSweep(kSweeps[s], tilesX, tilesY, T, r.d, nbx, nby, split, plan);
      stop = !calc_WM_FloodWaterTableSweep(run, r, kSweeps[s], plan);
    }
  }
  run.ReleaseBusy(ws);
  run.ReleaseBusy(hf);
  run.ReleaseBusy(wm);
  if (hf->GetMosaicFlag()) group.AutoSaveMap("HF");
  if (wm->GetMosaicFlag()) group.AutoSaveMap("WM");
  if (r.ws && ws->GetMosaicFlag()) group.AutoSaveMap("WS");
  group.AdvanceCalcStage();
  if (stop) {
    WM_ClearWaterTable(group);
    return false;
  }
  SetMapFlag("WM", MAPFLAG_IsReady, true);
  SetMapFlag("WM", MAPFLAG_IsInvalid, false);
  SetMapFlag("WM", MAPFLAG_IsModified, true);
  if (r.ws) {
    SetMapFlag("WS", MAPFLAG_IsReady, true);
    SetMapFlag("WS", MAPFLAG_IsInvalid, false);
    SetMapFlag("WS", MAPFLAG_IsModified, true);
    bool empty = true;
    ws->ForEachSpan<const float>(ws->GetRect(), [&](int, int, const float* v, int n) {
      for (int i = 0; i < n && empty; ++i) empty = v[i] == 0.0f;
      return empty;
    });
    if (empty && QueryUser("The salinity map is empty.\nDo you want to close this map and free memory?", MB_YESNO,
                           IDNO) == IDYES) {
      ws->FreeMap(true);
      group.DelGroupSetting("WM.Wtable.SalinFlag");
    }
  }
  SetMapFlag("AM", MAPFLAG_IsInvalid, true);
  group.SetOpFlag("WaterTable", true);
  group.DelOpsFollowing("WaterTable");
  const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
  group.SetGroupSetting("CalcTimers.WM.FloodWtable", VarID_float, &seconds);
  return true;
}

}  // namespace vorn
