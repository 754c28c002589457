// Job 2002: script texts queued on "CalcScripts" and run on the calculation
// thread through the script plug-in's registered "Quenta.RunScript".
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "project/ProjectFixture.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// A stand-in for the script plug-in: records the texts it is given and
// answers with g_scriptResult.
std::mutex g_scriptLock;
// Guarded by g_scriptLock, because the stub appends from the calculation thread while the test
// thread reads through Scripts().
std::vector<std::string> g_scripts;
std::atomic<bool> g_scriptResult{true};
std::atomic<bool> g_onCalcThread{false};
// A call with null arguments, arguments that are not a list, or no "ScriptStr" item returns false
// before anything is recorded. An entry in g_scripts therefore means that the caller passed a
// well-formed list.
bool ScriptStub(CVar*, CVar* args) {
  std::string text;
  CVarList* list = args ? args->As<CVarList>() : nullptr;
  if (!list || !list->GetValueA("ScriptStr", text)) return false;
  // An absent item reads as false, so the flag turns true only when the caller passes
  // "OnCalcThread" as true.
  g_onCalcThread = list->ValueOr<bool>("OnCalcThread", false);
  std::lock_guard lock(g_scriptLock);
  g_scripts.push_back(text);
  return g_scriptResult.load();
}

class CalcScriptTest : public ProjectTest {
 protected:
  // The recorder globals outlive a fixture object, so the texts and the answer are put back before
  // a test body runs. The stub is not registered here; a test that wants the plug-in calls
  // RegisterScriptStub itself.
  void SetUp() override {
    ProjectTest::SetUp();
    std::lock_guard lock(g_scriptLock);
    g_scripts.clear();
    g_scriptResult = true;
  }
  void RegisterScriptStub() {
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&ScriptStub, "Quenta.RunScript", VarID_bool, nullptr), nullptr);
  }
  // Returns a copy made under the lock, so a test can compare it without holding the lock.
  std::vector<std::string> Scripts() {
    std::lock_guard lock(g_scriptLock);
    return g_scripts;
  }
  // Items on "CalcScripts"; -1 when the stack does not exist.
  int QueuedScripts() {
    // Starting at -1 keeps "stack was never created" apart from 0, "stack exists but is empty".
    // Tests that accept either one check for <= 0.
    int count = -1;
    WithSettingsTree([&](CVarList& tree) {
      if (auto* stack = tree.FindData<CVarList>("CalcScripts")) count = stack->GetCount();
    });
    return count;
  }
  // Creates the stack when it is missing and hands it to add, which need not push anything:
  // callers also use it to create an empty stack or to clear one. The result is carried out in ok
  // so that the assertion runs after the tree access has ended.
  void PushStackItem(const std::function<bool(CVarList&)>& add) {
    bool ok = false;
    WithSettingsTree([&](CVarList& tree) {
      CVarList* stack = nullptr;
      ok = tree.GetOrCreateDataEx(VarID_varlist, "CalcScripts", &stack) && stack && add(*stack);
    });
    ASSERT_TRUE(ok);
  }
};

TEST_F(CalcScriptTest, TwoScriptsRunInTurnAndLeaveTheStackEmpty) {
  RegisterScriptStub();
  ASSERT_TRUE(group->RunCalcScript("first()"));
  // The wait between the two starts is needed, since a start beside a running job is refused and
  // queues nothing.
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(group->RunCalcScript("second()"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"first()", "second()"}));
  EXPECT_TRUE(g_onCalcThread.load());  // the plug-in's loops answer to the job
  // Zero rather than -1: taking the last text empties the stack but does not remove it.
  EXPECT_EQ(QueuedScripts(), 0);
  EXPECT_TRUE(rec.HasLog("Beginning calc thread (code = 2002)"));
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_TRUE(view.Shown().empty());
}

TEST_F(CalcScriptTest, BadTextsAreRefusedWithoutQueueingOrStarting) {
  RegisterScriptStub();
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {nullptr, "CMapGroup::RunCalcScript error:\r\n - invalid script string"},
      {"", "CMapGroup::RunCalcScript error:\r\n - zero-length script string"},
  };
  for (const Case& c : cases) {
    // A recorder of its own for each case makes Errors() hold that case's message alone, so the
    // whole-list comparison also catches an extra report.
    CReportRecorder local;
    EXPECT_FALSE(group->RunCalcScript(c.text));
    EXPECT_EQ(local.Errors(), Msgs{c.error});
    EXPECT_FALSE(group->IsBusy());
    EXPECT_FALSE(group->IsWorkerAlive());
  }
  // -1 shows that the refusal came before the stack was even created.
  EXPECT_EQ(QueuedScripts(), -1);
  EXPECT_TRUE(Scripts().empty());
}

