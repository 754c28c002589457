/*
 * Builds a fresh host for each test, with project, formats and both plug-ins, and gives tests the
 * means to make maps, call functions and read back results. Call and CallDirect share Invoke,
 * which builds the argument list from the registered prototype, and differ just in whose code then
 * runs. The box list and the replaced host entries are static, because plain function callbacks
 * use them, so SetUp clears both. Replacements are read during binding, so Replace has to come
 * before BindDirect.
 */
#include "TessalyFixture.h"

#include <algorithm>
#include <map>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "platform/MsgBox.h"
#include "plugins/api/ExtAPI.h"
#include "project/ProjectObject.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn::test {

namespace {

std::map<std::string, QevProc>& Replacements() {
  static std::map<std::string, QevProc> replaced;
  return replaced;
}

// A replaced entry wins even when its pointer is null: after Replace(name, nullptr) the lookup
// returns null, as if the host had no such entry. A null name skips the map, whose string key
// can't be made from it, and goes to the real lookup.
QevProc ReplacingLookup(QevHVar hID, const char* name) {
  auto it = name ? Replacements().find(name) : Replacements().end();
  if (it != Replacements().end()) return it->second;
  return CInProcessPlugin::Lookup(hID, name);
}

// Gives the style's default answer at once, so no test waits for a click.
int RecordBox(const char* text, const char* caption, uint32_t style) {
  TessalyTest::Boxes().push_back({text ? text : "", caption ? caption : ""});
  return GetDefaultAnswer(style);
}

bool Contains(const Msgs& msgs, const std::string& text) {
  return std::any_of(msgs.begin(), msgs.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

}  // namespace

std::vector<SShownBox>& TessalyTest::Boxes() {
  static std::vector<SShownBox> boxes;
  return boxes;
}

void TessalyTest::SetUp() {
  Boxes().clear();
  SetMessageBoxHook(&RecordBox);
  resources = std::make_unique<CResourceLibrary>(host.Settings());
  SetResourceLibrary(resources.get());
  bool made = false;
  project = CreateProjectObject(&made);
  ASSERT_TRUE(project && made);
  ASSERT_TRUE(project->InitGroup());
  ASSERT_TRUE(formats.Install());
  InstallMosaicTileAccess(formats);
  // The outputs' formats, unless a real format plug-in gives them.
  for (int type : {MAPTYPE_BYTE, MAPTYPE_RGB, MAPTYPE_RGBA})
    if (!GetFormatByExt(nullptr, type, "png")) ASSERT_TRUE(formats.AddFormat(nullptr, type, "png"));
  if (!GetDefaultFormat("HF", MAPTYPE_HF)) ASSERT_TRUE(formats.AddFormat("HF", MAPTYPE_HF, "tfm"));
  // The inputs' tile format.
  for (int type : {MAPTYPE_BYTE, MAPTYPE_RGB, MAPTYPE_RGBA, MAPTYPE_TN, MAPTYPE_HF}) {
    if (!GetFormatByExt(nullptr, type, "tfm")) {
      ASSERT_TRUE(formats.AddFormat(nullptr, type, "tfm"));
    }
  }
  {
    // Quenta's runs start in the resources folder.
    const std::string res = host.Root() + "/res";
    CreateDir(res);
    // The lock ends with this block, before the loader runs.
    CSettingsTree::CLock lock(host.Settings());
    ASSERT_TRUE(host.Settings().AppVarList.SetItemValueA("Paths.Vorn.Resources", VarID_string, &res));
  }
  host.Install("Quenta", std::string(VORN_EXT_DIR) + "/Quenta.qev");
  ASSERT_TRUE(host.Manager().LoadDLL("Quenta"));
  host.Install("Tessaly", std::string(VORN_EXT_DIR) + "/Tessaly.qev");
  ASSERT_TRUE(host.Manager().LoadDLL("Tessaly"));
  Replacements().clear();
  BindDirect();
  // Drops messages from loading, so a test sees just its own. Boxes are cleared at the start of
  // SetUp instead, so one shown during loading still counts.
  rep.Clear();
}

void TessalyTest::TearDown() {
  SetMessageBoxHook(nullptr);
  Replacements().clear();
  // Maps go while the project, the resource library and the format provider still exist. The
  // library object itself is freed with the fixture, after TearDown, so its global pointer is
  // reset below before it can dangle.
  m_maps.clear();
  DeleteProjectObject(project);
  project = nullptr;
  SetResourceLibrary(nullptr);
}

void TessalyTest::Replace(const char* name, QevProc proc) { Replacements()[name] = proc; }

void TessalyTest::BindDirect() { ASSERT_TRUE(g_ExtAPI.InitAPI(&ReplacingLookup, direct.ID())); }

CVar* TessalyTest::NewEmpty() {
  // Tests keep the returned pointers, and a deque leaves its elements in place as it grows, where
  // a vector could move them. They stay valid until TearDown. The first variable is named Map1, as
  // the size is read after adding.
  CVar& var = m_maps.emplace_back();
  var.Create(VarID_map, ("Map" + std::to_string(m_maps.size())).c_str());
  return &var;
}

static void FillMap(CMapWrap& map, const TessalyTest::Fill& fill) {
  if (!fill) return;
  // Room for the widest pixel a fill writes.
  std::vector<uint8_t> px(std::max<size_t>(size_t(map.GetPixelSize()), 16));
  for (int y = 0; y < map.GetHeight(); ++y)
    for (int x = 0; x < map.GetWidth(); ++x) {
      // Zeroed for each pixel, so bytes that a fill leaves alone don't carry over from the pixel
      // before.
      std::fill(px.begin(), px.end(), 0);
      fill(x, y, px.data());
      map.SetPixel(x, y, px.data());
    }
}

CVar* TessalyTest::NewMap(int w, int h, int type, bool wrap, const Fill& fill) {
  CVar* var = NewEmpty();
  EXPECT_TRUE(M(var).InitMap(w, h, type, 1.0f, wrap));
  FillMap(M(var), fill);
  return var;
}

// Needs a type for which SetUp ensured a "tfm" format: byte, RGB, RGBA, TN or HF. The counter
// gives each mosaic of a test its own files, In1, In2 and so on. InitMosaic takes the tile side
// before the type, the reverse of the order here.
CVar* TessalyTest::NewMosaic(int w, int h, int type, int tile, const Fill& fill) {
  CVar* var = NewEmpty();
  const std::string dir = host.Root() + "/mosaics";
  CreateDir(dir);
  const std::string name = "In" + std::to_string(++m_mosaics);
  EXPECT_TRUE(M(var).InitMosaic(w, h, tile, type, name.c_str(), (dir + "/" + name).c_str(),
                                GetFormatByExt(nullptr, type, "tfm"), 1.0f, false, true));
  FillMap(M(var), fill);
  return var;
}

std::vector<uint8_t> TessalyTest::Pixel(CVar* var, int x, int y) {
  std::vector<uint8_t> px(size_t(M(var).GetPixelSize()));
  EXPECT_TRUE(M(var).GetPixel(x, y, px.data()));
  return px;
}

// Pixel (x, y) starts at (y * width + x) * pixel size: in a map 4 wide with 3-byte pixels, (1, 2)
// starts at byte 27.
std::vector<uint8_t> TessalyTest::Pixels(CVar* var) {
  std::vector<uint8_t> all;
  for (int y = 0; y < M(var).GetHeight(); ++y)
    for (int x = 0; x < M(var).GetWidth(); ++x) {
      const std::vector<uint8_t> px = Pixel(var, x, y);
      all.insert(all.end(), px.begin(), px.end());
    }
  return all;
}

// Arguments are matched to the prototype by position. Trailing ones may be left out, and their
// items then stay as created. The list lives just for the call, while maps are passed as pointers
// and outlive it in m_maps.
bool TessalyTest::Invoke(const char* fullName, std::initializer_list<SArg> args,
                         const std::function<bool(CVar*)>& run) {
  CQevFunc* func = nullptr;
  if (!CQevRegistry::GetQevFunc(fullName, &func) || !func) {
    // Returning false alone would let a test that expects a refusal pass on a misspelt name.
    ADD_FAILURE() << fullName << " is not registered";
    return false;
  }
  CVar list;
  list.Create(VarID_varlist, "args");
  CVarList* items = list.As<CVarList>();
  auto arg = args.begin();
  for (const CVar* proto : func->GetArgListPrototype()) {
    CVar* item = nullptr;
    items->Create(proto->GetType(), proto->GetName().c_str(), &item);
    if (arg != args.end()) {
      EXPECT_EQ(arg->type, proto->GetType()) << fullName << " " << proto->GetName();
      EXPECT_TRUE(item->SetValue2(arg->type, arg->bytes.data()));
      ++arg;
    }
  }
  // Made anew with the function's return type, so a refused call can't show the previous call's
  // value.
  result.Reset();
  result.Create(func->GetReturnTypeID(), "result");
  return run(&list);
}

bool TessalyTest::Call(const char* fullName, std::initializer_list<SArg> args) {
  return Invoke(fullName, args, [&](CVar* list) {
    CQevFunc* func = nullptr;
    return CQevRegistry::GetQevFunc(fullName, &func) && func->CallFunction(list, &result);
  });
}

bool TessalyTest::CallDirect(::QevFuncProc proc, const char* fullName, std::initializer_list<SArg> args) {
  return Invoke(fullName, args, [&](CVar* list) { return proc(&result, list); });
}

// False also when result can't be read as a bool.
bool TessalyTest::Result() const {
  bool value = false;
  return result.Get(value) && value;
}

std::string TessalyTest::TempDir() const {
  CSession* session = GetSession();
  return session ? session->GetTempDir(true) : "";
}

// Finds a part of a message, whereas ExpectRefused compares whole messages.
bool TessalyTest::HasError(const std::string& text) const { return Contains(rep.Errors(), text); }
bool TessalyTest::HasLog(const std::string& text) const { return Contains(rep.Logs(), text); }

}  // namespace vorn::test
