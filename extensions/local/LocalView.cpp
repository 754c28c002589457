// Local functions of the map view (family view), through the window
// services (core/hostui/HostUi.h). Without a view they give false. Once the
// application has begun to exit they all return true at once and do
// nothing, but view.GetMouseMode, which returns false.
#include <string>

#include "core/Utils.h"
#include "core/hostui/HostUi.h"
#include "extensions/local/LocalCall.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// A view function of one argument of type A and no result: the exit guard,
// the result handle, the argument, the view, the operation.
template <class A, class Fn>
bool ViewSet(const char* msgName, CVar* hRval, CVar* hArgs, const char* argName, Fn&& op) {
  if (LocalShuttingDown()) return true;
  CLocalCall c(msgName, hRval, hArgs);
  A arg{};
  if (!c.HasRval() || !c.ArgList() || !c.Arg(0, arg, argName)) return false;
  CHostUiCall ui;
  if (!ui.View().HasView()) return false;
  op(ui.View(), arg);
  return true;
}

// A view function of one argument of type A whose bool result starts false
// and then holds the view's outcome.
template <class A, class Fn>
bool ViewDo(const char* msgName, CVar* hRval, CVar* hArgs, const char* argName, Fn&& op) {
  if (LocalShuttingDown()) return true;
  CLocalCall c(msgName, hRval, hArgs);
  A arg{};
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, arg, argName)) return false;
  CHostUiCall ui;
  return ui.View().HasView() && c.SetRval(op(ui.View(), arg));
}

bool qevfunc_view_EnableDraw(CVar* hRval, CVar* hArgs) {
  return ViewSet<bool>("qevfunc_view_EnableDraw", hRval, hArgs, "EnableFlag",
                       [](IViewHost& ui, bool on) { ui.EnableDraw(on); });
}

bool qevfunc_view_Refresh(CVar* hRval, CVar* hArgs) {
  return ViewSet<bool>("qevfunc_view_Refresh", hRval, hArgs, "RedrawBuffer",
                       [](IViewHost& ui, bool reRender) { ui.RedrawMap(reRender); });
}

bool qevfunc_view_RefreshMap(CVar* hRval, CVar* hArgs) {
  return ViewSet<std::string>("qevfunc_view_RefreshMap", hRval, hArgs, "MapName",
                              [](IViewHost& ui, const std::string& name) { ui.RefreshMap(name); });
}

// An int of the view.
template <class Fn>
bool ViewInt(const char* msgName, CVar* hRval, CVar* hArgs, Fn&& get) {
  CLocalCall c(msgName, hRval, hArgs);
  int32_t* out = c.RvalData<int32_t>();
  CHostUiCall ui;
  if (!out || !ui.View().HasView()) return false;
  *out = get(ui.View());
  return true;
}

// The one view function that says false while the application exits.
bool qevfunc_view_GetMouseMode(CVar* hRval, CVar* hArgs) {
  return !LocalShuttingDown() &&
         ViewInt("qevfunc_view_GetMouseMode", hRval, hArgs, [](IViewHost& ui) { return ui.GetMouseMode(); });
}

bool qevfunc_view_SetMouseMode(CVar* hRval, CVar* hArgs) {
  return ViewSet<int32_t>("qevfunc_view_SetMouseMode", hRval, hArgs, "MouseMode",
                          [](IViewHost& ui, int32_t mode) { ui.SetMouseMode(mode); });
}

// A null result handle gives false without a message.
bool qevfunc_view_GetBrushRadius(CVar* hRval, CVar* hArgs) {
  if (LocalShuttingDown()) return true;
  return hRval &&
         ViewInt("qevfunc_view_GetBrushRadius", hRval, hArgs, [](IViewHost& ui) { return ui.GetBrushRadius(); });
}

// Also the entry of view.SetBrushRadiusEx, whose ReflectToToolWnd is not read.
bool qevfunc_view_SetBrushRadius(CVar* hRval, CVar* hArgs) {
  return ViewSet<int32_t>("qevfunc_view_SetBrushRadius", hRval, hArgs, "Radius",
                          [](IViewHost& ui, int32_t radius) { ui.SetBrushRadius(radius); });
}

bool qevfunc_view_EditMap(CVar* hRval, CVar* hArgs) {
  return ViewDo<std::string>("qevfunc_view_EditMap", hRval, hArgs, "MapName",
                             [](IViewHost& ui, const std::string& name) { return ui.OnToolsEditActive(name); });
}

bool qevfunc_view_SetSchemeDM(CVar* hRval, CVar* hArgs) {
  return ViewDo<std::string>("qevfunc_view_SetSchemeDM", hRval, hArgs, "SchemeName",
                             [](IViewHost& ui, const std::string& name) { return ui.SetSchemeDM(name); });
}

bool qevfunc_view_SetChildWnd(CVar* hRval, CVar* hArgs) {
  if (LocalShuttingDown()) return true;
  CLocalCall c("qevfunc_view_SetChildWnd", hRval, hArgs);
  void* wnd = nullptr;
  uint32_t flags = 0;
  if (!c.StartRval(false) || !c.ArgList() || !c.ArgPtr(0, wnd, "hChildWnd") || !c.Arg(1, flags, "Flags")) return false;
  CHostUiCall ui;
  return ui.View().HasView() && c.SetRval(ui.View().SetChildWnd(wnd, flags));
}

