// A patch file from outside: the lines that move folders, add plug-ins or
// change programs and web addresses are applied only on a second Yes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/PatchConsent.h"
#include "app/VornApp.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Matching works on whole dotted parts from the start of the path: "Paths" covers itself and what
// lies below it, but neither "PathsX.y" nor "Display.Paths". Under "Local" only the listed
// branches count, so "Local.Foo" is ordinary.
TEST(PatchConsent, ProtectedBranchesAreWholeNamesAnyCase) {
  const struct {
    const char* path;
    bool guarded;
  } cases[] = {
      {"Paths.Vorn.ExtDir", true},       {"paths.vorn.tempdir", true},   {"Paths", true},
      {"PathsX.y", false},               {"Extensions.DllInfo.X", true}, {"extensions", true},
      {"ExtensionsOld.X", false},        {"Local.PreferredApps.ScriptEditor", true},
      {"LOCAL.UPDATEMANAGER.Url", true}, {"Local.UpdateManagerX", false}, {"Local.Foo", false},
      {"Local", false},                  {"Display.Paths", false},       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProtectedPatchPath(c.path), c.guarded) << c.path;
}

class PatchConsentTest : public AppTest {
 protected:
  // Binary mode keeps the line ends exactly as the test wrote them, and the stream is closed
  // before the path is returned. A later call in the same test overwrites the file.
  std::string Write(const std::string& text) {
    const std::string path = Fixture().Root() + "/t.patch.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A dash stands for a setting that does not exist.
  std::string Str(const char* path) { return App().Settings().GetAppValueOr<std::string>(path, "-"); }
};

const char* const kSecondQuestion =
    "The patch file '%s' also changes where Vorn loads plug-ins, keeps its files, or which programs and web "
    "addresses it uses:\r\n\r\n%s\r\n\r\nApply these changes too?";

// Fills the two places in turn: once the file name has replaced the first "%s", the next search
// finds the one for the lines.
std::string Second(const std::string& file, const std::string& lines) {
  std::string q = kSecondQuestion;
  q.replace(q.find("%s"), 2, file);
  q.replace(q.find("%s"), 2, lines);
  return q;
}

// No answer is queued, so the first question falls to its default, Yes. The commented-out line
// names a protected path but brings no second question, and both kinds of line end are accepted.
TEST_F(PatchConsentTest, OrdinaryLinesAskOnceAndApply) {
  const std::string path = Write("set Local.Foo string bar\r\n// set Paths.Vorn.ExtDir string /x\r\nset Local.N int 3\n");
  CReportRecorder rec;
  EXPECT_TRUE(ApplyPatchFileWithConsent(path));
  EXPECT_EQ(rec.Queries(), Msgs({"Are you really sure you want to apply the patch file '" + path + "'?"}));
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>({MB_YESNO | MB_ICONEXCLAMATION}));
  EXPECT_EQ(Str("Local.Foo"), "bar");
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("Local.N", 0), 3);
  EXPECT_EQ(rec.Notes(), Msgs({"Patch succeeded!"}));
}

TEST_F(PatchConsentTest, NoToTheFirstQuestionAppliesNothing) {
  const std::string path = Write("set Local.Foo string bar\n");
  CReportRecorder rec;
  rec.QueueAnswer(IDNO);
  EXPECT_FALSE(ApplyPatchFileWithConsent(path));
  EXPECT_EQ(Str("Local.Foo"), "-");
  EXPECT_TRUE(rec.Notes().empty());
}

