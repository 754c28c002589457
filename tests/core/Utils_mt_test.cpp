/*
 * Checks that Rand keeps separate state for each thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/Utils.h"

namespace vorn {

// Each thread starts from state 1, whatever the others do.
TEST(RandomMt, EveryThreadStartsFromStateOne) {
  const std::vector<int> expected = {41, 18467, 6334, 26500, 19169};
  // Moves this thread's state away from 1, so that workers sharing or inheriting it would miss the
  // expected numbers.
  SeedRand(777);
  Rand();
  std::vector<int> first, second;
  std::thread a([&] {
    for (int i = 0; i < 5; ++i) first.push_back(Rand());
  });
  std::thread b([&] {
    for (int i = 0; i < 5; ++i) second.push_back(Rand());
    SeedRand(99);
  });
  // Both vectors may be read only after the joins.
  a.join();
  b.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

}  // namespace vorn
