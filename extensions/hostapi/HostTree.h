#pragma once
// The host API's one way into the application's settings tree: a scope
// that holds the tree's lock and gives its root list (null when there is
// no application). Every handler that walks the tree from its root, or
// changes the list that owns a plug-in's variable, does so inside one.
//
// Lock order: the registry lock before the tree lock (extensions/
// registry/Registry.h); the tree lock before the log and event-log locks, so a
// handler may report while it holds it. It is never held while a message
// box, a hook into the GUI or a plug-in's function runs.
#include <mutex>

#include "core/VarList.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

// Run-time branches of the tree that belong to the plug-ins; never saved.
inline constexpr const char* kHostSharedPath = "Fennmark.mem.shared";  // var.Create, var.GetVar
inline constexpr const char* kHostTempPath = "Fennmark.mem.temp";      // var.CreateTemp, one list per plug-in

class CHostTree {
 public:
  CHostTree() {
    if (CSettingsTree* tree = GetSettingsTree()) {
      m_lock = std::unique_lock<std::recursive_mutex>(tree->GetLock());
      m_root = &tree->AppVarList;
    }
  }
  CHostTree(const CHostTree&) = delete;
  CHostTree& operator=(const CHostTree&) = delete;

  CVarList* Root() const { return m_root; }

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
  CVarList* m_root = nullptr;
};

}  // namespace vorn
