// The climate manager's and editor's rules: unique names, list texts and
// buttons, file-name completion, and the commit that re-binds the project.
#include "dialogs/resources/ClimateRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/ClimateFile.h"
#include "support/app/ResourceEditorFixture.h"

namespace vorn {
namespace {

// MakeNamesUnique edits the list in place and goes from front to back: the first holder of a name
// keeps it, and a later match gets the first free number from 2 up. Matching ignores case, beyond
// ASCII too, and the new name takes the spelling of the earlier entry, so "ärid" after "Ärid"
// becomes "Ärid-2". A number already in use is skipped: with "desert-2" in the list, "DESERT"
// becomes "Desert-3".
TEST(ClimateNames, MakeNamesUniqueTable) {
  struct SCase {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"Temperate", "Temperate", "Temperate"}, {"Temperate", "Temperate-2", "Temperate-3"}},
      {{"Alpine", "Alpine (copy)", "Alpine (copy)"}, {"Alpine", "Alpine (copy)", "Alpine (copy)-2"}},
      {{"Ärid", "ärid"}, {"Ärid", "Ärid-2"}},
      {{"Ωmega", "ωMEGA"}, {"Ωmega", "Ωmega-2"}},
      {{"Desert", "desert-2", "DESERT"}, {"Desert", "desert-2", "Desert-3"}},
      {{"A", "B"}, {"A", "B"}},
  };
  for (auto& c : cases) {
    // The call overwrites its argument, so it works on a copy and the table's input stays intact
    // for the failure text.
    std::vector<std::string> names = c.in;
    MakeNamesUnique(names);
    EXPECT_EQ(names, c.out) << c.in[0];
  }
  // Every candidate taken: the name stays.
  std::vector<std::string> names{"Taiga"};
  // Fills the suffixes 2 to 254. The later "taiga" keeps its name, so the search ends there and
  // does not go on to "Taiga-255".
  for (int k = 2; k <= 254; ++k) names.push_back(StrFormat("Taiga-%d", k));
  names.push_back("taiga");
  // Taken after the duplicate was added: the list may still hold two equal names afterwards, and
  // callers cannot count on uniqueness once the numbers run out.
  std::vector<std::string> expected = names;
  MakeNamesUnique(names);
  EXPECT_EQ(names, expected);
}

TEST(ClimateNames, CaseFoldingKeepsDifferentLettersApart) {
  EXPECT_TRUE(EqualNoCaseUtf8("ÄRID", "ärid"));
  EXPECT_TRUE(EqualNoCaseUtf8("ЛЕС", "лес"));
  // Only case is folded. An accented letter and its base letter remain two names, so both climates
  // may exist side by side.
  EXPECT_FALSE(EqualNoCaseUtf8("Ärid", "Arid"));
  // A common prefix is not enough; the lengths must agree as well.
  EXPECT_FALSE(EqualNoCaseUtf8("ab", "abc"));
}

// Row 0 is the "create" line and -1 means no selection, so the climates fill rows 1 to n. With n =
// 3, row 1 cannot go up and row 3 cannot go down; with n = 1, neither move is open. The go button
// depends on the calc choice alone and works even without a selection.
TEST(ClimateManagerButtons, FollowTheSelection) {
  struct SCase {
    int r, n, calc;
    const char* add;
    bool edit, up, down, go;
  } cases[] = {{0, 3, 0, "Create", false, false, false, false}, {-1, 3, 1, "Create", false, false, false, true},
               {1, 3, 0, "Copy", true, false, true, false},     {2, 3, 4, "Copy", true, true, true, true},
               {3, 3, 0, "Copy", true, true, false, false},     {1, 1, 0, "Copy", true, false, false, false}};
  for (const auto& c : cases) {
    const SListButtons b = ClimateManagerButtons(c.r, c.n, c.calc);
    EXPECT_EQ(b.addText, c.add) << c.r;
    EXPECT_EQ(b.edit, c.edit) << c.r;
    // Remove shares the flag of edit: both need a real climate row.
    EXPECT_EQ(b.remove, c.edit) << c.r;
    EXPECT_EQ(b.up, c.up) << c.r;
    EXPECT_EQ(b.down, c.down) << c.r;
    EXPECT_EQ(b.go, c.go) << c.r;
  }
  // Choices 1 to 4 stand for jobs, offset by three in the values checked here: 1 gives 4 and 4
  // gives 7. Choices outside that range, such as 0 and 5, give 0, which starts nothing.
  EXPECT_EQ(ClimateCalcJob(0), 0);
  EXPECT_EQ(ClimateCalcJob(1), 4);
  EXPECT_EQ(ClimateCalcJob(4), 7);
  EXPECT_EQ(ClimateCalcJob(5), 0);
}