bool qevfunc_view_GetHWND(CVar* hRval, CVar* hArgs) {
  if (LocalShuttingDown()) return true;
  CLocalCall c("qevfunc_view_GetHWND", hRval, hArgs);
  if (!c.StartRvalPtr()) return false;
  CHostUiCall ui;
  return ui.View().HasView() && c.SetRvalPtr(ui.View().GetHWND());
}

// Arguments by name, each keeping its default when absent or of another
// type: no transparency, no colour keys (white and black), no blinking.
bool qevfunc_view_ImageDrapeLoad(CVar* hRval, CVar* hArgs) {
  if (LocalShuttingDown()) return true;
  CLocalCall c("qevfunc_view_ImageDrapeLoad", hRval, hArgs);
  if (!c.StartRval(false)) return false;
  CHostUiCall ui;
  if (!ui.View().HasView()) return c.Fail("cannot get view handle");
  if (!c.ArgList()) return false;
  IViewHost::SImageDrape d;
  d.name = c.Named<std::string>("DrapeName", "");
  d.nameMode = c.Named<int32_t>("NameMode", 0);
  d.transparency = c.Named("Transparency", 0.0f);
  d.bgndKeyOn = c.Named("BgndTransColourFlag", false);
  d.bgndKey = ColourToRGB(c.Named("BgndTransColour", InitColour(255, 255, 255)));
  d.foreKeyOn = c.Named("ForeTransColourFlag", false);
  d.foreKey = ColourToRGB(c.Named("ForeTransColour", InitColour(0, 0, 0)));
  d.blink = c.Named("BlinkFlag", false);
  d.blinkPeriodMs = c.Named<int32_t>("BlinkPeriod_ms", 1000);
  return c.SetRval(ui.View().LoadImageDrape(d));
}

// Looks at neither result nor arguments.
bool qevfunc_view_ImageDrapeClear(CVar*, CVar*) {
  if (LocalShuttingDown()) return true;
  CHostUiCall ui;
  if (!ui.View().HasView()) return false;
  ui.View().ClearImageDrape(true);
  return true;
}

bool qevfunc_view_ImageDrapeIsShown(CVar* hRval, CVar* hArgs) {
  if (LocalShuttingDown()) return true;
  CLocalCall c("qevfunc_view_ImageDrapeIsShown", hRval, hArgs);
  if (!c.StartRval(false)) return false;
  CHostUiCall ui;
  if (!ui.View().HasView()) return c.Fail("cannot get view handle");
  return c.SetRval(ui.View().IsImageDrapeShown());
}

}  // namespace

bool RegisterLocalFunctions_View() {
  return RegisterQevFuncTable({
      {"view.EnableDraw", &qevfunc_view_EnableDraw, VarID_void, {{VarID_bool, "EnableFlag"}}},
      {"view.Refresh", &qevfunc_view_Refresh, VarID_void, {{VarID_bool, "RedrawBuffer"}}},
      {"view.RefreshMap", &qevfunc_view_RefreshMap, VarID_void, {{VarID_string, "MapName"}}},
      {"view.GetMouseMode", &qevfunc_view_GetMouseMode, VarID_int, {}},
      {"view.SetMouseMode", &qevfunc_view_SetMouseMode, VarID_void, {{VarID_int, "MouseMode"}}},
      {"view.GetBrushRadius", &qevfunc_view_GetBrushRadius, VarID_int, {}},
      // One entry, two prototypes.
      {"view.SetBrushRadius", &qevfunc_view_SetBrushRadius, VarID_void, {{VarID_int, "Radius"}}},
      {"view.SetBrushRadiusEx",
       &qevfunc_view_SetBrushRadius,
       VarID_void,
       {{VarID_int, "Radius"}, {VarID_bool, "ReflectToToolWnd"}}},
      {"view.EditMap", &qevfunc_view_EditMap, VarID_bool, {{VarID_string, "MapName"}}},
      {"view.SetSchemeDM", &qevfunc_view_SetSchemeDM, VarID_bool, {{VarID_string, "SchemeName"}}},
      {"view.SetChildWnd",
       &qevfunc_view_SetChildWnd,
       VarID_bool,
       {{VarID_voidptr, "hChildWnd"}, {VarID_uint, "Flags"}}},
      {"view.GetHWND", &qevfunc_view_GetHWND, VarID_voidptr, {}},
      {"view.ImageDrape.Load",
       &qevfunc_view_ImageDrapeLoad,
       VarID_bool,
       {{VarID_string, "DrapeName"},
        {VarID_int, "NameMode"},
        {VarID_float, "Transparency"},
        {VarID_bool, "BgndTransColourFlag"},
        {VarID_colour, "BgndTransColour"},
        {VarID_bool, "ForeTransColourFlag"},
        {VarID_colour, "ForeTransColour"},
        {VarID_bool, "BlinkFlag"},
        {VarID_int, "BlinkPeriod_ms"}}},
      {"view.ImageDrape.Clear", &qevfunc_view_ImageDrapeClear, VarID_void, {}},
      {"view.ImageDrape.IsShown", &qevfunc_view_ImageDrapeIsShown, VarID_bool, {}},
  });
}

}  // namespace vorn
