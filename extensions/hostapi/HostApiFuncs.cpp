// The host API entries of reports and registered functions.
#include "extensions/hostapi/HostApiFuncs.h"

#include <string>
#include <utility>
#include <vector>

#include "core/FileSwitch.h"
#include "core/Report.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// The function of hFunc when hArgs is null or a list variable, else null.
CQevFunc* CallTarget(QevHVar hFunc, QevHVar hArgs) {
  const CVar* args = HVar(hArgs);
  if (args && !args->IsType(VarID_varlist)) return nullptr;
  return HData<CQevFunc>(hFunc);
}

}  // namespace

// ---- app ---------------------------------------------------------------------

bool ExtFunc_app_ReportError(QevHVar hID, const char* Message) {
  // Of a project map a plug-in writes under its new name (core/FileSwitch.h).
  ReportError(SwitchShownText(Message ? Message : ""));
  return true;
}

bool ExtFunc_app_WriteToLog(QevHVar hID, const char* Message) {
  WriteLogStr(Message ? Message : "");
  return true;
}

// ---- qevfunc -----------------------------------------------------------------

QevHVar ExtFunc_qevfunc_GetFunc(QevHVar hID, const char* FullName) { return CQevRegistry::GetQevFuncVar(FullName); }

int32_t ExtFunc_qevfunc_GetReturnTypeID(QevHVar hID, QevHVar hFunc) {
  const CQevFunc* func = HData<CQevFunc>(hFunc);
  return func ? func->GetReturnTypeID() : 0;
}

bool ExtFunc_qevfunc_GetArgListPrototype(QevHVar hID, QevHVar hFunc, QevHVar hList) {
  const CQevFunc* func = HData<CQevFunc>(hFunc);
  CVarList* list = HData<CVarList>(hList);
  if (!func || !list) return false;
  // Read before the list is emptied: the list might hold the function.
  std::vector<std::pair<VarTypeID, std::string>> proto;
  for (const CVar* arg : func->GetArgListPrototype()) proto.emplace_back(arg->GetType(), arg->GetName());
  list->DeleteAll();
  for (const auto& [type, name] : proto) list->Create(type, name.c_str());  // a failed item is skipped
  return true;
}

QevHVar ExtFunc_qevfunc_Execute(QevHVar hID, QevHVar hFunc, QevHVar hArgs) {
  CQevFunc* func = CallTarget(hFunc, hArgs);
  if (!func) return nullptr;
  if (!GuardedCall("ExtFunc_qevfunc_Execute", [&] { return func->CallFunction(HVar(hArgs)); })) return nullptr;
  return func->GetOwnRval();
}

bool ExtFunc_qevfunc_Execute2(QevHVar hID, QevHVar hFunc, QevHVar hArgs, QevHVar* ResultSlot) {
  CQevFunc* func = CallTarget(hFunc, hArgs);
  if (!func) return false;
  CVar* rval = ResultSlot ? HVar(*ResultSlot) : nullptr;
  if (!GuardedCall("ExtFunc_qevfunc_Execute2", [&] { return func->CallFunction(HVar(hArgs), rval); })) return false;
  if (ResultSlot && !*ResultSlot) *ResultSlot = func->GetOwnRval();
  return true;
}

bool ExtFunc_qevfunc_ExecuteThreaded(QevHVar hID, QevHVar hFunc, QevHVar hArgs, bool DeleteArgs, int32_t Priority) {
  CQevFunc* func = CallTarget(hFunc, hArgs);
  if (!func) return false;
  // No result variable: the worker makes one of its own.
  return GuardedCall("ExtFunc_qevfunc_ExecuteThreaded",
                     [&] { return func->CallFunctionThreaded(HVar(hArgs), nullptr, DeleteArgs, Priority); });
}

}  // namespace vorn