using ClimateEditorRows = ResourceEditorTest;

// A climate holds an entry 0 from the start, and the list shows the "new" line in its place. Row
// numbers and land-type indices therefore agree, and no offset is needed between them.
TEST_F(ClimateEditorRows, DisabledLandTypesAreCommentedOut) {
  CClimate c;
  c.AddLandType("Grass");
  CLandType* rock = c.AddLandType("Rock");
  ASSERT_NE(rock, nullptr);
  rock->m_Enabled = false;
  EXPECT_EQ(LandTypeRows(c), (std::vector<std::string>{"<< new land type >>", "1: Grass", "2: /* Rock */"}));
  // The button names the action it would take, the opposite of the present state: the disabled
  // Rock offers "Enable".
  EXPECT_EQ(LandTypeListButtons(2, 3, c).enableText, "Enable");
  EXPECT_EQ(LandTypeListButtons(1, 3, c).enableText, "Disable");
  const SListButtons none = LandTypeListButtons(0, 3, c);
  EXPECT_FALSE(none.edit);
  EXPECT_EQ(none.addText, "Create");
  // The count of 3 includes entry 0, unlike the climate manager's count, so row 2 is already the
  // last one and cannot move down.
  EXPECT_FALSE(LandTypeListButtons(2, 3, c).down);
  EXPECT_TRUE(LandTypeListButtons(1, 3, c).down);
  // Entry 0's name is refused for a rename, free for a new land type.
  EXPECT_TRUE(LandTypeNameTaken(c, "[INVALID land type]", 1, true));
  EXPECT_FALSE(LandTypeNameTaken(c, "[invalid land type]", -1, false));
  EXPECT_TRUE(LandTypeNameTaken(c, "rock", -1, false));
  // The index names the entry being edited, which is left out of the comparison. Without it, Rock
  // could not be confirmed under its own name.
  EXPECT_FALSE(LandTypeNameTaken(c, "rock", 2, false));
  // An empty name counts as free here, so a caller that needs a name must test for that
  // separately.
  EXPECT_FALSE(LandTypeNameTaken(c, "", -1, true));
}

using ClimateFiles = ResourceEditorTest;

// A relative name goes below the Climates folder, and an absolute one keeps its folder. The ending
// is recognised in either case and then kept as typed. A further dot in front of it prevents the
// match, so "alps.old.cli.xml" receives the ending a second time.
TEST_F(ClimateFiles, OkCompletesTheFileName) {
  struct SCase {
    std::string typed, stored;
  } cases[] = {{"terrain", res + "/Climates/terrain.cli.xml"},
               {"/x/ALPS.CLI.XML", "/x/ALPS.CLI.XML"},
               {"alps.old.cli.xml", res + "/Climates/alps.old.cli.xml.cli.xml"},
               {"sub/dry.cli.xml", res + "/Climates/sub/dry.cli.xml"},
               {"/old/dry", "/old/dry.cli.xml"}};
  for (const auto& c : cases) EXPECT_EQ(CompleteClimateFileName(c.typed), c.stored) << c.typed;
  EXPECT_TRUE(rec->Errors().empty());
}

