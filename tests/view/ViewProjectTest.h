#pragma once
// The view's tests that need the application and an empty project.
#include <gtest/gtest.h>

#include <memory>

#include "project/MapGroup.h"
#include "support/app/AppFixture.h"

namespace vorn {

class ViewProjectTest : public ::testing::Test {
 protected:
  void StartProject() {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
  }

  std::unique_ptr<CAppFixture> fx;
  CMapGroup* group = nullptr;
};

}  // namespace vorn
