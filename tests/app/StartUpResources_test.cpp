// The application's start-up with the shipped resources: the project's
// climates reach the land-type functions through the registry.
#include <gtest/gtest.h>

#include <string>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/resources/ResourceUtil.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

// The real start-up: the shipped resources are installed and loaded, the
// project is made and the functions registered; a project climate's land
// types are then reached by code through the registry.
TEST(ClimateProjectStartUp, ShippedClimateLandTypesResolveByCodeThroughTheRegistry) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->AddClimate("Alpine"));
  ASSERT_TRUE(group->AddClimate("Temperate"));
  CVar args, rval;
  args.Create(VarID_varlist, "Args");
  const uint16_t beach = 1 | 1 << 8;
  args.As<CVarList>()->AddValue(VarID_ushort, "InputCode", &beach);
  rval.Create(VarID_string, "rval");
  ASSERT_TRUE(CQevRegistry::CallByName("classes.landtype.GetTypeNameByID", &args, &rval));
  EXPECT_EQ(*rval.As<std::string>(), "Beach");
  ASSERT_TRUE(CQevRegistry::CallByName("classes.landtype.GetBaseTextureNameByID", &args, &rval));
  std::string resources;
  ASSERT_TRUE(fx.App().GetPathSetting("Vorn.Resources", resources));
  EXPECT_EQ(*rval.As<std::string>(), ResJoin(resources, "Climates/Textures/Sand.bmp"));
  EXPECT_TRUE(FileExists(*rval.As<std::string>()));
}

}  // namespace
}  // namespace vorn
