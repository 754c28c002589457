// The project's climates after start-up: CMapGroup's climate operations and
// the land-type functions called by name through the function registry,
// which resolve attributes-map codes against the application's project.
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "project/LandTypeScript.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceUtil.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

// Application climates Temperate (Grass on "Turf", Rock) and Desert (Sand),
// material "Turf"; the project is the one start-up made.
class ClimateProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    while (Resources().GetClimateCount() > 0) Resources().DeleteClimate(0);
    AddAppClimate("Temperate", {{"Grass", "Turf"}, {"Rock", ""}});
    AddAppClimate("Desert", {{"Sand", ""}});
    CMaterial* turf = nullptr;
    ASSERT_TRUE(Resources().CreateMaterial(&turf));
    turf->m_Name = "Turf";
    turf->AddLayer()->m_TexFileName = "Textures\\turf.tfm";
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    // The extension manager registers them at start-up.
    ASSERT_TRUE(RegisterLandTypeFunctions());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
  }
  CResourceLibrary& Resources() { return m_fx->Resources(); }
  void AddAppClimate(const char* name, std::vector<std::pair<const char*, const char*>> types) {
    CClimate* c = nullptr;
    ASSERT_TRUE(Resources().CreateClimate(&c));
    c->m_Name = name;
    for (auto [lt, mat] : types) c->AddLandType(lt)->m_MaterialName = mat;
  }
  // Calls a registered land-type function by name with the code as its
  // "InputCode"; the result is a string variable.
  static bool CallByCode(const char* fn, uint16_t code, std::string& result) {
    CVar args, rval;
    args.Create(VarID_varlist, "Args");
    args.As<CVarList>()->AddValue(VarID_ushort, "InputCode", &code);
    rval.Create(VarID_string, "rval");
    const bool called = CQevRegistry::CallByName(fn, &args, &rval);
    const std::string* s = rval.As<std::string>();
    result = s ? *s : "<not a string>";
    return called;
  }
  std::unique_ptr<CResourceFixture> m_fx;
  CMapGroup* group = nullptr;
};

TEST_F(ClimateProjectTest, AddingByIndexAndNameKeepsReferencesToTheApplicationClimates) {
  ASSERT_TRUE(group->AddClimate("DESERT"));  // by name, case ignored
  ASSERT_TRUE(group->AddClimate(0));
  ASSERT_TRUE(group->AddClimate(0));  // the same object again: no change
  ASSERT_TRUE(group->AddClimate("temperate"));
  EXPECT_EQ(group->GetClimateCount(), 2);
  CClimate* app = nullptr;
  CClimate* project = nullptr;
  ASSERT_TRUE(Resources().GetClimate(1, &app));
  ASSERT_TRUE(group->GetClimate(0, &project));
  EXPECT_EQ(project, app);
  EXPECT_EQ(group->GetClimateIndex("Temperate"), 1);
  EXPECT_EQ(group->GetClimateIndex("temperate"), -1);  // exact name
  EXPECT_EQ(group->GetClimateIndex(""), -1);
  EXPECT_EQ(group->GetClimateIndex(nullptr), -1);
  ASSERT_TRUE(group->GetClimateByName("Temperate", &project));
  ASSERT_TRUE(Resources().GetClimate(0, &app));
  EXPECT_EQ(project, app);
  EXPECT_FALSE(group->GetClimate(2, &project));
  EXPECT_FALSE(group->GetClimate(0, nullptr));

  // Freeing the project drops the references, not the climates.
  group->FreeGroup(false);
  EXPECT_EQ(group->GetClimateCount(), 0);
  EXPECT_EQ(Resources().GetClimateCount(), 2);
  EXPECT_EQ(app->m_Name, "Temperate");
}

TEST_F(ClimateProjectTest, AddClimateRefusals) {
  CResCapture cap;
  EXPECT_FALSE(group->AddClimate(2));
  EXPECT_TRUE(cap.HasError("CMapGroup::AddClimate error:\r\n - Climate index out of range (2/2)"));
  EXPECT_FALSE(group->AddClimate("Polar"));
  EXPECT_TRUE(cap.HasError("CMapGroup::AddClimate error:\r\n - climate 'Polar' not found"));
  EXPECT_EQ(group->GetClimateCount(), 0);
}

// The project refers to application climates without owning them, and land
// types to application materials: deleting either in the application must
// leave nothing pointing at it (AddressSanitizer reports a stale pointer).
TEST_F(ClimateProjectTest, DeletingAnApplicationClimateDropsTheProjectsReference) {
  ASSERT_TRUE(group->AddClimate("Temperate"));
  ASSERT_TRUE(group->AddClimate("Desert"));
  ASSERT_TRUE(Resources().DeleteClimate(0));  // Temperate
  ASSERT_EQ(group->GetClimateCount(), 1);
  CClimate* c = nullptr;
  ASSERT_TRUE(group->GetClimate(0, &c));
  EXPECT_EQ(c->m_Name, "Desert");
  CLandType* lt = nullptr;
  ASSERT_TRUE(calc_AM_GetLandType(0 | 1 << 8, &lt));
  EXPECT_EQ(lt->m_Name, "Sand");
  EXPECT_FALSE(calc_AM_GetLandType(1 | 1 << 8, &lt));
}

