#pragma once
// The calculation frame: what every calculation of the heightfield and the
// derived-map families shares. A calculation is a free function
// (calc_<map code>_<operation>) on map handles and plain values that
// returns a success flag; its script wrapper is one row of the wrapper
// frame (maps/WrapperTable.h). The pieces:
//
// - CCalcRun (here): one per call. Messages in the function's own words
//   ("<name> error:\r\n - <reason>", or the older " error\r\n - "), the
//   project (GetMapGroup) and the calculation context (GetCalcContext(), the
//   project unless a test installs another), map checks, busy flags held
//   until the run ends (so every way out clears exactly the flags this run
//   set, never another user's), the IsModified flag, progress units with
//   abort, the CPU throttle with the function's constant, the alternating
//   tile order, progress windows and grids, and the run time under
//   "CalcTimers.".
// - calc/CalcWalk.h: the walk orders (tile blocks, fixed blocks, cells in
//   tile order forwards or backwards), a cell copied out with its border for
//   in-place kernels, fast point access to a float map, and a byte map
//   copied into memory.
// - Whole-map passes use the span walks of maps/MapWrap.h, never a
//   GetPixel per pixel (see "which access to use when" there).
//
// A calculation of one map then reads:
//   bool calc_HF_ScaleMap(CMapWrap* map, float val, bool showProgress) {
//     CCalcRun run("calc_HF_ScaleMap");
//     if (showProgress) WriteLogStr("Scaling heightfield range");
//     if (!run.FetchGroup() || !run.CheckHF(map) || !run.TakeBusy(map, "map is busy")) return false;
//     if (showProgress) run.OpenProgress("Scaling heightfield", true, true);
//     run.BeginUnits(map->GetPixelCount(), showProgress ? ECalcPoll::Report : ECalcPoll::None);
//     bool ok = map->ForEachSpan<float>(map->GetRect(), [&](int, int, float* p, int n) {
//       if (!run.Units(n)) return false;       // "User aborted calculation" reported by the caller
//       for (int i = 0; i < n; ++i) p[i] *= val;
//       return true;
//     });
//     run.MarkModified(map);                     // also after a failure or an abort
//     return ok;
//   }                                            // the busy flag is cleared here
//
// Progress and abort: a unit is what the Part names (a pixel, a cell, a
// lattice point). Units(n) counts a batch: one report before the batch
// (done so far, total), so per-pixel calculations report once per run of
// pixels and an abort stops them after the run at most. Without reports a
// calculation may poll the abort flag instead (ECalcPoll::Abort).
//
// Throttle: Throttle(K) before each unit, or ThrottleUnits(n, K) for a batch:
// the project's rule (project/calcthread/Throttle.h), re-reading delay and
// period every unit; a delay of 0 never sleeps.
//
// Threads: a run lives on its caller's thread and takes no lock; the
// project's progress, abort and throttle fields are atomics. A pass whose
// output pixels are independent hands its bands or tiles to the shared
// worker pool with Pool() (project/calcthread/WorkerPool.h): the items
// count units and throttle through their CPoolItem, the run reports the
// units as they come, and an abort stops every item at its next unit.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/progress/CalcContext.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

class CMapGroup;

// How a run learns of an abort: by its progress reports, by polling the
// abort flag, or not at all.
enum class ECalcPoll { None, Report, Abort };

class CCalcRun {
 public:
  static constexpr const char* kSepColon = " error:\r\n - ";
  static constexpr const char* kSepOld = " error\r\n - ";

  // name: the function's name as its messages give it; sep: what follows it.
  explicit CCalcRun(const char* name, const char* sep = kSepColon);
  ~CCalcRun();
  CCalcRun(const CCalcRun&) = delete;
  CCalcRun& operator=(const CCalcRun&) = delete;

  const std::string& Name() const { return m_name; }

