// The settings files: three-folder lookup, first run from a fixture defaults
// folder, loading and saving again, unreadable files set aside, MRU, presets,
// extensions, formats and scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/SettingsTestUtil.h"
#include "app/VornApp.h"
#include "core/FileSelector.h"
#include "core/VarList.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the "\r\n" line ends, so comparisons are byte for byte. A file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the parent folders as needed and replaces an existing file. Tests use it to plant files in
// folders that the application has not created yet.
void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, or the loop would not end.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Settings files must begin with this declaration; without it a file counts as unreadable, as the
// "no declaration" case below shows.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Gives each test an application on its own folder tree: a program folder with a writable copy of
// the default settings, a user folder, a log folder and a temporary root. No settings are loaded
// yet after SetUp; a test calls LoadPathsIni first, because the other loaders and the savers
// depend on the paths it sets up.
class SettingsFilesTest : public ::testing::Test {
 protected:
  // HOME must be set and should be a scratch folder, since HOME/Vorn is deleted before and after
  // each test. The counter gives every test in the process its own root, and the removal clears
  // what an earlier, aborted run left there. The folders must be filled in before Start, which
  // hands them to the application.
  void SetUp() override {
    static int count = 0;
    home = std::getenv("HOME");
    root = home + "/settings" + std::to_string(++count);
    fs::remove_all(root);
    fs::remove_all(home + "/Vorn");
    folders.programDir = root + "/program";
    folders.userDir = root + "/data/Quillworks/Vorn/2.9.2.10";
    folders.logDir = folders.userDir + "/logs";
    folders.tempRoot = root + "/temp";
    fs::create_directories(folders.programDir);
    fs::copy(std::string(VORN_TEST_DATA) + "/settings/defaults", folders.programDir, fs::copy_options::recursive);
    Start();
  }
  // The application goes first, so that it is no longer at work in the folders when they are
  // deleted.
  void TearDown() override {
    app.reset();
    fs::remove_all(root);
    fs::remove_all(home + "/Vorn");
  }
  // Also serves as a restart within a test. The old application is destroyed before the new one is
  // built; assigning alone would build the new one while the old one still lives.
  void Start() {
    app.reset();
    app = std::make_unique<CVornApp>(folders);
    ASSERT_TRUE(app->InitInstance());
  }
  // The error reports waiting in the event log. They add up, so a test that checks the exact text
  // or a count calls Clear() first.
  std::string Reported() { return app->Log().GetEventLog().GetPending(); }
  // The log file of the current run, with "\n" line ends where the event log has "\r\n"; expected
  // texts differ accordingly.
  std::string Log() { return ReadFile(folders.logDir + "/log.txt"); }
  std::string UserSettings() { return folders.userDir + "/Settings"; }
  std::string Defaults() { return folders.programDir + "/Settings (default)"; }
  // Lies beside the version's own folder, not inside it. Of the files checked here only
  // local.ini.xml is kept in it.
  std::string Shared() { return root + "/data/Quillworks/Vorn/All versions/Settings"; }
  std::string Resources() { return home + "/Vorn/Resources/2.9.2.10"; }
  // The expected files hold placeholders for the folders that differ from run to run. They are
  // filled in before the comparison, so the saved files can be compared whole.
  std::string Expected(const std::string& name) {
    std::string text = ReadFile(std::string(VORN_TEST_DATA) + "/settings/expected/" + name);
    text = ReplaceAll(text, "@HOME@", home);
    text = ReplaceAll(text, "@USER@", folders.userDir);
    text = ReplaceAll(text, "@PROGRAM@", folders.programDir);
    return ReplaceAll(text, "@TEMP@", folders.tempRoot);
  }
  // The type must be named to match the stored one, for example int32_t for an <int> item; def is
  // what a missing item gives, so choose one that differs from the expected value.
  template <class T>
  T Value(const char* path, T def) {
    return app->Settings().GetAppValueOr<T>(path, def);
  }

  std::string home, root;
  SVornAppFolders folders;
  std::unique_ptr<CVornApp> app;
};

