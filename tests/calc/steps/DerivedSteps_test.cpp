// The derived-map steps of jobs 4 to 7 and 401 over a small project: each
// job makes its map through the job table, the light-map step makes the
// normals only when they are missing or invalid, mosaics need a saved
// project, and the mask job shows its first map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/derived/MaskMaps.h"
#include "calc/steps/DerivedStepsTest.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/VegType.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// The chain after the water: each job through the dispatch makes its map,
// sets its operation flag and opens its walk-through page.
TEST_F(DerivedStepsTest, EachJobMakesItsMap) {
  const struct {
    int32_t job;
    const char* map;
    int type;
    const char* op;
  } jobs[] = {{kJobGenAM, "AM", MAPTYPE_AM, "GenAM"},
              {kJobGenTN, "TN", MAPTYPE_TN, "GenTN"},
              {kJobGenLM, "LM", MAPTYPE_RGB, "GenLM"},
              {kJobGenTX, "TX", MAPTYPE_RGB, "GenTX"}};
  for (const auto& j : jobs) {
    SCOPED_TRACE(j.map);
    ASSERT_TRUE(group->RunCalc(j.job));
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetMap(j.map, &map));
    ASSERT_TRUE(map->IsInitAs(j.type));
    EXPECT_EQ(map->GetWidth(), W);
    EXPECT_EQ(map->GetHeight(), W);
    EXPECT_TRUE(map->GetMapFlag(MAPFLAG_IsReady));
    EXPECT_FALSE(map->GetBusyFlag());
    EXPECT_TRUE(group->GetOpFlag(j.op));
  }
  // Level ground under a high sun, unlit texture of the land type's colour.
  EXPECT_EQ(Normal(tn, 3, 3).z, 127);
  EXPECT_EQ(view.Pages(), (std::vector<int>{12, 16, 18}));
}

// The old attributes map's colour image goes with it; one in use (busy)
// is not pulled from under its user: the step is refused and changes
// nothing.
TEST_F(DerivedStepsTest, AttributesStepFreesTheOldImageUnlessBusy) {
  CMapWrap* image = nullptr;
  ASSERT_TRUE(GetOrCreateMap("AM-image", &image));
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy);
    rec->Clear();
    if (!image->IsInit()) {
      ASSERT_TRUE(image->InitMap(W, W, MAPTYPE_RGB, 1.0f, false));
    }
    image->SetBusyFlag(busy);
    EXPECT_EQ(group->RunCalc(kJobGenAM), !busy);
    EXPECT_EQ(image->IsInit(), busy);
    EXPECT_EQ(am->IsInit(), !busy);
    EXPECT_EQ(rec->HasError("CMapGroup::AM_GenMap error:\r\n - attributes map image is busy"), busy);
    image->SetBusyFlag(false);
  }
}

