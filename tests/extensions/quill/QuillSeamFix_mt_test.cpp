// The seam-fix command's program: "main" queues a block holding
// MemberFunc.map.mosaic_SeamFix, which fixes the heightfield mosaic as job
// 2001 on the calculation thread; the undo goes the same way.
#include <gtest/gtest.h>

#include <string>

#include "QuillFixture.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

class QuillSeamFixTest : public QuillTest {
 protected:
  void SetUp() override {
    QuillTest::SetUp();
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    ASSERT_NE(fmt.AddFormat("HF", MAPTYPE_HF, "hfz"), nullptr);
    ASSERT_TRUE(group->InitGroup());
    const std::string dir = fx.Root() + "/seams";
    ASSERT_TRUE(group->SetProjectPath((dir + "/terrain.proj").c_str()));
    ASSERT_TRUE(GetOrCreateMap("HF", &hf));
    // Tiles of 16 a step of 100 apart.
    ASSERT_TRUE(hf->InitMosaic(48, 32, 16, MAPTYPE_HF, "HF", (dir + "/HF/HF.mmf").c_str(), nullptr, 1.0f, false, true));
    hf->ForEachSpan<float>(hf->GetRect(), [](int x, int, float* p, int n) {
      for (int i = 0; i < n; ++i) p[i] = float((x + i) / 16) * 100.0f;
    });
  }
  void TearDown() override {
    ASSERT_TRUE(WaitIdle());
    QuillTest::TearDown();
  }
  // main queues "threadop", which calls fn on the project's heightfield.
  void Run(const char* fn) {
    CQuillBlock* main = NewProgram("SeamFix");
    ASSERT_NE(main, nullptr);
    CQuillBlock* threadop = Block("threadop");
    CQuillFunc* call = Call(threadop, fn);
    Set<std::string>(Nest(call, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
    Set<TypePtr>(Call(main, "Project.proj_RunThreadOp"), "pThreadBlock", TypePtr{threadop, VarID_QuillBlock});
    rec.Clear();
    ASSERT_TRUE(engine.ExecuteProgram("SeamFix", false));
    ASSERT_TRUE(WaitIdle());
  }
  float At(int x, int y) {
    float v = -1.0f;
    EXPECT_TRUE(hf->GetPixel(x, y, &v));
    return v;
  }

  CTestFormatProvider fmt;
  CMapWrap* hf = nullptr;
};

TEST_F(QuillSeamFixTest, FixAndUndoRunAsJob2001) {
  Run("MemberFunc.map.mosaic_SeamFix");
  EXPECT_TRUE(rec.HasLog("Beginning calc thread (code = 2001)"));
  EXPECT_TRUE(rec.HasLog("Fixing mosaic seams"));
  EXPECT_TRUE(rec.Errors().empty()) << ::testing::PrintToString(rec.Errors());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
  EXPECT_GT(At(15, 5), 0.0f);  // the tile's edge reaches towards its neighbour
  Run("MemberFunc.map.mosaic_SeamFixUndo");
  EXPECT_TRUE(rec.HasLog("Beginning calc thread (code = 2001)"));
  EXPECT_TRUE(rec.Errors().empty()) << ::testing::PrintToString(rec.Errors());
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
}

}  // namespace
}  // namespace vorn
