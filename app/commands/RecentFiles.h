#pragma once
// The recent-file list of the File menu: slots 57616 to 57619 show the first
// entries of the settings tree's "MRU" list (one path per project, newest
// first, kept by CMapGroup::AddProjectToMRU) as "&1 <path>" ... "&4 <path>",
// read again each time the menu opens. Choosing one opens its path through
// the document. An empty list shows the first slot, disabled.
#include <functional>
#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"

namespace vorn {

inline constexpr int kRecentFileSlots = 4;

// The paths of the slots, at most kRecentFileSlots, in the list's order.
std::vector<std::string> GetRecentFiles();
// The caption of slot index (from 0) for a path: "&%d %s".
std::string RecentFileCaption(int index, const std::string& path);

// Rows for the slots: the rule captions and enables each (the first slot
// keeps "Recent File", disabled, while the list is empty); running one
// hands its path to open.
void RegisterRecentFileCommands(CCommandRouter& router, std::function<void(const std::string&)> open);

}  // namespace vorn
