// Local functions of the project's calculation manager (family calcman):
// the progress window, its stages and counts, abort, the progress grid map,
// scripts run as a calculation and the completion callbacks. SetCalcProgress,
// AddCalcStage, AdvanceCalcStage and SetCalcTitle are called from the
// calculation thread; they write only fields the window polls. Abort and
// IsBusy may come from any thread.
#include <string>

#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"
#include "extensions/local/LocalCall.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcFunctions.h"

namespace vorn {

namespace {

bool qevfunc_calcman_StartCalcProgress(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_calcman_StartCalcProgress", hRval, hArgs);
  std::string title;
  bool showBar = false, estimate = false;
  // The result is set to false before the argument list is looked at, so every failure further
  // down leaves false in it.
  if (!c.StartRval(false)) return false;
  // Its null-list message spells the name another way.
  if (!hArgs) return CLocalCall("qevfunc_calcman_StartCalcProgresse", hRval, hArgs).Fail("invalid arg handle");
  if (!c.ArgList() || !c.Arg(0, title, "TitleStr") || !c.Arg(1, showBar, "ShowProgBar") ||
      !c.Arg(2, estimate, "EstimateTime"))
    return false;
  // Without a project the function fails with no message from here.
  CMapGroup* group = LocalProject();
  if (!group) return false;
  group->StartCalcProgress(title, showBar, estimate);
  return c.SetRval(true);
}

bool qevfunc_calcman_StartCalcProgressGrid(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_calcman_StartCalcProgressGrid", hRval, hArgs);
  std::string title;
  int32_t palette = 0;
  bool showBar = false, estimate = false;
  // PaletteMode sits at position 1, so the two flags move to 2 and 3, one further than in
  // StartCalcProgress. The prototype table has the same order.
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, title, "TitleStr") || !c.Arg(1, palette, "PaletteMode") ||
      !c.Arg(2, showBar, "ShowProgBar") || !c.Arg(3, estimate, "EstimateTime"))
    return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  group->StartCalcProgressGrid(title, palette, showBar, estimate);
  return c.SetRval(true);
}

bool qevfunc_calcman_SetCalcTitle(CVar* hRval, CVar* hArgs) {
  // ProjectDo reads the one string argument and passes it to the function together with the
  // project. The setter's outcome is not used, so the function given here answers true by itself.
  return ProjectDo<std::string>("qevfunc_calcman_SetCalcTitle", hRval, hArgs, "TitleStr",
                                [](CMapGroup& g, const std::string& title) {
                                  g.SetCalcTitle(title);
                                  return true;
                                });
}

bool qevfunc_calcman_AddCalcStage(CVar* hRval, CVar* hArgs) {
  return ProjectDo<std::string>("qevfunc_calcman_AddCalcStage", hRval, hArgs, "StageName",
                                [](CMapGroup& g, const std::string& name) {
                                  g.AddCalcStage(name.c_str());
                                  return true;
                                });
}

bool qevfunc_calcman_AdvanceCalcStage(CVar* hRval, CVar* hArgs) {
  // Written out rather than passed to a helper because its two failures, no project and a project
  // not yet initialised, have messages of their own.
  CLocalCall c("qevfunc_calcman_AdvanceCalcStage", hRval, hArgs);
  if (!c.StartRval(false)) return false;
  CMapGroup* group = LocalProject();
  if (!group) return c.Fail("cannot retrieve group handle");
  if (!group->IsProjectInit()) return c.Fail("project is not initialised");
  group->AdvanceCalcStage();
  return c.SetRval(true);
}

// The result is false once the calculation was aborted; the function still
// succeeds, and its caller stops.
bool qevfunc_calcman_SetCalcProgress(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_calcman_SetCalcProgress", hRval, hArgs);
  // Both numbers are 64 bits wide, as in the prototype: a count of 3000000000 would not fit into
  // an int32_t.
  int64_t p = 0, pmax = 0;
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, p, "Prog") || !c.Arg(1, pmax, "ProgMax")) return false;
  CMapGroup* group = LocalProject();
  // The result is false both after an abort and without a project. What the function returns tells
  // them apart: it is true for an abort whose result was stored, and false when there is no
  // project.
  return group && c.SetRval(group->SetCalcProgress(p, pmax));
}

