// The extension menus read from the plug-ins' menu records, and the
// extension commands that run the recorded functions.
#include "app/commands/ExtensionMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"
#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/BoundHostApi.h"
#include "extensions/hostapi/HostApiMenu.h"
#include "extensions/registry/QevFunc.h"
#include "support/app/FakeFuncs.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

using Nodes = std::vector<SExtMenuNode>;

VORN_FAKE_NAME(kRun, "P.Run");
VORN_FAKE_NAME(kWalk, "P.Walk");

// The fake functions are shared by all tests, so they are reset both before and after each one; a
// recorded call left over would upset the comparison of names.
class ExtensionMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterQevFuncTypes();
    Fakes().Reset();
  }
  void TearDown() override { Fakes().Reset(); }
  // An int item at a dotted path below "Fennmark.Menu.Tree".
  void Leaf(const std::string& path, int32_t value) {
    // The value is an index into the list of menu options, and the command id is 1000 plus that
    // index: a leaf of 1 becomes command 1001.
    ASSERT_TRUE(host.Settings().SetAppValue((std::string(kMenuTreePath) + "." + path).c_str(), VarID_int, &value));
  }
  CHeadlessHost host;
  CReportRecorder rec;
};

TEST_F(ExtensionMenusTest, NoItemsNoMenus) {
  const SExtMenus menus = ReadExtensionMenus();
  EXPECT_TRUE(menus.extensions.empty());
  EXPECT_TRUE(menus.fileImport.empty());
  EXPECT_TRUE(menus.fileExport.empty());
}

// Each part of a dotted path becomes a pop-up with id 0, and only the last part carries a command
// id. "Extensions.P.X.Y.Z" with value 2 gives P, X and Y as nested pop-ups and Z as 1002. The
// negative index of Broken and the string in Note are left out without affecting their neighbours.
TEST_F(ExtensionMenusTest, TreesBecomeNestedPopups) {
  Leaf("Extensions.P.A.B", 0);
  Leaf("Extensions.P.A.C", 1);
  Leaf("Extensions.P.X.Y.Z", 2);
  Leaf("Extensions.P.Broken", -1);
  std::string text = "not a menu item";
  host.Settings().SetAppValue((std::string(kMenuTreePath) + ".Extensions.P.Note").c_str(), VarID_string, &text);
  Leaf("File.Export.P.Out", 3);
  const SExtMenus menus = ReadExtensionMenus();
  const Nodes expected = {
      {"P", 0, {{"A", 0, {{"B", 1000, {}}, {"C", 1001, {}}}}, {"X", 0, {{"Y", 0, {{"Z", 1002, {}}}}}}}}};
  EXPECT_EQ(menus.extensions, expected);
  EXPECT_EQ(menus.fileExport, (Nodes{{"P", 0, {{"Out", 1003, {}}}}}));
  EXPECT_TRUE(menus.fileImport.empty());
}

// The File items come only with items of the Extensions menu.
TEST_F(ExtensionMenusTest, ImportAloneShowsNothing) {
  Leaf("File.Import.In", 0);
  EXPECT_TRUE(ReadExtensionMenus().fileImport.empty());
}

// A plug-in inserts its items as it loads; choosing one runs its function.
TEST_F(ExtensionMenusTest, FixturePluginItemRunsItsFunction) {
  Fakes().Add<kRun>(VarID_bool);
  Fakes().Add<kWalk>(VarID_bool);
  CInProcessPlugin plugin("P");
  CBoundHostApi api(plugin.ID());
  // The function is named without its plug-in; the plug-in "P" supplies the prefix, so "Run"
  // reaches the fake "P.Run". Ids follow the order of insertion: 1000 for Run, then 1001 for Walk.
  ASSERT_TRUE(api.menu_InsertItem("Run", "Tools.Run"));
  ASSERT_TRUE(api.menu_InsertItem("Walk", "Tools.Walk"));
  EXPECT_EQ(ReadExtensionMenus().extensions,
            (Nodes{{"P", 0, {{"Tools", 0, {{"Run", 1000, {}}, {"Walk", 1001, {}}}}}}}));

  CCommandRouter router;
  RegisterExtensionCommands(router);
  // No item has this id, yet it is enabled: the rule does not depend on an item being there.
  CCmdUI ui(1999);
  router.Update(ui);
  EXPECT_EQ(ui.Enabled(), true);
  // Run in the reverse of the insertion order, so that the recorded names prove which id ran which
  // function.
  EXPECT_TRUE(router.Execute(1001));
  EXPECT_TRUE(router.Execute(1000));
  EXPECT_EQ(Fakes().Names(), (std::vector<std::string>{kWalk, kRun}));
  EXPECT_TRUE(rec.Errors().empty());

  // Only indexes 0 and 1 exist. The router still handles the command and returns true; the failure
  // shows up as a reported error.
  EXPECT_TRUE(router.Execute(1002));
  EXPECT_EQ(rec.Errors(), Msgs{"CMainFrame::OnExtFunc error:\r\n - retrieve item (invalid ID?)"});
}

TEST_F(ExtensionMenusTest, ExtFuncFailures) {
  // The list of menu options has not been created yet, which has an error of its own, apart from
  // that of a bad index.
  OnExtFunc(1000);
  EXPECT_EQ(rec.Errors(), Msgs{"CMainFrame::OnExtFunc error:\r\n - cannot get menu item ID"});
  rec.Clear();
  {
    // The inner block releases the tree before OnExtFunc is called.
    CSettingsTree::CLock lock(host.Settings());
    CVar* ids = nullptr;
    ASSERT_TRUE(host.Settings().AppVarList.GetOrCreateEx(VarID_varlist, kMenuIdsPath, &ids));
    // Entry 0 is an option whose function was never set and entry 1 has the wrong type. They are
    // reached through 1000 and 1001, while 999 gives the index -1.
    ASSERT_TRUE(ids->As<CVarList>()->Create(VarID_ExtMenuOption, ""));
    ASSERT_TRUE(ids->As<CVarList>()->Create(VarID_int, ""));
  }
  OnExtFunc(1000);
  OnExtFunc(1001);
  OnExtFunc(999);
  EXPECT_EQ(rec.Errors(), (Msgs{"CMainFrame::OnExtFunc error:\r\n - menu item has no attached function",
                                "CMainFrame::OnExtFunc error:\r\n - retrieve item (invalid ID?)",
                                "CMainFrame::OnExtFunc error:\r\n - retrieve item (invalid ID?)"}));
}

}  // namespace
}  // namespace vorn
