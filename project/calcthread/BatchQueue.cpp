// The batch jobs: job 8 runs one batch definition, job 801 the queue of
// them, the settings-tree list "BatchList" (one item per queued batch).
#include <chrono>
#include <cstdint>
#include <string>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr const char* kBatchList = "BatchList";

// The number of queued batches; -1 when there is no queue.
int QueuedBatches() {
  int count = -1;
  WithSettingsTree([&](CVarList& tree) {
    if (const CVarList* list = tree.FindData<CVarList>(kBatchList)) count = list->GetCount();
  });
  return count;
}

void DropFirstBatch() {
  WithSettingsTree([](CVarList& tree) {
    if (CVarList* list = tree.FindData<CVarList>(kBatchList); list && list->GetCount() > 0) list->DeleteItemI(0);
  });
}

// An elapsed time as hours (within the day), minutes and seconds.
std::string FormatSpan(int64_t seconds) {
  return StrFormat("%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60), int(seconds % 60));
}

}  // namespace

bool CMapGroup::RunBatch() {
  WriteLogStr("Running batch");
  ReportError("CMapGroup::RunBatch error:\r\n - running a batch definition is not supported");
  return false;
}

bool CMapGroup::RunBatchQueue() {
  WriteLogStr("Running batch queue");
  const int queued = QueuedBatches();
  if (queued < 0) {
    ReportError("CMapGroup::RunBatchQueue error\r\n - no batches are defined");
    return false;
  }
  if (queued == 0) {
    ReportError("CMapGroup::RunBatchQueue error\r\n - no batches are defined in array");
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  int64_t done = 0;
  for (int left = queued; left > 0; left = QueuedBatches()) {
    // An abort between batches keeps the ones not run for a later queue.
    if (!SetCalcProgress(done, done + left)) {
      ReportError("CMapGroup::RunBatchQueue error\r\n - User has aborted calculation");
      return false;
    }
    const bool ok = RunBatch();
    DropFirstBatch();
    if (!ok) {
      if (CSettingsTree* tree = GetSettingsTree()) tree->DeleteBatchList();
      return false;
    }
    ++done;
  }
  HideCalcProgress();
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  ShowNotification("Batch completed after " + FormatSpan(elapsed.count()), MB_ICONINFORMATION);
  return true;
}

}  // namespace vorn
