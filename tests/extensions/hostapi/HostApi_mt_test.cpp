// Host API entries called from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "extensions/hostapi/HostApi.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "platform/Thread.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

// A recipe on the calculation thread and code on the GUI thread make and
// delete temporaries of one plug-in: its temporary list changes under the
// tree's lock.
TEST(HostApiThreads, TwoThreadsMakeAndDeleteTemporariesOfOnePlugin) {
  CHeadlessHost app;
  CReportRecorder reports;
  CInProcessPlugin plugin("Shared");
  constexpr int kRounds = 300;
  std::latch start(2);
  std::atomic<int> failures{0};
  auto work = [&](int32_t seed) {
    start.arrive_and_wait();
    std::vector<QevHVar> kept;
    for (int i = 0; i < kRounds; ++i) {
      QevHVar var = ExtFunc_var_CreateTemp(plugin.ID(), QEV_TYPE_INT);
      const int32_t value = seed + i;
      int32_t back = -1;
      if (!var || !ExtFunc_var_SetValue(plugin.ID(), var, &value) || !ExtFunc_var_GetValue(plugin.ID(), var, &back) ||
          back != value)
        ++failures;
      // Every other one is deleted at once, the rest after the loop, so the
      // two threads delete from the middle of the list as well as its end.
      if (i % 2 == 0) {
        if (!ExtFunc_var_Delete(plugin.ID(), var)) ++failures;
      } else {
        kept.push_back(var);
      }
    }
    for (QevHVar var : kept)
      if (!ExtFunc_var_Delete(plugin.ID(), var)) ++failures;
  };
  std::thread gui(work, 0);
  std::thread calc(work, 100000);
  gui.join();
  calc.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(plugin.TempCount(), 0);
  EXPECT_TRUE(reports.Errors().empty());
}

std::atomic<int> g_calls{0};
bool CountCalls(CVar* rval, CVar*) { return rval->Set(int32_t(++g_calls)); }

// A threaded call writes a result variable of its own: what a direct caller
// holds of the function's own result stays as its call left it.
TEST(HostApiThreads, AThreadedCallLeavesTheOwnResultAlone) {
  CHeadlessHost app;
  CReportRecorder reports;
  CInProcessPlugin plugin("Caller");
  g_calls = 0;
  ASSERT_TRUE(RegisterQevFunc(&CountCalls, "test.hostapi.Count", VarID_int, {}));
  QevHVar func = ExtFunc_qevfunc_GetFunc(plugin.ID(), "test.hostapi.Count");
  QevHVar slot = nullptr;
  ASSERT_TRUE(ExtFunc_qevfunc_Execute2(plugin.ID(), func, nullptr, &slot));
  ASSERT_NE(slot, nullptr);

  // The caller reads its result while the workers run.
  constexpr int kThreaded = 4;
  for (int i = 0; i < kThreaded; ++i)
    EXPECT_TRUE(ExtFunc_qevfunc_ExecuteThreaded(plugin.ID(), func, nullptr, false, THREAD_PRIORITY_BELOW_NORMAL));
  int32_t seen = -1;
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(ExtFunc_var_GetValue(plugin.ID(), slot, &seen));
    EXPECT_EQ(seen, 1);
  }
  WaitForThreadedCalls();
  EXPECT_EQ(g_calls.load(), 1 + kThreaded);
  EXPECT_TRUE(ExtFunc_var_GetValue(plugin.ID(), slot, &seen));
  EXPECT_EQ(seen, 1);

  // A threaded call that deletes its arguments takes them out of their list.
  QevHVar args = ExtFunc_var_CreateTemp(plugin.ID(), QEV_TYPE_VARLIST);
  ASSERT_EQ(plugin.TempCount(), 1);
  EXPECT_TRUE(ExtFunc_qevfunc_ExecuteThreaded(plugin.ID(), func, args, true, THREAD_PRIORITY_NORMAL));
  WaitForThreadedCalls();
  EXPECT_EQ(plugin.TempCount(), 0);
  EXPECT_TRUE(reports.Errors().empty());
}

}  // namespace
}  // namespace vorn
