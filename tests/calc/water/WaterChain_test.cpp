// The generation chain end to end, headless, on a seeded project: job 2 (a
// Perlin heightfield), the design map sub-sampled from it, then job 9 with
// the combined water step (plane and sea), the attributes, normals, light
// (no shadows) and texture maps. Run once flat and once as a mosaic project
// saved first, the water and the derived maps must be the same. The side is
// 512 with mosaic tiles of 128 (seams in both directions): at 1024² the two
// runs take some 20 s under the sanitizers; bench/water_chain.cpp runs the
// chain at 4096².
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "calc/derived/DerivedSettings.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/MaskGen.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/steps/GenSteps.h"
#include "calc/water/WaterFixture.h"
#include "core/FileUtils.h"
#include "core/VarList.h"
#include "project/calcthread/TileRunner.h"
#include "support/core/ReportCapture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

class WaterChainTest : public WaterTest {
 protected:
  void SetUp() override {
    WaterTest::SetUp();
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
    // Tiles of the mosaic maps the project makes.
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_WM, "wmz"), nullptr);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_AM, "amz"), nullptr);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_TN, "tnz"), nullptr);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_RGB, "rgz"), nullptr);
    // The climate job 9 gives the project, with two land types.
    m_fx->LoadLists();
    ASSERT_TRUE(InstallMaskGen(&m_fx->Resources()));
    CClimate* climate = m_fx->OnlyClimate("Temperate");
    ASSERT_NE(climate, nullptr);
    for (const char* lt : {"Grass", "Rock"}) ASSERT_NE(climate->AddLandType(lt), nullptr);
    ASSERT_TRUE(RegisterGenStepFunctions());
    RegisterTNCalcFunctions();
    RegisterLMCalcFunctions();
    RegisterTXCalcFunctions();
    ASSERT_TRUE(RegisterTileRunnerFunctions());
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
  static constexpr int kSide = 512;
  void Settings(bool mosaic) {
    Set("HF.Algorithm", std::string("Perlin"));
    Set("HF.nx", int32_t(kSide));
    Set("HF.ny", int32_t(kSide));
    Set("HF.Perlin.FeatureScale", 0.5f);
    Set("HF.Perlin.nOctaves", int32_t(5));
    Set("HF.Perlin.MeanAlt", 20.0f);
    Set("HF.Perlin.AltRange", 400.0f);
    Set("HF.Perlin.Persistence", 0.5f);
    Set("HF.MosaicFlag", mosaic);
    Set("HF.MosaicSize", int32_t(kSide / 4));
    Set("HF.HorizScale", 10.0f);
    Set("DM.Climate", std::string("Temperate"));
    Set("WM.FloodAll.ClearFlag", true);
    Set("WM.FloodAll.WplaneFlag", true);
    Set("WM.FloodAll.WplaneType", int32_t(10));
    Set("WM.FloodAll.WplaneLevel", 0.0f);
    Set("WM.FloodAll.SeaFlag", true);
    Set("WM.FloodAll.LakesFlag", false);
    Set("WM.FloodAll.WtableFlag", false);
    Set("AM.AM_in_HF", int32_t(1));
    for (const char* flag : {"AM.MosaicFlag", "TN.MosaicFlag", "LM.MosaicFlag"}) Set(flag, mosaic);
    // A low sun from the north-west lights the slopes unevenly; the
    // texture is lit by the light map.
    ASSERT_TRUE(SetPlainLightSettings(*group));
    Set("LM.Azim", 315.0f);
    Set("LM.Elev", 35.0f);
    // Water shaded through the water map.
    Set("LM.UseWM", true);
    Set("LM.AbsRGB", Vector3f{2.0f, 3.5f, 6.0f});
    Set("LM.DoFresnel", true);
    Set("LM.DefaultTx", 0.9f);
    ASSERT_TRUE(SetPlainTextureSettings(*group, true));
    Set("TX.MosaicFlag", mosaic);
  }
  void RequestChain() {
    CVar* var = nullptr;
    ASSERT_TRUE(group->GetSettingsList()->GetOrCreateEx(VarID_varlist, "temp-no-save.AutoCalc", &var));
    for (const char* step : {"FloodAll", "GenAM", "GenTN", "GenLM", "GenTX"})
      ASSERT_TRUE(var->As<CVarList>()->Create(VarID_bool, step)) << step;
  }
  // The pixels of a derived map, byte for byte, and whether it is a mosaic.
  struct SMapBytes {
    std::vector<std::byte> bytes;
    bool mosaic = false;
  };
  static SMapBytes Bytes(const char* name) {
    SMapBytes out;
    CMapWrap* m = Map(name);
    EXPECT_TRUE(m->IsInit()) << name;
    if (!m->IsInit()) return out;
    out.mosaic = m->GetMosaicFlag();
    out.bytes.resize(size_t(m->GetPixelSize()) * size_t(m->GetPixelCount()));
    EXPECT_TRUE(m->CopyRect(m->GetRect(), out.bytes.data())) << name;
    return out;
  }
  static constexpr const char* kDerived[] = {"AM", "TN", "LM", "TX"};
  // Job 2, the design map, job 9: the water's type and level per pixel,
  // and the derived maps.
  struct SWater {
    std::vector<uint8_t> types;
    std::vector<float> levels;
    SMapBytes derived[4];
  };
  SWater RunChain() {
    SWater out;
    CReportCapture rep;
    EXPECT_TRUE(group->RunCalc(kJobGenHF)) << rep.AllErrors();
    EXPECT_TRUE(DM_CreateFromHF_SubSample(*group, 64)) << rep.AllErrors();
    RequestChain();
    EXPECT_TRUE(group->RunCalc(kJobAutoComplete)) << rep.AllErrors();
    for (int i = 0; i < 4; ++i) out.derived[i] = Bytes(kDerived[i]);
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

TEST_F(WaterChainTest, FlatAndMosaicProjectsGetTheSameWaterAndDerivedMaps) {
  Settings(false);
  const SWater flat = RunChain();
  ASSERT_EQ(flat.types.size(), size_t(kSide) * kSide);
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
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kDerived[i]);
    EXPECT_FALSE(flat.derived[i].mosaic);
    EXPECT_TRUE(mosaic.derived[i].mosaic);
    ASSERT_FALSE(flat.derived[i].bytes.empty());
    ASSERT_EQ(mosaic.derived[i].bytes.size(), flat.derived[i].bytes.size());
    // The first pixel that differs, if any.
    const auto diff =
        std::mismatch(flat.derived[i].bytes.begin(), flat.derived[i].bytes.end(), mosaic.derived[i].bytes.begin());
    EXPECT_TRUE(diff.first == flat.derived[i].bytes.end())
        << "first difference at byte " << (diff.first - flat.derived[i].bytes.begin()) << " of "
        << flat.derived[i].bytes.size();
  }
  // Not all one value: the maps carry the terrain.
  const auto& light = flat.derived[2].bytes;
  EXPECT_NE(std::count(light.begin(), light.end(), light.front()), std::ptrdiff_t(light.size()));
}

