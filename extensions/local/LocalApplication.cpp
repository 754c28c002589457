// Local functions of the application, its settings, folders and files, and
// the registry's own list: families application, settings, overlay, system,
// file and "qevfunc.GetFuncList".
#include <string>

#include "core/FileUtils.h"
#include "core/FindFiles.h"
#include "core/Utils.h"
#include "core/Xml.h"
#include "core/hostui/HostUi.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "extensions/local/LocalCall.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"
#include "platform/Folders.h"
#include "platform/Time.h"

namespace vorn {

namespace {

// ---- application -------------------------------------------------------------

bool qevfunc_application_GetUID(CVar* hRval, CVar* hArgs) {
  // The call object holds the message name, the result and the arguments; the handlers below fetch
  // everything through it and stop at the first thing that is not there.
  CLocalCall c("qevfunc_application_GetUID", hRval, hArgs);
  int32_t* out = c.RvalData<int32_t>();
  CSession* session = GetSession();
  // Both pointers are tested before GetNextUID runs, so a call that fails here does not use up an
  // id.
  if (!out || !session) return false;
  *out = session->GetNextUID();
  return true;
}

bool qevfunc_application_GetIcon(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_application_GetIcon", hRval, hArgs);
  // The type is named explicitly for the pointer results, and it is the one the table in
  // RegisterLocalFunctions_Application declares for this function.
  void** out = c.RvalData<void*>(VarID_voidptr);
  if (!out) return false;
  *out = CHostUiCall().Shell().GetAppIcon();
  return true;
}

bool qevfunc_application_GetMainHWND(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_application_GetMainHWND", hRval, hArgs);
  void** out = c.RvalData<void*>(VarID_voidptr);
  // While the program shuts down the call fails before the shell is asked, and the result is left
  // as it was.
  if (!out || LocalShuttingDown()) return false;
  *out = CHostUiCall().Shell().GetMainHWND();
  return true;
}

bool qevfunc_application_GetStdFont(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_application_GetStdFont", hRval, hArgs);
  void** out = c.RvalData<void*>(VarID_voidptr);
  std::string name;
  // The conditions run from left to right, so name is read before the last one is tested; the font
  // is looked up only when all four hold.
  if (!out || !c.ArgList() || !c.Arg(0, name, "FontName") || LocalShuttingDown()) return false;
  *out = CHostUiCall().Metrics().GetStdFontHandle(name);
  return true;
}

bool qevfunc_application_GetTempDir(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_application_GetTempDir", hRval, hArgs);
  std::string* out = c.RvalData<std::string>();
  CSession* session = GetSession();
  if (!out || !session) return false;
  *out = session->GetTempDir(true);
  return true;
}

bool qevfunc_application_GetExeDir(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_application_GetExeDir", hRval, hArgs);
  std::string* out = c.RvalData<std::string>();
  if (!out) return false;
  *out = GetProgramFolder();
  return true;
}

// Its messages carry two names: the result's check one, the others another.
bool qevfunc_application_GetPath(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_application_GetPath", hRval, hArgs);
  std::string* out = c.RvalData<std::string>();
  if (!out) return false;
  // This has to stay below the result check, which reports under the first name.
  c.SetMsgName("qevfunc_application_GetGetPath");
  std::string name, path;
  if (!c.ArgList() || !c.Arg(0, name, "PathName")) return false;
  CSettingsTree* tree = GetSettingsTree();
  // The setting is read into a local string, so the caller's result keeps its old value when the
  // lookup fails.
  if (!tree || !tree->GetPathSetting(name.c_str(), path)) return c.Fail("call to GetPathSetting failed");
  *out = path;
  return true;
}

// The three below look at neither result nor arguments.
bool qevfunc_application_Shutdown(CVar*, CVar*) {
  // The shell gives nothing back that is looked at here, so true means that the request was handed
  // over, not that it has been carried out.
  CHostUiCall().Shell().ForceShutdown();
  return true;
}

bool qevfunc_application_Restart(CVar*, CVar*) {
  CHostUiCall().Shell().ForceRestart("");
  return true;
}

bool qevfunc_application_About(CVar*, CVar*) {
  CHostUiCall().Shell().OnAppAbout();
  return true;
}

// ---- settings and overlay ----------------------------------------------------

bool qevfunc_settings_GetPresetsList(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_settings_GetPresetsList", hRval, hArgs);
  // The result's type is tested before the tree is searched. A branch that is absent or not a list
  // then gives false without a message from here, where the handle variants below report theirs.
  if (!c.TestRval(VarID_varlist)) return false;
  CVar* presets = LocalTreeVar("Presets");
  CVarList* list = presets ? presets->As<CVarList>() : nullptr;
  return list && c.SetRvalRef(list);
}

// The handle of a variable of the settings tree's root.
bool TreeVarHandle(const char* msgName, CVar* hRval, CVar* hArgs, const char* path) {
  // The shared body of the three functions that give out a handle. msgName is the name used in
  // messages, path the branch to find; the variable's own type is not tested, so a caller has to
  // check what it got.
  CLocalCall c(msgName, hRval, hArgs);
  if (!c.TestRval(VarID_hvar)) return false;
  CVar* var = LocalTreeVar(path);
  // For the path Presets the message reads: cannot get 'Presets' var.
  if (!var) return c.Fail(std::string("cannot get '") + path + "' var");
  return c.SetRvalHandle(var);
}

// Gives the variable that holds the presets, where GetPresetsList gives the list inside it.
bool qevfunc_settings_GetPresetsListH(CVar* hRval, CVar* hArgs) {
  return TreeVarHandle("qevfunc_settings_GetPresetsListH", hRval, hArgs, "Presets");
}

bool qevfunc_settings_GetLocalListH(CVar* hRval, CVar* hArgs) {
  return TreeVarHandle("qevfunc_settings_GetLocalListH", hRval, hArgs, "Local");
}

bool qevfunc_overlay_GetOverlayListH(CVar* hRval, CVar* hArgs) {
  return TreeVarHandle("qevfunc_overlay_GetOverlayListH", hRval, hArgs, "Overlays");
}

// Window settings of plug-ins' dialogs, arguments by name; the value is the
// one of the variable hRval refers to (in and out).
constexpr int kDialogWindows = 2;

// One body for reading and writing, chosen by get. Two things are called hRval here: the parameter
// takes the yes or no of the call, while the argument of that name is a handle to the variable
// that holds the setting's value.
bool WndSetting(const char* msgName, CVar* hRval, CVar* hArgs, bool get) {
  CLocalCall c(msgName, hRval, hArgs);
  // The result becomes false before anything else is read, so each early return below leaves a
  // defined answer behind.
  if (!c.StartRval(false) || !c.ArgList()) return false;
  // The second parameter of Named is the value used when the argument is not given: 96 for DPI,
  // true for both INF flags.
  const int32_t dpi = c.Named<int32_t>("DPI", 96);
  const std::string name = c.Named<std::string>("SettingName", "");
  CVar* value = c.NamedHandle("hRval");
  // The two flags matter only for reading. They are fetched in both directions, but SetWndSetting
  // takes neither, and its prototype does not list them.
  const bool create = c.Named("INF_Create", true);
  const bool interp96 = c.Named("INF_Interp96", true);
  if (!value) return c.Fail("invalid hRval argument");
  // The handle can be good and the variable still have no data. The settings tree works directly
  // on that data with the variable's own type, so it must be there before the call.
  if (!value->GetDataPtr()) return c.Fail("cannot get hRval argument data");
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  const bool done = get ? tree->GetWndSetting(kDialogWindows, dpi, name.c_str(), value->GetType(), value->GetDataPtr(),
                                              create, interp96)
                        : tree->SetWndSetting(kDialogWindows, dpi, name.c_str(), value->GetType(), value->GetDataPtr());
  // A setting that could not be read or written shows up as a false result; what the function
  // itself returns only says whether that result could be stored.
  return c.SetRval(done);
}

bool qevfunc_settings_GetWndSetting(CVar* hRval, CVar* hArgs) {
  return WndSetting("qevfunc_settings_GetWndSetting", hRval, hArgs, true);
}

bool qevfunc_settings_SetWndSetting(CVar* hRval, CVar* hArgs) {
  return WndSetting("qevfunc_settings_SetWndSetting", hRval, hArgs, false);
}

// ---- system and file ---------------------------------------------------------

// One string argument, a result computed from it; the function runs
// whatever the outcome.
template <class R, class Fn>
bool OnePath(const char* msgName, CVar* hRval, CVar* hArgs, const char* argName, Fn&& fn) {
  // R is the type of the result: bool for the tests and folder actions, std::string for the
  // functions that cut a path. For a file that does not exist, FileExists stores false in the
  // result and the function still returns true.
  CLocalCall c(msgName, hRval, hArgs);
  R* out = c.RvalData<R>();
  std::string path;
  // fn runs only after the result and the argument have both been accepted. This order matters for
  // CreateDir and DeleteDir: a call with an unusable result variable must not touch the disk.
  if (!out || !c.ArgList() || !c.Arg(0, path, argName)) return false;
  *out = fn(path);
  return true;
}

// Serves both system.dir.Create and file.CreateDir, which differ only in the name their messages
// carry. A folder that could not be made gives a false result, not a failed call.
bool CreateFolder(const char* msgName, CVar* hRval, CVar* hArgs) {
  return OnePath<bool>(msgName, hRval, hArgs, "DirName", [](const std::string& p) { return CreateDir(p); });
}

// The guarded delete: an empty path, '/' and the home folder are refused,
// links are not followed.
bool DeleteFolder(const char* msgName, CVar* hRval, CVar* hArgs) {
  return OnePath<bool>(msgName, hRval, hArgs, "DirName", [](const std::string& p) { return DeleteDir(p); });
}

// The system and file variants must keep going through the same helper, so that the two public
// names cannot drift apart, above all for deleting.
bool qevfunc_system_CreateDir(CVar* hRval, CVar* hArgs) {
  return CreateFolder("qevfunc_system_CreateDir", hRval, hArgs);
}
bool qevfunc_system_DeleteDir(CVar* hRval, CVar* hArgs) {
  return DeleteFolder("qevfunc_system_DeleteDir", hRval, hArgs);
}

bool qevfunc_system_GetTickCount(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_system_GetTickCount", hRval, hArgs);
  // The count is held in 32 unsigned bits, so one that grows past 4294967295 starts again at 0.
  // Subtracting two readings as unsigned numbers still gives the right distance: 5 minus
  // 4294967291 is 10.
  uint32_t* out = c.RvalData<uint32_t>();
  if (!out) return false;
  *out = GetTickCount();
  return true;
}

bool qevfunc_file_CreateDir(CVar* hRval, CVar* hArgs) { return CreateFolder("qevfunc_file_CreateDir", hRval, hArgs); }
bool qevfunc_file_DeleteDir(CVar* hRval, CVar* hArgs) { return DeleteFolder("qevfunc_file_DeleteDir", hRval, hArgs); }

bool qevfunc_file_FileExists(CVar* hRval, CVar* hArgs) {
  return OnePath<bool>("qevfunc_file_FileExists", hRval, hArgs, "FileName",
                       [](const std::string& p) { return FileExists(p); });
}

bool qevfunc_file_DirExists(CVar* hRval, CVar* hArgs) {
  return OnePath<bool>("qevfunc_file_DirExists", hRval, hArgs, "DirName",
                       [](const std::string& p) { return IsDirectory(p); });
}

// Absolute only with a leading '/': there are no drive letters here.
bool qevfunc_file_IsAbsolutePath(CVar* hRval, CVar* hArgs) {
  return OnePath<bool>("qevfunc_file_IsAbsolutePath", hRval, hArgs, "FileName",
                       [](const std::string& p) { return IsAbsolutePath(p); });
}

bool qevfunc_file_GetDir(CVar* hRval, CVar* hArgs) {
  return OnePath<std::string>("qevfunc_file_GetDir", hRval, hArgs, "PathName",
                              [](const std::string& p) { return GetDir(p); });
}

bool qevfunc_file_GetExt(CVar* hRval, CVar* hArgs) {
  return OnePath<std::string>("qevfunc_file_GetExt", hRval, hArgs, "PathName",
                              [](const std::string& p) { return GetExt(p); });
}

bool qevfunc_file_StripDir(CVar* hRval, CVar* hArgs) {
  return OnePath<std::string>("qevfunc_file_StripDir", hRval, hArgs, "PathName",
                              [](const std::string& p) { return StripDir(p); });
}

bool qevfunc_file_StripExt(CVar* hRval, CVar* hArgs) {
  return OnePath<std::string>("qevfunc_file_StripExt", hRval, hArgs, "PathName",
                              [](const std::string& p) { return StripExt(p); });
}

bool qevfunc_file_StripEllipses(CVar* hRval, CVar* hArgs) {
  return OnePath<std::string>("qevfunc_file_StripEllipses", hRval, hArgs, "PathName",
                              [](const std::string& p) { return StripEllipses(p); });
}

bool qevfunc_file_StripDefaultPath(CVar* hRval, CVar* hArgs) {
  // Written out in full because OnePath reads a single argument. The path is argument 0 and the
  // folder argument 1, as in the prototype table.
  CLocalCall c("qevfunc_file_StripDefaultPath", hRval, hArgs);
  std::string* out = c.RvalData<std::string>();
  std::string path, folder;
  if (!out || !c.ArgList() || !c.Arg(0, path, "FileName") || !c.Arg(1, folder, "DefaultPath")) return false;
  *out = StripDefaultPath(path, folder);
  return true;
}

bool qevfunc_file_RecursiveFindByExt(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_file_RecursiveFindByExt", hRval, hArgs);
  CVarList* out = c.RvalData<CVarList>();
  std::string root, ext;
  if (!out || !c.ArgList() || !c.Arg(0, root, "RootDir") || !c.Arg(1, ext, "FileExt")) return false;
  // The list is emptied only once both arguments have been read, so a call that fails above leaves
  // the old contents alone, and a successful one does not mix them with the new finds.
  out->DeleteAll();
  // The outcome of the search is not looked at: when nothing is found the list stays empty and the
  // function still returns true.
  RecursiveFindByExt(root.c_str(), ext.c_str(), out);
  return true;
}

bool qevfunc_file_LoadXML(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_file_LoadXML", hRval, hArgs);
  std::string path;
  CVar* target = nullptr;
  // The list comes in as a handle, so the file is read into a variable the caller already owns;
  // the function's own result is only the yes or no.
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, path, "FileName") || !c.ArgHandle(1, target, "hList"))
    return false;
  if (!target) return c.Fail("invalid data list var");
  // The handle may point at a variable of another type, for which there is no list to fill; that
  // case has its own message, apart from the null handle.
  CVarList* list = target->As<CVarList>();
  if (!list) return c.Fail("cannot retrieve data list");
  // A file that cannot be read gives a false result while the function itself succeeds. Unlike
  // RecursiveFindByExt, nothing here empties the list first.
  return c.SetRval(Vornxml_ReadFile(path, list));
}

