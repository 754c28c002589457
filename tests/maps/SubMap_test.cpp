// The flat 2-D array and the MAP_RAM counter.
#include <gtest/gtest.h>

#include "maps/SubMap.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Refuses every allocation: the size checks can be probed for arrays far
// larger than the test machine's memory.
void* NoMemory(size_t, size_t) { return nullptr; }

// Replaces the allocator of the whole class while the object lives. The destructor passes nullptr
// to bring the usual one back, even when a failed ASSERT leaves the test early.
struct FailingAllocator {
  FailingAllocator() { CSubMap::SetAllocatorForTest(NoMemory); }
  ~FailingAllocator() { CSubMap::SetAllocatorForTest(nullptr); }
};

const char k32BitMessage[] =
    "CSubMap::InitMap error:\r\n - map size exceeds limit of 32-bit memory table. Please use a mosaic map";

TEST(SubMap, ThirtyTwoBitLimit) {
  CReportCapture rep;
  FailingAllocator noMemory;
  const int64_t ram = MAP_RAM.load();
  CSubMap m;
  // 65536 * 65536 * 1 is 2^32 bytes, one more than an unsigned 32-bit size can express.
  EXPECT_FALSE(m.InitMap(65536, 65536, 1));
  EXPECT_EQ(rep.Errors(), Msgs({k32BitMessage}));
  rep.Clear();
  EXPECT_FALSE(m.InitMap(100, 100, -1));
  EXPECT_EQ(rep.Errors(), Msgs({k32BitMessage}));
  rep.Clear();
  // One row less passes the check; only the (refused) allocation fails.
  EXPECT_FALSE(m.InitMap(65535, 65536, 1));
  ASSERT_EQ(rep.Errors().size(), 1u);
  // Compares just the start, since the message also carries the current MAP_RAM figure. A refused
  // allocation must leave that counter unchanged, as checked below.
  EXPECT_EQ(rep.Errors()[0].rfind("CSubMap::InitMap error - insufficient memory", 0), 0u);
  EXPECT_NE(rep.Errors()[0].find("MAP_RAM = "), std::string::npos);
  EXPECT_EQ(rep.Notes(), rep.Errors());
  EXPECT_EQ(MAP_RAM.load(), ram);
  EXPECT_FALSE(m.IsInit());
}

TEST(SubMap, InitAccessAndFree) {
  CReportCapture rep;
  const int64_t ram = MAP_RAM.load();
  {
    CSubMap m;
    EXPECT_FALSE(m.FreeMap());
    EXPECT_FALSE(m.InitMap(0, 5, 4));
    ASSERT_TRUE(m.InitMap(4, 3, 2));
    EXPECT_EQ(MAP_RAM.load() - ram, 24);
    // An initialised map refuses a second InitMap and keeps its size; FreeMap has to come first.
    EXPECT_FALSE(m.InitMap(4, 3, 2));
    EXPECT_EQ(m.GetWidth(), 4);
    uint16_t v = 0xBEEF, out = 0;
    EXPECT_TRUE(m.SetPixelXY(4, 0, &v));  // x = width wraps to (0, 1)
    EXPECT_TRUE(m.GetPixel(4, &out));
    EXPECT_EQ(out, 0xBEEF);
    // Pixels are numbered y * width + x, so (4, 2) is 2 * 4 + 4 = 12, the first number past the 4
    // * 3 pixels. The check is on this number, not on x alone.
    EXPECT_FALSE(m.SetPixelXY(4, 2, &v));
    EXPECT_FALSE(m.GetPixel(12, &out));
    EXPECT_EQ(m.GetPixelPtr(-1), nullptr);
    EXPECT_TRUE(m.FreeMap());
    EXPECT_EQ(MAP_RAM.load(), ram);
    ASSERT_TRUE(m.InitMap(2, 2, 1));
  }
  EXPECT_EQ(MAP_RAM.load(), ram);  // the destructor frees as well
  // Only the two InitMap refusals leave messages. Freeing an empty map and reaching outside the
  // pixels just return false or null.
  EXPECT_EQ(rep.Errors(), Msgs({"CSubMap::InitMap error:\r\n - Invalid size arguments",
                                "CSubMap::InitMap error:\r\n - Map already initialised"}));
}

TEST(SubMap, Clone) {
  CReportCapture rep;
  const int64_t ram = MAP_RAM.load();
  {
    CSubMap a, b, empty;
    ASSERT_TRUE(a.InitMap(4, 6, 1));
    static_cast<uint8_t*>(a.GetDataPtr())[23] = 9;
    // 6 x 4 and 4 x 6 both hold 24 one-byte pixels, which is what lets the clone keep this buffer
    // and change only the shape.
    ASSERT_TRUE(b.InitMap(6, 4, 1));
    void* buffer = b.GetDataPtr();
    ASSERT_TRUE(b.CloneSubMap(&a));
    EXPECT_EQ(b.GetDataPtr(), buffer);  // same count and size: reused
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(static_cast<uint8_t*>(b.GetDataPtr())[23], 9);
    ASSERT_TRUE(empty.CloneSubMap(&a));
    CSubMap c;
    ASSERT_TRUE(c.InitMap(2, 2, 4));
    ASSERT_TRUE(c.CloneSubMap(&a));
    EXPECT_EQ(c.GetPixelSize(), 1);
    // The maps a, b, empty and c now hold 24 bytes each, so the 2 * 2 * 4 = 16 bytes that c had
    // before were given back.
    EXPECT_EQ(MAP_RAM.load() - ram, 4 * 24);
    CSubMap none;
    EXPECT_FALSE(c.CloneSubMap(&none));
    EXPECT_EQ(rep.Errors(), Msgs({"CSubMap::CloneSubMap error\n - map not initialised"}));
  }
  EXPECT_EQ(MAP_RAM.load(), ram);
}

}  // namespace
}  // namespace vorn
