#pragma once
// Blocks for the small objects the program makes by the hundred thousand
// (variables, their lists, and the values and strings the variable factory
// makes for them: reading one settings file makes a few per element). Freed blocks are kept per thread and reused, never handed back
// to the system, so that a tree read and freed does not churn the general
// heap. A block may be freed on any thread.
//
// Builds with AddressSanitizer or ThreadSanitizer use malloc and free
// instead, so that a use after free is still seen, and so is a block freed
// by the wrong side (delete of a pool block, or a block from new given back
// here).
#include <cstddef>

namespace vorn {

void* SmallAlloc(std::size_t size);
void SmallFree(void* block, std::size_t size) noexcept;

// Class-level operators for a class whose objects go through the pool.
#define VORN_SMALL_POOL_OPERATORS                                                  \
  static void* operator new(std::size_t size) { return ::vorn::SmallAlloc(size); } \
  static void operator delete(void* block, std::size_t size) noexcept { ::vorn::SmallFree(block, size); }

}  // namespace vorn
