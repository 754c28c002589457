#pragma once
// A headless application with its project, for the map operations that
// report to the project or need it.
#include <gtest/gtest.h>

#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/AppFixture.h"

namespace vorn {

class ProjectMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterMapVarTypes());
    fx.App().InitProjectObject();
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
  }
  void TearDown() override { fx.App().FreeProjectObject(); }

  CAppFixture fx;
  CMapGroup* group = nullptr;
};

}  // namespace vorn
