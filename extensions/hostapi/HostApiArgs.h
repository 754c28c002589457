#pragma once
// The checks of a handler's handles: a handle is the host's CVar; one of
// the expected type that holds a value gives that value, anything else
// null, silently (the entry then answers its failure value). The one
// exception is told: a variable whose list went with its owner (a result
// of "project.GetSettingsList" kept past the project) is reported.
#include "core/Report.h"
#include "core/Var.h"
#include "plugins/api/QevApi.h"

namespace vorn {

inline CVar* HVar(QevHVar h) { return static_cast<CVar*>(h); }

// The value of a handle of T's type id, or null.
template <class T>
T* HData(QevHVar h) {
  const CVar* var = HVar(h);
  T* data = var ? var->As<T>() : nullptr;
  if (!data && var && var->LostReferent())
    ReportErrorF("Host API error:\r\n - the list that '%s' referred to was deleted by its owner",
                 var->GetName().c_str());
  return data;
}

// Runs a call into a plug-in or a script. An exception that leaves it (the
// user chose to stop after a plug-in's function threw) ends here, reported
// under the entry's name: nothing may cross back into the calling plug-in.
template <class Fn>
bool GuardedCall(const char* entry, Fn&& call) {
  try {
    return call();
  } catch (...) {
    ReportErrorF("%s error:\r\n - the call ended with an exception", entry);
    return false;
  }
}

}  // namespace vorn