// A map freed while another operation holds it may be read after its pixels
// went: the warning fails the test where it is reported, on any thread.
class CBusyFreeWatch : public CReportRecorder {
 public:
  void ReportError(const char* text) override {
    if (std::string(text).find("Map was in use") != std::string::npos) ADD_FAILURE() << text;
    CReportRecorder::ReportError(text);
  }
};

// The whole chain, every water step on, run twice: the second run replaces
// every map the first made, as a user's next generation does.
TEST_F(WaterChainTest, TheChainAndItsRerunFreeNoMapInUse) {
  CBusyFreeWatch watch;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The design map made from the heightfield names its own algorithm.
    Settings(false);
    Set("WM.FloodAll.LakesFlag", true);
    Set("WM.FloodAll.WtableFlag", true);
    Set("WM.Wtable.nIter", int32_t(1));
    Set("WM.Wtable.Salin.EnableFlag", true);
    ASSERT_TRUE(group->RunCalc(kJobGenHF)) << testing::PrintToString(watch.Errors());
    ASSERT_TRUE(DM_CreateFromHF_SubSample(*group, 64));
    RequestChain();
    ASSERT_TRUE(group->RunCalc(kJobAutoComplete)) << testing::PrintToString(watch.Errors());
    for (const char* map : {"WM", "AM", "TN", "LM", "TX"}) EXPECT_TRUE(Map(map)->GetMapFlag(MAPFLAG_IsReady)) << map;
  }
  EXPECT_EQ(watch.CountErrors("Map was in use"), 0);
}

}  // namespace
}  // namespace vorn