// Each failed lookup reports its cause once; the quiet lookups for texts
// that follow the mouse report nothing.
TEST_F(ClimateProjectTest, CodeLookupsReportTheirCause) {
  ASSERT_TRUE(group->AddClimate("Temperate"));  // index 0: 3 land types, the invalid one included
  struct SCase {
    uint16_t code;
    bool climateFound, landTypeFound;
    std::vector<std::string> climateErrors, landTypeErrors;
  };
  const std::string badClimate = "calc_AM_GetClimate error:\r\n - invalid climate ID (4)";
  const SCase cases[] = {
      {0 | 2 << 8, true, true, {}, {}},
      {0 | 3 << 8, true, false, {},
       {"calc_AM_GetLandType error:\r\n - cannot retrieve land type 3 in climate 'Temperate'\r\n - climate has 3 "
        "types"}},
      {4 | 1 << 8, false, false, {badClimate}, {badClimate, "calc_AM_GetClimate error:\r\n - cannot retrieve climate"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.code);
    CClimate* climate = nullptr;
    CLandType* lt = nullptr;
    {
      CResCapture cap;
      EXPECT_EQ(calc_AM_GetClimate(c.code, &climate), c.climateFound);
      EXPECT_EQ(cap.Errors(), c.climateErrors);
    }
    {
      CResCapture cap;
      EXPECT_EQ(calc_AM_GetLandType(c.code, &lt), c.landTypeFound);
      EXPECT_EQ(cap.Errors(), c.landTypeErrors);
    }
    CResCapture quiet;
    EXPECT_EQ(calc_AM_FindClimate(c.code, &climate), c.climateFound);
    EXPECT_EQ(calc_AM_FindLandType(c.code, &lt), c.landTypeFound);
    EXPECT_TRUE(quiet.Errors().empty());
  }
}

TEST_F(ClimateProjectTest, DeletingAnApplicationMaterialUnbindsItsLandTypes) {
  CClimate* temperate = nullptr;
  ASSERT_TRUE(Resources().GetClimateByName("Temperate", &temperate));
  CLandType* grass = nullptr;
  ASSERT_TRUE(temperate->GetLandType(1, &grass));
  CResCapture cap;  // the texture file does not exist: reported, still bound
  ASSERT_TRUE(grass->LoadMaterial());
  CMaterial* bound = nullptr;
  ASSERT_TRUE(grass->GetMaterial(&bound));
  const int turf = Resources().GetMaterialCount() - 1;
  CMaterial* last = nullptr;
  ASSERT_TRUE(Resources().GetMaterial(turf, &last));
  ASSERT_EQ(last, bound);
  ASSERT_TRUE(Resources().DeleteMaterial(turf));
  EXPECT_FALSE(grass->GetMaterial(&bound));
  EXPECT_TRUE(grass->UnloadMaterial());  // nothing left to unload
}

TEST_F(ClimateProjectTest, LandTypeFunctionsAreCallableByNameAfterStartUp) {
  ASSERT_TRUE(group->AddClimate("Desert"));
  ASSERT_TRUE(group->AddClimate("Temperate"));
  const struct {
    uint16_t code;  // project climate in the low byte, land type in the high byte
    bool found;
    const char* name;
  } cases[] = {{0 | 1 << 8, true, "Sand"},       {1 | 1 << 8, true, "Grass"}, {1 | 2 << 8, true, "Rock"},
               {0, true, "[invalid land type]"}, {0 | 2 << 8, false, ""},  // land-type index out of range
               {2 | 1 << 8, false, ""}};                                   // climate index out of range
  for (const auto& c : cases) {
    CResCapture cap;
    std::string name;
    EXPECT_EQ(CallByCode("classes.landtype.GetTypeNameByID", c.code, name), c.found) << c.code;
    EXPECT_EQ(name, c.name) << c.code;
    EXPECT_EQ(cap.HasError("qevfunc_landtype_GetTypeNameByID error:\r\n - cannot retrieve land type"), !c.found)
        << c.code;
  }
}

TEST_F(ClimateProjectTest, BaseTextureNameByNameGivesTheFullPath) {
  ASSERT_TRUE(group->AddClimate("Temperate"));
  std::string path;
  ASSERT_TRUE(CallByCode("classes.landtype.GetBaseTextureNameByID", 0 | 1 << 8, path));
  EXPECT_EQ(path, m_fx->Climates() + "/Textures/turf.tfm");
  // A land type without a material gives the empty name.
  ASSERT_TRUE(CallByCode("classes.landtype.GetBaseTextureNameByID", 0 | 2 << 8, path));
  EXPECT_EQ(path, "");
}

TEST_F(ClimateProjectTest, TexturePixelByNameIsRefused) {
  ASSERT_TRUE(group->AddClimate("Temperate"));
  CVar args, rval;
  args.Create(VarID_varlist, "Args");
  const uint16_t code = 0 | 1 << 8;
  args.As<CVarList>()->AddValue(VarID_ushort, "InputCode", &code);
  for (const char* n : {"x", "y", "ResRatio"}) args.As<CVarList>()->AddValueT<int32_t>(n, 0);
  rval.Create(VarID_colour, "rval");
  CResCapture cap;
  EXPECT_FALSE(CQevRegistry::CallByName("classes.landtype.GetTexturePixelByID", &args, &rval));
  EXPECT_TRUE(cap.HasError("qevfunc_landtype_GetTexturePixelByID error:\r\n - function is deprecated"));
}

}  // namespace
}  // namespace vorn
