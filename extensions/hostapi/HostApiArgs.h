#pragma once
// The checks of a handler's handles: a handle is the host's CVar; one of
// the expected type that holds a value gives that value, anything else
// null, silently (the entry then answers its failure value).
#include "core/Var.h"
#include "plugins/api/QevApi.h"

namespace vorn {

inline CVar* HVar(QevHVar h) { return static_cast<CVar*>(h); }

// The value of a handle of T's type id, or null.
template <class T>
T* HData(QevHVar h) {
  const CVar* var = HVar(h);
  return var ? var->As<T>() : nullptr;
}

}  // namespace vorn
