#include "platform/Memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VORN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VORN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VORN_POISON(p, n) ((void)(p), (void)(n))
#define VORN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vorn {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPooledMin = size_t(256) << 10;
constexpr size_t kPooledEnd = 2 * kHugePage;
// A block holds about this many buffers, in whole huge pages.
constexpr size_t kPiecesPerBlock = 8;

// One 2 MB-aligned mapping cut into pieces of one size. Pieces from fresh on
// were never handed out and are still zero; freed ones are zeroed again when
// handed out anew.
struct SBlock {
  uint8_t* base = nullptr;
  size_t length = 0, piece = 0;
  int pieces = 0, fresh = 0, live = 0;
  std::vector<int> freed;
};

class CBlockPool {
 public:
  void* Alloc(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<SBlock*>& blocks = m_bySize[bytes];
    for (SBlock* b : blocks) {
      if (!b->freed.empty()) {
        uint8_t* p = b->base + size_t(b->freed.back()) * b->piece;
        b->freed.pop_back();
        ++b->live;
        VORN_UNPOISON(p, bytes);
        std::memset(p, 0, bytes);
        return p;
      }
      if (b->fresh < b->pieces) return Hand(*b, b->fresh++);
    }
    SBlock* b = NewBlock(bytes);
    if (!b) return nullptr;
    blocks.push_back(b);
    return Hand(*b, b->fresh++);
  }

  // False: p is not in a block.
  bool Free(void* p) {
    std::lock_guard<std::mutex> lock(m_lock);
    const uintptr_t at = uintptr_t(p);
    auto it = m_byBase.upper_bound(at);
    if (it == m_byBase.begin()) return false;
    SBlock* b = std::prev(it)->second;
    if (at >= uintptr_t(b->base) + b->length) return false;
    const int index = int((at - uintptr_t(b->base)) / b->piece);
    VORN_POISON(b->base + size_t(index) * b->piece, b->piece);
    b->freed.push_back(index);
    if (--b->live > 0) return true;
    std::vector<SBlock*>& blocks = m_bySize[b->piece];
    for (auto i = blocks.begin(); i != blocks.end(); ++i)
      if (*i == b) {
        blocks.erase(i);
        break;
      }
    m_byBase.erase(uintptr_t(b->base));
    VORN_UNPOISON(b->base, b->length);
    munmap(b->base, b->length);
    delete b;
    return true;
  }

  size_t BlockCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_byBase.size();
  }

 private:
  void* Hand(SBlock& b, int index) {
    ++b.live;
    uint8_t* p = b.base + size_t(index) * b.piece;
    VORN_UNPOISON(p, b.piece);
    return p;
  }

  SBlock* NewBlock(size_t bytes) {
    const size_t length = (kPiecesPerBlock * bytes + kHugePage - 1) & ~(kHugePage - 1);
    // Over-map by a huge page and trim, for an aligned start.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = uintptr_t(raw), aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Advice only: where huge pages are off or short the block works as is.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    SBlock* b = new SBlock;
    b->base = reinterpret_cast<uint8_t*>(aligned);
    b->length = length;
    b->piece = bytes;
    b->pieces = int(length / bytes);
    VORN_POISON(b->base, b->length);
    m_byBase[aligned] = b;
    return b;
  }

  std::mutex m_lock;
  std::map<size_t, std::vector<SBlock*>> m_bySize;
  std::map<uintptr_t, SBlock*> m_byBase;
};

// Never destroyed: buffers may be freed by static destructors.
CBlockPool& Pool() {
  static CBlockPool* pool = new CBlockPool;
  return *pool;
}

}  // namespace

void* AllocZeroedLarge(size_t bytes) {
  if (bytes >= kPooledMin && bytes < kPooledEnd) {
    if (void* p = Pool().Alloc(bytes)) return p;
  }
  void* p = std::calloc(bytes, 1);
  if (!p || bytes < kPooledEnd) return p;
  const uintptr_t lo = (uintptr_t(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t hi = (uintptr_t(p) + bytes) & ~(kHugePage - 1);
  // Advice only: where huge pages are off or short the buffer works as is.
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
  return p;
}

void FreeZeroedLarge(void* p, size_t bytes) {
  if (!p) return;
  if (bytes >= kPooledMin && bytes < kPooledEnd && Pool().Free(p)) return;
  std::free(p);
}

size_t ZeroedLargeBlockCount() { return Pool().BlockCount(); }

int64_t AvailableMemoryBytes() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
  std::fclose(f);
  return kb < 0 ? -1 : int64_t(kb) * 1024;
}

bool FitsAvailableMemory(int64_t count, int64_t bytesEach) {
  const int64_t avail = AvailableMemoryBytes();
  return avail < 0 || count <= avail / 4 * 3 / std::max<int64_t>(bytesEach, 1);
}

}  // namespace vorn
