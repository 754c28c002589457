// Files handed to the program by name: the dispatch by extension, the
// document's opening with its save question, the deferred command line,
// the plug-in installation and the texture load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/OpenFile.h"
#include "app/VornApp.h"
#include "core/FileUtils.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

using Calls = std::vector<std::string>;

// The calls the registered stand-ins received, with their "FileName".
Calls g_registryCalls;

// Turns one registry call into text that a test can compare, such as "Quenta.LoadScript args
// FileName=/d/s.qta.txt". Null arguments, or a variable that is not a list, leave the bare name,
// as in "Brisalt.ShowWnd". A list under a name other than "args" shows as "?", a missing file name
// as "-", so the expected text also pins the shape of the arguments.
bool RecordCall(const char* name, CVar* args) {
  std::string call = name;
  if (CVarList* list = args ? args->As<CVarList>() : nullptr) {
    const std::string* file = list->FindData<std::string>("FileName");
    call += std::string(" ") + (args->GetName() == "args" ? "args" : "?") + " FileName=" + (file ? *file : "-");
  }
  g_registryCalls.push_back(call);
  return true;
}
bool QuentaLoadScript(CVar*, CVar* args) { return RecordCall("Quenta.LoadScript", args); }
bool BrisaltLoadGraph(CVar*, CVar* args) { return RecordCall("Brisalt.LoadGraphFile", args); }
bool BrisaltShowWnd(CVar*, CVar* args) { return RecordCall("Brisalt.ShowWnd", args); }

// The project, the formats and every action are stand-ins that record; the
// function registry is the application's, holding the stand-ins above.
class CFakeTarget : public CAppOpenFileTarget {
 public:
  // The defaults describe a running application with an open, unmodified project that has a path,
  // in which each step succeeds. A test changes just the fields its case is about.
  bool hasProject = true;
  bool appInitialised = true;
  bool projectInit = true;
  bool modified = false;
  bool hasPath = true;
  // Shared by SaveAll and SaveGroupAs; the recorded calls tell which of the two was tried.
  bool saveOk = true;
  bool chooseOk = true;
  std::map<std::string, EHFFormat> hfFormats;  // by lower-case extension
  std::vector<std::string> textureFormats;
  Calls calls;

  bool HasProject() override { return hasProject; }
  bool IsAppInitialised() override { return appInitialised; }
  // The lookup is exact: "TER" would come back as kNone here, whereas the application's own lookup
  // finds it.
  EHFFormat GetHeightfieldFormat(const std::string& ext) override {
    auto it = hfFormats.find(ext);
    return it == hfFormats.end() ? EHFFormat::kNone : it->second;
  }
  bool IsTextureFormat(const std::string& ext) override {
    return std::find(textureFormats.begin(), textureFormats.end(), ext) != textureFormats.end();
  }
  bool IsProjectInit() override { return projectInit; }
  bool IsProjectModified() override { return modified; }
  bool HasProjectPath() override { return hasPath; }
  bool SaveAll() override { return Record("SaveAll", saveOk); }
  // The path is filled in even when the chooser reports a cancel. A caller that ignored the result
  // would then show up with a "SaveGroupAs /p/new.proj" in the calls.
  bool ChooseSavePath(std::string& path) override {
    path = "/p/new.proj";
    return Record("ChooseSavePath", chooseOk);
  }
  bool SaveGroupAs(const std::string& path) override { return Record("SaveGroupAs " + path, saveOk); }
  bool FreeGroup() override { return Record("FreeGroup"); }
  bool InitGroup() override { return Record("InitGroup"); }
  void StoreDeferredFile(const std::string& path) override { Record("StoreDeferredFile " + path); }
  bool OpenGroup(const std::string& path) override { return Record("OpenGroup " + path); }
  bool LoadMosaic(const std::string& path) override { return Record("LoadMosaic " + path); }
  bool ApplyPatch(const std::string& path) override { return Record("ApplyPatch " + path); }
  bool InstallPlugin(const std::string& path) override { return Record("InstallPlugin " + path); }
  bool CallFunction(const char* function, const std::string* fileName) override {
    calls.push_back(std::string("call ") + function);
    return CAppOpenFileTarget::CallFunction(function, fileName);
  }
  bool ImportHF(const std::string& path) override { return Record("ImportHF " + path); }
  bool RunImportWizard(const std::string& path) override { return Record("RunImportWizard " + path); }
  bool LoadTexture(const std::string& path) override { return Record("LoadTexture " + path); }

