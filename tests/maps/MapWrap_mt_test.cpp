// Two threads race for a layer's busy flag: exactly one wins, every round.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "maps/MapWrap.h"

namespace vorn {
namespace {

TEST(MapWrapBusyRace, ExactlyOneOfTwoThreadsWinsEveryRound) {
  constexpr int kRounds = 2000;
  CMapWrap map;
  std::atomic<int> winners{0};
  int badRounds = 0;
  // Runs once per round after both threads tried: check, then free the flag.
  auto endOfRound = [&]() noexcept {
    if (winners.load() != 1 || !map.GetBusyFlag()) ++badRounds;
    winners.store(0);
    map.SetBusyFlag(false);
  };
  std::barrier start(2);
  std::barrier done(2, endOfRound);
  auto racer = [&] {
    for (int i = 0; i < kRounds; ++i) {
      start.arrive_and_wait();
      if (map.SetBusyFlag(true)) winners.fetch_add(1);
      done.arrive_and_wait();
    }
  };
  std::thread a(racer), b(racer);
  a.join();
  b.join();
  EXPECT_EQ(badRounds, 0);
  EXPECT_FALSE(map.GetBusyFlag());
}

TEST(MapWrapBusyRace, ScopedTakersNeverOverlap) {
  CMapWrap map;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto worker = [&] {
    for (int i = 0; i < 20000; ++i) {
      CMapBusyFlag busy(&map);
      if (!busy.IsTaken()) continue;
      if (inside.fetch_add(1) != 0) overlap = true;
      inside.fetch_sub(1);
    }
  };
  std::thread a(worker), b(worker), c(worker);
  a.join();
  b.join();
  c.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_FALSE(map.GetBusyFlag());
}

}  // namespace
}  // namespace vorn
