// Progress reports, the progress window's requests, calculation stages and
// the abort test of every calculation.
#include "core/Report.h"
#include "core/StrFormat.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {
constexpr const char* kCalcStages = "Calc stages";
}

// Doubles as the abort test of a running calculation: false means the abort flag is up and the
// loop should stop, and the counters then keep the zeros or values they had. Count and maximum are
// stored one after the other, so a reader may briefly see a new count beside the old maximum.
bool CMapGroup::SetCalcProgress(int64_t count, int64_t maximum) {
  if (m_abort.load()) return false;
  m_progCount.store(count);
  m_progMax.store(maximum);
  return true;
}

// Opens the window in stage mode. The mode, reset and title come before ShowWanted, so the window
// is asked for only once it is set up for this job. After an abort nothing is touched and the
// caller gets false.
bool CMapGroup::StartCalcProgress(const std::string& title, bool showProgBar, bool estimateTime) {
  WriteLogStr("Opening progress window");
  if (m_abort.load()) return false;
  ICalcProgressWnd* wnd = GetProgressWnd();
  wnd->SetShowProgBar(showProgBar);
  wnd->SetEstimateTime(estimateTime);
  wnd->SetMode(ICalcProgressWnd::kModeStages);
  wnd->Reset();
  SetCalcTitle(title);
  ProgMapFree();
  wnd->ShowWanted();
  return true;
}

bool CMapGroup::StartCalcProgressGrid(const std::string& title, int paletteMode, bool showProgBar, bool estimateTime) {
  WriteLogStr("Opening progress window (grid mode)");
  if (m_abort.load()) return false;
  // The grid of an earlier calculation is cleared before the window is switched to grid mode, so
  // old cells are not drawn for the new job.
  ClearProgressGridMap();
  ICalcProgressWnd* wnd = GetProgressWnd();
  wnd->SetShowProgBar(showProgBar);
  wnd->SetEstimateTime(estimateTime);
  wnd->Reset();
  SetCalcTitle(title);
  wnd->SetPaletteMode(paletteMode);
  wnd->SetMode(ICalcProgressWnd::kModeGrid);
  wnd->ShowWanted();
  return true;
}

// The title is kept twice: in the window and in m_calcTitle, from which GetCalcTitle answers. Only
// the string is under m_groupLock; the window is called before the lock is taken.
void CMapGroup::SetCalcTitle(const std::string& title) {
  WriteLogStrF("Setting progress window title to '%s'", title.c_str());
  GetProgressWnd()->SetTitle(title);
  std::lock_guard lock(m_groupLock);
  m_calcTitle = title;
}

std::string CMapGroup::GetCalcTitle() const {
  std::lock_guard lock(m_groupLock);
  return m_calcTitle;
}

bool CMapGroup::ResetCalcProgress() {
  GetProgressWnd()->Reset();
  return true;
}

void CMapGroup::HideCalcProgress() { GetProgressWnd()->RequestHide(); }

// Null puts the built-in model back, so progress calls work without a real window. Only the
// pointer is kept, so the window must outlive its use here.
void CMapGroup::SetProgressWnd(ICalcProgressWnd* wnd) { m_progressWnd.store(wnd ? wnd : &m_progressModel); }

bool CMapGroup::AddCalcStage(const char* name) {
  if (!name) {
    ReportError("CMapGroup::AddCalcStage error:\r\n - invalid string handle");
    return false;
  }
  if (!*name) {
    ReportError("CMapGroup::AddCalcStage error:\r\n - name string is empty");
    return false;
  }
  std::lock_guard lock(m_groupLock);
  CVarList* stages = nullptr;
  if (!m_groupList.GetOrCreateData(VarID_varlist, kCalcStages, &stages) || !stages) {
    ReportError("CMapGroup::AddCalcStage error:\r\n - cannot get or create 'Calc stages' var list");
    return false;
  }
  // The number comes from the current count, so the first stage added after ClearCalcStages is "1:
  // ..." again. It also keeps two stages of the same name apart, such as "1: Filter" and "2:
  // Filter".
  std::string itemName = StrFormat("%d: %s", stages->GetCount() + 1, name);
  if (!stages->AddValueT<bool>(itemName.c_str(), false)) {
    ReportError("CMapGroup::AddCalcStage error:\r\n - cannot create boolean var");
    return false;
  }
  return true;
}

// Marks the first stage that is not yet done, in the order of adding. With stages done, open,
// open, one call gives done, done, open. When none is open the call changes nothing and still
// returns true; only a list that was never created is an error.
bool CMapGroup::AdvanceCalcStage() {
  std::lock_guard lock(m_groupLock);
  CVarList* stages = m_groupList.FindData<CVarList>(kCalcStages);
  if (!stages) {
    ReportError("CMapGroup::AdvanceCalcStage error:\r\n - cannot get 'Calc stages' var list");
    return false;
  }
  for (CVar* item : *stages) {
    bool* done = item ? item->As<bool>() : nullptr;
    if (done && !*done) {
      *done = true;
      break;
    }
  }
  return true;
}

// Empties the list but leaves it in the group state, so a later AdvanceCalcStage still finds it.
// EndJob and AbortCalc both call this, and no list at all is fine.
void CMapGroup::ClearCalcStages() {
  std::lock_guard lock(m_groupLock);
  if (CVarList* stages = m_groupList.FindData<CVarList>(kCalcStages)) stages->DeleteAll();
}

// Returns copies taken under the lock, so the caller can draw them while the worker goes on adding
// or advancing stages. An item that is not a bool is listed as not done.
std::vector<std::pair<std::string, bool>> CMapGroup::GetCalcStages() const {
  std::vector<std::pair<std::string, bool>> out;
  std::lock_guard lock(m_groupLock);
  if (CVarList* stages = m_groupList.FindData<CVarList>(kCalcStages)) {
    for (CVar* item : *stages) {
      if (!item) continue;
      const bool* done = item->As<bool>();
      out.emplace_back(item->GetName(), done && *done);
    }
  }
  return out;
}

}  // namespace vorn
