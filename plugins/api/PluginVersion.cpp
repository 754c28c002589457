// The plug-in's API version string. Compiled into each plug-in by
// vorn_add_plugin with that plug-in's QEV_PLUGIN_VERSION, not into the
// shared client library.
#include "plugins/api/ExtAPI.h"

#ifndef QEV_PLUGIN_VERSION
#error "QEV_PLUGIN_VERSION is set by vorn_add_plugin"
#endif

extern "C" QEV_EXPORT const char* ExtGetApiVersion(void) { return QEV_PLUGIN_VERSION; }