 private:
  // The call is noted whatever its result, so a step that fails is still visible in the sequence.
  bool Record(const std::string& call, bool result = true) {
    calls.push_back(call);
    return result;
  }
};

constexpr EOpenCaller kCmd = EOpenCaller::kCommandLine;
constexpr EOpenCaller kMru = EOpenCaller::kRecentList;

// One row of the table. The lists are compared whole and in order, so an empty list states that
// nothing of that kind happened. A null log only means that the log is not checked.
struct SDispatchCase {
  const char* path;
  EOpenCaller caller;
  std::vector<const char*> registered;  // stand-ins in the registry
  Calls calls;                          // the target's
  Calls registryCalls;                  // the stand-ins'
  Msgs notes;
  const char* log = nullptr;            // a log line that must be written
};

// The extension runs from the first dot of the file name, not the last: "x.patch.txt" gives
// "patch.txt" and is a patch, while "a.b.proj" gives "b.proj" and is refused although it ends like
// a project. Case is ignored for the choice, but the path is passed on as written, as "/d/X.PROJ"
// shows.
TEST_F(AppTest, DispatchByExtensionOneTable) {
  // The note names the file without its folder; the log line for the same refusal keeps the full
  // path, as the row for "/d/x.zzz" shows.
  const std::string notSupported =
      "Vorn cannot load the file 'a.b.proj' from the command line or via drag-and-drop.\r\n\r\nThe file format "
      "'b.proj' is not supported for this action.";
  // The caller matters for the same file: projects, mosaics and heightfields open from both, while
  // a texture, patch or plug-in chosen from the recent list gets the "not a valid project file"
  // note and no action. A mosaic needs the old group freed and a new one set up before it loads.
  const SDispatchCase cases[] = {
      {"/d/X.PROJ", kCmd, {}, {"OpenGroup /d/X.PROJ"}, {}, {}},
      {"/d/X.PROJ", kMru, {}, {"OpenGroup /d/X.PROJ"}, {}, {}},
      {"/d/old.mgf", kCmd, {}, {"OpenGroup /d/old.mgf"}, {}, {}},
      {"a.b.proj", kCmd, {}, {}, {}, {notSupported},
       "CVornApp::ProcessDeferredCmdLine error:\r\n - unrecognised file type 'b.proj' for file 'a.b.proj'"},
      {"a.b.proj", kMru, {}, {}, {}, {"The file 'a.b.proj' is not a valid project file"}},
      {"/d/m.MMF", kCmd, {}, {"FreeGroup", "InitGroup", "LoadMosaic /d/m.MMF"}, {}, {}},
      {"/d/m.mmf", kMru, {}, {"FreeGroup", "InitGroup", "LoadMosaic /d/m.mmf"}, {}, {}},
      {"/d/s.qta", kCmd, {}, {}, {}, {"Quenta plugin not found"}},
      {"/d/s.qta.txt", kCmd, {"Quenta.LoadScript"}, {"call Quenta.LoadScript"},
       {"Quenta.LoadScript args FileName=/d/s.qta.txt"}, {}},
      {"/d/g.brisa", kCmd, {"Brisalt.LoadGraphFile", "Brisalt.ShowWnd"},
       {"call Brisalt.LoadGraphFile", "call Brisalt.ShowWnd"},
       {"Brisalt.LoadGraphFile args FileName=/d/g.brisa", "Brisalt.ShowWnd"}, {}},
      {"/d/g.brisa", kCmd, {"Brisalt.LoadGraphFile"}, {"call Brisalt.LoadGraphFile"},
       {"Brisalt.LoadGraphFile args FileName=/d/g.brisa"}, {}},
      {"/d/g.brisa", kCmd, {}, {}, {}, {"Brisalt plugin not found"}},
      {"/d/w.py", kCmd, {}, {}, {}, {"Olvanne plugin not found"}},
      {"/d/h.ter", kCmd, {}, {"ImportHF /d/h.ter"}, {}, {}},
      {"/d/h.ter", kMru, {}, {"ImportHF /d/h.ter"}, {}, {}},
      {"/d/h.asc", kCmd, {}, {"RunImportWizard /d/h.asc"}, {}, {}},
      {"/d/h.asc", kMru, {}, {"RunImportWizard /d/h.asc"}, {}, {}},
      {"/d/t.png", kCmd, {}, {"LoadTexture /d/t.png"}, {}, {}},
      {"/d/t.png", kMru, {}, {}, {}, {"The file '/d/t.png' is not a valid project file"}},
      {"/d/x.patch.txt", kCmd, {}, {"ApplyPatch /d/x.patch.txt"}, {}, {}},
      {"/d/x.patch.txt", kMru, {}, {}, {}, {"The file '/d/x.patch.txt' is not a valid project file"}},
      {"/d/good.qev", kCmd, {}, {"InstallPlugin /d/good.qev"}, {}, {}},
      {"/d/other.DLL", kCmd, {}, {"InstallPlugin /d/other.DLL"}, {}, {}},
      {"/d/good.qev", kMru, {}, {}, {}, {"The file '/d/good.qev' is not a valid project file"}},
      // Named like a heightfield format's file, these never reach it.
      {"/d/p.def.xml", kCmd, {}, {}, {}, {},
       "CVornApp::ProcessDeferredCmdLine report:\r\n - 'def.xml' files are not opened from the command line"},
      {"/d/p.def.xml", kMru, {}, {}, {}, {}},
      {"/d/p.run", kCmd, {}, {}, {}, {},
       "CVornApp::ProcessDeferredCmdLine report:\r\n - 'run' files are not opened from the command line"},
      {"/d/x.zzz", kCmd, {}, {}, {},
       {"Vorn cannot load the file 'x.zzz' from the command line or via drag-and-drop.\r\n\r\nThe file format 'zzz' "
        "is not supported for this action."},
       "CVornApp::ProcessDeferredCmdLine error:\r\n - unrecognised file type 'zzz' for file '/d/x.zzz'"},
  };
  const std::map<std::string, QevFuncProc> standIns = {{"Quenta.LoadScript", &QuentaLoadScript},
                                                      {"Brisalt.LoadGraphFile", &BrisaltLoadGraph},
                                                      {"Brisalt.ShowWnd", &BrisaltShowWnd}};
  for (const SDispatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.caller == kCmd ? " (command line)" : " (recent list)"));
    // A new application for each row, because functions registered for one row must not answer in
    // the next: the "/d/g.brisa" row that expects "Brisalt plugin not found" comes after two rows
    // that register Brisalt functions.
    CAppFixture fx;
    for (const char* name : c.registered)
      ASSERT_NE(CQevRegistry::LoadQevFuncLocal(standIns.at(name), name, VarID_bool, nullptr), nullptr);
    // This list is global and outlives the fixture, so it has to be emptied by hand.
    g_registryCalls.clear();
    CFakeTarget target;
    // "proj" and "def.xml" are offered as heightfield formats and "run" as a texture format on
    // purpose. The table still expects their fixed handling, which proves that the built-in
    // extensions are decided before the format lists are asked.
    target.hfFormats = {{"ter", EHFFormat::kNative}, {"asc", EHFFormat::kOther}, {"def.xml", EHFFormat::kNative},
                        {"proj", EHFFormat::kNative}};
    target.textureFormats = {"png", "run"};
    CReportRecorder rec;
    DispatchOpenFile(c.path, c.caller, target);
    EXPECT_EQ(target.calls, c.calls);
    EXPECT_EQ(g_registryCalls, c.registryCalls);
    EXPECT_EQ(rec.Notes(), c.notes);
    if (c.log) {
      EXPECT_TRUE(rec.HasLog(c.log));
    }
    // A refusal is a note and a log line; it must not appear among the errors as well.
    EXPECT_TRUE(rec.Errors().empty());
  }
}

