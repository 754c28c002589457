#pragma once
// Zeroed memory for large pixel buffers, released with std::free.
#include <cstddef>

namespace vorn {

// calloc, with the kernel asked to back the buffer's whole 2 MB pages with
// huge pages. A fresh map is first touched pixel by pixel; with 4 KB pages
// every 1024 floats cost a page fault (and a TLB entry), which made a
// 4096 x 4096 heightfield's first walk several times slower than its
// arithmetic. Small buffers are plain calloc.
void* AllocZeroedLarge(size_t bytes);

}  // namespace vorn
