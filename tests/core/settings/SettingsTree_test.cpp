// The settings tree as the layers below the application reach it.
#include "core/settings/SettingsTree.h"

#include <gtest/gtest.h>

#include <string>

#include "core/VarList.h"
#include "support/core/HeadlessHost.h"

namespace vorn {
namespace {

// The callback is skipped and false returned, so a caller can tell that nothing was read or
// written.
TEST(SettingsTreeService, WithoutAnInstalledTreeNothingIsReached) {
  ASSERT_EQ(GetSettingsTree(), nullptr);
  bool ran = false;
  EXPECT_FALSE(WithSettingsTree([&](CVarList&) { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(HostTest, TheHostsTreeIsTheInstalledOne) {
  ASSERT_EQ(GetSettingsTree(), &Host().Settings());
  // The value is written through the service and read back through the host, so both must reach
  // the same tree.
  EXPECT_TRUE(WithSettingsTree([](CVarList& tree) { tree.SetValueA("Local.A", int32_t(3)); }));
  EXPECT_EQ(Host().Settings().GetAppValueOr<int32_t>("Local.A", 0), 3);
  // With false a missing list is only looked up and gives null; with true it is created, and later
  // lookups return that same list.
  EXPECT_EQ(Host().Settings().GetList("Missing.List", false), nullptr);
  CVarList* made = Host().Settings().GetList("Made.List", true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Host().Settings().GetList("Made.List", false), made);
  EXPECT_EQ(Host().Settings().GetList("Local.A", false), nullptr) << "an item that is no list";
}

// Named counters live in the tree; the unnamed one is the session's.
TEST_F(HostTest, CountersByNameAndTheSessionsCounter) {
  CSettingsTree& tree = Host().Settings();
  EXPECT_EQ(tree.GetNamedUID("x"), 0);
  EXPECT_EQ(tree.GetNamedUID("x"), 1);
  EXPECT_EQ(tree.GetNamedUID("y"), 0);
  // The tree stores the next number to give out: after 0 and 1 it holds 2.
  EXPECT_EQ(tree.GetAppValueOr<int32_t>("UIDs.x", -1), 2);
  // An empty name and a null one share the session's counter, so the three calls give 0, 1 and 2.
  EXPECT_EQ(tree.GetNamedUID(""), 0);
  EXPECT_EQ(tree.GetNamedUID(nullptr), 1);
  EXPECT_EQ(Host().Session().GetNextUID(), 2);
}

TEST_F(HostTest, TheScriptFolderScanAddsWhatTheInstalledScannerFinds) {
  CSettingsTree& tree = Host().Settings();
  CVarList files;
  tree.ScanScriptFolder("/scripts", files);
  EXPECT_EQ(files.GetCount(), 0) << "without a scanner the list stays as read";
  // The scanner receives the folder and the list to fill; the tree itself knows nothing of script
  // files.
  tree.SetScriptFolderScanner(
      [](const std::string& folder, CVarList& list) { list.AddValueT<std::string>(nullptr, folder + "/found.qta"); });
  tree.ScanScriptFolder("/scripts", files);
  ASSERT_EQ(files.GetCount(), 1);
  EXPECT_EQ(*files.At(0)->As<std::string>(), "/scripts/found.qta");
  // Takes the scanner out again, so that the tree does not keep it beyond this test.
  tree.SetScriptFolderScanner(nullptr);
}

}  // namespace
}  // namespace vorn
