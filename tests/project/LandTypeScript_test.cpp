/*
 * Checks how a 16-bit land type code is resolved against the project's climates, and how the
 * script functions turn such a code into a name or a texture file name. The fixture fills the
 * application's climates and materials, adds the climates by name to a project list and installs
 * that list through a source callback, which has to be in place before a code is looked up. The
 * script tests pack the code into an argument list, call the function and read the answer from a
 * result variable whose type must fit. The last test checks the table that describes these
 * functions to the script side.
 */
#include <gtest/gtest.h>

#include "core/VarList.h"
#include "project/ClimateList.h"
#include "project/LandTypeScript.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

// The callback given to SetProjectClimateListSource captures nothing, so it reaches the current
// test's list through this pointer. It is null between tests.
CVarList* g_projectClimates = nullptr;

// Two project climates (Temperate: Grass, Rock; Desert: Sand) and the
// materials of the application.
class LandTypeScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    // The order of the two calls fixes the climate numbers used in the codes: Temperate is 0 and
    // Desert is 1.
    AddClimate("Temperate", {{"Grass", "Turf"}, {"Rock", "Granite"}});
    // No material called Nowhere is created, so Sand resolves as a land type but has no texture to
    // offer.
    AddClimate("Desert", {{"Sand", "Nowhere"}, {"Dune", "Quartz"}});
    g_projectClimates = &m_project;
    SetProjectClimateListSource([] { return g_projectClimates; });
    CMaterial* turf = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateMaterial(&turf));
    turf->m_Name = "Turf";
    turf->AddLayer();  // no texture file
    // The file name sits in the second layer, so a lookup that stopped at the first one would find
    // nothing. Its backslash also shows the separator being converted in the result.
    turf->AddLayer()->m_TexFileName = "Textures\\turf.bmp";
    CMaterial* granite = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateMaterial(&granite));
    granite->m_Name = "Granite";
    granite->AddLayer()->m_TexFileName = "/abs/granite.bmp";
    CMaterial* quartz = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateMaterial(&quartz));
    quartz->m_Name = "Quartz";
    quartz->AddLayer()->m_TexFileName = "C:\\Textures\\quartz.bmp";
  }
  void TearDown() override {
    // The callback goes first, then the pointer: m_project dies with the fixture, and a source
    // left installed would lead to a list that no longer exists.
    SetProjectClimateListSource(nullptr);
    g_projectClimates = nullptr;
  }
  // Creates the climate among the application's resources before adding it to the project, because
  // the project list finds it by name. Land types keep the order given, which sets their numbers
  // within the climate. A failed ASSERT leaves only this helper, not the calling test.
  void AddClimate(const char* name, std::vector<std::pair<const char*, const char*>> types) {
    CClimate* c = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateClimate(&c));
    c->m_Name = name;
    for (auto [lt, mat] : types) c->AddLandType(lt)->m_MaterialName = mat;
    ASSERT_TRUE(ClimateList_AddByName(m_project, name));
  }
  // An argument list holding the code as a ushort.
  static void Args(CVar& args, uint16_t code) {
    args.Create(VarID_varlist, "Args");
    args.As<CVarList>()->AddValue(VarID_ushort, "InputCode", &code);
  }
  std::unique_ptr<CResourceFixture> m_fx;
  CVarList m_project;
};

// The climate index counts from 0 but the land type from 1. Code 0 + 256 * 2 = 512 has low byte 0
// (Temperate) and high byte 2, its second type, Rock.
TEST_F(LandTypeScriptTest, CodeLowByteIsTheClimateHighByteTheLandType) {
  CLandType* lt = nullptr;
  ASSERT_TRUE(calc_AM_GetLandType(0 + 256 * 2, &lt));
  EXPECT_EQ(lt->m_Name, "Rock");
  ASSERT_TRUE(calc_AM_GetLandType(1 + 256 * 1, &lt));
  EXPECT_EQ(lt->m_Name, "Sand");
  // High byte 0 selects no land type: the call still succeeds and hands back a placeholder, so a
  // true result alone does not prove a real type.
  ASSERT_TRUE(calc_AM_GetLandType(1, &lt));
  EXPECT_EQ(lt->m_Name, "[invalid land type]");
  // Only climates 0 and 1 exist, so index 2 fails. The next code names a third type in Desert,
  // which has two, and fails as well.
  EXPECT_FALSE(calc_AM_GetLandType(2, &lt));
  EXPECT_FALSE(calc_AM_GetLandType(1 + 256 * 3, &lt));
}

TEST_F(LandTypeScriptTest, TypeNameByID) {
  CVar rval, args;
  rval.Create(VarID_string, "r");
  Args(args, 0 + 256 * 1);
  ASSERT_TRUE(qevfunc_landtype_GetTypeNameByID(&rval, &args));
  EXPECT_EQ(*rval.As<std::string>(), "Grass");
}

