// Vistrel's entry: the binding, the registration table with its menu items,
// and the registered functions over the render window and its scene.
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "plugins/Vistrel/VistrelApp.h"
#include "plugins/Vistrel/VistrelExports.h"
#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/PluginCall.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginPage.h"

namespace vorn::vistrel {

// The widgets' installer, present when the plug-in is built with them.
__attribute__((weak)) void InstallVistrelWidgets();

namespace {

// One declared parameter; InitVistrel turns it into an item of the prototype list, so the order in
// a row is the argument index the bodies read.
struct SArg {
  int32_t type;
  const char* name;
};

// One row of the registration table. exportName must equal the name of an extern "C" function
// below, because the host is given it only as text.
struct SFunc {
  const char* fullName;
  const char* exportName;
  int32_t returnType;
  std::vector<SArg> args;
  bool emptyList = false;  // registered with the emptied list instead of none
  // Both stay null for a row without a menu item. The function named here need not be the row's
  // own: the GetHWND row adds the item for "ToggleWnd".
  const char* menuFunc = nullptr;
  const char* menuText = nullptr;
};

// Built on the first call and kept for the life of the plug-in. Rows are registered from top to
// bottom, so the menu items appear in table order as well.
const std::vector<SFunc>& Table() {
  static const std::vector<SFunc> table = {
      {"Vistrel.ShowWnd", "ExtShowWnd", QEV_TYPE_BOOL, {}},
      {"Vistrel.ShowWndEx",
       "ExtShowWndEx",
       QEV_TYPE_BOOL,
       {{QEV_TYPE_HVAR, "pHF"}, {QEV_TYPE_HVAR, "pWM"}, {QEV_TYPE_HVAR, "pTX"}, {QEV_TYPE_UINT, "Flags"}}},
      {"Vistrel.HideWnd", "ExtHideWnd", QEV_TYPE_BOOL, {}},
      {"Vistrel.ToggleWnd", "ExtToggleWnd", QEV_TYPE_BOOL, {}},
      {"Vistrel.IsShown", "ExtIsOpen", QEV_TYPE_BOOL, {}},
      {"Vistrel.GetHWND", "ExtGetHWND", QEV_TYPE_VOIDPTR, {}, false, "ToggleWnd", "Open 3D renderer"},
      {"Vistrel.RenderFrame", "ExtRenderFrame", QEV_TYPE_BOOL, {{QEV_TYPE_UINT, "Flags"}}},
      {"Vistrel.EditHF", "ExtEditHF", QEV_TYPE_VOID, {}},
      {"Vistrel.EditAM", "ExtEditAM", QEV_TYPE_VOID, {}},
      {"Vistrel.EditTX", "ExtEditTX", QEV_TYPE_VOID, {}},
      {"Vistrel.IsPaused", "ExtGetPause", QEV_TYPE_BOOL, {}, true},
      {"Vistrel.SetPause", "ExtSetPause", QEV_TYPE_BOOL, {{QEV_TYPE_BOOL, "PauseFlag"}}},
      {"Vistrel.Camera.GetPos3dv", "ExtGetCameraPos3dv", QEV_TYPE_VECTOR3D, {}},
      {"Vistrel.Camera.GetPosX", "ExtGetCameraPosX", QEV_TYPE_DOUBLE, {}},
      {"Vistrel.Camera.GetPosY", "ExtGetCameraPosY", QEV_TYPE_DOUBLE, {}},
      {"Vistrel.Camera.GetPosZ", "ExtGetCameraPosZ", QEV_TYPE_DOUBLE, {}},
      {"Vistrel.Camera.SetPos3d",
       "ExtSetCameraPos3d",
       QEV_TYPE_VOID,
       {{QEV_TYPE_DOUBLE, "x"}, {QEV_TYPE_DOUBLE, "y"}, {QEV_TYPE_DOUBLE, "z"}}},
      {"Vistrel.Camera.SetElev", "ExtSetCameraElev", QEV_TYPE_VOID, {{QEV_TYPE_DOUBLE, "elev"}}},
      {"Vistrel.Camera.GetElev", "ExtGetCameraElev", QEV_TYPE_DOUBLE, {}, true},
      {"Vistrel.Camera.SetAzim", "ExtSetCameraAzim", QEV_TYPE_VOID, {{QEV_TYPE_DOUBLE, "azim"}}},
      {"Vistrel.Camera.GetAzim", "ExtGetCameraAzim", QEV_TYPE_DOUBLE, {}, true},
      {"Vistrel.Camera.LookAt",
       "ExtCameraLookAt",
       QEV_TYPE_VOID,
       {{QEV_TYPE_DOUBLE, "x"}, {QEV_TYPE_DOUBLE, "y"}, {QEV_TYPE_DOUBLE, "z"}}},
      {"Vistrel.ScreenCap", "ExtScreenCap", QEV_TYPE_BOOL, {{QEV_TYPE_STRING, "FileName"}}},
      {"Vistrel.ScreenCap2", "ExtScreenCap2", QEV_TYPE_BOOL, {{QEV_TYPE_HVAR, "hMap"}}},
      {"Vistrel.SetMouseMode", "ExtSetMouseMode", QEV_TYPE_VOID, {{QEV_TYPE_INT, "MouseMode"}}},
      {"Vistrel.FrameScriptQueue.AddScript",
       "ExtAddScriptToFrameQueue",
       QEV_TYPE_VOID,
       {{QEV_TYPE_STRING, "ScriptStr"}}},
      {"Vistrel.GetBrushRadius", "ExtGetBrushRadius", QEV_TYPE_INT, {}, true},
      {"Vistrel.SetBrushRadius", "ExtSetBrushRadius", QEV_TYPE_VOID, {{QEV_TYPE_INT, "Radius"}}},
      {"Vistrel.RefreshHF", "ExtRefreshHeightfield", QEV_TYPE_BOOL, {}},
      {"Vistrel.RefreshTX", "ExtRefreshTexture", QEV_TYPE_BOOL, {}},
      {"Vistrel.Settings.EditRendererCfg",
       "ExtEditSettings",
       QEV_TYPE_VOID,
       {},
       false,
       "Settings.EditRendererCfg",
       "Renderer settings"},
      {"Vistrel.Settings.EditHardwareCfg",
       "ExtEditHwSettings",
       QEV_TYPE_VOID,
       {},
       false,
       "Settings.EditHardwareCfg",
       "Hardware settings"},
      {"Vistrel.SetParam", "ExtSetParam", QEV_TYPE_BOOL, {{QEV_TYPE_STRING, "VarName"}, {QEV_TYPE_VARREF, "Value"}}},
      {"Vistrel.GetParam", "ExtGetParam", QEV_TYPE_BOOL, {{QEV_TYPE_STRING, "VarName"}, {QEV_TYPE_VARREF, "Value"}}},
      {"Vistrel.Help.OpenWiki", "ExtWikiPage", QEV_TYPE_VOID, {}, false, "Help.OpenWiki", "Visit project page"},
      {"Vistrel.Obj.NewMesh", "ExtMeshNew", QEV_TYPE_VOIDPTR, {{QEV_TYPE_VOIDPTR, "hParentObj"}}},
      {"Vistrel.Obj.DeleteMesh", "ExtMeshDelete", QEV_TYPE_VOID, {{QEV_TYPE_VOIDPTR, "hObj"}}},
      {"Vistrel.Obj.LoadMesh",
       "ExtMeshLoad",
       QEV_TYPE_BOOL,
       {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_STRING, "FileName"}}},
      {"Vistrel.Obj.NewProxy",
       "ExtProxyNew",
       QEV_TYPE_VOIDPTR,
       {{QEV_TYPE_VOIDPTR, "hParentObj"}, {QEV_TYPE_VOIDPTR, "hRenderObj"}}},
      {"Vistrel.Obj.DeleteProxy", "ExtProxyDelete", QEV_TYPE_VOID, {{QEV_TYPE_VOIDPTR, "hObj"}}},
      {"Vistrel.Obj.nChildren", "ExtObjChildCount", QEV_TYPE_INT, {{QEV_TYPE_VOIDPTR, "hObj"}}},
      {"Vistrel.Obj.GetChild",
       "ExtObjGetChild",
       QEV_TYPE_VOIDPTR,
       {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_INT, "index"}}},
      {"Vistrel.Obj.SetPos3f",
       "ExtObjSetPos3f",
       QEV_TYPE_VOID,
       {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "x"}, {QEV_TYPE_FLOAT, "y"}, {QEV_TYPE_FLOAT, "z"}}},
      {"Vistrel.Obj.SetScale3f",
       "ExtObjSetScale3f",
       QEV_TYPE_VOID,
       {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "x"}, {QEV_TYPE_FLOAT, "y"}, {QEV_TYPE_FLOAT, "z"}}},
      {"Vistrel.Obj.Move3f",
       "ExtObjMove3f",
       QEV_TYPE_VOID,
       {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "x"}, {QEV_TYPE_FLOAT, "y"}, {QEV_TYPE_FLOAT, "z"}}},
      {"Vistrel.Obj.Scale3f",
       "ExtObjScale3f",
       QEV_TYPE_VOID,
       {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "x"}, {QEV_TYPE_FLOAT, "y"}, {QEV_TYPE_FLOAT, "z"}}},
      {"Vistrel.Obj.RotateX", "ExtObjRotateX", QEV_TYPE_VOID, {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "rad"}}},
      {"Vistrel.Obj.RotateY", "ExtObjRotateY", QEV_TYPE_VOID, {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "rad"}}},
      {"Vistrel.Obj.RotateZ", "ExtObjRotateZ", QEV_TYPE_VOID, {{QEV_TYPE_VOIDPTR, "hObj"}, {QEV_TYPE_FLOAT, "rad"}}},
  };
  return table;
}

