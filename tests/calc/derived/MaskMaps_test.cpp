// Mask maps and vegetation masks over a small project: the weights of the
// land-type entries, the pixel of a product, the maps made or reused, the
// interpolated reads of a finer attributes map and the input checks.
#include "calc/derived/MaskMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "calc/CalcFrame.h"
#include "calc/derived/MaskGen.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/VegType.h"
#include "support/core/ResCapture.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

TEST(MaskPixelTest, ProductsCutTowardZeroAndClamp) {
  const struct {
    float w;
    int px;
  } cases[] = {{1.0f, 255}, {0.999f, 254}, {0.5f, 127}, {3.0f, 255}, {-0.5f, 0}, {0.0f, 0}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(MaskPixel(c.w), c.px) << c.w;
}

// Project climates 0 "Temperate" (Grass, Rock, Bare ROCK) and 1 "Desert"
// (Sand); an 8 x 6 heightfield rising 10 per column, a dry water map at
// level -1000, an attributes map of Grass left and Rock right.
class MaskMapsTest : public ::testing::Test {
 protected:
  // The order matters: the loaded climates are cleared so that Temperate and Desert get the
  // indices 0 and 1, and both must exist in the application before AddClimate refers to them by
  // index.
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    ASSERT_TRUE(InstallMaskGen(&m_fx->Resources()));
    m_fx->ClearClimates();
    AddAppClimate("Temperate", {"Grass", "Rock", "Bare ROCK"});
    AddAppClimate("Desert", {"Sand"});
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    group = GetMapGroup();
    ASSERT_TRUE(group->AddClimate(0));
    ASSERT_TRUE(group->AddClimate(1));
    ASSERT_TRUE(group->SetSetting("AM.AM_in_HF", int32_t(1)));
    ASSERT_TRUE(GetMap("HF", &hf) && GetMap("WM", &wm) && GetMap("AM", &am));
    MakeInputs(1);
  }
  // Frees and rebuilds the three input maps, so a test can call it again for another ratio. With
  // amInHF = 2 the attributes map becomes 16 x 12 over the same 8 x 6 heightfield.
  void MakeInputs(int amInHF) {
    for (CMapWrap* m : {hf, wm, am}) m->FreeMap(false);
    ASSERT_TRUE(hf->InitMap(W, H, MAPTYPE_HF, 1.0f, false));
    ASSERT_TRUE(wm->InitMap(W, H, MAPTYPE_WM, 1.0f, false));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Altitudes run from 0 to 10 * 7 + 3 * 5 = 85, which stays inside the 0 to 100 ramp used
        // below. The unequal steps make swapped x and y show up.
        const float a = 10.0f * x + 3.0f * y;
        hf->SetPixel(x, y, &a);
        WMpxl w{};
        // The level lies far below the lowest altitude of 0, so no pixel is under water.
        w.Level = -1000.0f;
        wm->SetPixel(x, y, &w);
      }
    ASSERT_TRUE(am->InitMap(W * amInHF, H * amInHF, MAPTYPE_AM, 1.0f, false));
    for (int y = 0; y < H * amInHF; ++y)
      for (int x = 0; x < W * amInHF; ++x) {
        // The split is half the attributes map's own width, so Grass and Rock cover the same
        // ground at either ratio.
        const uint16_t code = x < W * amInHF / 2 ? Code(0, 1) : Code(0, 2);
        am->SetPixel(x, y, &code);
      }
    // The setting has to agree with the size just given to the attributes map, since it is the
    // ratio between the two grids.
    ASSERT_TRUE(group->SetSetting("AM.AM_in_HF", int32_t(amInHF)));
  }
  // The climate index sits in the low byte and the land type in the high byte: Code(0, 2) is 512
  // and Code(1, 1) is 257. Land type 0 is the invalid one, so the types added to a climate count
  // from 1.
  static uint16_t Code(int ci, int li) { return uint16_t(ci | li << 8); }
  // The calling order decides the climate's index, and the order of types decides the land-type
  // numbers in Code.
  void AddAppClimate(const char* name, std::vector<const char*> types) {
    CClimate* c = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateClimate(&c));
    c->m_Name = name;
    for (const char* lt : types) c->AddLandType(lt);
  }
  // An empty name matches every climate or type. A flags value of 4 makes the entry multiply the
  // weight so far instead of replacing it.
  static void AddEntry(CVarList& params, const char* cli, const char* type, float param, uint32_t flags) {
    CVarList* e = nullptr;
    ASSERT_TRUE(params.CreateData(VarID_varlist, "", &e));
    e->AddValueT<std::string>("CliName", cli);
    e->AddValueT<std::string>("TypeName", type);
    e->AddValueT("Param", param);
    e->AddValueT("Flags", flags);
  }
  // A job list of one definition and one map variable.
  CMaskGen* AddJob(CVarList& jobs, CVar& mapVar) {
    // The definition lives inside the job list, so a test can go on setting its rules through the
    // returned pointer. The map is only referred to, so mapVar must still exist when the list is
    // processed.
    CVarList* job = nullptr;
    EXPECT_TRUE(jobs.CreateData(VarID_varlist, "", &job));
    CMaskGen* def = nullptr;
    EXPECT_TRUE(job->CreateData(VarID_MaskGen, "MaskGen", &def));
    CVar* target = &mapVar;
    job->AddValue(VarID_hvar, "hMap", &target);
    return def;
  }
  // A failed read marks the test as failed but still returns 0, so the caller's comparison goes
  // on.
  static int Px(CMapWrap* m, int x, int y) {
    uint8_t v = 0;
    EXPECT_TRUE(m->GetPixel(x, y, &v));
    return v;
  }
  static constexpr int W = 8, H = 6;
  std::unique_ptr<CResourceFixture> m_fx;
  CMapGroup* group = nullptr;
  CMapWrap *hf = nullptr, *wm = nullptr, *am = nullptr;
};

