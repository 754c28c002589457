// Gathering reports: while a gather lives, this thread's errors reach the log
// only and are kept for the one message of the operation that gathers them.
#include "core/Report.h"

#include <gtest/gtest.h>

#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

TEST(ReportGather, ErrorsGoToTheLogAndTheInnermostGatherUntilItEnds) {
  CReportCapture rep;
  {
    CReportGather outer;
    ReportError("first");
    {
      CReportGather inner;
      ReportError("second");
      ReportError("");
      ReportErrorF("third %d", 3);
      EXPECT_EQ(inner.Text(), "second\r\nthird 3");
    }
    EXPECT_EQ(outer.Text(), "first");
    EXPECT_TRUE(rep.Errors().empty());
  }
  ReportError("after");
  EXPECT_EQ(rep.Errors(), Msgs({"after"}));
  EXPECT_EQ(rep.Logs(), Msgs({"first", "second", "third 3"}));
}

}  // namespace
}  // namespace vorn