// Guards g_runner, which can be replaced while other threads are calling exports.
std::mutex g_runnerMutex;
VistrelUiRunner g_runner;

// Depth-first search that starts with the node itself, so the root counts as a match. The target
// is only compared, which lets callers pass an address that may no longer belong to an object.
bool Walk(CvObject* node, const CvObject* target) {
  if (node == target) return true;
  for (int i = 0, n = node->GetChildCount(); i < n; ++i) {
    CvObject* child = nullptr;
    if (node->GetChild(i, &child) && child && Walk(child, target)) return true;
  }
  return false;
}

}  // namespace

void SetVistrelUiRunner(VistrelUiRunner runner) {
  std::lock_guard lock(g_runnerMutex);
  g_runner = std::move(runner);
}

// Hands the work to the installed runner, or runs it on the calling thread when there is none. The
// callers' lambdas capture locals by reference, so a runner must finish the work before it
// returns.
bool RunOnUiThread(const std::function<bool()>& work) {
  VistrelUiRunner runner;
  {
    std::lock_guard lock(g_runnerMutex);
    // Copied under the lock and called outside it: work that comes back here would otherwise block
    // on a mutex its own thread holds.
    runner = g_runner;
  }
  return runner ? runner(work) : work();
}

CVistrelApp& CVistrelApp::Get() {
  static CVistrelApp app;
  return app;
}

