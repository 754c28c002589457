/*
 * Passes script texts to plug-in functions looked up by name in the registry, and fills script
 * lists from folders. RunScriptFile reads a file and hands its text to RunScript, which picks the
 * function by language and packs the arguments as named strings. EditScript instead fills a copy
 * of the editor function's own argument list by position. The folder scan runs through the hook
 * installed in the settings tree or through ScanScriptFolder, and both add to the caller's list.
 */
#include "extensions/ScriptRun.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/FileUtils.h"
#include "core/FindFiles.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

const char* Nz(const char* text) { return text ? text : ""; }

// A null language compares as empty text, so it matches neither key and ends in the unrecognised
// language report.
bool SameLanguage(const char* language, const char* key) { return strcasecmp(Nz(language), key) == 0; }

// Calls a script plug-in's function with a list "args" of named strings.
bool CallWithArgs(CQevFunc& func, std::initializer_list<std::pair<const char*, std::string>> strings, CVar* rval) {
  CVar args;
  CVarList* list = nullptr;
  if (!args.CreateAndGetData(VarID_varlist, "args", reinterpret_cast<void**>(&list)) || !list) return false;
  // A string that cannot be stored ends the attempt, so the function is not called with part of
  // its arguments.
  for (const auto& [name, value] : strings)
    if (!list->SetValueA(name, value)) return false;
  return func.CallFunction(&args, rval);
}

// Tests for an installed entry, not for a loaded library: a plug-in that is installed but not
// loaded passes here and fails later, at the registry lookup or the call. The lock ends with this
// function, before a dialog or a script runs.
bool PluginInstalled(const char* name) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CSettingsTree::CLock lock(*tree);
  return tree->AppVarList.FindData<CVarList>(std::string("Extensions.DllInfo.") + name) != nullptr;
}

// The Python plug-in is missing: offers its download page.
void OfferOlvanne() {
  const int answer = QueryUser(
      "Python scripts cannot be run because the 'Olvanne' plugin is not loaded.\r\n\r\nDo you wish to download the "
      "plugin now?",
      MB_OKCANCEL | MB_ICONQUESTION, IDOK);
  if (answer != IDOK) return;
  std::string page;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree || !tree->GetPathSetting(kOlvanneDownloadSetting, page) || page.empty()) page = kOlvanneDownloadPage;
  OpenWebLink(page);
}

// Whether a string item of list names file (relative to folder or not).
bool ListsFile(const CVarList& list, const std::string& folder, const std::string& file) {
  for (const CVar* item : list) {
    const std::string* text = item->As<std::string>();
    if (!text || text->empty()) continue;
    // Works on a copy, so the stored text keeps its form. With folder "/res/Scripts" the item
    // "sub\a.qta" is compared as "/res/Scripts/sub/a.qta"; the comparison is exact, including
    // case.
    std::string path = *text;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!IsAbsolutePath(path)) path = folder + "/" + path;
    if (path == file) return true;
  }
  return false;
}

}  // namespace

bool RunScript(const char* language, const char* script, CVar* rval, const char* fileName, const char* workingDir) {
  const std::string text = Nz(script), file = Nz(fileName), dir = Nz(workingDir);
  CQevFunc* func = nullptr;
  if (SameLanguage(language, "qta")) {
    if (!CQevRegistry::GetQevFunc("Quenta.RunScriptEx", &func) || !func) {
      WriteLogStr("RunScript error:\r\n - Quenta.RunScriptEx function cannot be retrieved");
      return false;
    }
    return CallWithArgs(*func, {{"ScriptStr", text}, {"FileName", file}, {"WorkingDir", dir}}, rval);
  }
  if (SameLanguage(language, "py")) {
    // Tested before the lookup, so a missing plug-in leads to the download question instead of the
    // error below.
    if (!PluginInstalled("Olvanne")) {
      OfferOlvanne();
      return false;
    }
    if (!CQevRegistry::GetQevFunc("Olvanne.RunScript", &func) || !func) {
      ReportError("RunScript error:\r\n - Olvanne.RunScript function cannot be retrieved");
      return false;
    }
    return CallWithArgs(*func, {{"ScriptStr", text}}, rval);
  }
  ReportError("RunScript error:\r\n - unrecognised language");
  return false;
}

