/*
 * Capacity is the width of the sub map, while length follows the highest index in use, so the two
 * usually differ. Copying is disabled, which leaves each list the sole holder of its sub map.
 */
#pragma once
// CListWrap: a growable list of 4-byte floats kept in a one-row CSubMap,
// used by the heightfield calculations.
#include "maps/SubMap.h"

namespace vorn {

class CListWrap {
 public:
  CListWrap();
  virtual ~CListWrap();
  CListWrap(const CListWrap&) = delete;
  CListWrap& operator=(const CListWrap&) = delete;

  bool InitList(int initLength, int maxLength, int increment, int mapType);
  bool InitFixedList(int length, int mapType);
  bool FreeList();
  bool IsInit() const { return m_init && m_highIndex >= 0; }
  int GetLength() const { return m_highIndex + 1; }
  int GetCapacity() const { return m_values.GetWidth(); }
  int GetMapType() const { return m_mapType; }
  bool IsType(int mapType) const { return m_mapType == mapType; }
  bool IsInitAndType(int mapType) const { return m_init && m_mapType == mapType; }
  static int GetBytesPerValue(int mapType);
  bool IsValidIndex(int index) const;
  bool GetValue(int index, float* out) const;
  bool SetValue(int index, const float* value);
  bool SetFloat(int index, float value);
  bool GrowTo(int index);
  bool IncrSize();
  bool GetMinMax(float* minimum, float* maximum) const;

 private:
  CSubMap m_values;
  int m_mapType = 0;
  int m_maxLength = 0;
  int m_increment = 0;
  // Raised by GrowTo and reset only by InitList and FreeList. It starts at 0, so a list that has
  // just been initialised already reports length 1.
  int m_highIndex = 0;
  bool m_init = false;
};

}  // namespace vorn