TEST_F(SettingsFilesTest, FirstRunLoadsTheDefaultsAndSavesTheExpectedFiles) {
  // Paths come before everything else: this step finds the resources folder missing and copies the
  // shipped resources, from which LoadSettings then reads.
  ASSERT_TRUE(app->LoadPathsIni());
  ASSERT_TRUE(app->LoadSettings());
  EXPECT_EQ(Reported(), "");
  // The shipped resources arrived.
  EXPECT_TRUE(fs::exists(Resources() + "/Climates/readme.txt"));
  EXPECT_TRUE(fs::exists(Resources() + "/Scripts/hello.qta"));
  EXPECT_NE(Log().find("CVornApp::LoadPathsIni notification:\n - Copying resources from '" + folders.programDir +
                       "/Resources (default)/*' to '" + Resources() + "'"),
            std::string::npos);
  // What the loaders put into the tree.
  EXPECT_TRUE(app->AppVarExists("Extensions.DllInfo.Quenta"));
  EXPECT_TRUE(app->AppVarExists("Formats.Project maps.Heightfield"));
  EXPECT_EQ(Value<int32_t>("Display.Windows.Dialogs.96DPI.MapSel.cx", 0), 400);
  EXPECT_EQ(Value<std::string>("Strings.de.Hello", ""), "Hallo");
  EXPECT_TRUE(app->AppVarExists("Presets.Wizards.Fractal"));  // the older presets form
  EXPECT_EQ(Value<int32_t>("Local.File.MaxMRU", 0), 10);
  // The recent file of that name no longer exists on disk, so loading dropped it.
  EXPECT_FALSE(app->AppVarExists("MRU.gone"));
  {
    // The list pointer leads into the settings tree, so the lock is held for as long as it is
    // used.
    std::lock_guard<std::recursive_mutex> lock(app->Settings().GetLock());
    const CVarList* files = app->AppVarList.FindData<CVarList>("Fennmark.mem.shared.scripts.files");
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->GetCount(), 1);
    // In memory a script is held with its full path; the saved list has only the name relative to
    // the Scripts folder.
    EXPECT_EQ(*files->At(0)->As<std::string>(), Resources() + "/Scripts/hello.qta");
  }
  EXPECT_NE(Log().find("script '" + Resources() + "/Scripts/missing.qta' not found; removing from list"),
            std::string::npos);
  std::string temp;
  EXPECT_TRUE(app->GetPathSetting("Vorn.TempDir", temp));
  EXPECT_EQ(temp, folders.tempRoot);

  ASSERT_TRUE(app->SaveSettings());
  EXPECT_EQ(Reported(), "");
  for (const char* name :
       {"paths.ini.xml", "MRU.ini.xml", "presets.ini.xml", "windows.ini.xml", "strings.ini.xml", "overlays.ini.xml"})
    EXPECT_EQ(ReadFile(UserSettings() + "/" + name), Expected(std::string("Settings/") + name)) << name;
  // Checked apart from the others because it goes to the shared folder.
  EXPECT_EQ(ReadFile(Shared() + "/local.ini.xml"), Expected("Shared/local.ini.xml"));
  int files = 0;
  for (const auto& e : fs::directory_iterator(UserSettings())) files += e.is_regular_file() ? 1 : 0;
  // Exactly the six files named above, so a file that is saved without need is noticed too.
  EXPECT_EQ(files, 6);  // formats are saved when they change, not at shutdown
  // The shipped defaults are untouched.
  EXPECT_EQ(ReadFile(Defaults() + "/strings.ini.xml"),
            ReadFile(std::string(VORN_TEST_DATA) + "/settings/defaults/Settings (default)/strings.ini.xml"));

  // A second run reads the user's files and copies no resources.
  fs::remove(Resources() + "/Scripts/hello.qta");
  // hello.qta was deleted just before this restart. If it came back, the second run would have
  // copied the resources again.
  Start();
  ASSERT_TRUE(app->LoadPathsIni());
  ASSERT_TRUE(app->LoadSettings());
  EXPECT_FALSE(fs::exists(Resources() + "/Scripts/hello.qta"));
  EXPECT_EQ(Log().find("Copying resources"), std::string::npos);
  EXPECT_TRUE(app->AppVarExists("Presets.Wizards.Fractal"));
  // The older presets form was saved in the current form. Reading it back must not wrap the list a
  // second time.
  EXPECT_FALSE(app->AppVarExists("Presets.Wizards.Wizards"));
}