bool qevfunc_file_SaveXML(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_file_SaveXML", hRval, hArgs);
  std::string path;
  CVar* source = nullptr;
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, path, "FileName") || !c.ArgHandle(1, source, "hList"))
    return false;
  if (!source) return c.Fail("invalid data list var");
  // Only the type is tested, as the writer takes the variable itself and not the list inside it,
  // which is what the reader above needs.
  if (!source->IsType(VarID_varlist)) return c.Fail("invalid data list type");
  return c.SetRval(Vornxml_WriteFile(path, source));
}

// The open and save dialogs: cancelled, the result stays empty and the
// function still succeeds.
bool FileDialog(const char* msgName, CVar* hRval, CVar* hArgs, bool open) {
  CLocalCall c(msgName, hRval, hArgs);
  std::string ext, start, filter, chosen;
  // The result is set to the empty string before the dialog opens, so the cancelled case below can
  // return without writing anything.
  if (!c.StartRval(std::string(), "cannot set rvalue") || !c.ArgList() || !c.Arg(0, ext, "DefaultExtension") ||
      !c.Arg(1, start, "StartFilename") || !c.Arg(2, filter, "FileFilter"))
    return false;
  // A filter is made of pairs of label and pattern, each part closed by a bar. The default is one
  // pair: the label All files (*.*) and the pattern *.*.
  if (filter.empty()) filter = "All files (*.*)|*.*|";
  // A dialog that answers yes but gives no name is treated as cancelled too. A script must
  // therefore test the result for being empty, as the function returns true either way.
  if (!CHostUiCall().Dialogs().ChooseFile(open, "", start, filter, ext, chosen) || chosen.empty()) return true;
  return c.SetRval(chosen, "cannot set rvalue");
}

