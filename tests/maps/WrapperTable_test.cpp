// The wrapper frame's rows of their own form: the row registers the name and
// prototype, and the call goes to the row's own entry untouched.
#include "maps/WrapperTable.h"

#include <gtest/gtest.h>

#include "core/Var.h"
#include "core/VarList.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

int g_rawCalls = 0;
CVar* g_rawRval = nullptr;
CVar* g_rawArgs = nullptr;

bool RawEntry(CVar* hRval, CVar* hArgs) {
  ++g_rawCalls;
  g_rawRval = hRval;
  g_rawArgs = hArgs;
  return false;
}

const SWrapperDef kRows[] = {
    {"qevfunc_test_Raw", "test.wrapper.Raw", {ArgIn(VarID_int, "n")}, nullptr, nullptr, VarID_ushort, &RawEntry},
};

TEST(WrapperTableTest, ARowOfItsOwnFormGetsTheCallAsItCame) {
  CReportCapture rep;
  g_rawCalls = 0;
  CVar rval;
  ASSERT_TRUE(rval.Create(VarID_string, "r"));  // no type check by the frame
  // Neither the result's type nor the missing list is the frame's concern.
  EXPECT_FALSE(RunWrapper(kRows[0], &rval, nullptr));
  EXPECT_EQ(g_rawCalls, 1);
  EXPECT_EQ(g_rawRval, &rval);
  EXPECT_EQ(g_rawArgs, nullptr);
  EXPECT_TRUE(rep.Errors().empty());
}

}  // namespace
}  // namespace vorn
