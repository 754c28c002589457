// The Settings, Resources and Scripts commands: the numbered menus, the
// settings editors, climates, materials, masks, patch files, mosaic scales
// and scripts, with the editors and choosers as fakes of the window services.
#include "app/commands/ResourceCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/VornApp.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/NumberedMenus.h"
#include "calc/derived/MaskGen.h"
#include "core/FileSelector.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "project/resources/Climate.h"
#include "project/resources/Material.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The window services with every editor and chooser scripted by the test.
class CFakeUi : public CHeadlessAppUi {
 public:
  // An unset function counts as Cancel, because the overrides test it before calling it. A test
  // sets only the dialogs it wants answered.
  std::function<bool(CClimate*)> editClimate;
  std::function<bool(CMaterial*)> editMaterial;
  // The arguments are the rows, then cx, cy and the picked row index, all three by reference so
  // that the script can write them.
  std::function<bool(const std::vector<std::string>&, int&, int&, int&)> select;
  std::function<bool(std::string&)> chooseFile;
  bool managerAnswer = true;
  bool startAnswer = true;
  bool hasView = false;
  int displayMode = 0;
  int redraws = 0;
  // These count openings, not acceptances: each override increments its counter before it gives
  // the answer, so a cancelled dialog is counted too.
  int climateEditors = 0, materialEditors = 0, maskEditors = 0, managers = 0;
  std::vector<std::string> menus, titles;
  std::vector<std::pair<std::string, std::vector<std::string>>> starts;
  struct STree {
    // The pointer is kept as it was passed, so a test can check that the editor got the live list
    // and not an equal one.
    CVarList* list;
    std::string title;
    SVarListTreeOptions options;
  };
  std::vector<STree> trees;

  bool EditClimate(CClimate* c) override {
    ++climateEditors;
    return editClimate && editClimate(c);
  }
  bool EditMaterial(CMaterial* m) override {
    ++materialEditors;
    return editMaterial && editMaterial(m);
  }
  // Both managers share one counter and one answer, so a test that needs to tell them apart has to
  // look at the menu name or the logs.
  bool ClimateManager() override {
    ++managers;
    return managerAnswer;
  }
  bool MaterialManager() override {
    ++managers;
    return managerAnswer;
  }
  bool EditMask(CMaskGen*) override {
    ++maskEditors;
    return true;
  }
  int dmDialogs = 0;
  bool DisplayOptionsDM() override {
    ++dmDialogs;
    return true;
  }
  // Stands in for the row chooser of the masks and scripts commands. The expectations on how hold
  // for every caller: sorted rows and a single choice. On Cancel the selection is left untouched,
  // but cx and cy keep whatever the script wrote to them.
  bool SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                  std::vector<bool>& selected, int& cx, int& cy) override {
    titles.push_back(title);
    EXPECT_TRUE(how.sorted);
    EXPECT_FALSE(how.multiple);
    // The index starts at -1 and is checked against the row count, so a script that accepts
    // without picking gives OK with no row selected.
    int picked = -1;
    if (!select || !select(rows, cx, cy, picked)) return false;
    selected.assign(rows.size(), false);
    if (picked >= 0 && size_t(picked) < rows.size()) selected[size_t(picked)] = true;
    return true;
  }
  bool ChooseFile(bool, const std::string& title, const std::string&, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override {
    // The three parts are joined with bars, and the filter has bars of its own. A filter that ends
    // in a bar therefore shows two in a row before the extension.
    titles.push_back(title + "|" + filter + "|" + defExt);
    return chooseFile && chooseFile(chosen);
  }
  bool EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) override {
    trees.push_back({list, title, options});
    return true;
  }
  void UpdateMenu(const std::string& menu) override { menus.push_back(menu); }
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
    // The start is recorded before the answer is given, so a refused start still shows up in
    // starts.
    starts.push_back({program, args});
    return startAnswer;
  }
  bool HasView() const override { return hasView; }
  int GetDisplayMode() override { return displayMode; }
  void RedrawMap(bool) override { ++redraws; }
};

