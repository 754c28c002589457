// The heightfield imports through the project's map formats.
#include <gtest/gtest.h>

#include <string>

#include "calc/steps/GenStepsTest.h"
#include "core/settings/SettingsTree.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

class HFImportTest : public GenStepsTest {
 protected:
  // A heightfield file of grey values 10 .. 200 (x * 38 + 10, y ignored).
  std::string GreyFile() {
    CMapWrap m;
    EXPECT_TRUE(m.InitMap(6, 3, MAPTYPE_HF, 3.0f, false));
    Fill(m, [](int x, int) { return float(x * 38 + 10); });
    const std::string path = Dir("import") + "/grey.hfz";
    EXPECT_TRUE(group->SaveMapFile2(&m, path.c_str()));
    return path;
  }
  static void SetSpan(bool span) {
    CSettingsTree* tree = GetSettingsTree();
    ASSERT_NE(tree, nullptr);
    CSettingsTree::CLock lock(*tree);
    ASSERT_TRUE(tree->AppVarList.SetValueA("Local.File.Import.Image.SpanGreyscaleRange", span));
  }
  bool ImportImage(const std::string& path, bool doVscale, float minAlt, float maxAlt) {
    CVar argVar;
    EXPECT_TRUE(argVar.Create(VarID_varlist, "args"));
    CVarList* args = argVar.As<CVarList>();
    args->SetValueA("FileName", path);
    args->SetValueA("HorizScale", 7.0f);
    args->SetValueA("WrapFlag", false);
    args->SetValueA("DoVscale", doVscale);
    args->SetValueA("MinAlt", minAlt);
    args->SetValueA("MaxAlt", maxAlt);
    return group->HF_ImportFromImage(args);
  }
};

TEST_F(HFImportTest, FileImportMakesNewProject) {
  const std::string path = GreyFile();
  CReportCapture rep;
  ASSERT_TRUE(group->HF_ImportFromFile(path.c_str())) << rep.AllErrors();
  EXPECT_TRUE(group->IsProjectInit());
  ASSERT_EQ(HF()->GetWidth(), 6);
  EXPECT_EQ(At(*HF(), 5, 2), 200.0f);
  int32_t nx = 0;
  EXPECT_TRUE(group->GetSetting("HF.nx", nx));
  EXPECT_EQ(nx, 6);
  float scale = 0;
  EXPECT_TRUE(group->GetSetting("HF.HorizScale", scale));
  EXPECT_EQ(scale, 3.0f);
  EXPECT_FALSE(HF()->GetMapFlag(MAPFLAG_IsSaved));
}

TEST_F(HFImportTest, FailedFileImportLeavesNoProject) {
  CReportCapture rep;
  EXPECT_FALSE(group->HF_ImportFromFile((Dir("import") + "/missing.hfz").c_str()));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_ImportFromFile error:\r\n - call to LoadMapFile failed"));
  EXPECT_FALSE(group->IsProjectInit());
}

TEST_F(HFImportTest, ImageGreyScaleMapping) {
  const std::string path = GreyFile();
  // Grey g lands on g with the full grey range.
  SetSpan(false);
  ASSERT_TRUE(ImportImage(path, true, 0.0f, 255.0f));
  EXPECT_NEAR(At(*HF(), 0, 0), 10.0f, 1e-3);
  EXPECT_NEAR(At(*HF(), 5, 1), 200.0f, 1e-3);
  EXPECT_EQ(HF()->GetHorizScale(), 7.0f);
  // Spanning: darkest 0, brightest 255.
  SetSpan(true);
  ASSERT_TRUE(ImportImage(path, true, 0.0f, 255.0f));
  EXPECT_NEAR(At(*HF(), 0, 0), 0.0f, 1e-3);
  EXPECT_NEAR(At(*HF(), 5, 1), 255.0f, 1e-3);
}

TEST_F(HFImportTest, ImageArgumentsAreChecked) {
  CVar argVar;
  ASSERT_TRUE(argVar.Create(VarID_varlist, "args"));
  argVar.As<CVarList>()->SetValueA("FileName", std::string("x.png"));
  CReportCapture rep;
  EXPECT_FALSE(group->HF_ImportFromImage(argVar.As<CVarList>()));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_ImportFromImage error: error retrieving horiz scale argument"));
}

}  // namespace
}  // namespace vorn
