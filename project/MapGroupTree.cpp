/*
 * Lends the application's settings tree to a callback for as long as the settings lock is held;
 * the path lookup runs inside such a callback, so without an application it yields null.
 */
#include "project/MapGroupTree.h"

#include <mutex>

#include "app/VornApp.h"

namespace vorn {

bool WithAppTree(const std::function<void(CVarList& tree)>& fn) {
  CVornApp* app = GetVornApp();
  if (!app) return false;
  std::lock_guard lock(app->GetSettingsLock());
  fn(app->AppVarList);
  return true;
}

CVarList* GetAppTreeList(const char* path, bool create) {
  CVarList* out = nullptr;
  WithAppTree([&](CVarList& tree) {
    if (create) tree.GetOrCreateDataEx(VarID_varlist, path, &out);
    else out = tree.FindData<CVarList>(path);
  });
  return out;
}

}  // namespace vorn
