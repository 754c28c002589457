// Zeroed large buffers: every size class zeroed and whole, pieces of shared
// blocks zeroed again when handed out anew, blocks returned when empty.
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

bool AllZero(const void* p, size_t bytes) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < bytes; ++i)
    if (b[i] != 0) return false;
  return true;
}

// Below, at and inside the shared blocks' range, at its end and beyond.
TEST(ZeroedLarge, EverySizeIsZeroedWritableAndFreed) {
  const size_t sizes[] = {
      1000, size_t(256) << 10, (size_t(1) << 20) + 12, (size_t(4) << 20) - 4, size_t(4) << 20, size_t(9) << 20};
  for (size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    std::vector<void*> bufs;
    for (int i = 0; i < 10; ++i) {
      void* p = AllocZeroedLarge(bytes);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(AllZero(p, bytes));
      std::memset(p, 0xA5, bytes);  // the whole length is the caller's
      bufs.push_back(p);
    }
    for (size_t i = 0; i < bufs.size(); ++i)
      for (size_t j = i + 1; j < bufs.size(); ++j) {
        const uintptr_t a = uintptr_t(bufs[i]), b = uintptr_t(bufs[j]);
        EXPECT_TRUE(a + bytes <= b || b + bytes <= a) << "buffers overlap";
      }
    for (void* p : bufs) FreeZeroedLarge(p, bytes);
  }
}

// A freed piece comes back zeroed, and the block goes when its last piece
// is freed.
TEST(ZeroedLarge, PiecesComeBackZeroedAndEmptyBlocksAreReturned) {
  const size_t bytes = size_t(1) << 20;
  const size_t blocks = ZeroedLargeBlockCount();
  void* keep = AllocZeroedLarge(bytes);
  void* p = AllocZeroedLarge(bytes);
  ASSERT_NE(keep, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ZeroedLargeBlockCount(), blocks + 1);  // both in one block
  std::memset(p, 0x5A, bytes);
  FreeZeroedLarge(p, bytes);
  void* again = AllocZeroedLarge(bytes);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(AllZero(again, bytes));
  FreeZeroedLarge(again, bytes);
  EXPECT_EQ(ZeroedLargeBlockCount(), blocks + 1);
  FreeZeroedLarge(keep, bytes);
  EXPECT_EQ(ZeroedLargeBlockCount(), blocks);
}

// Memory of malloc given back at a size of the shared blocks goes to free
// (the sanitizer build reports a wrong release).
TEST(ZeroedLarge, MallocMemoryIsFreedPlainly) {
  const size_t bytes = size_t(1) << 20;
  void* p = std::malloc(bytes);
  ASSERT_NE(p, nullptr);
  const size_t blocks = ZeroedLargeBlockCount();
  FreeZeroedLarge(p, bytes);
  FreeZeroedLarge(nullptr, bytes);
  EXPECT_EQ(ZeroedLargeBlockCount(), blocks);
}

// A vector on the allocator: fresh elements read as zero at every size
// class (a shared block's piece handed out again included), and its memory
// goes back through FreeZeroedLarge (a block's last piece returns it).
TEST(ZeroedLarge, VectorsOnTheAllocatorStartZeroed) {
  const size_t blocks = ZeroedLargeBlockCount();
  for (size_t n : {size_t(100), size_t(1) << 20, size_t(16) << 20}) {
    SCOPED_TRACE(n);
    for (int round = 0; round < 2; ++round) {
      std::vector<uint8_t, ZeroedLargeAllocator<uint8_t>> v(n);
      ASSERT_EQ(v.size(), n);
      EXPECT_TRUE(AllZero(v.data(), n));
      std::memset(v.data(), 0xC3, n);  // a second round must not see these
    }
  }
  {
    std::vector<float, ZeroedLargeAllocator<float>> f(size_t(300) << 10);
    EXPECT_TRUE(AllZero(f.data(), f.size() * sizeof(float)));
  }
  EXPECT_EQ(ZeroedLargeBlockCount(), blocks);
}

// Three quarters of the memory the system says it can give: a quarter of
// it fits, all of it does not (unless the system says nothing, when all
// fits), and an item count past any memory never does then.
TEST(AvailableMemory, ThreeQuartersOfWhatTheSystemGivesFit) {
  const int64_t avail = AvailableMemoryBytes();
  EXPECT_TRUE(FitsAvailableMemory(1, 1));
  if (avail < 0) {
    EXPECT_TRUE(FitsAvailableMemory(INT64_MAX, 8));
    return;
  }
  EXPECT_TRUE(FitsAvailableMemory(avail / 4, 1));
  EXPECT_FALSE(FitsAvailableMemory(avail, 1));
  EXPECT_FALSE(FitsAvailableMemory(avail / 8 + 1, 8));
  EXPECT_FALSE(FitsAvailableMemory(INT64_MAX, 1));
}

}  // namespace
}  // namespace vorn