// Unreadable user files: reported, kept beside as ".bad", and the next
// folder's file (here the shipped default) is read instead.
TEST_F(SettingsFilesTest, UnreadableUserFileIsSetAsideAndTheDefaultsServe) {
  // Three ways to be unreadable: no XML at all, XML that breaks off in the middle of a tag, and a
  // complete list without the declaration.
  struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not XML", "this is no settings file\r\n"},
      {"truncated", kDecl + "<varlist name=\"Strings\">\r\n\t<varlist name=\"en-au\">\r\n\t\t<string name=\"Hel"},
      {"no declaration", "<varlist name=\"Strings\"></varlist>\r\n"},
  };
  ASSERT_TRUE(app->LoadPathsIni());
  for (const auto& c : cases) {
    // Removed so that the value checked below can come only from this round's load.
    app->Settings().DeleteAppVar("Strings");
    app->Log().GetEventLog().Clear();
    const std::string user = UserSettings() + "/strings.ini.xml";
    WriteFile(user, c.text);
    // True although an error is reported: the bad file is set aside and the shipped default is
    // then read successfully.
    EXPECT_TRUE(app->LoadStringsIni()) << c.what;
    EXPECT_NE(Reported().find("CVornApp::LoadStringsIni error:\r\n - could not load strings.ini.xml"),
              std::string::npos)
        << c.what;
    EXPECT_FALSE(fs::exists(user)) << c.what;
    // Holds in every round, because the newest set-aside file takes the plain ".bad" name and the
    // earlier ones move on to numbered names.
    EXPECT_EQ(ReadFile(user + ".bad"), c.text) << c.what;
    EXPECT_NE(Log().find("unreadable settings file '" + user + "' kept as '" + user + ".bad'"), std::string::npos);
    EXPECT_EQ(Value<std::string>("Strings.en-au.Hello", ""), "Hello") << c.what;
    // Saving writes a new file and leaves the bad one alone.
    EXPECT_TRUE(app->SaveStringsIni());
    EXPECT_TRUE(fs::exists(user));
    EXPECT_EQ(ReadFile(user + ".bad"), c.text);
  }
}

// Valid XML of the wrong shape is set aside like an unreadable file, so the
// save at shutdown does not write over it.
TEST_F(SettingsFilesTest, UserFileOfTheWrongShapeIsSetAside) {
  // Each row names a file, its folder, its loader and the start of the expected report. The
  // lambdas capture the fixture, so they use whatever application is current when they are called.
  struct {
    const char* file;
    std::string folder;
    std::function<bool()> load;
    const char* error;
  } cases[] = {
      {"local.ini.xml", Shared(), [&] { return app->LoadLocalIni(); },
       "CVornApp::LoadLocalIni error:\r\n - could not load 'Local' list from local.ini.xml"},
      {"strings.ini.xml", UserSettings(), [&] { return app->LoadStringsIni(); },
       "CVornApp::LoadStringsIni error:\r\n - could not load strings.ini.xml"},
      {"presets.ini.xml", UserSettings(), [&] { return app->LoadPresetsIni(); },
       "CVornApp::LoadPresetsIni error:\r\n - could not load presets.ini.xml"},
      {"MRU.ini.xml", UserSettings(), [&] { return app->LoadMruIni(); },
       "CVornApp::LoadMruIni error:\r\n - could not load MRU.ini.xml"},
  };
  ASSERT_TRUE(app->LoadPathsIni());
  // Well-formed, with the declaration, but the outer list has a name that none of the four loaders
  // expects.
  const std::string wrong = kDecl + "<varlist name=\"Lokal\">\r\n\t<int name=\"Zoom\">3</int>\r\n</varlist>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = c.folder + "/" + c.file;
    WriteFile(path, wrong);
    app->Log().GetEventLog().Clear();
    // The result is not checked, as it depends on whether another file can serve: strings have a
    // shipped default and give true, while a bad local file gives false.
    c.load();
    EXPECT_NE(Reported().find(c.error), std::string::npos) << Reported();
    EXPECT_EQ(ReadFile(path + ".bad"), wrong);
    // The list must not have slipped into the tree under its own name either.
    EXPECT_FALSE(app->AppVarExists("Lokal"));
  }
  // Gives the Local list a value, so that the save has something to write to local.ini.xml.
  int32_t max = 4;
  app->SetAppValue("Local.File.MaxMRU", VarID_int, &max);
  EXPECT_TRUE(app->SaveSettings());  // as at shutdown
  // Looked at again after the save: new files may stand beside the copies, but the copies keep
  // their text.
  for (const auto& c : cases) EXPECT_EQ(ReadFile(c.folder + "/" + c.file + ".bad"), wrong) << c.file;
}

