// A project file (.proj) and its settings file (.def.xml) on any bytes, read
// by the project's load. The input holds both, split at kSplit (no settings
// file when it is absent). A project the load takes must save, load back and
// save again to the same two files.
#include <filesystem>
#include <memory>
#include <string>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/ProjectClimates.h"
#include "project/resources/Climate.h"
#include "support/FuzzSupport.h"

using namespace vorn;

namespace {

const std::string kSplit("\0\0def.xml\0\0", 11);
constexpr const char* kMapList = "Fennmark.mem.shared.project.maps";

struct SWorld {
  std::unique_ptr<CVornApp> app;
  std::string in, out;  // folders of the input and of the saves
  CVar formats, mru;    // the branches a load changes, as they were at start
};

SWorld& World() {
  static SWorld w;
  return w;
}

// Back to the start: the project's twelve maps made anew (a load may add
// maps and leaves file names and flags on them), and the format list and
// recent files as they were.
CMapGroup* FreshProject() {
  SWorld& w = World();
  CMapGroup* group = w.app->GetMapGroupObject();
  if (group) group->FreeGroup(true);
  {
    CSettingsTree::CLock lock(w.app->Settings());
    CVarList& tree = w.app->AppVarList;
    tree.DeleteItemA(kMapList);
    for (CVar* branch : {&w.formats, &w.mru}) {
      tree.DeleteItemA(branch->GetName());
      tree.AddCopy(branch);
    }
  }
  if (!group) {
    w.app->InitProjectObject();
    return w.app->GetMapGroupObject();
  }
  return group->InitMapList() ? group : nullptr;
}

// Saves the open project as <out>/<name>.proj (and .def.xml).
bool SaveAs(CMapGroup& group, const std::string& name) {
  const std::string path = World().out + "/" + name + ".proj";
  return group.SetProjectPath(path.c_str()) && group.SaveProjectFile();
}

}  // namespace

void VornFuzzInit() {
  SWorld& w = World();
  const std::string root = FuzzScratchDir();
  w.app = MakeFuzzApp();
  w.in = root + "/proj-in";
  w.out = root + "/proj-out";
  std::filesystem::create_directories(w.in);
  std::filesystem::create_directories(w.out);
  w.app->InitResources();
  w.app->Resources()->CreateLists();
  for (const char* name : {"Alpine", "Desert"}) {
    CClimate* climate = nullptr;
    if (w.app->CreateClimate(&climate) && climate) {
      climate->m_Name = name;
      climate->m_FileName = std::string(name) + ".cli.xml";
    }
  }
  // A native format of each project map: "tfm" files.
  static const std::pair<const char*, int> kMaps[] = {{"DM", MAPTYPE_DM}, {"HF", MAPTYPE_HF}, {"WM", MAPTYPE_WM},
                                                      {"AM", MAPTYPE_AM}, {"TN", MAPTYPE_TN}, {"TX", MAPTYPE_RGB}};
  for (const auto& [name, type] : kMaps) {
    std::string longName;
    if (!GetMapLongName(name, longName)) continue;
    CSettingsTree::CLock lock(w.app->Settings());
    CVar* var = nullptr;
    if (!w.app->AppVarList.GetOrCreateEx(
            VarID_FileConfig, "Formats.Project maps." + longName + "." + MakeFormatKey("tfm", nullptr), &var))
      continue;
    CFileConfig* fc = var->As<CFileConfig>();
    fc->FileExt = "tfm";
    fc->Flags = FFF_ALL;
    fc->Default = true;
    fc->IsPluginFormat = true;
    fc->PluginName = "FuzzMaps";
  }
  {
    CSettingsTree::CLock lock(w.app->Settings());
    CVarList& tree = w.app->AppVarList;
    CVarList* mru = nullptr;
    tree.GetOrCreateData(VarID_varlist, "MRU", &mru);
    tree.Find("Formats")->CopyTo(&w.formats);
    tree.Find("MRU")->CopyTo(&w.mru);
  }
  FreshProject();
}

