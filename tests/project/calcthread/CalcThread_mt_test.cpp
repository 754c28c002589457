// The calculation thread: jobs, busy refusal, abort, completion callbacks,
// and the project going away while a job runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "platform/MsgBox.h"
#include "project/ProjectFixture.h"
#include "project/calcthread/CalcFunctions.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Completion callbacks: one that throws, one that records the job id.
std::atomic<int> g_secondCallbackId{-1};
// Counted apart from the id, so a test can tell one call from several calls with the same id.
std::atomic<int> g_secondCallbackRuns{0};
// Registered ahead of RecordingCallback, so a recorded id proves that the callback loop went on
// past the exception.
bool ThrowingCallback(CVar*, CVar*) { throw std::runtime_error("callback boom"); }
// Returns false without recording when the list or "CompletedCalcID" is missing. The globals then
// keep the values set by AddCallbacks, where -1 means "not called" and 0 is a real id, as an abort
// while idle shows.
bool RecordingCallback(CVar*, CVar* args) {
  int32_t id = -1;
  CVarList* list = args ? args->As<CVarList>() : nullptr;
  if (!list || !list->GetValueA("CompletedCalcID", id)) return false;
  g_secondCallbackId = id;
  ++g_secondCallbackRuns;
  return true;
}

class CalcThreadTest : public ProjectTest {
 protected:
  // list is the event name, "OnComplete" or "OnAbort", from which AppendCallback forms the
  // settings path. The recorder is reset before either callback is attached, and the throwing one
  // is attached first.
  void AddCallbacks(const char* list) {
    g_secondCallbackId = -1;
    g_secondCallbackRuns = 0;
    CVar* first = CQevRegistry::LoadQevFuncLocal(&ThrowingCallback, "test.cb.Throws", VarID_bool, nullptr);
    CVar* second = CQevRegistry::LoadQevFuncLocal(&RecordingCallback, "test.cb.Records", VarID_bool, nullptr);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(AppendCallback(list, first));
    ASSERT_TRUE(AppendCallback(list, second));
  }
  // What "calcman.AddCallback" leaves in the list: an unnamed hvar item.
  static bool AppendCallback(const char* list, CVar* funcVar) {
    bool ok = false;
    WithSettingsTree([&](CVarList& tree) {
      CVarList* items = nullptr;
      CVar* item = nullptr;
      // The item stores a pointer to the function's variable, not a copy of the function, so
      // SetValue is given the address of that pointer.
      ok = tree.GetOrCreateDataEx(VarID_varlist, StrFormat(kCalcCallbackListFmt, list).c_str(), &items) && items &&
           items->Create(VarID_hvar, "", &item) && item && item->SetValue(&funcVar);
    });
    return ok;
  }
};

TEST_F(CalcThreadTest, JobRunsAndShowsItsMap) {
  std::atomic<bool> ran{false};
  Step(kJobGenHF, [&](CMapGroup& g) {
    ran = true;
    // SetCalcProgress returns false once the job is aborted, so passing its result on makes the
    // step fail in that case. The 10 of 10 reported here is gone after completion, when the count
    // reads 0 again.
    return g.SetCalcProgress(10, 10);
  });
  EXPECT_TRUE(group->RunThreadCalc(kJobGenHF));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ran);
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"HF"});
  EXPECT_EQ(group->GetProgressCount(), 0);
  EXPECT_TRUE(rec.HasLog("Beginning calc thread (code = 2)"));
  EXPECT_TRUE(rec.HasLog("Calculation complete"));
}

