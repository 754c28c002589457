/*
 * Holds no values: the calls that set up, fill, read or grow the list answer false whatever their
 * arguments, and output pointers are left unwritten.
 */
#include "core/ListWrap.h"

namespace vorn {

CListWrap::CListWrap() = default;
CListWrap::~CListWrap() { FreeList(); }
bool CListWrap::InitList(int, int, int, int) { return false; }
bool CListWrap::InitFixedList(int, int) { return false; }
bool CListWrap::FreeList() { return false; }
// Map type 20 takes 4 bytes a value; other types give 0.
int CListWrap::GetBytesPerValue(int mapType) { return mapType == 20 ? 4 : 0; }
bool CListWrap::IsValidIndex(int) const { return false; }
bool CListWrap::GetValue(int, float*) const { return false; }
bool CListWrap::SetValue(int, const float*) { return false; }
bool CListWrap::SetFloat(int, float) { return false; }
bool CListWrap::GrowTo(int) { return false; }
bool CListWrap::IncrSize() { return false; }
bool CListWrap::GetMinMax(float*, float*) const { return false; }

}  // namespace vorn
