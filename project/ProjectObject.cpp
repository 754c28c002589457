#include "project/ProjectObject.h"

#include <memory>

#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/QevFunc.h"
#include "maps/MapList.h"
#include "maps/WaterBody.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcFunctions.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {
constexpr const char* kMapGroupItem = "Map group";

// The project's job steps and the types they need; the functions reached by
// name are the extension manager's to register.
bool RegisterHostFunctions() {
  bool ok = RegisterWaterBodyType();
  ok = RegisterProjectFunctions() && ok;
  return ok;
}
}  // namespace

CMapGroup* CreateProjectObject(bool* ok) {
  if (ok) *ok = false;
  RegisterMapGroupType();
  RegisterQevFuncTypes();
  CMapGroup* group = nullptr;
  WithSettingsTree([&](CVarList& tree) {
    CVar* var = nullptr;
    if (!tree.GetOrCreate(VarID_MapGroup, kMapGroupItem, &var) || !var) return;
    group = var->As<CMapGroup>();
  });
  if (!group) {
    ReportError("CVornApp::InitProjectObject error:\r\n - cannot create the project item 'Map group'");
    return nullptr;
  }
  SetMapGroup(group);
  SetCalcContext(group);
  ShareWorkerPoolWithMosaics(true);
  const bool mapsOk = group->InitMapList();
  const bool functionsOk = RegisterHostFunctions();
  if (ok) *ok = mapsOk && functionsOk;
  return group;
}

void DeleteProjectObject(CMapGroup* group) {
  if (!group) return;
  // The worker must be gone before the project is: abort and wait here, with
  // no lock held, so that a worker waiting for the tree or for a message box
  // can finish.
  if (group->IsBusy()) group->AbortCalc();
  group->WaitForWorker(-1);
  if (GetCalcContext() == group) {
    SetCalcContext(nullptr);
    ShareWorkerPoolWithMosaics(false);
  }
  if (GetMapGroup() == group) SetMapGroup(nullptr);
  // The map list stays in the settings tree, but what was handed out as the
  // project's (a result of "project.GetMapList") goes with the project, as
  // its settings list does when it is deleted below.
  if (CVarList* maps = nullptr; GetMapList(&maps) && maps) maps->DropReferences();
  std::unique_ptr<CVar> item;
  WithSettingsTree([&](CVarList& tree) {
    int index = tree.FindItemA(kMapGroupItem);
    CVar* var = index >= 0 ? tree.At(index) : nullptr;
    if (var && var->As<CMapGroup>() == group && tree.RemoveItemI(index)) item.reset(var);
  });
  // Deleted outside the tree's lock: freeing the project reports and looks
  // functions up, which take that lock again.
  item.reset();
}

}  // namespace vorn
