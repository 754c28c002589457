/*
 * Opens a page through a launcher, or logs its address when the environment names no display. The
 * launcher pointer is atomic, so it can be replaced while another thread opens a page.
 */
#include "plugins/api/PluginPage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace vorn {

namespace {

std::atomic<UrlLauncher> g_launcher{nullptr};

// The child is reaped when it ends.
bool SpawnUrlOpener(const char* program, const char* url) {
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // Waiting on a detached thread keeps the caller from blocking and the ended child from staying a
  // zombie; pid is copied because this frame may be gone by then.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// A variable that is set but empty counts as no display.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

bool OpenPluginPage(const char* pluginName, const char* url) {
  if (!HasDisplay()) {
    g_ExtAPI.WriteToLog((std::string(pluginName) + " project page: " + url).c_str());
    return true;
  }
  UrlLauncher launch = g_launcher.load();
  if (!(launch ? launch : &SpawnUrlOpener)("xdg-open", url))
    g_ExtAPI.WriteToLog((std::string(pluginName) + "::ExtWikiPage: cannot start xdg-open for " + url).c_str());
  return true;
}

void SetPluginUrlLauncher(UrlLauncher launcher) { g_launcher.store(launcher); }

}  // namespace vorn
