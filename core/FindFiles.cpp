#include "core/FindFiles.h"

namespace vorn {

int RecursiveFindByExt(const char*, const char*, CVarList*) { return 0; }

}  // namespace vorn
