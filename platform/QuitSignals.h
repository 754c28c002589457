#pragma once
// SIGTERM and SIGINT (a desktop logout, Ctrl+C in a terminal) ask the program
// to end as closing its window does. The handler does nothing but note the
// signal and write one byte to a pipe, whose read end the main loop watches;
// all the ending happens there. A second signal ends the process at once,
// by the signal's default action.
namespace vorn {

class CQuitSignals {
 public:
  // Installs the handlers of both signals; false when the pipe cannot be
  // made. Installing twice keeps the first.
  static bool Install();
  // Puts the handlers found at Install back and closes the pipe.
  static void Uninstall();
  // The pipe's read end, readable once a signal came; -1 when not installed.
  static int ReadFd();
  // Empties the pipe; the signal that came, 0 when none.
  static int Take();
};

}  // namespace vorn
