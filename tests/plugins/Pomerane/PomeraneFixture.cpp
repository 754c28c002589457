#include "PomeraneFixture.h"

#include <cstring>

#include "core/StrFormat.h"
#include "core/VarList.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "platform/MsgBox.h"
#include "plugins/Pomerane/PomeraneRecipes.h"
#include "plugins/api/ExtAPI.h"

namespace vorn::test {

SPomeraneFakes& Fakes() {
  static SPomeraneFakes fakes;
  return fakes;
}

namespace {

// Gives a variable a name that stays the same from run to run, which its address would not.
// Variables that are neither map nor file configuration become S1, S2 and so on in the order they
// first appear, and keep that label in later calls.
std::string Label(const CVar* var) {
  if (!var) return "0";
  // Both start as null, so a map that does not exist matches nothing: var is known to be non-null
  // here.
  CVar* hf = nullptr;
  CVar* dm = nullptr;
  GetMapVar("HF", &hf);
  GetMapVar("DM", &dm);
  if (var == hf) return "HF";
  if (var == dm) return "DM";
  if (var->GetType() == VarID_FileConfig) return "F";
  auto& others = Fakes().others;
  for (size_t i = 0; i < others.size(); ++i)
    if (others[i] == var) return "S" + std::to_string(i + 1);
  others.push_back(var);
  return "S" + std::to_string(others.size());
}

std::string ArgText(const CVar* item) {
  if (item->IsType(VarID_hvar)) {
    void* p = nullptr;
    item->GetValue(&p);
    return Label(static_cast<const CVar*>(p));
  }
  // Eight digits hide the error of widening to double: 0.1f is recorded as 0.1, not as
  // 0.10000000149.
  if (item->IsType(VarID_float)) return StrFormat("%.8g", double(*item->As<float>()));
  if (item->IsType(VarID_bool)) return *item->As<bool>() ? "true" : "false";
  return item->ToText();
}

// One stand-in per name: records "<short name>(args)" and answers true,
// or false at the chosen call.
template <int I>
bool FakePass(CVar* rval, CVar* args);

struct SFakeDef {
  const char* name;
  QevFuncProc entry;
  std::vector<QevArg> args;
};

constexpr VarTypeID H = VarID_hvar, N = VarID_int, F = VarID_float, B = VarID_bool, S = VarID_string;
// The number in FakePass<n> must equal the row's position, since the function finds its own name
// through it. A row inserted in the middle means renumbering those after it.
const SFakeDef kFakes[] = {
    {"calc.HF.Inflate", &FakePass<0>, {{H, "hHF"}, {H, "hDM"}, {N, "nLevels"}, {F, "FractalFactor"}}},
    {"calc.HF.PeakPass", &FakePass<1>, {{H, "hHF"}, {H, "hDM"}}},
    {"calc.HF.MountainPass", &FakePass<2>, {{H, "hHF"}, {H, "hDM"}}},
    {"calc.HF.VolcanoPass", &FakePass<3>, {{H, "hHF"}, {H, "hDM"}}},
    {"calc.HF.PlateauPass", &FakePass<4>, {{H, "hHF"}, {H, "hDM"}}},
    {"calc.HF.TerracePass", &FakePass<5>, {{H, "hHF"}, {H, "hDM"}}},
    {"calc.HF.FileOverlayPass", &FakePass<6>, {{H, "hHF"}, {H, "hDM"}}},
    {"calc.HF.ThermalPass",
     &FakePass<7>,
     {{H, "hHF"},
      {H, "hDM"},
      {N, "LevelMultiplier"},
      {N, "LevelOffset"},
      {N, "MaxLength"},
      {F, "LossFraction"},
      {F, "GradThreshold"}}},
    {"calc.HF.ChannelPass",
     &FakePass<8>,
     {{H, "hHF"},
      {H, "hDM"},
      {N, "LevelMultiplier"},
      {N, "LevelOffset"},
      {N, "MinLength"},
      {N, "MaxLength"},
      {F, "DeltaHF"},
      {F, "MemDecay"},
      {B, "BlurDir"}}},
    {"calc.HF.InflateMosaic",
     &FakePass<9>,
     {{H, "hSrc"},
      {H, "hDest"},
      {S, "FileName"},
      {S, "MapName"},
      {N, "TileSize"},
      {H, "hFormat"},
      {H, "hDM"},
      {N, "nLevels"},
      {F, "FractalFactor"}}},
};

template <int I>
bool FakePass(CVar* rval, CVar* args) {
  SPomeraneFakes& f = Fakes();
  // Drops the common prefix, so "calc.HF.PeakPass" called with both maps is recorded as
  // "PeakPass(HF,DM)".
  std::string line = std::string(kFakes[I].name).substr(std::strlen("calc.HF.")) + "(";
  if (auto* list = args ? args->As<CVarList>() : nullptr) {
    bool first = true;
    for (const CVar* item : *list) {
      if (!first) line += ',';
      first = false;
      line += ArgText(item);
    }
  }
  f.calls.push_back(line + ")");
  // One count runs across all the passes and is raised before the comparison: from a fresh record,
  // a failPass of 3 fails the third pass whatever its name.
  const bool ok = ++f.passCount != f.failPass;
  if (bool* b = rval ? rval->As<bool>() : nullptr) *b = ok;
  // The entry itself succeeds; a failing pass shows only in the result variable.
  return true;
}

bool FakeRunScriptEx(CVar* rval, CVar* args) {
  SPomeraneFakes& f = Fakes();
  std::string line;
  if (auto* list = args ? args->As<CVarList>() : nullptr) list->GetItemValueA("ScriptStr", VarID_string, &line);
  f.calls.push_back("qta:" + line);
  bool ok = true;
  // A line fails if it begins with one of these texts, so an entry may leave out the arguments.
  for (const std::string& failing : f.failingLines)
    if (line.rfind(failing, 0) == 0) ok = false;
  // With no variable to answer in, the call counts as done even for a line listed as failing.
  if (!rval) return true;
  // As the script plug-in does: the line's value replaces the variable,
  // which the registry made of the entry's return type (void).
  const bool text = line == "application.GetTempDir" || line == "project.SaveProjectAsUI";
  // Read before Reset and set again after Create, so the replaced variable keeps its place under
  // the same parent.
  CVar* parent = rval->GetParentVar();
  rval->Reset();
  rval->Create(text ? VarID_string : VarID_bool, "rval");
  rval->SetParent(parent);
  if (bool* b = rval->As<bool>()) *b = ok;
  if (std::string* s = rval->As<std::string>()) *s = line == "application.GetTempDir" ? f.tempDir : f.saveAsAnswer;
  return ok;
}

// The program's box, answered from the fakes.
int BoxHook(const char* text, const char*, uint32_t) {
  Fakes().boxes.push_back(text);
  return Fakes().boxAnswer;
}

}  // namespace

void PomeraneTest::SetUp() {
  // Drops the calls, labels and chosen failures of the test before.
  Fakes() = SPomeraneFakes{};
  Fakes().tempDir = host.Root() + "/temp";
  ASSERT_TRUE(host.InitProjectObject());
  ASSERT_TRUE(RegisterLocalFunctions());
  for (const SFakeDef& fake : kFakes)
    ASSERT_TRUE(RegisterQevFunc(fake.entry, fake.name, VarID_bool, fake.args)) << fake.name;
  ASSERT_TRUE(RegisterQevFunc(&FakeRunScriptEx, "Quenta.RunScriptEx", VarID_void,
                              std::vector<QevArg>{{S, "ScriptStr"}, {S, "FileName"}, {S, "WorkingDir"}}));
  ASSERT_TRUE(g_ExtAPI.InitAPI(CInProcessPlugin::Lookup, plugin.ID()));
  SetSetting("HF.HorizScale", 1.0f);
  SetMessageBoxHook(&BoxHook);
  // Comes last, so that a test sees only what was recorded after the set-up.
  rec.Clear();
}

void PomeraneTest::TearDown() {
  SetMessageBoxHook(nullptr);
  host.FreeProjectObject();
}

CMapWrap* PomeraneTest::Map(const char* name) {
  CMapWrap* map = nullptr;
  GetOrCreateMap(name, &map);
  return map;
}

void PomeraneTest::MakeDM(int w, int h, bool erosion, int16_t altitude) {
  CMapWrap* dm = Map("DM");
  // A DM from an earlier call is released first, so one test can build maps of several sizes in
  // turn.
  dm->FreeMap(true);
  ASSERT_TRUE(dm->InitMap(w, h, MAPTYPE_DM, 2.0f, false));
  unsigned char pixel[10] = {};
  std::memcpy(pixel, &altitude, sizeof altitude);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only the last pixel is marked, for a 4 by 3 map the one at (3, 2), so a search that stops
      // early would miss it.
      pixel[5] = (erosion && x == w - 1 && y == h - 1) ? 3 : 0;
      ASSERT_TRUE(dm->SetPixel(x, y, pixel));
    }
  // Makes sure that HF exists alongside DM, without giving it a size here.
  Map("HF");
}