// The light-map step makes the normals first only when they are missing or
// invalid: a valid map is used as it stands.
TEST_F(DerivedStepsTest, LightStepMakesNormalsOnlyWhenMissingOrInvalid) {
  const struct {
    const char* state;
    bool init, invalid, remade;
  } cases[] = {{"missing", false, false, true}, {"valid", true, false, false}, {"invalid", true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    if (tn->IsInit()) tn->FreeMap(false);
    if (c.init) {
      ASSERT_TRUE(tn->InitMap(W, W, MAPTYPE_TN, 1.0f, false));
      const STNpxl marker{40, 0, 100};
      for (int y = 0; y < W; ++y)
        for (int x = 0; x < W; ++x) tn->SetPixel(x, y, &marker);
      tn->SetMapFlag(MAPFLAG_IsInvalid, c.invalid);
    }
    ASSERT_TRUE(group->RunCalc(kJobGenLM));
    ASSERT_TRUE(tn->IsInitAs(MAPTYPE_TN));
    EXPECT_FALSE(tn->GetMapFlag(MAPFLAG_IsInvalid));
    const STNpxl n = Normal(tn, 2, 5);
    EXPECT_EQ(n.x, c.remade ? 0 : 40);
    EXPECT_EQ(n.z, c.remade ? 127 : 100);
    EXPECT_TRUE(lm->IsInitAs(MAPTYPE_RGB));
  }
}

TEST_F(DerivedStepsTest, LightStepNeedsItsSettingsList) {
  const struct {
    bool asList;
    const char* error;
  } cases[] = {{false, "CMapGroup::LM_GenMap error:\r\n - cannot get light map settings (2)"},
               {true, "CMapGroup::LM_GenMap error:\r\n - cannot get light map settings"}};
  for (const auto& c : cases) {
    group->DelGroupSetting("LM");
    if (!c.asList) Set("LM", int32_t(3));
    rec->Clear();
    EXPECT_FALSE(group->RunCalc(kJobGenLM));
    EXPECT_TRUE(rec->HasError(c.error)) << c.error;
    EXPECT_FALSE(lm->IsInit());
    EXPECT_FALSE(tn->IsInit());
  }
}

// A mosaic attributes or light map in a project never saved: the user is
// asked to save, cancels, and the step ends with the notice.
TEST_F(DerivedStepsTest, MosaicInUntitledProjectCancelledIsAborted) {
  const struct {
    int32_t job;
    const char* flag;
    CMapWrap** map;
  } cases[] = {{kJobGenAM, "AM.MosaicFlag", &am}, {kJobGenLM, "LM.MosaicFlag", &lm}};
  ASSERT_FALSE(group->HasProjectPath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    rec->Clear();
    Set(c.flag, true);
    EXPECT_FALSE(group->RunCalc(c.job));
    EXPECT_EQ(rec->Queries(), std::vector<std::string>{"The project must be saved before proceeding."});
    EXPECT_TRUE(rec->HasNote("Calculation aborted"));
    EXPECT_FALSE((*c.map)->IsInit());
    EXPECT_FALSE(tn->IsInit());
  }
  EXPECT_TRUE(view.Pages().empty());
}

class MaskJobTest : public DerivedStepsTest {
 protected:
  void SetUp() override {
    DerivedStepsTest::SetUp();
    ASSERT_TRUE(group->RunCalc(kJobGenAM));
    view.ClearPages();
  }
  // Appends an entry of the job list: a default definition and a map.
  void AddMask(CVarList& jobs, CVar& mapVar) {
    CVarList* job = nullptr;
    ASSERT_TRUE(jobs.CreateData(VarID_varlist, "", &job));
    CMaskGen* def = nullptr;
    ASSERT_TRUE(job->CreateData(VarID_MaskGen, "MaskGen", &def));
    CVar* target = &mapVar;
    ASSERT_TRUE(job->AddValue(VarID_hvar, "hMap", &target));
  }
  CVarList* MaskList() {
    CVarList* list = nullptr;
    EXPECT_TRUE(group->GetGroupVarList()->GetOrCreateData(VarID_varlist, "MaskGenList", &list));
    return list;
  }
};

TEST_F(MaskJobTest, MakesTheMasksAndShowsTheFirst) {
  CVar first, second;
  ASSERT_TRUE(first.Create(VarID_map, "MaskA"));
  ASSERT_TRUE(second.Create(VarID_map, "MaskB"));
  CVarList* list = MaskList();
  ASSERT_NE(list, nullptr);
  AddMask(*list, first);
  AddMask(*list, second);
  ASSERT_TRUE(group->RunCalc(kJobMaskGenList));
  for (CVar* v : {&first, &second}) {
    CMapWrap* m = v->As<CMapWrap>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsInitAs(MAPTYPE_BYTE)) << v->GetName();
    EXPECT_EQ(m->GetWidth(), W);
  }
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"MaskA"});
  EXPECT_EQ(MaskList()->GetCount(), 2);  // the list stays
  for (CVar* v : {&first, &second}) v->As<CMapWrap>()->FreeMap(false);
}

TEST_F(MaskJobTest, MissingOrEmptyListFails) {
  EXPECT_FALSE(group->RunCalc(kJobMaskGenList));
  EXPECT_TRUE(rec->HasError("CMapGroup::MaskGenList error:\r\n - cannot get 'MaskGenList'"));
  ASSERT_NE(MaskList(), nullptr);
  EXPECT_FALSE(group->RunCalc(kJobMaskGenList));
  EXPECT_TRUE(rec->HasError("CMapGroup::MaskGenList error:\r\n - 'MaskGenList' is empty"));
  EXPECT_TRUE(view.Shown().empty());
}