// Builds a fresh application for each test, with the fake window services and a resources folder
// under the fixture's root. The climate and material lists start empty, because the tests derive
// command ids from list positions: the first climate is 129 and the first material 139.
class ResourceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fixture = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(m_fixture->App().InitInstance(true));
    // The application gets only a pointer to the member, which is why TearDown uninstalls it
    // before the fixture goes.
    InstallAppUi(&ui);
    // A resources folder of this test's own: nothing of another shows through.
    m_res = m_fixture->Root() + "/res";
    GetSettingsTree()->DeleteAppVar("Paths.Vorn.Resources");
    ASSERT_TRUE(GetSettingsTree()->SetAppValueT<std::string>("Paths.Vorn.Resources", m_res));
    // Only these two folders are made here. The mask tests remove and fill Masks themselves.
    fs::create_directories(m_res + "/Scripts");
    fs::create_directories(m_res + "/Climates");
    ClearClimates();
    while (App().GetMaterialCount() > 0) App().DeleteMaterial(0);
    // Created last, so the reports of the start-up and of the clearing above are not among those a
    // test compares.
    m_rep = std::make_unique<CReportCapture>();
  }
  // Undoes SetUp in reverse: first the window services, then the report capture, and the
  // application that both were installed over last.
  void TearDown() override {
    InstallAppUi(nullptr);
    m_rep.reset();
    m_fixture.reset();
  }
  CVornApp& App() { return m_fixture->App(); }
  CSettingsTree& Tree() { return *GetSettingsTree(); }
  void ClearClimates() {
    while (App().GetClimateCount() > 0) App().DeleteClimate(0);
  }
  // Sets the file name but writes no file, so a test can tell from the file's existence whether a
  // command saved the climate. EXPECT is used because ASSERT cannot return from a function that
  // has a result.
  CClimate* AddClimate(const std::string& name) {
    CClimate* c = nullptr;
    EXPECT_TRUE(App().CreateClimate(&c));
    c->m_Name = name;
    c->m_FileName = m_res + "/Climates/" + name + ".cli.xml";
    return c;
  }
  // Like AddClimate, this writes nothing to disk. The material's path also lies in the Climates
  // folder, which SetUp has already made.
  CMaterial* AddMaterial(const std::string& name) {
    CMaterial* m = nullptr;
    EXPECT_TRUE(App().CreateMaterial(&m));
    m->m_Name = name;
    m->m_FileName = m_res + "/Climates/" + name + ".mat.xml";
    return m;
  }
  // Empties the script list and refills it in the given order under one lock. The position decides
  // the menu id: the first script is command 1, the second command 2.
  void SetScripts(const std::vector<std::pair<std::string, std::string>>& scripts) {
    CSettingsTree::CLock lock(Tree());
    CVarList* list = GetScriptList(true);
    ASSERT_NE(list, nullptr);
    list->DeleteAll();
    for (const auto& [name, path] : scripts) ASSERT_TRUE(list->AddValue(VarID_string, name.c_str(), &path));
  }
  // Makes the parent folders first and returns the path, so a call can be used inside a larger
  // path expression. Binary mode keeps line ends in the text as given.
  std::string Write(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::unique_ptr<CAppFixture> m_fixture;
  std::string m_res;
  CFakeUi ui;
  std::unique_ptr<CReportCapture> m_rep;
  // Installed after the application's own sink.
  CReportCapture& Rep() { return *m_rep; }
};

using Items = std::vector<SNumberedMenuItem>;

// ---- Numbered menus ----

TEST_F(ResourceCommandsTest, NumberedMenusAsATable) {
  // Eleven letters for indices 0 to 10. The eleventh, K, never appears in an expected menu,
  // because only ten entries are numbered.
  const char* names = "ABCDEFGHIJK";
  struct SCase {
    const char* what;
    ENumberedMenu menu;
    int count;
    Items expected;
  };
  // The inner braces are one empty item, so the vector starts with size 1. That item comes before
  // the numbered entries of a filled menu, while a menu without entries is expected to be wholly
  // empty.
  Items eleven{{}};
  // The id is 129 plus the index and the shown number is the index plus one: i = 0 gives 129 with
  // "1 - A", i = 9 gives 138 with "10 - J".
  for (int i = 0; i < 10; ++i) eleven.push_back({129 + i, std::to_string(i + 1) + " - " + names[i]});
  eleven.push_back({});
  eleven.push_back({32997, "More climates..."});
  Items elevenScripts{{}};
  // Script ids start at 1, so the tenth is 10 and the "More" item below follows directly as 11.
  // The cast is needed because 'a' + i is an int, which cannot be appended to a string.
  for (int i = 0; i < 10; ++i) elevenScripts.push_back({1 + i, std::to_string(i + 1) + " - " + char('a' + i)});
  // Copied before the next two lines add the empty item and "More scripts...", so exactly ten
  // scripts expect no such ending.
  Items tenScripts = elevenScripts;
  elevenScripts.push_back({});
  elevenScripts.push_back({11, "More scripts..."});
  const SCase cases[] = {
      {"three climates", ENumberedMenu::kClimates, 3, {{}, {129, "1 - A"}, {130, "2 - B"}, {131, "3 - C"}}},
      {"eleven climates", ENumberedMenu::kClimates, 11, eleven},
      {"no climates", ENumberedMenu::kClimates, 0, {}},
      {"eleven scripts", ENumberedMenu::kScripts, 11, elevenScripts},
      {"ten scripts", ENumberedMenu::kScripts, 10, tenScripts},
      {"no scripts", ENumberedMenu::kScripts, 0, {}},
  };
  for (const SCase& c : cases) {
    ClearClimates();
    std::vector<std::pair<std::string, std::string>> scripts;
    for (int i = 0; i < c.count; ++i) {
      // Climates are created only for the climate cases, while the script names are built each
      // time and may go unused.
      if (c.menu == ENumberedMenu::kClimates) AddClimate(std::string(1, names[i]));
      scripts.push_back({std::string(1, char('a' + i)), "/s/x.qta"});
    }
    // A climate case stores an empty list, which also clears the scripts left by an earlier case.
    SetScripts(c.menu == ENumberedMenu::kScripts ? scripts : decltype(scripts){});
    EXPECT_EQ(ReadNumberedMenu(c.menu), c.expected) << c.what;
  }
}