// The window reads the stage list and the title while the worker rewrites
// them; under ThreadSanitizer this shows they are shared safely.
TEST_F(CalcThreadTest, StagesAndTitleReadWhileTheWorkerWritesThem) {
  // The two flags force an overlap. The worker does not begin its rounds until the reader has made
  // one pass, and the reader keeps going until the worker is done; otherwise 200 short rounds
  // could finish before the first read.
  std::atomic<bool> done{false}, reading{false};
  Step(kJobGenHF, [&](CMapGroup& g) {
    WaitFor([&] { return reading.load(); });
    for (int round = 0; round < 200; ++round) {
      g.ClearCalcStages();
      g.SetCalcTitle(StrFormat("Round %d", round));
      for (const char* name : {"one", "two", "three"}) g.AddCalcStage(name);
      g.AdvanceCalcStage();
      g.AdvanceCalcStage();
    }
    done = true;
    return true;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  size_t seen = 0;
  do {
    // Adding up the sizes makes the loop touch the strings it was given while the worker replaces
    // the originals.
    for (const auto& [name, finished] : group->GetCalcStages()) seen += name.size() + (finished ? 1 : 0);
    seen += group->GetCalcTitle().size();
    reading = true;
  } while (!done.load());
  ASSERT_TRUE(WaitIdle());
  // The last round leaves three stages on the list, so an empty list shows that the end of the job
  // clears them.
  EXPECT_TRUE(group->GetCalcStages().empty());
}

TEST_F(CalcThreadTest, SecondStartWhileBusyIsRefused) {
  std::atomic<bool> release{false};
  // Shared by both steps: a final value of 1 means the refused job did not run, neither at once
  // nor after the first one ended.
  std::atomic<int> runs{0};
  Step(kJobGenHF, [&](CMapGroup&) {
    ++runs;
    WaitFor([&] { return release.load(); });
    return true;
  });
  Step(kJobGenTN, [&](CMapGroup&) {
    ++runs;
    return true;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  EXPECT_FALSE(group->RunThreadCalc(kJobGenTN));
  EXPECT_EQ(group->GetCalcID(), kJobGenHF);
  auto notes = rec.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "Calculation aborted: Thread already in use (code = 2)");
  EXPECT_EQ(rec.NoteStyles()[0], static_cast<unsigned>(MB_ICONINFORMATION));
  release = true;
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(CalcThreadTest, AbortStopsTheJobAtItsNextReport) {
  std::atomic<bool> running{false};
  std::atomic<bool> sawAbort{false};
  std::atomic<bool> release{false};
  Step(kJobGenLM, [&](CMapGroup& g) {
    running = true;
    // The loop has no exit of its own. An abort does not interrupt the thread; the step learns of
    // it when SetCalcProgress returns false and must return by itself.
    for (int64_t i = 0;; ++i) {
      if (!g.SetCalcProgress(i, 1000000)) {
        sawAbort = true;
        // The job's end clears the abort; it waits until the checks of a
        // standing abort below are done.
        WaitFor([&] { return release.load(); });
        ReportError("User has aborted calculation");
        return false;
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenLM));
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  group->AbortCalc();
  EXPECT_FALSE(group->IsBusy());
  // While the abort stands, a report from this thread is refused too, and its value 5 is not
  // stored, so the count below stays 0. This relies on the step being held by release; a finished
  // worker would have cleared the flag.
  EXPECT_FALSE(group->SetCalcProgress(5, 10));
  EXPECT_EQ(group->GetProgressCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return sawAbort.load(); }));
  release = true;
  // IsBusy is already false after AbortCalc, so the end of the job is found by waiting for the
  // worker itself.
  ASSERT_TRUE(group->WaitForWorker(10000));
  EXPECT_TRUE(sawAbort);
  EXPECT_TRUE(view.Shown().empty());
  EXPECT_FALSE(group->IsAbortSet());  // the worker's completion cleared it
  EXPECT_TRUE(rec.HasLog("Aborting calculation"));
}

TEST_F(CalcThreadTest, SecondCallbackRunsAfterAThrowingFirst) {
  AddCallbacks("OnComplete");
  Step(kJobGenAM, [](CMapGroup&) { return true; });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenAM));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_secondCallbackRuns.load(), 1);
  EXPECT_EQ(g_secondCallbackId.load(), kJobGenAM);
  EXPECT_TRUE(rec.HasLog("Running OnComplete callbacks"));
  // Headless, the exception question takes its default (continue): the call
  // fails and the loop goes on.
  EXPECT_TRUE(rec.HasError("CMapGroup::NotifyCalcFinished error:\r\n - call to callback func failed"));
}

TEST_F(CalcThreadTest, CallbackExceptionRaisedAgainIsCaughtByCompletion) {
  AddCallbacks("OnComplete");
  // Queued before the start, because the question is asked on the worker while the completion
  // callbacks run. The throwing callback is first and uses up the answer; the exception then
  // reaches NotifyCalcFinished, which reports it and goes on to the recorder.
  rec.QueueAnswer(IDNO);  // "No = exit" at the call: the exception leaves the call
  Step(kJobGenAM, [](CMapGroup&) { return false; });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenAM));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(rec.HasError("CMapGroup::NotifyCalcFinished error:\r\n - exception thrown by callback"));
  EXPECT_EQ(g_secondCallbackId.load(), kJobGenAM);  // a failed step still completes
}