TEST_F(MaskMapsTest, EntriesReplaceOrMultiplyInTheirOrder) {
  CCalcRun run("calc_MaskGen_ProcessList");
  // The weights are looked up by the group's climates, so the group must be fetched before
  // MaskBuildWeights is called.
  ASSERT_TRUE(run.FetchGroup());
  CVarList params;
  AddEntry(params, "", "", 0.5f, 0);
  // The second entry multiplies what the first one set: 0.5 * 0.5 = 0.25 for each type whose name
  // contains "rock".
  AddEntry(params, "", "rock", 0.5f, 4);
  std::vector<float> w;
  ASSERT_TRUE(MaskBuildWeights(run, &params, w, false));
  EXPECT_FLOAT_EQ(w[Code(0, 1)], 0.5f);   // Grass
  EXPECT_FLOAT_EQ(w[Code(0, 2)], 0.25f);  // Rock
  EXPECT_FLOAT_EQ(w[Code(0, 3)], 0.25f);  // Bare ROCK: any case
  EXPECT_FLOAT_EQ(w[Code(1, 1)], 0.5f);
  EXPECT_FLOAT_EQ(w[Code(0, 0)], 0.5f);  // the invalid land type matches too
  EXPECT_FLOAT_EQ(w[Code(5, 0)], 0.0f);  // no such climate

  CVarList first;
  // Placed first, the multiplying entry finds the starting weight 0, and 0 * 0.5 stays 0. The same
  // entry gave 0.25 above, so the order of the entries is part of their meaning.
  AddEntry(first, "", "rock", 0.5f, 4);
  AddEntry(first, "desert", "", 0.7f, 1);  // exact name, any case
  // "Temp" still matches Temperate, so a flags value of 2 leaves the climate test a partial one.
  AddEntry(first, "Temp", "Grass", 0.9f, 2);
  // The vector still holds the earlier weights, so the 0 expected for Rock also proves that the
  // function resets it.
  ASSERT_TRUE(MaskBuildWeights(run, &first, w, false));
  EXPECT_FLOAT_EQ(w[Code(0, 2)], 0.0f);
  EXPECT_FLOAT_EQ(w[Code(1, 1)], 0.7f);
  EXPECT_FLOAT_EQ(w[Code(0, 1)], 0.9f);

  CVarList none;
  ASSERT_TRUE(MaskBuildWeights(run, &none, w, false));
  // An empty list means no restriction: the weight is 1 even for code 12345, which is climate 57
  // with land type 48 and exists nowhere in the project.
  EXPECT_EQ(w[12345], 1.0f);
}

