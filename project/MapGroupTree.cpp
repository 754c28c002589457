#include "project/MapGroupTree.h"

#include <mutex>

#include "app/VornApp.h"

namespace vorn {

// Interim store until the application's settings tree is in: one tree per
// application object.
namespace {
std::recursive_mutex g_treeLock;
CVarList* g_tree = nullptr;
const CVornApp* g_treeApp = nullptr;
}  // namespace

bool WithAppTree(const std::function<void(CVarList& tree)>& fn) {
  CVornApp* app = GetVornApp();
  if (!app) return false;
  std::lock_guard lock(g_treeLock);
  if (g_treeApp != app) {
    delete g_tree;
    g_tree = new CVarList();
    g_treeApp = app;
  }
  fn(*g_tree);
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
