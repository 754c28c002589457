#pragma once
// CSubMap: the one block of pixel memory, a zeroed array of width × height
// elements of a fixed size, addressed by a 32-bit element index in row
// order. Every byte it holds is counted in MAP_RAM.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn {

// Bytes currently held by all CSubMaps, and (kept by the map layer) bytes
// paged out to disk. Atomic: arrays are made and freed on several threads.
extern std::atomic<int64_t> MAP_RAM;
extern std::atomic<int64_t> MAP_PAGED;

class CSubMap {
 public:
  CSubMap();
  virtual ~CSubMap();
  CSubMap(const CSubMap&) = delete;
  CSubMap& operator=(const CSubMap&) = delete;

  bool InitMap(int width, int height, int elemSize);
  bool FreeMap();
  bool CloneSubMap(const CSubMap* src);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetPixelSize() const { return m_elemSize; }
  int64_t GetPixelCount() const { return int64_t(m_width) * m_height; }
  bool IsInit() const { return GetPixelCount() > 0; }
  bool GetPixel(int index, void* out) const;
  bool SetPixel(int index, const void* in);
  bool GetPixelXY(int x, int y, void* out) const;
  bool SetPixelXY(int x, int y, const void* in);
  void* GetPixelPtr(int index) const;
  void* GetDataPtr() const { return m_data; }
  // Exchanges the contents of two arrays (MAP_RAM is unchanged).
  void Swap(CSubMap& other);

  // Tests replace the zero-filling allocation to probe the size checks
  // without touching real memory; null restores calloc.
  using AllocFn = void* (*)(size_t count, size_t size);
  static void SetAllocatorForTest(AllocFn fn);

 private:
  uint8_t* m_data = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_elemSize = 0;
};

}  // namespace vorn
