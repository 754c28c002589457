// The entry points: runs of text and files, working folders, the
// intrinsics that see the run, and the registration table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "QuentaFixture.h"
#include "core/hostui/HostUi.h"
#include "extensions/hostapi/HostApi.h"
#include "extensions/hostapi/HostApiVars.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"
#include "support/core/MsgsContain.h"

namespace vorn::test {
namespace {

using QuentaEntryTest = QuentaTest;

// An argument list of named strings (and a bool flag when asked).
std::unique_ptr<CVar> Args(std::vector<std::pair<const char*, std::string>> items, bool onCalcThread = false) {
  // Builds the argument list by hand so that an entry point can be called directly, without the
  // host's function call in between. The list lives inside the returned variable, which the caller
  // must keep until the entry point has returned.
  auto args = std::make_unique<CVar>();
  args->Create(VarID_varlist, "args");
  CVarList* list = args->As<CVarList>();
  for (const auto& [name, text] : items) list->AddValueT<std::string>(name, text);
  if (onCalcThread) list->AddValueT<bool>("OnCalcThread", true);
  return args;
}

TEST_F(QuentaEntryTest, AnEmptyScriptLeavesTheCallersResult) {
  // The result is filled beforehand so that "left alone" can be told from "reset": after the
  // failed run it must still be an int holding 7.
  result.Create(VarID_int, "r");
  result.FromText("7");
  auto args = Args({{"ScriptStr", ""}});
  EXPECT_FALSE(ExtRunScript(&result, args.get()));
  EXPECT_EQ(Errors(), Msgs({"Quenta::RunScript2 error:\r\n - script is zero length"}));
  EXPECT_EQ(ResultType(), VarID_int);
  EXPECT_EQ(ResultText(), "7");
}

TEST_F(QuentaEntryTest, WorkingFolderByEntry) {
  // The host's script.Execute reaches RunScriptEx with empty texts.
  auto ex = Args({{"ScriptStr", "GetWorkingDir"}, {"FileName", ""}, {"WorkingDir", ""}});
  // An empty WorkingDir that is passed explicitly stays empty. It is not replaced by the default
  // folder that the plain entry below falls back to.
  EXPECT_TRUE(ExtRunScriptEx(&result, ex.get())) << AllErrors();
  EXPECT_EQ(ResultText(), "");
  auto plain = Args({{"ScriptStr", "GetWorkingDir"}});
  // With no WorkingDir argument at all, the run starts in the Scripts folder under the resources.
  EXPECT_TRUE(ExtRunScript(&result, plain.get())) << AllErrors();
  EXPECT_EQ(ResultText(), Fakes().resources + "/Scripts");
  // SetWorkingDir lasts for the run; GetScriptFilename gives the option.
  CVarList options;
  // FileName is just a text that the script can ask for; here the script itself comes from the
  // string given to Run, and no such file is written.
  options.AddValueT<std::string>("FileName", "/s/main.qta");
  EXPECT_TRUE(
      Run("SetWorkingDir \"/w\"\nstring d f\nset d <GetWorkingDir>\nset f <GetScriptFilename>\n"
          "return <iseq d \"/w\">",
          &options))
      << AllErrors();
  EXPECT_EQ(ResultText(), "true");
  // A script without 'return' hands back the value of its last statement, so a lone command is
  // enough to read an intrinsic.
  EXPECT_TRUE(Run("GetScriptFilename", &options));
  EXPECT_EQ(ResultText(), "/s/main.qta");
}

TEST_F(QuentaEntryTest, ExternVarsAreSeenByName) {
  CVarList options;
  CVar* ext = nullptr;
  // The list of outside variables belongs to the options, and ext points into it, so options must
  // outlive the checks below.
  ASSERT_TRUE(options.Create(VarID_varlist, "ExternVars", &ext));
  ASSERT_TRUE(ext->As<CVarList>()->AddValueT<int32_t>("count", 4));
  EXPECT_TRUE(Run("incr count\nreturn count", &options)) << AllErrors();
  EXPECT_EQ(ResultText(), "5");
  // The script worked on the host's own variable and not on a copy: 4 became 5 in the list as well
  // as in the returned value.
  EXPECT_EQ(ext->As<CVarList>()->ValueOr<int32_t>("count", 0), 5);
}

TEST_F(QuentaEntryTest, ScriptFiles) {
  // A file holding nothing but comments is not the same as an empty file. The first has a length,
  // compiles to nothing and succeeds with a void result; the second is refused as a zero length
  // script.
  const std::string comments = WriteFile("comments.qta", "// nothing\n\n  // more\n");
  const std::string empty = WriteFile("empty.qta", "");
  const std::string value = WriteFile("value.qta", "int a\r\nset a 3\r\nreturn a\r\n");
  struct SCase {
    std::string file;
    bool ok;
    VarTypeID type;
    std::string error;
  };
  // A type of 0 means that the result stayed as Reset left it, which is expected of both failing
  // rows. The last file has "\r\n" line ends, and its lines must be read without the '\r'.
  const SCase cases[] = {
      {Folder() + "/missing.qta", false, 0, "Quenta::RunScriptFile error:\r\n - file not found"},
      {comments, true, VarID_void, ""},
      {empty, false, 0, "Quenta::RunScript2 error:\r\n - script is zero length"},
      {value, true, VarID_int, ""},
  };
  for (const SCase& c : cases) {
    rep.Clear();
    result.Reset();
    auto args = Args({{"FileName", c.file}});
    // The wanted outcome may be false, so the return value is compared with the row instead of
    // being required to be true.
    EXPECT_EQ(ExtRunScriptFile(&result, args.get()), c.ok) << c.file;
    EXPECT_EQ(ResultType(), c.type) << c.file;
    if (c.error.empty())
      EXPECT_TRUE(Errors().empty()) << AllErrors();
    else
      EXPECT_EQ(Errors(), Msgs({c.error})) << c.file;
  }
  // Quenta.LoadScript runs a file the same way.
  auto args = Args({{"FileName", value}});
  EXPECT_TRUE(ExtLoadScript(&result, args.get()));
  EXPECT_EQ(ResultText(), "3");
}

TEST_F(QuentaEntryTest, LineNumbersAndAssert) {
  EXPECT_TRUE(Run("GetLineNo"));
  EXPECT_EQ(ResultText(), "0");
  // After one 'incr' a is 1, so "iseq a 2" is false and the assertion fails. Its empty message
  // leaves the box with the bare line report, without the quoted text. A failed assertion ends the
  // script early, yet Run still returns true.
  EXPECT_TRUE(Run("int a\nincr a\nassert <iseq a 2> \"\"\nincr a"));
  EXPECT_TRUE(Run("int a\nincr a\nassert false \"a is one\"\nincr a\nreturn a"));
  // Stops the test unless both boxes are there, since they are indexed next.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "Assertion failed on line 2");
  EXPECT_EQ(Boxes()[1].text, "\"a is one\"\r\n\r\nAssertion failed on line 2");
  EXPECT_EQ(ResultType(), VarID_int64);  // aborted: the result of incr, the last statement that ran
  // The second 'incr' would have made this 2, so the 1 shows that nothing after the assertion was
  // executed.
  EXPECT_EQ(ResultText(), "1");
  EXPECT_TRUE(Errors().empty()) << AllErrors();
}

TEST_F(QuentaEntryTest, RunScriptFilePrefersTheWorkingFolder) {
  // The file x.qta exists both in the working folder and beside the main script, and the content
  // names the place, so the result tells which one was picked. The other two names exist in one
  // place each, which forces the search to go on to the next folder.
  WriteFile("work/x.qta", "return \"work\"");
  WriteFile("beside/x.qta", "return \"beside\"");
  WriteFile("beside/y.qta", "return \"beside y\"");
  WriteFile("res/Scripts/z.qta", "return \"resources\"");
  CVarList options;
  // The folder of FileName is what counts as "beside"; main.qta itself is never written, since the
  // script text is passed in directly.
  options.AddValueT<std::string>("FileName", Folder() + "/beside/main.qta");
  options.AddValueT<std::string>("WorkingDir", Folder() + "/work");
  const struct {
    std::string name;
    // The order is the working folder, then the folder of the running script, then Scripts under
    // the resources. A full path skips the search: the last row gets "beside" although the working
    // folder has an x.qta too.
    std::string value;
  } cases[] = {
      {"x.qta", "work"}, {"y.qta", "beside y"}, {"z.qta", "resources"}, {Folder() + "/beside/x.qta", "beside"}};
  for (const auto& c : cases) {
    // Two values come back from RunScriptFile: the inner script's result goes into r, and the
    // command's own value, whether the script ran, goes into 'ran'.
    EXPECT_TRUE(Run("string r\nbool ran\nset ran <RunScriptFile \"" + c.name + "\" r>\nreturn r", &options))
        << AllErrors();
    EXPECT_EQ(ResultText(), c.value) << c.name;
  }
  rep.Clear();
  // A name found in none of the folders is an error of the command itself, so the outer script
  // fails with it. This differs from the next case, where the file is found but does not compile.
  EXPECT_FALSE(Run("string r\nRunScriptFile \"nowhere.qta\" r", &options));
  EXPECT_EQ(Errors().front(), "Quenta::ExtRunScriptFile error:\r\n - cannot resolve relative path");
  // A failed inner script is a false result, not a failure.
  WriteFile("work/bad.qta", "foo");
  EXPECT_TRUE(Run("string r\nRunScriptFile \"bad.qta\" r", &options));
  EXPECT_EQ(ResultText(), "false");
}

TEST_F(QuentaEntryTest, EscapeTranslation) {
  // The script function receives a\qb. The number in the message is the character code of the
  // letter after the backslash, 113 for 'q'.
  EXPECT_FALSE(Call("Quenta.stdlib.stresc", {"a\\qb"}));
  EXPECT_EQ(Errors(), Msgs({"Quenta::stresc error:\r\n - unrecognised escape sequence '\\q' (113)"}));
  rep.Clear();
  EXPECT_TRUE(Call("Quenta.stdlib.sesc", {"x\\n\\\\\\\"end\\"}));
  EXPECT_EQ(result.ToText(), "x\n\\\"end\\");
  // A literal with an unknown escape does not compile.
  rep.Clear();
  // A quoted literal is already unescaped while compiling, so the failure arises before stresc is
  // ever called. The messages are searched instead of compared as a whole, because the compiler
  // adds its own reports.
  EXPECT_FALSE(Run("stresc \"a\\qb\""));
  EXPECT_TRUE(MsgsContain(Errors(), "unrecognised escape sequence '\\q' (113)"));
  EXPECT_TRUE(MsgsContain(Errors(), "Quenta::CompileArgLiteral error:\r\n - cannot escape string"));
}

TEST_F(QuentaEntryTest, WikiPage) {
  // The values are copied because a pointer from getenv may stop being valid once the environment
  // is changed. Later the pointers serve just to tell an unset variable from an empty one.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // With neither display variable set there is nowhere to open a browser, so the address is
  // written to the log, and the call still counts as a success.
  EXPECT_TRUE(ExtWikiPage(&result, nullptr));
  EXPECT_TRUE(MsgsContain(Logs(), quenta::kWikiPageUrl));

  // A lambda without captures can reach this because it is static. Being static it also outlives
  // the test, hence the clear when a repeated run comes by.
  static std::vector<std::string> launched;
  launched.clear();
  // The replacement notes the program and address and reports success, so no browser is started by
  // the test.
  quenta::SetUrlLauncher([](const char* program, const char* url) {
    launched = {program, url};
    return true;
  });
  setenv("DISPLAY", ":99", 1);
  EXPECT_TRUE(ExtWikiPage(&result, nullptr));
  EXPECT_EQ(launched, (std::vector<std::string>{"xdg-open", "https://vorn.example.org/wiki/Quenta"}));
  // Puts the launcher back before the environment, so that later tests do not end up in this
  // test's recorder.
  quenta::SetUrlLauncher(nullptr);
  if (display)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  // Nothing needs to be done when it was unset at the start, as this test removed it but never set
  // it.
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

TEST_F(QuentaEntryTest, ScriptFromThePrompt) {
  // The script typed at the prompt finds this variable by its name, so "prompted" must match the
  // name in the text that CPrompt enters.
  QevHVar counter = g_ExtAPI.var_Create(VarID_int, "prompted");
  ASSERT_NE(counter, nullptr);
  // The prompt is the variable editor of the window services.
  struct CPrompt : CHeadlessUi {
    // Plays the user: it keeps the title, types a script into the ScriptStr item and answers with
    // confirm. The text is filled in even when the prompt is cancelled, so a run after a cancel
    // would show up in the counter.
    bool VarUI_EditVar(CVar* var, const char* t, CVarList*) override {
      title = t ? t : "";
      CVarList* list = var->As<CVarList>();
      return list && list->SetValueA("ScriptStr", std::string("incr prompted")) && confirm;
    }
    std::string title;
    bool confirm = false;
  } prompt;
  SetHostUi(&prompt);
  // Confirming raises the counter from 0 to 1; cancelling must leave it there. Both count as
  // success for the caller.
  for (bool confirm : {true, false}) {
    prompt.confirm = confirm;
    EXPECT_TRUE(ExtRunScriptUI(&result, nullptr));
  }
  // The prompt lives on this test's stack, so the host must let go of it before the function
  // returns.
  SetHostUi(nullptr);
  EXPECT_EQ(prompt.title, "Enter Quenta:");
  EXPECT_EQ(static_cast<CVar*>(counter)->ToText(), "1");  // a cancelled prompt runs nothing
  g_ExtAPI.var_Delete(&counter);
}

// ---- Registration: ExtInitPlugin against a recording host ----

struct SRegistration {
  // One recorded call. The strings are copies, so a record does not depend on the caller's
  // pointers staying valid.
  std::string fullName, exportName;
  int32_t returnType;
  std::vector<std::pair<VarTypeID, std::string>> prototype;
};
// The recorders are plain functions with no context argument, so what they collect has to be
// global. The test clears all three before it starts.
std::vector<SRegistration> g_loadFuncEx, g_loadFunc;
std::vector<std::pair<std::string, std::string>> g_menu;

std::vector<std::pair<VarTypeID, std::string>> PrototypeOf(QevHVar h) {
  // Copies types and names in list order while the call is still running. The plugin discards its
  // prototype list after registering, so keeping the handle for later would not work.
  std::vector<std::pair<VarTypeID, std::string>> out;
  if (const CVarList* list = static_cast<CVar*>(h)->As<CVarList>())
    for (const CVar* item : *list) out.emplace_back(item->GetType(), item->GetName());
  return out;
}
QevHVar RecordLoadFuncEx(QevHVar, const char* fullName, const char* exportName, int32_t type, QevHVar proto) {
  g_loadFuncEx.push_back({fullName, exportName, type, PrototypeOf(proto)});
  return nullptr;
}
QevHVar RecordLoadFunc(QevHVar, const char* exportName, int32_t type, QevHVar proto) {
  // This form of registration has no full name, so the field stays empty and the export name
  // identifies the entry.
  g_loadFunc.push_back({"", exportName, type, PrototypeOf(proto)});
  return nullptr;
}
int32_t RecordMenu(QevHVar, const char* funcName, const char* caption, int32_t kind, int32_t) {
  g_menu.emplace_back(funcName, caption);
  // Answers with the number of items so far, starting at 1, for kind 0, and with -1 for other
  // kinds.
  return kind == 0 ? int32_t(g_menu.size()) : -1;
}
QevProc RecordingLookup(QevHVar hID, const char* name) {
  const std::string n = name;
  // The static_cast compares the recorder with the host's function type before the
  // reinterpret_cast erases it, so a changed signature stops the build instead of corrupting a
  // call.
  if (n == "qevfunc.LoadFuncEx")
    return reinterpret_cast<QevProc>(static_cast<QevApiProc_qevfunc_LoadFuncEx>(&RecordLoadFuncEx));
  if (n == "qevfunc.LoadFunc")
    return reinterpret_cast<QevProc>(static_cast<QevApiProc_qevfunc_LoadFunc>(&RecordLoadFunc));
  if (n == "menu.InsertItem2") return reinterpret_cast<QevProc>(static_cast<QevApiProc_menu_InsertItem2>(&RecordMenu));
  // The other names go to the ordinary lookup, so the plugin still gets a working host for
  // everything that is not recorded.
  return CInProcessPlugin::Lookup(hID, name);
}

TEST_F(QuentaEntryTest, InitRegistersTheTable) {
  g_loadFuncEx.clear();
  g_loadFunc.clear();
  g_menu.clear();
  EXPECT_TRUE(ExtInitPlugin(&RecordingLookup, plugin.ID()));
  // The counts must hold before the entries are indexed; a shorter table would make the accesses
  // below run past the end.
  ASSERT_EQ(g_loadFuncEx.size(), 81u);
  ASSERT_EQ(g_loadFunc.size(), 1u);
  EXPECT_EQ(g_loadFunc[0].exportName, "ExtWikiPage");
  EXPECT_TRUE(g_loadFunc[0].prototype.empty());
  EXPECT_EQ(g_menu, (std::vector<std::pair<std::string, std::string>>{{"RunScriptUI", "Run script"},
                                                                      {"RunScriptFileUI", "Run script file"},
                                                                      {"ExtWikiPage", "Visit project page"}}));
  std::vector<std::string> names;
  for (const SRegistration& r : g_loadFuncEx) names.push_back(r.fullName);
  for (const char* name : {"Quenta.RunScript", "Quenta.RunScriptEx", "Quenta.RunScript2", "Quenta.RunScriptUI",
                           "Quenta.RunScriptFile", "Quenta.RunScriptFileUI", "Quenta.TestCompile", "Quenta.LoadScript",
                           "Quenta.intrinsic.new", "Quenta.stdlib.islt", "Quenta.stdlib.sesc"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  // The fixed index also pins the order: RunScriptEx must be the second function registered.
  const SRegistration& ex = g_loadFuncEx[1];
  EXPECT_EQ(ex.fullName, "Quenta.RunScriptEx");
  EXPECT_EQ(ex.exportName, "ExtRunScriptEx");
  EXPECT_EQ(ex.returnType, VarID_void);
  EXPECT_EQ(ex.prototype, (std::vector<std::pair<VarTypeID, std::string>>{
                              {VarID_string, "ScriptStr"}, {VarID_string, "FileName"}, {VarID_string, "WorkingDir"}}));
  const auto sesc = std::find_if(g_loadFuncEx.begin(), g_loadFuncEx.end(),
                                 [](const SRegistration& r) { return r.fullName == "Quenta.stdlib.sesc"; });
  ASSERT_NE(sesc, g_loadFuncEx.end());
  EXPECT_EQ(sesc->exportName, "ExtStresc");
  const auto load = std::find_if(g_loadFuncEx.begin(), g_loadFuncEx.end(),
                                 [](const SRegistration& r) { return r.fullName == "Quenta.LoadScript"; });
  ASSERT_NE(load, g_loadFuncEx.end());
  EXPECT_EQ(load->exportName, "ExtLoadScript");
  EXPECT_EQ(load->prototype, (std::vector<std::pair<VarTypeID, std::string>>{{VarID_string, "FileName"}}));
  EXPECT_EQ(plugin.TempCount(), 0);  // the prototype list went with the registration

  // Every name once; 81 exports behind them (sesc shares stresc's).
  std::set<std::string> unique(names.begin(), names.end()), exports{"ExtWikiPage"};
  // A set drops repeats, so equal sizes mean that no full name was registered twice.
  EXPECT_EQ(unique.size(), names.size());
  for (const SRegistration& r : g_loadFuncEx) exports.insert(r.exportName);
  // The 81 named functions give 80 different exports, because sesc and stresc share one;
  // ExtWikiPage, put into the set at the start, makes it 81 again.
  EXPECT_EQ(exports.size(), 81u);

  // The library's rows: export, result type, prototype.
  using Proto = std::vector<std::pair<VarTypeID, std::string>>;
  // The fields follow SRegistration: full name, export, result type, prototype. Empty braces stand
  // for a function without arguments.
  const SRegistration rows[] = {
      {"Quenta.stdlib.echo", "ExtEcho", VarID_void, {{VarID_string, "text"}}},
      {"Quenta.stdlib.fopen", "ExtFopen", VarID_voidptr, {{VarID_string, "FileName"}, {VarID_string, "Mode"}}},
      {"Quenta.stdlib.fopen_s",
       "ExtFopen_s",
       VarID_bool,
       {{VarID_varref, "hFile"}, {VarID_string, "FileName"}, {VarID_string, "Mode"}}},
      {"Quenta.stdlib.fclose", "ExtFclose", VarID_bool, {{VarID_voidptr, "hFile"}}},
      {"Quenta.stdlib.ftell", "ExtFtell", VarID_int64, {{VarID_voidptr, "hFile"}}},
      {"Quenta.stdlib.fseek",
       "ExtFseek",
       VarID_bool,
       {{VarID_voidptr, "hFile"}, {VarID_int64, "Offset"}, {VarID_int, "Origin"}}},
      {"Quenta.stdlib.rewind", "ExtRewind", VarID_void, {{VarID_voidptr, "hFile"}}},
      {"Quenta.stdlib.fwrite", "ExtFwrite", VarID_bool, {{VarID_voidptr, "hFile"}, {VarID_varref, "Data"}}},
      {"Quenta.stdlib.fread", "ExtFread", VarID_bool, {{VarID_voidptr, "hFile"}, {VarID_varref, "Data"}}},
      {"Quenta.stdlib.fgetc", "ExtFgetc", VarID_int, {{VarID_voidptr, "hFile"}}},
      {"Quenta.stdlib.fputc", "ExtFputc", VarID_bool, {{VarID_voidptr, "hFile"}, {VarID_int, "char"}}},
      {"Quenta.stdlib.sin", "ExtMathSin", VarID_double, {{VarID_double, "angle"}}},
      {"Quenta.stdlib.cos", "ExtMathCos", VarID_double, {{VarID_double, "angle"}}},
      {"Quenta.stdlib.tan", "ExtMathTan", VarID_double, {{VarID_double, "angle"}}},
      {"Quenta.stdlib.asin", "ExtMathAsin", VarID_double, {{VarID_double, "value"}}},
      {"Quenta.stdlib.acos", "ExtMathAcos", VarID_double, {{VarID_double, "value"}}},
      {"Quenta.stdlib.atan", "ExtMathAtan", VarID_double, {{VarID_double, "value"}}},
      {"Quenta.stdlib.pow", "ExtMathPow", VarID_double, {{VarID_double, "base"}, {VarID_double, "expon"}}},
      {"Quenta.stdlib.sqrt", "ExtMathSqrt", VarID_double, {{VarID_double, "value"}}},
      {"Quenta.stdlib.log", "ExtMathLog", VarID_double, {{VarID_double, "value"}}},
      {"Quenta.stdlib.log10", "ExtMathLog10", VarID_double, {{VarID_double, "value"}}},
      {"Quenta.stdlib.DegToRad", "ExtMathDegToRad", VarID_double, {{VarID_double, "deg"}}},
      {"Quenta.stdlib.RadToDeg", "ExtMathRadToDeg", VarID_double, {{VarID_double, "rad"}}},
      {"Quenta.stdlib.srand", "ExtSrand", VarID_void, {{VarID_uint, "seed"}}},
      {"Quenta.stdlib.rand", "ExtRand", VarID_int, {}},
      {"Quenta.stdlib.frand", "ExtFrand", VarID_float, {}},
      {"Quenta.stdlib.absrand", "ExtAbsrand", VarID_float, {}},
      {"Quenta.stdlib.strlen", "ExtStrlen", VarID_int, {{VarID_string, "Text"}}},
      {"Quenta.stdlib.strcmp", "ExtStrcmp", VarID_int, {{VarID_string, "String1"}, {VarID_string, "String2"}}},
      {"Quenta.stdlib.strfind",
       "ExtStrfind",
       VarID_int,
       {{VarID_string, "Text"}, {VarID_string, "TextToFind"}, {VarID_int, "StartAt"}}},
      {"Quenta.stdlib.strreplace",
       "ExtStrreplace",
       VarID_string,
       {{VarID_string, "Text"}, {VarID_string, "Old"}, {VarID_string, "New"}}},
      {"Quenta.stdlib.strupper", "ExtStrupper", VarID_string, {{VarID_string, "Text"}}},
      {"Quenta.stdlib.strlower", "ExtStrlower", VarID_string, {{VarID_string, "Text"}}},
      {"Quenta.stdlib.strsub",
       "ExtStrsub",
       VarID_string,
       {{VarID_string, "Text"}, {VarID_int, "StartAt"}, {VarID_int, "nChars"}}},
      {"Quenta.stdlib.strleft", "ExtStrleft", VarID_string, {{VarID_string, "Text"}, {VarID_int, "nChars"}}},
      {"Quenta.stdlib.strright", "ExtStrright", VarID_string, {{VarID_string, "Text"}, {VarID_int, "nChars"}}},
      {"Quenta.stdlib.strcat", "ExtStrcat", VarID_string, {{VarID_string, "String1"}, {VarID_string, "String2"}}},
      {"Quenta.stdlib.EditUI", "ExtEditUI", VarID_bool, {{VarID_hvar, "hVar"}, {VarID_string, "Prompt"}}},
      {"Quenta.stdlib.MessageBox", "ExtMessageBox", VarID_uint, {{VarID_string, "Message"}, {VarID_uint, "Style"}}},
  };
  // Catches a row dropped from this table by mistake, which the loop below could not notice.
  EXPECT_EQ(std::size(rows), 39u);
  // Rows are looked up by full name, so their order here is free. The order inside a prototype is
  // not: the vectors compare item by item, type and name, so swapping base and expon of pow would
  // fail.
  for (const SRegistration& row : rows) {
    const auto found = std::find_if(g_loadFuncEx.begin(), g_loadFuncEx.end(),
                                    [&](const SRegistration& r) { return r.fullName == row.fullName; });
    ASSERT_NE(found, g_loadFuncEx.end()) << row.fullName;
    EXPECT_EQ(found->exportName, row.exportName) << row.fullName;
    EXPECT_EQ(found->returnType, row.returnType) << row.fullName;
    EXPECT_EQ(found->prototype, Proto(row.prototype)) << row.fullName;
  }
}

}  // namespace
}  // namespace vorn::test