// The argument's type picks the overload and with it the type of the setting: true, 1 and 1.0f are
// stored differently, and a plain 1.0 does not compile because the call is ambiguous.
void PomeraneTest::SetSetting(const char* name, bool value) {
  ASSERT_TRUE(host.Project()->GetSettingsList()->SetItemValueA(name, VarID_bool, &value));
}
void PomeraneTest::SetSetting(const char* name, int32_t value) {
  ASSERT_TRUE(host.Project()->GetSettingsList()->SetItemValueA(name, VarID_int, &value));
}
void PomeraneTest::SetSetting(const char* name, float value) {
  ASSERT_TRUE(host.Project()->GetSettingsList()->SetItemValueA(name, VarID_float, &value));
}

// Returns what RunRecipe returned and passes the recipe's own result out through value, as the two
// can differ. An unknown recipe fails the test and leaves value untouched.
bool PomeraneTest::Run(const char* recipe, bool* value) {
  const pomerane::SRecipe* found = nullptr;
  for (const pomerane::SRecipe& r : pomerane::Recipes())
    if (std::string(r.name) == recipe) found = &r;
  EXPECT_NE(found, nullptr) << recipe;
  if (!found) return false;
  CVar rval;
  rval.Create(VarID_bool, "rval");
  // Starts as true, so a false afterwards was set by the recipe; a recipe that never writes its
  // result reads as true.
  bool start = true;
  rval.SetValue(&start);
  const bool done = pomerane::RunRecipe(*found, &rval, nullptr);
  if (value) *value = *rval.As<bool>();
  return done;
}

std::vector<std::string> PomeraneTest::Passes() const {
  std::vector<std::string> out;
  for (const std::string& c : Fakes().calls)
    if (c.rfind("qta:", 0) != 0) out.push_back(c);
  return out;
}

std::vector<std::string> PomeraneTest::Lines() const {
  std::vector<std::string> out;
  // Cuts off the four characters of "qta:", leaving the script line as the recipe passed it.
  for (const std::string& c : Fakes().calls)
    if (c.rfind("qta:", 0) == 0) out.push_back(c.substr(4));
  return out;
}

// Counts by the start of the line, so the arguments may vary; an empty prefix counts every script
// line.
int PomeraneTest::CountLines(const std::string& prefix) const {
  int n = 0;
  for (const std::string& line : Lines())
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

}  // namespace vorn::test