// The unknown extension would normally bring a note, so silence here shows that the missing
// project ends the dispatch before the extension is judged.
TEST_F(AppTest, WithoutAProjectNothingHappens) {
  CFakeTarget target;
  target.hasProject = false;
  CReportRecorder rec;
  for (EOpenCaller caller : {kCmd, kMru}) EXPECT_FALSE(DispatchOpenFile("/d/x.zzz", caller, target));
  OnOpenDocumentFile("/d/a.proj", target);
  EXPECT_TRUE(target.calls.empty());
  EXPECT_TRUE(rec.Notes().empty());
}

// A recent project chosen while the open one is modified.
TEST_F(AppTest, OpeningOverAModifiedProjectAsksToSave) {
  // The order of the calls is the point: saving comes before FreeGroup, and a cancelled or failed
  // save ends the sequence there, so the open project is not dropped with its changes unsaved.
  struct SCase {
    const char* name;
    int answer;
    bool hasPath, chooseOk, saveOk;
    Calls calls;
  } cases[] = {
      {"Cancel leaves everything", IDCANCEL, true, true, true, {}},
      {"No discards and opens", IDNO, true, true, true, {"FreeGroup", "OpenGroup /d/b.proj"}},
      {"Yes saves and opens", IDYES, true, true, true, {"SaveAll", "FreeGroup", "OpenGroup /d/b.proj"}},
      {"Yes with a failing save keeps the project", IDYES, true, true, false, {"SaveAll"}},
      {"Yes untitled saves as", IDYES, false, true, true,
       {"ChooseSavePath", "SaveGroupAs /p/new.proj", "FreeGroup", "OpenGroup /d/b.proj"}},
      {"Yes untitled, chooser cancelled", IDYES, false, false, true, {"ChooseSavePath"}},
      {"Yes untitled, failing save as", IDYES, false, true, false, {"ChooseSavePath", "SaveGroupAs /p/new.proj"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeTarget target;
    target.modified = true;
    target.hasPath = c.hasPath;
    target.chooseOk = c.chooseOk;
    target.saveOk = c.saveOk;
    CReportRecorder rec;
    // Queued beforehand because the question is asked and answered inside OnOpenDocumentFile.
    rec.QueueAnswer(c.answer);
    OnOpenDocumentFile("/d/b.proj", target);
    // One question in each case: a failed save or a cancelled chooser does not ask again.
    EXPECT_EQ(rec.Queries(), Msgs({"Save changes?"}));
    EXPECT_EQ(target.calls, c.calls);
  }
  // Unmodified: no question; during start-up the path only waits.
  CFakeTarget quiet;
  // Serves both calls below, so the empty lists at the end speak for the quiet and the early
  // target together.
  CReportRecorder rec;
  OnOpenDocumentFile("/d/b.proj", quiet);
  EXPECT_EQ(quiet.calls, Calls({"FreeGroup", "OpenGroup /d/b.proj"}));
  CFakeTarget early;
  // With the application not yet initialised the path is stored without a look at its extension:
  // "zzz" is unsupported, yet no note appears, and the group is not freed.
  early.appInitialised = false;
  early.projectInit = false;
  OnOpenDocumentFile("/d/b.zzz", early);
  EXPECT_EQ(early.calls, Calls({"StoreDeferredFile /d/b.zzz"}));
  EXPECT_TRUE(rec.Queries().empty());
  EXPECT_TRUE(rec.Notes().empty());
}

// The window program's start-up, without windows: the shell stands in for
// the document, which opens the file named on the command line.
class CCommandLineUi : public CHeadlessAppUi {
 public:
  // Hands out a pointer to itself, so the object must be created before the application that uses
  // it and destroyed after it.
  explicit CCommandLineUi(std::string file) : m_file(std::move(file)) { InstallAppUi(this); }
  ~CCommandLineUi() override { InstallAppUi(nullptr); }
  // Claims a main window, a view and a document, although none is created here.
  bool HasMainWindow() const override { return true; }
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
  // Uses the application's real target, so the path really goes into the settings. The snapshot
  // must be taken at this moment: by the time InitInstance returns, the second stage has already
  // dealt with the file.
  bool ProcessCommandLine() override {
    CAppOpenFileTarget target;
    OnOpenDocumentFile(m_file, target);
    CVornApp* app = GetVornApp();
    storedAtStartUp = app->Settings().GetAppValueOr<std::string>("CmdLineFile", "");
    // Zero means that a recorder was listening and heard nothing; -1 means that there was no
    // recorder or that this method never ran.
    notesAtStartUp = recorder ? static_cast<int>(recorder->Notes().size()) : -1;
    return true;
  }
  // Not owned. It is set after construction because the recorder is created later than this
  // object.
  CReportRecorder* recorder = nullptr;
  std::string storedAtStartUp;
  int notesAtStartUp = -1;

 private:
  std::string m_file;
};

// An unsupported file makes a good probe: handling it leaves exactly one refusal note and one log
// line to count, and the file need not exist.
TEST(DeferredCommandLine, StoredUntilTheSecondStageOpenedOnceNeverSaved) {
  // Declared before the fixture, so it is installed when the application is created and still
  // there when the application is destroyed.
  CCommandLineUi ui("/nowhere/x.zzz");
  CAppFixture fx(false);
  CReportRecorder rec;
  ui.recorder = &rec;
  ASSERT_TRUE(fx.App().InitInstance(true));
  EXPECT_EQ(ui.storedAtStartUp, "/nowhere/x.zzz");
  // The refusal had not been shown when the path was stored, so the note counted below comes from
  // the second stage.
  EXPECT_EQ(ui.notesAtStartUp, 0);
  const std::string refusal =
      "Vorn cannot load the file 'x.zzz' from the command line or via drag-and-drop.\r\n\r\nThe file format 'zzz' is "
      "not supported for this action.";
  EXPECT_EQ(rec.CountNotes(refusal), 1);
  const std::string log = fx.ReadLog();
  const size_t processing = log.find("Processing command line: [/nowhere/x.zzz]");
  EXPECT_NE(processing, std::string::npos);
  // The search resumes one character after the first hit, so a second line would be found. If the
  // first search failed, npos + 1 wraps to 0 and the whole log is searched.
  EXPECT_EQ(log.find("Processing command line: [", processing + 1), std::string::npos);
  // The second stage runs once.
  EXPECT_TRUE(fx.App().InitPart2());
  EXPECT_EQ(rec.CountNotes(refusal), 1);
  // Comes before the scan so that files written on exit are searched too.
  fx.App().ExitInstance();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fx.Root())) {
    // The log is not a settings file; counting it would let the check on the number of files pass
    // with no settings written.
    if (!entry.is_regular_file() || entry.path().filename() == "log.txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ++files;
    EXPECT_EQ(text.str().find("CmdLineFile"), std::string::npos) << entry.path();
  }
  // Without this the loop would prove nothing if it found no file to read.
  EXPECT_GT(files, 0) << "the settings files were written";
}

// Records the restart the installation asks for.
class CRestartUi : public CHeadlessAppUi {
 public:
  CRestartUi() { InstallAppUi(this); }
  ~CRestartUi() override { InstallAppUi(nullptr); }
  // Reports success without restarting anything, so the test carries on and can look at what was
  // asked for.
  bool ForceRestart(const std::string& fileName) override {
    restarts.push_back(fileName);
    return true;
  }
  std::vector<std::string> restarts;
};

// Runs each test in an application that has completed its start-up. The members are declared in
// the order they depend on each other: m_ui is installed before SetUp creates the application.
class PluginInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CAppFixture>(false);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use App()
    // without checking it.
    ASSERT_TRUE(m_fx->App().InitInstance(true));
  }
  // Destroys the application while m_ui is still installed.
  void TearDown() override { m_fx.reset(); }
  CVornApp& App() { return m_fx->App(); }
  std::string ExtensionsIni() { return App().Settings().GetUserSettingsDir() + "/extensions.ini.xml"; }
  CRestartUi m_ui;
  std::unique_ptr<CAppFixture> m_fx;
};

