#pragma once
// CvPauseGate: the render loop's pause level, the pause requests that wait
// for a frame in progress, and the frame-in-progress flag, under one mutex.
// The loop draws only at level 0; every operation that touches the maps or
// the scene raises the level first and lowers it after, so pauses nest.
//
// A pause asked from another thread while a frame is drawn waits (bounded)
// for the frame to end; the frame adds one level per waiter as it ends, so
// the caller returns with the loop paused. A pause asked by the frame's own
// thread during the frame is only a request: waiting there would wait for
// itself.
//
// Threads: any thread may call any member; no Qt.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorn::vistrel {

class CvPauseGate {
 public:
  enum class EResult { kOk, kNotPaused, kTimedOut };

  explicit CvPauseGate(std::chrono::milliseconds wait = std::chrono::seconds(10)) : m_wait(wait) {}

  // pause true: one level up (after the frame in progress, when there is
  // one); false: one level down. kNotPaused: a release without a pause,
  // ignored (the level never falls below 0). kTimedOut: the frame did not
  // end within the bound; the request is withdrawn.
  EResult SetPause(bool pause);
  // Raises the level for a frame and marks it in progress; false (nothing
  // changed) when a frame is in progress already, or when paused unless
  // evenIfPaused (a frame drawn on a script's order under its own pause).
  // The test and the mark are one step, so no pauser slips in between.
  bool BeginFrame(bool evenIfPaused = false);
  // Ends the frame: applies the requests, drops the frame's level, wakes the
  // waiters. True when a request paused the loop.
  bool EndFrame();
  // A pause at the end of the frame in progress (a failure in the frame), or
  // right away when none is in progress.
  void RequestPause();

  // The menu's pause: released when the menu closes, unless another
  // SetPause came in between and cleared the flag.
  void MenuEnter();
  bool MenuLeave();

  bool IsPaused() const;
  int Level() const;
  bool FrameInProgress() const;
  // Threads waiting for the frame in progress to end.
  int Waiters() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_frameEnded;
  std::chrono::milliseconds m_wait;
  int m_level = 0;
  int m_waiters = 0;         // other threads waiting for the frame to end
  bool m_request = false;    // the frame's own thread asked for a pause
  bool m_inFrame = false;
  bool m_menuPaused = false;
  unsigned long m_frameSerial = 0;
  std::thread::id m_frameThread;
};

}  // namespace vorn::vistrel
