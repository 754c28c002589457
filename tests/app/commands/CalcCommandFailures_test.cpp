// The water and derived-map commands where a map they need is missing: the
// user is told (an error in the event log or a box), never only the log
// file, and the map they would have made is neither made nor written.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/CalcCommandsTest.h"
#include "calc/derived/DerivedSettings.h"
#include "calc/derived/MaskGen.h"
#include "core/FileUtils.h"
#include "project/calcthread/CalcJobs.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

using CalcCommandFailures = CalcCommandsViewedTest;

// A command's row: the maps made ready first, the one left empty, and, for
// a command that opens a wizard, the job its program starts.
struct SMissingCase {
  const char* what;
  int id;
  std::vector<const char*> ready;
  const char* missing;
  int wizardJob;  // 0: the command starts its job itself
  const char* target;
  const char* said;  // part of what the user is told
};

TEST_F(CalcCommandFailures, EachCommandWithoutAMapItNeedsTellsTheUserAndMakesNothing) {
  const SMissingCase cases[] = {
      {"Auto-flood sea without a design map", ID_CALC_FLOOD_SEA, {"HF"}, "DM", 0, "WM", "design-map"},
      {"Auto-flood sea without a heightfield", ID_CALC_FLOOD_SEA, {"DM"}, "HF", 0, "WM", "heightfield"},
      {"Auto-flood lakes without a design map", ID_CALC_FLOOD_LAKES, {"HF"}, "DM", 0, "WM", "design map"},
      {"Flood wizard without a heightfield", ID_CALC_FLOOD_WIZARD, {}, "HF", kJobFloodAll, "WM", "wm_floodplane failed"},
      {"Alpha maps without an attributes map", ID_CALC_ALPHA, {"HF"}, "AM", kJobAlphaMaps, "Alpha1", "attributes map"},
      {"Flood water-table without a heightfield", ID_CALC_FLOOD_WTABLE, {}, "HF", kJobWaterTable, "WM", "heightfield"},
      {"Attributes map without a heightfield", ID_CALC_AM, {"DM"}, "HF", 0, "AM", "heightfield"},
      {"Terrain normals without a heightfield", ID_CALC_TN, {}, "HF", 0, "TN", "heightfield"},
      {"Light map without a heightfield", ID_CALC_LM, {}, "HF", kJobGenLM, "LM", "heightfield"},
      {"Texture map without an attributes map", ID_CALC_TX, {"HF"}, "AM", kJobGenTX, "TX", "attributes map"},
      {"Mask maps without an attributes map", ID_CALC_MASKGEN, {"HF"}, "AM", 0, "Mask1_Alpine", "not initialised"},
  };
  const std::string folder = fx->Root() + "/missing";
  CreateDir(folder);
  ASSERT_TRUE(group->SetProjectPath((folder + "/p.proj").c_str()));
  // The attributes map's climate, chosen in its dialog; the light and
  // texture settings a wizard leaves; one mask installed.
  viewed.climateOk = true;
  ASSERT_TRUE(SetPlainLightSettings(*group));
  ASSERT_TRUE(SetPlainTextureSettings(*group, false));
  for (const char* flag : {"ClearFlag", "WplaneFlag", "SeaFlag", "LakesFlag", "WtableFlag"})
    Set((std::string("WM.FloodAll.") + flag).c_str(), true);
  Set("WM.FloodAll.WplaneType", int32_t(10));
  Set("WM.FloodAll.WplaneLevel", 0.0f);
  {
    CSettingsTree* tree = GetSettingsTree();
    CSettingsTree::CLock lock(*tree);
    CVarList* masks = tree->GetList("Masks", true);
    ASSERT_NE(masks, nullptr);
    masks->DeleteAll();
    CVar* var = nullptr;
    ASSERT_TRUE(masks->Create(VarID_MaskGen, nullptr, &var));
    var->As<CMaskGen>()->m_Name = "Alpine.mask";
  }
  for (const SMissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"DM", "HF", "WM", "AM", "TN", "LM", "TX"}) {
      CMapWrap* m = Map(name);
      if (m->IsInit()) m->FreeMap(true);
      m->SetMapFlag(MAPFLAG_IsReady, false);
    }
    for (const char* name : c.ready) {
      const int type = std::string(name) == "DM" ? MAPTYPE_DM : std::string(name) == "TN" ? MAPTYPE_TN : MAPTYPE_HF;
      ReadyMap(name, type, std::string(name) == "DM" ? 4 : 16, std::string(name) == "DM" ? 4 : 16);
    }
    ASSERT_FALSE(Map(c.missing)->IsInit());
    Rerecord();
    router.Execute(c.id);
    WaitIdle();
    if (c.wizardJob) {
      group->RunThreadCalc(c.wizardJob);
      WaitIdle();
    }
    EXPECT_TRUE(!rec->Errors().empty() || !rec->Notes().empty())
        << "only the log: " << testing::PrintToString(rec->Logs());
    // Told of the map, not of something else on the way.
    std::string all;
    for (const std::string& m : rec->Errors()) all += m + "\n";
    for (const std::string& m : rec->Notes()) all += m + "\n";
    for (char& ch : all) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(all.find(c.said), std::string::npos) << all;
    EXPECT_FALSE(Map(c.target)->GetMapFlag(MAPFLAG_IsReady)) << c.target;
    EXPECT_FALSE(Map(c.target)->IsInit()) << c.target;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) files.push_back(e.path().string());
    EXPECT_TRUE(files.empty()) << testing::PrintToString(files);
  }
}

}  // namespace
}  // namespace vorn
