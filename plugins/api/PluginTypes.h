#pragma once
// The variable types by name, as scripts write them: the plug-in header's
// type lists (QEV_VAR_TYPES, QEV_VAR_TYPE_ALIASES) expanded, so that a
// plug-in tells a type name from another word without asking the host,
// whose lookup reports every unknown word.
#include <cstdint>
#include <string_view>

#include "plugins/api/QevApi.h"

namespace vorn {

// The id of a type name or alias, compared exactly (canonical names first,
// then the aliases); 0 for any other word.
int32_t PluginTypeIdOfName(std::string_view name);
// The canonical name of an id; "unknown" for an id without one.
const char* PluginTypeName(int32_t id);

}  // namespace vorn
