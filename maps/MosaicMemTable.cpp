/*
 * Hands out tile buffers by slot number, lowest free slot first, and takes them back for reuse.
 * InitTable must succeed first; after that a slot is taken either by AllocTile in one go or by
 * ReserveSlot followed by FillSlot. EraseTile gives a slot back with its pixels zeroed and its
 * buffer kept, while FreeTile releases the pixels too. Take and MarkFree keep the in-use flag, the
 * used count and the free-slot bookkeeping in step.
 */
#include "maps/MosaicMemTable.h"

#include <cstring>
#include <utility>

#include "core/Report.h"

namespace vorn {

namespace {
// The slot table counts in MAP_RAM like every pixel array.
int64_t TableBytes(size_t slots) { return int64_t(slots * sizeof(void*) * 2); }
}  // namespace

CMosaicMemTable::CMosaicMemTable() = default;
// The slots would release their buffers by themselves, but only FreeTable takes the table's bytes
// off MAP_RAM again.
CMosaicMemTable::~CMosaicMemTable() { FreeTable(); }

bool CMosaicMemTable::InitTable(int slotCount, int tileSize, int pixelSize) {
  if (slotCount <= 0) {
    ReportError("CMosaicMemTable::InitTable error\r\n - table size must exceed 0");
    return false;
  }
  if (tileSize <= 0) {
    ReportError("CMosaicMemTable::InitTable error\r\n - SubMapSize must exceed 0");
    return false;
  }
  if (pixelSize <= 0) {
    ReportError("CMosaicMemTable::InitTable error\r\n - PixelMemSize must exceed 0");
    return false;
  }
  // Rejected arguments leave an existing table untouched; from here on the old one is gone, even
  // if the new allocation fails.
  FreeTable();
  try {
    m_slots.resize(size_t(slotCount));
  } catch (...) {
    m_slots.clear();
    ReportError("CMosaicMemTable::InitTable error\r\n - cannot allocate MemTable array");
    return false;
  }
  MAP_RAM += TableBytes(m_slots.size());
  m_tileSize = tileSize;
  m_pixelSize = pixelSize;
  m_usedCount = 0;
  m_freeBelow.clear();
  m_highWater = 0;
  return true;
}

int CMosaicMemTable::LowestFreeSlot() const {
  if (!IsInit()) {
    ReportError("CMosaicMemTable::AllocTile error\r\n - MemTable not initialised");
    return -1;
  }
  // Entries of m_freeBelow lie below m_highWater, so the set's smallest wins. With 4 slots and 0
  // to 2 taken, the mark is 3; freeing 1 makes the next calls yield 1, then 3, then -1.
  int slot = -1;
  if (!m_freeBelow.empty())
    slot = *m_freeBelow.begin();
  else if (m_highWater < int(m_slots.size()))
    slot = m_highWater;
  if (slot < 0) {
    ReportError("CMosaicMemTable::AllocTile error\r\nNo free maps to alloc!");
    return -1;
  }
  return slot;
}

// Expects the slot LowestFreeSlot has just returned: any higher one would leave a gap that neither
// the mark nor the set records.
void CMosaicMemTable::Take(int slot) {
  m_slots[size_t(slot)].inUse = true;
  ++m_usedCount;
  if (slot == m_highWater)
    ++m_highWater;
  else
    m_freeBelow.erase(slot);
}

int CMosaicMemTable::AllocTile(bool erase) {
  const int slot = LowestFreeSlot();
  if (slot < 0) return -1;
  SSlot& s = m_slots[size_t(slot)];
  // Until Take runs, a failure leaves the slot free, and the next call tries the same one again.
  // The erase flag matters only for a buffer that is already allocated.
  if (!IsAllocated(s)) {
    if (!s.buffer) s.buffer = std::make_unique<CSubMap>();
    if (!s.buffer->InitMap(m_tileSize, m_tileSize, m_pixelSize)) {
      ReportError("CMosaicMemTable::AllocTile error\r\n - could not initialise map!");
      return -1;
    }
  } else if (erase && !EraseTile(slot)) {
    ReportError("CMosaicMemTable::AllocTile error\r\n - could not erase map!");
    return -1;
  }
  Take(slot);
  return slot;
}

int CMosaicMemTable::ReserveSlot() {
  const int slot = LowestFreeSlot();
  if (slot < 0) return -1;
  SSlot& s = m_slots[size_t(slot)];
  if (!s.buffer) s.buffer = std::make_unique<CSubMap>();
  // Taken before its pixels exist, so GetTileHandle refuses the slot until FillSlot has
  // initialised the buffer.
  Take(slot);
  return slot;
}

// Needs a slot from ReserveSlot, which creates the buffer object used here. On failure the slot
// stays in use, and the caller has to give it back.
bool CMosaicMemTable::FillSlot(int slot, bool erase) {
  if (slot < 0 || slot >= int(m_slots.size())) return false;
  SSlot& s = m_slots[size_t(slot)];
  if (!IsAllocated(s)) {
    if (!s.buffer->InitMap(m_tileSize, m_tileSize, m_pixelSize)) {
      ReportError("CMosaicMemTable::AllocTile error\r\n - could not initialise map!");
      return false;
    }
  } else if (erase) {
    // EraseTile would not do here, as it ends in MarkFree and would release the reserved slot. The
    // factors are widened first because an int product can overflow: 32768 x 32768 x 2 is already
    // 2^31.
    std::memset(s.buffer->GetDataPtr(), 0, size_t(m_tileSize) * size_t(m_tileSize) * size_t(m_pixelSize));
  }
  return true;
}

bool CMosaicMemTable::GetTileHandle(int slot, CSubMap** ppBuffer) const {
  if (m_slots.empty()) {
    ReportError("CMosaicMemTable::GetTileHandle error\r\n - MemTable not initialised");
    return false;
  }
  if (slot < 0) {
    ReportErrorF("CMosaicMemTable::GetTileHandle error\r\n - index is less than zero (%d)", slot);
    return false;
  }
  if (slot >= int(m_slots.size())) {
    ReportError("CMosaicMemTable::GetTileHandle error\r\n - index exceeds MemTable size");
    return false;
  }
  const SSlot& s = m_slots[size_t(slot)];
  if (!IsAllocated(s)) {
    ReportErrorF("CMosaicMemTable::GetTileHandle error\r\n - MemMap %d is not allocated", slot);
    return false;
  }
  if (!s.inUse) {
    ReportErrorF("CMosaicMemTable::GetTileHandle error\r\n - MemMap %d is not in use", slot);
    return false;
  }
  // The table keeps ownership; a caller that only wants the check may pass null.
  if (ppBuffer) *ppBuffer = s.buffer.get();
  return true;
}

void CMosaicMemTable::MarkFree(int slot) {
  SSlot& s = m_slots[size_t(slot)];
  // Keeps a repeated release from lowering the count twice, and never-used slots out of
  // m_freeBelow.
  if (!s.inUse) return;
  s.inUse = false;
  --m_usedCount;
  m_freeBelow.insert(slot);
}

bool CMosaicMemTable::EraseTile(int slot) {
  if (slot < 0 || slot >= int(m_slots.size())) {
    ReportError("CMosaicMemTable::EraseTile error\r\n - index out of range");
    return false;
  }
  SSlot& s = m_slots[size_t(slot)];
  if (!s.buffer) {
    ReportError("CMosaicMemTable::EraseTile error\r\n - cannot access map");
    return false;
  }
  if (s.buffer->GetPixelCount() != int64_t(m_tileSize) * m_tileSize) {
    ReportError("CMosaicMemTable::EraseTile error\r\n - map is not allocated to correct size");
    return false;
  }
  if (s.buffer->GetPixelSize() != m_pixelSize) {
    ReportError("CMosaicMemTable::EraseTile error\r\n - map is not allocated to correct PixelMemSize");
    return false;
  }
  if (!s.buffer->GetDataPtr()) {
    ReportError("CMosaicMemTable::EraseTile error\r\n - pixel pointers are illegal");
    return false;
  }
  std::memset(s.buffer->GetDataPtr(), 0, size_t(m_tileSize) * size_t(m_tileSize) * size_t(m_pixelSize));
  // Has no effect when AllocTile calls in, since its slot is not in use yet.
  MarkFree(slot);
  return true;
}

bool CMosaicMemTable::FreeTile(int slot) {
  if (slot < 0 || slot >= int(m_slots.size())) return false;
  SSlot& s = m_slots[size_t(slot)];
  if (s.buffer) s.buffer->FreeMap();
  MarkFree(slot);
  return true;
}

void CMosaicMemTable::FreeAllTiles() {
  for (int i = 0; i < int(m_slots.size()); ++i) FreeTile(i);
}

void CMosaicMemTable::FreeTable() {
  if (m_slots.empty()) return;
  FreeAllTiles();
  MAP_RAM -= TableBytes(m_slots.size());
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<SSlot>().swap(m_slots);
  m_freeBelow.clear();
  m_highWater = 0;
  m_usedCount = 0;
  m_tileSize = 0;
  m_pixelSize = 0;
}

}  // namespace vorn
