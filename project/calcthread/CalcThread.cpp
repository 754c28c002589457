// The calculation thread of the project: start, dispatch, completion, abort,
// and the wait for the worker before the project goes away.
#include <chrono>
#include <string>
#include <vector>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/QevFunc.h"
#include "platform/Thread.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcFunctions.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

// How long a new start waits for a worker that is finishing its last steps
// (completion, showing the map) before it is refused.
constexpr int kWorkerTailWaitMs = 1000;

struct SCallbackItem {
  bool readable = false;
  bool isHvar = false;
  CVar* target = nullptr;
};

}  // namespace

bool CMapGroup::RunThreadCalc(int32_t calcId) {
  WriteLogStrF("Beginning calc thread (code = %d)", calcId);
  if (calcId == 0) {
    ReportErrorF("GroupThreadCtrlFn error\r\n - Invalid command ID (%d)", calcId);
    return false;
  }
  int32_t busyCode = 0;
  {
    std::unique_lock lock(m_threadLock);
    busyCode = m_calcId.load();
    if (busyCode == 0 && m_workerAlive.load()) {
      // An aborted or finishing worker is still running: a new job must not
      // run beside it, nor have its code cleared by that worker's completion.
      if (std::this_thread::get_id() != m_worker.get_id()) {
        m_workerEnded.wait_for(lock, std::chrono::milliseconds(kWorkerTailWaitMs),
                               [this] { return !m_workerAlive.load(); });
      }
      if (m_workerAlive.load()) busyCode = m_workerCalcId;
    }
    if (busyCode == 0) {
      if (m_worker.joinable()) m_worker.join();
      // The code and the abort flag change together: an abort that overlaps
      // this start either aborts the new job or leaves it running busy.
      {
        std::lock_guard job(m_jobLock);
        busyCode = m_calcId.load();
        if (busyCode == 0) {
          m_calcId.store(calcId);
          m_abort.store(false);
        }
      }
    }
    if (busyCode == 0) {
      m_progCount.store(0);
      m_progMax.store(0);
      GetProgressWnd()->Reset();
      m_workerAlive.store(true);
      m_workerCalcId = calcId;
      try {
        m_worker = StartThread([this, calcId] { WorkerMain(calcId); }, THREAD_PRIORITY_BELOW_NORMAL);
      } catch (const std::system_error& e) {
        m_workerAlive.store(false);
        {
          std::lock_guard job(m_jobLock);
          if (m_calcId.load() == calcId) m_calcId.store(0);
        }
        ReportErrorF("CMapGroup::RunThreadCalc error:\r\n - cannot start calculation thread '%s'", e.what());
        return false;
      }
      return true;
    }
  }
  ShowNotification(StrFormat("Calculation aborted: Thread already in use (code = %d)", busyCode), MB_ICONINFORMATION);
  return false;
}

bool CMapGroup::ReadyForNewJob() {
  if (!IsBusy() && IsWorkerAlive()) WaitForWorker(kWorkerTailWaitMs);
  int32_t busyCode = m_calcId.load();
  if (busyCode == 0 && IsWorkerAlive()) {
    std::lock_guard lock(m_threadLock);
    busyCode = m_workerCalcId;
  }
  if (busyCode == 0 && !IsWorkerAlive()) return true;
  ShowNotification(StrFormat("Calculation aborted: Thread already in use (code = %d)", busyCode), MB_ICONINFORMATION);
  return false;
}

void CMapGroup::WorkerMain(int32_t calcId) {
  GroupThreadCtrlFn(this, calcId);
  MarkWorkerEnded();
}

void CMapGroup::MarkWorkerEnded() {
  std::lock_guard lock(m_threadLock);
  m_workerAlive.store(false);
  m_workerEnded.notify_all();
}

