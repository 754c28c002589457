#pragma once
// zlib over memory buffers of any size (zlib itself counts in 32 bits).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace strata {

// Compresses in[0..size) as a zlib (RFC 1950) or gzip (RFC 1952) stream.
bool DeflateBuffer(const void* in, size_t size, int level, bool gzip, std::vector<uint8_t>& out);

// Decompresses a zlib or gzip stream held in memory, on demand. A gzip file
// may hold several members; a zlib stream must end with the input.
class CInflater {
 public:
  CInflater(const uint8_t* in, size_t size, bool gzip);
  ~CInflater();
  CInflater(const CInflater&) = delete;
  CInflater& operator=(const CInflater&) = delete;

  // Fills dst[0..n) and gives true; false when the stream ends early or is
  // corrupt (Corrupt() tells which).
  bool Read(void* dst, size_t n);
  // Fills up to n bytes; gives how many (0 at the end or on an error).
  size_t ReadSome(void* dst, size_t n);
  // True when the whole input was consumed and the stream ended there.
  bool AtEnd();
  bool Corrupt() const { return m_corrupt; }

 private:
  z_stream m_z{};
  const uint8_t* m_next;
  size_t m_left;
  bool m_gzip;
  bool m_ok = false;
  bool m_ended = false;
  bool m_corrupt = false;
};

}  // namespace strata