// A second unreadable file does not replace the first set-aside copy: the
// newest is "<file>.bad", older ones ".bad.1", ".bad.2" ...
TEST_F(SettingsFilesTest, SetAsideCopiesAreKept) {
  ASSERT_TRUE(app->LoadPathsIni());
  const std::string user = UserSettings() + "/overlays.ini.xml";
  const std::string texts[] = {"first", "second", "third"};
  // Traced through: after "first" there is .bad; "second" moves it to .bad.1; "third" moves that
  // to .bad.2, moves "second" to .bad.1 and becomes .bad itself.
  for (const std::string& text : texts) {
    WriteFile(user, text);
    app->LoadOverlaysIni();
    EXPECT_NE(Log().find("unreadable settings file '" + user + "' kept as '" + user + ".bad'"), std::string::npos);
  }
  // Nothing was saved in between, so the original name stays free.
  EXPECT_FALSE(fs::exists(user));
  EXPECT_EQ(ReadFile(user + ".bad"), "third");
  EXPECT_EQ(ReadFile(user + ".bad.1"), "second");
  EXPECT_EQ(ReadFile(user + ".bad.2"), "first");
  EXPECT_FALSE(fs::exists(user + ".bad.3"));
}

// The default is the last folder in the lookup, so nothing is left to fall back on and the load
// returns false. Unlike a user file, the shipped one is neither renamed nor copied, and the error
// is reported once.
TEST_F(SettingsFilesTest, UnreadableDefaultIsReportedAndNeverTouched) {
  ASSERT_TRUE(app->LoadPathsIni());
  const std::string def = Defaults() + "/overlays.ini.xml";
  WriteFile(def, "garbage");
  app->Log().GetEventLog().Clear();
  EXPECT_FALSE(app->LoadOverlaysIni());
  EXPECT_EQ(CountOf(Reported(), "CVornApp::LoadOverlaysIni error:\r\n - could not load overlays.ini.xml\r\n"), 1u);
  EXPECT_EQ(ReadFile(def), "garbage");
  EXPECT_FALSE(fs::exists(def + ".bad"));
  EXPECT_FALSE(app->AppVarExists("Overlays"));
}

TEST_F(SettingsFilesTest, BadLocalFileIsSetAside) {
  // The outer list is never closed, so the file cannot be parsed.
  WriteFile(Shared() + "/local.ini.xml", kDecl + "<varlist name=\"Local\">\r\n");
  ASSERT_TRUE(app->LoadPathsIni());
  app->Log().GetEventLog().Clear();
  // False, unlike the strings loader above: no other file takes the place of the bad one.
  EXPECT_FALSE(app->LoadLocalIni());
  EXPECT_EQ(CountOf(Reported(), "CVornApp::LoadLocalIni error:\r\n - could not load local.ini.xml"), 1u);
  EXPECT_TRUE(fs::exists(Shared() + "/local.ini.xml.bad"));
  int32_t max = 4;
  app->SetAppValue("Local.File.MaxMRU", VarID_int, &max);
  EXPECT_TRUE(app->SaveLocalIni());
  // A new application has only the files to go by, so the 4 it finds proves that the save after
  // the failure wrote a readable file.
  Start();
  app->LoadPathsIni();
  EXPECT_TRUE(app->LoadLocalIni());
  EXPECT_EQ(Value<int32_t>("Local.File.MaxMRU", 0), 4);
}