// The window object is created on first use, and again if asked for after DestroyWnd. Callers that
// must not create one look at m_wnd, as ResolveObject does.
CVistrelWnd& CVistrelApp::Wnd() {
  if (!m_wnd) m_wnd = std::make_unique<CVistrelWnd>();
  return *m_wnd;
}

// Turns a script's handle into an object of the current scene. Null stands for the landscape, the
// root of the scene; valid tells a resolved handle from a refused one.
CvObject* CVistrelApp::ResolveObject(void* handle, bool* valid) {
  CvLandscape* land = m_wnd ? m_wnd->Landscape() : nullptr;
  *valid = false;
  // No window or no landscape means no scene, so every handle is refused, null included.
  if (!land) return nullptr;
  if (!handle) {
    *valid = true;
    return land;
  }
  // Compared by address only: a stale or foreign handle is never followed.
  if (!Walk(land, static_cast<const CvObject*>(handle))) return nullptr;
  *valid = true;
  return static_cast<CvObject*>(handle);
}

// Binds the host's API first, as all later steps call through it, then registers each table row
// with its prototype and menu item.
bool InitVistrel(QevLookupProc lookup, QevHVar hID) {
  if (!g_ExtAPI.InitAPI(lookup, hID)) return false;
  // A weak function that was not linked in has a null address, so this test skips the installer in
  // a build without widgets.
  if (InstallVistrelWidgets) InstallVistrelWidgets();
  // One list serves all rows: it is filled, passed to the host, then emptied for the next row.
  CqList proto;
  for (const SFunc& row : Table()) {
    // Three cases: a row with arguments passes the filled list, a row marked emptyList passes the
    // list while it is empty, and the others pass null.
    const bool useList = !row.args.empty() || row.emptyList;
    for (const SArg& arg : row.args) proto.CreateItem(arg.type, arg.name);
    g_ExtAPI.qevfunc_LoadFuncEx(row.fullName, row.exportName, row.returnType, useList ? proto.GetHandle() : nullptr);
    // Without this the next row would also declare this row's arguments. Rows without arguments
    // added nothing, so there is nothing to remove.
    if (!row.args.empty()) proto.DelAll();
    if (row.menuFunc) g_ExtAPI.menu_InsertItem2(row.menuFunc, row.menuText, 0, 0);
  }
  return true;
}

// Takes the window down on the UI thread in a fixed order: hide it, drop the queued frame scripts,
// then destroy it.
bool ShutdownVistrel() {
  CVistrelApp& app = CVistrelApp::Get();
  RunOnUiThread([&] {
    CVistrelWnd& wnd = app.Wnd();
    if (wnd.IsShown()) wnd.HideWnd();
    wnd.DeleteFrameScriptQueue();
    // The widgets go before the library that holds their code.
    app.DestroyWnd();
    return true;
  });
  return true;
}

}  // namespace vorn::vistrel

using namespace vorn;
using namespace vorn::vistrel;

