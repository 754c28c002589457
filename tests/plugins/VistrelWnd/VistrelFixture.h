#pragma once
// The 3D window's plug-in against the real host, without a display: its
// code linked into the test and bound in-process, the project's maps, an
// in-process format provider for "png", the scene over a recording
// OpenGL, and a window surface that records what the widgets would show.
// Script lines ("qta") are recorded; "Quenta.RunScriptEx" is not needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Var.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "plugins/Vistrel/VistrelApp.h"
#include "plugins/Vistrel/VistrelExports.h"
#include "plugins/Vistrel/VistrelWnd.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"
#include "support/extensions/LoaderHost.h"
#include "support/maps/TestFormatProvider.h"
#include "tests/plugins/Vistrel/SceneHost.h"

namespace vorn::test {

struct SVArg {
  VarTypeID type;
  std::vector<uint8_t> bytes;
  std::string text;
};
template <class T>
SVArg VArg(VarTypeID type, const T& value) {
  SVArg a{type, std::vector<uint8_t>(sizeof(T)), {}};
  std::memcpy(a.bytes.data(), &value, sizeof(T));
  return a;
}
inline SVArg HV(CVar* v) { return VArg(VarID_hvar, v); }
inline SVArg UI(uint32_t v) { return VArg(VarID_uint, v); }
inline SVArg IN(int32_t v) { return VArg(VarID_int, v); }
inline SVArg FL(float v) { return VArg(VarID_float, v); }
inline SVArg DB(double v) { return VArg(VarID_double, v); }
inline SVArg BO(bool v) { return VArg(VarID_bool, v); }
inline SVArg PT(void* v) { return VArg(VarID_voidptr, v); }
inline SVArg ST(const std::string& s) { return SVArg{VarID_string, {}, s}; }

// The widgets' stand-in: titles and checks as set, a view of a given size
// whose pixels read as sky above ground below (bottom-up rows).
class CFakeSurface : public vistrel::IVistrelSurface, public vistrel::CvHudFont {
 public:
  bool Show(bool, int width, int height, bool, bool) override {
    shown = true;
    shownSize = {width, height};
    return showSucceeds;
  }
  void Hide() override { shown = false; }
  bool MakeCurrent() override { return true; }
  void DoneCurrent() override {}
  void SetTitle(const char* title) override { titles.emplace_back(title); }
  void SetPauseChecked(bool checked) override { pauseChecked = checked; }
  int ViewWidth() const override { return width; }
  int ViewHeight() const override { return height; }
  void OuterSize(int* w, int* h) const override { *w = width, *h = height; }
  void StartTimer(int period) override { timerPeriod = period; }
  void StopTimer() override { timerPeriod = 0; }
  void RequestPaint() override { ++paints; }
  void Post(std::function<void()> work) override { posted.push_back(std::move(work)); }
  bool ReadPixels(int w, int h, uint8_t* rgb) override;
  void SetClipboardImage(int w, int h, const uint8_t* rgb) override {
    clipboard.assign(rgb, rgb + static_cast<size_t>(w) * h * 3);
    clipboardSize = {w, h};
  }
  void TakeFocus() override { ++focusTaken; }
  void* Handle() override { return this; }
  vistrel::CvHudFont* HudFont() override { return this; }
  std::string GlString(unsigned name) override;
  int GlInteger(unsigned name) override { return name == GL_MAX_TEXTURE_UNITS_ARB ? textureUnits : 0; }
  void SetIcon(void* i) override { icon = i; }
  bool HasGl() const override { return false; }
  void SetCheckEnable(int id, bool checked, bool enabled) override { checks.push_back({id, checked, enabled}); }
  void SetToolbarVisible(bool visible) override { toolbar = visible; }
  bool ToolbarVisible() const override { return toolbar; }
  bool GetMousePos(int* x, int* y) const override {
    *x = mouse.first, *y = mouse.second;
    return true;
  }
  void SetMousePos(int x, int y) override { mouse = {x, y}; }
  void SetCapture(bool capture) override { captured = capture; }
  void SetPointerHidden(bool hidden) override { pointerHidden = hidden; }
  // CvHudFont
  bool Init(int, int, float, const std::string&, int* lineHeight) override {
    *lineHeight = 16;
    return true;
  }
  void Free() override {}
  void DrawLines(const std::vector<std::string>& lines, int, int, int, bool) override { drawn = lines; }

  void RunPosted() {
    auto work = std::move(posted);
    posted.clear();
    for (auto& w : work) w();
  }