// No result, no argument: true, false without a project.
template <class Fn>
bool ProjectVoid(const char* msgName, CVar* hRval, CVar* hArgs, Fn&& op) {
  // HasRval only asks that there is a result; nothing is written to it, in line with the
  // VarID_void of these functions in the table.
  CLocalCall c(msgName, hRval, hArgs);
  if (!c.HasRval()) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  op(*group);
  return true;
}

bool qevfunc_calcman_HideCalcProgress(CVar* hRval, CVar* hArgs) {
  return ProjectVoid("qevfunc_calcman_HideCalcProgress", hRval, hArgs, [](CMapGroup& g) { g.HideCalcProgress(); });
}

bool qevfunc_calcman_ProgMapFree(CVar* hRval, CVar* hArgs) {
  return ProjectVoid("qevfunc_calcman_ProgMapFree", hRval, hArgs, [](CMapGroup& g) { g.ProgMapFree(); });
}

// Only a running calculation is aborted.
bool qevfunc_calcman_Abort(CVar* hRval, CVar* hArgs) {
  return ProjectVoid("qevfunc_calcman_Abort", hRval, hArgs, [](CMapGroup& g) {
    // An idle project is no error: nothing is done and the function still returns true.
    if (g.IsBusy()) g.AbortCalc();
  });
}

// A project that refuses leaves the result null, without a message here.
bool qevfunc_calcman_ProgMapInit(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_calcman_ProgMapInit", hRval, hArgs);
  int32_t nx = 0, ny = 0, mapType = 0;
  bool wrap = false;
  // The handle starts out null, so the paths that return early leave no stale handle in the
  // result.
  if (!c.StartRvalHandle("cannot set rval data") || !c.ArgList() || !c.Arg(0, nx, "nx") || !c.Arg(1, ny, "ny") ||
      !c.Arg(2, mapType, "MapType") || !c.Arg(3, wrap, "WrapFlag"))
    return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  CVar* map = nullptr;
  // A refusal and a success without a map are treated alike, and both return true. The caller has
  // to test the handle itself before it draws into the map.
  if (!group->ProgMapInit(nx, ny, mapType, wrap, &map) || !map) return true;
  return c.SetRvalHandle(map);
}

bool qevfunc_calcman_IsBusy(CVar* hRval, CVar* hArgs) {
  // ProjectDo0 is the form without arguments; the project's answer becomes the result.
  return ProjectDo0("qevfunc_calcman_IsBusy", hRval, hArgs, [](CMapGroup& g) { return g.IsBusy(); });
}

bool qevfunc_calcman_RunCalcScript(CVar* hRval, CVar* hArgs) {
  // The answer of RunCalcScript becomes the outcome of the call, and the last argument is the
  // message for the case that it is false.
  return ProjectDo<std::string>(
      "qevfunc_calcman_RunCalcScript", hRval, hArgs, "ScriptStr",
      [](CMapGroup& g, const std::string& script) { return g.RunCalcScript(script.c_str()); },
      "CMapGroup::RunCalcScript failed");
}