bool CMapGroup::WaitForWorker(int timeoutMs) {
  std::unique_lock lock(m_threadLock);
  if (m_workerAlive.load() && std::this_thread::get_id() == m_worker.get_id()) return false;
  auto start = std::chrono::steady_clock::now();
  while (m_workerAlive.load()) {
    m_workerEnded.wait_for(lock, std::chrono::milliseconds(10));
    if (!m_workerAlive.load()) break;
    // The worker may be waiting for the GUI thread (a message box): let the
    // GUI answer it while we wait.
    lock.unlock();
    CHostUiCall().Shell().PumpWhileWaiting();
    lock.lock();
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) {
      break;
    }
  }
  if (m_workerAlive.load()) return false;
  if (m_worker.joinable()) m_worker.join();
  return true;
}

int GroupThreadCtrlFn(CMapGroup* group, int32_t calcId) {
  if (!group) return -1;
  if (!CHostUiCall().View().HasView()) {
    // Without a view nothing can show the result; the job ends here, and the
    // project must not stay busy.
    WriteLogStrF("GroupThreadCtrlFn: no map view, job %d not run", calcId);
    // What the starter queued for the step is taken back while the project
    // is still busy, so no new job can queue beside it.
    if (CalcDropFn drop = GetCalcDrop(calcId)) {
      try {
        drop(*group);
      } catch (...) {
        ReportErrorF("GroupThreadCtrlFn error\r\n - exception thrown by job (%d)", calcId);
      }
    }
    group->SetJobOutcome(calcId, false);
    group->EndJob(calcId);
    return -1;
  }
  std::string mapName;
  bool ok = false;
  const SCalcJobInfo* job = FindCalcJob(calcId);
  try {
    if (!job) {
      ReportErrorF("GroupThreadCtrlFn error\r\n - Invalid command ID (%d)", calcId);
    } else if (calcId == kJobViewRedraw) {
      CHostUiCall().View().RedrawBufferThreadProc();
      ok = true;
    } else if (calcId == kJobOpThread) {
      ok = group->RunCalc(calcId);
    } else if ((ok = group->RunCalc(calcId))) {
      if (job->mapShown) mapName = job->mapShown;
      if (calcId == kJobWaterTable) {
        CHostUiCall().View().SetWaterTableDisplay(true, true);
      }
    }
  } catch (...) {
    // A step must not take the program down with it; the job fails. When
    // the user chose to end the program over it, the exit is orderly.
    ReportErrorF("GroupThreadCtrlFn error\r\n - exception thrown by job (%d)", calcId);
    mapName.clear();
    ok = false;
    if (TakeUserExitRequest()) CHostUiCall().Shell().ForceShutdown();
  }
  group->SetJobOutcome(calcId, ok);
  group->CompleteJob(calcId);
  if (!mapName.empty()) {
    CHostUiCall().View().ShowMap(mapName, true, false);
  }
  return 0;
}

bool CMapGroup::RunCalc(int32_t calcId) {
  const SCalcJobInfo* job = FindCalcJob(calcId);
  CalcStepFn step = job && job->canHaveStep ? GetCalcStep(calcId) : CalcStepFn{};
  if (!step) {
    ReportErrorF("CMapGroup::RunCalc error\r\n - Invalid command ID (%d)", calcId);
    return false;
  }
  if (job->stepName) WriteLogStrF("Running %s", job->stepName);
  return step(*this);
}

void CMapGroup::SetJobOutcome(int32_t calcId, bool ok) {
  std::lock_guard lock(m_outcomeLock);
  m_lastOutcome.calcId = calcId;
  m_lastOutcome.ok = ok;
  ++m_lastOutcome.serial;
}

CMapGroup::SJobOutcome CMapGroup::GetLastJobOutcome() const {
  std::lock_guard lock(m_outcomeLock);
  return m_lastOutcome;
}

void CMapGroup::NotifyCalcFinished() { CompleteJob(m_calcId.load()); }

void CMapGroup::CompleteJob(int32_t calcId) {
  WriteLogStr("Calculation complete");
  RunCallbacks("OnComplete", calcId, false);
  EndJob(calcId);
  ProgMapFree();
}