// The check on the name comes before the question, so the user is told that the plug-in is there
// and is not asked anything.
TEST_F(PluginInstallTest, AListedNameIsNotInstalledAgain) {
  // The copy has a name of its own, which is the one the note must show: "good.qev", not the
  // fixture's "LoaderGood".
  const std::string copy = m_fx->Root() + "/good.qev";
  std::filesystem::copy_file(CLoaderHost::FixturePath("LoaderGood"), copy);
  ASSERT_TRUE(App().GetExtManager().AddDll(copy.c_str()));
  CReportRecorder rec;
  EXPECT_FALSE(InstallPluginFile(copy));
  EXPECT_EQ(rec.Notes(), Msgs({"The plugin 'good.qev' is already installed."}));
  EXPECT_TRUE(rec.Queries().empty());
}

TEST_F(PluginInstallTest, NoAndTheDefaultInstallNothing) {
  const std::string path = CLoaderHost::FixturePath("LoaderGood");
  // Zero is not a real answer but the mark for queueing none.
  for (int answer : {static_cast<int>(IDNO), 0}) {
    CReportRecorder rec;
    if (answer) rec.QueueAnswer(answer);  // else nobody answers: the default stands
    EXPECT_FALSE(InstallPluginFile(path));
    EXPECT_EQ(rec.Queries(), Msgs({"Would you like to install the plugin '" + path + "'?"}));
    // MB_DEFBUTTON2 makes No the default of a Yes/No box, which is why an unanswered question
    // installs nothing.
    EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>({MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2}));
    EXPECT_FALSE(App().GetExtManager().DllExists("LoaderGood"));
    EXPECT_TRUE(rec.Notes().empty());
  }
}

