// The family menu through the real lookup: the records of the extension
// menus in the settings tree.
#include "extensions/hostapi/HostApiMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "BoundHostApi.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

// All three registered names share this body, so the tests tell functions apart by their CQevFunc
// and never by what a call does.
bool Nothing(CVar*, CVar*) { return true; }

class HostApiMenuTest : public ::testing::Test {
 protected:
  // The part before the dot names the owning plug-in: P has F and G, Other has F alone, which
  // RefusalsChangeNothing relies on.
  void SetUp() override {
    ASSERT_TRUE(RegisterQevFuncTable(
        {{"P.F", &Nothing, VarID_bool, {}}, {"P.G", &Nothing, VarID_bool, {}}, {"Other.F", &Nothing, VarID_bool, {}}}));
    // Registration may log too; clearing here lets the tests compare whole message lists.
    reports.Clear();
  }
  // The command item at a tree path: its menu ID, or -99 when absent.
  int Leaf(const std::string& path) {
    // The lock is held over both the find and the read, since the pointer leads into the tree
    // itself.
    CSettingsTree::CLock lock(app.Settings());
    const CVar* v = app.Settings().AppVarList.Find(std::string(kMenuTreePath) + "." + path);
    // A submenu also gives -99, as it holds no int32_t. The marker is not -1 because a refused
    // insertion can leave an item whose stored ID is -1.
    return v && v->As<int32_t>() ? *v->As<int32_t>() : -99;
  }
  int OptionCount() {
    CSettingsTree::CLock lock(app.Settings());
    const CVarList* ids = app.Settings().AppVarList.FindData<CVarList>(kMenuIdsPath);
    // Before the first insertion the list does not exist, which counts as 0 options.
    return ids ? ids->GetCount() : 0;
  }
  ExtMenuOption Option(int id) {
    CSettingsTree::CLock lock(app.Settings());
    const CVarList* ids = app.Settings().AppVarList.FindData<CVarList>(kMenuIdsPath);
    // A menu ID is the index in this list. Only the upper bound is checked, so callers pass an ID
    // of 0 or more.
    const ExtMenuOption* option = ids && id < ids->GetCount() ? ids->At(id)->As<ExtMenuOption>() : nullptr;
    // Returned by value, so the option can be read after the lock is gone.
    return option ? *option : ExtMenuOption{};
  }
  // Takes the full registered name such as "P.F", whereas the menu entries take the bare "F" and
  // add the plug-in themselves.
  CQevFunc* Func(const char* name) {
    CQevFunc* func = nullptr;
    CQevRegistry::GetQevFunc(name, &func);
    return func;
  }

  CHeadlessHost app;
  // Declared before api, which is built from this plug-in's handle; the name "P" must match the
  // prefix of the functions registered in SetUp.
  CInProcessPlugin plugin{"P"};
  CBoundHostApi api{plugin.ID()};
  CReportCapture reports;
};

TEST_F(HostApiMenuTest, ItemUnderThePluginsOwnSubmenu) {
  ASSERT_TRUE(api.menu_InsertItem("F", "Tools.Run"));
  // The tree path gains the prefix Extensions.P, while the option's menuPath below keeps the path
  // exactly as the plug-in gave it.
  EXPECT_EQ(Leaf("Extensions.P.Tools.Run"), 0);
  ASSERT_EQ(OptionCount(), 1);
  const ExtMenuOption option = Option(0);
  EXPECT_EQ(option.func, Func("P.F"));
  EXPECT_EQ(option.menuPath, "Tools.Run");
  EXPECT_FALSE(option.runInThread);
  EXPECT_EQ(reports.Logs(), Msgs({"ExtFunc_menu_InsertItem report:\r\n - Extension 'P' is adding function 'F' to "
                                  "the menu at 'Tools.Run'",
                                  " - Menu ID is 0"}));

  // The second option takes the next index, 1. The Ex entry differs by its last argument, which
  // ends up in runInThread.
  ASSERT_TRUE(api.menu_InsertItemEx("G", "Tools.Walk", true));
  EXPECT_EQ(Leaf("Extensions.P.Tools.Walk"), 1);
  EXPECT_TRUE(Option(1).runInThread);
  EXPECT_TRUE(reports.Errors().empty());
}

TEST_F(HostApiMenuTest, APathHoldsOneFunction) {
  ASSERT_TRUE(api.menu_InsertItem("F", "Tools.Run"));
  reports.Clear();
  // The path decides, not the function: G is refused because F already sits at Tools.Run.
  EXPECT_FALSE(api.menu_InsertItem("G", "Tools.Run"));
  EXPECT_EQ(api.menu_InsertItem2("G", "Tools", 0, 0), -1) << "a submenu is no command";
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_menu_InsertItem error:\r\n - cannot create menu option in tree",
                                    "ExtFunc_menu_InsertItem2 error:\r\n - cannot create menu option in tree"}));
  // Neither refusal leaves an option behind, and the item keeps ID 0, so IDs already handed out
  // still point at the right function.
  EXPECT_EQ(OptionCount(), 1);
  EXPECT_EQ(Leaf("Extensions.P.Tools.Run"), 0);
}

