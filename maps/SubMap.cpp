#include "maps/SubMap.h"

namespace vorn {

std::atomic<int64_t> MAP_RAM{0};
std::atomic<int64_t> MAP_PAGED{0};

CSubMap::CSubMap() = default;
CSubMap::~CSubMap() { FreeMap(); }
bool CSubMap::InitMap(int, int, int) { return false; }
bool CSubMap::FreeMap() { return false; }
bool CSubMap::CloneSubMap(const CSubMap*) { return false; }
bool CSubMap::GetPixel(int, void*) const { return false; }
bool CSubMap::SetPixel(int, const void*) { return false; }
bool CSubMap::GetPixelXY(int, int, void*) const { return false; }
bool CSubMap::SetPixelXY(int, int, const void*) { return false; }
void* CSubMap::GetPixelPtr(int) const { return nullptr; }
void CSubMap::SetAllocatorForTest(AllocFn) {}

}  // namespace vorn