bool qevfunc_file_OpenDlg(CVar* hRval, CVar* hArgs) { return FileDialog("qevfunc_file_OpenDlg", hRval, hArgs, true); }
bool qevfunc_file_SaveDlg(CVar* hRval, CVar* hArgs) { return FileDialog("qevfunc_file_SaveDlg", hRval, hArgs, false); }

// ---- qevfunc -----------------------------------------------------------------

// The registry list itself: nested lists along each dotted name.
bool qevfunc_GetFunctionList(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_GetFunctionList", hRval, hArgs);
  CVarList* list = nullptr;
  // The order is needed: GetQevFuncList fills list, and only then can SetRvalRef hand it on. A
  // result variable of the wrong type ends the call before the registry is asked.
  return c.TestRval(VarID_varlist) && CQevRegistry::GetQevFuncList(&list) && c.SetRvalRef(list);
}

}  // namespace

// Each table row gives the public name, the handler, the result type and the arguments. The result
// type has to agree with the one the handler asks of its result variable, or the handler refuses
// the call.
bool RegisterLocalFunctions_Qevfunc() {
  return RegisterQevFuncTable({
      {"qevfunc.GetFuncList", &qevfunc_GetFunctionList, VarID_varlist, {}},
  });
}

// As an example of matching types, the GetUID row declares VarID_int and its handler writes an
// int32_t.
bool RegisterLocalFunctions_Application() {
  // Shutdown, Restart and About have no prototype list.
  return RegisterQevFuncTable({
      {"application.GetUID", &qevfunc_application_GetUID, VarID_int, {}},
      {"application.GetIcon", &qevfunc_application_GetIcon, VarID_voidptr, {}},
      {"application.GetMainHWND", &qevfunc_application_GetMainHWND, VarID_voidptr, {}},
      {"application.GetStdFont", &qevfunc_application_GetStdFont, VarID_voidptr, {{VarID_string, "FontName"}}},
      {"application.GetTempDir", &qevfunc_application_GetTempDir, VarID_string, {}},
      {"application.GetExeDir", &qevfunc_application_GetExeDir, VarID_string, {}},
      {"application.GetPath", &qevfunc_application_GetPath, VarID_string, {{VarID_string, "PathName"}}},
      {"application.Shutdown", &qevfunc_application_Shutdown, VarID_void, {}},
      {"application.Restart", &qevfunc_application_Restart, VarID_void, {}},
      {"application.About", &qevfunc_application_About, VarID_void, {}},
  });
}