TEST_F(ClimateFiles, WithoutResourcesPathTheNameStaysRelative) {
  // Removes the setting that the completion reads its base folder from.
  App().Settings().AppVarList.DeleteItemA("Paths.Vorn.Resources");
  // The ending is still added and a usable name comes back; the missing folder is reported as an
  // error but does not stop the completion.
  EXPECT_EQ(CompleteClimateFileName("terrain"), "terrain.cli.xml");
  EXPECT_EQ(rec->Errors(),
            Msgs{"CClimateEditor_dlg::OnOK warning:\r\n - cannot retrieve resources path from AppVarList"});
}

// The check stops at the first empty field, so two empty fields bring up one notice, the one about
// the name. The three calls leave two notes.
TEST_F(ClimateFiles, EmptyFieldsAreRefusedInOrder) {
  EXPECT_FALSE(CheckClimateFields("", ""));
  EXPECT_FALSE(CheckClimateFields("Alpine", ""));
  EXPECT_TRUE(CheckClimateFields("Alpine", "terrain"));
  EXPECT_EQ(rec->Notes(), (Msgs{"Please specify a climate name", "Please specify a file name"}));
}

// OK on the working copy: a refused check leaves the attached climate as it
// was; an accepted one copies the completed file name back.
TEST_F(ClimateFiles, EditorOkCopiesOnlyACheckedWorkingCopy) {
  CClimate attached;
  attached.m_Name = "Alpine";
  attached.m_FileName = "alpine";
  CClimate working;
  // The editor changes this copy alone, which is what lets a refused OK leave the attached climate
  // as it was.
  ASSERT_TRUE(attached.CopyTo(&working));
  working.m_Name = "Highland";
  // The name is valid and the file name is not: the changed name must not slip through to the
  // attached climate ahead of the refusal.
  working.m_FileName.clear();
  EXPECT_FALSE(ClimateEditorOK(working, &attached));
  EXPECT_EQ(attached.m_Name, "Alpine");
  EXPECT_EQ(attached.m_FileName, "alpine");
  working.m_FileName = "highland";
  EXPECT_TRUE(ClimateEditorOK(working, &attached));
  EXPECT_EQ(attached.m_Name, "Highland");
  EXPECT_EQ(attached.m_FileName, res + "/Climates/highland.cli.xml");
  // The completed name is written to the working copy too, so both sides hold the same path after
  // OK.
  EXPECT_EQ(working.m_FileName, attached.m_FileName);
  // Without an attached climate the checks alone decide the result, and there is nothing to copy
  // back to.
  EXPECT_TRUE(ClimateEditorOK(working, nullptr));
  EXPECT_EQ(rec->Notes(), Msgs{"Please specify a file name"});
}

// Save writes to the name as typed; the file reads back.
TEST_F(ClimateFiles, SaveWritesTheNameAsTypedAndReadsBack) {
  CClimate c;
  c.m_Name = "Terrain";
  c.m_AuthorName = "Ann";
  c.AddLandType("Grass")->m_BaseProb = 0.5f;
  const std::string typed = fx->Root() + "/terrain";
  // Unlike the editor's OK, saving does not complete the name: the path is used exactly as given,
  // with no ending added.
  ASSERT_TRUE(SaveCLI_XML(typed, &c));
  EXPECT_TRUE(std::filesystem::exists(typed));
  EXPECT_FALSE(std::filesystem::exists(typed + ".cli.xml"));
  // Gives the file its usual ending before it is read back.
  std::filesystem::copy_file(typed, typed + ".cli.xml");
  CClimate back;
  ASSERT_TRUE(LoadCLI_XML(typed + ".cli.xml", &back, false));
  EXPECT_EQ(back.m_Name, "Terrain");
  EXPECT_EQ(back.m_AuthorName, "Ann");
  // Entry 0 plus Grass makes two, so the first land type added is found at index 1.
  ASSERT_EQ(back.GetLandTypeCount(), 2);
  CLandType* lt = nullptr;
  ASSERT_TRUE(back.GetLandType(1, &lt));
  EXPECT_EQ(lt->m_Name, "Grass");
  EXPECT_FLOAT_EQ(lt->m_BaseProb, 0.5f);
}