namespace {

// The body of a registered function: guarded, on the UI thread.
template <class Body>
bool Run(const char* name, QevHVar hRval, QevHVar hArgs, Body&& body) {
  // The guard is outermost, so it also covers building the call object and handing over the work.
  // Wnd() is called inside the work, so a window created on first use is created on the thread
  // that runs the work.
  return GuardedFunc(kPluginName, name, "unexpected exception", [&] {
    CPluginCall call(kPluginName, name, hRval, hArgs);
    return RunOnUiThread([&] { return body(call, CVistrelApp::Get().Wnd()); });
  });
}

// Shows the window with the project's own maps. The return value says whether the call was handled
// and the BOOL result whether the window is up: a missing heightfield gives true with a result of
// false.
bool ShowWndBody(const CPluginCall& call, CVistrelWnd& wnd) {
  bool result = false;
  // Stored up front, so each early way out leaves a defined result.
  call.SetRval(QEV_TYPE_BOOL, &result);
  // A window already up counts as success and keeps the maps it has.
  if (wnd.IsShown()) {
    result = true;
    return call.SetRval(QEV_TYPE_BOOL, &result);
  }
  CqMap hf(nullptr), wm(nullptr), tx(nullptr), lm(nullptr);
  QevHVar hHF = g_ExtAPI.project_GetMap("HF");
  // A map of type 0 is treated like one that is absent. Only the heightfield is required; the
  // other two maps may be null.
  if (!hHF || g_ExtAPI.map_GetMapType(hHF) == 0) {
    ShowPluginMessageBox("The heightfield does not exist", kPluginName, kQevBoxOk);
    return true;
  }
  QevHVar hWM = g_ExtAPI.project_GetMap("WM");
  if (hWM && g_ExtAPI.map_GetMapType(hWM) == 0) hWM = nullptr;
  QevHVar hTX = g_ExtAPI.project_GetMap("TX");
  // Without a usable TX map the LM map takes its place, and if that is unusable too the window
  // gets no texture map.
  if (!hTX || g_ExtAPI.map_GetMapType(hTX) == 0) {
    hTX = g_ExtAPI.project_GetMap("LM");
    if (hTX && g_ExtAPI.map_GetMapType(hTX) == 0) hTX = nullptr;
  }
  wnd.SetMaps(hHF, hWM, hTX);
  // The show's own result (a failed show is not a success).
  result = wnd.ShowWnd(0);
  call.SetRval(QEV_TYPE_BOOL, &result);
  return true;
}

// Hides the window under a pause, so the render loop is held off while it goes. A failed SetPause
// is reported but does not stop the hiding.
bool HideWndBody(const CPluginCall& call, CVistrelWnd& wnd) {
  if (!wnd.SetPause(true)) g_ExtAPI.ReportError("Vistrel::ExtHideWnd error:\r\n - call to SetPause failed");
  wnd.HideWnd();
  if (!wnd.SetPause(false)) g_ExtAPI.ReportError("Vistrel::ExtHideWnd error:\r\n - call to SetPause failed (2)");
  bool result = true;
  call.SetRval(QEV_TYPE_BOOL, &result);
  return true;
}

// Makes sure the window is up, then selects the mouse mode. Besides the three edit commands,
// ExtRenderFrame uses it with the current mode, just to open the window.
bool EditBody(const CPluginCall& call, CVistrelWnd& wnd, int mode) {
  if (!wnd.IsShown()) {
    CqVar shown;
    shown.Create(QEV_TYPE_BOOL);
    // The show gets a call object of its own, so its BOOL result lands in the temporary variable
    // and not in the caller's return variable. It needs no arguments, hence the null list.
    CPluginCall show(kPluginName, call.Name(), shown.GetHandle(), nullptr);
    // ShowWndBody also returns true when it only showed a message, so the window itself is asked
    // again.
    if (!ShowWndBody(show, wnd) || !wnd.IsShown()) return false;
  }
  wnd.SetMouseMode(mode);
  return true;
}

// An object argument: null is the landscape; a handle not in the scene
// (removed from it, or never added) fails the call.
bool GetObject(const CPluginCall& call, int index, CvObject** obj, bool allowNull) {
  void* handle = nullptr;
  if (!call.Get(index, QEV_TYPE_VOIDPTR, &handle)) return false;
  // Tested before the lookup, because ResolveObject would turn null into the landscape. Functions
  // that change or delete an object pass allowNull as false, so a script's empty handle cannot hit
  // the root by accident.
  if (!handle && !allowNull) return false;
  bool valid = false;
  *obj = CVistrelApp::Get().ResolveObject(handle, &valid);
  return valid && *obj;
}

// Arguments 1 to 3; argument 0 is the object handle in the functions that use this. On false, v
// may be only partly filled and must not be used.
bool Get3f(const CPluginCall& call, float v[3]) {
  return call.Get(1, QEV_TYPE_FLOAT, &v[0]) && call.Get(2, QEV_TYPE_FLOAT, &v[1]) && call.Get(3, QEV_TYPE_FLOAT, &v[2]);
}

// Shared by SetParam and GetParam, which differ only in the direction of the copy and the prefix
// of the error text.
bool ParamBody(const CPluginCall& call, CVistrelWnd& wnd, bool set) {
  const char* scope = set ? "Vistrel::SetParam error:\r\n - " : "Vistrel::GetParam error:\r\n - ";
  auto fail = [&](const char* reason) {
    g_ExtAPI.ReportError((std::string(scope) + reason).c_str());
    return false;
  };
  bool result = false;
  call.SetRval(QEV_TYPE_BOOL, &result);
  QevHVar nameItem = call.Item(0);
  QevHVar value = nullptr;
  const char* name = nameItem ? g_ExtAPI.str_GetText(nameItem) : nullptr;
  if (!name || !call.Get(1, QEV_TYPE_HVAR, &value) || !value) return false;
  const int32_t type = g_ExtAPI.var_GetTypeID(value);
  if (type == 0) return fail("invalid variable type");
  // Settings are out of reach while the window is up. The refusal is reported and the call counts
  // as handled, with the result left at false.
  if (wnd.IsShown()) {
    fail("Cannot edit settings whilst rendering");
    return true;
  }
  // The settings list has to be built before a name can be looked up in it.
  if (!wnd.BuildSettings()) return fail("cannot load settings");
  CqList list;
  if (!wnd.SettingsList().GetList(list)) return fail("cannot get settings list");
  QevHVar item = list.GetItemA(name);
  if (!item) return fail("cannot get setting");
  // The types must be equal, as nothing is converted here: a double variable does not fit an
  // integer setting, in either direction.
  if (g_ExtAPI.var_GetTypeID(item) != type) return fail("variable type mismatch (2)");
  // The destination comes first: set copies the caller's variable into the setting, get copies the
  // setting into the variable.
  if (!(set ? g_ExtAPI.var_CopyValue(item, value) : g_ExtAPI.var_CopyValue(value, item)))
    return fail("cannot copy setting value");
  result = true;
  call.SetRval(QEV_TYPE_BOOL, &result);
  return true;
}

}  // namespace

// extern "C" keeps the plain function name, which the table's exportName text relies on.
#define VISTREL_EXPORT(name) extern "C" QEV_EXPORT bool name(QevHVar hRval, QevHVar hArgs)
// Opens the Run call and the lambda's head; VISTREL_END closes the call. The body stands between
// the two and is not a macro argument, so commas in it do no harm. #name puts the export's name
// into error texts.
#define VISTREL_BODY(name) return Run(#name, hRval, hArgs, [&](const CPluginCall& call, CVistrelWnd& wnd) -> bool
#define VISTREL_END \
  );

// No exception may leave through the C interface, so a throw during start-up becomes false, a
// failed load.
extern "C" QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) {
  try {
    return InitVistrel(lookup, hID);
  } catch (...) {
    return false;
  }
}