TEST_F(MaskMapsTest, FlatMasksOfRulesAndEntries) {
  CVarList jobs;
  CVar full, half, reused;
  full.Create(VarID_map, "Mask0_full");
  half.Create(VarID_map, "Mask1_half");
  reused.Create(VarID_map, "Mask2_reused");
  // This map already has the right size and type, so the run must write into it. The name "kept"
  // would be lost if it were made anew.
  ASSERT_TRUE(reused.As<CMapWrap>()->InitMap(W, H, MAPTYPE_BYTE, 1.0f, false));
  reused.As<CMapWrap>()->SetMapName("kept");
  AddJob(jobs, full);
  // The single entry gives each land type 0.5, hence the pixel 127 over the whole map.
  AddEntry(AddJob(jobs, half)->m_LandTypeParams, "", "", 0.5f, 0);
  CMaskGen* alt = AddJob(jobs, reused);
  alt->m_AltRange.MinFlag = true;  // 0 .. 1 over altitudes 0 .. 100
  alt->m_AltRange.MinBevel = 100.0f;
  ASSERT_TRUE(calc_MaskGen_ProcessList(&jobs));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      EXPECT_EQ(Px(full.As<CMapWrap>(), x, y), 255);
      EXPECT_EQ(Px(half.As<CMapWrap>(), x, y), 127);
      // The altitude divided by 100 is the weight: pixel (3, 2) lies at 36, so 0.36 * 255 = 91.8
      // is stored as 91.
      EXPECT_EQ(Px(reused.As<CMapWrap>(), x, y), MaskPixel((10.0f * x + 3.0f * y) / 100.0f));
    }
  EXPECT_FALSE(full.As<CMapWrap>()->GetMosaicFlag());
  EXPECT_TRUE(full.As<CMapWrap>()->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_EQ(reused.As<CMapWrap>()->GetMapName(), "kept");
}

TEST_F(MaskMapsTest, WrongSizeMapIsRecreatedWithAWarning) {
  CVarList jobs;
  CVar m;
  m.Create(VarID_map, "Mask0");
  ASSERT_TRUE(m.As<CMapWrap>()->InitMap(3, 3, MAPTYPE_BYTE, 1.0f, false));
  AddJob(jobs, m);
  CResCapture rep;
  // The wrong size is only worth a warning, so the run goes on and returns true; the recorder
  // still lists the message among its errors.
  ASSERT_TRUE(calc_MaskGen_ProcessList(&jobs));
  EXPECT_TRUE(rep.HasError(
      "calc_MaskGen_ProcessList warning:\r\n - mask map initialised as wrong size and/or type; freeing and "
      "re-initialising"));
  EXPECT_EQ(m.As<CMapWrap>()->GetWidth(), W);
  // The last pixel lies outside the old 3 x 3 map, so reading it proves that the new one is in
  // place.
  EXPECT_EQ(Px(m.As<CMapWrap>(), W - 1, H - 1), 255);
}

TEST_F(MaskMapsTest, AFinerAttributesMapReadsTheHeightfieldBetweenPixels) {
  // The ratio of 2 puts every other attributes pixel between two heightfield pixels, where the
  // altitude has to be interpolated.
  MakeInputs(2);
  CVarList jobs;
  CVar m;
  m.Create(VarID_map, "Mask0");
  CMaskGen* def = AddJob(jobs, m);
  def->m_AltRange.MinFlag = true;
  def->m_AltRange.MinBevel = 100.0f;
  ASSERT_TRUE(calc_MaskGen_ProcessList(&jobs));
  float alt = 0.0f;
  // Attributes pixel (10, 7) lies at (5, 3.5) on the heightfield, between altitudes 59 and 62. The
  // mean 60.5 gives the weight 0.605 and the pixel 154.
  ASSERT_TRUE(LinInterp(*hf, 5.0, 3.5, &alt));
  EXPECT_EQ(Px(m.As<CMapWrap>(), 10, 7), MaskPixel(alt / 100.0f));
  // The mask takes its size from the attributes map, here 16 wide, and not from the heightfield.
  EXPECT_EQ(m.As<CMapWrap>()->GetWidth(), 2 * W);
}

TEST_F(MaskMapsTest, InvalidHeightfieldAndMissingInputsChangeNothing) {
  CVarList jobs;
  CVar m;
  m.Create(VarID_map, "Mask0");
  AddJob(jobs, m);
  ASSERT_TRUE(hf->SetMapFlag(MAPFLAG_IsInvalid, true));
  CResCapture rep;
  EXPECT_FALSE(calc_MaskGen_ProcessList(&jobs));
  EXPECT_TRUE(rep.HasNotice("Heightfield data has been invalidated.\r\nPlease re-calculate map before proceeding."));
  // The refusal comes before any map is made, so the target variable is still empty.
  EXPECT_FALSE(m.As<CMapWrap>()->IsInit());
  // The flag is cleared so that the later refusals are reached for their own causes and not for
  // this one.
  ASSERT_TRUE(hf->SetMapFlag(MAPFLAG_IsInvalid, false));
  CVarList empty;
  EXPECT_FALSE(calc_MaskGen_ProcessList(&empty));
  EXPECT_TRUE(rep.HasError("calc_MaskGen_ProcessList error:\r\n - no masks found"));
  // Freeing the attributes map comes last because no later check in this test could run without
  // it.
  am->FreeMap(false);
  EXPECT_FALSE(calc_MaskGen_ProcessList(&jobs));
  EXPECT_TRUE(rep.HasError("qevfunc_calc_MaskGen_ProcessList error:\r\n - attributes map is not initialised"));
}

