/*
 * Exercises calls to registered functions from several threads at once. In the fixture's tests,
 * CallFunctionThreaded hands a call to a worker and WaitForThreadedCalls must return before the
 * results, logs and counters are final; the workers report back through two atomics that SetUp
 * resets. The RegistryThreads tests run their own reader loops against a writer on the test
 * thread, with latches that make the two overlap. Those loops capture the test's locals by
 * reference, so the stop flag is set and the readers are joined before the locals go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "platform/Thread.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

std::atomic<int> g_calls{0};
// Starts at a value other than the priority the test asks for, so a callback that never ran cannot
// pass for one that ran correctly.
std::atomic<int> g_seenPriority{99};

// Reads the priority inside the call, so it is that of the worker and not of the thread that
// asked. rval is used without a null check: a threaded call given no result variable still arrives
// here with one the worker supplies.
bool CountCall(CVar* rval, CVar* args) {
  g_seenPriority = GetCurrentThreadPriority();
  ++g_calls;
  return rval->Set(true);
}
bool ThrowInThread(CVar*, CVar*) { throw std::runtime_error("worker boom"); }

class ThreadedCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = 0;
    g_seenPriority = 99;
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&CountCall, "test.Count", VarID_bool, nullptr), nullptr);
    // The registry's own object is looked up here, so the tests only borrow func and must not
    // delete it.
    ASSERT_TRUE(CQevRegistry::GetQevFunc("test.Count", &func));
  }
  // Runs before fx and rec are destroyed, also after a failed ASSERT, so no worker outlives the
  // host. Locals of the test body are already gone by then, so a test that lends a worker its own
  // variables has to wait in its body too.
  void TearDown() override { WaitForThreadedCalls(); }
  CHeadlessHost fx;
  CReportRecorder rec;
  CQevFunc* func = nullptr;
};

TEST_F(ThreadedCallTest, RunsOnAWorkerAtThePriorityGiven) {
  CVar rval;
  rval.Create(VarID_bool, "r");
  EXPECT_TRUE(func->CallFunctionThreaded(nullptr, &rval, false, THREAD_PRIORITY_BELOW_NORMAL));
  // One call was started, so 1 is expected whether or not the worker has already finished. The
  // wait also has to come before the reads of rval below, which the worker writes.
  EXPECT_EQ(WaitForThreadedCalls(), 1);
  EXPECT_EQ(g_calls.load(), 1);
  EXPECT_EQ(g_seenPriority.load(), THREAD_PRIORITY_BELOW_NORMAL);
  bool value = false;
  EXPECT_TRUE(rval.Get(value));
  EXPECT_TRUE(value);
}

TEST_F(ThreadedCallTest, DeletesAFreeArgListAndTakesAListedOneOutOfItsList) {
  auto* freeArgs = new CVar();  // the worker deletes it (ASan reports a leak otherwise)
  freeArgs->Create(VarID_varlist, "args");
  CVar holder;
  holder.Create(VarID_varlist, "Stack");
  CVar* listed = nullptr;
  // listed points to the entry inside holder, not to a separate variable, so holder still owns it
  // until the worker takes it out.
  ASSERT_TRUE(holder.As<CVarList>()->Create(VarID_varlist, "7", &listed));
  // Two workers may write at the same time, so each call gets a result variable of its own.
  CVar rval1, rval2;
  rval1.Create(VarID_bool, "r");
  rval2.Create(VarID_bool, "r");
  // Passing true hands the arguments over to the worker. From here on the test must not touch
  // freeArgs or listed again.
  func->CallFunctionThreaded(freeArgs, &rval1, true, THREAD_PRIORITY_NORMAL);
  func->CallFunctionThreaded(listed, &rval2, true, THREAD_PRIORITY_NORMAL);
  WaitForThreadedCalls();
  EXPECT_EQ(g_calls.load(), 2);
  // The test itself removes nothing from holder, so a count of 0 shows that the worker unlinked
  // the entry and left no dangling one behind.
  EXPECT_EQ(holder.As<CVarList>()->GetCount(), 0);
}

// The first question comes from the function call itself. No raises the exception again, it
// reaches the thread's boundary, and that asks the second question; Yes there ignores it, hence
// two queries but a single "ignored" log line.
TEST_F(ThreadedCallTest, ThrowingCallAsksTwiceWhenTheFirstAnswerIsNo) {
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&ThrowInThread, "test.Throw", VarID_bool, nullptr), nullptr);
  CQevFunc* thrower = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("test.Throw", &thrower));
  // Answers are used up in the order queued, and have to be there before the call starts because
  // the worker may ask at once.
  rec.QueueAnswer(IDNO);
  rec.QueueAnswer(IDYES);
  CVar rval;
  rval.Create(VarID_bool, "r");
  thrower->CallFunctionThreaded(nullptr, &rval, false, THREAD_PRIORITY_NORMAL);
  WaitForThreadedCalls();
  auto queries = rec.Queries();
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_NE(queries[0].find("has failed with an exception. You may"), std::string::npos);
  EXPECT_NE(queries[1].find("has failed with an exception in a threaded call."), std::string::npos);
  EXPECT_EQ(rec.CountLogs("Exception ignored by user"), 1);
}

// "No = exit" twice: the thread's boundary asks for the orderly exit and
// the exception ends there; the process lives.
TEST_F(ThreadedCallTest, ThrowingCallAnsweredNoTwiceRequestsTheOrderlyExit) {
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&ThrowInThread, "test.Throw", VarID_bool, nullptr), nullptr);
  CQevFunc* thrower = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("test.Throw", &thrower));
  rec.QueueAnswer(IDNO);
  rec.QueueAnswer(IDNO);
  // Only the difference is checked, so requests counted before this test do not matter.
  const int before = GetForceShutdownRequests();
  thrower->CallFunctionThreaded(nullptr, nullptr, false, THREAD_PRIORITY_NORMAL);
  WaitForThreadedCalls();
  EXPECT_EQ(rec.Queries().size(), 2u);
  EXPECT_EQ(GetForceShutdownRequests(), before + 1);
  EXPECT_TRUE(rec.HasLog("QevFunc::QevfuncThreadProc - exit requested by user"));
  EXPECT_EQ(rec.CountLogs("Exception ignored by user"), 0);
}

TEST_F(ThreadedCallTest, ManyCallsEachWithItsOwnResult) {
  constexpr int kCalls = 16;
  // Sized once and never resized, because the workers hold pointers to the elements until the wait
  // below returns.
  std::vector<CVar> results(kCalls);
  for (auto& r : results) r.Create(VarID_bool, "r");
  for (auto& r : results) func->CallFunctionThreaded(nullptr, &r, false, THREAD_PRIORITY_NORMAL);
  WaitForThreadedCalls();
  EXPECT_EQ(g_calls.load(), kCalls);
  EXPECT_EQ(GetRunningThreadedCalls(), 0);
}

// Without a result variable a worker writes one of its own: the function's
// own variable, which a direct caller may be reading, stays untouched.
TEST_F(ThreadedCallTest, WithoutAResultVariableTheOwnOneStaysUntouched) {
  CVar* own = func->GetOwnRval();
  // CountCall writes true, so a worker that used this variable by mistake would turn the false
  // into true and be noticed.
  ASSERT_TRUE(own->Set(false));
  for (int i = 0; i < 4; ++i) func->CallFunctionThreaded(nullptr, nullptr, false, THREAD_PRIORITY_NORMAL);
  // Starts as the opposite of what is expected, so the check below passes only if Get really wrote
  // to it.
  bool value = true;
  EXPECT_TRUE(own->Get(value));  // read while the workers may be running
  EXPECT_FALSE(value);
  WaitForThreadedCalls();
  EXPECT_EQ(g_calls.load(), 4);
  EXPECT_TRUE(own->Get(value));
  EXPECT_FALSE(value);
}

// Touches neither its arguments nor any shared state, so the threads below can run it side by
// side.
bool Noop(CVar*, CVar*) { return true; }

TEST(RegistryThreads, RegistrationsBesideLookupsAndCalls) {
  CHeadlessHost fx;
  std::atomic<bool> stop{false};
  std::atomic<int> found{0};
  // The writer starts only once the reader has made its first call, so that
  // the registrations run beside lookups however the threads are scheduled.
  std::latch readerStarted(1);
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Noop, "calc.Fixed", VarID_bool, nullptr), nullptr);
  std::thread reader([&] {
    CVar rval;
    rval.Create(VarID_bool, "r");
    bool first = true;
    while (!stop) {
      CQevFunc* f = nullptr;
      if (CQevRegistry::GetQevFunc("calc.Fixed", &f) && f->CallFunction(nullptr, &rval)) ++found;
      // This name is never registered: F7 goes into calc.fam7, since 7 % 10 is 7. The lookup keeps
      // missing while the list calc.fam3 appears and grows from i = 3 on.
      CQevRegistry::QevFuncExists("calc.fam3.F7");
      // Counted down on the first pass only, as a latch must not be taken below zero.
      if (first) readerStarted.count_down();
      first = false;
    }
  });
  readerStarted.wait();
  for (int i = 0; i < 200; ++i) {
    std::string name = "calc.fam" + std::to_string(i % 10) + ".F" + std::to_string(i);
    // EXPECT rather than ASSERT, because returning here would destroy a thread that is still
    // joinable, which terminates the process.
    EXPECT_NE(CQevRegistry::LoadQevFuncLocal(&Noop, name.c_str(), VarID_bool, nullptr), nullptr);
  }
  stop = true;
  reader.join();
  EXPECT_GT(found.load(), 0);
  EXPECT_TRUE(CQevRegistry::QevFuncExists("calc.fam9.F199"));
}

// Registers Noop as prefix<i>suffix for every i below count.
void RegisterNoops(const std::string& prefix, int count, const std::string& suffix = "") {
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i) + suffix;
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Noop, name.c_str(), VarID_bool, nullptr), nullptr);
  }
}

// Lookups through the name index on several threads while another thread
// deletes, renames and registers other names under the tree's lock: every
// reader finds its own functions on every pass, and never a deleted one
// after it has seen it gone.
TEST(RegistryThreads, IndexedLookupsBesideChangesUnderTheList) {
  CHeadlessHost fx;
  constexpr int kReaders = 3;
  ASSERT_NO_FATAL_FAILURE(RegisterNoops("calc.reader", kReaders, ".Fixed"));
  ASSERT_NO_FATAL_FAILURE(RegisterNoops("calc.victims.V", 50));
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::latch readersStarted(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    // r is captured by value, since the loop changes it while the threads already run.
    readers.emplace_back([&, r] {
      const std::string mine = "calc.reader" + std::to_string(r) + ".Fixed";
      CVar rval;
      rval.Create(VarID_bool, "r");
      bool first = true;
      while (!stop) {
        CQevFunc* f = nullptr;
        // f is used after the lookup has returned. That holds because the writer changes only
        // calc.victims and calc.added, never the readers' own names.
        if (!CQevRegistry::GetQevFunc(mine.c_str(), &f) || !f->CallFunction(nullptr, &rval)) ++misses;
        CQevRegistry::QevFuncExists("calc.victims.V7");
        if (first) readersStarted.count_down();
        first = false;
      }
    });
  }
  readersStarted.wait();
  CSettingsTree& tree = *GetSettingsTree();
  for (int i = 0; i < 50; ++i) {
    {
      // The list and the entries found in it are used only while the lock is held, and the list is
      // fetched anew on each round. The scope ends before the registration below.
      CSettingsTree::CLock lock(tree);
      CVarList* victims = tree.GetList("Extensions.Functions.Fennmark.calc.victims", false);
      ASSERT_NE(victims, nullptr);
      // Odd entries are deleted and even ones renamed: V7 goes at i = 7, V8 becomes R8 at i = 8.
      // After the loop the 25 renamed entries are left.
      if (i % 2) {
        victims->DeleteItemA(("V" + std::to_string(i)).c_str());
      } else if (CVar* v = victims->Find("V" + std::to_string(i))) {
        v->Rename("R" + std::to_string(i));
      }
    }
    const std::string added = "calc.added.A" + std::to_string(i);
    EXPECT_NE(CQevRegistry::LoadQevFuncLocal(&Noop, added.c_str(), VarID_bool, nullptr), nullptr);
  }
  // Removes the list with the renamed entries still in it, before stop is set, so that the readers
  // are looking up names during this deletion too.
  tree.DeleteAppVar("Extensions.Functions.Fennmark.calc.victims");
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_FALSE(CQevRegistry::QevFuncExists("calc.victims.V7"));
  EXPECT_TRUE(CQevRegistry::QevFuncExists("calc.added.A49"));
}

// Calls by name on several threads, through their own indexes, while
// another thread deletes names and registers new ones: each reader's own
// function answers on every pass, and a function registered meanwhile is
// called once the reader has found it, on every pass after.
TEST(RegistryThreads, CallsByNameBesideDeletionsAndRegistrations) {
  CHeadlessHost fx;
  constexpr int kReaders = 3;
  ASSERT_NO_FATAL_FAILURE(RegisterNoops("calc.caller", kReaders, ".Own"));
  ASSERT_NO_FATAL_FAILURE(RegisterNoops("calc.gone.G", 20));
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::latch readersStarted(kReaders);
  std::latch lateCalled(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      const std::string mine = "calc.caller" + std::to_string(r) + ".Own";
      CVar rval;
      rval.Create(VarID_bool, "r");
      bool first = true, lateSeen = false;
      while (!stop) {
        if (!CQevRegistry::CallByName(mine.c_str(), nullptr, &rval)) ++misses;
        // Once the name has been seen, its existence is not asked again: every later pass has to
        // call it, and a failure counts as a miss.
        if (lateSeen || CQevRegistry::QevFuncExists("calc.late.Added")) {
          if (!CQevRegistry::CallByName("calc.late.Added", nullptr, &rval)) ++misses;
          // lateSeen is still false on the first successful sighting only, so each reader counts
          // down once.
          if (!lateSeen) lateCalled.count_down();
          lateSeen = true;
        }
        if (first) readersStarted.count_down();
        first = false;
      }
    });
  }
  readersStarted.wait();
  CSettingsTree& tree = *GetSettingsTree();
  for (int i = 0; i < 20; ++i) {
    tree.DeleteAppVar(("Extensions.Functions.Fennmark.calc.gone.G" + std::to_string(i)).c_str());
    const std::string added = "calc.late.L" + std::to_string(i);
    EXPECT_NE(CQevRegistry::LoadQevFuncLocal(&Noop, added.c_str(), VarID_bool, nullptr), nullptr);
  }
  EXPECT_NE(CQevRegistry::LoadQevFuncLocal(&Noop, "calc.late.Added", VarID_bool, nullptr), nullptr);
  // Has to come before stop: a reader that left its loop without having called calc.late.Added
  // would never count down, and this wait would not return.
  lateCalled.wait();
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(misses.load(), 0);
}

}  // namespace
}  // namespace vorn
