#pragma once
// Host services that are registered functions rather than host API entries,
// called by name through the registry: the application's named paths, the
// window settings of the dialogs class, and settings lists as XML files.
// (The project's map, settings list and file path are CExtAPI members.)
//
// Each builds a one-off call, reports at most one text of its own
// ("qapp_GetPath error:\r\n - ..."), and returns false on failure. They run
// on the caller's thread and keep nothing between calls.
#include <cstdint>

#include "plugins/api/CqVar.h"

namespace vorn {

// The folder of a path setting ("Vorn.Resources") into the string. An empty
// answer is a failure.
bool qapp_GetPath(const char* pathName, CqStr& path);

// A window setting of the dialogs class for a DPI, as a value of the type
// id. Get reads it into value (which holds the default on entry), creating
// it when asked and scaling from the 96-DPI value when asked.
bool qapp_SetWndSetting(int32_t dpi, const char* settingName, int32_t typeID, const void* value);
bool qapp_GetWndSetting(int32_t dpi, const char* settingName, int32_t typeID, void* value, bool create, bool interp96);

// The list as an XML variable file, and back. The result is the host
// function's own answer; a host that ran and answered false adds no report
// here.
bool qXML_Save(const char* fileName, QevHVar hList);
bool qXML_Load(const char* fileName, QevHVar hList);

}  // namespace vorn
