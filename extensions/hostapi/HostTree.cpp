/*
 * Takes the settings lock before giving out the root; without an application both stay empty.
 */
#include "extensions/hostapi/HostTree.h"

#include "app/VornApp.h"

namespace vorn {

CHostTree::CHostTree() {
  if (CVornApp* app = GetVornApp()) {
    m_lock = std::unique_lock<std::recursive_mutex>(app->GetSettingsLock());
    m_root = &app->AppVarList;
  }
}

}  // namespace vorn
