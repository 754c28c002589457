/*
 * Owns one zeroed heap block of equally sized items and gives bounds-checked access to it by
 * index. A successful Init sets pointer, count and item size together and Free clears them
 * together, so a null pointer goes with a byte size of 0. Init refuses while a block is held, so
 * reuse needs Free first. InitByType and CopyTo allocate through Init and share its checks.
 */
#include "core/BufferWrap.h"

#include <cstdlib>
#include <cstring>

#include "core/Report.h"
#include "core/VarFactory.h"

namespace vorn {

CBufferWrap::CBufferWrap() = default;

CBufferWrap::~CBufferWrap() { Free(); }

bool CBufferWrap::Init(int nItems, int itemSize) {
  if (nItems <= 0) {
    ReportErrorF("BufferWrap::Init error:\r\n - invalid nItems (%d)", nItems);
    return false;
  }
  if (itemSize <= 0) {
    ReportErrorF("BufferWrap::Init error:\r\n - invalid ItemSize (%d)", itemSize);
    return false;
  }
  if (m_data) {
    ReportError("CBufferWrap::Init error:\r\n - buffer is already allocated");
    return false;
  }
  // Counts may come from files: the product is taken in 64 bits and held
  // to a sane bound instead of wrapping into a small block.
  const int64_t bytes = int64_t(nItems) * int64_t(itemSize);
  // 70000 items of 70000 bytes give 4,900,000,000, above the 2,147,483,648 limit, and are refused;
  // exactly the limit passes.
  if (bytes > kMaxBytes) {
    ReportErrorF("CBufferWrap::Init error:\r\n - buffer size of %lld bytes exceeds the limit of %lld bytes",
                 static_cast<long long>(bytes), static_cast<long long>(kMaxBytes));
    return false;
  }
  void* p = std::calloc(size_t(nItems), size_t(itemSize));
  if (!p) {
    ReportError("CBufferWrap::Init error:\r\n - calloc failed");
    return false;
  }
  m_data = static_cast<uint8_t*>(p);
  m_nItems = nItems;
  m_itemSize = itemSize;
  m_itemType = 0;
  return true;
}

bool CBufferWrap::InitByType(int nItems, VarTypeID type) {
  const int size = VARFAC_GetDataSize(type);
  if (size == 0) {
    ReportError("CBufferWrap::Init error:\r\n - invalid data size");
    return false;
  }
  if (!Init(nItems, size)) {
    ReportError("CBufferWrap::Init error:\r\n - call to Init failed");
    return false;
  }
  // Set last, because Init resets the type to 0.
  m_itemType = type;
  return true;
}

void CBufferWrap::Free() {
  std::free(m_data);
  m_data = nullptr;
  m_nItems = 0;
  m_itemSize = 0;
  m_itemType = 0;
}

void* CBufferWrap::GetItemPtr(int index) const {
  if (!m_data || index < 0 || index >= m_nItems) return nullptr;
  return m_data + size_t(index) * size_t(m_itemSize);
}

// Copies one whole item, so out must have room for GetItemSize() bytes.
bool CBufferWrap::GetValue(int index, void* out) const {
  void* p = GetItemPtr(index);
  if (!p || !out) return false;
  std::memcpy(out, p, size_t(m_itemSize));
  return true;
}

bool CBufferWrap::SetValue(int index, const void* in) {
  void* p = GetItemPtr(index);
  if (!p || !in) return false;
  std::memcpy(p, in, size_t(m_itemSize));
  return true;
}

void CBufferWrap::ZeroFill() {
  if (m_data) std::memset(m_data, 0, size_t(GetByteSize()));
}

bool CBufferWrap::CopyTo(CBufferWrap* target) const {
  if (!target) {
    ReportError("CBufferWrap::CopyTo error:\r\n - invalid destination buffer");
    return false;
  }
  // Must precede Free, which would otherwise destroy the source.
  if (target == this) return true;
  // From here the target's old block is gone, even if the allocation below fails; an empty source
  // leaves it empty and counts as success.
  target->Free();
  if (!m_data) return true;
  if (m_itemType == 0) {
    if (!target->Init(m_nItems, m_itemSize)) {
      ReportError("CBufferWrap::CopyTo error:\r\n - call to Init failed");
      return false;
    }
  } else if (!target->InitByType(m_nItems, m_itemType)) {
    ReportError("CBufferWrap::CopyTo error:\r\n - call to InitByType failed");
    return false;
  }
  std::memcpy(target->m_data, m_data, size_t(GetByteSize()));
  return true;
}

// The item type is not compared. Two empty buffers are equal, and the size test keeps their null
// pointers from memcmp.
bool CBufferWrap::SameBytes(const CBufferWrap& other) const {
  if (m_nItems != other.m_nItems || m_itemSize != other.m_itemSize) return false;
  return GetByteSize() == 0 || std::memcmp(m_data, other.m_data, size_t(GetByteSize())) == 0;
}

}  // namespace vorn
