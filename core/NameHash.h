#pragma once
// Hashing and comparing the short names of variables and registered
// functions for the program's own hash tables (the XML reader's sibling
// index, the function registry's name index): inline, with no library call,
// since a lookup costs little more than the hash.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorn {

namespace namehash_detail {
inline uint64_t Load8(const char* p) noexcept {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline uint64_t Load4(const char* p) noexcept {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
inline uint64_t Mix(uint64_t a, uint64_t b) noexcept {
  const unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
  return uint64_t(m) ^ uint64_t(m >> 64);
}
}  // namespace namehash_detail

// Sixteen bytes to one wide multiply; the low bits are fit for a
// power-of-two table.
[[gnu::always_inline]] inline uint64_t HashName(std::string_view s) noexcept {
  using namespace namehash_detail;
  constexpr uint64_t k0 = 0xA0761D6478BD642Full, k1 = 0xE7037ED1A0B428DBull, k2 = 0x8EBC6AF09C88C6E3ull;
  const char* p = s.data();
  const size_t n = s.size();
  uint64_t seed = k0 ^ n;
  size_t i = 0;
  for (; n - i > 16; i += 16) seed = Mix(Load8(p + i) ^ k1, Load8(p + i + 8) ^ seed);
  const size_t r = n - i;
  uint64_t a = 0, b = 0;
  if (r >= 8) {
    a = Load8(p + i);
    b = Load8(p + n - 8);  // overlapping
  } else if (r >= 4) {
    a = Load4(p + i);
    b = Load4(p + n - 4);
  } else if (r > 0) {
    a = (uint64_t(uint8_t(p[i])) << 16) | (uint64_t(uint8_t(p[i + r / 2])) << 8) | uint8_t(p[n - 1]);
  }
  return Mix(a ^ k1, b ^ seed ^ k2);
}

// Equal names, word by word.
[[gnu::always_inline]] inline bool SameName(std::string_view x, std::string_view y) noexcept {
  using namespace namehash_detail;
  const size_t n = x.size();
  if (y.size() != n) return false;
  const char* a = x.data();
  const char* b = y.data();
  // Up to sixteen bytes (most names): two words, overlapping.
  if (n >= 8 && n <= 16) return Load8(a) == Load8(b) && Load8(a + n - 8) == Load8(b + n - 8);
  if (n < 8) {
    if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  for (size_t i = 0; i + 8 <= n; i += 8)
    if (Load8(a + i) != Load8(b + i)) return false;
  return Load8(a + n - 8) == Load8(b + n - 8);
}

}  // namespace vorn
