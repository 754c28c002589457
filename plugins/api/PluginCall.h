#pragma once
// One call of a function a plug-in registers by name: the names its
// messages carry, the result variable, the argument list by position, and
// the guard that keeps an exception inside the plug-in. Every failure is
// reported as "<plug-in>::<function> error:\r\n - <reason>".
#include <cstdint>
#include <string>

#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginGuard.h"
#include "plugins/api/QevApi.h"

namespace vorn {

// Reports "<plugin>::<scope> error:\r\n - <reason>" through the host; false.
bool ReportPluginFailure(const char* plugin, const char* scope, const std::string& reason);

class CPluginCall {
 public:
  CPluginCall(const char* plugin, const char* name, QevHVar hRval, QevHVar hArgs)
      : m_plugin(plugin), m_name(name), m_rval(hRval), m_args(hArgs) {}

  const char* Plugin() const { return m_plugin; }
  const char* Name() const { return m_name; }
  QevHVar Rval() const { return m_rval; }
  QevHVar Args() const { return m_args; }
  // Argument index of the list, or null.
  QevHVar Item(int index) const { return m_args ? g_ExtAPI.list_GetItemI(m_args, index) : nullptr; }
  // Argument index as the given type.
  bool Get(int index, int32_t type, void* out) const {
    QevHVar item = Item(index);
    return item && g_ExtAPI.var_GetValueEx(item, type, out);
  }
  bool SetRval(int32_t type, const void* value) const { return m_rval && g_ExtAPI.var_SetValueEx(m_rval, type, value); }
  // Reports "<plugin>::<name> error:\r\n - <reason>"; false.
  bool Fail(const std::string& reason) const { return ReportPluginFailure(m_plugin, m_name, reason); }

 private:
  const char* m_plugin;
  const char* m_name;
  QevHVar m_rval;
  QevHVar m_args;
};

// Runs the body of a registered function; a throw is reported as
// "<plugin>::<name> error:\r\n - <thrown>" and the call fails.
template <class Body>
bool GuardedFunc(const char* plugin, const char* name, const char* thrown, Body&& body) {
  return GuardedCall(body, [&] { return ReportPluginFailure(plugin, name, thrown); });
}

}  // namespace vorn
