// The settings tree accessors of CVornApp: typed get and set by dotted path,
// counters, path settings and the resource lists. All of them take the
// settings lock and give it up before they report.
#include <algorithm>
#include <mutex>

#include "app/VornApp.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "maps/FileSelector.h"
#include "project/ClimateList.h"

namespace vorn {

// Keeps application settings in one tree, AppVarList, under names joined by dots. Values are set
// through GetOrCreateTreeItem, which makes a missing item but never changes the type of an
// existing one; typed reads use Find and create nothing. Climates, materials and vegetation share
// helpers that take a root name and a type, and these find no list until m_resourceListsCreated is
// set. Helpers ending in Locked expect the caller to hold m_settingsLock, which is recursive so
// that methods can nest under it. The hooks returned here are one shared object, and finding a
// resource by name needs their GetResourceName.
SSettingsHooks& GetSettingsHooks() {
  static SSettingsHooks hooks;
  return hooks;
}

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string NormalisePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

// Returns null for an unusable path, for an existing item of another type and for a path that runs
// through something other than a list. Only the type conflict on the last name sets typeMismatch.
// It takes no lock itself, so the caller must hold the settings lock.
CVar* GetOrCreateTreeItem(CVarList& tree, const char* path, VarTypeID type, bool* typeMismatch) {
  if (typeMismatch) *typeMismatch = false;
  if (!path || !*path) return nullptr;
  const std::string p(path);
  // No name between dots may be empty: ".a", "a." and "a..b" are refused before anything is
  // created.
  if (p.front() == '.' || p.back() == '.' || p.find("..") != std::string::npos) return nullptr;
  // Walk as far as the path exists; every name before the last must be a list.
  const CVarList* list = &tree;
  size_t start = 0;
  while (true) {
    // For "UIDs.Tree" the first pass finds the dot at 4 and looks up "UIDs"; start then becomes 5,
    // no further dot is found, and "Tree" is checked as the last name.
    size_t dot = p.find('.', start);
    std::string name = p.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    int index = list->FindItemA(name.c_str());
    if (index < 0) break;
    CVar* var = list->At(index);
    if (dot == std::string::npos) {
      if (var && var->GetType() == type) return var;
      if (typeMismatch) *typeMismatch = true;
      return nullptr;
    }
    list = var ? var->As<CVarList>() : nullptr;
    if (!list) return nullptr;
    start = dot + 1;
  }
  CVar* var = nullptr;
  // Reached only when some name on the path does not exist yet, so creation from the root cannot
  // meet an item of the wrong type.
  return tree.GetOrCreateEx(type, path, &var) ? var : nullptr;
}

bool CVornApp::SetAppValue(const char* path, VarTypeID type, const void* value) {
  if (!path) {
    vorn::ReportError("CVornApp::SetAppValue error:\r\n - NULL name argument");
    return false;
  }
  if (!*path) {
    vorn::ReportError("CVornApp::SetAppValue error:\r\n - zero-length name argument");
    return false;
  }
  return SetValueAt(path, type, value, "CVornApp::SetAppValue error:\r\n - can neither get nor create setting variable",
                    "CVornApp::SetAppValue error:\r\n - data type cannot be copied");
}

// The caller supplies both messages: errCreate when the item cannot be had with this type, errSet
// when the value is null or refused. The item is fetched or created before the value is looked at.
bool CVornApp::SetValueAt(const char* path, VarTypeID type, const void* value, const char* errCreate,
                          const char* errSet) {
  const char* err = nullptr;
  {
    Guard guard(m_settingsLock);
    CVar* var = GetOrCreateTreeItem(AppVarList, path, type);
    if (!var)
      err = errCreate;
    else if (!value || !var->SetValue(value))
      err = errSet;
  }
  if (err) vorn::ReportError(err);
  return !err;
}

bool CVornApp::GetAppValue(const char* path, VarTypeID type, void* value) {
  std::string err;
  {
    Guard guard(m_settingsLock);
    CVar* var = AppVarList.Find(path);
    // A missing setting is an ordinary answer, not an error, so it returns false without a report;
    // the failures below are reported.
    if (!var) return false;
    // Types must match exactly, as no conversion is tried. The data check that follows exempts
    // VarID_void, which may have no data.
    if (var->GetType() != type)
      err = StrFormat("CVornApp::GetAppValue error:\r\n - incorrect data type ('%s' instead of '%s')",
                      VARFAC_TypeName(type).c_str(), VARFAC_TypeName(var->GetType()).c_str());
    else if (!var->GetDataPtr() && type != VarID_void)
      err = "CVornApp::GetAppValue error:\r\n - data access error";
    else if (!value || !var->GetValue(value))
      err = "CVornApp::GetAppValue error:\r\n - cannot get value";
  }
  if (!err.empty()) vorn::ReportError(err);
  return err.empty();
}

// Hands out the tree's own item, not a copy. When nothing is found, *var is set to null; var
// itself may be null for a plain existence test.
bool CVornApp::GetAppVar(const char* path, CVar** var) {
  Guard guard(m_settingsLock);
  CVar* found = AppVarList.Find(path);
  if (var) *var = found;
  return found != nullptr;
}

bool CVornApp::AppVarExists(const char* path) {
  Guard guard(m_settingsLock);
  return AppVarList.Find(path) != nullptr;
}

bool CVornApp::DeleteAppVar(const char* path) {
  Guard guard(m_settingsLock);
  if (!AppVarList.Find(path)) return false;
  return AppVarList.DeleteItemA(path);
}

bool CVornApp::DeleteBatchList() { return DeleteAppVar("BatchList"); }

// Returns the counter's present value and stores the next one: a name not seen before gives 0 and
// stores 1, and the next call gives 1. Without a name the number comes from GetNextUID instead.
int CVornApp::GetNamedUID(const char* name) {
  if (!name || !*name) return GetNextUID();
  std::string path = StrFormat("UIDs.%s", name);
  int32_t value = 0;
  bool stored = false;
  {
    // Reading and advancing share one hold of the lock; otherwise two threads could be given the
    // same number.
    Guard guard(m_settingsLock);
    if (CVar* var = AppVarList.Find(path)) {
      if (const int32_t* p = var->As<int32_t>()) value = *p;
    }
    if (CVar* var = GetOrCreateTreeItem(AppVarList, path.c_str(), VarID_int)) {
      int32_t next = value + 1;
      stored = var->SetValue(&next);
    }
  }
  if (!stored) vorn::ReportError("CVornApp::SetAppValue error:\r\n - can neither get nor create setting variable");
  return value;
}

// The name is given without its "Paths." prefix, so "Vorn.TempDir" reads "Paths.Vorn.TempDir". The
// item may be a string, a file selector or a folder selector. On failure path keeps its old
// content.
bool CVornApp::GetPathSetting(const char* name, std::string& path, VarTypeID* type) {
  if (!name || !*name) {
    vorn::ReportError("CVornApp::GetPathSetting error:\r\n - PathName argument is null");
    return false;
  }
  std::string itemPath = StrFormat("Paths.%s", name);
  std::string err;
  std::string text;
  bool missing = false;
  {
    Guard guard(m_settingsLock);
    CVar* var = AppVarList.Find(itemPath);
    if (!var) {
      missing = true;
    } else if (!var->GetDataPtr()) {
      err = StrFormat("CVornApp::GetPathSetting error:\r\n - GetData failed for path '%s'", name);
    } else {
      // Filled in before the type is judged, so the caller learns the type even when it is one
      // that holds no path.
      if (type) *type = var->GetType();
      if (const std::string* s = var->As<std::string>())
        text = *s;
      else if (const CFileSelector* fs = var->As<CFileSelector>())
        text = fs->FileName;
      else if (const CDirSelector* ds = var->As<CDirSelector>())
        text = ds->Path;
      else
        err = StrFormat("CVornApp::GetPathSetting error:\r\n - Path '%s' is incorrect type (ID = %d)", name,
                        var->GetType());
    }
  }
  if (missing) {
    vorn::WriteLogStrF("CVornApp::GetPathSetting warning:\r\n - Path '%s' not found in AppVarList", name);
    return false;
  }
  if (!err.empty()) {
    vorn::ReportError(err);
    return false;
  }
  // Backslashes become forward slashes in the returned copy only; the stored setting stays as it
  // was.
  path = NormalisePath(text);
  return true;
}

// ---- Resource lists ----

CVarList* CVornApp::ResourceListLocked(const char* root) {
  if (!m_resourceListsCreated.load()) return nullptr;
  return AppVarList.FindData<CVarList>(root);
}

// Linear search that returns the first exact, case-sensitive match. The result is -1 for an empty
// name, for lists not created yet and when no GetResourceName hook is set.
int CVornApp::FindResourceLocked(const char* root, VarTypeID type, const char* name) {
  if (!name || !*name) return -1;
  CVarList* list = ResourceListLocked(root);
  auto getName = GetSettingsHooks().GetResourceName;
  if (!list || !getName) return -1;
  for (int i = 0; i < list->GetCount(); ++i) {
    void* data = nullptr;
    // Items whose data cannot be had as this type are passed over, but they still count in the
    // index, which therefore fits GetResource and DeleteResource.
    if (!list->GetDataI(i, type, &data)) continue;
    std::string itemName;
    if (getName(type, data, itemName) && itemName == name) return i;
  }
  return -1;
}

namespace {
// The three resource lists by their root names.
constexpr const char* kClimates = "Climates";
constexpr const char* kMaterials = "Materials";
constexpr const char* kVegetation = "Vegetation";
}  // namespace

int CVornApp::ResourceCount(const char* root) {
  Guard guard(m_settingsLock);
  CVarList* list = ResourceListLocked(root);
  return list ? list->GetCount() : 0;
}

// On success *value points at the new item's data inside the list. On failure value is left
// untouched.
bool CVornApp::CreateResource(const char* root, VarTypeID type, void** value) {
  Guard guard(m_settingsLock);
  CVarList* list = ResourceListLocked(root);
  void* data = nullptr;
  // An unregistered type is refused here, before the list would report it.
  if (!list || !VARFAC_IsKnownType(type) || !list->CreateData(type, nullptr, &data)) return false;
  if (value) *value = data;
  return true;
}

bool CVornApp::DeleteResource(const char* root, int index) {
  Guard guard(m_settingsLock);
  CVarList* list = ResourceListLocked(root);
  return list && list->DeleteItemI(index);
}

bool CVornApp::GetResource(const char* root, VarTypeID type, int index, void** value) {
  Guard guard(m_settingsLock);
  CVarList* list = ResourceListLocked(root);
  void* data = nullptr;
  if (!list || !list->GetDataI(index, type, &data)) return false;
  if (value) *value = data;
  return true;
}

bool CVornApp::GetResourceList(const char* root, CVarList** list) {
  Guard guard(m_settingsLock);
  CVarList* found = ResourceListLocked(root);
  if (list) *list = found;
  return found != nullptr;
}

// The outer guard holds the lock from search to fetch, so the index cannot go stale in between;
// GetResource locking again is fine because the mutex is recursive.
bool CVornApp::GetResourceByName(const char* root, VarTypeID type, const char* name, void** value) {
  Guard guard(m_settingsLock);
  int index = FindResourceLocked(root, type, name);
  return index >= 0 && GetResource(root, type, index, value);
}

int CVornApp::GetClimateCount() { return ResourceCount(kClimates); }
int CVornApp::GetMaterialCount() { return ResourceCount(kMaterials); }
int CVornApp::GetVegTypeCount() { return ResourceCount(kVegetation); }
bool CVornApp::CreateClimate(CClimate** c) { return CreateResource(kClimates, VarID_Climate, reinterpret_cast<void**>(c)); }
bool CVornApp::CreateMaterial(CMaterial** m) {
  return CreateResource(kMaterials, VarID_Material, reinterpret_cast<void**>(m));
}
// The project's references and land-type bindings go first (the project's
// lock comes before the settings lock).
bool CVornApp::DeleteClimate(int index) {
  CClimate* climate = nullptr;
  // GetClimate gives the settings lock back before it returns, so the release does not run under a
  // hold taken here. With an index that yields no climate the release is skipped and
  // DeleteResource decides the result.
  if (GetClimate(index, &climate)) ReleaseAppClimate(climate);
  return DeleteResource(kClimates, index);
}
bool CVornApp::DeleteMaterial(int index) {
  CMaterial* material = nullptr;
  if (GetMaterial(index, &material)) ReleaseAppMaterial(material);
  return DeleteResource(kMaterials, index);
}
bool CVornApp::GetClimate(int index, CClimate** c) {
  return GetResource(kClimates, VarID_Climate, index, reinterpret_cast<void**>(c));
}
bool CVornApp::GetMaterial(int index, CMaterial** m) {
  return GetResource(kMaterials, VarID_Material, index, reinterpret_cast<void**>(m));
}
bool CVornApp::GetVegType(int index, CVegType** v) {
  return GetResource(kVegetation, VarID_VegType, index, reinterpret_cast<void**>(v));
}
bool CVornApp::GetClimateList(CVarList** list) { return GetResourceList(kClimates, list); }
bool CVornApp::GetMaterialList(CVarList** list) { return GetResourceList(kMaterials, list); }
int CVornApp::FindClimate(const char* name) {
  // Taken here because FindResourceLocked does no locking of its own.
  Guard guard(m_settingsLock);
  return FindResourceLocked(kClimates, VarID_Climate, name);
}
int CVornApp::FindMaterial(const char* name) {
  Guard guard(m_settingsLock);
  return FindResourceLocked(kMaterials, VarID_Material, name);
}
int CVornApp::FindVegType(const char* name) {
  Guard guard(m_settingsLock);
  return FindResourceLocked(kVegetation, VarID_VegType, name);
}
bool CVornApp::GetClimateByName(const char* name, CClimate** c) {
  return GetResourceByName(kClimates, VarID_Climate, name, reinterpret_cast<void**>(c));
}
bool CVornApp::GetMaterialByName(const char* name, CMaterial** m) {
  return GetResourceByName(kMaterials, VarID_Material, name, reinterpret_cast<void**>(m));
}
bool CVornApp::GetVegTypeByName(const char* name, CVegType** v) {
  return GetResourceByName(kVegetation, VarID_VegType, name, reinterpret_cast<void**>(v));
}

}  // namespace vorn
