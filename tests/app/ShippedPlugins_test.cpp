// The program's own start-up from the build tree's bin/ (its "Settings
// (default)" and Extensions folders) in an empty home: the delivered
// plug-ins load and their functions answer by name, and the heightfield step
// inflates a design map. A user's own plug-in list is left as the user wrote it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/VornApp.h"
#include "core/TypeIds.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A fresh, empty HOME with no XDG folders set, so that every folder takes
// the platform default below it; the environment comes back afterwards.
class CEmptyHome {
 public:
  CEmptyHome() {
    static int count = 0;
    m_home = std::string(std::getenv("HOME")) + "/empty-home-" + std::to_string(++count);
    fs::remove_all(m_home);
    fs::create_directories(m_home);
    for (const char* name : kVars) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    setenv("HOME", m_home.c_str(), 1);
  }
  ~CEmptyHome() {
    for (const auto& [name, value] : m_saved) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    fs::remove_all(m_home);
  }
  const std::string& Path() const { return m_home; }

 private:
  static constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};
  std::string m_home;
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The user's choices in an extensions.ini.xml, one line per plug-in in
// order: name, file and flags (the loader's own notes, such as the formats
// a plug-in made, left out).
std::string Choices(const std::string& path) {
  CVarList file;
  if (!Vornxml_ReadFile(path.c_str(), &file) || file.GetCount() != 1 || !file.At(0)->As<CVarList>()) return "unreadable";
  std::string out;
  for (CVar* item : *file.At(0)->As<CVarList>()) {
    const CVarList* entry = item->As<CVarList>();
    if (!entry) continue;
    const std::string* name = entry->FindData<std::string>("FileName");
    const bool* enabled = entry->FindData<bool>("EnableFlag");
    const bool* global = entry->FindData<bool>("GlobalFlag");
    out += item->GetName() + " " + (name ? *name : "-") + " " + (enabled ? (*enabled ? "on" : "off") : "-") + " " +
           (global ? (*global ? "global" : "local") : "-") + "\n";
  }
  return out;
}

// The mesh viewer is built with the windows only; without it its absence
// is only logged (SilentError).
std::vector<std::string> Shipped() {
  std::vector<std::string> names = {"Strata", "Quenta", "Pomerane", "Tessaly", "Vistrel"};
  if (fs::exists(std::string(VORN_BINARY_DIR) + "/bin/Extensions/Corvale.qev")) names.push_back("Corvale");
  return names;
}