// A project as File > New project makes it writes no "AM.AM_in_HF": the
// mask and vegetation steps take the ratio from the two maps' sizes, and
// fail with the setting's message when the sizes give no whole ratio or the
// setting is below 1.
class NewProjectMasksTest : public MaskJobTest {
 protected:
  void SetUp() override {
    MaskJobTest::SetUp();
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);  // the vegetation masks' tiles keep their pixels
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "bmp"), nullptr);
    ASSERT_TRUE(RegisterMaskMapFunctions("calc.VM."));
    CVarList* vegs = nullptr;
    ASSERT_TRUE(m_fx->Settings().AppVarList.GetOrCreateData(VarID_varlist, "Vegetation", &vegs));
    CVegType* pine = nullptr;
    ASSERT_TRUE(vegs->CreateData(VarID_VegType, "Pine", &pine));
    pine->m_TypeName = "Pine";
    CVarList* vm = nullptr;
    CVarList* types = nullptr;
    CVarList* item = nullptr;
    ASSERT_TRUE(group->GetSettingsList()->GetOrCreateData(VarID_varlist, "VM", &vm));
    ASSERT_TRUE(vm->GetOrCreateData(VarID_varlist, "TypeList", &types));
    ASSERT_TRUE(types->CreateData(VarID_varlist, "Pine", &item));
    group->DelGroupSetting("AM.AM_in_HF");
  }
  // The attributes map remade at another size, every pixel Grass.
  void RemakeAM(int w, int h) {
    am->FreeMap(false);
    ASSERT_TRUE(am->InitMap(w, h, MAPTYPE_AM, 1.0f, false));
    const uint16_t grass = 1 << 8;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_TRUE(am->SetPixel(x, y, &grass));
    am->SetMapFlag(MAPFLAG_IsReady, true);
  }
  static bool VegMasks() {
    CVar rval;
    if (!rval.Create(VarID_bool, "rval") || !CQevRegistry::CallByName("calc.VM.GenMasks", nullptr, &rval)) return false;
    bool made = false;
    return rval.Get(made) && made;
  }
  CTestFormatProvider fmt;
};

TEST_F(NewProjectMasksTest, MasksAndVegetationMasksFollowTheMapsSizes) {
  const struct {
    const char* what;
    int amW, amH;  // 0: the attributes map the chain made
    bool withSetting;
    int32_t setting;
    bool made;
  } cases[] = {
      {"the chain's attributes map, no setting", 0, 0, false, 0, true},
      {"twice the heightfield, no setting", 2 * W, 2 * W, false, 0, true},
      {"not a whole multiple", W + W / 2, W + W / 2, false, 0, false},
      {"twice along x only", 2 * W, W, false, 0, false},
      {"setting 0", 0, 0, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.amW) RemakeAM(c.amW, c.amH);
    if (c.withSetting) Set("AM.AM_in_HF", c.setting);
    const int width = am->GetWidth();
    rec->Clear();
    CVar mask;
    ASSERT_TRUE(mask.Create(VarID_map, "MaskA"));
    CVarList* list = MaskList();
    ASSERT_NE(list, nullptr);
    list->DeleteAll();
    AddMask(*list, mask);
    EXPECT_EQ(group->RunCalc(kJobMaskGenList), c.made);
    EXPECT_EQ(VegMasks(), c.made);
    CMapWrap* veg = nullptr;
    if (!GetMap("VegMask-Pine", &veg)) veg = nullptr;
    if (c.made) {
      ASSERT_NE(veg, nullptr);
    }
    for (CMapWrap* m : {mask.As<CMapWrap>(), veg}) {
      if (!m) continue;
      EXPECT_EQ(m->IsInitAs(MAPTYPE_BYTE) && m->GetMapFlag(MAPFLAG_IsReady), c.made);
      if (!c.made) continue;
      EXPECT_EQ(m->GetWidth(), width);
      uint8_t px = 0;
      EXPECT_TRUE(m->GetPixel(width - 1, m->GetHeight() - 1, &px));
      EXPECT_EQ(px, 255);  // no rules, no land-type entries
    }
    EXPECT_EQ(rec->HasError("calc_MaskGen_ProcessList error:\r\n - cannot get AM_in_HF setting"), !c.made);
    EXPECT_EQ(rec->HasError("calc_VM_GenMasks error:\r\n - cannot get AM_in_HF setting"), !c.made);
    mask.As<CMapWrap>()->FreeMap(false);
    if (veg && veg->IsInit()) veg->FreeMap(false);
    list->DeleteAll();
    group->DelGroupSetting("AM.AM_in_HF");
    if (c.amW) {
      ASSERT_TRUE(group->RunCalc(kJobGenAM));
    }
  }
}

}  // namespace
}  // namespace vorn
