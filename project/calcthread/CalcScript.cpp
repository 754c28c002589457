// Job 2002: a script text run as a calculation. The starter queues the text
// on the settings-tree stack "CalcScripts"; the job takes the last one.
#include <string>

#include "core/Report.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {
constexpr const char* kCalcScripts = "CalcScripts";
constexpr const char* kScriptFunc = "Quenta.RunScript";
}  // namespace

bool CMapGroup::RunCalcScript(const char* script) {
  if (!script) {
    ReportError("CMapGroup::RunCalcScript error:\r\n - invalid script string");
    return false;
  }
  if (!*script) {
    ReportError("CMapGroup::RunCalcScript error:\r\n - zero-length script string");
    return false;
  }
  // Checked before queueing: a worker still alive could otherwise take this
  // text as its own.
  if (!ReadyForNewJob()) return false;
  bool queued = false;
  CVar* entry = nullptr;
  WithSettingsTree([&](CVarList& tree) {
    CVarList* stack = nullptr;
    if (!tree.GetOrCreateDataEx(VarID_varlist, kCalcScripts, &stack) || !stack) return;
    if (!stack->AddValueT<std::string>(nullptr, script)) return;
    entry = stack->At(stack->GetCount() - 1);
    queued = true;
  });
  if (!queued) {
    ReportError("CMapGroup::RunCalcScript error:\r\n - cannot create arg0");
    return false;
  }
  if (RunThreadCalc(kJobCalcScript)) return true;
  // Not started: the text must not linger on the stack for a later job.
  WithSettingsTree([&](CVarList& tree) {
    CVarList* stack = tree.FindData<CVarList>(kCalcScripts);
    int index = stack ? stack->FindVar(entry) : -1;
    if (index >= 0) stack->DeleteItemI(index);
  });
  return false;
}

bool CMapGroup::RunCalcScriptThreadProc() {
  const char* prefix = "CMapGroup::RunCalcScriptThreadProc error:\r\n - ";
  bool haveStack = false;
  bool haveText = false;
  std::string text;
  // The entry is taken off the stack at once, so a failed run leaves nothing
  // behind for a later job to pick up.
  WithSettingsTree([&](CVarList& tree) {
    CVarList* stack = tree.FindData<CVarList>(kCalcScripts);
    if (!stack) return;
    haveStack = true;
    int last = stack->GetCount() - 1;
    if (last < 0 || stack->GetItemTypeI(last) != VarID_string) return;
    if (!stack->GetItemValueI(last, VarID_string, &text)) return;
    haveText = true;
    stack->DeleteItemI(last);
  });
  if (!haveStack) {
    ReportError(std::string(prefix) + "cannot get 'CalcScripts' stack");
    return false;
  }
  if (!haveText) {
    ReportError(std::string(prefix) + "cannot retrieve string from 'CalcScripts' stack");
    return false;
  }
  CQevFunc* func = nullptr;
  if (!CQevRegistry::GetQevFunc(kScriptFunc, &func) || !func) {
    ReportError(std::string(prefix) + "Quenta.RunScript function cannot be retrieved");
    return false;
  }
  CVar args;
  CVarList* list = nullptr;
  if (!args.Create(VarID_varlist, "args") || !(list = args.As<CVarList>()) ||
      !list->AddValueT<std::string>("ScriptStr", text) ||
      // Tells the script plug-in that its loops answer to this job.
      !list->AddValueT<bool>("OnCalcThread", true)) {
    ReportError(std::string(prefix) + "cannot create arg list");
    return false;
  }
  return func->CallFunction(&args, nullptr);
}

}  // namespace vorn