bool RunScriptFile(const char* path, CVar* rval) {
  const std::string file = Nz(path);
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) {
    ReportError("RunScriptFile error:\r\n - file not found");
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text mode: a carriage return before a line feed is dropped.
  std::string script;
  script.reserve(text.size());
  // "a\r\n" becomes "a\n", while a carriage return without a line feed right after it stays, also
  // at the end of the text.
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) script += text[i];
  return RunScript(GetExt(file).c_str(), script.c_str(), rval, file.c_str(), nullptr);
}

// The "qta" files are gathered before the "py" files, so of a.qta and a.py the first takes the
// name "a" and the second is skipped. Each addition goes straight into list, so later files are
// checked against it too.
void ScanScriptFolderInto(const std::string& folder, CVarList& list) {
  CVarList found;
  RecursiveFindByExt(folder.c_str(), "qta", &found);
  RecursiveFindByExt(folder.c_str(), "py", &found);
  for (const CVar* item : found) {
    const std::string* path = item->As<std::string>();
    if (!path) continue;
    const std::string name = StripExt(StripDir(*path));
    if (name.empty() || list.FindItemA(name) >= 0 || ListsFile(list, folder, *path)) continue;
    list.AddValue(VarID_string, name.c_str(), path);
  }
}

void InstallScriptFolderScanner(CSettingsTree& tree) {
  tree.SetScriptFolderScanner([](const std::string& folder, CVarList& files) { ScanScriptFolderInto(folder, files); });
}

namespace Vornfns {

bool EditScript(const char* script, bool isFile) {
  auto fail = [](const char* why) {
    ReportErrorF("Vornfns::EditScript error:\r\n - %s", why);
    return false;
  };
  CQevFunc* func = nullptr;
  if (!CQevRegistry::GetQevFunc("Elmsvane.EditScriptUI", &func) || !func)
    return fail("cannot get 'Elmsvane.EditScriptUI' function");
  CVar args;
  CVarList* list = nullptr;
  if (!args.CreateAndGetData(VarID_varlist, nullptr, reinterpret_cast<void**>(&list)) || !list)
    return fail("cannot create arg list");
  // The copied prototype supplies the items that are then set by index, so 0, 1 and 2 must stay in
  // the order the editor function declares.
  if (!list->CopyList(&func->GetArgListPrototype())) return fail("cannot copy arg list prototype");
  const std::string text = Nz(script);
  if (!list->SetItemValueI(0, VarID_string, &text)) return fail("cannot set script string");
  // A script file gives 0x11, a script text 0x10.
  const uint32_t flags = 0x10u | (isFile ? 0x1u : 0u);
  if (!list->SetItemValueI(1, VarID_uint, &flags)) return fail("cannot set flags");
  CVar info;
  if (!info.Create(VarID_varlist)) return fail("cannot create return info list");
  // The item holds a handle, so the address of the pointer is passed. info must outlive the call;
  // its contents are dropped on return.
  CVar* infoHandle = &info;
  if (!list->SetItemValueI(2, VarID_hvar, &infoHandle)) return fail("cannot set return info list");
  CVar rval;
  if (!rval.Create(VarID_int)) return fail("cannot create rval");
  if (!func->CallFunction(&args, &rval)) return fail("call to CQevFunc::CallFunction failed");
  int32_t result = -1;
  if (!rval.Get(result)) return fail("cannot get return value");
  return result == 0;
}

bool ScanScriptFolder(CVarList* list) {
  std::string resDir;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree || !tree->GetPathSetting("Vorn.Resources", resDir) || resDir.empty()) {
    ReportError("Vornfns::ScanScriptFolder error:\r\n - cannot get ResDir");
    return false;
  }
  // A null list fails without a report, after the path check.
  if (!list) return false;
  ScanScriptFolderInto(resDir + "/Scripts", *list);
  return true;
}

}  // namespace Vornfns

}  // namespace vorn
