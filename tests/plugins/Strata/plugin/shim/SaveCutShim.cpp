// Preloaded into a test process (LD_PRELOAD) to cut it short at a chosen
// call of rename or fsync, wherever the call is made: in the host, in a
// format plug-in or in a library that one loads. The test arms it with
// vorn_cut_arm(n): the n-th such call from then on kills the process
// (SIGKILL, as a power cut would stop it) before the call is made; 0 counts
// the calls without cutting (vorn_cut_calls).
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> g_left{-1};  // calls to go before the cut; <= 0: none
std::atomic<long> g_calls{0};

void Count() {
  g_calls.fetch_add(1);
  if (g_left.load() > 0 && g_left.fetch_sub(1) == 1) ::kill(::getpid(), SIGKILL);
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void vorn_cut_arm(long n) {
  g_calls.store(0);
  g_left.store(n);
}

__attribute__((visibility("default"))) long vorn_cut_calls() { return g_calls.load(); }

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  Count();
  return real(from, to);
}

__attribute__((visibility("default"))) int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  Count();
  return real(fromDir, from, toDir, to);
}

__attribute__((visibility("default"))) int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  Count();
  return real(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  Count();
  return real(fd);
}

}  // extern "C"
