// Script running: the texts handed to the script plug-ins' registered
// functions (fakes here), the script editor, and the scan of the Scripts
// folder.
#include "extensions/ScriptRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/hostapi/HostApi.h"
#include "extensions/registry/Registry.h"
#include "support/core/BrowserStub.h"
#include "support/core/HeadlessHost.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// What the fake script and editor functions were given.
struct SSeen {
  // Counts the calls since the last reset, while the name and text lists hold the latest call
  // only.
  int calls = 0;
  std::vector<std::string> names;  // the argument names in order
  std::vector<std::string> texts;  // their values as text
  bool infoIsList = false;         // the editor's item 2 held a list handle
  int32_t editorAnswer = 0;
};
// A global, because the registered functions are plain function pointers and have no object to
// write to. SetUp resets it for each test.
SSeen g_seen;

// Takes a null argument variable or one that is not a list as no arguments: both lists end up
// empty and the call still counts.
bool RecordArgs(CVar* rval, CVar* args) {
  ++g_seen.calls;
  g_seen.names.clear();
  g_seen.texts.clear();
  if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
    for (const CVar* item : *list) {
      g_seen.names.push_back(item->GetName());
      g_seen.texts.push_back(item->ToText());
    }
  // A recognisable result, so that a test can check that it travels back into the caller's
  // variable.
  return rval->Set(int32_t(42));
}

// Records the arguments through RecordArgs, then replaces its result of 42 with editorAnswer,
// which lets a test choose how the editor ended.
bool FakeEditor(CVar* rval, CVar* args) {
  RecordArgs(rval, args);
  const CVarList* list = args->As<CVarList>();
  CVar* info = nullptr;
  // The third item holds a handle to a variable, not the list itself, so the handle is read out
  // first and its type checked next. The count check keeps At(2) within the list.
  if (list && list->GetCount() == 3) list->At(2)->GetValue(&info);
  g_seen.infoIsList = info && info->IsType(VarID_varlist);
  return rval->Set(g_seen.editorAnswer);
}

class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override { g_seen = SSeen{}; }
  // One test installs a browser stub that lives in its own body, so the pointer must not stay set
  // for later tests.
  void TearDown() override { SetHostUi(nullptr); }
  // The declared arguments may be left empty: RecordArgs still sees whatever the caller passes, so
  // the names the tests compare come from the calling code and not from this registration.
  bool Register(const char* name, QevFuncProc proc, std::initializer_list<QevArg> args = {}) {
    return RegisterQevFunc(proc, name, VarID_int, std::span<const QevArg>(args.begin(), args.size()));
  }
  // Creates only the settings entry and loads no plug-in. That entry is enough for RunScript to
  // stop offering the download and look for the plug-in's function instead.
  void InstallPlugin(const char* name) {
    CSettingsTree::CLock lock(app.Settings());
    ASSERT_NE(app.Settings().GetList((std::string("Extensions.DllInfo.") + name).c_str(), true), nullptr);
  }
  std::string Write(const std::string& relative, const std::string& text) {
    const fs::path path = fs::path(app.Root()) / relative;
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at the
    // end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  CHeadlessHost app;
  CReportCapture reports;
};

TEST_F(ScriptRunTest, ExecuteHandsQuentaTheText) {
  ASSERT_TRUE(Register("Quenta.RunScriptEx", &RecordArgs));
  CInProcessPlugin plugin{"Fixture"};
  auto execute = reinterpret_cast<QevApiProc_script_Execute>(HostApiFind("script.Execute"));
  ASSERT_NE(execute, nullptr);
  CVar rval;
  ASSERT_TRUE(rval.Create(VarID_int));
  for (const char* language : {"qta", "QTA", "Qta"}) {
    // Reset in each round, so that a call which never reached the function cannot pass on the
    // values of the round before.
    g_seen = SSeen{};
    EXPECT_TRUE(execute(plugin.ID(), language, "calc.HF.Smooth 3", &rval)) << language;
    EXPECT_EQ(g_seen.names, std::vector<std::string>({"ScriptStr", "FileName", "WorkingDir"}));
    // A script handed over as text has no file, yet FileName and WorkingDir are still passed, as
    // empty strings.
    EXPECT_EQ(g_seen.texts, std::vector<std::string>({"calc.HF.Smooth 3", "", ""}));
  }
  int32_t result = 0;
  EXPECT_TRUE(rval.Get(result));
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(execute(plugin.ID(), "qta", nullptr, nullptr)) << "no text, the function's own result";
  EXPECT_TRUE(reports.Errors().empty());
}

