// Local functions of the application, settings, folders and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/FileUtils.h"
#include "core/settings/SettingsTree.h"
#include "extensions/local/LocalFixture.h"

namespace vorn {
namespace {

// Calls registered functions by name through the fixture's Call and checks two separate outcomes:
// whether the function ran, which Call returns, and the answer it left in the result variable.
// Arguments are built with CArgs and results with MakeRval in the type the function returns. Disk
// tests work below Dir(), settings tests look into host.Settings(), and dialog or window requests
// end in the recording ui, or nowhere after SetHostUi(nullptr). Messages collect in rec, so a test
// clears it before a step whose messages it compares as a whole list.
class LocalApplicationTest : public LocalFnTest {
 protected:
  std::string Dir() const { return host.Root() + "/files"; }
  // The return value says whether the function ran, *result what it answered. *result is written
  // even when the call failed, so callers assert the return value before they read it, and result
  // must not be null.
  bool BoolCall(const char* fn, const char* argName, const std::string& arg, bool* result) {
    CArgs args;
    args.Str(argName, arg);
    auto rval = MakeRval(VarID_bool);
    const bool ran = Call(fn, rval.get(), args);
    *result = Flag(*rval);
    return ran;
  }
};

// Only the difference is compared, because the counter's starting value is not fixed here. Nothing
// may draw a UID between the two calls.
TEST_F(LocalApplicationTest, UidsFollowOneAnother) {
  auto a = MakeRval(VarID_int), b = MakeRval(VarID_int);
  ASSERT_TRUE(Call("application.GetUID", a.get(), nullptr));
  ASSERT_TRUE(Call("application.GetUID", b.get(), nullptr));
  EXPECT_EQ(*b->As<int32_t>() - *a->As<int32_t>(), 1);
}

TEST_F(LocalApplicationTest, PathFunctions) {
  struct SCase {
    const char* fn;
    const char* argName;
    const char* in;
    const char* out;
  };
  // The extension starts at the first dot of the file name, not the last: "a.b.c" splits into "a"
  // and "b.c". A dot in a folder name does not count, so "/x.d/a.b.c" still gives "b.c" and keeps
  // "/x.d/" when stripped.
  const SCase cases[] = {
      {"file.GetExt", "PathName", "a.b.c", "b.c"},
      {"file.StripExt", "PathName", "a.b.c", "a"},
      {"file.GetExt", "PathName", "/x.d/a.b.c", "b.c"},
      {"file.StripExt", "PathName", "/x.d/a.b.c", "/x.d/a"},
      {"file.GetDir", "PathName", "/x/y/z.raw", "/x/y"},
      {"file.StripDir", "PathName", "/x/y/z.raw", "z.raw"},
      {"file.StripEllipses", "PathName", "/a/b/../c", "/a/c"},
  };
  for (const SCase& c : cases) EXPECT_EQ(Text(c.fn, c.argName, c.in), c.out) << c.fn << " " << c.in;

  // This function takes two arguments, so it does not fit the one-argument table above. Removing
  // "/proj/" from "/proj/Maps/HF.raw" leaves a relative path without a leading slash.
  CArgs args;
  args.Str("FileName", "/proj/Maps/HF.raw").Str("DefaultPath", "/proj/");
  auto rval = MakeRval(VarID_string);
  ASSERT_TRUE(Call("file.StripDefaultPath", rval.get(), args));
  EXPECT_EQ(*rval->As<std::string>(), "Maps/HF.raw");
}

// Only a leading '/' makes a path absolute: there are no drive letters.
TEST_F(LocalApplicationTest, AbsolutePaths) {
  const std::pair<const char*, bool> cases[] = {
      {"/x", true}, {"C:\\x", false}, {"C:/x", false}, {"x", false}, {"", false}};
  for (const auto& [path, absolute] : cases) {
    // Starts as the wrong answer, so the check can pass only on a value that BoolCall wrote.
    bool result = !absolute;
    ASSERT_TRUE(BoolCall("file.IsAbsolutePath", "FileName", path, &result)) << path;
    EXPECT_EQ(result, absolute) << path;
  }
}

TEST_F(LocalApplicationTest, FoldersMadeAndDeleted) {
  bool made = false;
  for (const char* fn : {"system.dir.Create", "file.CreateDir"}) {
    // Each function must start without the folder, or the one made by the first name would let the
    // second pass without doing anything. remove_all accepts a path that does not exist yet.
    std::filesystem::remove_all(Dir());
    // Neither "a" nor its parent exists at this point, so the function has to make the whole chain
    // of folders, not just the last one.
    ASSERT_TRUE(BoolCall(fn, "DirName", Dir() + "/a/b", &made)) << fn;
    EXPECT_TRUE(made && IsDirectory(Dir() + "/a/b")) << fn;
  }
  bool exists = false;
  ASSERT_TRUE(BoolCall("file.DirExists", "DirName", Dir() + "/a", &exists));
  EXPECT_TRUE(exists);

  // A folder that cannot be made: the function runs, the result says no.
  std::ofstream(Dir() + "/plain.txt") << "x";
  // The path runs through a regular file, so no folder can exist below it. The failure shows in
  // the result and not in the return value of the call.
  ASSERT_TRUE(BoolCall("system.dir.Create", "DirName", Dir() + "/plain.txt/sub", &made));
  EXPECT_FALSE(made);
  bool file = false;
  ASSERT_TRUE(BoolCall("file.FileExists", "FileName", Dir() + "/plain.txt", &file));
  EXPECT_TRUE(file);

  bool deleted = false;
  // "a" still holds the folder "b" made above, so this also checks that a folder with contents is
  // deleted.
  ASSERT_TRUE(BoolCall("file.DeleteDir", "DirName", Dir() + "/a", &deleted));
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsDirectory(Dir() + "/a"));
}

// The guarded delete refuses the empty path, the root and the home folder.
TEST_F(LocalApplicationTest, DeleteRefusesTheDangerousFolders) {
  const char* home = std::getenv("HOME");
  // A null pointer must not reach the std::string constructor below, and an empty HOME would only
  // repeat the empty path case.
  ASSERT_TRUE(home && *home);
  for (const char* fn : {"system.dir.Delete", "file.DeleteDir"}) {
    for (const std::string& path : {std::string(), std::string("/"), std::string(home)}) {
      // Starts true, so a refusal has to be written by the call. As with a folder that cannot be
      // made, the function itself still runs.
      bool deleted = true;
      ASSERT_TRUE(BoolCall(fn, "DirName", path, &deleted)) << fn << " '" << path << "'";
      EXPECT_FALSE(deleted) << fn << " '" << path << "'";
    }
  }
  EXPECT_TRUE(IsDirectory(home));
}

TEST_F(LocalApplicationTest, FilesFoundByExtension) {
  std::filesystem::create_directories(Dir() + "/sub");
  // The two matches differ in depth and in letter case, so the search must go into subfolders and
  // ignore case. "/three.txt" must stay out.
  for (const char* f : {"/one.qta", "/sub/two.QTA", "/three.txt"}) std::ofstream(Dir() + f) << "x";
  CArgs args;
  args.Str("RootDir", Dir()).Str("FileExt", "qta");
  auto rval = MakeRval(VarID_varlist);
  // An item left from earlier use: the function has to empty the list before filling it, or the
  // count below would be 3 instead of 2.
  ASSERT_TRUE(rval->As<CVarList>()->SetValueA<int32_t>("Stale", 1));
  ASSERT_TRUE(Call("file.RecursiveFindByExt", rval.get(), args));
  CVarList* found = rval->As<CVarList>();
  ASSERT_EQ(found->GetCount(), 2);
  EXPECT_EQ(found->FindItemA("Stale"), -1);
}

TEST_F(LocalApplicationTest, XmlSavedAndLoaded) {
  const std::string path = Dir() + "/tree.xml";
  CVar tree;
  tree.Create(VarID_varlist, "Tree");
  tree.As<CVarList>()->SetValueA<int32_t>("Count", 42);
  CArgs save;
  save.Str("FileName", path).Handle("hList", &tree);
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("file.xml.Save", rval.get(), save));
  EXPECT_TRUE(Flag(*rval));

