/*
 * Maps a small priority scale onto Linux nice values, which are kept per thread and counted here
 * from the process's own nice value. Setting adds an offset to that base and reading subtracts the
 * base again; a started thread sets its own priority before its work.
 */
#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

namespace {
// Nice offset per priority step below normal; idle takes the lowest nice.
int NiceOffset(int priority) {
  if (priority >= 0) return 0;
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  // -1 gives 5 and -2 gives 10; the caller caps the sum at 19.
  return -priority * 5;
}

pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

int ProcessNice() {
  // -1 is a valid nice value, so only errno tells a failure, and it must be cleared first.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return errno ? 0 : nice;
}
}  // namespace

bool SetCurrentThreadPriority(int priority) {
  if (priority > 0) return true;
  int target = ProcessNice() + NiceOffset(priority);
  if (target > 19) target = 19;
  errno = 0;
  int current = getpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()));
  if (errno == 0 && current > target) return true;  // lowering back needs privileges
  return setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), target) == 0;
}

int GetCurrentThreadPriority() {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()));
  if (errno) return THREAD_PRIORITY_NORMAL;
  int offset = nice - ProcessNice();
  if (offset <= 0) return THREAD_PRIORITY_NORMAL;
  if (offset >= 19) return THREAD_PRIORITY_IDLE;
  // Rounds up to a whole step: offset 5 gives -9 / 5 = -1, offset 6 gives -10 / 5 = -2.
  return -(offset + 4) / 5;
}

std::thread StartThread(std::function<void()> fn, int priority) {
  return std::thread([fn = std::move(fn), priority]() {
    SetCurrentThreadPriority(priority);
    fn();
  });
}

}  // namespace vorn
