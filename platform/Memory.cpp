#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace vorn {

namespace {
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
}  // namespace

void* AllocZeroedLarge(size_t bytes) {
  void* p = std::calloc(bytes, 1);
  if (!p || bytes < 2 * kHugePage) return p;
  const uintptr_t lo = (uintptr_t(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t hi = (uintptr_t(p) + bytes) & ~(kHugePage - 1);
  // Advice only: where huge pages are off or short the buffer works as is.
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
  return p;
}

}  // namespace vorn
