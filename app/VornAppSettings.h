#pragma once
// The settings files the program ships in "Settings (default)".
#include <string>

namespace vorn {

// Writes the settings files the program ships in "Settings (default)"
// (extensions, formats, windows, strings, overlays, presets, scripts) into
// dir. The resource indexes and schemes.ini are their owners' to add.
bool WriteDefaultSettingsFolder(const std::string& dir);

}  // namespace vorn