TEST_F(ResourceCommandsTest, AnUnfetchableMaterialIsSkippedAndTheNextKeepTheirNumbers) {
  AddMaterial("Rock");
  AddMaterial("Sand");
  CVarList* list = nullptr;
  ASSERT_TRUE(App().GetMaterialList(&list));
  {
    CSettingsTree::CLock lock(Tree());
    // A plain string variable placed between the two materials holds a list position but cannot be
    // fetched as a material.
    auto* stray = new CVar;
    ASSERT_TRUE(stray->Create(VarID_string, "stray"));
    ASSERT_TRUE(list->AddAt(1, stray));
  }
  // Ids and numbers follow the list position, not the count of shown items. Rock at 0 is 139, the
  // stray at 1 would be 140 and is left out, and Sand at 2 is 141 with the number 3.
  EXPECT_EQ(ReadNumberedMenu(ENumberedMenu::kMaterials), (Items{{}, {139, "1 - Rock"}, {141, "3 - Sand"}}));
}

TEST_F(ResourceCommandsTest, AScriptThatCannotBeNamedEndsTheScriptList) {
  const SNumberedMenuSpec& spec = GetNumberedMenuSpec(ENumberedMenu::kScripts);
  // Fails for index 2 but still fills in a name, so the missing "s2" shows that the result decides
  // and not the text. Index 3 would succeed, yet it is not listed either: unlike the materials,
  // this list ends at the first failure.
  auto name = [](int i, std::string& out) {
    out = "s" + std::to_string(i);
    return i != 2;
  };
  EXPECT_EQ(NumberedMenuItems(spec, 4, name, true, "CMainFrame::UpdateScriptList error:\r\n - cannot get var"),
            (Items{{}, {1, "1 - s0"}, {2, "2 - s1"}}));
  EXPECT_EQ(Rep().Errors(), Msgs({"CMainFrame::UpdateScriptList error:\r\n - cannot get var"}));
}

// ---- Climates ----

TEST_F(ResourceCommandsTest, NewClimateTakesTheNextFreeNameAndTheUsersName) {
  AddClimate("New climate");
  Tree().SetAppValueT<std::string>("Local.User.Name", "Ada");
  std::string seenName, seenAuthor;
  // The name and author are copied while the editor is open, since the climate is deleted once the
  // editor returns false.
  ui.editClimate = [&](CClimate* c) {
    seenName = c->m_Name;
    seenAuthor = c->m_AuthorName;
    return false;
  };
  // The command returns true although the user cancelled. The result tells that it was handled,
  // not that a climate was made.
  EXPECT_TRUE(OnClimatesNewclimate());
  EXPECT_EQ(seenName, "New climate (2)");
  EXPECT_EQ(seenAuthor, "Ada");
  EXPECT_EQ(App().GetClimateCount(), 1) << "Cancel removes it again";
  // A cancelled creation does not ask for a rebuild of the climate menu.
  EXPECT_TRUE(ui.menus.empty());
}

TEST_F(ResourceCommandsTest, NewClimateWithATakenNameAsksAgainUntilUnique) {
  AddClimate("New climate");
  int round = 0;
  CClimate* made = nullptr;
  ui.editClimate = [&](CClimate* c) {
    made = c;
    // The first answer differs from the existing "New climate" only in case and is still refused,
    // so names are compared without regard to case. The second answer is free and ends the loop.
    c->m_Name = ++round == 1 ? "new CLIMATE" : "Tundra";
    c->m_FileName = m_res + "/Climates/tundra.cli.xml";
    return true;
  };
  EXPECT_TRUE(OnClimatesNewclimate());
  EXPECT_EQ(round, 2);
  EXPECT_EQ(Rep().Notes(),
            Msgs({"The name 'new CLIMATE' is already taken by another climate.\r\nPlease enter a new name."}));
  EXPECT_TRUE(fs::exists(m_res + "/Climates/tundra.cli.xml"));
  // One update in all: the refused first round does not touch the menu.
  EXPECT_EQ(ui.menus, std::vector<std::string>{"climate"});
  EXPECT_EQ(App().GetClimateCount(), 2);
}

TEST_F(ResourceCommandsTest, ClimateManagerRedrawsOnlyTheDesignAndAttributesMaps) {
  ui.hasView = true;
  // Each pair is a display mode and the number of redraws expected in it.
  for (const auto& [mode, redraws] : std::vector<std::pair<int, int>>{{400, 1}, {100, 1}, {200, 0}}) {
    ui.redraws = 0;
    ui.displayMode = mode;
    Rep().Clear();
    EXPECT_TRUE(OnClimateManager());
    EXPECT_EQ(ui.redraws, redraws) << mode;
    // Both log lines appear in all three modes, even in 200 where nothing is redrawn. The redraw
    // count above is what shows the difference.
    EXPECT_EQ(Rep().Logs(), Msgs({"CMainFrame::OnClimateManager - updating climate menu",
                                  "CMainFrame::OnClimateManager - redrawing map"}));
  }
  ui.managerAnswer = false;
  // Drops what the accepted runs recorded, so the emptiness check below concerns the cancelled run
  // alone.
  ui.menus.clear();
  EXPECT_TRUE(OnClimateManager());
  EXPECT_TRUE(ui.menus.empty()) << "Cancel changes nothing";
}

