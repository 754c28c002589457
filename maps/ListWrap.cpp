/*
 * Keeps floats in a one-row sub map that grows on demand. InitList must succeed before any value
 * can be written; it allocates the first block and records the growth limits. The two setters go
 * through GrowTo, which calls IncrSize until the index fits and then raises m_highIndex, the bound
 * that reads and GetMinMax go by.
 */
#include "maps/ListWrap.h"

#include <algorithm>
#include <cstring>

#include "core/Report.h"
#include "maps/MapTypes.h"

namespace vorn {

CListWrap::CListWrap() = default;

CListWrap::~CListWrap() { FreeList(); }

// The checks come before any allocation, and the members are set only once the block exists, so a
// refused call leaves them as they were. A list in use has to go through FreeList first.
bool CListWrap::InitList(int initLength, int maxLength, int increment, int mapType) {
  if (initLength == 0) {
    ReportError("CListWrap::InitList error:\r\n - InitLength must be non-zero");
    return false;
  }
  if (maxLength == 0) {
    ReportError("CListWrap::InitList error:\r\n - MaxLength must be non-zero");
    return false;
  }
  if (m_init) {
    ReportError("CMapList::InitList error:\r\n - List already initialised");
    return false;
  }
  if (mapType != MAPTYPE_HF) {
    ReportError("CListWrap::InitList error:\r\n - Unknown map type");
    return false;
  }
  if (!m_values.InitMap(initLength, 1, GetBytesPerValue(mapType))) {
    ReportErrorF("CListWrap::InitList error:\r\n - Cannot allocate memory\r\nlength = %d\r\nmem per pixel = %d",
                 initLength, 4);
    return false;
  }
  m_mapType = mapType;
  m_maxLength = maxLength;
  m_increment = increment;
  m_highIndex = 0;
  m_init = true;
  return true;
}

// With an increment of 0 IncrSize refuses, so writes past the initial length fail.
bool CListWrap::InitFixedList(int length, int mapType) { return InitList(length, length, 0, mapType); }

bool CListWrap::FreeList() {
  // If the sub map cannot be freed, the members keep their values and the list still counts as
  // initialised.
  if (m_init && m_values.GetPixelCount() > 0 && !m_values.FreeMap()) {
    ReportError("CListWrap::FreeList error:\r\n - Cannot free SubMap");
    return false;
  }
  m_mapType = 0;
  m_maxLength = 0;
  m_increment = 0;
  m_highIndex = 0;
  m_init = false;
  return true;
}

int CListWrap::GetBytesPerValue(int mapType) { return mapType == MAPTYPE_HF ? 4 : 0; }

bool CListWrap::IsValidIndex(int index) const { return m_init && index >= 0 && index <= m_highIndex; }

bool CListWrap::GetValue(int index, float* out) const {
  if (!out || !IsValidIndex(index)) return false;
  return m_values.GetPixel(index, out);
}

bool CListWrap::SetValue(int index, const float* value) {
  if (!m_init || !value || !GrowTo(index)) return false;
  return m_values.SetPixel(index, value);
}

bool CListWrap::SetFloat(int index, float value) {
  if (!IsInitAndType(MAPTYPE_HF) || !GrowTo(index)) return false;
  float check;
  if (!GetValue(index, &check)) return false;
  return m_values.SetPixel(index, &value);
}

// With capacity 10, increment 4 and maximum 16, index 15 takes two steps: 14, then 16. Index 16
// fails and leaves m_highIndex alone.
bool CListWrap::GrowTo(int index) {
  if (index < 0 || !m_init) return false;
  while (index >= GetCapacity())
    if (!IncrSize()) return false;
  m_highIndex = std::max(m_highIndex, index);
  return true;
}

bool CListWrap::IncrSize() {
  if (!m_init || GetCapacity() >= m_maxLength || m_increment <= 0) return false;
  // Summed in 64 bits so that a large increment cannot overflow before the cap applies.
  const int newCap = int(std::min<int64_t>(int64_t(GetCapacity()) + m_increment, m_maxLength));
  CSubMap grown;
  if (!grown.InitMap(newCap, 1, 4)) {
    ReportError("CListWrap::IncrSize error:\r\n - Cannot allocate memory");
    return false;
  }
  std::memcpy(grown.GetDataPtr(), m_values.GetDataPtr(), size_t(GetCapacity()) * 4);
  // The old array goes with `grown`; the values stay where they were on
  // every failure above.
  m_values.Swap(grown);
  return true;
}

bool CListWrap::GetMinMax(float* minimum, float* maximum) const {
  if (!minimum || !maximum || !IsInitAndType(MAPTYPE_HF)) return false;
  for (int i = 0; i <= m_highIndex; ++i) {
    float v;
    if (!GetValue(i, &v)) return false;
    // The first value seeds both outputs, so they need no starting value from the caller.
    if (i == 0) {
      *minimum = *maximum = v;
    } else {
      if (v < *minimum) *minimum = v;
      if (v > *maximum) *maximum = v;
    }
  }
  return true;
}

}  // namespace vorn