// Success is one note and a listed plug-in; the program goes on without a restart.
TEST_F(PluginInstallTest, YesLoadsTheGoodFixture) {
  CReportRecorder rec;
  rec.QueueAnswer(IDYES);
  EXPECT_TRUE(InstallPluginFile(CLoaderHost::FixturePath("LoaderGood")));
  EXPECT_EQ(rec.Notes(), Msgs({"Plugin loaded OK."}));
  EXPECT_TRUE(App().GetExtManager().DllExists("LoaderGood"));
  EXPECT_TRUE(m_ui.restarts.empty());
}

TEST_F(PluginInstallTest, AFixtureWhoseInitFailsIsRemovedAndTheProgramRestarts) {
  // Removed first so that finding it again below proves that the failed installation wrote the
  // list anew, and the check of its text does not read an old copy.
  std::filesystem::remove(ExtensionsIni());
  CReportRecorder rec;
  rec.QueueAnswer(IDYES);
  EXPECT_FALSE(InstallPluginFile(CLoaderHost::FixturePath("LoaderInitFalse")));
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(rec.Notes().empty());
  // Only the last note is fixed; others may come before it.
  EXPECT_EQ(rec.Notes().back(), "Plugin installation failed. Vorn will now restart.");
  EXPECT_EQ(rec.NoteStyles().back(), static_cast<unsigned>(MB_ICONERROR));
  EXPECT_FALSE(App().GetExtManager().DllExists("LoaderInitFalse"));
  ASSERT_TRUE(FileExists(ExtensionsIni()));
  std::ifstream in(ExtensionsIni());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("LoaderInitFalse"), std::string::npos);
  EXPECT_EQ(m_ui.restarts, std::vector<std::string>({""}));
  EXPECT_TRUE(App().IsRestartRequested());
}

