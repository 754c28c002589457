// Unloading a plug-in while its functions run on other threads: refused
// while a call is inside, and calls that come after the cut report that the
// function is not loaded instead of jumping into a closed library.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extensions/ExtManager.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

// "test.Block": tells the test it is running, then waits for the release.
struct SBlockGate {
  std::mutex lock;
  std::condition_variable cv;
  bool entered = false;
  bool released = false;
};
SBlockGate* g_gate = nullptr;

bool Block(CVar* rval, CVar*) {
  std::unique_lock lock(g_gate->lock);
  g_gate->entered = true;
  g_gate->cv.notify_all();
  g_gate->cv.wait(lock, [] { return g_gate->released; });
  return rval->Set(true);
}

class UnloadThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_gate = &gate;
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Block, "test.Block", VarID_bool, nullptr), nullptr);
    host.Install("LoaderGood");
    ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  }
  void TearDown() override {
    Release();
    WaitForThreadedCalls();
    g_gate = nullptr;
  }
  void Release() {
    std::lock_guard lock(gate.lock);
    gate.released = true;
    gate.cv.notify_all();
  }

  SBlockGate gate;
  CLoaderHost host;
  CReportRecorder rec;
};

TEST_F(UnloadThreadsTest, UnloadDuringAThreadedCallIsRefused) {
  CQevFunc* block = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("LoaderGood.FixtureBlock", &block));
  block->CallFunctionThreaded(nullptr, nullptr, false, 0);
  {
    std::unique_lock lock(gate.lock);
    gate.cv.wait(lock, [&] { return gate.entered; });
  }
  EXPECT_FALSE(host.Manager().UnloadDll("LoaderGood"));
  EXPECT_TRUE(rec.HasError("CExtManager::UnloadDll error:\r\n - a function of the plugin 'LoaderGood' is running"));
  EXPECT_TRUE(host.IsLoaded("LoaderGood"));
  Release();
  WaitForThreadedCalls();
  EXPECT_TRUE(host.Manager().UnloadDll("LoaderGood"));
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));
}

TEST_F(UnloadThreadsTest, CallsBesideAnUnloadEitherRunOrReportNotLoaded) {
  constexpr int kThreads = 4, kCalls = 200;
  CQevFunc* echo = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("LoaderGood.FixtureEcho", &echo));
  std::atomic<int> ran{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      CVar rval;
      rval.Create(VarID_bool, "rval");
      for (int i = 0; i < kCalls; ++i) (echo->CallFunction(nullptr, &rval) ? ran : refused)++;
    });
  // Refused while a call is inside; it gets through at some point, at the
  // latest when the callers are done.
  bool unloaded = false;
  while (!unloaded) unloaded = host.Manager().UnloadDll("LoaderGood");
  for (auto& th : threads) th.join();
  EXPECT_EQ(ran + refused, kThreads * kCalls);
  EXPECT_EQ(rec.CountErrors("has not been loaded correctly."), refused.load());
  EXPECT_FALSE(echo->CallFunction(nullptr, nullptr));
}

}  // namespace
}  // namespace vorn
