#pragma once
// A headless host with a stub calculation context, for the map operations
// that report their progress to the project or need its folder.
#include <gtest/gtest.h>

#include "maps/MapWrap.h"
#include "support/core/HeadlessHost.h"
#include "support/core/StubCalcContext.h"

namespace vorn {

class ProjectMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterMapVarTypes());
    ASSERT_EQ(GetCalcContext(), group);
  }

  CHeadlessHost fx;
  CStubCalcContext context;
  CStubCalcContext* group = &context;
};

}  // namespace vorn
