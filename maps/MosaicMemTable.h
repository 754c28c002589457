#pragma once
// CMosaicMemTable: the pool of tile buffers behind a mosaic. One slot per
// tile; a slot owns a tile buffer (tile size x tile size pixels) once used,
// and an in-use flag. Released buffers are parked (kept allocated, zeroed)
// for reuse, or freed when the mosaic asks.
//
// Threads: no lock of its own; the mosaic calls it under its tile-state
// lock. Slot records never move after InitTable, so a buffer found by
// GetTileHandle stays valid until its slot is freed.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "maps/SubMap.h"

namespace vorn {

class CMosaicMemTable {
 public:
  CMosaicMemTable();
  virtual ~CMosaicMemTable();
  CMosaicMemTable(const CMosaicMemTable&) = delete;
  CMosaicMemTable& operator=(const CMosaicMemTable&) = delete;

  bool InitTable(int slotCount, int tileSize, int pixelSize);
  bool IsInit() const { return m_tileSize >= 1 && m_pixelSize >= 1 && !m_slots.empty(); }
  int GetSlotCount() const { return int(m_slots.size()); }
  // Slots whose buffer is allocated and whose in-use flag is set.
  int GetUsedCount() const { return m_usedCount; }
  // The lowest free slot, in use afterwards; -1 on failure.
  int AllocTile(bool erase);
  // AllocTile in two halves, so that the buffer can be made ready outside
  // the mosaic's lock: the lowest free slot, in use (and counted) at once,
  // its buffer possibly not allocated; -1 on failure.
  int ReserveSlot();
  // Allocates the reserved slot's buffer, or zeroes it when asked. Only
  // the thread that reserved the slot touches it meanwhile.
  bool FillSlot(int slot, bool erase);
  bool GetTileHandle(int slot, CSubMap** ppBuffer) const;
  bool EraseTile(int slot);
  bool FreeTile(int slot);
  void FreeAllTiles();
  void FreeTable();

  // The first pixel of an in-use slot, null otherwise (the pixel hot path).
  uint8_t* SlotData(int slot) const {
    const SSlot& s = m_slots[size_t(slot)];
    return s.inUse && s.buffer ? static_cast<uint8_t*>(s.buffer->GetDataPtr()) : nullptr;
  }

 private:
  struct SSlot {
    std::unique_ptr<CSubMap> buffer;  // null or not initialised: unallocated
    bool inUse = false;
  };
  bool IsAllocated(const SSlot& s) const { return s.buffer && s.buffer->IsInit(); }
  // The lowest free slot (-1, reported, when none); Take marks it in use.
  int LowestFreeSlot() const;
  void Take(int slot);
  void MarkFree(int slot);

  std::vector<SSlot> m_slots;
  int m_tileSize = 0;
  int m_pixelSize = 0;
  int m_usedCount = 0;
  // Lowest free slot without a scan: free slots below the high-water mark
  // are in m_freeBelow; every slot from m_highWater on was never in use.
  std::set<int> m_freeBelow;
  int m_highWater = 0;
};

}  // namespace vorn
