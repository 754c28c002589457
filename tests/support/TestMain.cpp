// Entry point of every test program: sanitizer defaults, a headless Qt
// platform and an isolated HOME and XDG folders, so that no test touches the
// user's real settings.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
const char* __asan_default_options() { return "detect_leaks=1:detect_stack_use_after_return=1"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
// GDAL's driver registration takes its own mutexes in an order
// ThreadSanitizer flags; those are GDAL's internal locks, held only inside
// GDAL. Races are never suppressed; never list Vorn's own code.
const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
// Leaks inside system libraries the tests load (Qt's platform plug-ins,
// fontconfig, D-Bus, Mesa, the dynamic loader). Never list Vorn's own code.
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libQt6\n"
         "leak:libdbus\n"
         "leak:libGLX\n"
         "leak:libGL.so\n"
         "leak:libEGL\n"
         "leak:swrast_dri\n"
         "leak:libglib\n"
         "leak:libxcb\n"
         "leak:libX11\n";
}
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Mesa's GLX library, its software driver and the driver's own libraries
// keep thread-local storage; loaded by dlopen, that storage is dynamic, and
// LeakSanitizer's scan at exit now and then follows a stale entry of the
// main thread's dynamic-TLS list and dies after every test passed. Under an
// X server the program starts again once with them preloaded behind the
// sanitizer's runtime, which puts their storage in the static block.
void PreloadGlStack(char** argv) {
  if (!getenv("DISPLAY")) return;
  if (getenv("VORN_TEST_GL_PRELOADED")) {
    // Loaded for good; the programs a test starts do without.
    unsetenv("LD_PRELOAD");
    return;
  }
  Dl_info info{};
  void* runtime = dlsym(RTLD_DEFAULT, "__asan_init");
  if (!runtime || !dladdr(runtime, &info) || !info.dli_fname) return;
  std::string preload = info.dli_fname;
  bool any = false;
  for (const char* lib :
       {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/libglapi.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    if (access(lib, R_OK) == 0) {
      preload += std::string(" ") + lib;
      any = true;
    }
  if (!any) return;
  const char* old = getenv("LD_PRELOAD");
  const std::string before = old ? old : "";
  if (old) preload += " " + before;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  setenv("VORN_TEST_GL_PRELOADED", "1", 1);
  execv("/proc/self/exe", argv);
  // Not started again: run as it is.
  unsetenv("VORN_TEST_GL_PRELOADED");
  if (old) {
    setenv("LD_PRELOAD", before.c_str(), 1);
  } else {
    unsetenv("LD_PRELOAD");
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  PreloadGlStack(argv);
#endif
  // Qt, which the plug-ins with windows link, brings the OpenMP runtime; it
  // keeps a block from its load that LeakSanitizer reports once a plug-in's
  // unload has taken the library away (and with it the name a suppression
  // could match). Loaded here for good, the block stays reachable.
  dlopen("libgomp.so.1", RTLD_NOW | RTLD_NODELETE);
  // Likewise Mesa's GLX library and its software driver, which the close of
  // an X display unloads: a test that ends its QApplication on the X server
  // would see the driver's blocks reported under no name.
  if (getenv("DISPLAY")) {
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"})
      if (dlopen((std::string(dir) + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE)) break;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A private home for this process: settings, logs and temporary folders of
  // the program under test land there.
  std::string base = std::string("/tmp/vorn-test-") + std::to_string(getpid());
  if (!getenv("VORN_TEST_KEEP_HOME")) {
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/.cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    std::filesystem::create_directories(base + "/run");
    chmod((base + "/run").c_str(), 0700);
  }
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!getenv("VORN_TEST_KEEP_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
  return rc;
}
