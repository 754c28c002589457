// Tile-sized arrays made and freed on many threads share blocks of huge
// pages: each array arrives zeroed and stays its thread's own.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "maps/SubMap.h"
#include "platform/Memory.h"

namespace vorn {
namespace {

TEST(SubMapPoolMT, TileArraysStayZeroedAndApartAcrossThreads) {
  const int64_t ram = MAP_RAM.load();
  const size_t blocks = ZeroedLargeBlockCount();
  std::vector<std::thread> threads;
  // Each thread adds to its own element, so no lock is needed, and the totals are read only after
  // the joins.
  std::vector<int> bad(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &bad] {
      for (int i = 0; i < 40; ++i) {
        CSubMap a, b;
        if (!a.InitMap(256, 256, 4) || !b.InitMap(256, 256, 4)) {
          ++bad[size_t(t)];
          continue;
        }
        const size_t bytes = size_t(256) * 256 * 4;
        const uint8_t* pa = static_cast<const uint8_t*>(a.GetDataPtr());
        // Samples every 97th byte for zero. From the second round on, memory that earlier rounds
        // filled may come back, so this also checks that reused memory is cleared.
        for (size_t k = 0; k < bytes; k += 97) bad[size_t(t)] += pa[k] != 0;
        std::memset(a.GetDataPtr(), t + 1, bytes);
        // The second array gets a different value (t + 101 against t + 1), so if it overlapped the
        // first, the reread below would find wrong bytes.
        std::memset(b.GetDataPtr(), t + 101, bytes);
        for (size_t k = 0; k < bytes; k += 101) bad[size_t(t)] += pa[k] != uint8_t(t + 1);
        a.FreeMap();
        b.FreeMap();
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(bad[size_t(t)], 0) << "thread " << t;
  EXPECT_EQ(MAP_RAM.load(), ram);
  // Both counters must return to their starting values, so no block of pages outlives the arrays
  // in it.
  EXPECT_EQ(ZeroedLargeBlockCount(), blocks);
}

}  // namespace
}  // namespace vorn
