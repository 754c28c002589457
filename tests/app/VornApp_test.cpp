#include <gtest/gtest.h>

#include "support/AppFixture.h"

namespace vorn {

TEST_F(AppTest, IsTheOneApplicationAndReportSink) {
  EXPECT_EQ(GetVornApp(), &App());
  EXPECT_EQ(GetReportSink(), &App());
}

TEST(VornAppLifetime, NoApplicationAfterTeardown) {
  { CAppFixture fx; }
  EXPECT_EQ(GetVornApp(), nullptr);
  EXPECT_EQ(GetReportSink(), nullptr);
}

}  // namespace vorn