  // The target has a different name from the saved tree, so "Tree" in the path checked below can
  // only come from the file.
  CVar loaded;
  loaded.Create(VarID_varlist, "Loaded");
  CArgs load;
  load.Str("FileName", path).Handle("hList", &loaded);
  ASSERT_TRUE(Call("file.xml.Load", rval.get(), load));
  EXPECT_TRUE(Flag(*rval));
  EXPECT_EQ(loaded.As<CVarList>()->ValueOr<int32_t>("Tree.Count", 0), 42);  // the root, appended
}

TEST_F(LocalApplicationTest, XmlHandlesThatHoldNoList) {
  CVar text;
  text.Create(VarID_string, "Text");
  struct SCase {
    const char* fn;
    const char* msgName;
    const CVar* handle;
    const char* reason;
  };
  // A handle to a string variable and a null handle are told apart. Save and Load word the first
  // case differently and share the wording of the second.
  const SCase cases[] = {
      {"file.xml.Save", "qevfunc_file_SaveXML", &text, "invalid data list type"},
      {"file.xml.Save", "qevfunc_file_SaveXML", nullptr, "invalid data list var"},
      {"file.xml.Load", "qevfunc_file_LoadXML", &text, "cannot retrieve data list"},
      {"file.xml.Load", "qevfunc_file_LoadXML", nullptr, "invalid data list var"},
  };
  for (const SCase& c : cases) {
    // Each case compares the whole error list with a single message, so messages of the case
    // before must be gone.
    rec.Clear();
    CArgs args;
    args.Str("FileName", Dir() + "/x.xml").Handle("hList", c.handle);
    auto rval = MakeRval(VarID_bool);
    EXPECT_FALSE(Call(c.fn, rval.get(), args)) << c.fn;
    EXPECT_FALSE(Flag(*rval));
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg(c.msgName, c.reason)}) << c.fn;
  }
  // Checked once after all cases: a refused Save must not leave a file behind, not even an empty
  // one.
  EXPECT_FALSE(FileExists(Dir() + "/x.xml"));
}

