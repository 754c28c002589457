#include "core/SmallPool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_SMALL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VORN_SMALL_POOL 0
#endif
#endif
#ifndef VORN_SMALL_POOL
#define VORN_SMALL_POOL 1
#endif

namespace vorn {

#if VORN_SMALL_POOL

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 8;  // blocks of 16 .. 128 bytes
constexpr std::size_t kChunk = 64 * 1024;

struct SFree {
  SFree* next;
};

// Blocks of threads that have ended, and every chunk (kept reachable).
// Never destroyed: blocks are freed until the very end of the program.
struct SShared {
  std::mutex lock;
  SFree* lists[kClasses] = {};
  std::vector<void*> chunks;
};
SShared& Shared() {
  static SShared* shared = new SShared;
  return *shared;
}

// Trivially destructible, so that it stays usable while the thread's other
// thread-local objects are destroyed; `ended` sends such late frees to the
// shared lists.
struct SLocal {
  SFree* lists[kClasses];
  char* chunk;
  std::size_t left;
  bool armed;
  bool ended;
};
// Initial-exec: the core is position-independent code but never loaded
// with dlopen, so the slot is reached without a call.
__attribute__((tls_model("initial-exec"))) thread_local SLocal t_local = {};

// Hands the thread's free blocks to the shared lists when the thread ends.
struct SLocalEnd {
  bool armed = false;
  ~SLocalEnd() {
    SShared& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (SFree* b = t_local.lists[c]) {
        t_local.lists[c] = b->next;
        b->next = s.lists[c];
        s.lists[c] = b;
      }
    }
    t_local.ended = true;
  }
};
thread_local SLocalEnd t_localEnd;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

// The thread's list of this class is empty: a block from its current
// chunk, else all the blocks ended threads left of this class, else a new
// chunk.
void* Refill(std::size_t c) {
  SLocal& l = t_local;
  const std::size_t bytes = (c + 1) * kGrain;
  if (!l.armed && !l.ended) {
    t_localEnd.armed = true;  // first use: its destructor is registered
    l.armed = true;
  }
  if (l.left < bytes) {
    SShared& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (SFree* b = s.lists[c]) {
      s.lists[c] = b->next;
      if (!l.ended) {
        l.lists[c] = s.lists[c];
        s.lists[c] = nullptr;
      }
      return b;
    }
    s.chunks.push_back(::operator new(kChunk));
    l.chunk = static_cast<char*>(s.chunks.back());
    l.left = kChunk;
  }
  void* b = l.chunk;
  l.chunk += bytes;
  l.left -= bytes;
  return b;
}

}  // namespace

void* SmallAlloc(std::size_t size) {
  const std::size_t c = ClassOf(size == 0 ? 1 : size);
  if (c >= kClasses) return ::operator new(size);
  SLocal& l = t_local;
  if (SFree* b = l.lists[c]) {
    l.lists[c] = b->next;
    return b;
  }
  return Refill(c);
}

void SmallFree(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = ClassOf(size == 0 ? 1 : size);
  if (c >= kClasses) {
    ::operator delete(block);
    return;
  }
  SFree* b = static_cast<SFree*>(block);
  SLocal& l = t_local;
  if (!l.ended) {
    b->next = l.lists[c];
    l.lists[c] = b;
    return;
  }
  SShared& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  b->next = s.lists[c];
  s.lists[c] = b;
}

#else

// malloc and free, not new and delete: AddressSanitizer then reports a
// block of the pool freed with delete, or a block from new freed here.
void* SmallAlloc(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void SmallFree(void* block, std::size_t) noexcept { std::free(block); }

#endif

}  // namespace vorn