// Projects as the program saves them, one of each reader's version and an
// older settings version that the load upgrades.
void VornFuzzSeeds(FuzzSeeds& seeds) {
  VornFuzzInit();
  SWorld& w = World();
  CMapGroup* group = FreshProject();
  if (!group) return;
  group->InitGroup();
  for (const char* name : {"DM", "HF", "WM", "TX"}) {
    CMapWrap* map = nullptr;
    if (!GetMap(name, &map) || !map) continue;
    map->SetFileName(w.out + "/seed_" + name + ".tfm");
    map->SetMapFlag(MAPFLAG_IsSaved, true);
    SetActiveFormatFor(name, map->GetNominalMapType(), "tfm");
  }
  CMapWrap* hf = nullptr;
  if (GetMap("HF", &hf) && hf) {
    hf->SetMapFlag(MAPFLAG_IsMosaic, true);
    hf->SetFileName(w.out + "/HF/seed_HF.mmf");
  }
  AddProjectClimateByName(*group->GetClimateList(), "Desert");
  group->SetCurHorizScaleHF(12.5f);
  group->SetWrapFlag(true);
  group->SetSetting<int32_t>("DM.nx", 16);
  group->SetSetting<std::string>("HF.Algorithm", "InflateDM64");
  group->SetOpFlag("GenHF", true);
  if (SaveAs(*group, "seed"))
    seeds.emplace_back("v1.bin", FuzzReadFile(w.out + "/seed.proj") + kSplit + FuzzReadFile(w.out + "/seed.def.xml"));
  seeds.emplace_back("v1_nodef.bin", FuzzReadFile(w.out + "/seed.proj"));

  CVar v0;
  v0.Create(VarID_varlist, "ProjectData");
  CVarList& data = *v0.As<CVarList>();
  data.SetValueA("MapInfo.Terrain.HorizScale", 30.0f);
  data.SetValueA("MapInfo.WrapFlag", false);
  data.SetValueA("Files.Maps.HF", std::string("old_HF.tfm"));
  data.SetValueA("Files.Maps.DM", std::string("sub\\old_DM.tfm"));
  data.SetValueA("Files.Climates.Alpine", std::string("Alpine.cli.xml"));
  CVar settings;
  settings.Create(VarID_varlist, "Settings");
  CVarList& s = *settings.As<CVarList>();
  s.SetValueA("SettingsVersion", int32_t(2530));
  s.SetValueA("DM.nx", int32_t(16));
  s.SetValueA("Perlin.ny", int32_t(512));
  s.SetValueA("DM.Lakes", uint8_t(9));
  std::string proj, def;
  if (Vornxml_WriteString(&v0, proj) && Vornxml_WriteString(&settings, def))
    seeds.emplace_back("v0_2530.bin", proj + kSplit + def);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SWorld& w = World();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(kSplit);
  const std::string path = w.in + "/in.proj", settings = w.in + "/in.def.xml";
  FuzzWriteFile(path, input.substr(0, split));
  std::error_code ec;
  if (split == std::string::npos)
    std::filesystem::remove(settings, ec);
  else
    FuzzWriteFile(settings, input.substr(split + kSplit.size()));
  CMapGroup* group = FreshProject();
  VORN_FUZZ_CHECK(group != nullptr);
  if (!group->LoadProjectFile(path.c_str())) return 0;
  VORN_FUZZ_CHECK(SaveAs(*group, "first"));
  VORN_FUZZ_CHECK(group->LoadProjectFile((w.out + "/first.proj").c_str()));
  VORN_FUZZ_CHECK(SaveAs(*group, "second"));
  VORN_FUZZ_CHECK(FuzzReadFile(w.out + "/first.proj") == FuzzReadFile(w.out + "/second.proj"));
  VORN_FUZZ_CHECK(FuzzReadFile(w.out + "/first.def.xml") == FuzzReadFile(w.out + "/second.def.xml"));
  return 0;
}
