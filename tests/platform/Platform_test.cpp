/*
 * Exercises the thin layer over the operating system: folders, shared libraries, clock, threads
 * and locks. The folder tests change the process environment through a scoped guard that puts the
 * old values back, so later tests see the environment as it was. The other tests run against the
 * real system and need its math library and its thread priorities.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/DynLib.h"
#include "platform/Folders.h"
#include "platform/Thread.h"
#include "platform/Time.h"

namespace vorn {

namespace {
// Sets an environment variable for one scope.
class CEnvVar {
 public:
  // A null value removes the variable for the scope. The old value is copied first, because the
  // pointer from getenv may not survive the setenv that follows.
  CEnvVar(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~CEnvVar() {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};
}  // namespace

TEST(Folders, FollowXdgVariables) {
  // Stays set for the whole test; the inner scopes change only the XDG variables, and those
  // without a usable value fall back to paths under this home.
  CEnvVar home("HOME", "/h/user");
  {
    // The trailing slash must not turn into a double one in the folders built from it.
    CEnvVar data("XDG_DATA_HOME", "/xdg/data/");
    CEnvVar cache("XDG_CACHE_HOME", "/xdg/cache");
    EXPECT_EQ(GetUserFolder("2.9.2.10"), "/xdg/data/Quillworks/Vorn/2.9.2.10");
    EXPECT_EQ(GetAllVersionsFolder(), "/xdg/data/Quillworks/Vorn/All versions");
    EXPECT_EQ(GetTempRootFolder(), "/xdg/cache/Quillworks/Vorn/temp");
  }
  {
    CEnvVar data("XDG_DATA_HOME", nullptr);
    CEnvVar cache("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
    EXPECT_EQ(GetUserFolder("2.9.2.10"), "/h/user/.local/share/Quillworks/Vorn/2.9.2.10");
    EXPECT_EQ(GetTempRootFolder(), "/h/user/.cache/Quillworks/Vorn/temp");
  }
  EXPECT_EQ(GetLogFolder("/u"), "/u/logs");
  EXPECT_EQ(GetResourcesFolder("2.9.2.10"), "/h/user/Vorn/Resources/2.9.2.10");
  EXPECT_EQ(GetHomeFolder(), "/h/user");
}

TEST(Folders, ProgramFolderHoldsThisProgram) {
  const std::string dir = GetProgramFolder();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir[0], '/');
  EXPECT_NE(dir.back(), '/');
}

TEST(DynLib, LoadsResolvesAndReportsFailure) {
  CDynLib lib;
  std::string error;
  ASSERT_TRUE(lib.Load("libm.so.6", &error)) << error;
  auto cosine = lib.Symbol<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(lib.Symbol<void (*)()>("no_such_symbol_here"), nullptr);
  CDynLib moved = std::move(lib);
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_TRUE(moved.IsLoaded());

  CDynLib missing;
  EXPECT_FALSE(missing.Load("/nonexistent/Nothing.qev", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(GetDynSymbol(nullptr, "cos"), nullptr);
}

TEST(Time, TickAdvancesAcrossSleep) {
  const uint32_t start = GetTickCount();
  SleepMs(30);
  // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
  EXPECT_GE(static_cast<uint32_t>(GetTickCount() - start), 30u);
}

TEST(Thread, BelowNormalThreadRunsLowered) {
  // A value the test does not expect, so a thread that never ran its function would be noticed.
  int seen = 99;
  std::thread t = StartBelowNormalThread([&] { seen = GetCurrentThreadPriority(); });
  t.join();
  EXPECT_EQ(seen, THREAD_PRIORITY_BELOW_NORMAL);
  // Raising is ignored, not an error; the calling thread stays as it was.
  std::thread u =
      StartThread([&] { seen = SetCurrentThreadPriority(THREAD_PRIORITY_HIGHEST) ? GetCurrentThreadPriority() : 99; },
                  THREAD_PRIORITY_NORMAL);
  u.join();
  EXPECT_EQ(seen, THREAD_PRIORITY_NORMAL);
  std::thread v = StartThread([&] { seen = GetCurrentThreadPriority(); }, THREAD_PRIORITY_IDLE);
  v.join();
  EXPECT_EQ(seen, THREAD_PRIORITY_IDLE);
}

TEST(Thread, RecursiveLockReenters) {
  CCritSec lock;
  // Were the lock not recursive, the second acquisition on the same thread would hang or fail
  // here.
  CCritLock outer(lock);
  CCritLock inner(lock);
  SUCCEED();
}

}  // namespace vorn