// Holds the working list that a manager dialog would edit. The tests add application climates,
// bind some to the project with Use, copy the application list into working, edit that copy and
// then apply it. Use looks climates up by name, so they must have been added before.
class ClimateApply : public ResourceEditorTest {
 protected:
  // The project uses the named application climates.
  void Use(std::initializer_list<const char*> names) {
    // A failed ASSERT leaves only this helper, not the calling test, and it requires a function
    // that returns void.
    for (const char* n : names) ASSERT_TRUE(group->AddClimate(n)) << n;
  }
  // Gives the climate inside the working list and not a copy, so changes made through the pointer
  // are part of what gets applied.
  CClimate* Working(int i) {
    CClimate* c = nullptr;
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(working.GetDataI(i, VarID_Climate, &c));
    return c;
  }
  std::vector<std::string> AppNames() { return ClimateManagerRows(AppClimates()); }
  // Starts empty; the refusal of an empty list is tested simply by not filling it.
  CVarList working;
};

// A project climate finds its successor through either its old file or its old name. Alpine
// changes its name and is found by its file, Desert changes its file and is found by its name, so
// neither needs the fallback or its warning.
TEST_F(ClimateApply, RenamedClimateIsReboundByItsFileNewFileByItsName) {
  AddAppClimate("Alpine");
  AddAppClimate("Desert");
  Use({"Alpine", "Desert"});
  CopyInto(working, AppClimates());
  Working(0)->m_Name = "High alpine";
  Working(1)->m_FileName = res + "/Climates/dunes.cli.xml";
  ASSERT_TRUE(ApplyClimateList(working));
  EXPECT_EQ(ProjectClimates(), (std::vector<std::string>{"High alpine", "Desert"}));
  EXPECT_EQ(AppNames(), (std::vector<std::string>{"<< new climate >>", "High alpine", "Desert"}));
  // Applying also writes the climates to disk, here under the new file name.
  EXPECT_TRUE(std::filesystem::exists(res + "/Climates/dunes.cli.xml"));
  EXPECT_TRUE(rec->Notes().empty());
  // The application holds copies, not the working objects.
  CClimate* app0 = nullptr;
  ASSERT_TRUE(App().GetClimate(0, &app0));
  // Different addresses mean that the dialog's list can go away without taking the application's
  // climates with it.
  EXPECT_NE(app0, Working(0));
}

// With name and file both changed, nothing ties the new entry to the old Desert. The project
// climate then falls to the first entry of the list, Alpine, and the user is told.
TEST_F(ClimateApply, ClimateWithNewNameAndFileGoesToTheFirstWithAWarning) {
  AddAppClimate("Alpine");
  AddAppClimate("Desert");
  Use({"Desert"});
  CopyInto(working, AppClimates());
  Working(1)->m_Name = "Dunes";
  Working(1)->m_FileName = res + "/Climates/dunes.cli.xml";
  ASSERT_TRUE(ApplyClimateList(working));
  EXPECT_EQ(ProjectClimates(), std::vector<std::string>{"Alpine"});
  EXPECT_EQ(rec->Notes(),
            Msgs{"Warning: The climate 'Desert' is used in this project, but is no longer found in the application's "
                 "climate list.\r\nThis climate will be re-mapped to the default 'Alpine' climate."});
}

// Alpine matches itself and Desert falls back to Alpine, which would bind the same climate twice.
// The second binding is dropped and the project ends up with one.
TEST_F(ClimateApply, TwoProjectClimatesOnOneLeaveItOnce) {
  AddAppClimate("Alpine");
  AddAppClimate("Desert");
  Use({"Alpine", "Desert"});
  CopyInto(working, AppClimates());
  working.DeleteItemI(1);  // Desert is gone: it falls to Alpine
  ASSERT_TRUE(ApplyClimateList(working));
  EXPECT_EQ(ProjectClimates(), std::vector<std::string>{"Alpine"});
  // Only Desert's fallback is reported; Alpine found its match.
  EXPECT_EQ(rec->CountNotes("re-mapped to the default 'Alpine'"), 1);
}

