/*
 * Checks that a first quit signal is only noted, for a main loop that watches a descriptor, and
 * that a second one ends the process. The handlers are process-wide, so one test uninstalls them
 * and the other works in a child process.
 */
#include "platform/QuitSignals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace vorn {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(QuitSignals, FirstSignalIsNotedForTheMainLoop) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  ASSERT_TRUE(CQuitSignals::Install());
  ASSERT_GE(CQuitSignals::ReadFd(), 0);
  EXPECT_FALSE(Readable(CQuitSignals::ReadFd()));
  EXPECT_EQ(CQuitSignals::Take(), 0);
  std::raise(SIGTERM);
  EXPECT_TRUE(Readable(CQuitSignals::ReadFd()));
  EXPECT_EQ(CQuitSignals::Take(), SIGTERM);
  EXPECT_FALSE(Readable(CQuitSignals::ReadFd()));
  CQuitSignals::Uninstall();
  EXPECT_EQ(CQuitSignals::ReadFd(), -1);
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(QuitSignals, SecondSignalEndsAtOnce) {
  // The child runs the test anew from the start of the program. Its exit codes 0, 2 and 3 mark the
  // ways to miss the expected death by SIGTERM.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!CQuitSignals::Install()) _exit(2);
        std::raise(SIGINT);
        if (CQuitSignals::Take() != SIGINT) _exit(3);
        std::raise(SIGTERM);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace vorn
