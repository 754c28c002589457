// The Extension Manager without its window: texts, button states, layout
// and the operations on the installed list with their questions.
#include "app/commands/ExtManagerModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"
#include "core/hostui/HostUi.h"
#include "platform/MsgBox.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Reads the installed list anew on each call, so one comparison covers what is stored: the names,
// their order and their enabled state.
std::vector<std::string> Texts() {
  std::vector<std::string> out;
  for (const SExtEntry& e : ReadExtEntries()) out.push_back(ExtEntryText(e));
  return out;
}

TEST(ExtManagerModel, EntryTexts) {
  const struct {
    bool enabled, global;
    const char* text;
  } cases[] = {{true, false, "x"},
               {false, false, "x (disabled)"},
               {true, true, "x (global)"},
               {false, true, "x (global, disabled)"}};
  for (const auto& c : cases) EXPECT_EQ(ExtEntryText({"x", c.enabled, c.global}), c.text);
}

// A selection of -1 means that no row is selected, which turns off every button that acts on a
// row. Up needs a row above and Down a row below: with three entries, row 0 can only go down, row
// 2 only up and row 1 both ways.
TEST(ExtManagerModel, ButtonStates) {
  const std::vector<SExtEntry> three = {{"a", true}, {"b", false}, {"c", true}};
  const struct {
    // The caption for all entries depends on the whole list and not on the selection. One disabled
    // entry, such as "b" in three, makes it "Enable all"; with none disabled, the empty list
    // included, it is "Disable all". In the "odd" row the false fourth field turns off the row's
    // buttons and gives the caption "Enable", although the entry is enabled.
    std::vector<SExtEntry> entries;
    int sel;
    bool enable, up, dn;
    const char *caption, *allCaption;
  } cases[] = {
      {{}, -1, false, false, false, "Enable", "Disable all"},
      {three, -1, false, false, false, "Enable", "Enable all"},
      {three, 0, true, false, true, "Disable", "Enable all"},
      {three, 1, true, true, true, "Enable", "Enable all"},
      {three, 2, true, true, false, "Disable", "Enable all"},
      {{{"a", true}}, 0, true, false, false, "Disable", "Disable all"},
      {{{"odd", true, false, false}}, 0, false, false, false, "Enable", "Disable all"},
  };
  for (const auto& c : cases) {
    const SExtButtons b = ExtButtonStates(c.entries, c.sel);
    // Labels a failure with entry count and selection, for example "3/1" for the middle row of
    // three.
    const std::string what = std::to_string(c.entries.size()) + "/" + std::to_string(c.sel);
    EXPECT_EQ(b.enable, c.enable) << what;
    // Remove has no column of its own, because it is expected to be available exactly when Enable
    // is.
    EXPECT_EQ(b.remove, c.enable) << what;
    EXPECT_EQ(b.up, c.up) << what;
    EXPECT_EQ(b.dn, c.dn) << what;
    EXPECT_EQ(b.enableCaption, c.caption) << what;
    EXPECT_EQ(b.enableAllCaption, c.allCaption) << what;
  }
}

// The numbers follow from a margin of 10, a padding of 8 and buttons of 75 by 25. The button
// column starts at 300 - 10 - 75 = 215, which leaves the list 215 - 8 - 10 = 197 wide. Rows are 25
// + 8 = 33 apart, from 8 to 173. Up and Down share one row: (75 - 8) / 2 rounds down to 33, so
// Down starts at 215 + 33 + 8 = 256. OK sits on the bottom margin, at 300 - 10 - 25 = 265.
TEST(ExtManagerModel, LayoutFromTheSettings) {
  const SExtManagerLayout l = LayoutExtManager(300, 300, SExtManagerSizes{});
  EXPECT_EQ(l.list, (SRectI{10, 10, 197, 280}));
  EXPECT_EQ(l.load, (SRectI{215, 8, 75, 25}));
  EXPECT_EQ(l.enable, (SRectI{215, 41, 75, 25}));
  EXPECT_EQ(l.enableAll, (SRectI{215, 74, 75, 25}));
  EXPECT_EQ(l.remove, (SRectI{215, 107, 75, 25}));
  EXPECT_EQ(l.up, (SRectI{215, 140, 33, 25}));
  EXPECT_EQ(l.dn, (SRectI{256, 140, 33, 25}));
  EXPECT_EQ(l.scan, (SRectI{215, 173, 75, 25}));
  EXPECT_EQ(l.ok, (SRectI{215, 265, 75, 25}));
}