// Refused before anything is replaced: a project climate needs at least one entry to fall back on.
// The project and the application list both stay as they were.
TEST_F(ClimateApply, EmptyListIsRefused) {
  AddAppClimate("Alpine");
  Use({"Alpine"});
  EXPECT_FALSE(ApplyClimateList(working));
  EXPECT_EQ(rec->Errors(), Msgs{"CClimateManager_dlg::Apply error:\r\n - climate list is empty! (cannot proceed)"});
  EXPECT_EQ(ProjectClimates(), std::vector<std::string>{"Alpine"});
  EXPECT_EQ(App().GetClimateCount(), 1);
}

// The files are written first, and the lists are replaced only when all writes succeeded. A
// failure halfway therefore leaves files behind but no half-applied list.
TEST_F(ClimateApply, SaveFailingAtTheSecondLeavesProjectAndListUntouched) {
  AddAppClimate("Alpine");
  AddAppClimate("Desert");
  Use({"Alpine", "Desert"});
  CopyInto(working, AppClimates());
  Working(0)->m_Name = "Renamed";
  // A file where the folder should be: the write fails.
  std::ofstream(fx->Root() + "/blocker") << "x";
  // The parent of this path is a plain file, so the path cannot be created.
  Working(1)->m_FileName = fx->Root() + "/blocker/desert.cli.xml";
  EXPECT_FALSE(ApplyClimateList(working));
  ASSERT_EQ(rec->Notes().size(), 1u);
  EXPECT_NE(rec->Notes()[0].find("'Desert'"), std::string::npos);
  // The mask keeps just the icon bits, so the button bits of the style do not matter.
  EXPECT_EQ(rec->NoteStyles()[0] & MB_ICONMASK, unsigned(MB_ICONERROR));
  EXPECT_EQ(ProjectClimates(), (std::vector<std::string>{"Alpine", "Desert"}));
  EXPECT_EQ(AppNames(), (std::vector<std::string>{"<< new climate >>", "Alpine", "Desert"}));
  // The first was written before the failure.
  EXPECT_TRUE(std::filesystem::exists(res + "/Climates/Alpine.cli.xml"));
}

// While a job runs nothing is freed: the busy notice, the lists unchanged.
TEST_F(ClimateApply, BusyProjectRefusesTheCommitAndGo) {
  AddAppClimate("Alpine");
  Use({"Alpine"});
  CopyInto(working, AppClimates());
  Working(0)->m_Name = "Other";
  // Lives until the end of the test, so both calls below meet a busy project.
  CBusyProject busy(group);
  CClimate* before = nullptr;
  // The address is kept because an equal name alone would not reveal that the object had been
  // freed and replaced by a copy.
  ASSERT_TRUE(App().GetClimate(0, &before));
  EXPECT_FALSE(ApplyClimateList(working));
  // Go commits before it starts a job and so meets the same refusal, which makes two notices for
  // two calls.
  EXPECT_FALSE(ClimateManagerGo(working, 1));
  EXPECT_EQ(rec->Notes(), (Msgs{kBusyCalculating, kBusyCalculating}));
  CClimate* after = nullptr;
  ASSERT_TRUE(App().GetClimate(0, &after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(after->m_Name, "Alpine");
  EXPECT_EQ(ProjectClimates(), std::vector<std::string>{"Alpine"});
}

// The return value tells whether a job was started, not whether the commit worked: choice 0
// commits and still returns false.
TEST_F(ClimateApply, GoCommitsThenStartsTheRowsJob) {
  AddAppClimate("Alpine");
  CopyInto(working, AppClimates());
  EXPECT_FALSE(ClimateManagerGo(working, 0));  // committed, nothing started
  EXPECT_EQ(rec->CountLogs("Beginning calc thread"), 0);
  EXPECT_TRUE(ClimateManagerGo(working, 2));
  // Waits for the worker before the log is read and the test ends.
  group->WaitForWorker(-1);
  // Choice 2 became job code 5, in line with the offset of three.
  EXPECT_EQ(rec->CountLogs("Beginning calc thread (code = 5)"), 1);
}

}  // namespace
}  // namespace vorn
