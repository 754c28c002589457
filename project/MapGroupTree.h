#pragma once
// The project's and the registry's way into the application's settings tree:
// runs code under the tree's lock, and finds or creates a list by dotted path.
#include <functional>

#include "core/VarList.h"

namespace vorn {

// Runs fn with the settings tree under its lock; false when there is no
// application. fn must not wait for another thread.
bool WithAppTree(const std::function<void(CVarList& tree)>& fn);

// The list at a dotted path of the settings tree (created with its
// intermediate lists when create is set); null when missing, when the item
// is no list, or without an application. The pointer stays valid while the
// item is in the tree; the caller keeps its own writes to that list apart.
CVarList* GetAppTreeList(const char* path, bool create);

}  // namespace vorn
