#pragma once
// The program's folders on Linux (XDG base directories). All paths use '/'
// and carry no trailing '/'.
#include <string>

namespace vorn {

// $HOME, else the password database's home; empty when neither is known.
std::string GetHomeFolder();
// Folder of the running program (/proc/self/exe), else the current folder.
std::string GetProgramFolder();
// $XDG_DATA_HOME (when absolute) or ~/.local/share, + "/Quillworks/Vorn".
std::string GetVendorDataFolder();
// GetVendorDataFolder() + "/" + version4: the per-version user folder.
std::string GetUserFolder(const std::string& version4);
// GetVendorDataFolder() + "/All versions".
std::string GetAllVersionsFolder();
// Folder of log.txt below the user folder.
std::string GetLogFolder(const std::string& userFolder);
// $XDG_CACHE_HOME (when absolute) or ~/.cache, + "/Quillworks/Vorn/temp".
std::string GetTempRootFolder();
// ~/Vorn/Resources/<version4>: user-visible resources.
std::string GetResourcesFolder(const std::string& version4);

}  // namespace vorn