// A plug-in loaded again inserts its items again: the same function at the
// same path keeps its menu ID and adds no option.
TEST_F(HostApiMenuTest, TheSameFunctionAgainKeepsItsID) {
  ASSERT_TRUE(api.menu_InsertItem("F", "Tools.Run"));
  ASSERT_EQ(api.menu_InsertItem2("G", "Walk", 2, 0), 1);
  reports.Clear();
  // Same function and path, but another flag: ID 0 stays and the stored option is updated in
  // place.
  EXPECT_TRUE(api.menu_InsertItemEx("F", "Tools.Run", true));
  EXPECT_EQ(api.menu_InsertItem2("G", "Walk", 2, 0), 1);
  EXPECT_EQ(OptionCount(), 2);
  EXPECT_TRUE(Option(0).runInThread) << "the flag of the latest insertion";
  EXPECT_TRUE(reports.Errors().empty());
  EXPECT_EQ(reports.Logs().back(), " - Menu ID is 1");
}

TEST_F(HostApiMenuTest, PlacesByKind) {
  // The kind selects the parent menu; 7 lands where menu_InsertItem puts its items. The last row
  // is no insertion, only a path to look up afterwards.
  const struct {
    int kind;
    const char* leaf;
  } cases[] = {{2, "File.Import.Heights.PNG"},
               {3, "File.Export.Heights.PNG"},
               {1, "Extensions.Heights.PNG"},
               {7, "Extensions.P.Heights.PNG"},
               {0, "File.Import.Heights"}};
  for (int i = 0; i < 4; ++i) {
    // The list starts empty and each row has a path of its own, so the one function F gets four
    // options with the IDs 0 to 3.
    EXPECT_EQ(api.menu_InsertItem2("F", "Heights.PNG", cases[i].kind, 123), i) << cases[i].kind;
    EXPECT_EQ(Leaf(cases[i].leaf), i);
    EXPECT_FALSE(Option(i).runInThread);
  }
  EXPECT_EQ(Leaf(cases[4].leaf), -99) << "a submenu";
}

TEST_F(HostApiMenuTest, RefusalsChangeNothing) {
  EXPECT_EQ(api.menu_InsertItem2("Missing", "Tools.Run", 2, 0), -1);
  EXPECT_FALSE(api.menu_InsertItem("Missing", "Tools.Run"));
  // Called directly, because the bound api would fill in the plug-in's handle.
  EXPECT_EQ(ExtFunc_menu_InsertItem2(nullptr, "F", "Tools.Run", 2, 0), -1);
  EXPECT_FALSE(ExtFunc_menu_InsertItemEx(nullptr, "F", "Tools.Run", false));
  CInProcessPlugin other{"Other"};
  // P has a G but Other has none: the name is looked up under the calling plug-in only.
  EXPECT_FALSE(ExtFunc_menu_InsertItem(other.ID(), "G", "Run")) << "only the plug-in's own functions";
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_menu_InsertItem2 error:\r\n - function not found",
                                    "ExtFunc_menu_InsertItem error:\r\n - function not found",
                                    "ExtFunc_menu_InsertItem2 error:\r\n - invalid DLL handle",
                                    "ExtFunc_menu_InsertItem error:\r\n - invalid DLL handle",
                                    "ExtFunc_menu_InsertItem error:\r\n - function not found"}));
  // A refused function must not even create the menu's branch in the settings.
  EXPECT_FALSE(app.Settings().AppVarExists("Fennmark.Menu"));
  // The first log entry already names 'Missing', so the insertion is announced before the function
  // is looked up.
  EXPECT_EQ(reports.Logs().front(),
            "ExtFunc_menu_InsertItem 2report:\r\n - Extension 'P' is adding function 'Missing' to the menu at "
            "'Tools.Run'");
}

TEST_F(HostApiMenuTest, The1000thOptionIsRefused) {
  {
    // The block ends the lock before the entries are called.
    CSettingsTree::CLock lock(app.Settings());
    CVarList* ids = app.Settings().GetList(kMenuIdsPath, true);
    ASSERT_NE(ids, nullptr);
    // Fills all places but one, directly in the list, so no tree items are made for these options.
    for (int i = 0; i < kMaxMenuOptions - 1; ++i) ASSERT_TRUE(ids->Create(VarID_ExtMenuOption, nullptr));
  }
  // The last free index is still handed out; the next insertion is the one that finds no ID.
  EXPECT_EQ(api.menu_InsertItem2("F", "Last", 2, 0), kMaxMenuOptions - 1);
  EXPECT_EQ(api.menu_InsertItem2("G", "One more", 2, 0), -1);
  EXPECT_EQ(
      reports.Errors(),
      Msgs({"ExtFunc_menu_InsertItem2 error:\r\n - insufficient IDs have been allocated. Please yell at Tovrin."}));
  // The tree item is made before the ID is sought, so it remains with -1 as its value.
  EXPECT_EQ(Leaf("File.Import.One more"), -1);
  EXPECT_EQ(OptionCount(), kMaxMenuOptions);
  reports.Clear();
  // The leftover item now occupies the path, so the retry already fails at the tree step and gives
  // the other message.
  EXPECT_EQ(api.menu_InsertItem2("G", "One more", 2, 0), -1);
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_menu_InsertItem2 error:\r\n - cannot create menu option in tree"}));
}

}  // namespace
}  // namespace vorn