TEST_F(ResourceCommandsTest, EditOneClimateWritesItOnOk) {
  AddClimate("Alpine");
  CClimate* second = AddClimate("Desert");
  ui.editClimate = [](CClimate*) { return false; };
  // The offset from the first id is the list index, so + 1 addresses the second climate, Desert.
  EXPECT_TRUE(OnClimateEdit(ID_CLIMATE_FIRST + 1));
  // AddClimate never wrote this file, so its absence shows that Cancel saved nothing.
  EXPECT_FALSE(fs::exists(second->m_FileName));
  CClimate* edited = nullptr;
  ui.editClimate = [&](CClimate* c) {
    edited = c;
    return true;
  };
  EXPECT_TRUE(OnClimateEdit(ID_CLIMATE_FIRST + 1));
  EXPECT_EQ(edited, second);
  EXPECT_TRUE(fs::exists(second->m_FileName));
  EXPECT_EQ(ui.menus, std::vector<std::string>{"climate"});
  // An id past the list opens nothing.
  EXPECT_TRUE(OnClimateEdit(ID_CLIMATE_FIRST + 5));
  // One opening for the cancelled edit and one for the accepted one. The id with offset 5 adds
  // none, since only two climates exist.
  EXPECT_EQ(ui.climateEditors, 2);
}

// ---- Materials ----

TEST_F(ResourceCommandsTest, AMaterialRenamedToAnothersNameIsWrittenOnlyWhenUnique) {
  AddMaterial("Rock");
  CMaterial* sand = AddMaterial("Sand");
  int round = 0;
  ui.editMaterial = [&](CMaterial* m) {
    m->m_Name = ++round == 1 ? "ROCK" : "Gravel";
    // Checked in both rounds. In the second it shows that accepting the taken name "ROCK" did not
    // save the material in between.
    EXPECT_FALSE(fs::exists(sand->m_FileName)) << "not written before the name is unique";
    return true;
  };
  EXPECT_TRUE(OnMaterialEdit(ID_MATERIAL_FIRST + 1));
  // The editor opens once for the taken name and once more for "Gravel", without the user starting
  // the command again.
  EXPECT_EQ(round, 2);
  EXPECT_EQ(Rep().Notes(), Msgs({"The name 'ROCK' is already taken by another material.\r\nPlease enter a new name."}));
  EXPECT_TRUE(fs::exists(sand->m_FileName));
  EXPECT_EQ(ui.menus, std::vector<std::string>{"material"});
}

TEST_F(ResourceCommandsTest, NewMaterialNamedFreelyAndDeletedOnCancel) {
  AddMaterial("New material");
  std::string seen;
  ui.editMaterial = [&](CMaterial* m) {
    seen = m->m_Name;
    return false;
  };
  EXPECT_TRUE(OnMaterialsNewmaterial());
  // The default name is already used, so the number 2 is added, as for climates.
  EXPECT_EQ(seen, "New material (2)");
  // Only the material added at the start remains after Cancel.
  EXPECT_EQ(App().GetMaterialCount(), 1);
}

// ---- Masks ----

TEST_F(ResourceCommandsTest, EditMaskListsNamesWithoutExtensionOrDots) {
  fs::remove_all(m_res + "/Masks");
  {
    CMaskGen mask;
    // Masks was just removed, so this save has to make both Masks and set.2. The mask lives in its
    // own block and is gone before the command lists the files.
    ASSERT_TRUE(mask.SaveFileAs(m_res + "/Masks/set.2/rock.mask.xml"));
  }
  std::vector<std::string> listed;
  ui.select = [&](const std::vector<std::string>& rows, int& cx, int&, int&) {
    listed = rows;
    // Written before returning false, to check below that the command stores the dialog's width
    // whatever the answer is.
    cx = 345;
    return false;
  };
  EXPECT_TRUE(OnMasksEditmask());
  // The path is taken relative to Masks, ".mask.xml" is dropped and the dot in the folder name
  // becomes an underscore: set.2/rock.mask.xml is shown as set_2/rock.
  EXPECT_EQ(listed, std::vector<std::string>{"set_2/rock"});
  EXPECT_EQ(ui.titles, std::vector<std::string>{"Select mask to edit"});
  int cx = 0;
  ASSERT_TRUE(App().GetWndSetting(2, 96, "MaskPick.cx", VarID_int, &cx, false, false));
  EXPECT_EQ(cx, 345) << "the size is kept after Cancel too";
  EXPECT_EQ(ui.maskEditors, 0);
  // OK opens the editor on the mask.
  ui.select = [](const std::vector<std::string>&, int&, int&, int& picked) {
    picked = 0;
    return true;
  };
  EXPECT_TRUE(OnMasksEditmask());
  EXPECT_EQ(ui.maskEditors, 1);
}

TEST_F(ResourceCommandsTest, EditMaskWithoutMasks) {
  fs::remove_all(m_res + "/Masks");
  EXPECT_TRUE(OnMasksEditmask());
  EXPECT_EQ(Rep().Notes(), Msgs({"No masks loaded!"}));
  // The chooser records its title when it opens, so an empty list shows that only the message came
  // up.
  EXPECT_TRUE(ui.titles.empty());
}

// ---- Settings editors ----

class CProjectStub : public IResourceCmdProject {
 public:
  // The defaults describe a project that is ready for commands: idle, initialised and successful
  // at unifying.
  bool busy = false, init = true, unified = true;
  int unifyCalls = 0;
  CVarList settings;
  // An empty optional means that the project has no state to give for that map.
  std::optional<SMosaicState> hf, wm;
  bool IsBusy() const override { return busy; }
  bool IsProjectInit() const override { return init; }
  CVarList* GetSettingsList() override { return &settings; }
  bool UnifyMosaicScales() override {
    ++unifyCalls;
    return unified;
  }
  // Any name other than "HF" gets the wm state.
  std::optional<SMosaicState> GetMosaicState(const char* map) override { return std::string(map) == "HF" ? hf : wm; }
};

