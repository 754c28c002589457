// The item buffer of type 15.
#include <gtest/gtest.h>

#include "core/BufferWrap.h"
#include "core/VarFactory.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

TEST(BufferWrap, InitRefusals) {
  CReportCapture rep;
  CBufferWrap b;
  EXPECT_FALSE(b.Init(0, 4));
  EXPECT_FALSE(b.Init(4, -1));
  ASSERT_TRUE(b.Init(2, 3));
  // A second Init is refused rather than reallocating, so the size stays at 2 x 3 = 6 bytes.
  EXPECT_FALSE(b.Init(2, 3));
  EXPECT_EQ(rep.Errors(), Msgs({"BufferWrap::Init error:\r\n - invalid nItems (0)",
                                "BufferWrap::Init error:\r\n - invalid ItemSize (-1)",
                                "CBufferWrap::Init error:\r\n - buffer is already allocated"}));
  EXPECT_EQ(b.GetByteSize(), 6);
}

TEST(BufferWrap, SizesAreCheckedIn64Bits) {
  CReportCapture rep;
  CBufferWrap b;
  // 2^31-1 items of 1024 bytes wraps to a small number in 32 bits.
  EXPECT_FALSE(b.Init(2147483647, 1024));
  // 65537 x 65537 is 4295098369, which would wrap to 131073 in 32 bits and pass as a modest size.
  EXPECT_FALSE(b.Init(65537, 65537));
  EXPECT_EQ(rep.Errors().size(), 2u);
  EXPECT_EQ(b.GetPtr(), nullptr);
  EXPECT_EQ(b.GetItemCount(), 0);
}

TEST(BufferWrap, InitByType) {
  CReportCapture rep;
  CBufferWrap b;
  ASSERT_TRUE(b.InitByType(10, VarID_float));
  // Ten floats of 4 bytes each. The loop below checks that the new memory is zeroed.
  EXPECT_EQ(b.GetByteSize(), 40);
  EXPECT_EQ(b.GetItemType(), VarID_float);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(static_cast<uint8_t*>(b.GetPtr())[i], 0);
  CBufferWrap s, v;
  // A string has no fixed item size: the type lookup reports it and its -1 reaches Init, so this
  // one call leaves three errors. The void type stops earlier with a single one.
  EXPECT_FALSE(s.InitByType(10, VarID_string));
  EXPECT_FALSE(v.InitByType(10, VarID_void));
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_VarTypeInt error:\r\n - invalid or unsupported VarID: 11",
                                "BufferWrap::Init error:\r\n - invalid ItemSize (-1)",
                                "CBufferWrap::Init error:\r\n - call to Init failed",
                                "CBufferWrap::Init error:\r\n - invalid data size"}));
}

TEST(BufferWrap, ItemAccess) {
  CBufferWrap b;
  // The value pointers carry no size, so the item size of 4 has to match the int32_t variables
  // used below.
  ASSERT_TRUE(b.Init(3, 4));
  EXPECT_EQ(b.GetItemPtr(3), nullptr);
  EXPECT_EQ(b.GetItemPtr(-1), nullptr);
  int32_t v = 77, out = 0;
  EXPECT_TRUE(b.SetValue(2, &v));
  EXPECT_TRUE(b.GetValue(2, &out));
  EXPECT_EQ(out, 77);
  EXPECT_FALSE(b.SetValue(3, &v));
  b.ZeroFill();
  EXPECT_TRUE(b.GetValue(2, &out));
  EXPECT_EQ(out, 0);
  b.Free();
  // After Free even index 0 is out of range.
  EXPECT_EQ(b.GetItemPtr(0), nullptr);
  EXPECT_FALSE(b.GetValue(0, &out));
}

TEST(BufferWrap, CopyTo) {
  CReportCapture rep;
  CBufferWrap full, empty, typed, target;
  ASSERT_TRUE(full.Init(2, 2));
  // Copying an empty buffer succeeds and empties the target, whose 4 bytes are released.
  ASSERT_TRUE(empty.CopyTo(&full));
  EXPECT_EQ(full.GetByteSize(), 0);
  ASSERT_TRUE(typed.InitByType(3, VarID_int));
  int32_t v = 5;
  typed.SetValue(1, &v);
  ASSERT_TRUE(typed.CopyTo(&target));
  EXPECT_EQ(target.GetItemType(), VarID_int);
  EXPECT_TRUE(target.SameBytes(typed));
  // Copying a buffer onto itself succeeds without a report; the null target is the one error
  // expected.
  EXPECT_TRUE(typed.CopyTo(&typed));
  EXPECT_FALSE(typed.CopyTo(nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"CBufferWrap::CopyTo error:\r\n - invalid destination buffer"}));
}

}  // namespace
}  // namespace vorn