// A save that fails part-way keeps the old file whole and leaves no
// temporary file behind.
TEST_F(SettingsFilesTest, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(app->LoadPathsIni());
  ASSERT_TRUE(app->LoadOverlaysIni());
  // Puts a good file in the user's folder, the "old file" that the failing save must leave alone.
  ASSERT_TRUE(app->SaveOverlaysIni());
  const std::string file = UserSettings() + "/overlays.ini.xml";
  const std::string before = ReadFile(file);
  // Needed because ReadFile gives an empty string for a missing file; two empty strings would make
  // the later comparison pass.
  ASSERT_FALSE(before.empty());
  // A standard font has no XML form: the writer stops at it.
  bool off = false;
  app->SetAppValue("Display.Windows.Common.Fonts.StdFont.UseSystemFont", VarID_bool, &off);
  // Makes the font item as a side effect. This works only with UseSystemFont off, as otherwise no
  // font is made.
  ASSERT_NE(app->GetStdFont(), nullptr);
  {
    // Both pointers lead into the tree and are valid only while nothing changes it. The block ends
    // before the save, which releases the lock.
    CSettingsTree::CLock lock(app->Settings());
    CVar* font = app->AppVarList.Find("Display.FontHandles.StdFont");
    ASSERT_NE(font, nullptr);
    CVarList* overlays = app->AppVarList.FindData<CVarList>("Overlays");
    ASSERT_NE(overlays, nullptr);
    ASSERT_TRUE(overlays->AddData(VarID_font, "Broken", font->GetDataPtr()));
  }
  app->Log().GetEventLog().Clear();
  EXPECT_FALSE(app->SaveOverlaysIni());
  EXPECT_NE(Reported().find("Vornxml_WriteVar error"), std::string::npos);
  EXPECT_EQ(ReadFile(file), before);
  // Counts every name that begins with "overlays", so a temporary file or a ".bad" copy beside the
  // real one would make it more than 1.
  int files = 0;
  for (const auto& e : fs::directory_iterator(UserSettings()))
    files += e.path().filename().string().find("overlays") == 0;
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsFilesTest, MissingFilesReportTheDefaultsPath) {
  ASSERT_TRUE(app->LoadPathsIni());
  for (const char* f : {"windows.ini.xml", "extensions.ini.xml", "MRU.ini.xml", "presets.ini.xml", "scripts.ini.xml"})
    fs::remove(Defaults() + "/" + f);
  app->Log().GetEventLog().Clear();
  // The windows and extensions files are required, so their absence is an error. The other three
  // are optional: their loaders return true and report nothing, which the exact comparison below
  // confirms.
  EXPECT_FALSE(app->LoadWindowsIni());
  EXPECT_FALSE(app->LoadExtensionsIni());
  EXPECT_TRUE(app->LoadMruIni());      // nothing to do
  EXPECT_TRUE(app->LoadPresetsIni());  // nothing to do
  EXPECT_TRUE(app->LoadScriptsIni());  // nothing to do
  // The path in the report is the defaults folder's, the last place looked in.
  EXPECT_EQ(Reported(), "CVornApp::LoadWindowsIni error:\r\n - file not found at '" + Defaults() +
                            "/windows.ini.xml'\r\n\r\n" +
                            "CVornApp::LoadExtensionsIni error:\r\n - file not found at '" + Defaults() +
                            "/extensions.ini.xml'\r\n\r\n");
}

