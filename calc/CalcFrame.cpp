/*
 * Shared scaffolding for one calculation run: error reports, map busy flags, progress, abort
 * polling, pooled work and run time. A calculation fetches the group first, since the grid,
 * tile-order and run-time methods do nothing useful without it, then checks and takes its maps.
 * BeginUnits sets the total and the polling mode that Units and Pool rely on. Failures come back
 * as false or null, and an abort seen by Units is kept in m_aborted.
 */
#include "calc/CalcFrame.h"

#include <cstdarg>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "platform/Time.h"
#include "project/MapGroup.h"

namespace vorn {

CCalcRun::CCalcRun(const char* name, const char* sep) : m_name(name), m_sep(sep), m_startTick(GetTickCount()) {}

// Flags are released in the reverse of the order they were taken, which destroying the vector
// alone would not promise.
CCalcRun::~CCalcRun() {
  while (!m_busy.empty()) m_busy.pop_back();
}

// The result is always false, so a caller can report and leave in one statement: return Fail(...).
bool CCalcRun::Fail(const std::string& reason) const {
  ReportError(m_name + m_sep + reason);
  return false;
}

bool CCalcRun::FailF(const char* fmt, ...) const {
  va_list args;
  va_start(args, fmt);
  std::string reason = StrFormatV(fmt, args);
  va_end(args);
  return Fail(reason);
}

void CCalcRun::Warn(const std::string& reason) const { ReportError(m_name + " warning:\r\n - " + reason); }

// A null reason makes a missing group a silent false, for callers that can go on without one.
bool CCalcRun::FetchGroup(const char* reason) {
  m_group = GetMapGroup();
  if (m_group) return true;
  if (reason) Fail(reason);
  return false;
}

// An installed calculation context wins over the group; the global group is the last resort, so
// this also works before FetchGroup.
ICalcContext* CCalcRun::Context() const {
  if (ICalcContext* ctx = GetCalcContext()) return ctx;
  return m_group ? m_group : GetMapGroup();
}

bool CCalcRun::CheckMap(CMapWrap* map, int mapType, const char* nullReason, const char* notInitReason) const {
  if (!map) return Fail(nullReason);
  if (!map->IsInitAs(mapType)) return Fail(notInitReason);
  return true;
}

// On refusal the flag object dies here and m_busy stays unchanged; a null reason keeps the refusal
// quiet.
bool CCalcRun::TakeBusy(CMapWrap* map, const char* refusedReason) {
  auto flag = std::make_unique<CMapBusyFlag>(map);
  if (!flag->IsTaken()) {
    if (refusedReason) Fail(refusedReason);
    return false;
  }
  m_busy.push_back(std::move(flag));
  return true;
}

void CCalcRun::ReleaseBusy(CMapWrap* map) {
  for (auto it = m_busy.begin(); it != m_busy.end(); ++it) {
    if ((*it)->GetMap() == map) {
      m_busy.erase(it);
      return;
    }
  }
}

const CMapBusyFlag* CCalcRun::BusyOf(const CMapWrap* map) const {
  for (const auto& flag : m_busy)
    if (flag->GetMap() == map) return flag.get();
  return nullptr;
}

void CCalcRun::MarkModified(CMapWrap* map) {
  if (map) map->SetMapFlag(MAPFLAG_IsModified, true);
}

void CCalcRun::OpenProgress(const std::string& title, bool showBar, bool estimateTime) const {
  if (ICalcContext* ctx = Context()) ctx->StartCalcProgress(title, showBar, estimateTime);
}

void CCalcRun::OpenProgressGrid(const std::string& title, int paletteMode, bool showBar, bool estimateTime) const {
  if (m_group) m_group->StartCalcProgressGrid(title, paletteMode, showBar, estimateTime);
}

void CCalcRun::SetTitle(const std::string& title) const {
  if (ICalcContext* ctx = Context()) ctx->SetCalcTitle(title);
}

CMapWrap* CCalcRun::ProgressGrid(int nx, int ny, int mapType, bool wrap) const {
  CMapWrap* grid = nullptr;
  if (!m_group || !m_group->ProgMapInit2(nx, ny, mapType, wrap, &grid)) return nullptr;
  return grid;
}

void CCalcRun::BeginUnits(int64_t total, ECalcPoll poll) {
  m_total = total;
  m_done = 0;
  m_poll = poll;
}

// Progress is reported before n is added, so it shows work finished earlier: with a total of 10
// and steps of 4, the calls report 0, 4 and 8. After an abort every later call returns false
// without polling, even after BeginUnits, which leaves m_aborted set.
bool CCalcRun::Units(int64_t n) {
  if (m_aborted) return false;
  ICalcContext* ctx = m_poll == ECalcPoll::None ? nullptr : Context();
  if (ctx) {
    const bool go = m_poll == ECalcPoll::Report ? ctx->SetCalcProgress(m_done, m_total) : !ctx->IsAbortSet();
    if (!go) {
      m_aborted = true;
      return false;
    }
  }
  m_done += n;
  return true;
}

// The pass's reports go through Units, so pooled and serial work share one count and one abort
// state.
EPoolEnd CCalcRun::Pool(int count, const std::function<bool(CPoolItem&)>& item, const SPoolFeed& feed) {
  SPoolPass pass;
  pass.count = count;
  pass.feed = feed;
  pass.ctx = Context();
  pass.report = [this](int64_t n) { return Units(n); };
  pass.abortFlag = m_poll != ECalcPoll::None;
  return CWorkerPool::Shared().Run(pass, item);
}

bool CCalcRun::AbortFlag() const {
  ICalcContext* ctx = Context();
  return ctx && ctx->IsAbortSet();
}

void CCalcRun::Throttle(int32_t k) {
  if (ICalcContext* ctx = Context()) ctx->ThrottleWork(k, &m_throttleCount);
}

void CCalcRun::ThrottleUnits(int64_t n, int32_t k) {
  ICalcContext* ctx = Context();
  if (!ctx) return;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t before = m_throttleCount;
    // Without a delay the rule neither counts nor sleeps: the rest of the
    // batch would do nothing either, so a batch costs one call.
    if (!ctx->ThrottleWork(k, &m_throttleCount) && m_throttleCount == before) return;
  }
}

bool CCalcRun::TakeTileOrder() const { return m_group && m_group->TakeTileOrderFlag(); }

void CCalcRun::RecordRunTime(const char* what) const {
  // The unsigned 32-bit difference survives one wrap of the tick counter: from 0xFFFFFF00 to 0x100
  // gives 512 ticks, stored as 0.512 seconds.
  const float seconds = float(uint32_t(GetTickCount() - m_startTick)) / 1000.0f;
  const std::string name = std::string("CalcTimers.") + what;
  if (m_group) m_group->SetGroupSetting(name.c_str(), VarID_float, &seconds);
}

}  // namespace vorn