TEST(ShippedPlugins, StartUpInAnEmptyHomeLoadsTheShippedOnesAndTheirFunctionsAnswerByName) {
  CEmptyHome home;
  CVornApp app;  // every folder the platform's default
  ASSERT_TRUE(app.InitInstance(true));
  EXPECT_EQ(app.Settings().GetProgramDir(), std::string(VORN_BINARY_DIR) + "/bin");
  EXPECT_EQ(app.Settings().GetUserDir().rfind(home.Path() + "/", 0), 0u) << app.Settings().GetUserDir();
  const std::string log = ReadFile(app.Log().GetLogPath());
  size_t last = 0;
  const std::vector<std::string> shipped = Shipped();
  for (const std::string& name : shipped) {
    const size_t at = log.find("Plugin '" + name + ".qev' initialised OK");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name << " out of order";
    last = at;
  }
  EXPECT_NE(log.find(std::to_string(shipped.size()) + " libraries loaded OK"), std::string::npos);

  // Quenta: a script file runs and gives its value.
  const std::string script = home.Path() + "/seven.qta";
  std::ofstream(script) << "int a\nset a 6\nincr a\nreturn a\n";
  {
    CVar args, rval;
    ASSERT_TRUE(args.Create(VarID_varlist, "Args"));
    ASSERT_TRUE(args.As<CVarList>()->AddValueT<std::string>("FileName", script));
    ASSERT_TRUE(CQevRegistry::CallByName("Quenta.LoadScript", &args, &rval));
    EXPECT_EQ(rval.ToText(), "7");
  }
  // Tessaly: a colour from its parts.
  {
    CVar args, rval;
    ASSERT_TRUE(args.Create(VarID_varlist, "Args"));
    CVarList& list = *args.As<CVarList>();
    ASSERT_TRUE(rval.Create(VarID_colour, "rval"));
    ASSERT_TRUE(list.AddValueT<uint8_t>("r", 0x12) && list.AddValueT<uint8_t>("g", 0x34) &&
                list.AddValueT<uint8_t>("b", 0x56));
    ASSERT_TRUE(CQevRegistry::CallByName("classes.colour.SetRGB", &args, &rval));
    ColourRGB colour{};
    ASSERT_TRUE(rval.Get(colour));
    EXPECT_EQ(colour.r, 0x12);
    EXPECT_EQ(colour.g, 0x34);
    EXPECT_EQ(colour.b, 0x56);
  }
  // Pomerane: the heightfield step inflates a 4 x 4 design map 64 times.
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  CQevFunc* recipe = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("calc.HF.Pomerane64", &recipe));
  EXPECT_EQ(recipe->GetPluginName(), "Pomerane");
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &dm));
  ASSERT_TRUE(dm->InitMap(4, 4, MAPTYPE_DM, 64.0f, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      DMpxl p{};
      p.Alt = int16_t(100 + 40 * x + 25 * y);
      p.Frac = 128;
      p.Erosion = 1;
      ASSERT_TRUE(dm->SetPixel(x, y, &p));
    }
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  ASSERT_TRUE(group->SetSetting<std::string>("HF.Algorithm", "InflateDM64"));
  ASSERT_TRUE(group->SetSetting<float>("HF.HorizScale", 1.0f));
  ASSERT_TRUE(group->SetSetting<bool>("HF.MosaicFlag", false));
  CalcStepFn step = GetCalcStep(kJobGenHF);
  ASSERT_TRUE(step);
  ASSERT_TRUE(step(*group));
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  ASSERT_TRUE(hf->IsInit());
  EXPECT_EQ(hf->GetMapType(), MAPTYPE_HF);
  EXPECT_EQ(hf->GetWidth(), 256);
  EXPECT_EQ(hf->GetHeight(), 256);
  float low = 0, high = 0;
  ASSERT_TRUE(hf->GetPixel(0, 0, &low));
  ASSERT_TRUE(hf->GetPixel(255, 255, &high));
  EXPECT_LT(low, high);  // the design map rises to the far corner
  app.ExitInstance();
}

// The shipped list is only the first run's: the user's own list, here one
// that leaves Tessaly and Pomerane out and Quenta off, is loaded as written
// and keeps the user's choices.
TEST(ShippedPlugins, TheUsersOwnListStaysAsTheUserLeftIt) {
  CEmptyHome home;
  CVornApp app;
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "DllInfo"));
  for (auto [name, enabled] : {std::pair{"Strata", true}, {"Quenta", false}}) {
    CVarList* entry = nullptr;
    ASSERT_TRUE(root.As<CVarList>()->GetOrCreateDataEx(VarID_varlist, name, &entry));
    const std::string file = std::string(name) + ".qev";
    ASSERT_TRUE(entry->SetValueA("FileName", file) && entry->SetValueA("EnableFlag", enabled) &&
                entry->SetValueA("GlobalFlag", false));
  }
  const std::string path = app.Settings().GetUserSettingsDir() + "/extensions.ini.xml";
  fs::create_directories(app.Settings().GetUserSettingsDir());
  ASSERT_TRUE(Vornxml_WriteFile(path.c_str(), &root));
  ASSERT_EQ(Choices(path), "Strata Strata.qev on local\nQuenta Quenta.qev off local\n");

  ASSERT_TRUE(app.InitInstance(true));
  const std::string log = ReadFile(app.Log().GetLogPath());
  EXPECT_NE(log.find("Plugin 'Strata.qev' initialised OK"), std::string::npos);
  EXPECT_NE(log.find("1 libraries loaded OK"), std::string::npos);
  CQevFunc* func = nullptr;
  EXPECT_FALSE(CQevRegistry::GetQevFunc("Quenta.LoadScript", &func));
  EXPECT_FALSE(CQevRegistry::GetQevFunc("calc.HF.Pomerane64", &func));
  app.ExitInstance();
  EXPECT_EQ(Choices(path), "Strata Strata.qev on local\nQuenta Quenta.qev off local\n");
}

}  // namespace
}  // namespace vorn
