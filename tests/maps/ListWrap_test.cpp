// The growable float list.
#include <gtest/gtest.h>

#include "maps/ListWrap.h"
#include "maps/SubMap.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Checks a float list that grows on writing up to a fixed maximum, its fixed-size form and its
// refusals. A write past the end extends the length, and the memory held is counted in MAP_RAM
// until the list goes away.
TEST(ListWrap, GrowsInSteps) {
  const int64_t ramBefore = MAP_RAM.load();
  {
    CListWrap l;
    ASSERT_TRUE(l.InitList(4, 10, 4, 20));
    EXPECT_EQ(l.GetLength(), 1);
    float v = 0;
    EXPECT_TRUE(l.GetValue(0, &v));
    EXPECT_EQ(v, 0.f);
    EXPECT_TRUE(l.SetFloat(2, 2.5f));
    EXPECT_TRUE(l.SetFloat(9, 9.5f));
    EXPECT_EQ(l.GetCapacity(), 10);
    // The length follows the highest index written: 9 gives 10, which is also the maximum, so
    // index 10 is refused next.
    EXPECT_EQ(l.GetLength(), 10);
    EXPECT_TRUE(l.GetValue(2, &v));  // kept through the growth
    EXPECT_EQ(v, 2.5f);
    EXPECT_FALSE(l.SetFloat(10, 1.f));
    // Ten floats of 4 bytes; the smaller buffer from before the growth is no longer counted.
    EXPECT_EQ(MAP_RAM.load() - ramBefore, 40);
  }
  EXPECT_EQ(MAP_RAM.load(), ramBefore);
}

TEST(ListWrap, FixedList) {
  CListWrap l;
  ASSERT_TRUE(l.InitFixedList(5, 20));
  EXPECT_FALSE(l.SetFloat(5, 1.f));
  EXPECT_TRUE(l.SetFloat(4, 1.f));
  EXPECT_EQ(l.GetLength(), 5);
  float v = 3;
  EXPECT_TRUE(l.SetValue(1, &v));
  float lo = 0, hi = 0;
  ASSERT_TRUE(l.GetMinMax(&lo, &hi));
  // The list holds 0, 3, 0, 0, 1, so elements not yet written count as 0 here.
  EXPECT_EQ(lo, 0.f);
  EXPECT_EQ(hi, 3.f);
}

TEST(ListWrap, Refusals) {
  CReportCapture rep;
  CListWrap l;
  EXPECT_FALSE(l.InitList(4, 10, 4, 1));
  EXPECT_FALSE(l.InitList(0, 10, 4, 20));
  EXPECT_FALSE(l.InitList(4, 0, 4, 20));
  ASSERT_TRUE(l.InitList(4, 10, 4, 20));
  // A list in use must be freed before it can be set up again.
  EXPECT_FALSE(l.InitList(4, 10, 4, 20));
  EXPECT_EQ(rep.Errors(), Msgs({"CListWrap::InitList error:\r\n - Unknown map type",
                                "CListWrap::InitList error:\r\n - InitLength must be non-zero",
                                "CListWrap::InitList error:\r\n - MaxLength must be non-zero",
                                "CMapList::InitList error:\r\n - List already initialised"}));
  float lo = 1, hi = 1;
  // A fresh list has one element, 0, so both ends are 0.
  ASSERT_TRUE(l.GetMinMax(&lo, &hi));
  EXPECT_EQ(lo, 0.f);
  EXPECT_EQ(hi, 0.f);
  EXPECT_FALSE(l.GrowTo(-1));
  EXPECT_TRUE(l.FreeList());
  EXPECT_FALSE(l.IsInit());
  EXPECT_FALSE(l.SetFloat(0, 1.f));
}

}  // namespace
}  // namespace vorn
