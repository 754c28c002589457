#pragma once
// Zeroed memory for large pixel buffers, released with FreeZeroedLarge.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vorn {

// Zeroed memory whose pages the kernel backs with 2 MB huge pages where it
// can. A fresh map is first touched pixel by pixel; with 4 KB pages every
// 1024 floats cost a page fault (and a TLB entry), which made a 4096 x 4096
// heightfield's first walk several times slower than its arithmetic, and a
// mosaic's 1 MB tiles cost as much again in faults as their computation.
// - from 4 MB on: calloc, with the buffer's whole 2 MB pages advised huge;
// - from 256 KB up to 4 MB: a piece of a 2 MB-aligned block of huge pages
//   shared with buffers of the same size (a mosaic's tiles); a block is
//   returned to the system when its last piece is freed;
// - smaller buffers: plain calloc.
// Null when there is no memory.
void* AllocZeroedLarge(size_t bytes);
// Releases a buffer of AllocZeroedLarge of that size; memory of calloc or
// malloc goes to std::free.
void FreeZeroedLarge(void* p, size_t bytes);

// An allocator for std::vector on AllocZeroedLarge: a map-sized scratch
// array of a pass then takes huge pages (a 16 MB array of 4 KB pages cost
// some 4000 page faults at its first touch, more than the pass's own work
// on some machines). New elements are default-initialised: in a fresh
// buffer they read as zero, but a vector grown again within its capacity
// keeps what its memory held.
template <class T>
struct ZeroedLargeAllocator {
  using value_type = T;
  ZeroedLargeAllocator() = default;
  template <class U>
  ZeroedLargeAllocator(const ZeroedLargeAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = AllocZeroedLarge(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { FreeZeroedLarge(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const ZeroedLargeAllocator<U>&) const {
    return true;
  }
};

// The memory the system can give without paging (MemAvailable), in bytes;
// -1 when it does not say.
int64_t AvailableMemoryBytes();
// Whether count items of bytesEach bytes fit within three quarters of that
// memory (always, when the system does not say). The system would rather
// page, or end the program, than refuse an allocation: work that has a
// slower way with less memory asks this first.
bool FitsAvailableMemory(int64_t count, int64_t bytesEach);

// Blocks of huge pages held for the mid-size buffers (tests).
size_t ZeroedLargeBlockCount();

}  // namespace vorn
