// The main road: "Generate map" of the Heightfield menu on a small fractal
// project with the map view installed runs job 2 to its end, and the view
// then shows the new heightfield.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/CalcCommandsTest.h"
#include "project/calcthread/CalcJobs.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

using CalcGenerateMap = CalcCommandsViewedTest;

TEST_F(CalcGenerateMap, FractalHeightfieldRunsToItsEndAndIsShown) {
  Set("HF.Algorithm", "Fractal");
  Set("HF.Fractal.lmax", int32_t(5));
  Set("HF.Fractal.MinAlt", 0.0f);
  Set("HF.Fractal.MaxAlt", 500.0f);
  Set("HF.Fractal.Persistence", 0.5f);
  Set("WrapFlag", false);
  Set("HF.HorizScale", 10.0f);
  EXPECT_EQ(Update(ID_CALC_HF).Enabled(), std::optional<bool>(true));

  ASSERT_TRUE(router.Execute(ID_CALC_HF));
  EXPECT_EQ(JobStarts(kJobGenHF), 1);
  ASSERT_TRUE(group->WaitForWorker(-1));
  EXPECT_EQ(rec->CountErrors("HF_GenMap"), 0);

  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  ASSERT_TRUE(hf->IsInit());
  EXPECT_EQ(hf->GetWidth(), 32);
  EXPECT_EQ(hf->GetHeight(), 32);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(group->IsBusy());

  // The job's end asked the view to show the heightfield; its next tick does.
  view->ProcessMailbox();
  EXPECT_EQ(view->GetActiveMapName(), "HF");
  ASSERT_TRUE(group->WaitForWorker(-1));  // the render the show started
  EXPECT_TRUE(view->Buffer().valid.load());
  // Generated now: the item carries its check mark.
  EXPECT_EQ(Update(ID_CALC_HF).Checked(), std::optional<bool>(true));
}

}  // namespace
}  // namespace vorn
