// MAP_RAM stays exact when arrays are made and freed on many threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "maps/SubMap.h"

namespace vorn {
namespace {

TEST(SubMapMT, CounterIsExactAcrossThreads) {
  const int64_t ram = MAP_RAM.load();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        CSubMap m;
        ASSERT_TRUE(m.InitMap(16 + t, 8, 4));
        ASSERT_TRUE(m.FreeMap());
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(MAP_RAM.load(), ram);
}

}  // namespace
}  // namespace vorn