// The application's lookups read the project maps' format lists.
TEST_F(AppTest, FormatLookupsOfTheApplication) {
  ASSERT_TRUE(App().InitProjectObject());
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  // The flags decide the result: "ter" with FFF_ALL is looked up as kNative, "asc" with only
  // FFF_MAPLOAD as kOther.
  ASSERT_NE(fmt.AddFormat("HF", MAPTYPE_HF, "ter", FFF_ALL), nullptr);
  ASSERT_NE(fmt.AddFormat("HF", MAPTYPE_HF, "asc", FFF_MAPLOAD), nullptr);
  ASSERT_NE(fmt.AddFormat("TX", MAPTYPE_RGB, "tfx"), nullptr);
  CAppOpenFileTarget target;
  EXPECT_EQ(target.GetHeightfieldFormat("TER"), EHFFormat::kNative);
  EXPECT_EQ(target.GetHeightfieldFormat("asc"), EHFFormat::kOther);
  // The format exists but belongs to the TX map, so it does not count for heightfields; "ter" is
  // the reverse case below.
  EXPECT_EQ(target.GetHeightfieldFormat("tfx"), EHFFormat::kNone);
  EXPECT_TRUE(target.IsTextureFormat("tfx"));
  EXPECT_FALSE(target.IsTextureFormat("ter"));
  // The fake leaves IsRegistered to the base class, so its answer follows the application's
  // registry and changes once the function is loaded.
  CFakeTarget fake;
  EXPECT_FALSE(fake.IsRegistered("Quenta.LoadScript"));
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&QuentaLoadScript, "Quenta.LoadScript", VarID_bool, nullptr), nullptr);
  EXPECT_TRUE(fake.IsRegistered("Quenta.LoadScript"));
}