class ExtManagerOpsTest : public ::testing::Test {
 protected:
  // Every test starts with A, B and C installed and enabled. The recorder is cleared afterwards,
  // so that nothing reported during the installation is counted in a test.
  void SetUp() override {
    for (const char* name : {"A", "B", "C"}) host.Install(name);
    rec.Clear();
  }
  CLoaderHost host;
  CReportRecorder rec;
  CExtManagerOps ops;
};

TEST_F(ExtManagerOpsTest, ToggleAndEnableAll) {
  EXPECT_EQ(ops.ToggleEnable(1), 1);
  EXPECT_TRUE(ops.Changed());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B (disabled)", "C"}));
  // EnableAll follows the rule of its caption: with B disabled it enables everything, and the
  // second call, finding everything enabled, disables everything.
  ops.EnableAll(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B", "C"}));
  ops.EnableAll(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"A (disabled)", "B (disabled)", "C (disabled)"}));
  ops.ToggleEnable(0);
  // Reads the flag from the host's settings, so the check does not rest on the displayed text
  // alone.
  EXPECT_EQ(host.Flag("A", "EnableFlag"), 1);
  EXPECT_TRUE(rec.Errors().empty());

  // A second object is needed because ops already reports a change, while Changed has to stay
  // false here.
  CExtManagerOps none;
  EXPECT_EQ(none.ToggleEnable(-1), -1);
  EXPECT_FALSE(none.Changed());
}