// AbortCalc runs the "OnAbort" callbacks before it returns, so no wait is needed. With no job
// running the id passed is 0, which differs from the -1 that AddCallbacks stored.
TEST_F(CalcThreadTest, AbortWhileIdleRunsOnAbortWithIdZero) {
  AddCallbacks("OnAbort");
  group->AbortCalc();
  EXPECT_EQ(g_secondCallbackId.load(), 0);
  EXPECT_TRUE(rec.HasError("CMapGroup::AbortCalc error:\r\n - call to callback func failed"));
}

TEST_F(CalcThreadTest, UnknownAndStepLessCodes) {
  AddCallbacks("OnComplete");
  // The start accepts a code it does not know. The worker rejects it and still goes through
  // completion, so the callback receives 5000 and the project becomes idle again.
  ASSERT_TRUE(group->RunThreadCalc(5000));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(rec.HasError("GroupThreadCtrlFn error\r\n - Invalid command ID (5000)"));
  EXPECT_EQ(g_secondCallbackId.load(), 5000);
  // Job 7 without its step, whatever this process registered before.
  struct SKeepStep {
    // The member initializer runs before the constructor body, so the step is saved before
    // UnregisterCalcStep removes it.
    CalcStepFn saved = GetCalcStep(kJobGenTX);
    SKeepStep() { UnregisterCalcStep(kJobGenTX); }
    // Runs on an early return from a failed ASSERT as well, so later tests in this process find
    // the step as it was. When nothing was registered before, nothing is put back.
    ~SKeepStep() {
      if (saved) RegisterCalcStep(kJobGenTX, saved);
    }
  } keep;
  // These codes get further than 5000 did: the message comes from CMapGroup::RunCalc instead of
  // GroupThreadCtrlFn.
  for (int32_t code : {209, 214, static_cast<int32_t>(kJobGenTX)}) {  // 7: no step registered
    rec.Clear();
    ASSERT_TRUE(group->RunThreadCalc(code));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(rec.HasError(StrFormat("CMapGroup::RunCalc error\r\n - Invalid command ID (%d)", code))) << code;
  }
  EXPECT_TRUE(view.Shown().empty());
  // Code 209 cannot be given a step either: registration refuses it.
  EXPECT_FALSE(RegisterCalcStep(209, [](CMapGroup&) { return true; }));
}

TEST_F(CalcThreadTest, WaterTableJobTurnsTheDisplayOptionsOnOnlyOnSuccess) {
  std::atomic<bool> succeed{false};
  // The step reads succeed when it runs, so one registration serves both the failing and the
  // successful job.
  Step(kJobWaterTable, [&](CMapGroup&) { return succeed.load(); });
  ASSERT_TRUE(group->RunThreadCalc(kJobWaterTable));
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(view.waterTableShown);
  succeed = true;
  ASSERT_TRUE(group->RunThreadCalc(kJobWaterTable));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(view.waterTableShown);
  // Shown() covers both runs, so a single "WM" also proves that the failed run showed no map.
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"WM"});
}

TEST_F(CalcThreadTest, ViewRedrawJob) {
  // No step is registered here; the work of this job is the view's redraw itself.
  ASSERT_TRUE(group->RunThreadCalc(kJobViewRedraw));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(view.redraws.load(), 1);
}

TEST_F(CalcThreadTest, WithoutAViewTheJobEndsAndTheProjectIsIdle) {
  // Turned off before the start. RunThreadCalc still returns true, and it is the worker that ends
  // the job without calling the step.
  view.viewOn = false;
  std::atomic<bool> ran{false};
  Step(kJobGenHF, [&](CMapGroup&) {
    ran = true;
    return true;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(ran);
  EXPECT_FALSE(group->IsBusy());
  EXPECT_TRUE(group->RunThreadCalc(kJobGenHF));  // not stuck busy
  ASSERT_TRUE(WaitIdle());
}

TEST_F(CalcThreadTest, AThrowingStepFailsTheJobOnly) {
  // The return type has to be written out: a lambda body that only throws would be deduced as void
  // and would not match a step returning bool.
  Step(kJobGenDM, [](CMapGroup&) -> bool { throw std::runtime_error("step boom"); });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenDM));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(rec.HasError("GroupThreadCtrlFn error\r\n - exception thrown by job (1)"));
  EXPECT_TRUE(view.Shown().empty());
}