TEST_F(LocalApplicationTest, FileDialogs) {
  CArgs args;
  args.Str("DefaultExtension", "").Str("StartFilename", "").Str("FileFilter", "");
  // Headless: cancelled, the function still runs.
  SetHostUi(nullptr);
  auto rval = MakeRval(VarID_string);
  *rval->As<std::string>() = "old";
  // The result held "old" before the call, so the empty string shows that a cancelled dialog
  // clears it instead of leaving the previous path.
  ASSERT_TRUE(Call("file.OpenDlg", rval.get(), args));
  EXPECT_EQ(*rval->As<std::string>(), "");
  // An empty filter offers every file.
  SetHostUi(&ui);
  ASSERT_TRUE(Call("file.SaveDlg", rval.get(), args));
  // The whole record is compared, so it also proves that the headless call above never reached ui.
  // The leading 0 stands for the save dialog; the open dialog below records 1.
  EXPECT_EQ(ui.Calls(), std::vector<std::string>{"ChooseFile(0,,All files (*.*)|*.*|,)"});
  ui.fileAnswer = "/home/me/a.qta";
  CArgs given;
  given.Str("DefaultExtension", "qta").Str("StartFilename", "/home/me/b.qta").Str("FileFilter", "Scripts|*.qta|");
  ASSERT_TRUE(Call("file.OpenDlg", rval.get(), given));
  EXPECT_EQ(*rval->As<std::string>(), "/home/me/a.qta");
  // The record lists start name, filter and extension in that order, which differs from the order
  // of the arguments above. A filter that is given passes through unchanged.
  EXPECT_EQ(ui.Calls().back(), "ChooseFile(1,/home/me/b.qta,Scripts|*.qta|,qta)");
}

