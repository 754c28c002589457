// The render loop's pause protocol between the UI thread drawing frames and
// other threads pausing it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugins/Vistrel/VistrelPause.h"

using namespace std::chrono_literals;
using vorn::vistrel::CvPauseGate;
using EResult = CvPauseGate::EResult;

namespace {

// Spins until the gate counts n threads waiting in SetPause. Without it the test could end the
// frame before a pauser has arrived, and the wait would go untested.
void WaitForWaiters(const CvPauseGate& gate, int n) {
  while (gate.Waiters() < n) std::this_thread::yield();
}

}  // namespace

// Each SetPause(true) adds a level and each accepted release takes one off, so two pauses and one
// release leave level 1, which still pauses.
TEST(PauseGate, PausesNestAndAnExtraReleaseIsRefused) {
  CvPauseGate gate;
  EXPECT_EQ(gate.SetPause(true), EResult::kOk);
  EXPECT_EQ(gate.SetPause(true), EResult::kOk);
  EXPECT_EQ(gate.SetPause(false), EResult::kOk);
  EXPECT_TRUE(gate.IsPaused());
  EXPECT_EQ(gate.SetPause(false), EResult::kOk);
  EXPECT_FALSE(gate.IsPaused());
  // A release without a pause leaves the level at 0, so the next pause holds.
  EXPECT_EQ(gate.SetPause(false), EResult::kNotPaused);
  EXPECT_EQ(gate.Level(), 0);
  EXPECT_EQ(gate.SetPause(true), EResult::kOk);
  EXPECT_TRUE(gate.IsPaused());
}

TEST(PauseGate, APauseFromAnotherThreadReturnsAfterTheFrameOneLevelUp) {
  CvPauseGate gate;
  ASSERT_TRUE(gate.BeginFrame());
  std::atomic<bool> returned{false};
  // Starts as a value the test does not expect, so a result that was never written fails.
  EResult result = EResult::kTimedOut;
  std::thread pauser([&] {
    result = gate.SetPause(true);
    returned = true;
  });
  WaitForWaiters(gate, 1);
  // The flag is set only after SetPause comes back, so false here means the open frame still holds
  // the pauser.
  EXPECT_FALSE(returned);
  EXPECT_TRUE(gate.EndFrame());
  pauser.join();
  // The join orders the thread's plain write of result before this read.
  EXPECT_EQ(result, EResult::kOk);
  EXPECT_EQ(gate.Level(), 1);
  EXPECT_FALSE(gate.FrameInProgress());
  // The pauser's release resumes the loop.
  EXPECT_EQ(gate.SetPause(false), EResult::kOk);
  EXPECT_FALSE(gate.IsPaused());
}

TEST(PauseGate, TwoWaitersAddTwoLevels) {
  CvPauseGate gate;
  ASSERT_TRUE(gate.BeginFrame());
  std::thread a([&] { gate.SetPause(true); });
  std::thread b([&] { gate.SetPause(true); });
  WaitForWaiters(gate, 2);
  gate.EndFrame();
  a.join();
  b.join();
  // Each waiter gets its own level when the frame ends, so one release leaves 1 and the loop stays
  // paused.
  EXPECT_EQ(gate.Level(), 2);
  gate.SetPause(false);
  EXPECT_TRUE(gate.IsPaused());
}

TEST(PauseGate, ThePausingFramesOwnThreadOnlyRequests) {
  CvPauseGate gate;
  ASSERT_TRUE(gate.BeginFrame());
  // An ordered frame passes a pause but not a frame that is still open.
  EXPECT_FALSE(gate.BeginFrame(true));
  // Waiting here would wait for itself.
  EXPECT_EQ(gate.SetPause(true), EResult::kOk);
  EXPECT_EQ(gate.Level(), 1);  // the frame's own level
  EXPECT_TRUE(gate.EndFrame());
  // The frame's level goes and the requested one comes: 1 - 1 + 1 = 1.
  EXPECT_EQ(gate.Level(), 1);
}

TEST(PauseGate, AFrameThatDoesNotEndTimesTheWaitOutAndLeavesNoLevel) {
  CvPauseGate gate(30ms);
  ASSERT_TRUE(gate.BeginFrame());
  EResult result = EResult::kOk;
  std::thread pauser([&] { result = gate.SetPause(true); });
  // Joined before EndFrame, so the frame is open for the whole 30 ms and only the timeout can end
  // the wait.
  pauser.join();
  EXPECT_EQ(result, EResult::kTimedOut);
  // False means no pause is left to apply: the waiter that gave up withdrew its request.
  EXPECT_FALSE(gate.EndFrame());
  EXPECT_EQ(gate.Level(), 0);
}

TEST(PauseGate, TheLoopDrawsNoFrameWhilePausedButAnOrderedFrameDoes) {
  CvPauseGate gate;
  gate.SetPause(true);
  EXPECT_FALSE(gate.BeginFrame());
  ASSERT_TRUE(gate.BeginFrame(true));
  // One level from the pause and one from the ordered frame; ending the frame takes back only its
  // own.
  EXPECT_EQ(gate.Level(), 2);
  gate.EndFrame();
  EXPECT_EQ(gate.Level(), 1);
}

TEST(PauseGate, AFailureInAFramePausesAtItsEnd) {
  CvPauseGate gate;
  ASSERT_TRUE(gate.BeginFrame());
  gate.RequestPause();
  // Requests within one frame do not add up: two of them give one level.
  gate.RequestPause();
  EXPECT_TRUE(gate.EndFrame());
  EXPECT_EQ(gate.Level(), 1);
}

TEST(PauseGate, AMenuOpenedAndClosedResumes) {
  CvPauseGate gate;
  gate.MenuEnter();
  EXPECT_TRUE(gate.IsPaused());
  EXPECT_TRUE(gate.MenuLeave());
  EXPECT_FALSE(gate.IsPaused());
  // A pause taken inside the menu keeps the menu's level: the menu's flag is
  // gone and its release is skipped.
  gate.MenuEnter();
  gate.SetPause(true);
  EXPECT_FALSE(gate.MenuLeave());
  // The menu's level and the pause's, since MenuLeave returned false and released nothing.
  EXPECT_EQ(gate.Level(), 2);
}

TEST(PauseGate, PausersOnManyThreadsAgainstALoopEndBalanced) {
  CvPauseGate gate;
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread loop([&] {
    while (!stop) {
      if (gate.BeginFrame()) {
        ++frames;
        gate.EndFrame();
      }
    }
  });
  std::vector<std::thread> pausers;
  for (int t = 0; t < 4; ++t)
    pausers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // A failed ASSERT leaves only this lambda, so the joins below still run.
        ASSERT_EQ(gate.SetPause(true), EResult::kOk);
        // Other pausers may release meanwhile, but this thread's own level keeps the count at 1 or
        // more, so the loop cannot start a frame here.
        EXPECT_TRUE(gate.IsPaused());
        EXPECT_FALSE(gate.FrameInProgress());
        ASSERT_EQ(gate.SetPause(false), EResult::kOk);
      }
    });
  for (auto& p : pausers) p.join();
  // Set only after the pausers are joined, so the loop competes with them for all 800 pauses.
  stop = true;
  loop.join();
  EXPECT_EQ(gate.Level(), 0);
}
