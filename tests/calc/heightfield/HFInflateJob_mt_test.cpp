// Job 208 on the calculation thread: the starter queues nLevels and the
// project's "HF" and "DM" on the "HF.Inflate" stack, the job inflates the
// heightfield and reports its new size.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "calc/heightfield/HFInflate.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/ProjectFixture.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {
namespace {

class InflateJobTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // Ties the job number to the real thread procedure, so the tests run the actual inflation.
    Step(kJobHF_Inflate, [](CMapGroup& g) { return HF_InflateThreadProc(g); });
  }
  // The project may already hold a map of this name, so an initialised one is freed and the caller
  // starts from an empty map.
  static CMapWrap* Fresh(const char* name) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    if (map && map->IsInit()) map->FreeMap(true);
    return map;
  }
  // The calculation thread shares this variable list, hence the lock. A stack that does not exist
  // counts as 0, like an empty one.
  int StackCount() {
    std::lock_guard lock(group->GetGroupLock());
    CVarList* list = group->GetGroupVarList()->FindData<CVarList>("HF.Inflate");
    return list ? list->GetCount() : 0;
  }
};

TEST_F(InflateJobTest, TheStarterRunsTheJobOnTheCalculationThread) {
  CMapWrap* hf = Fresh("HF");
  CMapWrap* dm = Fresh("DM");
  ASSERT_TRUE(hf->InitMap(64, 48, MAPTYPE_HF, 8.0f, false));
  ASSERT_TRUE(dm->InitMap(16, 12, MAPTYPE_DM, 1.0f, false));
  hf->ForEachSpan<float>(hf->GetRect(), [](int x, int y, float* p, int n) {
    for (int t = 0; t < n; ++t) p[t] = float(x + t + y);
  });
  SetMapFlag("TN", MAPFLAG_IsInvalid, false);
  // Two levels double the size twice: 64 x 48 becomes 256 x 192, and the pixel spacing falls from
  // 8 to 8 / 4 = 2.
  ASSERT_TRUE(group->HF_InflateThreaded(2));
  // The starter returns before the work is done, so the map must not be read until the thread is
  // idle.
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(hf->GetWidth(), 256);
  EXPECT_EQ(hf->GetHeight(), 192);
  EXPECT_FLOAT_EQ(hf->GetHorizScale(), 2.0f);
  EXPECT_TRUE(GetMapFlag("TN", MAPFLAG_IsInvalid));
  const auto errors = rec.Errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Heightfield is now 256 x 192"), errors.end());
  EXPECT_EQ(StackCount(), 0);
  EXPECT_FALSE(hf->GetBusyFlag());
}

// An uninitialised design map fails the job; the heightfield keeps its size.
TEST_F(InflateJobTest, AnUninitialisedDesignMapFailsTheJob) {
  CMapWrap* hf = Fresh("HF");
  Fresh("DM");
  ASSERT_TRUE(hf->InitMap(16, 16, MAPTYPE_HF, 1.0f, false));
  // Starting still succeeds, because the design map is only checked inside the job. The failure
  // shows in the reports, and the queued entry is removed all the same.
  ASSERT_TRUE(group->HF_InflateThreaded(1));
  ASSERT_TRUE(WaitIdle());
  const auto errors = rec.Errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), "calc_HF_Inflate error:\r\n - DM is not initalised"), errors.end());
  EXPECT_EQ(hf->GetWidth(), 16);
  EXPECT_EQ(StackCount(), 0);
}

}  // namespace
}  // namespace vorn