// Each call breaks one condition and leaves the ones tested before it satisfied, so the message
// shows which check refused.
TEST_F(LandTypeScriptTest, TypeNameRefusals) {
  CResCapture cap;
  CVar intRval, rval, args, notList, wrongArg;
  intRval.Create(VarID_int, "r");
  rval.Create(VarID_string, "r");
  rval.Set(std::string("old"));
  // Well formed, but it asks for land type 7 of Temperate, which has two; it serves the last
  // refusal, where only the lookup can fail.
  Args(args, 0 + 256 * 7);
  notList.Create(VarID_int, "a");
  wrongArg.Create(VarID_varlist, "a");
  // The entry has the expected name but is made from an int instead of a ushort, and that is
  // enough for it to be refused.
  wrongArg.As<CVarList>()->AddValueT("InputCode", 1);
  const std::string p = "qevfunc_landtype_GetTypeNameByID error:\r\n - ";
  EXPECT_FALSE(qevfunc_landtype_GetTypeNameByID(nullptr, &args));
  EXPECT_TRUE(cap.HasError(p + "invalid rval handle"));
  EXPECT_FALSE(qevfunc_landtype_GetTypeNameByID(&intRval, &args));
  EXPECT_TRUE(cap.HasError(p + "incorrect rval type"));
  EXPECT_FALSE(qevfunc_landtype_GetTypeNameByID(&rval, nullptr));
  EXPECT_TRUE(cap.HasError(p + "invalid arg list handle"));
  EXPECT_FALSE(qevfunc_landtype_GetTypeNameByID(&rval, &notList));
  EXPECT_TRUE(cap.HasError(p + "cannot retrieve arg list data"));
  EXPECT_FALSE(qevfunc_landtype_GetTypeNameByID(&rval, &wrongArg));
  EXPECT_TRUE(cap.HasError(p + "cannot retrieve input code"));
  // Filled again just before the call, so the empty string found afterwards can only come from
  // this failed lookup clearing it.
  rval.Set(std::string("old"));
  EXPECT_FALSE(qevfunc_landtype_GetTypeNameByID(&rval, &args));
  EXPECT_TRUE(cap.HasError(p + "cannot retrieve land type"));
  EXPECT_EQ(*rval.As<std::string>(), "");
}

TEST_F(LandTypeScriptTest, BaseTextureName) {
  std::string climates;
  // The expected prefix is asked of CMaterial rather than written out, since relative texture
  // names are resolved against that folder.
  CMaterial::GetTexturePath(climates);
  CVar rval, args;
  rval.Create(VarID_string, "r");
  Args(args, 0 + 256 * 1);  // Grass: Turf, second layer relative
  ASSERT_TRUE(qevfunc_landtype_GetBaseTextureNameByID(&rval, &args));
  EXPECT_EQ(*rval.As<std::string>(), climates + "/Textures/turf.bmp");
  CVar args2;
  Args(args2, 0 + 256 * 2);  // Rock: Granite, absolute name unchanged
  ASSERT_TRUE(qevfunc_landtype_GetBaseTextureNameByID(&rval, &args2));
  EXPECT_EQ(*rval.As<std::string>(), "/abs/granite.bmp");
  CVar argsDrive;
  Args(argsDrive, 1 + 256 * 2);  // Dune: Quartz, a drive-letter name unchanged
  ASSERT_TRUE(qevfunc_landtype_GetBaseTextureNameByID(&rval, &argsDrive));
  EXPECT_EQ(*rval.As<std::string>(), "C:\\Textures\\quartz.bmp");
  CVar args3;
  Args(args3, 1 + 256 * 1);  // Sand: no such material, the empty result
  ASSERT_TRUE(qevfunc_landtype_GetBaseTextureNameByID(&rval, &args3));
  EXPECT_EQ(*rval.As<std::string>(), "");
}

// The result type and the argument list are both well formed, so the refusal comes from the
// function itself and not from its input checks.
TEST_F(LandTypeScriptTest, TexturePixelIsDeprecated) {
  CResCapture cap;
  CVar rval, args;
  rval.Create(VarID_colour, "r");
  Args(args, 0);
  EXPECT_FALSE(qevfunc_landtype_GetTexturePixelByID(&rval, &args));
  EXPECT_TRUE(cap.HasError("qevfunc_landtype_GetTexturePixelByID error:\r\n - function is deprecated"));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(LandTypeFunctionTable, NamesTypesAndPrototypes) {
  const auto& t = LandTypeFunctionTable();
  // An ASSERT, because the lines below index the table and a shorter one would be read past its
  // end. The order of the entries is checked too.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_STREQ(t[0].fullName, "classes.landtype.GetTypeNameByID");
  EXPECT_EQ(t[0].returnType, VarID_string);
  EXPECT_STREQ(t[1].fullName, "classes.landtype.GetBaseTextureNameByID");
  EXPECT_STREQ(t[2].fullName, "classes.landtype.GetTexturePixelByID");
  EXPECT_EQ(t[2].returnType, VarID_colour);
  ASSERT_EQ(t[2].args.size(), 4u);
  EXPECT_EQ(t[2].args[0].first, VarID_ushort);
  EXPECT_STREQ(t[2].args[3].second, "ResRatio");
}

}  // namespace
}  // namespace vorn
