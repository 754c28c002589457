#pragma once
// The names scripts write for the type ids (QEV_TYPE_* of the plug-in
// header). The ids and names are fixed (they are stored in files and written
// in scripts); the header's lists let the compiler tell a type name from a
// command without asking the host, whose lookup reports every unknown word.
#include <cstdint>
#include <string_view>

#include "plugins/api/QevApi.h"

namespace vorn::quenta {

// The id of a type name or alias, compared exactly; 0 for any other word.
int32_t TypeIdOfName(std::string_view name);
// The canonical name of an id; "unknown" for an id without one.
const char* TypeName(int32_t id);

}  // namespace vorn::quenta
