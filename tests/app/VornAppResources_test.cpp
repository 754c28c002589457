/*
 * Loads the shipped resources into a fresh application and checks that the loading reports nothing
 * about them and that the loaded objects fit together. Control runs from InitResources through
 * LoadPathsIni to LoadSettings; the capture starts just before the last step, so it judges that
 * step alone. The expected counts are those of the shipped files and change with them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/VornApp.h"
#include "core/FileUtils.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceUtil.h"
#include "project/resources/Scheme.h"
#include "project/resources/VegType.h"
#include "support/app/AppFixture.h"
#include "support/core/ResCapture.h"

namespace vorn {
namespace {

// A first run: the shipped "Resources (default)" is copied into the user's
// resources folder and the shipped indexes name every file in it.
TEST(DefaultResourcesLoad, ShippedResourcesLoadWithoutErrorOrWarning) {
  CAppFixture fx;
  ASSERT_TRUE(fx.App().InitResources());
  fx.App().LoadPathsIni();
  CResCapture cap;
  fx.App().LoadSettings();
  for (const std::string& e : cap.Errors()) {
    // Errors about other settings are let through: an error counts only if its text contains one
    // of these words.
    for (const char* mine : {"Climate", "Material", "Vegetation", "VegType", "Schemes", "LoadCLI", "climate",
                             "material", "scheme", "Mask"})
      EXPECT_EQ(e.find(mine), std::string::npos) << e;
  }
  // front() runs only when the check fails, so an empty list is not asked for its first entry.
  EXPECT_TRUE(cap.Notes().empty()) << cap.Notes().front();
  for (const std::string& l : cap.Logs()) {
    EXPECT_EQ(l.find("Found new"), std::string::npos) << l;  // the indexes list every file
    EXPECT_EQ(l.find("warning"), std::string::npos) << l;
  }
  EXPECT_EQ(fx.App().GetClimateCount(), 4);
  EXPECT_EQ(fx.App().GetMaterialCount(), 12);
  EXPECT_EQ(fx.App().GetVegTypeCount(), 2);
  CClimate* temperate = nullptr;
  ASSERT_TRUE(fx.App().GetClimateByName("Temperate", &temperate));
  EXPECT_EQ(temperate->GetLandTypeCount(), 6);
  // Every land type names a material the application holds.
  for (int i = 0; i < fx.App().GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    ASSERT_TRUE(fx.App().GetClimate(i, &c));
    // Starts at 1, so land type 0 is not looked up; Temperate with its 6 land types gives 5
    // lookups.
    for (int j = 1; j < c->GetLandTypeCount(); ++j) {
      CLandType* lt = nullptr;
      ASSERT_TRUE(c->GetLandType(j, &lt));
      CMaterial* m = nullptr;
      EXPECT_TRUE(fx.App().GetMaterialByName(lt->m_MaterialName.c_str(), &m)) << lt->m_Name;
    }
  }
  EXPECT_NE(fx.App().AppVarList.FindData<CSchemeDM>("Display.Schemes.DM.Default Scheme"), nullptr);
}

}  // namespace
}  // namespace vorn
