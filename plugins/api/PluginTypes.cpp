/*
 * Turns the header's type lists into a chain of comparisons and a switch, so a type added there is
 * known here too.
 */
#include "plugins/api/PluginTypes.h"

namespace vorn {

int32_t PluginTypeIdOfName(std::string_view name) {
#define QEV_X_(sfx, NAME, code, text, size) \
  if (name == text) return code;
  QEV_VAR_TYPES(QEV_X_)
#undef QEV_X_
#define QEV_X_(NAME, alias) \
  if (name == alias) return QEV_TYPE_##NAME;
  QEV_VAR_TYPE_ALIASES(QEV_X_)
#undef QEV_X_
  return 0;
}

const char* PluginTypeName(int32_t id) {
  switch (id) {
// Each code becomes a case label, so duplicate codes would not compile.
#define QEV_X_(sfx, NAME, code, text, size) \
  case code: return text;
    QEV_VAR_TYPES(QEV_X_)
#undef QEV_X_
    default: return "unknown";
  }
}

}  // namespace vorn