TEST_F(CalcScriptTest, RefusedWhileBusyAndQueuesNothing) {
  RegisterScriptStub();
  std::atomic<bool> release{false};
  // Holds the worker inside job 2 until release is set, so the script start below meets a busy
  // project.
  Step(kJobGenHF, [&](CMapGroup&) {
    WaitFor([&] { return release.load(); });
    return true;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  EXPECT_FALSE(group->RunCalcScript("late()"));
  EXPECT_EQ(rec.Notes(), Msgs{"Calculation aborted: Thread already in use (code = 2)"});
  EXPECT_EQ(group->GetCalcID(), kJobGenHF);
  release = true;
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Scripts().empty());
  EXPECT_LE(QueuedScripts(), 0);
}

// After an abort the project is idle while the old worker still runs; the
// start is refused then, and the text must not stay queued for a later job.
TEST_F(CalcScriptTest, RefusedStartBesideAnAbortedWorkerLeavesNothingQueued) {
  RegisterScriptStub();
  std::atomic<bool> running{false}, release{false};
  Step(kJobGenHF, [&](CMapGroup&) {
    running = true;
    WaitFor([&] { return release.load(); });
    return false;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  // The step is still waiting on release, so from here the project reads idle with a live worker.
  // The refusal below therefore depends on the worker, not on the busy state.
  group->AbortCalc();
  EXPECT_FALSE(group->IsBusy());
  EXPECT_FALSE(group->RunCalcScript("stale()"));
  EXPECT_TRUE(rec.HasNote("Calculation aborted: Thread already in use (code = 2)"));
  EXPECT_LE(QueuedScripts(), 0);
  release = true;
  ASSERT_TRUE(WaitIdle());
  // The step takes the newest entry, so a leftover "stale()" would not show up in this run; the
  // count check above is what catches it.
  ASSERT_TRUE(group->RunCalcScript("fresh()"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Scripts(), std::vector<std::string>{"fresh()"});
}

TEST_F(CalcScriptTest, WithoutTheScriptPluginTheJobFailsAndDropsItsText) {
  // The start succeeds without the plug-in because the function is looked up later, on the worker.
  // By then the text has been taken, which is why the stack ends at 0.
  ASSERT_TRUE(group->RunCalcScript("orphan()"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(
      rec.HasError("CMapGroup::RunCalcScriptThreadProc error:\r\n - Quenta.RunScript function cannot be retrieved"));
  EXPECT_EQ(QueuedScripts(), 0);
  EXPECT_FALSE(group->IsBusy());
}

// The step on the calling thread: the script's own result is the job's, and
// each impossible step gives its message.
TEST_F(CalcScriptTest, ThreadProcGivesTheScriptResult) {
  RegisterScriptStub();
  for (bool result : {true, false}) {
    g_scriptResult = result;
    // Two entries make the order visible: the step must run "newest()" and leave "older()" behind.
    PushStackItem([](CVarList& stack) {
      return stack.AddValueT<std::string>(nullptr, "older()") && stack.AddValueT<std::string>(nullptr, "newest()");
    });
    EXPECT_EQ(group->RunCalcScriptThreadProc(), result);
    EXPECT_EQ(Scripts().back(), "newest()");
    EXPECT_EQ(QueuedScripts(), 1);  // the older entry stays for its own job
    // Clears the leftover entry. Without this the second round would hold 1 + 2 entries, and after
    // one is taken the count would be 2, not 1.
    PushStackItem([](CVarList& stack) {
      stack.DeleteAll();
      return true;
    });
  }
}

// The order of the blocks matters. The first needs the stack not to exist, and PushStackItem
// creates it in the second, where it stays for the third.
TEST_F(CalcScriptTest, ThreadProcFailures) {
  RegisterScriptStub();
  const char* prefix = "CMapGroup::RunCalcScriptThreadProc error:\r\n - ";
  {
    CReportRecorder local;
    EXPECT_FALSE(group->RunCalcScriptThreadProc());
    EXPECT_EQ(local.Errors(), Msgs{std::string(prefix) + "cannot get 'CalcScripts' stack"});
  }
  {
    CReportRecorder local;
    // Adds nothing; the call is made for its side effect of creating an empty stack.
    PushStackItem([](CVarList&) { return true; });
    EXPECT_FALSE(group->RunCalcScriptThreadProc());
    EXPECT_EQ(local.Errors(), Msgs{std::string(prefix) + "cannot retrieve string from 'CalcScripts' stack"});
  }
  {
    CReportRecorder local;
    // An int where a string is expected gives the same message as an empty stack: the number is
    // not converted to text.
    PushStackItem([](CVarList& stack) { return stack.AddValueT<int32_t>(nullptr, 7); });
    EXPECT_FALSE(group->RunCalcScriptThreadProc());
    EXPECT_EQ(local.Errors(), Msgs{std::string(prefix) + "cannot retrieve string from 'CalcScripts' stack"});
  }
  EXPECT_TRUE(Scripts().empty());
}

}  // namespace
}  // namespace vorn
