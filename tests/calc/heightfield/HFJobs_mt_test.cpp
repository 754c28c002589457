// The heightfield starters queue their entry and the calculation thread
// runs the job: the heightfield changed, the derived maps invalid, the
// stack empty again.
#include <set>

#include "calc/heightfield/HFJobs.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/ProjectFixture.h"

namespace vorn {
namespace {

// Checks four heightfield starters end to end on the calculation thread. Setup registers their
// steps, fills a 40 x 40 "HF" with heights from -50 to 50 and creates "TN" as the derived map to
// watch. The test starts one job at a time on that same heightfield, so a job works on what the
// one before it left.
class HFJobsThreadTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Step(kJobHF_Clamp, HF_ClampMapThreadProc);
    Step(kJobHF_Clip, HF_ClipMapThreadProc);
    Step(kJobHF_GradFilter, HF_GradFilterThreadProc);
    Step(kJobHF_CurvFilter, HF_CurvFilterThreadProc);
    ASSERT_TRUE(GetMap("HF", &hf));
    ASSERT_TRUE(hf->InitMap(40, 40, MAPTYPE_HF, 1.0f, false));
    for (int i = 0; i < 1600; ++i) {
      const float v = float((i * 37) % 101) - 50.0f;
      hf->SetPixelByIndex(i, &v);
    }
    CMapWrap* m = nullptr;
    ASSERT_TRUE(GetOrCreateMap("TN", &m));
  }
  int StackCount(const char* stack) {
    std::lock_guard lock(group->GetGroupLock());
    CVarList* list = group->GetGroupVarList()->FindData<CVarList>(stack);
    // A missing stack gives -1, so an expected 0 means the stack was created and its entry taken
    // off again.
    return list ? list->GetCount() : -1;
  }
  CMapWrap* hf = nullptr;
};

TEST_F(HFJobsThreadTest, StartersRunTheirJobs) {
  ASSERT_TRUE(group->HF_ClampMapThreaded(0.0f, 1.0f));
  // The job changes the pixels on another thread, so they are read after the group is idle.
  ASSERT_TRUE(WaitIdle());
  float mn = 0, mx = 0;
  ASSERT_TRUE(hf->GetMinMaxAlt(mn, mx));
  EXPECT_FLOAT_EQ(mn, 0.0f);
  EXPECT_FLOAT_EQ(mx, 1.0f);
  EXPECT_TRUE(GetMapFlag("TN", MAPFLAG_IsInvalid));
  EXPECT_EQ(StackCount("HF.Clamp"), 0);

  // The clamp left a maximum of 1; mode 1 brings what lies above 0.5 down to 0.5.
  ASSERT_TRUE(group->HF_ClipMapThreaded(0.5f, 0.5f, 1));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(hf->GetMinMaxAlt(mn, mx));
  EXPECT_FLOAT_EQ(mx, 0.5f);

  ASSERT_TRUE(group->HF_GradFilterThreaded(0.0f, 2));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(group->HF_CurvFilterThreaded(0.0f, 2));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(StackCount("HF.GradFilter"), 0);
  EXPECT_EQ(StackCount("HF.CurvFilter"), 0);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(hf->GetBusyFlag());
  EXPECT_TRUE(rec.Errors().empty()) << (rec.Errors().empty() ? "" : rec.Errors().front());
}

}  // namespace
}  // namespace vorn
