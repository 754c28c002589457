// The generation chain end to end, headless, on a seeded 1024² project: job 2
// (a Perlin heightfield), the design map sub-sampled from it, then job 9
// with the combined water step (plane and sea). Run once flat and once as a
// mosaic project saved first, the water must be the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/steps/GenSteps.h"
#include "calc/water/WaterFixture.h"
#include "core/FileUtils.h"
#include "core/VarList.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

class WaterChainTest : public WaterTest {
 protected:
  void SetUp() override {
    WaterTest::SetUp();
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
    // Tiles of a mosaic water map, should the project make one.
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_WM, "wmz"), nullptr);
    ASSERT_TRUE(RegisterGenStepFunctions());
    ASSERT_TRUE(group->InitGroup());
    SetStepSeedHook([] { return 4242u; });
  }
  void TearDown() override {
    SetStepSeedHook({});
    WaterTest::TearDown();
  }
  template <class T>
  void Set(const char* name, const T& value) {
    ASSERT_TRUE(group->SetSetting(name, value)) << name;
  }
  void Settings(bool mosaic) {
    Set("HF.Algorithm", std::string("Perlin"));
    Set("HF.nx", int32_t(1024));
    Set("HF.ny", int32_t(1024));
    Set("HF.Perlin.FeatureScale", 0.5f);
    Set("HF.Perlin.nOctaves", int32_t(5));
    Set("HF.Perlin.MeanAlt", 20.0f);
    Set("HF.Perlin.AltRange", 400.0f);
    Set("HF.Perlin.Persistence", 0.5f);
    Set("HF.MosaicFlag", mosaic);
    Set("HF.MosaicSize", int32_t(256));
    Set("HF.HorizScale", 10.0f);
    Set("DM.Climate", std::string("Temperate"));
    Set("WM.FloodAll.ClearFlag", true);
    Set("WM.FloodAll.WplaneFlag", true);
    Set("WM.FloodAll.WplaneType", int32_t(10));
    Set("WM.FloodAll.WplaneLevel", 0.0f);
    Set("WM.FloodAll.SeaFlag", true);
    Set("WM.FloodAll.LakesFlag", false);
    Set("WM.FloodAll.WtableFlag", false);
  }
  void RequestWater() {
    CVar* var = nullptr;
    ASSERT_TRUE(group->GetSettingsList()->GetOrCreateEx(VarID_varlist, "temp-no-save.AutoCalc", &var));
    ASSERT_TRUE(var->As<CVarList>()->Create(VarID_bool, "FloodAll"));
  }
  // Job 2, the design map, job 9: the water's type and level per pixel.
  struct SWater {
    std::vector<uint8_t> types;
    std::vector<float> levels;
  };
  SWater RunChain() {
    SWater out;
    CReportCapture rep;
    EXPECT_TRUE(group->RunCalc(kJobGenHF)) << rep.AllErrors();
    EXPECT_TRUE(group->DM_CreateFromHF_SubSample(64)) << rep.AllErrors();
    RequestWater();
    EXPECT_TRUE(group->RunCalc(kJobAutoComplete)) << rep.AllErrors();
    CMapWrap* wm = Map("WM");
    EXPECT_TRUE(wm->IsInit());
    if (!wm->IsInit()) return out;
    for (int y = 0; y < wm->GetHeight(); ++y)
      for (int x = 0; x < wm->GetWidth(); ++x) {
        WMpxl px{};
        EXPECT_TRUE(wm->GetPixel(x, y, &px));
        out.types.push_back(px.Type);
        out.levels.push_back(px.Level);
      }
    return out;
  }
};

TEST_F(WaterChainTest, FlatAndMosaicProjectsGetTheSameWater) {
  Settings(false);
  const SWater flat = RunChain();
  ASSERT_EQ(flat.types.size(), 1024u * 1024u);
  EXPECT_FALSE(Map("HF")->GetMosaicFlag());
  size_t sea = 0;
  for (uint8_t t : flat.types) sea += t == WM_TYPE_OCEAN;
  EXPECT_GT(sea, 0u);
  EXPECT_LT(sea, flat.types.size());

  // The mosaic project is saved first: its tiles need a folder.
  const std::string dir = m_fx->Host().Root() + "/chain";
  CreateDir(dir);
  CreateDir(dir + "/HF");
  ASSERT_TRUE(group->SetProjectPath((dir + "/chain.proj").c_str()));
  Settings(true);
  const SWater mosaic = RunChain();
  EXPECT_TRUE(Map("HF")->GetMosaicFlag());
  EXPECT_TRUE(mosaic.types == flat.types);
  EXPECT_TRUE(mosaic.levels == flat.levels);
}

}  // namespace
}  // namespace vorn
