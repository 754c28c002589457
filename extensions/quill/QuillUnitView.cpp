// Units View and Var: the map view and the variable editor, through the
// window services (core/hostui/HostUi.h); without windows the view is missing
// and the editor answers as cancelled.
#include <string>

#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillArgs.h"
#include "extensions/quill/QuillUnits.h"

namespace vorn {

using namespace quill;

namespace {

// The view and the map name of View.view_ShowMap and View.view_EditMap.
bool ViewAndMap(const CHostUiCall& ui, CVarList* args, const char* fn, std::string& name) {
  // The view is tested before the argument, so without windows the report names the missing view
  // even when MapName is unreadable too. fn puts the calling built-in's name into both messages.
  if (!ui.View().HasView()) return Fail(std::string(fn) + " error:\r\ncannot get view");
  if (!ReadArg(args, 0, name)) return Fail(std::string(fn) + " error:\r\ncannot get MapName");
  return true;
}

// ViewAndMap has already reported any failure, so the entry only passes the false on.
bool qfunc_view_ShowMap(CVar*, CVarList* args, CQuillBlock*) {
  CHostUiCall ui;
  std::string name;
  if (!ViewAndMap(ui, args, "qfunc_view_ShowMap", name)) return false;
  ui.View().ShowMap(name, true, false);
  return true;
}

bool qfunc_view_EditMap(CVar*, CVarList* args, CQuillBlock*) {
  CHostUiCall ui;
  std::string name;
  if (!ViewAndMap(ui, args, "qfunc_view_EditMap", name)) return false;
  ui.View().OnToolsEditActive(name);
  return true;
}

// It takes no map name, so it tests for the view itself instead of going through ViewAndMap.
bool qfunc_view_RedrawMap(CVar*, CVarList*, CQuillBlock*) {
  CHostUiCall ui;
  if (!ui.View().HasView()) return Fail("qfunc_view_RedrawMap error:\r\ncannot get view");
  ui.View().RedrawMap(true);
  return true;
}

// The handle and the result slot are both checked before the editor opens, so the user never edits
// a variable whose outcome could not be stored.
bool qfunc_var_EditUI(CVar* rval, CVarList* args, CQuillBlock*) {
  VarTypePtr pair{nullptr, 0};
  if (!ReadArg(args, 0, pair)) return Fail("qfunc_var_EditUI error:\r\ncannot get arg0");
  // An argument of the right type can still carry a null variable, which ReadArg alone does not
  // rule out.
  if (!pair.var) return Fail("qfunc_var_EditUI error:\r\ninvalid variable handle");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_var_EditUI error:\r\ncannot get rval data");
  *result = CHostUiCall().Dialogs().VarUI_EditVar(pair.var, nullptr, nullptr);
  // The editor's answer travels in the result; a false answer there is not a failure of the
  // built-in.
  return true;
}

}  // namespace

bool qfunc_view_Register() {
  return RegisterQuillTable({
      {"View.view_ShowMap", qfunc_view_ShowMap, VarID_void, {{VarID_string, "MapName"}}},
      {"View.view_EditMap", qfunc_view_EditMap, VarID_void, {{VarID_string, "MapName"}}},
      {"View.view_RedrawMap", qfunc_view_RedrawMap, VarID_void, {}},
  });
}

// The one parameter is nameless, so the entry can reach it only by position 0.
bool qfunc_var_Register() {
  return RegisterQuillTable({
      {"Var.var_EditUI", qfunc_var_EditUI, VarID_bool, {{VarID_VarTypePtr, nullptr}}},
  });
}

}  // namespace vorn