// The order is the IniDir setting, then the user's settings folder, then the shipped defaults.
// Each step plants the file in a folder of higher rank, so the answer must change every time.
TEST_F(SettingsFilesTest, ThreeFolderLookupOrder) {
  const std::string iniDir = root + "/ini";
  CDirSelector ds;
  ds.Path = iniDir;
  ASSERT_TRUE(app->SetAppValue("Paths.Vorn.IniDir", VarID_dirsel, &ds));
  std::string path;
  EXPECT_TRUE(app->Settings().FindSettingsFile(iniDir, "strings.ini.xml", path));
  EXPECT_EQ(path, Defaults() + "/strings.ini.xml");
  WriteFile(UserSettings() + "/strings.ini.xml", "x");
  EXPECT_TRUE(app->Settings().FindSettingsFile(iniDir, "strings.ini.xml", path));
  EXPECT_EQ(path, UserSettings() + "/strings.ini.xml");
  WriteFile(iniDir + "/strings.ini.xml", "x");
  EXPECT_TRUE(app->Settings().FindSettingsFile(iniDir, "strings.ini.xml", path));
  EXPECT_EQ(path, iniDir + "/strings.ini.xml");
  // On failure the path is still filled in, with the last candidate. That is the path the "file
  // not found" reports name.
  EXPECT_FALSE(app->Settings().FindSettingsFile(iniDir, "nothing.ini.xml", path));
  EXPECT_EQ(path, Defaults() + "/nothing.ini.xml");
  // Saving goes into the settings folder...
  app->LoadPathsIni();
  std::string s = "v";
  app->SetAppValue("Overlays.A", VarID_string, &s);
  EXPECT_TRUE(app->SaveOverlaysIni());
  EXPECT_TRUE(fs::exists(iniDir + "/overlays.ini.xml"));
  // ...but never into the shipped defaults.
  ds.Path = Defaults();
  // With IniDir set to the defaults folder, saving turns to the user's settings folder instead,
  // and the shipped file keeps its content.
  app->SetAppValue("Paths.Vorn.IniDir", VarID_dirsel, &ds);
  const std::string before = ReadFile(Defaults() + "/overlays.ini.xml");
  EXPECT_TRUE(app->SaveOverlaysIni());
  EXPECT_EQ(ReadFile(Defaults() + "/overlays.ini.xml"), before);
  EXPECT_TRUE(fs::exists(UserSettings() + "/overlays.ini.xml"));
}

TEST_F(SettingsFilesTest, RecentFileListPruneAndMaximum) {
  ASSERT_TRUE(app->LoadPathsIni());
  std::string mru = kDecl + "<varlist name=\"MRU\">\r\n";
  std::vector<std::string> names = {"a", "gone", "b", "c", "d", "e"};
  for (const auto& n : names) {
    std::string path = root + "/projects/" + n + ".proj";
    // Listed as a recent file like the rest but not created on disk, so it is the entry to be
    // pruned.
    if (n != "gone") WriteFile(path, "p");
    mru += "\t<string name=\"" + n + "\">" + path + "</string>\r\n";
  }
  mru += "</varlist>\r\n";
  WriteFile(UserSettings() + "/MRU.ini.xml", mru);
  struct {
    int max;
    // Missing files are dropped before the maximum is applied: with 3, "gone" takes up no place
    // and a, b, c remain. Zero and negative values mean no limit, so all five existing files stay.
    std::vector<std::string> kept;
  } cases[] = {{3, {"a", "b", "c"}}, {0, {"a", "b", "c", "d", "e"}}, {-1, {"a", "b", "c", "d", "e"}}};
  for (const auto& c : cases) {
    // Each round starts without the list, so nothing from the previous round can remain in it.
    app->Settings().DeleteAppVar("MRU");
    int32_t max = c.max;
    app->SetAppValue("Local.File.MaxMRU", VarID_int, &max);
    EXPECT_TRUE(app->LoadMruIni());
    std::vector<std::string> kept;
    {
      // Held during the whole walk, since the items belong to the settings tree.
      std::lock_guard<std::recursive_mutex> lock(app->Settings().GetLock());
      for (CVar* v : *app->AppVarList.FindData<CVarList>("MRU")) kept.push_back(v->GetName());
    }
    EXPECT_EQ(kept, c.kept) << "MaxMRU " << c.max;
  }
  // Missing setting: created with 10.
  app->Settings().DeleteAppVar("Local.File.MaxMRU");
  app->LoadMruIni();
  EXPECT_EQ(Value<int32_t>("Local.File.MaxMRU", 0), 10);
  // The order of new entries: tests/project/MapGroup_test.cpp
  // (MapGroupTest.RecentFilesNewestFirst).
}

