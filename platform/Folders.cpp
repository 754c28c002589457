/*
 * Works out the program's folder paths from the environment and the system, falling back step by
 * step when a source gives nothing. None of the functions creates a folder. Data and cache paths
 * go through XdgFolder, and the user and all-versions folders lie below the data folder.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace vorn {

namespace {
// "/a//" becomes "/a", while the root "/" is kept.
std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG variable counts only when set to an absolute path.
std::string XdgFolder(const char* var, const char* fallbackBelowHome) {
  const char* value = std::getenv(var);
  if (value && value[0] == '/') return TrimSlash(value);
  std::string home = GetHomeFolder();
  // With no home known, "/.cache" becomes "/tmp/.cache".
  return (home.empty() ? std::string("/tmp") : home) + fallbackBelowHome;
}
}  // namespace

std::string GetHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return TrimSlash(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // A zero return with a null result means the user has no entry, so both are tested. The strings
  // of entry lie in buffer and are copied out before it goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
    return TrimSlash(result->pw_dir);
  return std::string();
}

std::string GetProgramFolder() {
  // The error_code overloads report failure without throwing, which lets the lookup fall through
  // to the current folder and finally to ".".
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return TrimSlash(exe.parent_path().string());
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string(".") : TrimSlash(cwd.string());
}

std::string GetVendorDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share") + "/Quillworks/Vorn"; }

std::string GetUserFolder(const std::string& version4) { return GetVendorDataFolder() + "/" + version4; }

std::string GetAllVersionsFolder() { return GetVendorDataFolder() + "/All versions"; }

std::string GetLogFolder(const std::string& userFolder) { return userFolder + "/logs"; }

std::string GetTempRootFolder() { return XdgFolder("XDG_CACHE_HOME", "/.cache") + "/Quillworks/Vorn/temp"; }

std::string GetResourcesFolder(const std::string& version4) {
  std::string home = GetHomeFolder();
  return (home.empty() ? std::string("/tmp") : home) + "/Vorn/Resources/" + version4;
}

}  // namespace vorn