// Appends the function's handle to the named callback list. Not checked
// for being a function here: the project reports and skips what is none
// when it runs the list. Added twice, it runs twice.
bool qevfunc_calcman_AddCallback(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_calcman_AddCallback", hRval, hArgs);
  bool* out = c.RvalData<bool>();
  if (!out) return false;
  *out = false;
  std::string name;
  CVar* func = nullptr;
  if (!c.ArgList() || !c.ArgOfR(0, VarID_string, &name, "cannot get callback name")) return false;
  // The name becomes part of the path of the callback list, so an empty one is refused before the
  // path is built.
  if (name.empty()) return c.Fail("invalid callback name");
  if (!c.ArgOfR(1, VarID_hvar, &func, "cannot get callback function handle")) return false;
  if (!func) return c.Fail("invalid callback function handle");
  const std::string path = StrFormat(kCalcCallbackListFmt, name.c_str());
  // outcome names the step that would fail next. It starts at kNoList, moves to kNoItem once the
  // list is there, and gets its final value from SetValue, so the early returns inside the lambda
  // need not set it.
  enum { kAdded, kNoList, kNoItem, kNotSet } outcome = kNoList;
  // The lambda only records what happened; the messages are made after WithSettingsTree has
  // returned. Finding the list and appending to it belong in one such call, so that both work on
  // the same tree.
  WithSettingsTree([&](CVarList& tree) {
    // The list is created on first use, so the first callback under a new name needs no
    // preparation.
    CVar* listVar = GetOrCreateTreeItem(tree, path.c_str(), VarID_varlist);
    CVarList* list = listVar ? listVar->As<CVarList>() : nullptr;
    if (!list) return;
    CVar* item = nullptr;
    outcome = kNoItem;
    if (!list->Create(VarID_hvar, "", &item) || !item) return;
    // The item's value is itself a handle, so SetValue is given the address of func and not func.
    outcome = item->SetValue(&func) ? kAdded : kNotSet;
  });
  // Only kAdded gets past the switch; the other cases return while the result still holds the
  // false written at the start.
  switch (outcome) {
    case kNoList: return c.Fail("can neither get nor create callback list");
    case kNoItem: return c.Fail("cannot create callback var handle");
    case kNotSet: return c.Fail("cannot set callback var handle");
    case kAdded: break;
  }
  *out = true;
  return true;
}

}  // namespace

// The handlers here fetch their arguments by position, so the order and types in each row must
// follow the indexes used above; AddCallback, for example, takes the name at 0 and the function's
// handle at 1.
bool RegisterLocalFunctions_Calcman() {
  // IsBusy and Abort have no prototype list.
  return RegisterQevFuncTable({
      {"calcman.StartCalcProgress",
       &qevfunc_calcman_StartCalcProgress,
       VarID_bool,
       {{VarID_string, "TitleStr"}, {VarID_bool, "ShowProgBar"}, {VarID_bool, "EstimateTime"}}},
      {"calcman.StartCalcProgressGrid",
       &qevfunc_calcman_StartCalcProgressGrid,
       VarID_bool,
       {{VarID_string, "TitleStr"},
        {VarID_int, "PaletteMode"},
        {VarID_bool, "ShowProgBar"},
        {VarID_bool, "EstimateTime"}}},
      {"calcman.SetCalcTitle", &qevfunc_calcman_SetCalcTitle, VarID_bool, {{VarID_string, "TitleStr"}}},
      {"calcman.AddCalcStage", &qevfunc_calcman_AddCalcStage, VarID_bool, {{VarID_string, "StageName"}}},
      {"calcman.AdvanceCalcStage", &qevfunc_calcman_AdvanceCalcStage, VarID_bool, {}},
      {"calcman.SetCalcProgress",
       &qevfunc_calcman_SetCalcProgress,
       VarID_bool,
       {{VarID_int64, "p"}, {VarID_int64, "pmax"}}},
      {"calcman.HideCalcProgress", &qevfunc_calcman_HideCalcProgress, VarID_void, {}},
      {"calcman.ProgMapInit",
       &qevfunc_calcman_ProgMapInit,
       VarID_hvar,
       {{VarID_int, "nx"}, {VarID_int, "ny"}, {VarID_int, "MapType"}, {VarID_bool, "WrapFlag"}}},
      {"calcman.ProgMapFree", &qevfunc_calcman_ProgMapFree, VarID_void, {}},
      {"calcman.IsBusy", &qevfunc_calcman_IsBusy, VarID_bool, {}},
      {"calcman.Abort", &qevfunc_calcman_Abort, VarID_void, {}},
      {"calcman.RunCalcScript", &qevfunc_calcman_RunCalcScript, VarID_bool, {{VarID_string, "ScriptStr"}}},
      {"calcman.AddCallback",
       &qevfunc_calcman_AddCallback,
       VarID_bool,
       {{VarID_string, "CallbackName"}, {VarID_hvar, "hCallbackFunc"}}},
  });
}

}  // namespace vorn
