/*
 * Builds the world in which the plug-in's exports are tested: a host with a project and its maps,
 * a recording OpenGL, and a fake surface made by a factory. SetUp installs the hooks and binds the
 * plug-in, and TearDown removes them in an order that lets the window go first. In between, a test
 * fills maps with ProjectMap, runs exports with Call and reads the result variable. Message boxes,
 * script lines and mesh reads go through free functions, so their records are function-local
 * statics that SetUp empties.
 */
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "core/BufferWrap.h"
#include "core/FileUtils.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "platform/MsgBox.h"
#include "plugins/api/ExtAPI.h"

namespace vorn::test {

namespace {

// Answers with the style's default button at once, so a test never waits for a user.
int RecordBox(const char* text, const char* caption, uint32_t style) {
  (void)caption;
  VistrelTest::Boxes().push_back(text ? text : "");
  return GetDefaultAnswer(style);
}

// The line is recorded before the answer is asked for, so a line that the test makes fail is
// recorded too.
bool RecordScript(QevHVar, const char* language, const char* script, QevHVar result) {
  VistrelTest::Scripts().push_back(std::string(language ? language : "") + ":" + (script ? script : ""));
  if (VistrelTest::Answer()) return VistrelTest::Answer()(script ? script : "", result);
  return true;
}

QevProc Lookup(QevHVar hID, const char* name) {
  if (name && std::strcmp(name, "script.Execute") == 0) return reinterpret_cast<QevProc>(&RecordScript);
  return CInProcessPlugin::Lookup(hID, name);
}

// Ignores the file's contents and fills rval, which must already be a list, with VertBuf and
// FaceGroupList/Group, the latter holding MeshMode and FaceBuf. The call is recorded first, so it
// counts even if building the mesh fails.
bool ReadSquare(CVar* rval, CVar* args) {
  CVarList* in = args->As<CVarList>();
  std::string* path = in->At(0) ? in->At(0)->As<std::string>() : nullptr;
  // 99 stays in the record when no flags were passed, as "?" does for a missing path.
  uint32_t flags = 99;
  if (in->At(1)) in->At(1)->Get(flags);
  CursorReader().paths.push_back(path ? *path : "?");
  CursorReader().flags.push_back(flags);
  CVarList* mesh = rval->As<CVarList>();
  CVar *verts = nullptr, *groups = nullptr, *group = nullptr, *mode = nullptr, *faces = nullptr;
  if (!mesh->Create(VarID_buffer, "VertBuf", &verts) || !mesh->Create(VarID_varlist, "FaceGroupList", &groups) ||
      !groups->As<CVarList>()->Create(VarID_varlist, "Group", &group) ||
      !group->As<CVarList>()->Create(VarID_uint, "MeshMode", &mode) ||
      !group->As<CVarList>()->Create(VarID_buffer, "FaceBuf", &faces))
    return false;
  const float v[] = {-1, -1, 0.25f, 1, -1, 0.25f, 1, 1, 0.25f, -1, 1, 0.25f};
  // The two triangles share the diagonal from vertex 0 to vertex 2.
  const uint32_t f[] = {0, 1, 2, 0, 2, 3};
  const uint32_t triangles = GL_TRIANGLES;
  CBufferWrap* vb = verts->As<CBufferWrap>();
  CBufferWrap* fb = faces->As<CBufferWrap>();
  // The element counts must match the arrays copied below: 4 vectors of 3 floats are 48 bytes, 6
  // indices are 24.
  if (!vb->InitByType(4, VarID_vector3f) || !fb->InitByType(6, VarID_uint)) return false;
  std::memcpy(vb->GetPtr(), v, sizeof v);
  std::memcpy(fb->GetPtr(), f, sizeof f);
  return mode->SetValue2(VarID_uint, &triangles);
}

bool Contains(const Msgs& msgs, const std::string& text) {
  return std::any_of(msgs.begin(), msgs.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

}  // namespace

// The caller's buffer must hold w * h * 3 bytes, without row padding. At height 480, rows 0 to 239
// are ground and 240 to 479 sky; with an odd height the middle row is sky.
bool CFakeSurface::ReadPixels(int w, int h, uint8_t* rgb) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rgb + (static_cast<size_t>(y) * w + x) * 3;
      // Bottom half ground, top half sky.
      if (y < h / 2)
        p[0] = 153, p[1] = 255, p[2] = 76;
      else
        p[0] = 153, p[1] = 179, p[2] = 230;
    }
  return true;
}

std::string CFakeSurface::GlString(unsigned name) {
  switch (name) {
    case GL_VERSION: return version;
    case GL_VENDOR: return "TestVendor";
    case GL_RENDERER: return "TestRenderer";
    case GL_EXTENSIONS: return extensions;
    default: return "";
  }
}

// Empties the queue and reports at most 16 errors, then one message about the limit. With 20
// queued, 16 are reported, the 17th gives the limit message and the last 3 are dropped. The result
// is true only if nothing was queued.
bool CErrorGl::CheckErrors(const char* label) {
  int count = 0;
  bool any = false;
  while (!pending.empty()) {
    any = true;
    pending.erase(pending.begin());
    if (count == 16) {
      g_ExtAPI.ReportError((std::string(label) + " error:\r\n - OpenGL error count exceeds limit").c_str());
      pending.clear();
      break;
    }
    g_ExtAPI.ReportError((std::string(label) + " error:\r\n - GL_INVALID_ENUM").c_str());
    ++count;
  }
  return !any;
}

SCursorReader& CursorReader() {
  static SCursorReader reader;
  return reader;
}

bool RegisterCursorReader() {
  return RegisterQevFuncTable(
      {{"Gorvath.LoadMesh", &ReadSquare, VarID_varlist, {{VarID_string, "FileName"}, {VarID_uint, "Flags"}}}});
}

// The file needs no real mesh in it, because ReadSquare answers whatever it holds. The settings
// list has to be built before its item can be looked up; if that, the writing or the lookup fails,
// the result is false.
bool UseCursorFile(const std::string& path, bool write) {
  if (write && !path.empty()) {
    std::ofstream file(path);
    file << "o cursor\n";
    if (!file) return false;
  }
  vistrel::CVistrelWnd& wnd = vistrel::CVistrelApp::Get().Wnd();
  if (!wnd.BuildSettings()) return false;
  QevHVar item = g_ExtAPI.list_GetItemA(wnd.SettingsList().Handle(), "UI.CursorMesh.FileName");
  return item && g_ExtAPI.filesel_InitFS(item, true, path.c_str(), "Wavefront mesh object (*.obj)|*.obj|", "", "obj");
}

std::vector<std::string>& VistrelTest::Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

std::vector<std::string>& VistrelTest::Scripts() {
  static std::vector<std::string> scripts;
  return scripts;
}

VistrelTest::ScriptAnswer& VistrelTest::Answer() {
  static ScriptAnswer answer;
  return answer;
}

// Each ASSERT leaves SetUp at once, so later steps can rely on the earlier ones. The project must
// exist before maps are added to it.
void VistrelTest::SetUp() {
  Boxes().clear();
  Scripts().clear();
  CursorReader() = {};
  Answer() = nullptr;
  SetMessageBoxHook(&RecordBox);
  ASSERT_TRUE(host.InitProjectObject());
  if (testFormats) ASSERT_TRUE(formats.Install());
  if (testFormats && !GetFormatByExt(nullptr, MAPTYPE_RGB, "png")) ASSERT_TRUE(formats.AddFormat(nullptr, MAPTYPE_RGB, "png"));
  {
    const std::string res = host.Root() + "/res";
    CreateDir(res);
    // The settings are locked just for this block, while the two paths are written.
    CSettingsTree::CLock lock(host.Settings());
    ASSERT_TRUE(host.Settings().AppVarList.SetItemValueA("Paths.Vorn.Resources", VarID_string, &res));
    const std::string ini = host.Root() + "/ini";
    CreateDir(ini);
    ASSERT_TRUE(host.Settings().AppVarList.SetItemValueA("Paths.Vorn.IniDir", VarID_string, &ini));
  }
  ASSERT_TRUE(host.AddProjectMaps({"HF", "WM", "TX", "LM"}));
  Bind();
  // The earlier OpenGL is kept so that TearDown can put it back: gl is a member and ends with the
  // fixture.
  m_previousGl = vistrel::SetSceneGl(&gl);
  // The window owns the surface. The fixture keeps a bare pointer to look at it, valid only as
  // long as the window holds the surface.
  vistrel::SetVistrelSurfaceFactory([this](vistrel::CVistrelWnd&) -> std::unique_ptr<vistrel::IVistrelSurface> {
    if (!surfaceAllowed) return nullptr;
    auto s = std::make_unique<CFakeSurface>();
    surface = s.get();
    return s;
  });
  // Comes last, so that a test sees only its own messages.
  rep.Clear();
}

void VistrelTest::Bind() { ASSERT_TRUE(g_ExtAPI.InitAPI(&Lookup, direct.ID())); }

void VistrelTest::TearDown() {
  // The plug-in's window goes as at unload, before the host's variables.
  vistrel::CVistrelApp::Get().Wnd().SettingsList().Reset();
  // Runs while the factory and the recording OpenGL are still installed, so that they are there
  // for whatever the window does as it closes.
  vistrel::ShutdownVistrel();
  vistrel::SetVistrelSurfaceFactory(nullptr);
  vistrel::SetSceneGl(m_previousGl);
  SetMessageBoxHook(nullptr);
  Answer() = nullptr;
  m_maps.clear();
}

// Arguments are passed by position, without names. Strings are assigned from text, other types
// copied from their raw bytes. The result variable is made anew each time, so nothing is left over
// from an earlier call, and the list lives only until the call returns.
bool VistrelTest::Call(bool (*proc)(QevHVar, QevHVar), VarTypeID returnType, std::initializer_list<SVArg> args) {
  CVar list;
  list.Create(VarID_varlist, "args");
  CVarList* items = list.As<CVarList>();
  for (const SVArg& arg : args) {
    CVar* item = nullptr;
    items->Create(arg.type, nullptr, &item);
    if (arg.type == VarID_string)
      *item->As<std::string>() = arg.text;
    else
      EXPECT_TRUE(item->SetValue2(arg.type, arg.bytes.data()));
  }
  result.Reset();
  result.Create(returnType, "result");
  return proc(&result, &list);
}

bool VistrelTest::BoolResult() const {
  bool value = false;
  // Also false when the result cannot be read as a bool.
  return result.Get(value) && value;
}

// Null means that the project has no such variable. A failed init marks the test as failed but
// still returns the variable. The value is written to heightfields only; other types ignore it.
CVar* VistrelTest::ProjectMap(const char* name, int w, int h, int type, float value) {
  CVar* var = nullptr;
  if (!GetMapVar(name, &var) || !var) return nullptr;
  CMapWrap* map = var->As<CMapWrap>();
  // Made anew when a test asks again.
  if (map->IsInit()) {
    EXPECT_TRUE(map->FreeMap(false));
  }
  EXPECT_TRUE(map->InitMap(w, h, type, 1.0f, false));
  if (type == MAPTYPE_HF)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) map->SetPixel(x, y, &value);
  return var;
}

CVar* VistrelTest::NewMap() {
  // A deque keeps its elements in place when it grows at the end, so pointers returned earlier
  // stay valid until TearDown. Names count from "Map1".
  CVar& var = m_maps.emplace_back();
  var.Create(VarID_map, ("Map" + std::to_string(m_maps.size())).c_str());
  return &var;
}

bool VistrelTest::HasError(const std::string& text) const { return Contains(rep.Errors(), text); }
bool VistrelTest::HasLog(const std::string& text) const { return Contains(rep.Logs(), text); }

int VistrelTest::LogIndex(const std::string& text) const {
  const Msgs& logs = rep.Logs();
  // The first match wins when a text was logged more than once.
  for (size_t i = 0; i < logs.size(); ++i)
    if (logs[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
void VistrelTest::ShowOver(int size) {
  ASSERT_TRUE(ProjectMap("HF", size, size, MAPTYPE_HF, 10.0f));
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  ASSERT_TRUE(BoolResult()) << rep.AllErrors();
  ASSERT_TRUE(surface);
}

}  // namespace vorn::test
