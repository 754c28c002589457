#pragma once
// FNV-1a, the checksum of pinned results: bytes folded into h one by one.
// A pin keeps the start it was computed from: kFnvBasis, or for the older
// pins kFnvBasisShort (one digit fewer).
#include <cstddef>
#include <cstdint>

namespace vorn {

inline constexpr uint64_t kFnvBasis = 14695981039346656037ull;
inline constexpr uint64_t kFnvBasisShort = 1469598103934665603ull;

inline uint64_t Fnv1a(uint64_t h, const void* data, size_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

}  // namespace vorn