  // ---- Messages: "<name><sep><reason>" ----
  bool Fail(const std::string& reason) const;
  bool FailF(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
  // "<name> warning:\r\n - <reason>"
  void Warn(const std::string& reason) const;

  // ---- The project and the context ----
  // GetMapGroup; without a project reports reason (null: silent) and fails.
  bool FetchGroup(const char* reason = "cannot get map group handle");
  CMapGroup* Group() const { return m_group; }
  // The installed calculation context, else the project, else null.
  ICalcContext* Context() const;

  // ---- Map checks ----
  // Null: nullReason; not initialised as mapType: notInitReason.
  bool CheckMap(CMapWrap* map, int mapType, const char* nullReason, const char* notInitReason) const;
  bool CheckHF(CMapWrap* map, const char* nullReason = "invalid map handle",
               const char* notInitReason = "map not initialised as heightfield") const {
    return CheckMap(map, MAPTYPE_HF, nullReason, notInitReason);
  }

  // ---- Busy flags ----
  // Takes the map's busy flag until the run ends (or ReleaseBusy); a map
  // that is busy already is refused with refusedReason (null: silent) and
  // keeps its flag.
  bool TakeBusy(CMapWrap* map, const char* refusedReason);
  void ReleaseBusy(CMapWrap* map);
  // The flag this run holds on map, or null (for FlatPixels).
  const CMapBusyFlag* BusyOf(const CMapWrap* map) const;
  static void MarkModified(CMapWrap* map);

  // ---- Progress and abort ----
  // Progress window of the project (the context's): stages mode, or grid
  // mode (the project's; palette mode as the Part says).
  void OpenProgress(const std::string& title, bool showBar, bool estimateTime) const;
  void OpenProgressGrid(const std::string& title, int paletteMode, bool showBar, bool estimateTime) const;
  void SetTitle(const std::string& title) const;
  // The project's progress grid map (a byte or RGB map, created or reused).
  CMapWrap* ProgressGrid(int nx, int ny, int mapType, bool wrap) const;
  void BeginUnits(int64_t total, ECalcPoll poll);
  // Before one unit (or a batch of n): false once the run was aborted.
  bool Unit() { return Units(1); }
  bool Units(int64_t n);
  int64_t UnitsDone() const { return m_done; }
  bool Aborted() const { return m_aborted; }
  // The abort flag now, whatever the run's polling.
  bool AbortFlag() const;

  // Items 0 .. count-1 of one pass on the shared worker pool; their units
  // go through Units() here, so progress and abort are the run's. Aborted()
  // tells an abort from a failed item (which reported its own message).
  // feed: the order and the workers (SPoolFeed) the items take.
  EPoolEnd Pool(int count, const std::function<bool(CPoolItem&)>& item, const SPoolFeed& feed = {});

  // ---- CPU throttle (K: the function's constant) ----
  void Throttle(int32_t k);
  void ThrottleUnits(int64_t n, int32_t k);
  // ---- Alternating tile order: the project's flag, then inverted ----
  bool TakeTileOrder() const;

  // ---- Run time: seconds since the run began, as "CalcTimers.<what>" ----
  void RecordRunTime(const char* what) const;

 private:
  std::string m_name;
  const char* m_sep;
  CMapGroup* m_group = nullptr;
  std::vector<std::unique_ptr<CMapBusyFlag>> m_busy;  // released last first
  int64_t m_total = 0;
  int64_t m_done = 0;
  ECalcPoll m_poll = ECalcPoll::None;
  bool m_aborted = false;
  int32_t m_throttleCount = 0;
  uint32_t m_startTick = 0;
};

// A whole-map pass over T pixels whose output pixels depend on their own
// input alone, in bands of kPoolBandRows rows on the worker pool:
// fn(x, y, T* p, n) for every run of pixels (as ForEachSpan gives them),
// each run counted as n units. Bands next to each other run together, so
// the workers of a mosaic share the tiles of one tile row. kFailed: a tile
// could not be had (the walk reported it).
inline constexpr int kPoolBandRows = 64;
template <class T, class Fn>
EPoolEnd PoolSpans(CCalcRun& run, CMapWrap& map, Fn&& fn) {
  const int w = map.GetWidth(), h = map.GetHeight();
  const int bands = (h + kPoolBandRows - 1) / kPoolBandRows;
  return run.Pool(bands, [&](CPoolItem& item) {
    const int y0 = item.Index() * kPoolBandRows, rows = std::min(kPoolBandRows, h - y0);
    const bool walked = map.ForEachSpan<T>({0, y0, w, rows}, [&](int x, int y, T* p, int n) {
      item.Units(n);  // a refused report stops the band before this run
      if (!item.Go()) return false;
      fn(x, y, p, n);
      return true;
    });
    return walked || !item.Go();
  });
}

}  // namespace vorn
