#pragma once
// A project for the water tests: a headless host with its project object,
// the in-process format provider with the tile formats the floods need (the
// test water map's and the lake mask's "png"), a map view stub that records
// what the floods ask of it, and helpers that make heightfields and read
// water pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "calc/water/WaterCalc.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "support/core/ReportRecorder.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"

namespace vorn {

// The map view as the floods see it.
class CWaterViewStub : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool ShowMap(const std::string& name, bool, bool) override {
    std::lock_guard lock(m_lock);
    shown.push_back(name);
    return true;
  }
  int GetDisplayMode() override { return displayMode.load(); }
  void FlagMapRedrawRegion(int x1, int y1, int x2, int y2, bool) override {
    std::lock_guard lock(m_lock);
    regions.push_back({x1, y1, x2, y2});
  }
  void SetWaterTableDisplay(bool salinity, bool inWaterMap) override { tableShown = salinity || inWaterMap; }
  void ShowWthru(int page) override {
    std::lock_guard lock(m_lock);
    pages.push_back(page);
  }
  struct SRegion {
    int x1, y1, x2, y2;
    bool operator==(const SRegion&) const = default;
  };
  std::atomic<int> displayMode{0};
  std::atomic<bool> tableShown{true};
  std::vector<std::string> shown;
  std::vector<SRegion> regions;
  std::vector<int> pages;  // of the walk-through guide

 private:
  std::mutex m_lock;
};

class WaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_AuxWM, "tfm"), nullptr);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "png"), nullptr);
    SetHostUi(&view);
    ASSERT_TRUE(RegisterWaterFunctions());
  }
  void TearDown() override {
    group->WaitForWorker(10000);
    // The maps go before the formats their tiles use.
    m_fx->Host().FreeProjectObject();
    SetHostUi(nullptr);
  }

  static CMapWrap* Map(const char* name) {
    CMapWrap* m = nullptr;
    EXPECT_TRUE(GetMap(name, &m));
    return m;
  }
  // The project's heightfield, h(x, y).
  CMapWrap* MakeHF(int w, int h, const std::function<float(int, int)>& alt, bool wrap = false, float scale = 1.0f) {
    CMapWrap* hf = Map("HF");
    if (hf->IsInit()) hf->FreeMap(true);
    EXPECT_TRUE(hf->InitMap(w, h, MAPTYPE_HF, scale, wrap));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float v = alt(x, y);
        hf->SetPixel(x, y, &v);
      }
    return hf;
  }
  // The project saved as <root>/<name>/<name>.proj and its heightfield a
  // mosaic of tiles of that side there, h(x, y); the tile formats of the
  // heightfield and water map are added at the first call.
  void MakeMosaicHF(const std::string& name, int w, int h, int tile, const std::function<float(int, int)>& alt,
                    bool wrap = false) {
    if (!m_mosaicFormats) {
      ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
      ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_WM, "wmz"), nullptr);
      m_mosaicFormats = true;
    }
    const std::string dir = m_fx->Host().Root() + "/" + name;
    ASSERT_TRUE(group->SetProjectPath((dir + "/" + name + ".proj").c_str()));
    CMapWrap* hf = Map("HF");
    if (hf->IsInit()) hf->FreeMap(true);
    ASSERT_TRUE(hf->InitMosaic(w, h, tile, MAPTYPE_HF, "HF", (dir + "/HF/" + name + "_HF.mmf").c_str(),
                               GetDefaultFormat(nullptr, MAPTYPE_HF), 10.0f, wrap, true));
    ASSERT_TRUE(hf->ForEachSpan<float>(hf->GetRect(), [&](int x, int y, float* p, int n) {
      for (int i = 0; i < n; ++i) p[i] = alt(x + i, y);
    }));
  }
  // Maps freed before the formats their tiles use go: a mosaic's tiles are
  // thrown away, never written.
  static void FreeMaps(std::initializer_list<CMapWrap*> maps) {
    for (CMapWrap* m : maps) {
      if (m->IsInit() && m->GetMosaicFlag()) m->DiscardMosaicTiles();
      if (m->IsInit()) m->FreeMap(false);
    }
  }
  // The water map and the test water map beside the heightfield.
  void MakeWaterMaps() {
    CMapWrap* wm = Map("WM");
    if (wm->IsInit()) wm->FreeMap(true);
    ASSERT_TRUE(group->AutoInitWM());
    ASSERT_TRUE(group->AutoInitAuxWM());
  }
  static WMpxl WaterAt(int x, int y) {
    WMpxl px{};
    EXPECT_TRUE(Map("WM")->GetPixel(x, y, &px));
    return px;
  }
  static AuxWMpxl TestAt(int x, int y) {
    AuxWMpxl px{};
    EXPECT_TRUE(Map("AuxWM")->GetPixel(x, y, &px));
    return px;
  }
  static void SetWater(int x, int y, uint8_t type, float level, uint16_t id = 0) {
    const WMpxl px{id, type, 0, level};
    ASSERT_TRUE(Map("WM")->SetPixel(x, y, &px));
  }
  // Every pixel of the water map, row by row, and its water-body records.
  static std::vector<WMpxl> Water() {
    std::vector<WMpxl> out;
    CMapWrap* wm = Map("WM");
    for (int y = 0; y < wm->GetHeight(); ++y)
      for (int x = 0; x < wm->GetWidth(); ++x) out.push_back(WaterAt(x, y));
    return out;
  }
  static std::vector<CWaterBody> Bodies() {
    std::vector<CWaterBody> out;
    for (int i = 0; i < mxWBL_GetCount(Map("WM")); ++i) {
      CWaterBody* b = nullptr;
      if (mxWBL_GetWB(Map("WM"), i, &b) && b) out.push_back(*b);
    }
    return out;
  }
  // Pixels of the water map of a type.
  static int64_t CountType(uint8_t type) {
    int64_t n = 0;
    CMapWrap* wm = Map("WM");
    for (int y = 0; y < wm->GetHeight(); ++y)
      for (int x = 0; x < wm->GetWidth(); ++x) n += WaterAt(x, y).Type == type;
    return n;
  }
  // The design map: w x h cells, all of one pixel value.
  CMapWrap* MakeDM(int w, int h, const DMpxl& cell = {}) {
    CMapWrap* dm = Map("DM");
    if (dm->IsInit()) dm->FreeMap(true);
    EXPECT_TRUE(dm->InitMap(w, h, MAPTYPE_DM, 1.0f, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dm->SetPixel(x, y, &cell);
    return dm;
  }

  // The host first: the recorder passes reports on to it.
  std::unique_ptr<CResourceFixture> m_fx = std::make_unique<CResourceFixture>(true);
  CTestFormatProvider fmt{"WaterFormats"};
  CWaterViewStub view;
  CReportRecorder rec;
  CMapGroup* group = nullptr;
  bool m_mosaicFormats = false;
};

}  // namespace vorn
