/*
 * Joins plug-in, scope and reason into one report; the constant false lets callers return it
 * directly.
 */
#include "plugins/api/PluginCall.h"

namespace vorn {

bool ReportPluginFailure(const char* plugin, const char* scope, const std::string& reason) {
  g_ExtAPI.ReportError((std::string(plugin) + "::" + scope + " error:\r\n - " + reason).c_str());
  return false;
}

}  // namespace vorn