TEST_F(SettingsFilesTest, PresetsCurrentForm) {
  ASSERT_TRUE(app->LoadPathsIni());
  // The current form has the outer list Presets with a Version inside; the older one, covered by
  // the first-run test, lacks this form and is converted on loading.
  WriteFile(UserSettings() + "/presets.ini.xml",
            kDecl +
                "<varlist name=\"Presets\">\r\n\t<varlist name=\"Wizards\">\r\n\t\t<varlist name=\"Perlin\">"
                "\t\t</varlist>\r\n\t</varlist>\r\n\t<int name=\"Version\">2</int>\r\n</varlist>\r\n");
  // Planted before the load to show that the loaded list takes the place of the whole old one.
  std::string stale = "old";
  app->SetAppValue("Presets.Stale", VarID_string, &stale);
  EXPECT_TRUE(app->LoadPresetsIni());
  EXPECT_TRUE(app->AppVarExists("Presets.Wizards.Perlin"));
  EXPECT_EQ(Value<int32_t>("Presets.Version", 0), 2);
  EXPECT_FALSE(app->AppVarExists("Presets.Stale"));  // replaced, not merged
}

TEST_F(SettingsFilesTest, ExtensionsSaveAndDeleteWhenEmpty) {
  ASSERT_TRUE(app->LoadPathsIni());
  ASSERT_TRUE(app->LoadExtensionsIni());
  // A plain string directly under DllInfo, where each extension has a list of its own. Saving
  // skips it.
  std::string scalar = "dropped";
  app->SetAppValue("Extensions.DllInfo.Note", VarID_string, &scalar);
  ASSERT_TRUE(app->SaveExtensionsIni(false));
  const std::string file = UserSettings() + "/extensions.ini.xml";
  std::string text = ReadFile(file);
  EXPECT_NE(text.find("<varlist name=\"Quenta\">"), std::string::npos);
  EXPECT_EQ(text.find("Note"), std::string::npos);  // only lists are kept
  app->Settings().DeleteAppVar("Extensions.DllInfo.Quenta");
  // With no extension left, the flag decides: false keeps a file on disk, true deletes it.
  EXPECT_TRUE(app->SaveExtensionsIni(false));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(app->SaveExtensionsIni(true));
  EXPECT_FALSE(fs::exists(file));
}

// With no formats file in any folder, the loader builds a list for each of the eight project maps
// and saves it at once, without reporting an error.
TEST_F(SettingsFilesTest, FormatsSkeletonWhenNoFile) {
  fs::remove(Defaults() + "/formats.ini.xml");
  ASSERT_TRUE(app->LoadPathsIni());
  app->Log().GetEventLog().Clear();
  app->LoadFormatsIni();
  EXPECT_EQ(Reported(), "");
  for (const char* m : {"Design map", "Heightfield", "Water map", "Salinity map", "Attributes map", "Terrain normals",
                        "Light map", "Texture map"})
    EXPECT_TRUE(app->AppVarExists((std::string("Formats.Project maps.") + m).c_str())) << m;
  EXPECT_TRUE(fs::exists(UserSettings() + "/formats.ini.xml"));
  // Without the Formats list there is nothing to write, so saving fails and says so instead of
  // leaving an empty file in silence.
  app->Settings().DeleteAppVar("Formats");
  EXPECT_FALSE(app->SaveFormatsIni());
  EXPECT_EQ(Reported(), "CVornApp::SaveFormatsIni error\n - Could not get 'Formats' var from app\r\n\r\n");
}

TEST_F(SettingsFilesTest, ScriptListSavedRelativeWithoutTheMissingOne) {
  ASSERT_TRUE(app->LoadPathsIni());
  ASSERT_TRUE(app->LoadScriptsIni());
  ASSERT_TRUE(app->SaveScriptsIni());
  std::string text = ReadFile(UserSettings() + "/scripts.ini.xml");
  // The missing script was dropped on loading. The other is written without its folder, so the
  // saved list does not depend on where the resources lie.
  EXPECT_EQ(text, kDecl + "<varlist name=\"files\">\r\n\t<string>hello.qta</string>\r\n</varlist>\r\n");
}