// Returns nothing, so an exception on the way down has nowhere to be reported and ends here.
extern "C" QEV_EXPORT void ExtShutdown() {
  try {
    ShutdownVistrel();
  } catch (...) {
  }
}
// Stops the build if the signature drifts from the type the host calls through.
static_assert(std::is_same_v<decltype(&ExtShutdown), ExtShutdownProc>, "the host's calling form");

VISTREL_EXPORT(ExtShowWnd) {
  VISTREL_BODY(ExtShowWnd) { return ShowWndBody(call, wnd); } VISTREL_END
}

// Shows the window with maps and flags given by the caller, without looking anything up in the
// project. Unlike ExtShowWnd it fails when the window is already up, so the maps in use are not
// exchanged.
VISTREL_EXPORT(ExtShowWndEx) {
  VISTREL_BODY(ExtShowWndEx) {
    bool result = false;
call.SetRval(QEV_TYPE_BOOL, &result);
if (wnd.IsShown() || !call.Args() || !g_ExtAPI.var_IsType(call.Args(), QEV_TYPE_VARLIST)) return false;
QevHVar maps[3] = {};
static const char* kWhat[3] = {"HF", "WM", "TX"};
// kWhat only names the argument in the error: a failure at index 1 reads "cannot get WM".
for (int i = 0; i < 3; ++i)
  if (!call.Get(i, QEV_TYPE_HVAR, &maps[i])) return call.Fail(std::string("cannot get ") + kWhat[i]);
uint32_t flags = 0;
if (!call.Get(3, QEV_TYPE_UINT, &flags)) return call.Fail("cannot get Flags");
wnd.SetMaps(maps[0], maps[1], maps[2]);
result = wnd.ShowWnd(flags);
call.SetRval(QEV_TYPE_BOOL, &result);
return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtHideWnd) {
  VISTREL_BODY(ExtHideWnd) { return HideWndBody(call, wnd); } VISTREL_END
}

VISTREL_EXPORT(ExtToggleWnd) {
  // The hide branch results in true; the show branch results in whether the window really came up.
  VISTREL_BODY(ExtToggleWnd) { return wnd.IsShown() ? HideWndBody(call, wnd) : ShowWndBody(call, wnd); } VISTREL_END
}

VISTREL_EXPORT(ExtIsOpen) {
  VISTREL_BODY(ExtIsOpen) {
    const bool shown = wnd.IsShown();
return call.SetRval(QEV_TYPE_BOOL, &shown);
  } VISTREL_END
}

VISTREL_EXPORT(ExtGetHWND) {
  VISTREL_BODY(ExtGetHWND) {
    // Null is stored first, so a hidden window yields a null handle and still a successful call.
    void* handle = nullptr;
if (!call.SetRval(QEV_TYPE_VOIDPTR, &handle)) return false;
if (wnd.IsShown()) {
  handle = wnd.Handle();
  call.SetRval(QEV_TYPE_VOIDPTR, &handle);
    }
    return true;
  } VISTREL_END
}

// Opens the window if needed, applies the flag bits and draws one frame at once.
VISTREL_EXPORT(ExtRenderFrame) {
  VISTREL_BODY(ExtRenderFrame) {
    uint32_t flags = 0;
// The flags are optional: without a readable argument the frame is drawn with no changes.
if (!call.Get(0, QEV_TYPE_UINT, &flags)) flags = 0;
// Passing the current mouse mode back in leaves it unchanged when the window has to be opened
// first.
if (!wnd.IsShown() && !EditBody(call, wnd, wnd.MouseMode())) return false;
if (!wnd.SetPause(true)) {
  g_ExtAPI.ReportError("Vistrel:ExtRenderFrame error:\r\n - cannot pause renderer");
  return false;
    }
    if (CvLandscape* land = wnd.Landscape()) {
      // The bits are applied in rising order, so a later one wins: 0x0C sets wireframe and then
      // polygon, and stays at polygon. In the same way 0x60 switches the HUD on and then off. 0x05
      // marks the terrain dirty and selects wireframe.
      if (flags & 0x01) land->Terrain().RoamMarkDirty();
      if (flags & 0x02) land->Water().RoamMarkDirty();
      if (flags & 0x04) land->SetRenderMode(CvLandscape::kWireframe);
      if (flags & 0x08) land->SetRenderMode(CvLandscape::kPolygon);
      if (flags & 0x10) land->SetRenderMode(CvLandscape::kTextured);
    }
    if (flags & 0x20) wnd.Hud().visible = true;
    if (flags & 0x40) wnd.Hud().visible = false;
    if (wnd.Surface() && wnd.Surface()->MakeCurrent()) {
      wnd.DrawScene(true);
      wnd.Surface()->DoneCurrent();
      wnd.Surface()->RequestPaint();
    }
    bool result = true;
    call.SetRval(QEV_TYPE_BOOL, &result);
    return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtEditHF) {
  // The numbers 2, 3 and 4 in these three commands are mouse modes, the same values a script can
  // pass to ExtSetMouseMode.
  VISTREL_BODY(ExtEditHF) { return EditBody(call, wnd, 2); } VISTREL_END
}
VISTREL_EXPORT(ExtEditAM) {
  VISTREL_BODY(ExtEditAM) { return EditBody(call, wnd, 3); } VISTREL_END
}
VISTREL_EXPORT(ExtEditTX) {
  VISTREL_BODY(ExtEditTX) { return EditBody(call, wnd, 4); } VISTREL_END
}

VISTREL_EXPORT(ExtGetPause) {
  VISTREL_BODY(ExtGetPause) {
    const bool paused = wnd.IsPaused();
    return call.SetRval(QEV_TYPE_BOOL, &paused);
  } VISTREL_END
}

// Not brought to the UI thread: a pause from another thread waits for the
// frame in progress there.
extern "C" QEV_EXPORT bool ExtSetPause(QevHVar hRval, QevHVar hArgs) {
  return GuardedFunc(kPluginName, "ExtSetPause", "unexpected exception", [&] {
    CPluginCall call(kPluginName, "ExtSetPause", hRval, hArgs);
    bool pause = false;
    if (!call.Get(0, QEV_TYPE_BOOL, &pause)) return false;
    const bool result = CVistrelApp::Get().Wnd().SetPause(pause);
    return call.SetRval(QEV_TYPE_BOOL, &result);
  });
}

VISTREL_EXPORT(ExtGetCameraPos3dv) {
  VISTREL_BODY(ExtGetCameraPos3dv) {
    const Vec3d& p = wnd.Camera().position;
    // Copied into a plain array, so the host reads three doubles in the order x, y, z whatever the
    // layout of Vec3d.
    const double v[3] = {p.x, p.y, p.z};
    return call.SetRval(QEV_TYPE_VECTOR3D, v);
  } VISTREL_END
}

// Generates a whole export around one expression. The expression is expanded inside the lambda,
// which is why it can use wnd. Elevation and azimuth come out in radians, the camera's own unit.
#define VISTREL_GET_DOUBLE(name, expr)          \
  VISTREL_EXPORT(name) {                        \
    VISTREL_BODY(name) {                        \
      const double v = (expr);                  \
      return call.SetRval(QEV_TYPE_DOUBLE, &v); \
    }                                           \
    VISTREL_END                                 \
  }
VISTREL_GET_DOUBLE(ExtGetCameraPosX, wnd.Camera().position.x)
VISTREL_GET_DOUBLE(ExtGetCameraPosY, wnd.Camera().position.y)
VISTREL_GET_DOUBLE(ExtGetCameraPosZ, wnd.Camera().position.z)
VISTREL_GET_DOUBLE(ExtGetCameraElev, wnd.Camera().elevation)
VISTREL_GET_DOUBLE(ExtGetCameraAzim, wnd.Camera().azimuth)
#undef VISTREL_GET_DOUBLE

VISTREL_EXPORT(ExtSetCameraPos3d) {
  VISTREL_BODY(ExtSetCameraPos3d) {
    Vec3d& p = wnd.Camera().position;
return call.Get(0, QEV_TYPE_DOUBLE, &p.x) && call.Get(1, QEV_TYPE_DOUBLE, &p.y) && call.Get(2, QEV_TYPE_DOUBLE, &p.z);
  } VISTREL_END
}

VISTREL_EXPORT(ExtSetCameraElev){
    VISTREL_BODY(ExtSetCameraElev){if (!call.Get(0, QEV_TYPE_DOUBLE, &wnd.Camera().elevation)) return false;
// A new angle takes effect in the view only through the orientation, so both angle setters end
// with this call.
wnd.Camera().UpdateOrientation();
return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtSetCameraAzim){
    VISTREL_BODY(ExtSetCameraAzim){if (!call.Get(0, QEV_TYPE_DOUBLE, &wnd.Camera().azimuth)) return false;
wnd.Camera().UpdateOrientation();
return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtCameraLookAt) {
  VISTREL_BODY(ExtCameraLookAt) {
    // Read into locals first, so an unreadable argument fails the call before the camera is
    // touched.
    double x, y, z;
if (!call.Get(0, QEV_TYPE_DOUBLE, &x) || !call.Get(1, QEV_TYPE_DOUBLE, &y) || !call.Get(2, QEV_TYPE_DOUBLE, &z))
  return false;
wnd.Camera().LookAt(x, y, z);
return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtScreenCap) {
  VISTREL_BODY(ExtScreenCap) {
    QevHVar item = call.Item(0);
    // A missing argument or one without text fails the call before any result is stored.
    const char* name = item ? g_ExtAPI.str_GetText(item) : nullptr;
    if (!name) return false;
    const bool result = wnd.ScreenCap(name);
    return call.SetRval(QEV_TYPE_BOOL, &result);
  } VISTREL_END
}

VISTREL_EXPORT(ExtScreenCap2) {
  VISTREL_BODY(ExtScreenCap2) {
    QevHVar map = nullptr;
if (!call.Get(0, QEV_TYPE_HVAR, &map)) return false;
// The result is the window's own answer, so a failed capture is a successful call that yields
// false.
const bool result = wnd.ScreenCap2(map);
return call.SetRval(QEV_TYPE_BOOL, &result);
  } VISTREL_END
}

VISTREL_EXPORT(ExtSetMouseMode) {
  VISTREL_BODY(ExtSetMouseMode) {
    int mode = 0;
if (!call.Get(0, QEV_TYPE_INT, &mode)) return false;
wnd.SetMouseMode(mode);
return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtAddScriptToFrameQueue) {
  VISTREL_BODY(ExtAddScriptToFrameQueue) {
    // The queue is handed the script's variable, not its text. A missing argument fails the call.
    QevHVar item = call.Item(0);
    return item && wnd.AddFrameScript(item);
  } VISTREL_END
}

VISTREL_EXPORT(ExtGetBrushRadius) {
  VISTREL_BODY(ExtGetBrushRadius) {
    const int r = wnd.BrushRadius();
return call.SetRval(QEV_TYPE_INT, &r);
  } VISTREL_END
}

// Out-of-range values are pulled to the nearest limit, not refused: 0 becomes 1 and 500 becomes
// 200. At 200 the brush covers 401 x 401 = 160801 pixels.
VISTREL_EXPORT(ExtSetBrushRadius) {
  VISTREL_BODY(ExtSetBrushRadius) {
    int r = 0;
if (!call.Get(0, QEV_TYPE_INT, &r)) return false;
// The wheel's range: a huge brush walks (2r + 1)² pixels a tick.
wnd.SetBrushRadius(std::clamp(r, 1, 200));
return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtRefreshHeightfield) {
  VISTREL_BODY(ExtRefreshHeightfield) {
    const bool result = wnd.RefreshHeightfield();
    // The return variable is optional here. The call succeeds even if the refresh did not; only
    // the stored value tells.
    if (call.Rval()) g_ExtAPI.var_SetValue(call.Rval(), &result);
    return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtRefreshTexture) {
  VISTREL_BODY(ExtRefreshTexture) {
    const bool result = wnd.RefreshTexture();
    if (call.Rval()) g_ExtAPI.var_SetValue(call.Rval(), &result);
    return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtEditSettings) {
  VISTREL_BODY(ExtEditSettings) {
    // As in ParamBody, settings stay closed while the window is up. The user gets a message and
    // the call counts as handled.
    if (wnd.IsShown()) {
      ShowPluginMessageBox("Cannot edit settings whilst rendering", kPluginName, kQevBoxOk);
      return true;
    }
    CqList list;
    if (!wnd.BuildSettings() || !wnd.SettingsList().GetList(list))
      return call.Fail("cannot get settings list");
    return list.EditUI("Edit Vistrel settings");
  } VISTREL_END
}

// Asks for the graphics memory size and writes the three matching limits into the texture
// settings. Cancelling changes nothing and is still a success.
VISTREL_EXPORT(ExtEditHwSettings) {
  VISTREL_BODY(ExtEditHwSettings) {
    if (wnd.IsShown()) {
      ShowPluginMessageBox("Cannot edit settings whilst rendering", kPluginName, kQevBoxOk);
      return true;
    }
    if (!wnd.BuildSettings()) return call.Fail("cannot load settings");
    CqList list;
    if (!wnd.SettingsList().GetList(list)) return call.Fail("cannot get settings list");
    CqList presets;
    // Part of the settings list, so it can be found only after BuildSettings has run.
    QevHVar sub = list.GetItemA("Terrain.Texture");
    if (!sub || !presets.Attach(sub)) return call.Fail("cannot get vistrel presets");
    CqComboSel choice;
    if (!choice.SetOptions("128MB|256MB|320MB|512MB|640MB|768MB|1GB", "128MB")) return true;
    if (choice.EditUI("Select GFx VRAM")) {
      // Not initialised here: VramPreset has to fill all three for whatever option was picked.
      int32_t total, maxUsed, minUsed;
      VramPreset(choice.GetCurSel(), &total, &maxUsed, &minUsed);
      presets.SetValueA("TotalVram", QEV_TYPE_INT, &total);
      presets.SetValueA("MaxUsedVram", QEV_TYPE_INT, &maxUsed);
      presets.SetValueA("MinUsedVram", QEV_TYPE_INT, &minUsed);
      // Run again so the settings are rebuilt with the values just stored.
      wnd.BuildSettings();
    }
    return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtSetParam) {
  VISTREL_BODY(ExtSetParam) { return ParamBody(call, wnd, true); } VISTREL_END
}
VISTREL_EXPORT(ExtGetParam) {
  VISTREL_BODY(ExtGetParam) { return ParamBody(call, wnd, false); } VISTREL_END
}

// Goes without Run because it needs neither the window nor the UI thread. A page that cannot be
// opened is ignored, and the script sees success.
extern "C" QEV_EXPORT bool ExtWikiPage(QevHVar, QevHVar) {
  try {
    OpenPluginPage(kPluginName, kWikiPageUrl);
  } catch (...) {
  }
  return true;
}

VISTREL_EXPORT(ExtMeshNew) {
  VISTREL_BODY(ExtMeshNew) {
    CvObject* parent = nullptr;
    // A null parent is allowed and puts the mesh directly under the landscape.
    if (!GetObject(call, 0, &parent, true)) return false;
    auto* mesh = new CvMesh;
    if (!parent->AddChild(mesh)) return false;
    // The handle is the object's bare address. ResolveObject reads it back as a CvObject pointer,
    // so CvObject must stay at the start of CvMesh; the same holds for CvProxy.
    void* handle = mesh;
    return call.SetRval(QEV_TYPE_VOIDPTR, &handle);
  } VISTREL_END
}

// Deletion goes through the parent, which is asked for the object's index and then deletes that
// child. The handle is dead afterwards, and later calls with it fail in GetObject unless a new
// object has taken the address.
static bool DeleteObject(const CPluginCall& call) {
  CvObject* obj = nullptr;
  if (!GetObject(call, 0, &obj, false)) return false;
  CvObject* parent = obj->GetParent();
  if (!parent) return true;  // the landscape stays
  const int index = parent->FindChild(obj);
  return index >= 0 && parent->DeleteChild(index);
}

VISTREL_EXPORT(ExtMeshDelete) {
  VISTREL_BODY(ExtMeshDelete) {
    (void)wnd;
    return DeleteObject(call);
  } VISTREL_END
}

// A second exported name for the same code, since DeleteObject works on any scene object. Errors
// raised through it carry the name ExtMeshDelete. An alias needs its target defined in this source
// file under its unmangled name.
extern "C" bool ExtProxyDelete(QevHVar hRval, QevHVar hArgs) __attribute__((alias("ExtMeshDelete")));

VISTREL_EXPORT(ExtMeshLoad) {
  VISTREL_BODY(ExtMeshLoad) {
    CvObject* obj = nullptr;
    if (!GetObject(call, 0, &obj, false)) return false;
    // Gives null for a scene object that is not a mesh, which the test below turns into a failed
    // call.
    auto* mesh = dynamic_cast<CvMesh*>(obj);
    QevHVar item = call.Item(1);
    const char* name = item ? g_ExtAPI.str_GetText(item) : nullptr;
    if (!mesh || !name) return false;
    const bool loaded = mesh->LoadMesh(name, 1);
    if (!call.SetRval(QEV_TYPE_BOOL, &loaded)) return false;
    // Replaces whatever scale the mesh had with the landscape's vertical factor on all three axes,
    // so a script that wants its own scale must set it after loading.
    const float s = wnd.Landscape() ? wnd.Landscape()->GetVerticalFactor() : 1.0f;
    mesh->scale = Vec3f{s, s, s};
    return true;
  } VISTREL_END
}

VISTREL_EXPORT(ExtProxyNew) {
  VISTREL_BODY(ExtProxyNew) {
    CvObject *parent = nullptr, *target = nullptr;
    // The parent may be null for the landscape, but the target must be named by a real handle.
    if (!GetObject(call, 0, &parent, true) || !GetObject(call, 1, &target, false)) return false;
    auto* proxy = new CvProxy;
    if (!parent->AddChild(proxy)) return false;
    proxy->SetTarget(target);
    void* handle = proxy;
    return call.SetRval(QEV_TYPE_VOIDPTR, &handle);
  } VISTREL_END
}

VISTREL_EXPORT(ExtObjChildCount) {
  VISTREL_BODY(ExtObjChildCount) {
    CvObject* obj = nullptr;
    // A null handle counts the landscape's children, which gives a script its way into the scene.
    if (!GetObject(call, 0, &obj, true)) return false;
    const int n = obj->GetChildCount();
    return call.SetRval(QEV_TYPE_INT, &n);
  } VISTREL_END
}

VISTREL_EXPORT(ExtObjGetChild) {
  VISTREL_BODY(ExtObjGetChild) {
    CvObject* obj = nullptr;
    int index = 0;
    if (!GetObject(call, 0, &obj, true) || !call.Get(1, QEV_TYPE_INT, &index)) return false;
    CvObject* child = nullptr;
    // A bad index is not an error but yields a null handle: with 3 children, 0 to 2 work and 3
    // gives null. Scripts must test for it, because null passed on as a parent means the
    // landscape.
    if (index < 0 || index >= obj->GetChildCount() || !obj->GetChild(index, &child)) child = nullptr;
    void* handle = child;
    return call.SetRval(QEV_TYPE_VOIDPTR, &handle);
  } VISTREL_END
}

// Pastes stmt where o (the object) and v (the three floats) are in scope. The braces of an
// initialiser do not protect its commas from the preprocessor, so each use below wraps the vector
// in parentheses.
#define VISTREL_OBJ3F(name, stmt)                                      \
  VISTREL_EXPORT(name) {                                               \
    VISTREL_BODY(name) {                                               \
      CvObject* o = nullptr;                                           \
      float v[3];                                                      \
      if (!GetObject(call, 0, &o, false) || !Get3f(call, v)) return false; \
      stmt;                                                            \
      return true;                                                     \
    } VISTREL_END                                                      \
  }
// The Set forms replace and the other two build on the present value: with a scale of 2,
// SetScale3f by 1.5 gives 1.5 and Scale3f by 1.5 gives 3.
VISTREL_OBJ3F(ExtObjSetPos3f, o->position = (Vec3d{v[0], v[1], v[2]}))
VISTREL_OBJ3F(ExtObjSetScale3f, o->scale = (Vec3f{v[0], v[1], v[2]}))
VISTREL_OBJ3F(ExtObjMove3f, o->position = (Vec3d{o->position.x + v[0], o->position.y + v[1], o->position.z + v[2]}))
VISTREL_OBJ3F(ExtObjScale3f, o->scale = (Vec3f{o->scale.x * v[0], o->scale.y * v[1], o->scale.z * v[2]}))
#undef VISTREL_OBJ3F

#define VISTREL_ROTATE(name, fn)                                                              \
  VISTREL_EXPORT(name) {                                                                      \
    VISTREL_BODY(name) {                                                                      \
      CvObject* o = nullptr;                                                                  \
      float rad = 0;                                                                          \
      if (!GetObject(call, 0, &o, false) || !call.Get(1, QEV_TYPE_FLOAT, &rad)) return false; \
      o->rotation = fn(o->rotation, rad);                                                     \
      return true;                                                                            \
    }                                                                                         \
    VISTREL_END                                                                               \
  }
VISTREL_ROTATE(ExtObjRotateX, Mat3dRotateX)
VISTREL_ROTATE(ExtObjRotateY, Mat3dRotateY)
VISTREL_ROTATE(ExtObjRotateZ, Mat3dRotateZ)
#undef VISTREL_ROTATE
