/*
 * Checks the model behind the file format options on a small set of formats, using a working copy
 * made for each test. A test picks an item by its path, makes it current, and then looks at the
 * buttons and description or moves the Active and Default marks. The marks belong to the formats
 * themselves, so they are read back from the same working copy. Taking or freeing that copy also
 * clears the current item, and a new one has to be made before items can be looked up again.
 */
#include "app/commands/FileFormatOptions.h"

#include <gtest/gtest.h>

#include "core/Var.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "support/app/AppFixture.h"
#include "support/app/SmallFormats.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

class FileFormatOptionsTest : public AppTest {
 protected:
  // The order matters: the base class sets up the application, the formats are built in it, and
  // only then is there something to copy.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(BuildSmallFormats());
    ASSERT_TRUE(model.MakeWorkingCopy());
  }
  // The pointer leads into the current working copy. It must not be kept once the copy is freed,
  // and the path can be looked up only while there is a list.
  CVar* Item(const char* path) { return model.GetFormatsList()->Find(path); }
  CFileConfig* Format(const char* path) { return Item(path)->As<CFileConfig>(); }

  CFileFormatOptions model;
};

TEST_F(FileFormatOptionsTest, ButtonsAndDescriptionFollowTheItem) {
  struct SCase {
    const char* path;  // null: no item
    SFormatButtons buttons;
    bool summary;
  };
  // The two group levels have neither buttons nor a summary. BMP is a format and so has its
  // summary, although all of its buttons are off; the summary therefore does not depend on the
  // buttons.
  const SCase cases[] = {
      {nullptr, {false, false, false}, false},
      {"Project maps", {false, false, false}, false},
      {"Project maps.Heightfield", {false, false, false}, false},
      {"Project maps.Heightfield.TER", {true, true, false}, true},
      {"Project maps.Heightfield.PNG16", {true, true, true}, true},
      {"Project maps.Heightfield.BMP", {false, false, false}, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "none");
    CVar* item = c.path ? Item(c.path) : nullptr;
    model.SetCurrent(item);
    EXPECT_EQ(model.GetButtons(), c.buttons);
    // A group gets the same fixed text as no item at all, as neither is a format.
    EXPECT_EQ(model.GetDescription(),
              c.summary ? item->As<CFileConfig>()->GetSummaryText() : std::string("No file format is selected."));
    // Options are handed out exactly when their button is on.
    EXPECT_EQ(model.GetCurrentOptions() != nullptr, c.buttons.options);
  }
}

// A list with an item that is no format cannot be marked: nothing moves,
// so the list keeps the one format it had.
TEST_F(FileFormatOptionsTest, AnUnreadableItemLeavesEveryFlag) {
  CReportRecorder rec;
  CVarList* heightfield = model.GetFormatsList()->FindData<CVarList>("Project maps.Heightfield");
  // The stray value sits beside the formats in the same group, where moving a mark has to go
  // through every sibling.
  ASSERT_TRUE(heightfield->AddValueT("Stray", true));
  model.SetCurrent(Item("Project maps.Heightfield.PNG16"));
  EXPECT_FALSE(model.SelectCurrent());
  EXPECT_FALSE(model.DefaultCurrent());
  EXPECT_TRUE(
      rec.HasError("CFileFormatOptions_dlg::SelectCurrent error\n - cannot access data in last page var (part 2)"));
  EXPECT_TRUE(
      rec.HasError("CFileFormatOptions_dlg::DefaultCurrent error\n - cannot access data in last page var (part 2)"));
  // TER was active before the calls. Had the marks been moved before the failure was found, TER
  // would have lost its mark here.
  EXPECT_TRUE(Format("Project maps.Heightfield.TER")->Active);
  EXPECT_FALSE(Format("Project maps.Heightfield.PNG16")->Active);
  EXPECT_FALSE(Format("Project maps.Heightfield.PNG16")->Default);
}

TEST_F(FileFormatOptionsTest, MakeDefaultMovesTheDefaultMarkOnly) {
  // Set by hand, so that there is an earlier default for the call to take away.
  Format("Project maps.Heightfield.TER")->Default = true;
  model.SetCurrent(Item("Project maps.Heightfield.PNG16"));
  EXPECT_TRUE(model.DefaultCurrent());
  EXPECT_TRUE(Format("Project maps.Heightfield.PNG16")->Default);
  EXPECT_FALSE(Format("Project maps.Heightfield.TER")->Default);
  // The Active mark stays with TER although PNG16 is now the default: the two marks are
  // independent.
  EXPECT_TRUE(Format("Project maps.Heightfield.TER")->Active);
  EXPECT_FALSE(Format("Project maps.Heightfield.PNG16")->Active);
}

TEST_F(FileFormatOptionsTest, FreeAndTakeLeaveNoCurrentItem) {
  model.SetCurrent(Item("Project maps.Heightfield.TER"));
  // Ownership passes to the caller, so the model keeps neither the list nor a current item, and a
  // second take returns null.
  std::unique_ptr<CVar> taken = model.TakeFormats();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(model.GetCurrent(), nullptr);
  EXPECT_EQ(model.GetFormatsList(), nullptr);
  EXPECT_EQ(model.TakeFormats(), nullptr);
  ASSERT_TRUE(model.MakeWorkingCopy());
  model.SetCurrent(Item("Project maps.Heightfield.TER"));
  model.FreeFormats();
  EXPECT_EQ(model.GetCurrent(), nullptr);
  EXPECT_EQ(model.GetFormatsList(), nullptr);
}

TEST_F(FileFormatOptionsTest, HelpTargetIsAPathSettingCreatedWithItsDefault) {
  // This first read is what creates the setting, so it has to come before the stored value is
  // looked up.
  EXPECT_EQ(GetFormatsHelpTarget(), kFormatsHelpDefault);
  std::string stored;
  ASSERT_TRUE(GetSettingsTree()->GetPathSetting(kFormatsHelpSetting, stored));
  EXPECT_EQ(stored, kFormatsHelpDefault);
  std::string mine = "https://example.org/formats";
  // Overwrites the created value; the next read must return it and not the default.
  GetSettingsTree()->SetAppValue("Paths.Vorn.User-guide.Formats", VarID_string, &mine);
  EXPECT_EQ(GetFormatsHelpTarget(), mine);
}

}  // namespace
}  // namespace vorn