TEST_F(ResourceCommandsTest, SettingsEditorsAsATable) {
  CProjectStub project;
  CProjectStub* current = &project;
  CCommandRouter router;
  SResourceCmdHooks hooks;
  // The hook captures current by reference and is asked again for each command. Setting current to
  // null later therefore takes effect without registering the commands anew.
  hooks.project = [&]() -> IResourceCmdProject* { return current; };
  RegisterResourceCommands(router, hooks);
  struct SCase {
    int id;
    const char* branch;  // null: the project's list
    const char* title;
    int cx, cy;
    bool expand, values, types;
    const char* log;
  };
  const SCase cases[] = {
      {32949, "Paths", "Edit file paths", 600, 300, true, true, false, "OnOptionsFilePaths (CMainFrame)"},
      {32960, nullptr, "Edit project settings", 400, 400, false, true, true, "OnOptionsProjSettings (CMainFrame)"},
      {32999, "Local", "Edit local settings", 400, 400, false, true, true, "OnOptionsLocalSettings (CMainFrame)"},
      {33001, "Strings", "Edit strings", 400, 400, false, false, true, "OnOptionsStringSettings (CMainFrame)"},
      {32963, "Display.Windows", "Edit window settings", 400, 400, false, true, true,
       "OnOptionsWindowSettings (CMainFrame)"},
      {32976, "Presets", "Edit presets", 400, 400, false, true, true, "OnOptionsPresetSettings (CMainFrame)"},
  };
  for (const SCase& c : cases) {
    ui.trees.clear();
    Rep().Clear();
    EXPECT_TRUE(router.Execute(c.id));
    // An ASSERT, because the first element is read right after it.
    ASSERT_EQ(ui.trees.size(), 1u) << c.id;
    const CFakeUi::STree& t = ui.trees[0];
    CVarList* branch = c.branch ? Tree().GetList(c.branch, false) : &project.settings;
    // Compares pointers: the editor must work on the stored list itself, or edits would not reach
    // the settings.
    EXPECT_EQ(t.list, branch) << c.id;
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.options.minCx, c.cx);
    EXPECT_EQ(t.options.minCy, c.cy);
    EXPECT_EQ(t.options.expandLists, c.expand) << c.id;
    EXPECT_EQ(t.options.showValues, c.values) << c.id;
    EXPECT_EQ(t.options.showTypes, c.types) << c.id;
    EXPECT_EQ(Rep().Logs(), Msgs({c.log}));
  }
  // Without a project the project settings editor shows nothing and is
  // disabled; the others stay enabled.
  current = nullptr;
  ui.trees.clear();
  // The command still returns true without a project; only the missing tree shows that it did
  // nothing.
  EXPECT_TRUE(router.Execute(32960));
  EXPECT_TRUE(ui.trees.empty());
  CCmdUI rule(32960);
  router.Update(rule);
  EXPECT_EQ(rule.Enabled(), false);
  for (int id : {32963, 32976}) {
    CCmdUI r(id);
    router.Update(r);
    EXPECT_EQ(r.Enabled(), true) << id;
  }
}

// ---- Patch files, mosaics ----

TEST_F(ResourceCommandsTest, LoadPatchFileAppliesTheChosenFile) {
  std::string applied;
  ui.chooseFile = [](std::string& chosen) {
    chosen = "/tmp/x.patch.txt";
    return true;
  };
  // The applier's result decides both the command's return value and the message, so the two runs
  // differ in nothing else.
  for (bool ok : {true, false}) {
    Rep().Clear();
    ui.titles.clear();
    EXPECT_EQ(OnOptionsLoadPatchFile([&](const std::string& path) {
                applied = path;
                return ok;
              }),
              ok);
    EXPECT_EQ(applied, "/tmp/x.patch.txt");
    EXPECT_EQ(ui.titles,
              std::vector<std::string>{"Select patch file|Vorn patch files (*.patch.txt)|*.patch.txt||patch.txt"});
    EXPECT_EQ(Rep().Notes(), Msgs({ok ? "Patch succeeded!" : "Patch failed!"}));
  }
  // Cancelled: nothing applied, nothing shown.
  ui.chooseFile = nullptr;
  // Removes the path left by the loop, which would otherwise look like a file applied after
  // Cancel.
  applied.clear();
  Rep().Clear();
  // Cancel counts as handled and returns true, while a failed patch returns false.
  EXPECT_TRUE(OnOptionsLoadPatchFile([&](const std::string& path) {
    applied = path;
    return true;
  }));
  EXPECT_TRUE(applied.empty());
  EXPECT_TRUE(Rep().Notes().empty());
}

