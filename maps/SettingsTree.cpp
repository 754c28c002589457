/*
 * Defines the accessor's constructor and destructor, both with empty bodies.
 */
#include "maps/SettingsTree.h"

#include "app/VornApp.h"

namespace vorn {

CSettingsTreeAccess::CSettingsTreeAccess() {}
CSettingsTreeAccess::~CSettingsTreeAccess() {}

}  // namespace vorn
