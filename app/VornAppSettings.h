#pragma once
// The settings files the program ships in "Settings (default)".
#include <string>

namespace vorn {

// Writes the settings files the program ships in "Settings (default)"
// (extensions, formats, windows, overlays, presets, scripts) into dir. The
// resource indexes and schemes.ini are their owners' to add; strings.ini.xml
// holds the walk-through guide's texts, written by hand (or in the guide's
// author mode), not here.
bool WriteDefaultSettingsFolder(const std::string& dir);

}  // namespace vorn