void CMapGroup::EndJob(int32_t calcId) {
  {
    // Only this job's code is cleared; an abort may have cleared it already.
    std::lock_guard job(m_jobLock);
    const int32_t code = m_calcId.load();
    if (code == calcId || code == 0) {
      m_calcId.store(0);
      m_abort.store(false);
    }
  }
  m_progCount.store(0);
  m_progMax.store(0);
  HideCalcProgress();
  ClearCalcStages();
}

void CMapGroup::AbortCalc() {
  WriteLogStr("Aborting calculation");
  RunCallbacks("OnAbort", m_calcId.load(), true);
  int32_t aborted = 0;
  {
    std::lock_guard job(m_jobLock);
    aborted = m_calcId.load();
    m_abort.store(true);
  }
  m_progCount.store(0);
  m_progMax.store(0);
  {
    std::lock_guard lock(m_groupLock);
    m_calcTitle.clear();
  }
  {
    // A job started since the flag went up keeps its code: it runs, and the
    // project reads busy while it does.
    std::lock_guard job(m_jobLock);
    if (m_calcId.load() == aborted) m_calcId.store(0);
  }
  HideCalcProgress();
  ClearCalcStages();
}

void CMapGroup::RunCallbacks(const char* listName, int32_t calcId, bool abort) {
  // Messages of the two callers differ in their prefixes.
  const char* prefix =
      abort ? "CMapGroup::CMapGroup::AbortCalc error:\r\n - " : "CMapGroup::NotifyCalcFinished error:\r\n - ";
  const char* callPrefix = abort ? "CMapGroup::AbortCalc error:\r\n - " : "CMapGroup::NotifyCalcFinished error:\r\n - ";

  // Snapshot the items under the tree lock; the calls run without it.
  std::string path = StrFormat(kCalcCallbackListFmt, listName);
  bool exists = false;
  std::vector<SCallbackItem> items;
  WithSettingsTree([&](CVarList& tree) {
    CVarList* list = tree.FindData<CVarList>(path.c_str());
    if (!list) return;
    exists = true;
    for (CVar* item : *list) {
      SCallbackItem entry;
      entry.readable = item != nullptr;
      if (item && item->IsType(VarID_hvar)) {
        entry.isHvar = true;
        if (auto* slot = static_cast<CVar**>(item->GetDataPtr())) entry.target = *slot;
      }
      items.push_back(entry);
    }
  });
  if (!exists) return;
  WriteLogStr(abort ? "Running OnAbort callbacks" : "Running OnComplete callbacks");

  CVar argList;
  CVarList* args = nullptr;
  if (!argList.Create(VarID_varlist, "ArgList") || !(args = argList.As<CVarList>()) ||
      !args->AddValueT<int32_t>("CompletedCalcID", calcId)) {
    ReportError(std::string(prefix) + "cannot create callback arg list");
    return;
  }
  for (const SCallbackItem& item : items) {
    if (!item.readable) {
      ReportError(std::string(prefix) + "cannot callback func var (1)");
      continue;
    }
    if (!item.isHvar) {
      ReportError(std::string(prefix) + "cannot callback func var (2)");
      continue;
    }
    if (!item.target) {
      ReportError(std::string(prefix) + "invalid callback func var");
      continue;
    }
    CQevFunc* func = item.target->As<CQevFunc>();
    if (!func) {
      ReportError(std::string(prefix) + "cannot callback func var data");
      continue;
    }
    try {
      if (!func->CallFunction(&argList, nullptr)) {
        ReportError(std::string(callPrefix) + "call to callback func failed");
      }
    } catch (...) {
      ReportError(std::string(callPrefix) + "exception thrown by callback");
      if (TakeUserExitRequest()) CHostUiCall().Shell().ForceShutdown();
    }
  }
}

}  // namespace vorn
