// Pomerane.qev through the real loader: its version, the eight registered
// recipes, and a recipe called by name without a project.
#include <gtest/gtest.h>

#include <string>

#include "core/Var.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

const char* const kRecipes[] = {"Pomerane16", "Pomerane16M", "Pomerane32",  "Pomerane32M",
                                "Pomerane64", "Pomerane64M", "Pomerane128", "Pomerane128M"};

TEST(PomeraneLoad, LoadsAndRegistersTheEightRecipesAsBoolFunctions) {
  CLoaderHost host;
  CReportRecorder rec;
  host.Install("Pomerane", std::string(VORN_EXT_DIR) + "/Pomerane.qev");
  ASSERT_TRUE(host.Manager().LoadDLL("Pomerane"));
  EXPECT_TRUE(rec.HasLog("Plugin 'Pomerane.qev' initialised OK"));
  for (const char* name : kRecipes) {
    const std::string full = std::string("calc.HF.") + name;
    CQevFunc* func = nullptr;
    ASSERT_TRUE(CQevRegistry::GetQevFunc(full.c_str(), &func)) << full;
    EXPECT_EQ(func->GetPluginName(), "Pomerane");
    EXPECT_EQ(func->GetFuncName(), name);
    EXPECT_EQ(func->GetReturnTypeID(), VarID_bool) << full;
  }
  // Without a project the recipe finds no maps: false, and the result false.
  CVar rval;
  rval.Create(VarID_bool, "rval");
  bool value = true;
  rval.SetValue(&value);
  EXPECT_FALSE(CQevRegistry::CallByName("calc.HF.Pomerane16", nullptr, &rval));
  ASSERT_NE(rval.As<bool>(), nullptr);
  EXPECT_FALSE(*rval.As<bool>());
}

}  // namespace
}  // namespace vorn
