#pragma once
// Threads, priorities and locks.
//
// Priorities keep the original scale (below 0 is lower); on Linux a lower
// priority raises the thread's nice value. Raising above normal needs
// privileges a desktop program does not have, so it is ignored.
#include <functional>
#include <mutex>
#include <thread>

namespace vorn {

enum : int {
  THREAD_PRIORITY_IDLE = -15,
  THREAD_PRIORITY_LOWEST = -2,
  THREAD_PRIORITY_BELOW_NORMAL = -1,
  THREAD_PRIORITY_NORMAL = 0,
  THREAD_PRIORITY_ABOVE_NORMAL = 1,
  THREAD_PRIORITY_HIGHEST = 2,
};

// Sets the calling thread's priority; true when applied (or ignored as a raise).
bool SetCurrentThreadPriority(int priority);
// The calling thread's priority on the scale above, read back from its nice
// value relative to the process.
int GetCurrentThreadPriority();

// Starts fn on a new thread that first sets its priority.
std::thread StartThread(std::function<void()> fn, int priority = THREAD_PRIORITY_NORMAL);
inline std::thread StartBelowNormalThread(std::function<void()> fn) {
  return StartThread(std::move(fn), THREAD_PRIORITY_BELOW_NORMAL);
}

// Re-entrant lock (the original's critical section) and its guard.
using CCritSec = std::recursive_mutex;
using CCritLock = std::lock_guard<std::recursive_mutex>;

}  // namespace vorn
