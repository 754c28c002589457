// The derived-map jobs on the calculation thread: the light-map job makes
// the normals and the light map on the worker, and the thread shows "LM".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/steps/DerivedStepsTest.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {
namespace {

using DerivedJobThreadTest = DerivedStepsTest;

TEST_F(DerivedJobThreadTest, LightJobOnTheWorkerShowsTheLightMap) {
  ASSERT_TRUE(group->RunThreadCalc(kJobGenLM));
  ASSERT_TRUE(group->WaitForWorker(60000));
  EXPECT_FALSE(group->IsBusy());
  EXPECT_TRUE(tn->IsInitAs(MAPTYPE_TN));
  EXPECT_TRUE(lm->IsInitAs(MAPTYPE_RGB));
  EXPECT_TRUE(lm->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"LM"});
  EXPECT_EQ(view.Pages(), std::vector<int>{16});
}

// A failed job shows nothing; the project is idle again.
TEST_F(DerivedJobThreadTest, FailedJobShowsNoMap) {
  group->DelGroupSetting("LM");
  ASSERT_TRUE(group->RunThreadCalc(kJobGenLM));
  ASSERT_TRUE(group->WaitForWorker(60000));
  EXPECT_FALSE(group->IsBusy());
  EXPECT_TRUE(rec->HasError("CMapGroup::LM_GenMap error:\r\n - cannot get light map settings"));
  EXPECT_TRUE(view.Shown().empty());
}

}  // namespace
}  // namespace vorn