// Only "SettingName" and "hRval": 96 DPI, the setting created from the
// variable's value.
TEST_F(LocalApplicationTest, WindowSettingByNameWithDefaults) {
  CVar value;
  value.Create(VarID_int, "cx");
  value.Set<int32_t>(640);
  CArgs args;
  args.Str("SettingName", "Vistrel.WndSize.cx").Handle("hRval", &value);
  auto rval = MakeRval(VarID_bool);
  // The setting does not exist yet, so this read creates it: 640 from the variable is stored under
  // "Display.Windows.Dialogs.96DPI." followed by the setting name. The fallback of 0 below would
  // expose a missing entry.
  ASSERT_TRUE(Call("settings.GetWndSetting", rval.get(), args));
  EXPECT_TRUE(Flag(*rval));
  EXPECT_EQ(host.Settings().GetAppValueOr<int32_t>("Display.Windows.Dialogs.96DPI.Vistrel.WndSize.cx", 0), 640);

  // Set, then read back into the variable.
  value.Set<int32_t>(800);
  ASSERT_TRUE(Call("settings.SetWndSetting", rval.get(), args));
  // Zeroed between writing and reading, so the 800 checked below must have come from the settings
  // tree.
  value.Set<int32_t>(0);
  ASSERT_TRUE(Call("settings.GetWndSetting", rval.get(), args));
  EXPECT_EQ(*value.As<int32_t>(), 800);

  CArgs noHandle;
  noHandle.Str("SettingName", "x");
  rec.Clear();
  EXPECT_FALSE(Call("settings.SetWndSetting", rval.get(), noHandle));
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_settings_SetWndSetting", "invalid hRval argument")});
}

// The result is the program's own list: what is added through it is in the
// settings tree.
TEST_F(LocalApplicationTest, PresetsListByReference) {
  auto rval = MakeRval(VarID_varlist);
  // A missing list makes the call fail without a message, unlike the overlay function at the end
  // of this test.
  EXPECT_FALSE(Call("settings.GetPresetsList", rval.get(), nullptr));  // no list yet
  EXPECT_TRUE(rec.Errors().empty());
  // Passing true creates the missing list, which the next call then finds.
  ASSERT_TRUE(host.Settings().GetList("Presets", true));
  ASSERT_TRUE(Call("settings.GetPresetsList", rval.get(), nullptr));
  ASSERT_TRUE(rval->As<CVarList>()->SetValueA<int32_t>("Mine", 7));
  EXPECT_EQ(host.Settings().GetAppValueOr<int32_t>("Presets.Mine", 0), 7);

  // The H form returns a handle to the variable instead of the list. It must be the very variable
  // in the tree, so the pointers are compared, not the contents.
  auto handle = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("settings.GetPresetsListH", handle.get(), nullptr));
  CVar* presets = nullptr;
  ASSERT_TRUE(host.Settings().GetAppVar("Presets", &presets));
  EXPECT_EQ(HandleOf(*handle), presets);
  rec.Clear();
  EXPECT_FALSE(Call("overlay.GetOverlayListH", handle.get(), nullptr));
  EXPECT_EQ(rec.Errors(),
            std::vector<std::string>{Msg("qevfunc_overlay_GetOverlayListH", "cannot get 'Overlays' var")});
}