// A texture file through the in-process format.
TEST_F(AppTest, TextureFileStartsAProjectAndAFailedLoadKeepsTheOldPixels) {
  ASSERT_TRUE(App().InitProjectObject());
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  ASSERT_NE(fmt.AddFormat("TX", MAPTYPE_RGB, "tfx"), nullptr);
  CMapWrap source;
  // Width and height differ, so the size checks at the end would notice a swap.
  ASSERT_TRUE(source.InitMap(4, 3, MAPTYPE_RGB, 1.0f, false));
  const std::string good = Fixture().Root() + "/good.tfx";
  ASSERT_TRUE(CTestFormatProvider::WriteMapFile(good, source));
  const std::string corrupt = Fixture().Root() + "/corrupt.tfx";
  // The extension is one the format handles, so the failure comes from the content. The temporary
  // stream closes at the end of the statement, before the file is loaded.
  std::ofstream(corrupt) << "not a map";

  CMapGroup* group = GetMapGroup();
  // InitProjectObject provides the group but does not start a project; LoadTextureFile has to do
  // that.
  ASSERT_FALSE(group->IsProjectInit());
  CReportRecorder rec;
  ASSERT_TRUE(LoadTextureFile(good));
  EXPECT_TRUE(group->IsProjectInit());
  CMapWrap* tx = nullptr;
  ASSERT_TRUE(GetMap("TX", &tx));
  EXPECT_TRUE(tx->IsInit());
  EXPECT_EQ(tx->GetWidth(), 4);
  EXPECT_TRUE(GetMapFlag("TX", MAPFLAG_IsReady));

  // Drops what the good load reported, so the error found next belongs to the corrupt file.
  rec.Clear();
  EXPECT_FALSE(LoadTextureFile(corrupt));
  EXPECT_TRUE(rec.HasError("CVornApp::ProcessDeferredCmdLine error:\r\n - load failed for texture map"));
  // tx was fetched before the failed load and is used again here, so the load must keep the same
  // map object as well as its pixels.
  ASSERT_TRUE(tx->IsInit()) << "the old pixels stay";
  EXPECT_EQ(tx->GetWidth(), 4);
  EXPECT_EQ(tx->GetHeight(), 3);
}

}  // namespace
}  // namespace vorn
