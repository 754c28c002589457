/*
 * Looks up, creates and queries the project's map layers by short name. Each accessor builds on
 * the one below it: a layer is found through its item, the item through the list, and the list
 * through the variable created on demand in the settings tree. Out pointers are written only on
 * success, apart from the list pointers, and each call runs inside a wrapper that shows an
 * exception and rethrows it.
 */
#include "maps/MapList.h"

#include "core/Report.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {

// Shows "<function> exception" and passes the exception on.
template <class F>
auto Guarded(const char* function, F&& body) -> decltype(body()) {
  try {
    // Nested accessors are each wrapped, so one exception from the tree is shown once per level on
    // its way out.
    return body();
  } catch (...) {
    ShowNotification(std::string(function) + " exception", MB_ICONERROR);
    throw;
  }
}

bool ValidName(const char* name) { return name && *name; }

}  // namespace

bool GetMapListVar(CVar** ppVar) {
  return Guarded("GetMapListVar", [&] {
    if (!ppVar) return false;
    RegisterMapVarTypes();
    CSettingsTree* tree = GetSettingsTree();
    if (!tree) return false;
    // The tree lock covers this one lookup or creation and ends with the lambda; callers then use
    // the variable without it.
    CSettingsTree::CLock lock(*tree);
    return tree->AppVarList.GetOrCreateEx(VarID_varlist, kProjectMapListPath, ppVar);
  });
}

bool GetMapList(CVarList** ppList) {
  return Guarded("GetMapList", [&] {
    CVar* var = nullptr;
    if (!ppList || !GetMapListVar(&var)) return false;
    *ppList = var->As<CVarList>();
    return *ppList != nullptr;
  });
}

bool GetMapVar(const char* name, CVar** ppVar) {
  return Guarded("GetMapVar", [&] {
    CVarList* list = nullptr;
    if (!ppVar || !ValidName(name) || !GetMapList(&list)) return false;
    const int i = list->FindItemA(name);
    if (i < 0) return false;
    *ppVar = list->At(i);
    return true;
  });
}

bool GetMap(const char* name, CMapWrap** ppMap) {
  return Guarded("GetMap", [&] {
    CVar* var = nullptr;
    if (!ppMap || !ValidName(name) || !GetMapVar(name, &var)) return false;
    CMapWrap* map = var->As<CMapWrap>();
    if (!map) return false;
    *ppMap = map;
    return true;
  });
}

bool GetOrCreateMap(const char* name, CMapWrap** ppMap) {
  return Guarded("GetOrCreateMap", [&] {
    CVarList* list = nullptr;
    if (!ppMap || !ValidName(name) || !GetMapList(&list)) return false;
    CVar* var = nullptr;
    if (!list->GetOrCreate(VarID_map, name, &var)) return false;
    CMapWrap* map = var->As<CMapWrap>();
    if (!map) return false;
    // The name is set on each call, so an existing layer with another name also gets its short
    // name back.
    map->SetMapName(name);
    *ppMap = map;
    return true;
  });
}

bool GetMapFlag(const char* name, int flagId) {
  return Guarded("GetMapFlag", [&] {
    CMapWrap* map = nullptr;
    // False can mean a cleared flag or a missing layer.
    return GetMap(name, &map) && map->GetMapFlag(flagId);
  });
}

bool SetMapFlag(const char* name, int flagId, bool value) {
  return Guarded("SetMapFlag", [&] {
    CMapWrap* map = nullptr;
    return GetMap(name, &map) && map->SetMapFlag(flagId, value);
  });
}

bool IsMapBusy(const char* name) {
  return Guarded("IsMapBusy", [&] {
    CMapWrap* map = nullptr;
    return GetMap(name, &map) && map->GetBusyFlag();
  });
}

bool FreeMap(const char* name, bool clearSettings) {
  return Guarded("FreeMap", [&] {
    CMapWrap* map = nullptr;
    return GetMap(name, &map) && map->FreeMap(clearSettings);
  });
}

}  // namespace vorn
