#pragma once
// Access to the application's settings tree for the map and format code:
// holds the tree's lock for its scope and gives the root list, or null
// when there is no application object.
#include "core/VarList.h"

namespace vorn {

class CSettingsTreeAccess {
 public:
  CSettingsTreeAccess();
  ~CSettingsTreeAccess();
  CSettingsTreeAccess(const CSettingsTreeAccess&) = delete;
  CSettingsTreeAccess& operator=(const CSettingsTreeAccess&) = delete;

  explicit operator bool() const { return m_root != nullptr; }
  CVarList* operator->() const { return m_root; }
  CVarList* Get() const { return m_root; }

 private:
  CVarList* m_root = nullptr;
};

}  // namespace vorn