TEST_F(SettingsFilesTest, TempDirSettingSetsTheTemporaryRoot) {
  const std::string temp = root + "/elsewhere";
  WriteFile(UserSettings() + "/paths.ini.xml",
            kDecl +
                "<varlist name=\"Paths\">\r\n\t<varlist name=\"Vorn\">\r\n\t\t<dirsel name=\"TempDir\">\r\n"
                "\t\t\t<string name=\"Path\">" +
                temp + "</string>\r\n\t\t</dirsel>\r\n\t</varlist>\r\n</varlist>\r\n");
  // Loading the paths is enough: the TempDir setting reaches the session here, before LoadSettings
  // is called.
  ASSERT_TRUE(app->LoadPathsIni());
  EXPECT_EQ(app->Session().GetTempRoot(), temp);
}

TEST_F(SettingsFilesTest, MissingHomeIsReported) {
  // HOME is put back right after the call and before any check, because the next test's SetUp
  // reads it. The unset must not outlast the one call it is meant for.
  std::string saved = home;
  unsetenv("HOME");
  app->LoadPathsIni();
  setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(CountOf(Reported(),
                    "CVornApp::LoadPathsIni error:\r\n - Could not retrieve 'HOME' environmental variable from OS"),
            1u);
  std::string res = "x";
  // The setting exists but is empty: the call succeeds and overwrites the "x", which a failed
  // lookup could have left in place.
  EXPECT_TRUE(app->GetPathSetting("Vorn.Resources", res));
  EXPECT_EQ(res, "");
}

// The resource steps run in their places of the settings sequence (seen by
// their log lines), and the script list takes what the installed folder
// scan adds.
TEST_F(SettingsFilesTest, HooksRunInTheirPlaces) {
  ASSERT_TRUE(app->InitResources());
  // Stands in for a real folder scan and adds one unnamed string entry, the same kind of entry
  // that the script file's own list has.
  app->Settings().SetScriptFolderScanner([](const std::string& folder, CVarList& files) {
    std::string extra = folder + "/hello.qta";
    files.AddValue(VarID_string, nullptr, &extra);
  });
  ASSERT_TRUE(app->LoadPathsIni());
  ASSERT_TRUE(app->LoadSettings());
  ASSERT_TRUE(app->SaveSettings());
  // Uninstalled once the settings have been loaded and saved, so that no later step calls it.
  app->Settings().SetScriptFolderScanner(nullptr);
  std::ifstream in(app->Log().GetLogPath(), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Matches a whole log line, not part of one, and gives the position of the first match or npos.
  auto at = [&](const char* line) { return log.find(std::string("\n") + line + "\n"); };
  const struct {
    const char* line;
    const char* after;  // a step that must come first, or null
    const char* seen;
  } steps[] = {{"Loading material list", nullptr, "materials"},
               {"Loading climate list", nullptr, "climates"},
               {"Loading vegetation list", nullptr, "vegetation"},
               {"Loading schemes list", "Loading string list", "schemes after strings"},
               {"Loading mask resources", "Loading overlay list", "masks last"},
               {"Saving schemes list", nullptr, "save schemes"}};
  std::vector<std::pair<size_t, std::string>> found;
  for (const auto& s : steps) {
    // A step that never ran is left out, and the final comparison then fails for want of its
    // entry.
    if (at(s.line) == std::string::npos) continue;
    // If the earlier step is not in the log, its position is npos, the largest value, and the step
    // counts as out of place. The raw log line is then recorded instead of the label, so the
    // failure message shows which step it was.
    const bool inPlace = !s.after || at(s.after) < at(s.line);
    found.emplace_back(at(s.line), inPlace ? s.seen : s.line);
  }
  // Sorting by position turns the table's order into the order in the log, which is what the
  // comparison checks.
  std::sort(found.begin(), found.end());
  std::vector<std::string> seen;
  for (const auto& f : found) seen.push_back(f.second);
  EXPECT_EQ(seen, (std::vector<std::string>{"materials", "climates", "vegetation", "schemes after strings",
                                            "masks last", "save schemes"}));
  std::lock_guard<std::recursive_mutex> lock(app->Settings().GetLock());
  // One entry comes from the script file and one from the scanner.
  EXPECT_EQ(app->AppVarList.FindData<CVarList>("Fennmark.mem.shared.scripts.files")->GetCount(), 2);
}

}  // namespace
}  // namespace vorn