// The menu's patch goes through the consent: lines that move folders or
// plug-ins apply only on a second Yes; No applies the rest.
TEST_F(ResourceCommandsTest, LoadPatchFileAsksBeforeProtectedLines) {
  const std::string path = m_fixture->Root() + "/menu.patch.txt";
  // The first line is an ordinary setting, the second moves a folder and needs consent. Binary
  // mode writes the CRLF line ends unchanged.
  std::ofstream(path, std::ios::binary) << "set Local.Foo string bar\r\nset Paths.Vorn.IniDir string /tmp/elsewhere\r\n";
  Tree().DeleteAppVar("Paths.Vorn.IniDir");
  // Gives the protected path a known value, so the check below can tell that the refused line left
  // it alone.
  ASSERT_TRUE(Tree().SetAppValueT<std::string>("Paths.Vorn.IniDir", "/home/u/ini"));
  ui.chooseFile = [&](std::string& chosen) {
    chosen = path;
    return true;
  };
  // The answer is set before the command runs, because the question is asked and answered within
  // the call.
  Rep().SetAnswer(IDNO);
  EXPECT_TRUE(OnOptionsLoadPatchFile(DefaultPatchFileApplier()));
  ASSERT_EQ(Rep().Queries().size(), 1u);
  // The question quotes the protected line itself, so the user sees what would change.
  EXPECT_NE(Rep().Queries()[0].find("set Paths.Vorn.IniDir string /tmp/elsewhere"), std::string::npos);
  EXPECT_EQ(Tree().GetAppValueOr<std::string>("Local.Foo", "-"), "bar");
  EXPECT_EQ(Tree().GetAppValueOr<std::string>("Paths.Vorn.IniDir", "-"), "/home/u/ini");
  // Leaving out the refused line does not make the patch fail.
  EXPECT_EQ(Rep().Notes(), Msgs({"Patch succeeded!"}));
}

// Needs no application, since the rule depends only on the state passed in.
TEST(ResourceCmdRules, UnifyMosaicScalesAsATable) {
  using M = IResourceCmdProject::SMosaicState;
  struct SCase {
    const char* what;
    bool initialised, busy;
    std::optional<M> hf, wm;
    bool enabled;
  };
  // The rule needs an initialised, idle project with at least one mosaic. A single busy mosaic
  // disables it even if the other map is a ready one, while a busy map that is no mosaic does not
  // count.
  const SCase cases[] = {
      {"HF a mosaic", true, false, M{true, false}, std::nullopt, true},
      {"WM a mosaic", true, false, std::nullopt, M{true, false}, true},
      {"not initialised", false, false, M{true, false}, std::nullopt, false},
      {"project busy", true, true, M{true, false}, std::nullopt, false},
      {"no mosaic", true, false, M{false, false}, M{false, false}, false},
      {"no maps", true, false, std::nullopt, std::nullopt, false},
      {"HF a busy mosaic", true, false, M{true, true}, M{true, false}, false},
      {"WM a busy mosaic", true, false, M{true, false}, M{true, true}, false},
      {"a busy map that is no mosaic", true, false, M{true, false}, M{false, true}, true},
  };
  for (const SCase& c : cases) {
    SResourceCmdState s;
    s.initialised = c.initialised;
    s.hasProject = true;
    s.busy = c.busy;
    s.hf = c.hf;
    s.wm = c.wm;
    EXPECT_EQ(ResourceCmdEnabled(ID_UNIFY_MOSAIC_SCALES, s), c.enabled) << c.what;
  }
}

TEST_F(ResourceCommandsTest, UnifyMosaicScalesTellsOnlyOfSuccess) {
  CProjectStub project;
  EXPECT_TRUE(OnOptionsUnifyMosaicScales(&project));
  EXPECT_EQ(Rep().Notes(), Msgs({"Mosaic scales have been unified and chakras aligned."}));
  project.unified = false;
  Rep().Clear();
  OnOptionsUnifyMosaicScales(&project);
  EXPECT_TRUE(Rep().Notes().empty());
  EXPECT_TRUE(OnOptionsUnifyMosaicScales(nullptr));
  // Two calls come from the runs with a project. The null one returns true without reaching the
  // stub.
  EXPECT_EQ(project.unifyCalls, 2);
}

// ---- Scripts ----

struct SRunSeen {
  int calls = 0;
  std::string fileName;
};
// Global because the fake is registered as a plain function pointer and cannot capture anything.
// The test resets it before use.
SRunSeen g_run;

// Counts the call and takes FileName from the argument list. With null arguments, or ones that are
// not a list, the earlier file name stays in place.
bool FakeRunScriptEx(CVar* rval, CVar* args) {
  ++g_run.calls;
  if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
    if (const CVar* f = list->Find("FileName")) g_run.fileName = f->ToText();
  return rval->Set(int32_t(1));
}

TEST_F(ResourceCommandsTest, AScriptFromTheMenuReachesTheScriptPlugin) {
  // The fake in place of the real plug-in's function, when that was loaded.
  CVarList* functions = nullptr;
  if (CQevRegistry::GetQevFuncList(&functions) && functions) {
    CSettingsTree::CLock lock(Tree());
    functions->DeleteItemA("Quenta.RunScriptEx");
  }
  ASSERT_TRUE(RegisterQevFunc(&FakeRunScriptEx, "Quenta.RunScriptEx", VarID_int, {}));
  {
    CSettingsTree::CLock lock(Tree());
    ASSERT_NE(Tree().GetList("Extensions.DllInfo.Quenta", true), nullptr);
  }
  const std::string path = Write(m_res + "/Scripts/hello.qta", "print 1");
  // The second as the script manager's scan stores it: relative to Scripts.
  SetScripts({{"hello", path}, {"again", "hello.qta"}});
  g_run = {};
  CCommandRouter router;
  RegisterResourceCommands(router);
  // Command ids 1 and 2 are the positions in the script list. Id 3 is still a script command but
  // has no entry, so it returns false with an error and runs nothing.
  router.Execute(1);
  EXPECT_EQ(g_run.calls, 1);
  EXPECT_EQ(g_run.fileName, path);
  router.Execute(2);
  EXPECT_EQ(g_run.calls, 2);
  EXPECT_EQ(g_run.fileName, path);
  Rep().Clear();
  EXPECT_FALSE(router.Execute(3));
  EXPECT_EQ(Rep().Errors(), Msgs({"CMainFrame::OnScriptRun error:\r\n - script not found"}));
  EXPECT_EQ(g_run.calls, 2);
}

