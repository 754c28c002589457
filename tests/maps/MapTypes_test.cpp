// Map type codes and names.
#include <gtest/gtest.h>

#include "maps/MapTypes.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

TEST(MapTypes, Lookups) {
  // The capture is checked twice below: it must be empty after every lookup up to the unknown code
  // 99, and hold one message after code 5.
  CReportCapture rep;
  for (const char* n : {"HF", "hf", "Hf", "WS", "float"}) EXPECT_EQ(GetMapTypeID(n), 20) << n;
  // A result of 0 means no such type. "VM" has no type code, although GetMapLongName further down
  // does know it.
  for (const char* n : {"VM", "", "Heightfield"}) EXPECT_EQ(GetMapTypeID(n), 0) << n;
  EXPECT_EQ(GetMapTypeID("16BIT"), 2);
  EXPECT_EQ(GetMapTypeID("speclm"), 3);
  std::string s = "unchanged";
  EXPECT_TRUE(GetMapTypeName(20, s));
  EXPECT_EQ(s, "HF");
  // A failed code lookup leaves the caller's string alone, whereas a failed GetMapLongName at the
  // end empties it.
  for (int code : {0, 6, 51}) {
    s = "unchanged";
    EXPECT_FALSE(GetMapTypeName(code, s));
    EXPECT_EQ(s, "unchanged");
  }
  // Every short name reads back to its code.
  for (int code : {1, 2, 3, 4, 5, 10, 20, 30, 40, 41, 50, 52}) {
    ASSERT_TRUE(GetMapTypeName(code, s));
    EXPECT_EQ(GetMapTypeID(s), code) << s;
  }
  EXPECT_EQ(PixelMemSizeOf(52), 8);
  EXPECT_EQ(PixelMemSizeOf(10), 10);
  EXPECT_EQ(PixelMemSizeOf(99), 0);
  EXPECT_TRUE(rep.Errors().empty());
  // Code 5 also gives 0, but unlike the unknown code 99 it is reported.
  EXPECT_EQ(PixelMemSizeOf(5), 0);
  EXPECT_EQ(rep.Errors(), Msgs({"PixelMemSizeOf error\r\n - cannot get pixel size for custom map"}));
  EXPECT_TRUE(GetMapLongName("speclm", s));
  EXPECT_EQ(s, "Specular light map");
  EXPECT_TRUE(GetMapLongName("VM", s));
  EXPECT_EQ(s, "Vegetation map");
  s = "before";
  EXPECT_FALSE(GetMapLongName("XY", s));
  EXPECT_EQ(s, "");
}

}  // namespace
}  // namespace vorn
