/*
 * Drives a table of equally sized square tile buffers that callers address by slot number.
 * InitTable sets the slot count, tile side and pixel size; AllocTile then hands out slots, and
 * GetTileHandle gives access to the buffer of a slot in use. EraseTile parks a slot with its
 * buffer kept for the next AllocTile. Where memory matters, the tests compare the shared MAP_RAM
 * counter with a reading taken earlier in the same test.
 */
#include "maps/MosaicMemTable.h"

#include <gtest/gtest.h>

#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

TEST(MosaicMemTableTest, InitRefusesBadSizes) {
  struct Case {
    int slots, tile, pixel;
    const char* msg;
  } cases[] = {
      {0, 4, 1, "CMosaicMemTable::InitTable error\r\n - table size must exceed 0"},
      {3, 0, 1, "CMosaicMemTable::InitTable error\r\n - SubMapSize must exceed 0"},
      {3, 4, 0, "CMosaicMemTable::InitTable error\r\n - PixelMemSize must exceed 0"},
  };
  for (const Case& c : cases) {
    CReportCapture rep;
    CMosaicMemTable t;
    EXPECT_FALSE(t.InitTable(c.slots, c.tile, c.pixel));
    EXPECT_EQ(rep.Errors(), Msgs({c.msg}));
    EXPECT_FALSE(t.IsInit());
  }
}

TEST(MosaicMemTableTest, AllocTakesLowestFreeSlot) {
  CMosaicMemTable t;
  ASSERT_TRUE(t.InitTable(3, 4, 2));
  EXPECT_EQ(t.AllocTile(false), 0);
  EXPECT_EQ(t.AllocTile(false), 1);
  EXPECT_EQ(t.AllocTile(false), 2);
  // Erasing the middle slot of the full table leaves 0 and 2 in use, so the count falls from 3 to
  // 2 and slot 1 is the one free choice.
  ASSERT_TRUE(t.EraseTile(1));
  EXPECT_EQ(t.GetUsedCount(), 2);
  EXPECT_EQ(t.AllocTile(false), 1);
  CReportCapture rep;
  EXPECT_EQ(t.AllocTile(false), -1);
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMemTable::AllocTile error\r\nNo free maps to alloc!"}));
  // The lowest of several free slots comes first.
  ASSERT_TRUE(t.FreeTile(2));
  // Slot 2 is given up before slot 0, so getting 0 back first shows that the index decides, not
  // the order of release.
  ASSERT_TRUE(t.EraseTile(0));
  EXPECT_EQ(t.AllocTile(true), 0);
  EXPECT_EQ(t.AllocTile(true), 2);
}

TEST(MosaicMemTableTest, ParkedSlotIsReusedWithoutAllocation) {
  CMosaicMemTable t;
  ASSERT_TRUE(t.InitTable(2, 8, 4));
  const int s = t.AllocTile(false);
  CSubMap* buf = nullptr;
  ASSERT_TRUE(t.GetTileHandle(s, &buf));
  // Dirties one byte of the 8 * 8 * 4 = 256 byte tile, so the zero found after reuse proves that
  // AllocTile clears a kept buffer.
  static_cast<uint8_t*>(buf->GetDataPtr())[5] = 7;
  ASSERT_TRUE(t.EraseTile(s));
  const int64_t ram = MAP_RAM.load();
  EXPECT_EQ(t.AllocTile(false), s);
  EXPECT_EQ(MAP_RAM.load(), ram);
  ASSERT_TRUE(t.GetTileHandle(s, &buf));
  EXPECT_EQ(static_cast<uint8_t*>(buf->GetDataPtr())[5], 0);
}

TEST(MosaicMemTableTest, HandleOfParkedOrUnallocatedSlotFails) {
  CMosaicMemTable t;
  ASSERT_TRUE(t.InitTable(3, 4, 1));
  const int s = t.AllocTile(false);
  ASSERT_TRUE(t.EraseTile(s));
  CReportCapture rep;
  CSubMap* buf = nullptr;
  EXPECT_FALSE(t.GetTileHandle(s, &buf));
  // Slot 2 was never allocated while slot 0 was allocated and then parked, and the two states have
  // different messages. The indexes -1 and 3 lie just outside the valid range 0 to 2.
  EXPECT_FALSE(t.GetTileHandle(2, &buf));
  EXPECT_FALSE(t.GetTileHandle(-1, &buf));
  EXPECT_FALSE(t.GetTileHandle(3, &buf));
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMemTable::GetTileHandle error\r\n - MemMap 0 is not in use",
                                "CMosaicMemTable::GetTileHandle error\r\n - MemMap 2 is not allocated",
                                "CMosaicMemTable::GetTileHandle error\r\n - index is less than zero (-1)",
                                "CMosaicMemTable::GetTileHandle error\r\n - index exceeds MemTable size"}));
}

TEST(MosaicMemTableTest, ReinitFreesBuffers) {
  const int64_t before = MAP_RAM.load();
  {
    CMosaicMemTable t;
    ASSERT_TRUE(t.InitTable(4, 16, 4));
    for (int i = 0; i < 4; ++i) ASSERT_GE(t.AllocTile(false), 0);
    EXPECT_GE(MAP_RAM.load() - before, 4 * 16 * 16 * 4);
    ASSERT_TRUE(t.InitTable(2, 16, 4));
    // Less than one tile of 16 * 16 * 4 = 1024 bytes may remain, so all four old buffers are gone
    // and the new table has not yet allocated a tile.
    EXPECT_LT(MAP_RAM.load() - before, 16 * 16 * 4);
    EXPECT_EQ(t.GetUsedCount(), 0);
  }
  EXPECT_EQ(MAP_RAM.load(), before);
}

}  // namespace
}  // namespace vorn