TEST_F(ResourceCommandsTest, ThePreferredEditorGetsThePathAsOneArgument) {
  const std::string editor = Write(m_res + "/bin/editor");
  // The name has a space and quotes in it, which would break up in a command line that is put
  // together as text.
  const std::string script = Write(m_res + "/Scripts/my \"x\".qta");
  SetScripts({{"my \"x\"", script}});
  {
    CSettingsTree::CLock lock(Tree());
    CFileSelector* sel = nullptr;
    ASSERT_TRUE(Tree().AppVarList.GetOrCreateDataEx(VarID_filesel, kScriptEditorSetting, &sel));
    // The editor file was really written above, because the command checks that it exists before
    // trying to start it.
    sel->FileName = editor;
  }
  ui.select = [](const std::vector<std::string>&, int&, int&, int& picked) {
    picked = 0;
    return true;
  };
  EXPECT_TRUE(OnScriptEdit());
  ASSERT_EQ(ui.starts.size(), 1u);
  EXPECT_EQ(ui.starts[0].first, editor);
  // One argument, with the inner quotes unchanged and no quoting added around it.
  EXPECT_EQ(ui.starts[0].second, std::vector<std::string>{script});
  EXPECT_EQ(ui.titles, std::vector<std::string>{"Select script to edit"});
  EXPECT_TRUE(Rep().Errors().empty());

  // A failed start: the report, then the built-in editor (never delivered).
  ui.startAnswer = false;
  Rep().Clear();
  EXPECT_TRUE(OnScriptEdit());
  // Both entries are read by index below, so the count must hold first. The order matters too: the
  // failed start is reported before the built-in editor is tried.
  ASSERT_EQ(Rep().Errors().size(), 2u);
  // Only the message shows a joined command line, with quotes put around each part. The start
  // itself received the program and the argument separately.
  EXPECT_EQ(Rep().Errors()[0],
            "CMainFrame::OnScriptEdit error:\r\n - call to preferred text editor failed\r\n - WinExec "
            "arg was '\"" +
                editor + "\" \"" + script + "\"'");
  EXPECT_EQ(Rep().Errors()[1], "Vornfns::EditScript error:\r\n - cannot get 'Elmsvane.EditScriptUI' function");
  // Two edits have run by now, but only one menu update is recorded.
  EXPECT_EQ(ui.menus, std::vector<std::string>{"script"});

  // An editor that no longer exists: the built-in path without the report.
  fs::remove(editor);
  ui.starts.clear();
  Rep().Clear();
  EXPECT_TRUE(OnScriptEdit());
  // Even a refused start would be recorded, so an empty list means that none was attempted.
  EXPECT_TRUE(ui.starts.empty());
  EXPECT_EQ(Rep().Errors(), Msgs({"Vornfns::EditScript error:\r\n - cannot get 'Elmsvane.EditScriptUI' function"}));
}

TEST_F(ResourceCommandsTest, NewScriptEndsWithTheEditorsReport) {
  EXPECT_TRUE(OnScriptNew());
  EXPECT_EQ(Rep().Errors(), Msgs({"Vornfns::EditScript error:\r\n - cannot get 'Elmsvane.EditScriptUI' function"}));
  // The built-in editor could not be reached, so the script menu is not rebuilt.
  EXPECT_TRUE(ui.menus.empty());
  EXPECT_EQ(Rep().Logs().front(), "OnScriptNew(CMainFrame)");
}

TEST_F(ResourceCommandsTest, SetPreferredEditorMakesAProgramSelector) {
  ui.chooseFile = [](std::string& chosen) {
    chosen = "/usr/bin/ed";
    return true;
  };
  EXPECT_TRUE(OnScriptSetEditor());
  // The filter ends in a bar and the joining bar follows it, with an empty default extension after
  // that.
  EXPECT_EQ(ui.titles, std::vector<std::string>{"Select your preferred script editor|Programs (*)|*||"});
  CSettingsTree::CLock lock(Tree());
  const CFileSelector* sel = Tree().AppVarList.FindData<CFileSelector>(kScriptEditorSetting);
  // An ASSERT, since the selector is dereferenced next.
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->FileName, "/usr/bin/ed");
  EXPECT_TRUE(sel->DefaultExt.empty());
}

TEST_F(ResourceCommandsTest, ScriptManagerRebuildsAndSavesOnlyOnOk) {
  // The callback takes the place of the manager dialog, and its result is the user's answer: false
  // for Cancel, true for OK.
  EXPECT_TRUE(OnScriptManager([] { return false; }));
  EXPECT_TRUE(ui.menus.empty());
  EXPECT_TRUE(OnScriptManager([] { return true; }));
  EXPECT_EQ(ui.menus, std::vector<std::string>{"script"});
}

