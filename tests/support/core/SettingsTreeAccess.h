#pragma once
// For tests that look into the installed settings tree: holds the tree's
// lock for its scope and gives the root list, or null when no tree is
// installed.
//   CSettingsTreeAccess tree;  if (tree) tree->Find("Formats");
#include <mutex>

#include "core/settings/SettingsTree.h"

namespace vorn {

class CSettingsTreeAccess {
 public:
  CSettingsTreeAccess() {
    if (CSettingsTree* tree = GetSettingsTree()) {
      m_lock = std::unique_lock<std::recursive_mutex>(tree->GetLock());
      m_root = &tree->AppVarList;
    }
  }
  CSettingsTreeAccess(const CSettingsTreeAccess&) = delete;
  CSettingsTreeAccess& operator=(const CSettingsTreeAccess&) = delete;

  explicit operator bool() const { return m_root != nullptr; }
  CVarList* operator->() const { return m_root; }
  CVarList* Get() const { return m_root; }

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
  CVarList* m_root = nullptr;
};

}  // namespace vorn