// Runs in three phases: abort a job whose step is slow to return, try a new job beside it, then
// start that job once the old worker has gone. The last checks make sure that the old job's
// completion does not reset the new job's code or abort flag.
TEST_F(CalcThreadTest, NoNewJobBesideAnAbortedWorkerAndNoLateClearing) {
  std::atomic<bool> running{false};
  std::atomic<bool> finishOld{false};
  Step(kJobGenHF, [&](CMapGroup& g) {
    running = true;
    while (g.SetCalcProgress(1, 2)) std::this_thread::sleep_for(1ms);
    // Aborted, but the step takes its time to wind down.
    WaitFor([&] { return finishOld.load(); });
    return false;
  });
  std::atomic<bool> newRunning{false};
  std::atomic<bool> releaseNew{false};
  Step(kJobFloodAll, [&](CMapGroup&) {
    newRunning = true;
    WaitFor([&] { return releaseNew.load(); });
    return true;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  group->AbortCalc();
  EXPECT_FALSE(group->IsBusy());
  // The old worker is alive: the new job is refused, naming the old job.
  EXPECT_FALSE(group->RunThreadCalc(kJobFloodAll));
  EXPECT_TRUE(rec.HasNote("Calculation aborted: Thread already in use (code = 2)"));
  // Checked while finishOld is still false, so the old worker is certain to be alive and the
  // refused job had its chance to start wrongly.
  EXPECT_FALSE(newRunning);
  finishOld = true;
  // The new start must come after this wait, since it would be refused as long as the old worker
  // lives.
  ASSERT_TRUE(group->WaitForWorker(10000));
  ASSERT_TRUE(group->RunThreadCalc(kJobFloodAll));
  ASSERT_TRUE(WaitFor([&] { return newRunning.load(); }));
  EXPECT_EQ(group->GetCalcID(), kJobFloodAll);
  EXPECT_FALSE(group->IsAbortSet());
  releaseNew = true;
  ASSERT_TRUE(WaitIdle());
}

TEST_F(CalcThreadTest, FreeingTheProjectDuringAJobAbortsAndWaits) {
  std::atomic<bool> running{false};
  std::atomic<bool> ended{false};
  Step(kJobGenTX, [&](CMapGroup& g) {
    running = true;
    // Works on project state until aborted.
    while (g.SetCalcProgress(1, 2)) {
      g.SetSetting<int32_t>("TX.Counter", 1);
      g.AddCalcStage("stage");
      std::this_thread::sleep_for(1ms);
    }
    // Widens the gap between the abort and the step's last use of the project. If freeing did not
    // wait for the worker, g would be gone by the time the setting is written below.
    std::this_thread::sleep_for(50ms);
    g.SetSetting<int32_t>("TX.Counter", 2);  // still touching the project after the abort
    ended = true;
    return false;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenTX));
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  fx.FreeProjectObject();
  // Read directly after the call, with no wait in between, so it holds only if FreeProjectObject
  // returned after the step had ended.
  EXPECT_TRUE(ended);
  EXPECT_EQ(GetMapGroup(), nullptr);
  EXPECT_TRUE(rec.HasLog("Aborting calculation"));
}

TEST_F(CalcThreadTest, FreeGroupDuringAJobWaitsForTheWorker) {
  std::atomic<bool> running{false};
  std::atomic<bool> ended{false};
  Step(kJobGenTX, [&](CMapGroup& g) {
    running = true;
    while (g.SetCalcProgress(1, 2)) std::this_thread::sleep_for(1ms);
    // Keeps the step alive for a while after the abort, so ended can be true below only if
    // FreeGroup waited for it.
    std::this_thread::sleep_for(30ms);
    ended = true;
    return false;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenTX));
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  // Freeing during a job is allowed: it reports a warning, waits for the worker and still returns
  // true.
  EXPECT_TRUE(group->FreeGroup(true));
  EXPECT_TRUE(ended);
  EXPECT_TRUE(rec.HasError("CMapGroup::FreeGroup warning!\r\n - Calculation thread still active"));
}

// A message box the worker hands to the "GUI thread" while that thread
// waits for the worker: the wait pump answers it.
struct SFakeGui {
  // Guards pending and answered once the worker runs. guiThread is written before the job starts
  // and is just read after that.
  std::mutex lock;
  std::condition_variable cv;
  std::deque<std::string> pending;
  // A running total, not the number of boxes waiting; FakeGuiMessageBox compares its ticket with
  // it.
  int answered = 0;
  std::thread::id guiThread;
};
SFakeGui g_gui;

// On the GUI thread the box is answered at once, because queueing it there would make the thread
// wait for its own pump. Another thread queues its text and sleeps until FakeGuiPump has counted
// it as answered.
int FakeGuiMessageBox(const char* text, const char*, uint32_t style) {
  if (std::this_thread::get_id() == g_gui.guiThread) return GetDefaultAnswer(style);
  std::unique_lock lock(g_gui.lock);
  g_gui.pending.emplace_back(text ? text : "");
  // The ticket is the total that answered will have reached when this box is handled. With 2
  // answered and one box already waiting, the push makes pending 2 long and the ticket 4: the pump
  // raises answered to 3 for the older box and to 4 for this one.
  int myTurn = g_gui.answered + static_cast<int>(g_gui.pending.size());
  g_gui.cv.wait(lock, [&] { return g_gui.answered >= myTurn; });
  return GetDefaultAnswer(style);
}

// A box leaves pending and is added to answered under the same lock, so the sum of the two does
// not change and tickets already handed out stay valid.
void FakeGuiPump() {
  std::lock_guard lock(g_gui.lock);
  while (!g_gui.pending.empty()) {
    g_gui.pending.pop_front();
    ++g_gui.answered;
  }
  // Waiters sleep on one condition variable with different tickets, so all are woken and check
  // their own.
  g_gui.cv.notify_all();
}

TEST_F(CalcThreadTest, ShutdownWaitAnswersTheWorkersMessageBox) {
  // Must be set before the job starts, since the hook compares against it to decide whether a box
  // is queued.
  g_gui.guiThread = std::this_thread::get_id();
  g_gui.answered = 0;
  fx.Log().SetInteractive(1);
  SetMessageBoxHook(&FakeGuiMessageBox);
  // Called by the view while this thread waits for the worker, which is what lets the blocked box
  // return.
  view.pump = &FakeGuiPump;
  std::atomic<bool> running{false};
  std::atomic<bool> ended{false};
  Step(kJobGenTX, [&](CMapGroup& g) {
    running = true;
    while (g.SetCalcProgress(1, 2)) std::this_thread::sleep_for(1ms);
    // Blocks the worker until the pump runs on the test thread, and that thread is itself waiting
    // for the worker inside FreeProjectObject.
    ShowNotification("User has aborted calculation", MB_ICONINFORMATION);  // crosses to the GUI
    ended = true;
    return false;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenTX));
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  fx.FreeProjectObject();  // would deadlock without the pump
  EXPECT_TRUE(ended);
  EXPECT_GE(g_gui.answered, 1);
  // The pump, the hook and the interactive mode are put back after the worker has ended, when no
  // box can still be waiting on them.
  view.pump = nullptr;
  SetMessageBoxHook(nullptr);
  fx.Log().SetInteractive(0);
}

// An abort on another thread raises its flag, then takes the group lock
// before it clears the job code. Holding that lock, this thread starts a job
// in between: the job must end aborted or run while the project reads busy,
// and closing must end the worker.
TEST_F(CalcThreadTest, AnAbortOverlappingAStartIsNeverLost) {
  Step(kJobGenHF, [&](CMapGroup& g) {
    while (g.SetCalcProgress(0, 1)) std::this_thread::yield();
    return false;
  });
  std::thread aborter;
  {
    std::lock_guard hold(group->GetGroupLock());
    aborter = std::thread([&] { group->AbortCalc(); });
    // Fixes the order of events: the flag is up, and the aborter cannot get further until this
    // block releases the group lock. The start below therefore falls between the two halves of the
    // abort.
    EXPECT_TRUE(WaitFor([&] { return group->IsAbortSet(); }));
    EXPECT_TRUE(group->RunThreadCalc(kJobGenHF));
  }
  aborter.join();
  // The state that must not occur: a live worker with neither the job code nor the abort flag set.
  // The step would loop on, since SetCalcProgress would keep returning true, and the project would
  // look idle.
  const bool lost = group->IsWorkerAlive() && !group->IsBusy() && !group->IsAbortSet();
  EXPECT_FALSE(lost) << "the job runs while the project reads idle";
  if (lost) group->AbortCalc();  // lets the worker end, so the test does
  // Covers both permitted outcomes: an aborted worker is waited for, and a job still running is
  // aborted first.
  group->FreeGroup(true);
  EXPECT_FALSE(group->IsWorkerAlive());
  EXPECT_FALSE(group->IsBusy());
}

}  // namespace
}  // namespace vorn
