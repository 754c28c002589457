#include "plugins/Quenta/QuentaTypes.h"

namespace vorn::quenta {

namespace {

struct STypeName {
  int32_t id;
  std::string_view name;
};

// Canonical names first, then the aliases, as the host's type table has them.
constexpr STypeName kTypeNames[] = {
#define X(sfx, NAME, id, name, size) {id, name},
    QEV_VAR_TYPES(X)
#undef X
#define X(NAME, alias) {QEV_TYPE_##NAME, alias},
        QEV_VAR_TYPE_ALIASES(X)
#undef X
};

}  // namespace

int32_t TypeIdOfName(std::string_view name) {
  for (const STypeName& row : kTypeNames)
    if (name == row.name) return row.id;
  return 0;
}

const char* TypeName(int32_t id) {
  for (const STypeName& row : kTypeNames)
    if (row.id == id) return row.name.data();  // the literals end in NUL
  return "unknown";
}

}  // namespace vorn::quenta
