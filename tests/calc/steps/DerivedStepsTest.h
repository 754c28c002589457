#pragma once
// A small project for the derived-map steps: climate "Temperate" (Grass,
// Rock), an 8 x 8 heightfield at 100 m, a dry water map, the light and
// texture settings of a plain run, the steps and tile functions registered,
// and a view stub that records the maps shown and the walk-through pages.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calc/derived/DerivedSettings.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/MaskGen.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/steps/GenSteps.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/TileRunner.h"
#include "project/resources/Climate.h"
#include "support/core/ReportRecorder.h"
#include "support/project/ResourceFixture.h"

namespace vorn {

// The map view and the walk-through guide as the steps see them.
class CStepViewStub : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool ShowMap(const std::string& name, bool, bool) override {
    std::lock_guard lock(m_lock);
    m_shown.push_back(name);
    return true;
  }
  void ShowWthru(int page) override {
    std::lock_guard lock(m_lock);
    m_pages.push_back(page);
  }
  std::vector<std::string> Shown() const {
    std::lock_guard lock(m_lock);
    return m_shown;
  }
  std::vector<int> Pages() const {
    std::lock_guard lock(m_lock);
    return m_pages;
  }
  void ClearPages() {
    std::lock_guard lock(m_lock);
    m_pages.clear();
  }

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_shown;
  std::vector<int> m_pages;
};

// The resources' lists with the mask generator, the one climate "Temperate"
// with the given land types (after its own first), and a project of that
// climate; the climate, or null with a failure recorded.
inline CClimate* TemperateProject(CResourceFixture& fx, std::initializer_list<const char*> landTypes) {
  fx.LoadLists();
  EXPECT_TRUE(InstallMaskGen(&fx.Resources()));
  CClimate* c = fx.OnlyClimate("Temperate");
  EXPECT_NE(c, nullptr);
  if (!c) return nullptr;
  for (const char* lt : landTypes)
    if (!c->AddLandType(lt)) return ADD_FAILURE() << "land type " << lt, nullptr;
  CMapGroup* group = fx.Host().InitProjectObject() ? GetMapGroup() : nullptr;
  if (!group || !group->AddClimate(0)) return ADD_FAILURE() << "the project", nullptr;
  return c;
}

class DerivedStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    ASSERT_NE(TemperateProject(*m_fx, {"Grass", "Rock"}), nullptr);
    group = GetMapGroup();
    rec = std::make_unique<CReportRecorder>();
    SetHostUi(&view);
    ASSERT_TRUE(RegisterGenStepFunctions());
    RegisterTNCalcFunctions();
    RegisterLMCalcFunctions();
    RegisterTXCalcFunctions();
    ASSERT_TRUE(RegisterTileRunnerFunctions());
    ASSERT_TRUE(GetMap("HF", &hf) && GetMap("WM", &wm) && GetMap("AM", &am) && GetMap("TN", &tn) && GetMap("LM", &lm) &&
                GetMap("TX", &tx));
    ASSERT_TRUE(hf->InitMap(W, W, MAPTYPE_HF, 1.0f, false));
    ASSERT_TRUE(wm->InitMap(W, W, MAPTYPE_WM, 1.0f, false));
    for (int y = 0; y < W; ++y)
      for (int x = 0; x < W; ++x) {
        const float a = 100.0f;
        hf->SetPixel(x, y, &a);
        WMpxl w{};
        w.Level = -1000.0f;
        wm->SetPixel(x, y, &w);
      }
    Set("AM.AM_in_HF", int32_t(1));
    ASSERT_TRUE(SetPlainLightSettings(*group));
    ASSERT_TRUE(SetPlainTextureSettings(*group, true));
  }
  void TearDown() override {
    m_fx->Host().FreeProjectObject();
    SetHostUi(nullptr);
  }
  template <class T>
  void Set(const char* name, const T& v) {
    ASSERT_TRUE(group->SetSetting(name, v)) << name;
  }
  static STNpxl Normal(CMapWrap* m, int x, int y) {
    STNpxl n{};
    EXPECT_TRUE(m->GetPixel(x, y, &n));
    return n;
  }

  static constexpr int W = 8;
  std::unique_ptr<CResourceFixture> m_fx;
  std::unique_ptr<CReportRecorder> rec;
  CStepViewStub view;
  CMapGroup* group = nullptr;
  CMapWrap *hf = nullptr, *wm = nullptr, *am = nullptr, *tn = nullptr, *lm = nullptr, *tx = nullptr;
};

}  // namespace vorn