// WndSetting fetches its arguments by name, so the names in these two prototypes must be spelled
// exactly as in its calls to Named.
bool RegisterLocalFunctions_Settings() {
  return RegisterQevFuncTable({
      {"settings.GetPresetsList", &qevfunc_settings_GetPresetsList, VarID_varlist, {}},
      {"settings.GetPresetsListH", &qevfunc_settings_GetPresetsListH, VarID_hvar, {}},
      {"settings.GetLocalListH", &qevfunc_settings_GetLocalListH, VarID_hvar, {}},
      {"settings.GetWndSetting",
       &qevfunc_settings_GetWndSetting,
       VarID_bool,
       {{VarID_int, "DPI"},
        {VarID_string, "SettingName"},
        {VarID_hvar, "hRval"},
        {VarID_bool, "INF_Create"},
        {VarID_bool, "INF_Interp96"}}},
      {"settings.SetWndSetting",
       &qevfunc_settings_SetWndSetting,
       VarID_bool,
       {{VarID_int, "DPI"}, {VarID_string, "SettingName"}, {VarID_hvar, "hRval"}}},
  });
}

// These handlers fetch their arguments by position, so the order in a prototype must follow the
// index in the handler: for StripDefaultPath, FileName is 0 and DefaultPath is 1. The two XML
// functions are public under file.xml, whatever their handlers are called.
bool RegisterLocalFunctions_File() {
  return RegisterQevFuncTable({
      {"file.CreateDir", &qevfunc_file_CreateDir, VarID_bool, {{VarID_string, "DirName"}}},
      {"file.DeleteDir", &qevfunc_file_DeleteDir, VarID_bool, {{VarID_string, "DirName"}}},
      {"file.FileExists", &qevfunc_file_FileExists, VarID_bool, {{VarID_string, "FileName"}}},
      {"file.DirExists", &qevfunc_file_DirExists, VarID_bool, {{VarID_string, "DirName"}}},
      {"file.IsAbsolutePath", &qevfunc_file_IsAbsolutePath, VarID_bool, {{VarID_string, "FileName"}}},
      {"file.GetDir", &qevfunc_file_GetDir, VarID_string, {{VarID_string, "PathName"}}},
      {"file.GetExt", &qevfunc_file_GetExt, VarID_string, {{VarID_string, "PathName"}}},
      {"file.StripDir", &qevfunc_file_StripDir, VarID_string, {{VarID_string, "PathName"}}},
      {"file.StripExt", &qevfunc_file_StripExt, VarID_string, {{VarID_string, "PathName"}}},
      {"file.StripEllipses", &qevfunc_file_StripEllipses, VarID_string, {{VarID_string, "PathName"}}},
      {"file.StripDefaultPath",
       &qevfunc_file_StripDefaultPath,
       VarID_string,
       {{VarID_string, "FileName"}, {VarID_string, "DefaultPath"}}},
      {"file.RecursiveFindByExt",
       &qevfunc_file_RecursiveFindByExt,
       VarID_varlist,
       {{VarID_string, "RootDir"}, {VarID_string, "FileExt"}}},
      {"file.xml.Load", &qevfunc_file_LoadXML, VarID_bool, {{VarID_string, "FileName"}, {VarID_hvar, "hList"}}},
      {"file.xml.Save", &qevfunc_file_SaveXML, VarID_bool, {{VarID_string, "FileName"}, {VarID_hvar, "hList"}}},
  });
}