// Move returns the row where the entry ends up, so that the selection can follow it. A move past
// either end returns the same row and does not count as a change.
TEST_F(ExtManagerOpsTest, UpAndDownReorder) {
  EXPECT_EQ(ops.Move(0, -1), 0);
  EXPECT_EQ(ops.Move(2, +1), 2);
  EXPECT_FALSE(ops.Changed()) << "nothing moves past the ends";
  // C moves up from row 2 to row 1 and changes places with B; the next call moves A down from row
  // 0 to row 1.
  EXPECT_EQ(ops.Move(2, -1), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(ops.Move(0, +1), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_TRUE(ops.Changed());
}

TEST_F(ExtManagerOpsTest, RemoveAsksFirst) {
  // Only the first question has a queued answer. The second Remove takes the question's default,
  // which lets the removal go ahead.
  rec.QueueAnswer(IDNO);
  ops.Remove(1);
  EXPECT_EQ(Texts().size(), 3u);
  EXPECT_FALSE(ops.Changed());
  // Row 2 was the last one, so the returned selection falls back to 1, the new last row.
  EXPECT_EQ(ops.Remove(2), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(rec.Queries(), (Msgs{"Are you sure you want to remove the plugin 'B'?",
                                 "Are you sure you want to remove the plugin 'C'?"}));
  EXPECT_TRUE(ops.Changed());
}

// Covers three folders: an empty one, one with several new plug-ins, and one where everything is
// already installed. Only the first gives a notice.
TEST_F(ExtManagerOpsTest, ScanFolderOffersOnlyNewPlugins) {
  const fs::path dir = fs::path(host.Root()) / "scan";
  fs::create_directories(dir / "sub");
  EXPECT_EQ(ops.ScanFolder(dir.string(), -1), -1);
  EXPECT_EQ(rec.Notes(), Msgs{"No new extensions found"});

  // Three new names are needed: after Yes and Cancel a third plug-in is still left, so a scan that
  // went on past Cancel would ask a third question.
  for (const fs::path& f : {dir / "A.qev", dir / "sub" / "D.qev", dir / "E.qev", dir / "F.qev"})
    std::ofstream(f) << "x";
  rec.Clear();
  // A is installed already; the first new one: Yes, then Cancel ends the
  // scan at the next (the folder's order is the file system's).
  rec.QueueAnswer(IDYES);
  rec.QueueAnswer(IDCANCEL);
  ops.ScanFolder(dir.string(), -1);
  EXPECT_TRUE(rec.Notes().empty());
  const Msgs asked = rec.Queries();
  ASSERT_EQ(asked.size(), 2u);
  // The names are one letter long, so the character after the first quote is the whole name. It is
  // read from the question because the order of the files is not fixed.
  const std::string first = asked[0].substr(asked[0].find('\'') + 1, 1);
  EXPECT_EQ(asked[0], "Found new plugin '" + first + "'. Install?");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B", "C", first}));
  EXPECT_TRUE(ops.Changed());

  // Everything found is installed: no question, no message.
  CExtManagerOps again;
  // Clears the earlier questions and deletes the two new files that were not installed, leaving
  // only A and the first one accepted.
  rec.Clear();
  for (const char* name : {"D", "E", "F"})
    if (name != first)
      fs::remove(name == std::string("D") ? dir / "sub" / "D.qev" : dir / (std::string(name) + ".qev"));
  // A folder holding only known plug-ins stays silent, unlike the empty folder, which gives the
  // "No new extensions found" notice.
  again.ScanFolder(dir.string(), -1);
  EXPECT_TRUE(rec.Queries().empty());
  EXPECT_TRUE(rec.Notes().empty());
  EXPECT_FALSE(again.Changed());
}

// The command: the window, the file saved, the restart question after a change.
TEST_F(ExtManagerOpsTest, CommandAsksToRestartAfterAChange) {
  CCommandRouter router;
  bool change = false;
  // The callback takes the place of the window and returns whether anything was changed. It
  // captures change by reference, so setting the variable later alters the second run without
  // registering again.
  RegisterExtensionManagerCommand(router, [&] { return change; });
  EXPECT_TRUE(router.Execute(ID_EXTENSION_MANAGER));
  EXPECT_TRUE(rec.Queries().empty());
  EXPECT_TRUE(rec.HasLog("OnExtensionManager (CMainFrame)"));
  change = true;
  rec.QueueAnswer(IDNO);
  EXPECT_TRUE(router.Execute(ID_EXTENSION_MANAGER));
  EXPECT_EQ(rec.Queries(), Msgs{kRestartQuestion});
  // The style offers Yes and No only, so there is no Cancel answer to handle.
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>{MB_YESNO | MB_ICONQUESTION});
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Yes to the restart question asks the application for a restart.
TEST(ExtensionManagerCommand, YesRequestsARestart) {
  CAppFixture fx;
  CReportRecorder rec;
  CCommandRouter router;
  // The callback always reports a change, so the restart question is certain to come up.
  RegisterExtensionManagerCommand(router, [] { return true; });
  rec.QueueAnswer(IDYES);
  EXPECT_TRUE(router.Execute(ID_EXTENSION_MANAGER));
  EXPECT_EQ(rec.Queries(), Msgs{kRestartQuestion});
  EXPECT_TRUE(fx.App().IsRestartRequested());
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The eight window settings are created with their defaults; the stored
// size is what the next window opens with.
TEST(ExtensionManagerSizes, DefaultsCreatedAndSizeKept) {
  CAppFixture fx;
  const SExtManagerSizes first = ReadExtManagerSizes(96);
  EXPECT_EQ(first.wndCx, 300);
  EXPECT_EQ(first.minCy, 300);
  EXPECT_EQ(first.buttonCx, 75);
  EXPECT_EQ(first.buttonCy, 25);
  EXPECT_EQ(first.margin, 10);
  EXPECT_EQ(first.padding, 8);
  // Stores only the width and height. The next read must return 420 and 360, while the minimum
  // width stays at its default of 300.
  StoreExtManagerSize(96, 420, 360);
  const SExtManagerSizes again = ReadExtManagerSizes(96);
  EXPECT_EQ(again.wndCx, 420);
  EXPECT_EQ(again.wndCy, 360);
  EXPECT_EQ(again.minCx, 300);
}

}  // namespace
}  // namespace vorn
