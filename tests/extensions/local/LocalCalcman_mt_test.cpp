// The calculation manager's functions with jobs on the calculation thread:
// completion and abort callbacks added by name, busy and abort from the
// test's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "extensions/local/LocalFixture.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {
namespace {

std::atomic<int> g_completeRuns{0};
std::atomic<int> g_completeId{-1};
std::atomic<int> g_fooRuns{0};

bool CountCompletion(CVar*, CVar* args) {
  int32_t id = -1;
  const CVarList* list = args ? args->As<CVarList>() : nullptr;
  if (!list || !list->GetValueA("CompletedCalcID", id)) return false;
  g_completeId = id;
  ++g_completeRuns;
  return true;
}

bool CountFoo(CVar*, CVar*) {
  ++g_fooRuns;
  return true;
}

class LocalCalcmanJobTest : public LocalFnTest {
 protected:
  void SetUp() override {
    LocalFnTest::SetUp();
    g_completeRuns = 0;
    g_completeId = -1;
    g_fooRuns = 0;
    complete = CQevRegistry::LoadQevFuncLocal(&CountCompletion, "test.cb.Complete", VarID_bool, nullptr);
    foo = CQevRegistry::LoadQevFuncLocal(&CountFoo, "test.cb.Foo", VarID_bool, nullptr);
    ASSERT_TRUE(complete && foo);
  }
  void TearDown() override {
    group->WaitForWorker(-1);
    UnregisterCalcStep(kJobGenAM);
    LocalFnTest::TearDown();
  }
  void AddCallback(const char* name, const CVar* func) {
    CArgs args;
    args.Str("CallbackName", name).Handle("hCallbackFunc", func);
    auto rval = MakeRval(VarID_bool);
    ASSERT_TRUE(Call("calcman.AddCallback", rval.get(), args));
    ASSERT_TRUE(Flag(*rval));
  }
  CVar* complete = nullptr;
  CVar* foo = nullptr;
};

// Added twice, it runs twice after the job, with the job's code; a handle
// that is no function is reported and skipped; "OnFoo" never runs.
TEST_F(LocalCalcmanJobTest, CompletionCallbacksByName) {
  CVar text;
  text.Create(VarID_string, "NotAFunction");
  AddCallback("OnComplete", complete);
  AddCallback("OnComplete", &text);
  AddCallback("OnComplete", complete);
  AddCallback("OnFoo", foo);
  ASSERT_TRUE(RegisterCalcStep(kJobGenAM, [](CMapGroup&) { return true; }));
  ASSERT_TRUE(group->RunThreadCalc(kJobGenAM));
  ASSERT_TRUE(group->WaitForWorker(30000));
  EXPECT_EQ(g_completeRuns.load(), 2);
  EXPECT_EQ(g_completeId.load(), kJobGenAM);
  EXPECT_EQ(g_fooRuns.load(), 0);
  EXPECT_EQ(rec.CountErrors("CMapGroup::NotifyCalcFinished error:\r\n - cannot callback func var data"), 1);
}

// Busy and Abort from another thread while the job runs; a script is
// refused meanwhile; the abort callbacks run with the job's code.
TEST_F(LocalCalcmanJobTest, AbortWhileBusy) {
  AddCallback("OnAbort", complete);
  std::promise<void> started;
  std::atomic<bool> stopped{false};
  ASSERT_TRUE(RegisterCalcStep(kJobGenAM, [&](CMapGroup& g) {
    started.set_value();
    for (int64_t i = 0; g.SetCalcProgress(i, 1000000); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped = true;
    return false;
  }));
  ASSERT_TRUE(group->RunThreadCalc(kJobGenAM));
  started.get_future().wait();

  auto busy = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("calcman.IsBusy", busy.get(), nullptr));
  EXPECT_TRUE(Flag(*busy));
  CArgs script;
  script.Str("ScriptStr", "view.Refresh");
  auto ran = MakeRval(VarID_bool);
  EXPECT_FALSE(Call("calcman.RunCalcScript", ran.get(), script));
  EXPECT_TRUE(rec.HasError("qevfunc_calcman_RunCalcScript error:\r\n - CMapGroup::RunCalcScript failed"));

  auto none = MakeRval(VarID_void);
  ASSERT_TRUE(Call("calcman.Abort", none.get(), nullptr));
  ASSERT_TRUE(group->WaitForWorker(30000));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(g_completeId.load(), kJobGenAM);
  ASSERT_TRUE(Call("calcman.IsBusy", busy.get(), nullptr));
  EXPECT_FALSE(Flag(*busy));
}

}  // namespace
}  // namespace vorn
