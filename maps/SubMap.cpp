/*
 * Allocates, copies and frees one contiguous pixel array and keeps the process-wide byte total in
 * step with it. A non-zero width times height marks an array as initialised, so InitMap stores the
 * sizes only once the allocation has succeeded, and FreeMap clears them together with the pointer.
 * Access by coordinates goes through access by index, which ends in GetPixelPtr, where the range
 * check is made. The counters and the allocator hook are atomic, but the array itself has no lock.
 */
#include "maps/SubMap.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "platform/Memory.h"
#include "platform/MsgBox.h"

namespace vorn {

std::atomic<int64_t> MAP_RAM{0};
std::atomic<int64_t> MAP_PAGED{0};

namespace {

std::atomic<CSubMap::AllocFn> g_alloc{nullptr};

void* AllocZeroed(size_t count, size_t size) {
  // Loaded once, so a change from another thread cannot turn the hook null between the test and
  // the call.
  CSubMap::AllocFn fn = g_alloc.load();
  return fn ? fn(count, size) : AllocZeroedLarge(count * size);
}

}  // namespace

void CSubMap::SetAllocatorForTest(AllocFn fn) { g_alloc.store(fn); }

CSubMap::CSubMap() = default;

CSubMap::~CSubMap() { FreeMap(); }

bool CSubMap::InitMap(int width, int height, int elemSize) {
  if (GetPixelCount() != 0) {
    ReportError("CSubMap::InitMap error:\r\n - Map already initialised");
    return false;
  }
  if (width < 1 || height < 1) {
    ReportError("CSubMap::InitMap error:\r\n - Invalid size arguments");
    return false;
  }
  // Widened to 64 bits before multiplying, so that the limit test sees the real size: 65536 x
  // 65536 elements of 1 byte give 4294967296, whose upper half is 1, and are refused, while 65536
  // x 65535 still pass.
  const int64_t bytes = int64_t(elemSize) * int64_t(height) * int64_t(width);
  if ((uint64_t(bytes) >> 32) != 0) {
    ReportError("CSubMap::InitMap error:\r\n - map size exceeds limit of 32-bit memory table. Please use a mosaic map");
    return false;
  }
  // An element size of 0 needs no memory: the call then succeeds with a null pointer, which is why
  // GetPixelPtr tests the pointer as well as the count.
  void* p = bytes > 0 ? AllocZeroed(size_t(bytes), 1) : nullptr;
  if (!p && bytes > 0) {
    std::string msg = StrFormat(
        "CSubMap::InitMap error - insufficient memory\r\n\r\nThe operating system could not allocate %s of "
        "contiguous RAM.",
        FormatByteSize(bytes).c_str());
    msg += "\r\n\r\nSystem memory state: ";
    std::string state;
    if (GetMemStateStr(state) && !state.empty()) {
      for (size_t p = 0; (p = state.find(", ", p)) != std::string::npos;) state.replace(p, 2, "\r\n");
      msg += "\r\n" + state;
    } else {
      msg += "indeterminate (Kestrow error).";
    }
    msg += StrFormat("\r\n\r\nVorn memory state:\r\nMAP_RAM = %s\r\nMAP_PAGED = %s",
                     FormatByteSize(MAP_RAM.load()).c_str(), FormatByteSize(MAP_PAGED.load()).c_str());
    ShowNotification(msg.c_str(), MB_OK | MB_ICONERROR);
    ReportError(msg.c_str());
    return false;
  }
  m_data = static_cast<uint8_t*>(p);
  m_width = width;
  m_height = height;
  m_elemSize = elemSize;
  MAP_RAM.fetch_add(bytes);
  return true;
}

bool CSubMap::FreeMap() {
  if (GetPixelCount() <= 0) return false;
  // Must be worked out before the sizes are cleared, and must equal what InitMap added, or MAP_RAM
  // would drift.
  const int64_t bytes = int64_t(m_elemSize) * int64_t(m_height) * int64_t(m_width);
  FreeZeroedLarge(m_data, size_t(bytes));
  MAP_RAM.fetch_sub(bytes);
  m_data = nullptr;
  m_width = m_height = m_elemSize = 0;
  return true;
}

bool CSubMap::CloneSubMap(const CSubMap* src) {
  if (!src || src->GetPixelCount() <= 0) {
    ReportError("CSubMap::CloneSubMap error\n - map not initialised");
    return false;
  }
  if (src->m_elemSize <= 0) {
    ReportError("CSubMap::CloneSubMap error\n - map pixel size is invalid");
    return false;
  }
  if (src == this) return true;
  // The array is reused when count and element size match, even if the shape differs: a 100 x 50
  // map can take a 50 x 100 source without a new allocation. The sizes are therefore copied again
  // below.
  if (GetPixelCount() > 0 && (GetPixelCount() != src->GetPixelCount() || m_elemSize != src->m_elemSize)) FreeMap();
  if (GetPixelCount() <= 0 && !InitMap(src->m_width, src->m_height, src->m_elemSize)) {
    ReportError("CSubMap::CloneSubMap error\n - call to InitMap failed");
    return false;
  }
  m_width = src->m_width;
  m_height = src->m_height;
  m_elemSize = src->m_elemSize;
  if (!m_data || !src->m_data) {
    ReportError("CSubMap::CloneSubMap error\n - pixel pointers are invalid");
    return false;
  }
  std::memcpy(m_data, src->m_data, size_t(GetPixelCount()) * size_t(m_elemSize));
  return true;
}

void CSubMap::Swap(CSubMap& other) {
  std::swap(m_data, other.m_data);
  std::swap(m_width, other.m_width);
  std::swap(m_height, other.m_height);
  std::swap(m_elemSize, other.m_elemSize);
}

void* CSubMap::GetPixelPtr(int index) const {
  if (!m_data || index < 0 || int64_t(index) >= GetPixelCount()) return nullptr;
  return m_data + size_t(index) * size_t(m_elemSize);
}

bool CSubMap::GetPixel(int index, void* out) const {
  void* p = GetPixelPtr(index);
  if (!p || !out) return false;
  std::memcpy(out, p, size_t(m_elemSize));
  return true;
}

bool CSubMap::SetPixel(int index, const void* in) {
  void* p = GetPixelPtr(index);
  if (!p || !in) return false;
  std::memcpy(p, in, size_t(m_elemSize));
  return true;
}

bool CSubMap::GetPixelXY(int x, int y, void* out) const {
  // Formed in 64 bits and tested before it is narrowed to int; GetPixelPtr then tests it against
  // the pixel count.
  const int64_t index = int64_t(x) + int64_t(y) * m_width;
  if (index < 0 || index > INT32_MAX) return false;
  return GetPixel(int(index), out);
}

bool CSubMap::SetPixelXY(int x, int y, const void* in) {
  const int64_t index = int64_t(x) + int64_t(y) * m_width;
  if (index < 0 || index > INT32_MAX) return false;
  return SetPixel(int(index), in);
}

}  // namespace vorn
