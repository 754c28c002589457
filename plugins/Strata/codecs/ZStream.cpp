/*
 * Packs and unpacks zlib or gzip data held in memory, handing zlib input and output in pieces its
 * uInt counters can hold. Packing is a single call. Unpacking keeps its state in a CInflater:
 * ReadSome advances it, Read repeats that until a buffer is full, and AtEnd then tells whether
 * anything is left. The inflater only points at its input, which must outlive it.
 */
#include "ZStream.h"

#include <algorithm>
#include <climits>

namespace strata {

namespace {
constexpr size_t kChunk = size_t(1) << 30;  // what one zlib call is given at most
}

bool DeflateBuffer(const void* in, size_t size, int level, bool gzip, std::vector<uint8_t>& out) {
  z_stream z{};
  // Adding 16 to the window bits selects a gzip wrapper instead of the zlib one.
  if (deflateInit2(&z, level, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::vector<uint8_t> buf;
  try {
    buf.resize(size + size / 1000 + 1024);
  } catch (...) {
    deflateEnd(&z);
    return false;
  }
  const uint8_t* src = static_cast<const uint8_t*>(in);
  size_t srcLeft = size;
  size_t used = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && srcLeft > 0) {
      z.next_in = const_cast<uint8_t*>(src);
      z.avail_in = uInt(std::min(srcLeft, kChunk));
      src += z.avail_in;
      srcLeft -= z.avail_in;
    }
    if (used == buf.size()) {
      try {
        buf.resize(buf.size() + buf.size() / 2 + 4096);
      } catch (...) {
        deflateEnd(&z);
        return false;
      }
    }
    z.next_out = buf.data() + used;
    z.avail_out = uInt(std::min(buf.size() - used, kChunk));
    const uInt before = z.avail_out;
    // Once srcLeft is 0 the last piece is already in avail_in, so Z_FINISH may be asked for and
    // repeated until the stream ends.
    rc = deflate(&z, srcLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    used += before - z.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      return false;
    }
  }
  deflateEnd(&z);
  buf.resize(used);
  // Swapped only on success, so a failure leaves out as it was.
  out.swap(buf);
  return true;
}

CInflater::CInflater(const uint8_t* in, size_t size, bool gzip) : m_next(in), m_left(size), m_gzip(gzip) {
  m_ok = inflateInit2(&m_z, gzip ? 15 + 16 : 15) == Z_OK;
  if (!m_ok) m_corrupt = true;
}

CInflater::~CInflater() {
  if (m_ok) inflateEnd(&m_z);
}

size_t CInflater::ReadSome(void* dst, size_t n) {
  if (!m_ok || n == 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (;;) {
    if (m_ended) {
      // A gzip file may hold several members in a row, so leftover input starts a new one; a zlib
      // stream ends for good.
      if (!m_gzip || (m_z.avail_in == 0 && m_left == 0)) return 0;
      if (inflateReset(&m_z) != Z_OK) {
        m_corrupt = true;
        return 0;
      }
      m_ended = false;
    }
    if (m_z.avail_in == 0) {
      if (m_left == 0) return 0;
      m_z.next_in = const_cast<uint8_t*>(m_next);
      m_z.avail_in = uInt(std::min(m_left, kChunk));
      m_next += m_z.avail_in;
      m_left -= m_z.avail_in;
    }
    m_z.next_out = out;
    m_z.avail_out = uInt(std::min(n, kChunk));
    const uInt before = m_z.avail_out;
    const int rc = inflate(&m_z, Z_NO_FLUSH);
    const size_t got = before - m_z.avail_out;
    if (rc == Z_STREAM_END) {
      m_ended = true;
    } else if (rc == Z_BUF_ERROR) {
      if (m_z.avail_in == 0 && m_left == 0) return got;
    } else if (rc != Z_OK) {
      m_corrupt = true;
      return 0;
    }
    // A call may consume only header bytes and yield nothing, so the loop goes on, as 0 would mean
    // the end.
    if (got > 0) return got;
  }
}

bool CInflater::Read(void* dst, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    const size_t got = ReadSome(out, n);
    if (got == 0) return false;
    out += got;
    n -= got;
  }
  return true;
}

// Offers zlib one spare byte: if it gets filled, the stream holds more than was read.
bool CInflater::AtEnd() {
  if (!m_ok || m_corrupt) return false;
  if (!m_ended) {
    // The last byte may have been produced before zlib saw the stream's end.
    uint8_t probe;
    m_z.next_out = &probe;
    m_z.avail_out = 1;
    if (m_z.avail_in == 0 && m_left > 0) {
      m_z.next_in = const_cast<uint8_t*>(m_next);
      m_z.avail_in = uInt(std::min(m_left, kChunk));
      m_next += m_z.avail_in;
      m_left -= m_z.avail_in;
    }
    const int rc = inflate(&m_z, Z_NO_FLUSH);
    if (rc != Z_STREAM_END || m_z.avail_out == 0) return false;
    m_ended = true;
  }
  return m_z.avail_in == 0 && m_left == 0;
}

}  // namespace strata
