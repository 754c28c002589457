#pragma once
// CBufferWrap: the value of type 15 ("buffer"), a block of item count ×
// item size zeroed bytes, through which the host API, plug-ins and map
// operations pass arrays of values.
#include <cstdint>

#include "core/TypeIds.h"

namespace vorn {

class CBufferWrap {
 public:
  // Upper bound of one buffer's bytes; sizes read from files above it are
  // refused instead of wrapped.
  static constexpr int64_t kMaxBytes = int64_t(1) << 31;

  CBufferWrap();
  virtual ~CBufferWrap();
  CBufferWrap(const CBufferWrap&) = delete;
  CBufferWrap& operator=(const CBufferWrap&) = delete;

  bool Init(int nItems, int itemSize);
  bool InitByType(int nItems, VarTypeID type);
  void Free();
  void* GetPtr() const { return m_data; }
  int GetItemCount() const { return m_nItems; }
  int GetItemSize() const { return m_itemSize; }
  VarTypeID GetItemType() const { return m_itemType; }
  int64_t GetByteSize() const { return int64_t(m_nItems) * m_itemSize; }
  void* GetItemPtr(int index) const;
  bool GetValue(int index, void* out) const;
  bool SetValue(int index, const void* in);
  void ZeroFill();
  bool CopyTo(CBufferWrap* target) const;
  // Byte-wise equality of counts, sizes and bytes (not part of the factory's
  // compare, which refuses buffers).
  bool SameBytes(const CBufferWrap& other) const;

 private:
  uint8_t* m_data = nullptr;
  int m_nItems = 0;
  int m_itemSize = 0;
  VarTypeID m_itemType = 0;
};

}  // namespace vorn