TEST_F(ScriptRunTest, UnknownLanguagesAndAMissingQuenta) {
  // The language has to match as a whole: "qta.txt" is refused although it begins with a known
  // one.
  for (const char* language : {"qta.txt", "", "python"}) {
    reports.Clear();
    EXPECT_FALSE(RunScript(language, "x", nullptr, nullptr, nullptr)) << language;
    EXPECT_EQ(reports.Errors(), Msgs({"RunScript error:\r\n - unrecognised language"}));
  }
  reports.Clear();
  EXPECT_FALSE(RunScript(nullptr, "x", nullptr, nullptr, nullptr));
  reports.Clear();
  // With a known language but no registered function the run still fails, but the message goes to
  // the log and not to the errors.
  EXPECT_FALSE(RunScript("qta", "x", nullptr, "/s/a.qta", "/s"));
  EXPECT_TRUE(reports.Errors().empty()) << "only logged";
  EXPECT_EQ(reports.Logs(), Msgs({"RunScript error:\r\n - Quenta.RunScriptEx function cannot be retrieved"}));
}

TEST_F(ScriptRunTest, ScriptFilesAreReadWithPlainLineEnds) {
  ASSERT_TRUE(Register("Quenta.RunScriptEx", &RecordArgs));
  // The 14 bytes written here arrive as 12 characters, each "\r\n" having become "\n". FileName
  // receives the full path and WorkingDir stays empty.
  const std::string file = Write("Scripts/two.qta", "a = 1\r\nb = 2\r\n");
  EXPECT_TRUE(RunScriptFile(file.c_str(), nullptr));
  EXPECT_EQ(g_seen.texts, std::vector<std::string>({"a = 1\nb = 2\n", file, ""}));

  // The name contains "qta" but ends in "txt", so the file is found and then refused for its
  // language. A null path below is reported just like a missing file.
  const std::string txt = Write("Scripts/odd.qta.txt", "a = 1");
  EXPECT_FALSE(RunScriptFile(txt.c_str(), nullptr));
  EXPECT_FALSE(RunScriptFile((app.Root() + "/gone.qta").c_str(), nullptr));
  EXPECT_FALSE(RunScriptFile(nullptr, nullptr));
  EXPECT_EQ(reports.Errors(),
            Msgs({"RunScript error:\r\n - unrecognised language", "RunScriptFile error:\r\n - file not found",
                  "RunScriptFile error:\r\n - file not found"}));
  // Still the one call from two.qta: the three refused runs never reached the function.
  EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(ScriptRunTest, PythonWithoutOlvanneOffersTheDownloadPage) {
  CBrowserStub browser;
  SetHostUi(&browser);
  const std::string question =
      "Python scripts cannot be run because the 'Olvanne' plugin is not loaded.\r\n\r\nDo you wish to download the "
      "plugin now?";
  // The result is false even when the page is opened, since the script itself has not run.
  EXPECT_FALSE(RunScript("py", "print(1)", nullptr, nullptr, nullptr));
  EXPECT_EQ(reports.Queries(), Msgs({question}));
  EXPECT_EQ(browser.opened, std::vector<std::string>({kOlvanneDownloadPage}));

  reports.SetAnswer(IDCANCEL);
  EXPECT_FALSE(RunScript("PY", "print(1)", nullptr, nullptr, nullptr));
  EXPECT_EQ(browser.opened.size(), 1u) << "cancelled";

  // The page is a setting; only a web link is opened.
  reports.SetAnswer(IDOK);
  // The setting replaces the built-in page, and the upper-case scheme shows that its case does not
  // matter.
  app.Settings().SetAppValueT<std::string>("Paths.Olvanne.Download page", "HTTPS://example.org/olvanne");
  EXPECT_FALSE(RunScript("py", "", nullptr, nullptr, nullptr));
  EXPECT_EQ(browser.opened.back(), "HTTPS://example.org/olvanne");
  reports.Clear();
  // In turn: no scheme, a scheme other than http or https, a space in the address, and nothing
  // after the scheme. The answer is still IDOK, so it is the link check that stops these.
  for (const char* page : {"/usr/bin/xterm", "file:///etc/passwd", "http://a b", "https://"}) {
    app.Settings().SetAppValueT<std::string>("Paths.Olvanne.Download page", page);
    EXPECT_FALSE(RunScript("py", "", nullptr, nullptr, nullptr));
    EXPECT_EQ(reports.Errors().back(), std::string("OpenWebLink error:\r\n - not a web link: '") + page + "'");
  }
  // The built-in page and the one from the setting; the four refused ones added nothing.
  EXPECT_EQ(browser.opened.size(), 2u);
}

TEST_F(ScriptRunTest, HeadlessTheLinkIsLogged) {
  EXPECT_FALSE(RunScript("py", "", nullptr, nullptr, nullptr));
  EXPECT_TRUE(MsgsContain(reports.Logs(), std::string("OpenUrl: no window to open '") + kOlvanneDownloadPage + "'"));
}

TEST_F(ScriptRunTest, PythonThroughOlvanne) {
  InstallPlugin("Olvanne");
  EXPECT_FALSE(RunScript("py", "print(1)", nullptr, nullptr, nullptr));
  EXPECT_EQ(reports.Errors(), Msgs({"RunScript error:\r\n - Olvanne.RunScript function cannot be retrieved"}));
  EXPECT_TRUE(reports.Queries().empty());
  ASSERT_TRUE(Register("Olvanne.RunScript", &RecordArgs));
  // The file name and folder given here are not passed on: Olvanne's function receives the text
  // alone, unlike Quenta's, which takes three arguments.
  EXPECT_TRUE(RunScript("py", "print(1)", nullptr, "/s/a.py", "/s"));
  EXPECT_EQ(g_seen.names, std::vector<std::string>({"ScriptStr"}));
  EXPECT_EQ(g_seen.texts, std::vector<std::string>({"print(1)"}));
}

TEST_F(ScriptRunTest, EditScriptSendsTextAndFlags) {
  EXPECT_FALSE(Vornfns::EditScript("x", false));
  EXPECT_EQ(reports.Errors(), Msgs({"Vornfns::EditScript error:\r\n - cannot get 'Elmsvane.EditScriptUI' function"}));
  ASSERT_TRUE(Register("Elmsvane.EditScriptUI", &FakeEditor,
                       {{VarID_string, "ScriptStr"}, {VarID_uint, "Flags"}, {VarID_hvar, "hInfo"}}));
  // A null text reaches the editor as an empty string, not as a missing argument.
  EXPECT_TRUE(Vornfns::EditScript(nullptr, false));
  EXPECT_EQ(g_seen.names, std::vector<std::string>({"ScriptStr", "Flags", "hInfo"}));
  EXPECT_EQ(g_seen.texts[0], "");
  EXPECT_EQ(g_seen.texts[1], "16");
  EXPECT_TRUE(g_seen.infoIsList);
  EXPECT_TRUE(Vornfns::EditScript("/s/a.qta", true));
  EXPECT_EQ(g_seen.texts[0], "/s/a.qta");
  // The second parameter adds 1 to the flags: 16 with false, 16 + 1 = 17 with true.
  EXPECT_EQ(g_seen.texts[1], "17");
  // An editor answer of 0 made EditScript succeed above; 1 makes it return false although the call
  // itself worked.
  g_seen.editorAnswer = 1;
  EXPECT_FALSE(Vornfns::EditScript("/s/a.qta", true)) << "not saved";
}

TEST_F(ScriptRunTest, ScanFindsScriptsInSubfolders) {
  CVarList list;
  EXPECT_FALSE(Vornfns::ScanScriptFolder(&list));
  EXPECT_EQ(reports.Errors(), Msgs({"Vornfns::ScanScriptFolder error:\r\n - cannot get ResDir"}));
  const std::string res = app.Root() + "/res";
  app.Settings().SetAppValueT<std::string>("Paths.Vorn.Resources", res);
  // A missing folder counts as an empty one, whereas a missing resource setting, as above, is an
  // error.
  EXPECT_TRUE(Vornfns::ScanScriptFolder(&list)) << "no Scripts folder yet";
  EXPECT_EQ(list.GetCount(), 0);

  // Items are named after the file without its extension, so a.qta and sub/a.py compete for "a"
  // and only one gets in.
  const std::string a = Write("res/Scripts/a.qta", "");
  Write("res/Scripts/sub/a.py", "");  // the same name: the qta file came first
  const std::string b = Write("res/Scripts/sub/b.py", "");
  const std::string c = Write("res/Scripts/sub/deep/c.qta", "");
  Write("res/Scripts/notes.txt", "");
  const std::string mine = "/elsewhere/b.py";
  // Put in before the scan under the name that sub/b.py would take, with a path outside the
  // folder, to show that the scan does not overwrite it.
  ASSERT_TRUE(list.AddValue(VarID_string, "b", &mine));
  EXPECT_TRUE(Vornfns::ScanScriptFolder(&list));
  // The three are the "b" from before, "a" and "c"; notes.txt is passed over because of its
  // extension.
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(*list.FindData<std::string>("b"), mine) << "an existing item stays";
  EXPECT_EQ(*list.FindData<std::string>("a"), a);
  EXPECT_EQ(*list.FindData<std::string>("c"), c);
  EXPECT_TRUE(Vornfns::ScanScriptFolder(&list));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_FALSE(Vornfns::ScanScriptFolder(nullptr));
}

// The settings tree's scan of the script list: files the list names already,
// by a path relative to the folder or a full one, are not added again.
TEST_F(ScriptRunTest, TheSettingsTreesScanSkipsListedFiles) {
  const std::string folder = app.Root() + "/scan";
  Write("scan/one.qta", "");
  Write("scan/two.py", "");
  const std::string three = Write("scan/x/three.qta", "");
  CVarList files;
  const std::string relative = "one.qta", full = folder + "/two.py";
  // Both items are added without a name, so the scan can recognise them only by the path they
  // hold.
  files.AddValue(VarID_string, nullptr, &relative);
  files.AddValue(VarID_string, nullptr, &full);
  InstallScriptFolderScanner(app.Settings());
  app.Settings().ScanScriptFolder(folder, files);
  // Two listed before plus x/three.qta, the only file not yet named; it is added at the end with
  // its full path.
  ASSERT_EQ(files.GetCount(), 3);
  EXPECT_EQ(files.At(2)->GetName(), "three");
  EXPECT_EQ(*files.At(2)->As<std::string>(), three);
  app.Settings().SetScriptFolderScanner(nullptr);
}

}  // namespace
}  // namespace vorn
