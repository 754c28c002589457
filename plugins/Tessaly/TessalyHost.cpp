// The host services Tessaly reaches by name: registered functions bound
// through the registry, and one-line commands in the language "qta".
#include <string>

#include "plugins/Tessaly/TessalyCall.h"

namespace vorn::tessaly {

namespace {

// One command line into the result variable; the command's own outcome.
bool RunCommand(const char* command, CqVar& result) {
  // A variable that was not created has no handle; the test keeps such a result from reaching the
  // host.
  return result.GetHandle() && g_ExtAPI.script_Execute("qta", command, result.GetHandle());
}

// True needs three things: the command ran, its result reads as a bool, and that bool is set. A
// command that runs but answers false gives false here.
bool RunBoolCommand(const char* command) {
  CqVar result;
  uint8_t ok = 0;
  return result.Create(QEV_TYPE_BOOL) && RunCommand(command, result) && result.GetValueEx(QEV_TYPE_BOOL, &ok) && ok;
}

}  // namespace

bool qApp_GetTempDir(CqStr& dir) {
  // dir itself is the result variable, so the path lands in it directly; a null text counts as a
  // failed call.
  if (RunCommand("application.GetTempDir", dir) && dir.GetText()) return true;
  g_ExtAPI.ReportError("qApp_GetTempDir error:\r\n - call to application.GetTempDir failed");
  return false;
}

// A failure is reported and gives -1, so a caller tests for it before using the value.
int32_t qApp_GetUID() {
  CqVar result;
  int32_t uid = -1;
  if (result.Create(QEV_TYPE_INT) && RunCommand("application.GetUID", result) && result.GetValueEx(QEV_TYPE_INT, &uid))
    return uid;
  g_ExtAPI.ReportError("qApp_GetUID error:\r\n - call to application.GetUID failed");
  return -1;
}

// A null name is sent as an empty quoted string.
bool qCalcMan_AddCalcStage(const char* name) {
  return RunBoolCommand(("calcman.AddCalcStage \"" + std::string(name ? name : "") + "\"").c_str());
}

bool qCalcMan_AdvanceCalcStage() { return RunBoolCommand("calcman.AdvanceCalcStage"); }

bool qCalcMan_StartCalcProgress(const char* title, bool showBar, bool estimateTime) {
  CqFunc func;
  const uint8_t bar = showBar ? 1 : 0, estimate = estimateTime ? 1 : 0;
  uint8_t ok = 0;
  QevHVar result = nullptr;
  // title is written into argument 0's own variable, which must exist first; the two flags go in
  // as one-byte bools.
  return func.GetFunc("calcman.StartCalcProgress") && func.GetArg(0) && g_ExtAPI.str_SetText(func.GetArg(0), title) &&
         func.SetArg(1, QEV_TYPE_BOOL, &bar) && func.SetArg(2, QEV_TYPE_BOOL, &estimate) &&
         func.Execute(nullptr, &result) && g_ExtAPI.var_GetValueEx(result, QEV_TYPE_BOOL, &ok) && ok;
}

// func must already be bound, which the handle test checks, so a caller can look it up once and
// report many times.
bool RunSetCalcProgress(CqFunc& func, int64_t progress, int64_t progressMax) {
  uint8_t ok = 0;
  QevHVar result = nullptr;
  return func.GetHandle() && func.SetArg(0, QEV_TYPE_INT64, &progress) &&
         func.SetArg(1, QEV_TYPE_INT64, &progressMax) && func.Execute(nullptr, &result) &&
         g_ExtAPI.var_GetValueEx(result, QEV_TYPE_BOOL, &ok) && ok;
}

bool qCalcMan_SetCalcProgress(int64_t progress, int64_t progressMax) {
  CqFunc func;
  return func.GetFunc("calcman.SetCalcProgress") && RunSetCalcProgress(func, progress, progressMax);
}

}  // namespace vorn::tessaly