TEST_F(LocalApplicationTest, PathSettingAndItsTwoMessageNames) {
  host.Settings().SetAppValueT<std::string>("Paths.Vorn.Resources", "/res");
  // The function looks below "Paths.", so callers pass only "Vorn.Resources" for the setting
  // stored above.
  EXPECT_EQ(Text("application.GetPath", "PathName", "Vorn.Resources"), "/res");
  rec.Clear();
  CArgs nowhere;
  nowhere.Str("PathName", "Vorn.Nowhere");
  auto path = MakeRval(VarID_string);
  // A failed lookup reports under a name with a doubled "Get", while the null result further down
  // reports under the plain one. Both spellings are part of what is checked.
  EXPECT_FALSE(Call("application.GetPath", path.get(), nowhere));
  EXPECT_EQ(rec.Errors(),
            std::vector<std::string>{Msg("qevfunc_application_GetGetPath", "call to GetPathSetting failed")});
  rec.Clear();
  CArgs args;
  args.Str("PathName", "Vorn.Resources");
  EXPECT_FALSE(Entry("application.GetPath", nullptr, args));
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_application_GetPath", "invalid rval handle")});
}

TEST_F(LocalApplicationTest, FoldersOfTheRun) {
  auto temp = MakeRval(VarID_string), exe = MakeRval(VarID_string);
  ASSERT_TRUE(Call("application.GetTempDir", temp.get(), nullptr));
  EXPECT_EQ(*temp->As<std::string>(), host.Session().GetTempDir(true));
  EXPECT_TRUE(IsDirectory(*temp->As<std::string>()));
  ASSERT_TRUE(Call("application.GetExeDir", exe.get(), nullptr));
  EXPECT_TRUE(IsDirectory(*exe->As<std::string>()));
  auto tick = MakeRval(VarID_uint);
  // A tick count has no fixed value to compare with, so only the success of the call is checked.
  EXPECT_TRUE(Call("system.time.GetTickCount", tick.get(), nullptr));
}

// The window handles stand back while the application exits.
TEST_F(LocalApplicationTest, HandlesAndTheExitGuard) {
  auto wnd = MakeRval(VarID_voidptr);
  ASSERT_TRUE(Call("application.GetMainHWND", wnd.get(), nullptr));
  // Comparing with the address of ui's own member shows that the handle came from the installed
  // ui.
  EXPECT_EQ(HandleOf(*wnd), &ui.mainWnd);
  CArgs font;
  font.Str("FontName", "Title");
  auto fnt = MakeRval(VarID_voidptr);
  ASSERT_TRUE(Call("application.GetStdFont", fnt.get(), font));
  EXPECT_EQ(HandleOf(*fnt), &ui.font);

  host.Session().SetShuttingDown(true);
  // A fresh result variable: the handle must still be null after both refused calls, which also
  // report no error.
  auto later = MakeRval(VarID_voidptr);
  rec.Clear();
  EXPECT_FALSE(Call("application.GetMainHWND", later.get(), nullptr));
  EXPECT_FALSE(Call("application.GetStdFont", later.get(), font));
  EXPECT_EQ(HandleOf(*later), nullptr);
  EXPECT_TRUE(rec.Errors().empty());
  // Reset before the fixture is torn down, so the rest of the run does not see an application that
  // is exiting.
  host.Session().SetShuttingDown(false);
}

// Headless, the three requests to the main window are logged and succeed.
TEST_F(LocalApplicationTest, ShutdownRestartAboutHeadless) {
  SetHostUi(nullptr);
  for (const char* fn : {"application.Shutdown", "application.Restart", "application.About"})
    EXPECT_TRUE(Call(fn, nullptr, nullptr)) << fn;
  EXPECT_TRUE(rec.HasLog("Shutdown requested"));
  EXPECT_TRUE(rec.HasLog("Restart requested"));
  EXPECT_TRUE(rec.HasLog("About box"));
  auto icon = MakeRval(VarID_voidptr);
  // Without a ui the icon request still succeeds. Its null handle means there is no icon, so
  // callers must check the handle as well as the return value.
  ASSERT_TRUE(Call("application.GetIcon", icon.get(), nullptr));
  EXPECT_EQ(HandleOf(*icon), nullptr);
}

}  // namespace
}  // namespace vorn
