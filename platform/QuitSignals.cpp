/*
 * Turns the first quit signal into a remembered number and a byte on a non-blocking pipe, so that
 * a loop can act on it outside the handler. Install makes the pipe before it sets the handlers;
 * Uninstall puts the old handlers back before it closes the pipe.
 */
#include "platform/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vorn {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

volatile sig_atomic_t g_caught = 0;
volatile sig_atomic_t g_writeFd = -1;
int g_readFd = -1;
bool g_installed = false;
struct sigaction g_previous[2];

// Only async-signal-safe calls in here.
void OnQuitSignal(int sig) {
  // write may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  if (g_caught != 0) {
    // The second signal: the default action ends the process once this
    // handler returns (the signal is blocked until then).
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  } else {
    g_caught = sig;
    const char byte = char(sig);
    if (g_writeFd >= 0) {
      // A full pipe makes this fail instead of blocking; g_caught already holds the signal.
      const ssize_t written = write(g_writeFd, &byte, 1);
      (void)written;
    }
  }
  errno = savedErrno;
}

}  // namespace

bool CQuitSignals::Install() {
  if (g_installed) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_readFd = fds[0];
  g_writeFd = fds[1];
  g_caught = 0;
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Both signals are blocked on the handler's thread while it runs, so one cannot interrupt the
  // other there between the test and the setting of g_caught.
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  g_installed = true;
  return true;
}

void CQuitSignals::Uninstall() {
  if (!g_installed) return;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  const int writeFd = g_writeFd;
  g_writeFd = -1;
  close(writeFd);
  close(g_readFd);
  g_readFd = -1;
  g_caught = 0;
  g_installed = false;
}

int CQuitSignals::ReadFd() { return g_readFd; }

int CQuitSignals::Take() {
  char buffer[16];
  // On the emptied non-blocking pipe read returns -1, which ends the loop. g_caught stays set, so
  // a later signal still takes the default action.
  while (g_readFd >= 0 && read(g_readFd, buffer, sizeof buffer) > 0) {}
  return g_caught;
}

}  // namespace vorn
