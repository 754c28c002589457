#pragma once
// Access to the application's settings tree for the map and format code:
// holds the tree's lock (CVornApp::GetSettingsLock) for its scope and gives
// the root list, or null when there is no application object. Keep the
// scope short and report only after it ended: the lock is not to be held
// while a message may wait for the UI thread.
#include <mutex>

#include "core/VarList.h"

namespace vorn {

class CSettingsTreeAccess {
 public:
  CSettingsTreeAccess();
  ~CSettingsTreeAccess() = default;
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