// A vegetation type must be in two places: the application's "Vegetation" list, filled by AddVeg,
// and the project's "VM" / "TypeList" settings, filled by TypeList. The tests vary which names
// appear in both.
class VegMasksTest : public MaskMapsTest {
 protected:
  void AddVeg(const char* name) {
    CVarList* vegs = nullptr;
    ASSERT_TRUE(m_fx->Settings().AppVarList.GetOrCreateData(VarID_varlist, "Vegetation", &vegs));
    CVegType* v = nullptr;
    ASSERT_TRUE(vegs->CreateData(VarID_VegType, name, &v));
    v->m_TypeName = name;
  }
  // The items start without any values; the run adds MaskName to them. The returned pointer is to
  // the project's own list, so a test sees what the run removed.
  CVarList* TypeList(std::vector<const char*> names) {
    CVarList* settings = group->GetSettingsList();
    CVarList* vm = nullptr;
    EXPECT_TRUE(settings->GetOrCreateData(VarID_varlist, "VM", &vm));
    CVarList* list = nullptr;
    EXPECT_TRUE(vm->GetOrCreateData(VarID_varlist, "TypeList", &list));
    for (const char* n : names) {
      CVarList* item = nullptr;
      EXPECT_TRUE(list->CreateData(VarID_varlist, n, &item));
    }
    return list;
  }
};

TEST_F(VegMasksTest, UnknownTypesAreRemovedAndOnlyUnknownOnesEndTheRun) {
  // Pine is known to the application but not asked for by the project, so it must not rescue the
  // run.
  AddVeg("Pine");
  CVarList* list = TypeList({"Oak"});
  CResCapture rep;
  EXPECT_FALSE(calc_VM_GenMasks());
  EXPECT_EQ(rep.Errors(),
            Msgs({"calc_VM_GenMasks error:\r\n - vegetation 'Oak' cannot be found in app veg list; removing from "
                  "project list",
                  "calc_VM_GenMasks error:\r\n - no items found in project vegetation list"}));
  // The removal lasts although the run failed, so the project list is changed even when false is
  // returned.
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(VegMasksTest, WithoutABmpFormatNothingIsMade) {
  AddVeg("Pine");
  TypeList({"Pine"});
  CResCapture rep;
  // No format provider is installed in this test, so the search for a bmp byte format finds
  // nothing.
  EXPECT_FALSE(calc_VM_GenMasks());
  EXPECT_TRUE(rep.HasError("calc_VM_GenMasks error:\r\n - cannot get format for vegtype mask"));
  CMapWrap* mask = nullptr;
  // Passes both when the map was never added and when it exists without pixels.
  EXPECT_FALSE(GetMap("VegMask-Pine", &mask) && mask && mask->IsInit());
}

TEST_F(VegMasksTest, EachTypeGetsAMosaicAndItsMaskName) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  InstallMosaicTileAccess(fmt);  // the tiles keep their pixels
  // This is the format whose absence ends the run in the test above, so it has to be registered
  // before calc_VM_GenMasks is called.
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "bmp"), nullptr);
  AddVeg("Pine");
  AddVeg("Fir/Spruce");
  // Oak sits between two known types on purpose: removing it must not make the run skip the item
  // that moves into its place.
  CVarList* list = TypeList({"Pine", "Oak", "Fir/Spruce"});
  CResCapture rep;
  ASSERT_TRUE(calc_VM_GenMasks());
  ASSERT_EQ(list->GetCount(), 2);
  for (const char* name : {"Pine", "Fir/Spruce"}) {
    std::string maskName;
    ASSERT_TRUE(list->FindData<CVarList>(name)->GetValueA("MaskName", maskName));
    EXPECT_EQ(maskName, std::string("VegMask-") + name);
    CMapWrap* mask = nullptr;
    ASSERT_TRUE(GetMap(maskName, &mask) && mask);
    EXPECT_TRUE(mask->GetMosaicFlag());
    // The tile side stays 512 even though the whole map is only 8 x 6 pixels.
    EXPECT_EQ(mask->GetMosaicTileSize(), 512);
    EXPECT_TRUE(mask->GetMapFlag(MAPFLAG_IsReady));
    // The types were given nothing but a name, so no rule lowers the weight and the pixel is full.
    EXPECT_EQ(Px(mask, 3, 2), 255);
    // The master file's folder is a safe name; the map keeps its own.
    EXPECT_EQ(mask->GetFileName().find("Fir/Spruce"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn
