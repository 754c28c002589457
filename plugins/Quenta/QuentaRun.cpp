// The entry points: runs of text and files, the prompt and file-dialog
// runs, the test compile and the help page.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "plugins/Quenta/QuentaCodeBlock.h"
#include "plugins/Quenta/QuentaCompiler.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"
#include "plugins/Quenta/QuentaParser.h"
#include "plugins/api/PluginPage.h"

namespace vorn::quenta {

namespace {

constexpr const char* kRunScope = "RunScript2";

// One level of run nesting on this thread, the current script state, and
// whether the runs here answer to the calculation thread.
class CRunScope {
 public:
  // Remembers the values it will restore, so scopes can nest. pollCalc is sticky: once a run on
  // the calculation thread has set it, runs started inside that run poll too, even without the
  // flag.
  CRunScope(SRunContext& context, CqScript& script, bool onCalcThread)
      : m_context(context), m_previous(context.current), m_pollCalc(context.pollCalc) {
    // Only the first polling run starts with a clean cancel flag and pass count. A nested one must
    // keep them, or the surrounding run would lose a cancel it has already learnt of.
    if (onCalcThread && !context.pollCalc) {
      context.cancelled = false;
      context.loopPasses = 0;
    }
    context.pollCalc = context.pollCalc || onCalcThread;
    ++context.depth;
    context.current = &script;
  }
  // Undoes the constructor. Example: a plain run at depth 1 starts a calculation run at depth 2.
  // When that one ends, pollCalc goes back to false and the cancel flag is cleared, but the
  // streams stay open until depth reaches 0.
  ~CRunScope() {
    --m_context.depth;
    m_context.current = m_previous;
    m_context.pollCalc = m_pollCalc;
    // A cancel ends with the outermost run that answers to the calculation.
    if (!m_pollCalc) m_context.cancelled = false;
    // The outermost run's streams end with it.
    if (m_context.depth == 0) m_context.streams.CloseAll();
  }
  CRunScope(const CRunScope&) = delete;
  CRunScope& operator=(const CRunScope&) = delete;

 private:
  SRunContext& m_context;
  CqScript* m_previous;
  bool m_pollCalc;
};

// The default working folder: "<resources>/Scripts", or empty.
bool DefaultWorkingDir(std::string& dir) {
  std::string resources;
  if (!GetResourcesPath(resources, kRunScope)) return false;
  // An empty resources path must stay empty: adding the suffix would give "/Scripts", an absolute
  // folder at the root.
  dir = resources.empty() ? std::string() : resources + "/Scripts";
  return true;
}

std::string OptionText(QevHVar options, const char* name, bool& present) {
  QevHVar item = g_ExtAPI.list_GetItemA(options, name);
  const char* text = item ? g_ExtAPI.str_GetText(item) : nullptr;
  present = text != nullptr;
  return text ? text : "";
}

// A null source is the void value.
bool CopyResult(QevHVar dest, QevHVar src, const char* reinitReason, const char* copyReason) {
  // Reinitialises only when the types differ. With a bool dest and a string source, dest becomes a
  // string and then gets the value. A null source makes dest void and skips the copy, so
  // var_CopyValue is not called with it.
  const int32_t type = src ? g_ExtAPI.var_GetTypeID(src) : QEV_TYPE_VOID;
  if (g_ExtAPI.var_GetTypeID(dest) != type && !g_ExtAPI.var_ReInit(dest, type)) return Fail(kRunScope, reinitReason);
  if (type != QEV_TYPE_VOID && !g_ExtAPI.var_CopyValue(dest, src)) return Fail(kRunScope, copyReason);
  return true;
}

// Performs one whole run. The steps share script: the parser fills its lines, and the main block
// is created from it, compiled and executed. The caller's variable is not written before the last
// step.
bool RunScriptState(QevHVar hCallerRval, const char* text, QevHVar hOptions, bool onCalcThread) {
  SRunContext& context = RunContext();
  // Depth is 0 before the outermost run, so 32 runs can be active and the 33rd is refused. The
  // message goes through the enclosing script when there is one, which adds its current line.
  if (context.depth >= kMaxNesting) {
    if (context.current) {
      context.current->ReportError(kNestingTooDeep);
      return false;
    }
    return Fail(kRunScope, kNestingTooDeep);
  }
  CqScript script;
  if (!script.IsValid()) return Fail(kRunScope, "cannot create script state");
  // Declared after script, so it is destroyed first: context.current points back to the enclosing
  // run before this state goes away.
  CRunScope scope(context, script, onCalcThread);
  if (!DefaultWorkingDir(script.workingDir)) return false;
  if (hOptions) {
    bool present = false;
    std::string value = OptionText(hOptions, "FileName", present);
    if (present) script.fileName = value;
    value = OptionText(hOptions, "WorkingDir", present);
    if (present) script.workingDir = value;
    // Only the handle is kept, so the caller's option list has to live until the run ends.
    script.externVars = g_ExtAPI.list_GetItemA(hOptions, "ExternVars");
  }
  // The parser has already reported what is wrong, so this goes to the log only.
  if (!ParseScriptLines(text, script)) return FailLog(kRunScope, "script parsing failed");
  std::unique_ptr<CqCodeBlock> main = CqCodeBlock::CreateMain(script);
  if (!main) return Fail(kRunScope, "call to CreateMain failed");
  if (!CompileScript(*main)) return FailLog(kRunScope, "call to CompileScript failed");
  // A cancelled run counts as failed even when Execute returned true, so no result is copied.
  if (!main->Execute() || script.cancelled) return FailLog(kRunScope, "call to CqCodeBlock::Execute failed");
  QevHVar rval = script.GetReturnValue();
  if (!script.returnFlag &&
      !CopyResult(rval, main->Result(), "call to ReInit failed for rval", "call to CopyValue failed"))
    return false;
  // rval lives in the run's own list and is freed with script, so the copy must be made now. The
  // caller's variable changes type to fit, which is how RunScript can return a value although its
  // row says kVoid.
  if (hCallerRval &&
      !CopyResult(hCallerRval, rval, "call to ReInit failed for script rval (2)", "call to CopyValue failed (2)"))
    return false;
  return true;
}

}  // namespace

bool RunScript2(QevHVar hCallerRval, const char* text, QevHVar hOptions, bool onCalcThread) {
  if (!text) return Fail(kRunScope, "invalid script handle");
  if (!*text) return Fail(kRunScope, "script is zero length");
  // Turns an exception into a reported failure. By the time the handler runs, unwinding has
  // destroyed the scope and the script state, so the depth and the current script are already
  // restored.
  try {
    return RunScriptState(hCallerRval, text, hOptions, onCalcThread);
  } catch (...) {
    return Fail(kRunScope, Format("exception thrown for script '%s'", text));
  }
}

// A null pointer leaves its option out and the run keeps the default; a pointer to an empty string
// replaces the default with empty.
bool RunScriptInDir(QevHVar hCallerRval, const std::string& text, const std::string* fileName,
                    const std::string* workingDir) {
  CqList options;
  auto setText = [&](const char* name, const std::string* value) {
    if (!value) return true;
    QevHVar item = options.CreateItem(QEV_TYPE_STRING, name);
    return item && g_ExtAPI.str_SetText(item, value->c_str());
  };
  if (!options.GetHandle() || !setText("FileName", fileName) || !setText("WorkingDir", workingDir))
    return Fail("RunScriptInDir", "cannot create options list");
  return RunScript2(hCallerRval, text.c_str(), options.GetHandle());
}

// With a null scope a failure stays silent: scope && Fail(...) is false either way, but only a
// non-null scope reports. path is written on success only.
bool GetResourcesPath(std::string& path, const char* scope) {
  CqFunc getPath;
  if (!getPath.GetFunc("application.GetPath"))
    return scope && Fail(scope, "cannot retrieve 'application.GetPath' function");
  QevHVar arg = getPath.GetArg(0);
  QevHVar result = nullptr;
  if (!arg || !g_ExtAPI.str_SetText(arg, "Vorn.Resources") || !getPath.Execute(nullptr, &result))
    return scope && Fail(scope, "call to 'application.GetPath' function failed");
  const char* text = result ? g_ExtAPI.str_GetText(result) : nullptr;
  if (!text) return scope && Fail(scope, "cannot get rval of 'application.GetPath' function");
  path = text;
  return true;
}

bool ReadScriptFile(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  text.clear();
  // c is an int so that byte 0xFF differs from EOF. Zero bytes are dropped because the text
  // travels on as a C string and would end at the first one: 'a', 0, 'b' is read as "ab".
  for (int c; (c = std::fgetc(file)) != EOF;)
    if (c != 0) text += char(c);
  std::fclose(file);
  return true;
}

void SetUrlLauncher(UrlLauncher launcher) { SetPluginUrlLauncher(launcher); }

namespace {

// Shared by RunScriptFile and LoadScript, which differ only in the scope name of their messages. A
// relative name resolves against the process's current folder, while the null working folder
// leaves the run on the default one.
bool RunFileEntry(const char* scope, QevHVar hRval, QevHVar hArgs) {
  CLibCall call(scope, hRval, hArgs);
  std::string name;
  if (!call.GetText(0, name)) return call.Fail("cannot get filename argument");
  std::string text;
  if (!ReadScriptFile(name, text)) return call.Fail("file not found");
  return RunScriptInDir(hRval, text, &name, nullptr);
}

}  // namespace

}  // namespace vorn::quenta

using namespace vorn;
using namespace vorn::quenta;

extern "C" {

bool ExtRunScript(QevHVar hRval, QevHVar hArgs) {
  return Guarded("RunScript", [&] {
    CLibCall call("RunScript", hRval, hArgs);
    std::string text;
    if (!call.GetText(0, text)) return call.Fail("cannot get script argument");
    // Job 2002 marks its runs: their loops stop when the job is aborted.
    bool onCalcThread = false;
    // The registered prototype has no such argument, so it is looked up by name; without it the
    // flag stays false.
    QevHVar flag = hArgs ? g_ExtAPI.list_GetItemA(hArgs, "OnCalcThread") : nullptr;
    if (flag) g_ExtAPI.var_GetValueEx(flag, QEV_TYPE_BOOL, &onCalcThread);
    return RunScript2(hRval, text.c_str(), nullptr, onCalcThread);
  });
}

bool ExtRunScriptEx(QevHVar hRval, QevHVar hArgs) {
  return Guarded("RunScriptEx", [&] {
    CLibCall call("RunScriptEx", hRval, hArgs);
    std::string text, fileName, workingDir;
    if (!call.GetText(0, text) || !call.GetText(1, fileName) || !call.GetText(2, workingDir))
      return call.Fail("cannot get script argument");
    return RunScriptInDir(hRval, text, &fileName, &workingDir);
  });
}

bool ExtRunScript2(QevHVar hRval, QevHVar hArgs) {
  return Guarded("ExtRunScript2", [&] {
    CLibCall call("ExtRunScript2", hRval, hArgs);
    std::string text;
    QevHVar options = nullptr;
    if (!call.GetText(0, text) || !call.Get(1, QEV_TYPE_HVAR, &options)) return call.Fail("cannot get script argument");
    return RunScript2(hRval, text.c_str(), options);
  });
}

bool ExtRunScriptFile(QevHVar hRval, QevHVar hArgs) {
  return Guarded("RunScriptFile", [&] { return RunFileEntry("RunScriptFile", hRval, hArgs); });
}

bool ExtLoadScript(QevHVar hRval, QevHVar hArgs) {
  return Guarded("LoadScript", [&] { return RunFileEntry("LoadScript", hRval, hArgs); });
}

bool ExtTestCompile(QevHVar hRval, QevHVar hArgs) {
  return Guarded("TestCompile", [&] {
    CLibCall call("TestCompile", hRval, hArgs);
    const uint8_t no = 0;
    if (!call.SetRval(QEV_TYPE_BOOL, &no)) return call.Fail("cannot set rval");
    std::string text;
    if (!call.GetText(0, text)) return call.Fail("cannot get argument string");
    CqScript script;
    if (!script.IsValid()) return call.Fail("cannot create script state");
    // A script that does not parse is a successful test with the answer false, hence true here. No
    // CRunScope is set up, so the test neither counts as a run level nor becomes the thread's
    // current script.
    if (!ParseScriptLines(text, script)) {
      FailLog("TestCompile", "call to ParseScriptLines failed");
      return true;
    }
    std::unique_ptr<CqCodeBlock> main = CqCodeBlock::CreateMain(script);
    if (!main) return call.Fail("call to CreateMain failed");
    const uint8_t compiled = CompileScript(*main);
    if (!compiled) FailLog("TestCompile", "call to CompileScript failed");
    main.reset();
    return call.SetRval(QEV_TYPE_BOOL, &compiled) || call.Fail("cannot set rval (2)");
  });
}

bool ExtRunScriptUI(QevHVar hRval, QevHVar hArgs) {
  return Guarded("RunScriptUI", [&] {
    CqFunc editor;
    if (editor.GetFunc("Elmsvane.EditScriptUI")) return editor.Execute(nullptr, nullptr);
    CqList args;
    QevHVar item = args.CreateItem(QEV_TYPE_STRING, "ScriptStr");
    if (!item) return Fail("RunScriptUI", "cannot create arg list");
    // The prompt edits the list in place, so the text is read back from item. The call returns
    // true whether the prompt is confirmed or not, and whatever the run returns.
    if (g_ExtAPI.var_EditUI(args.GetHandle(), "Enter Quenta:")) {
      const char* text = g_ExtAPI.str_GetText(item);
      RunScript2(nullptr, text ? text : "", nullptr);
    }
    return true;
  });
}

bool ExtRunScriptFileUI(QevHVar hRval, QevHVar hArgs) {
  return Guarded("ExtRunScriptFileUI", [&] {
    CqStr resources;
    if (!g_ExtAPI.script_Execute("qta", "application.GetPath \"Vorn.Resources\"", resources.GetHandle()))
      return Fail("ExtRunScriptFileUI", "cannot get app resources dir");
    const char* dir = resources.GetText();
    CqFunc dialog;
    if (!dialog.GetFunc("file.OpenDlg")) return Fail("ExtRunScriptFileUI", "cannot get file dialog");
    const std::string folder = std::string(dir ? dir : "") + "/Scripts/";
    const char* texts[] = {"qta", folder.c_str(), "Quenta files (*.qta)|*.qta|All files (*.*)|*.*|"};
    for (int i = 0; i < 3; ++i) {
      QevHVar arg = dialog.GetArg(i);
      if (!arg || !g_ExtAPI.str_SetText(arg, texts[i])) return Fail("ExtRunScriptFileUI", "cannot set dialog argument");
    }
    QevHVar chosen = nullptr;
    if (!dialog.Execute(nullptr, &chosen)) return Fail("ExtRunScriptFileUI", "call to file dialog failed");
    const char* path = chosen ? g_ExtAPI.str_GetText(chosen) : nullptr;
    if (!path || !*path) return true;
    // The name has to be the first item, since ExtRunScriptFile reads argument 0.
    CqList args;
    QevHVar item = args.CreateItem(QEV_TYPE_STRING, "FileName");
    if (!item || !g_ExtAPI.str_SetText(item, path)) return Fail("ExtRunScriptFileUI", "cannot create arg list");
    return ExtRunScriptFile(hRval, args.GetHandle());
  });
}

bool ExtWikiPage(QevHVar hRval, QevHVar hArgs) {
  return Guarded("ExtWikiPage", [&] { return OpenPluginPage("Quenta", kWikiPageUrl); });
}

}  // extern "C"
