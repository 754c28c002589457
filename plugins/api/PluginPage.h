#pragma once
// A plug-in's help page: opened in the user's browser (xdg-open from an
// argument list, never through a shell), or, without a display, written to
// the host log as "<name> project page: <url>". Any thread.
#include "plugins/api/ExtAPI.h"

namespace vorn {

using UrlLauncher = bool (*)(const char* program, const char* url);

// Always true: a launcher that does not start is logged, not failed.
bool OpenPluginPage(const char* pluginName, const char* url);
// Tests replace the launcher (null: the default, posix_spawnp of xdg-open).
void SetPluginUrlLauncher(UrlLauncher launcher);

}  // namespace vorn
