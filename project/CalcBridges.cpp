/*
 * Calls plug-in functions by their registered names. Each bridge looks the name up in the
 * registry, fetches the handle and calls through it, and settles for doing nothing or for -1 when
 * a step fails. Both want the settings tree to be there before they ask the registry.
 */
#include "project/CalcBridges.h"

#include <atomic>

#include "core/Report.h"
#include "core/Var.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"

namespace vorn {

void Vornundo_ClearRecords() {
  CSession* session = GetSession();
  if (session && session->IsShuttingDown()) {
    WriteLogStr("Vornundo_ClearRecords error:\r\n - call aborted; application is shutting down");
    return;
  }
  if (!GetSettingsTree() || !CQevRegistry::QevFuncExists("Cresswold.ExtClearRecords")) return;
  CQevFunc* func = nullptr;
  if (CQevRegistry::GetQevFunc("Cresswold.ExtClearRecords", &func) && func) func->CallFunction(nullptr, nullptr);
}

int perfmon_GetCurCPU() {
  // The throttle polls every 50 ms: say once that the plug-in is missing.
  static std::atomic<bool> missingReported{false};
  CQevFunc* func = nullptr;
  if (!GetSettingsTree() || !CQevRegistry::QevFuncExists("Kestrow.GetCurCPU") ||
      !CQevRegistry::GetQevFunc("Kestrow.GetCurCPU", &func) || !func) {
    // exchange hands back the earlier value, so when several threads arrive together just one of
    // them sees false and reports; later polls return -1 silently.
    if (!missingReported.exchange(true)) ReportError("perfmon_GetCurCPU error:\r\n - cannot get function handle");
    return -1;
  }
  CVar rval;
  rval.Create(VarID_int, "rval");
  if (!func->CallFunction(nullptr, &rval)) {
    ReportError("perfmon_GetCurCPU error:\r\n - function failed");
    return -1;
  }
  int32_t load = 0;
  if (!rval.Get(load)) {
    ReportError("perfmon_GetCurCPU error:\r\n - cannot get rval");
    return -1;
  }
  return load;
}

}  // namespace vorn
