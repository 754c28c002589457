#pragma once
// A project for the heightfield calculations: the headless host with its
// project object, the in-process format provider with an "hfz" heightfield
// format (and tile pixels for mosaics), maps made from functions, and an
// argument list for the registered wrappers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ProjectHost.h"

namespace vorn {

class HFFeatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    ASSERT_NE(fmt.AddFormat("HF", MAPTYPE_HF, "hfz"), nullptr);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfz"), nullptr);
    SeedRand(12345);
  }

  // A folder of its own below the host's private folder.
  std::string Dir(const std::string& name) const {
    const std::string dir = host.Root() + "/" + name;
    CreateDir(dir);
    return dir;
  }
  // The project's map of that name (created when missing, freed).
  static CMapWrap* ProjectMap(const char* name) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    if (map && map->IsInit()) map->FreeMap(false);
    return map;
  }
  // A flat heightfield whose pixel (x, y) is fn(x, y).
  static void InitHF(CMapWrap& m, int w, int h, const std::function<float(int, int)>& fn, bool wrap = false,
                     float scale = 1.0f) {
    if (m.IsInit()) m.FreeMap(false);
    ASSERT_TRUE(m.InitMap(w, h, MAPTYPE_HF, scale, wrap));
    Fill(m, fn);
  }
  static void Fill(CMapWrap& m, const std::function<float(int, int)>& fn) {
    m.ForEachSpan<float>(m.GetRect(), [&](int x, int y, float* p, int n) {
      for (int t = 0; t < n; ++t) p[t] = fn(x + t, y);
    });
  }
  // A design map whose pixels fn sets (all zero before).
  static void InitDM(CMapWrap& m, int w, int h, const std::function<void(int, int, DMpxl&)>& fn = {},
                     bool wrap = false) {
    if (m.IsInit()) m.FreeMap(false);
    ASSERT_TRUE(m.InitMap(w, h, MAPTYPE_DM, 1.0f, wrap));
    if (fn)
      m.ForEachSpan<DMpxl>(m.GetRect(), [&](int x, int y, DMpxl* p, int n) {
        for (int t = 0; t < n; ++t) fn(x + t, y, p[t]);
      });
  }
  static float At(CMapWrap& m, int x, int y) {
    float v = -9999.0f;
    EXPECT_TRUE(m.GetPixel(x, y, &v)) << x << "," << y;
    return v;
  }
  static std::vector<float> Pixels(CMapWrap& m) {
    std::vector<float> out(size_t(m.GetPixelCount()));
    m.CopyRect(m.GetRect(), out.data());
    return out;
  }
  // The byte of the progress grid at (x, y), or -1.
  int Cell(int x, int y) {
    CVarList* list = group->GetGroupVarList();
    CMapWrap* grid = list ? list->FindData<CMapWrap>("ProgressGridMap") : nullptr;
    uint8_t v = 0;
    return grid && grid->GetPixel(x, y, &v) ? v : -1;
  }

  CProjectHost host;
  CTestFormatProvider fmt;
  CMapGroup* group = nullptr;
};

// An argument list for a registered wrapper, and its bool result.
class CWrapperCall {
 public:
  CWrapperCall() {
    m_rval.Create(VarID_bool, "rval");
    m_args.Create(VarID_varlist, "ArgList");
  }
  CVarList& List() { return *m_args.As<CVarList>(); }
  CVar* Args() { return &m_args; }
  CVar* Rval() { return &m_rval; }
  // An hvar to a variable holding map (kept by the call).
  CWrapperCall& Map(CMapWrap* map) {
    CVar* holder = new CVar;
    holder->Create(VarID_map, "m", map);
    m_holders.emplace_back(holder);
    return Hvar(holder);
  }
  CWrapperCall& Hvar(CVar* target) {
    CVar* v = nullptr;
    List().Create(VarID_hvar, nullptr, &v);
    v->SetValue(&target);
    return *this;
  }
  template <class T>
  CWrapperCall& Value(const T& value) {
    List().AddValueT<T>(nullptr, value);
    return *this;
  }
  bool Result() {
    bool b = true;
    EXPECT_TRUE(m_rval.GetValue(&b));
    return b;
  }

 private:
  CVar m_rval, m_args;
  std::vector<std::unique_ptr<CVar>> m_holders;
};

}  // namespace vorn