TEST_F(ResourceCommandsTest, UnavailableOptions) {
  CCommandRouter router;
  RegisterResourceCommands(router);
  EXPECT_TRUE(router.Execute(ID_VIEW_HF_EFFECTS));
  EXPECT_EQ(Rep().Logs(), Msgs({"OnViewHF_Effects"}));
  EXPECT_EQ(Rep().Notes(), Msgs({"This option is currently unavailable"}));
  Rep().Clear();
  EXPECT_TRUE(router.Execute(ID_OPTIONS_MULTITHREAD));
  EXPECT_EQ(Rep().Logs(), Msgs({"OnOptionsMultiThread (CMainFrame)"}));
  EXPECT_EQ(Rep().Notes(), Msgs({"This option is currently unavailable"}));
}

TEST_F(ResourceCommandsTest, TheNumberedItemsAreEnabledByTheirLists) {
  CCommandRouter router;
  // The project hook returns null and the other two are empty, so the numbered items must not
  // depend on a project.
  RegisterResourceCommands(router, {[]() -> IResourceCmdProject* { return nullptr; }, {}, {}});
  AddClimate("A");
  AddClimate("B");
  AddMaterial("M");
  SetScripts({{"a", "/a.qta"}});
  auto enabled = [&](int id) {
    // This ui is the state object of one command and hides the fixture's window services inside
    // the lambda.
    CCmdUI ui(id);
    router.Update(ui);
    return ui.Enabled();
  };
  struct SCase {
    int id;
    bool on;
  };
  // With two climates, 129 and 130 are on and 131 is off; with one material, 139 is on and 140
  // off; with one script, 1 is on and 2 off. The "More" items differ: 11 for scripts is on with a
  // single script, while 32997 for climates is off with two.
  const SCase cases[] = {{129, true},   {130, true},   {131, false},   {138, false},  {139, true},
                         {140, false},  {1, true},     {2, false},     {11, true},    {32981, true},
                         {32983, true}, {33170, true}, {32997, false}, {33163, false}};
  for (const SCase& c : cases) EXPECT_EQ(enabled(c.id), c.on) << c.id;
  SetScripts({});
  // With the list emptied, the first script, "More scripts..." and 32981 all turn off together.
  for (int id : {1, 11, 32981}) EXPECT_EQ(enabled(id), false) << id;
}

TEST_F(ResourceCommandsTest, TheMaterialManagerSavesEveryMaterialAndReportsEachFailure) {
  AddMaterial("Rock");
  // A folder that cannot be made: a file stands in its place.
  AddMaterial("Lost")->m_FileName = Write(m_res + "/blocker") + "/lost.mat.xml";
  AddMaterial("Sand");
  // The fake manager answers OK by default, and that is what starts the saving.
  EXPECT_TRUE(OnMaterialManager());
  const Msgs errors = Rep().Errors();
  // Counts this one message instead of comparing the whole list, so further errors from the failed
  // save itself do not matter.
  EXPECT_EQ(
      std::count(errors.begin(), errors.end(), "CMainFrame::OnMaterialmanager error:\r\n - cannot save material file"),
      1);
  EXPECT_TRUE(fs::exists(m_res + "/Climates/Rock.mat.xml"));
  EXPECT_TRUE(fs::exists(m_res + "/Climates/Sand.mat.xml")) << "the loop goes on after a failure";
  // The menu is rebuilt once even though one of the materials could not be saved.
  EXPECT_EQ(ui.menus, std::vector<std::string>{"material"});
}

TEST_F(ResourceCommandsTest, NewMaskOpensTheEditorAndReloadsTheMasks) {
  EXPECT_TRUE(OnMasksNewmask());
  EXPECT_EQ(ui.maskEditors, 1);
  const Msgs logs = Rep().Logs();
  // Searched for instead of compared, since reloading may log other lines around it.
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Loading mask resources"), logs.end());
}

TEST_F(ResourceCommandsTest, DesignMapSchemesNeedAView) {
  CCommandRouter router;
  RegisterResourceCommands(router);
  // Without a view the command is still handled and logged, but the dialog does not open. The two
  // equal log lines at the end come from the run without a view and the one with it.
  EXPECT_TRUE(router.Execute(ID_VIEW_DM_EFFECTS));
  EXPECT_EQ(ui.dmDialogs, 0);
  ui.hasView = true;
  EXPECT_TRUE(router.Execute(ID_VIEW_DM_EFFECTS));
  EXPECT_EQ(ui.dmDialogs, 1);
  EXPECT_EQ(Rep().Logs(), Msgs({"OnViewDM_Effects (CMainFrame)", "OnViewDM_Effects (CMainFrame)"}));
}

TEST_F(ResourceCommandsTest, MoreScriptsRunsThePickedOne) {
  SetScripts({{"b", "/missing/b.qta"}, {"a", "/missing/a.qta"}});
  std::vector<std::string> listed;
  ui.select = [&](const std::vector<std::string>& rows, int&, int&, int& picked) {
    listed = rows;
    // An index into the rows as they were passed, so 1 means "a", although a sorted display would
    // put it first.
    picked = 1;
    return true;
  };
  OnScriptMore();
  EXPECT_EQ(listed, (std::vector<std::string>{"b", "a"})) << "in list order; the dialog sorts";
  EXPECT_EQ(ui.titles, std::vector<std::string>{"Select script to run"});
  // Neither script file exists, so this error from the runner is the sign that the picked script
  // got that far.
  EXPECT_EQ(Rep().Errors(), Msgs({"RunScriptFile error:\r\n - file not found"})) << "a reached RunScriptFile";
}

}  // namespace
}  // namespace vorn
