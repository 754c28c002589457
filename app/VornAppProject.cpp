// The application's project object and the registration of the project's
// callable functions.
#include <memory>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/Var.h"
#include "extensions/QevFunc.h"
#include "maps/MapFileHelpers.h"
#include "maps/MapOps.h"
#include "maps/WaterBody.h"
#include "project/CalcFunctions.h"
#include "project/LandTypeScript.h"
#include "project/Material.h"
#include "project/MapGroup.h"
#include "project/MapGroupTree.h"

namespace vorn {

namespace {
constexpr const char* kMapGroupItem = "Map group";

bool LoadMaterialImage(const std::string& path, CMapWrap* map, int mapType, float horizScale, bool wrap,
                       bool progress) {
  return LoadMapFromFile(path.c_str(), map, mapType, horizScale, wrap, progress);
}

// The host's own callable functions and the types and seams they need.
bool RegisterHostFunctions() {
  bool ok = RegisterWaterBodyType();
  ok = RegisterProjectFunctions() && ok;
  ok = RegisterMapOpFunctions() && ok;
  ok = RegisterLandTypeFunctions() && ok;
  SetMaterialImageLoader(&LoadMaterialImage);
  return ok;
}
}  // namespace

bool CVornApp::InitProjectObject() {
  if (m_mapGroup.load()) return true;
  RegisterMapGroupType();
  RegisterQevFuncTypes();
  CMapGroup* group = nullptr;
  WithAppTree([&](CVarList& tree) {
    CVar* var = nullptr;
    if (!tree.GetOrCreate(VarID_MapGroup, kMapGroupItem, &var) || !var) return;
    group = var->As<CMapGroup>();
  });
  if (!group) {
    ReportError("CVornApp::InitProjectObject error:\r\n - cannot create the project item 'Map group'");
    return false;
  }
  m_mapGroup.store(group);
  bool ok = group->InitMapList();
  return RegisterHostFunctions() && ok;
}

void CVornApp::FreeProjectObject() {
  CMapGroup* group = m_mapGroup.load();
  if (!group) return;
  // The worker must be gone before the project is: abort and wait here, with
  // no lock held, so that a worker waiting for the tree or for a message box
  // can finish.
  if (group->IsBusy()) group->AbortCalc();
  group->WaitForWorker(-1);
  m_mapGroup.store(nullptr);
  std::unique_ptr<CVar> item;
  WithAppTree([&](CVarList& tree) {
    int index = tree.FindItemA(kMapGroupItem);
    CVar* var = index >= 0 ? tree.At(index) : nullptr;
    if (var && var->As<CMapGroup>() == group && tree.RemoveItemI(index)) item.reset(var);
  });
  // Deleted outside the tree's lock: freeing the project reports and looks
  // functions up, which take that lock again.
  item.reset();
}

}  // namespace vorn
