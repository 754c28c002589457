// Job 2001: an operation block queued by Project.proj_RunThreadOp runs on
// the calculation thread after its program's main has returned. The block
// here waits at a gate, so that the test can act while it is queued or
// running: a second queue is refused, and a program deleted meanwhile is
// held until the job is over.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QuillFixture.h"
#include "extensions/quill/QuillUnits.h"

namespace vorn {
namespace {

// A one-way gate: Wait returns once Open was called (any number of times).
class CGate {
 public:
  void Open() {
    std::lock_guard lock(m_lock);
    m_open = true;
    m_cv.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m_lock);
    m_cv.wait(lock, [this] { return m_open; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_open = false;
};

// What the test built-in Test.Wait meets on the calculation thread.
struct SBlockGates {
  CGate started;  // opened by the block
  CGate release;  // opened by the test
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
};
std::atomic<SBlockGates*> g_gates{nullptr};

bool TestWait(CVar*, CVarList*, CQuillBlock*) {
  SBlockGates* gates = g_gates.load();
  if (!gates) return false;
  ++gates->runs;
  gates->started.Open();
  gates->release.Wait();
  gates->finished = true;
  return true;
}

class QuillThreadOpTest : public QuillTest {
 protected:
  void SetUp() override {
    QuillTest::SetUp();
    RegisterQuillTable({{"Test.Wait", TestWait, VarID_void, {}}});
    g_gates = &gates;
    rec.Clear();
  }
  void TearDown() override {
    gates.release.Open();  // never leave a worker waiting
    ui.gate = nullptr;
    QuillTest::TearDown();
    g_gates = nullptr;
  }

  // The seam-fix command's shape: main queues the block "threadop", which
  // waits at the gate and then reports the program's global "g".
  void BuildThreadOpProgram(const char* name, const char* global = "still here") {
    CQuillBlock* main = NewProgram(name);
    ASSERT_NE(main, nullptr);
    Var<std::string>(program->GetGlobals(), "g", global);
    CQuillBlock* threadop = Block("threadop");
    Call(threadop, "Test.Wait");
    Set<std::string>(Nest(Call(threadop, "Core.AppError"), 0, "Core.GetVar"), "VarName", "g");
    Set<TypePtr>(Call(main, "Project.proj_RunThreadOp"), "pThreadBlock", TypePtr{threadop, VarID_QuillBlock});
  }
  std::vector<std::string> ThreadOpsNames() {
    std::vector<std::string> names;
    CSettingsTree::CLock lock(fx.Settings());
    if (CVarList* stack = fx.Settings().AppVarList.FindData<CVarList>("ThreadOps"))
      for (CVar* item : *stack) names.push_back(item->GetName());
    return names;
  }
  void AddEntry(const char* name) {
    CSettingsTree::CLock lock(fx.Settings());
    void* data = nullptr;
    ASSERT_TRUE(
        fx.Settings().AppVarList.CreateDataEx(VarID_varlist, (std::string("ThreadOps.") + name).c_str(), &data));
  }

  SBlockGates gates;
};

using Names = std::vector<std::string>;

TEST_F(QuillThreadOpTest, TheBlockRunsOnTheCalculationThreadAfterMainReturned) {
  BuildThreadOpProgram("SeamFix");
  EXPECT_TRUE(engine.ExecuteProgram("SeamFix", false));
  // main has returned while the block still waits on the worker.
  gates.started.Wait();
  EXPECT_FALSE(gates.finished);
  EXPECT_EQ(group->GetCalcID(), 2001);
  EXPECT_EQ(ThreadOpsNames(), Names{"0"});
  gates.release.Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(gates.runs, 1);
  EXPECT_TRUE(gates.finished);
  EXPECT_TRUE(rec.HasError("still here"));
  EXPECT_EQ(ThreadOpsNames(), Names{});
  EXPECT_TRUE(engine.GetProgram("SeamFix", nullptr));  // kept: run without delete-after
}

TEST_F(QuillThreadOpTest, TheNewEntryIsOneAboveTheHighest) {
  AddEntry("0");
  AddEntry("3");
  BuildThreadOpProgram("SeamFix");
  EXPECT_TRUE(engine.ExecuteProgram("SeamFix", true));
  gates.started.Wait();
  EXPECT_EQ(ThreadOpsNames(), (Names{"0", "3", "4"}));
  gates.release.Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ThreadOpsNames(), (Names{"0", "3"}));
  EXPECT_EQ(engine.GetSetAsideCount(), 0);
}

TEST_F(QuillThreadOpTest, NothingIsQueuedWhileJob2001Runs) {
  BuildThreadOpProgram("First");
  EXPECT_TRUE(engine.ExecuteProgram("First", false));
  gates.started.Wait();
  BuildThreadOpProgram("Second");
  // The bridge succeeds; the project refuses with its notice.
  EXPECT_TRUE(engine.ExecuteProgram("Second", true));
  EXPECT_TRUE(rec.HasNote("Calculation aborted: Thread already in use (code = 2001)"));
  EXPECT_EQ(ThreadOpsNames(), Names{"0"});
  gates.release.Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(gates.runs, 1);
  EXPECT_EQ(ThreadOpsNames(), Names{});
}

// Repeating the command while its block still runs: the old program is
// set aside (its name free at once) and freed after the job.
TEST_F(QuillThreadOpTest, DeletingAndRebuildingWhileTheBlockWaits) {
  BuildThreadOpProgram("SeamFix", "old program's global");
  EXPECT_TRUE(engine.ExecuteProgram("SeamFix", false));
  gates.started.Wait();

  EXPECT_TRUE(engine.DeleteProgram("SeamFix"));
  EXPECT_EQ(engine.GetSetAsideCount(), 1);
  EXPECT_FALSE(engine.GetProgram("SeamFix", nullptr));
  BuildThreadOpProgram("SeamFix", "new program's global");
  EXPECT_TRUE(engine.ExecuteProgram("SeamFix", true));  // refused to queue, then deleted at once
  EXPECT_TRUE(rec.HasNote("Calculation aborted: Thread already in use (code = 2001)"));
  EXPECT_EQ(engine.GetSetAsideCount(), 1);

  gates.release.Open();
  ASSERT_TRUE(WaitIdle());
  // The old block ran to its end inside its old program.
  EXPECT_TRUE(rec.HasError("old program's global"));
  EXPECT_FALSE(rec.HasError("new program's global"));
  EXPECT_EQ(engine.GetSetAsideCount(), 0);
  EXPECT_EQ(ThreadOpsNames(), Names{});
}

// Without a view the job is dropped unrun: its entry goes, and the program
// deleted meanwhile is freed.
TEST_F(QuillThreadOpTest, ADroppedJobFreesWhatItHeld) {
  CGate atViewQuestion, answer;
  const std::thread::id testThread = std::this_thread::get_id();
  ui.gate = [&] {
    if (std::this_thread::get_id() == testThread) return;
    atViewQuestion.Open();
    answer.Wait();
  };
  ui.viewOn = false;
  BuildThreadOpProgram("SeamFix");
  EXPECT_TRUE(engine.ExecuteProgram("SeamFix", true));
  atViewQuestion.Wait();
  EXPECT_EQ(engine.GetSetAsideCount(), 1);
  EXPECT_EQ(ThreadOpsNames(), Names{"0"});
  answer.Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(gates.runs, 0);
  EXPECT_EQ(engine.GetSetAsideCount(), 0);
  EXPECT_EQ(ThreadOpsNames(), Names{});
  ui.viewOn = true;
}

TEST_F(QuillThreadOpTest, BeginThreadOpChecksThePair) {
  CQuillBlock block;
  const TypePtr wrongType{&block, VarID_map};
  const TypePtr nullBlock{nullptr, VarID_QuillBlock};
  EXPECT_FALSE(group->BeginThreadOp(nullptr));
  EXPECT_FALSE(group->BeginThreadOp(&wrongType));
  EXPECT_FALSE(group->BeginThreadOp(&nullBlock));
  EXPECT_EQ(rec.Errors(), Msgs({"CMapGroup::BeginThreadOp error:\r\n - invalid handle to block TypePtr",
                                "CMapGroup::BeginThreadOp error:\r\n - invalid handle type for pBlock",
                                "CMapGroup::BeginThreadOp error:\r\n - invalid data handle in pBlock"}));
  EXPECT_FALSE(group->IsBusy());
  EXPECT_EQ(ThreadOpsNames(), Names{});
}

}  // namespace
}  // namespace vorn