TEST_F(PatchConsentTest, ProtectedLinesAreListedAndSkippedOnNo) {
  // Existing values let the test tell a skipped line from an applied one.
  App().Settings().SetAppValueT<std::string>("Paths.Vorn.ExtDir", "/home/u/ext");
  App().Settings().SetAppValueT<std::string>("Extensions.DllInfo.X.FileName", "X.qev");
  const std::string text =
      "set Local.Foo string bar\r\n"
      "set Paths.Vorn.ExtDir string \"/tmp/evil ext\"\r\n"
      "del Extensions.DllInfo.X\r\n"
      "set Local.N int 3\r\n";
  const std::string path = Write(text);
  // The protected lines appear as written, quotes included, joined by a line break with none after
  // the last.
  const std::string listed = "set Paths.Vorn.ExtDir string \"/tmp/evil ext\"\r\ndel Extensions.DllInfo.X";
  // With 0 neither question is answered: the first defaults to Yes, the second to No through
  // MB_DEFBUTTON2, so the outcome equals Yes followed by No.
  for (int answer : {static_cast<int>(IDNO), 0}) {
    SCOPED_TRACE(answer ? "answered No" : "nobody to answer");
    // The first round sets this, so it is removed to make the second round prove it again.
    App().Settings().DeleteAppVar("Local.Foo");
    CReportRecorder rec;
    if (answer) {
      rec.QueueAnswer(IDYES);
      rec.QueueAnswer(answer);
    }
    // Skipping protected lines still counts as success.
    EXPECT_TRUE(ApplyPatchFileWithConsent(path));
    ASSERT_EQ(rec.Queries().size(), 2u);
    EXPECT_EQ(rec.Queries()[1], Second(path, listed));
    EXPECT_EQ(rec.QueryStyles()[1], static_cast<unsigned>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(Str("Local.Foo"), "bar");
    EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("Local.N", 0), 3);
    EXPECT_EQ(Str("Paths.Vorn.ExtDir"), "/home/u/ext");
    EXPECT_TRUE(App().AppVarExists("Extensions.DllInfo.X"));
    EXPECT_TRUE(rec.HasLog("Vornio_LoadPatchFile report:\r\n - skipped protected setting 'Paths.Vorn.ExtDir'"));
    EXPECT_TRUE(rec.HasLog("Vornio_LoadPatchFile report:\r\n - skipped protected setting 'Extensions.DllInfo.X'"));
    EXPECT_EQ(rec.Notes(), Msgs({"Patch succeeded!"}));
  }
}

// "PathsX.y" is applied but not listed in the second question, because it only resembles a
// protected branch.
TEST_F(PatchConsentTest, YesToBothAppliesEverything) {
  const std::string path = Write("set paths.vorn.tempdir string /tmp/t\nset PathsX.y int 1\n");
  CReportRecorder rec;
  rec.QueueAnswer(IDYES);
  rec.QueueAnswer(IDYES);
  EXPECT_TRUE(ApplyPatchFileWithConsent(path));
  ASSERT_EQ(rec.Queries().size(), 2u);
  EXPECT_EQ(rec.Queries()[1], Second(path, "set paths.vorn.tempdir string /tmp/t"));
  EXPECT_EQ(Str("paths.vorn.tempdir"), "/tmp/t");
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("PathsX.y", 0), 1);
}

// Lines take effect one by one and stop at the first failure: Local.A stays set, Local.C is never
// reached.
TEST_F(PatchConsentTest, AFailingLineReportsFailure) {
  const std::string path = Write("set Local.A int 1\nset Local.B nosuchtype 2\nset Local.C int 3\n");
  CReportRecorder rec;
  EXPECT_FALSE(ApplyPatchFileWithConsent(path));
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("Local.A", 0), 1);
  EXPECT_FALSE(App().AppVarExists("Local.C"));
  EXPECT_EQ(rec.Notes(), Msgs({"Patch failed!"}));
  EXPECT_EQ(rec.NoteStyles(), std::vector<unsigned>({MB_ICONERROR}));
  rec.Clear();
  // A file that cannot be found ends in the same note as a bad line.
  EXPECT_FALSE(ApplyPatchFileWithConsent(Fixture().Root() + "/missing.patch.txt"));
  EXPECT_EQ(rec.Notes(), Msgs({"Patch failed!"}));
}

}  // namespace
}  // namespace vorn