  int width = 637, height = 480;
  bool shown = false, showSucceeds = true, pauseChecked = false;
  std::pair<int, int> shownSize{0, 0};
  std::vector<std::string> titles;
  int timerPeriod = 0, paints = 0, focusTaken = 0;
  std::vector<std::function<void()>> posted;
  std::vector<uint8_t> clipboard;
  std::pair<int, int> clipboardSize{0, 0};
  std::vector<std::string> drawn;
  std::string version = "2.1 Mesa";
  // The driver's extension string and texture units.
  std::string extensions;
  int textureUnits = 0;
  void* icon = nullptr;
  struct SCheck {
    int id;
    bool checked, enabled;
  };
  std::vector<SCheck> checks;
  bool toolbar = true, captured = false, pointerHidden = false;
  std::pair<int, int> mouse{0, 0};
};

// A recording OpenGL that reports the errors queued by the test.
class CErrorGl : public CRecordingGl {
 public:
  bool CheckErrors(const char* label) override;
  std::vector<GLenum> pending;
};

// The stand-in OBJ reader "Gorvath.LoadMesh": a square of four vertices
// (x, y at -1 and 1, z 0.25) in two triangles, and the calls it answered.
struct SCursorReader {
  std::vector<std::string> paths;
  std::vector<uint32_t> flags;
};
SCursorReader& CursorReader();
bool RegisterCursorReader();
// Names the path in the window's settings list as the cursor's file, and
// writes a (placeholder) mesh file there when asked ("" names none).
bool UseCursorFile(const std::string& path, bool write = true);

// A command added at run time, as a plug-in's own family would: the
// "Options" menu's last item "Marker" (checkable, after a separator), run by
// the sky box's left-turn key, checked after an odd number of runs. The
// count is shared: the window outlives a test body (its tear-down hides it).
inline SPluginCommand MarkerCommand(std::shared_ptr<int> runs) {
  SPluginCommand row;
  row.id = 12099;
  row.name = "vistrel.options.marker";
  row.menu = "Options";
  row.caption = "Marker\t,";
  row.prompt = "Mark the point";
  row.tip = "Marker";
  row.keys = "UI.Keys.SkyboxRotLft";
  row.flags = kPluginCmdCheckable | kPluginCmdSeparatorBefore;
  row.run = [runs] { ++*runs; };
  row.state = [runs] { return SPluginCommandState{*runs % 2 == 1, true}; };
  return row;
}

class VistrelTest : public ::testing::Test {
 public:
  static std::vector<std::string>& Boxes();
  static std::vector<std::string>& Scripts();
  // Answers a recorded script line (its text without the language) into
  // its result; without one every line succeeds and leaves its result.
  using ScriptAnswer = std::function<bool(const std::string& line, QevHVar result)>;
  static ScriptAnswer& Answer();

  void SetUp() override;
  void TearDown() override;

  // A registered function's export, linked into the test, called with the
  // arguments; the result variable is of returnType.
  bool Call(bool (*proc)(QevHVar, QevHVar), VarTypeID returnType, std::initializer_list<SVArg> args);
  bool BoolResult() const;
  template <class T>
  T ResultAs() const {
    T v{};
    std::memcpy(&v, result.GetDataPtr(), sizeof v);
    return v;
  }
  // The project's map of the name, initialised (anew) as a flat w × h map.
  CVar* ProjectMap(const char* name, int w, int h, int type, float value = 0);
  CVar* NewMap();
  bool HasError(const std::string& text) const;
  bool HasLog(const std::string& text) const;
  int LogIndex(const std::string& text) const;
  // Shows the window over an HF of 64 × 64.
  void ShowOver(int size = 64);

  // Binds the linked-in plug-in to the host, with script lines recorded.
  void Bind();

  vistrel::CVistrelWnd& Wnd() { return vistrel::CVistrelApp::Get().Wnd(); }

  CLoaderHost host;
  CTestFormatProvider formats{"VistrelTestFormats"};
  CInProcessPlugin direct{"Vistrel"};
  CReportCapture rep;
  CErrorGl gl;
  CVar result;
  CFakeSurface* surface = nullptr;
  bool surfaceAllowed = true;
  // The fixture's own "png" for RGB maps (off where a real image plug-in is loaded).
  bool testFormats = true;

 private:
  vistrel::CvGl* m_previousGl = nullptr;
  std::deque<CVar> m_maps;
};

}  // namespace vorn::test