// The two folder functions do the same work as file.CreateDir and file.DeleteDir; a change to one
// pair belongs in the shared helpers.
bool RegisterLocalFunctions_System() {
  // GetTickCount has no prototype list.
  return RegisterQevFuncTable({
      {"system.dir.Create", &qevfunc_system_CreateDir, VarID_bool, {{VarID_string, "DirName"}}},
      {"system.dir.Delete", &qevfunc_system_DeleteDir, VarID_bool, {{VarID_string, "DirName"}}},
      {"system.time.GetTickCount", &qevfunc_system_GetTickCount, VarID_uint, {}},
  });
}

bool RegisterLocalFunctions_Overlay() {
  return RegisterQevFuncTable({
      {"overlay.GetOverlayListH", &qevfunc_overlay_GetOverlayListH, VarID_hvar, {}},
  });
}

bool RegisterLocalFunctions_FileDialogs() {
  // Both dialogs share one prototype. The array behind a named initializer_list lives until this
  // function returns, which covers both rows; the list must not be kept beyond that.
  const std::initializer_list<QevArg> args = {
      {VarID_string, "DefaultExtension"}, {VarID_string, "StartFilename"}, {VarID_string, "FileFilter"}};
  return RegisterQevFuncTable({
      {"file.SaveDlg", &qevfunc_file_SaveDlg, VarID_string, args},
      {"file.OpenDlg", &qevfunc_file_OpenDlg, VarID_string, args},
  });
}

}  // namespace vorn
