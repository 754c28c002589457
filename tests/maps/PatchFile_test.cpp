/*
 * Exercises patch files, in which a line sets or deletes one variable of the settings tree. The
 * first part tests the splitter that cuts a line into at most four fields; the second writes whole
 * files under the headless host's root and runs them through Vornio_LoadPatchFile. Outcomes are
 * read from the return value, the settings tree, the event log for reported errors and the log
 * file for the rest. Lines take effect one by one, so a failing line ends the load but leaves
 * earlier changes in place.
 */
#include "maps/PatchFile.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A comment mark cuts the line even inside quotes, so "a//b" yields a. An unclosed quote runs to
// the end of the line, a closing quote ends its field without a blank after it, and empty quotes
// yield no field at all.
TEST(PatchLineTest, Fields) {
  struct {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"// only a comment", {}},
      {"set Local.A int 5", {"set", "Local.A", "int", "5"}},
      {"  set\tLocal.A  int\t5  ", {"set", "Local.A", "int", "5"}},
      {"set Local.S string \"two words\"", {"set", "Local.S", "string", "two words"}},
      {"set Local.S string \"a//b\"", {"set", "Local.S", "string", "a"}},
      {"set Local.S string \"open", {"set", "Local.S", "string", "open"}},
      {"set \"Local.X\"int", {"set", "Local.X", "int"}},
      {"del Local.A // gone", {"del", "Local.A"}},
      {"set \"\" Local.A int", {"set", "Local.A", "int"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fields;
    int bad = 0;
    EXPECT_TRUE(SplitPatchLine(c.line, fields, bad)) << c.line;
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

TEST(PatchLineTest, FifthFieldIsRefused) {
  std::vector<std::string> fields;
  int bad = 0;
  EXPECT_FALSE(SplitPatchLine("set Local.A int 5 6", fields, bad));
  // Counted from zero, the surplus field 6 has index 4, the value expected in bad.
  EXPECT_EQ(bad, 4);
}

}  // namespace
}  // namespace vorn

// ---- Applying patch files to the settings tree ----

#include <filesystem>
#include <fstream>

#include "support/core/HeadlessHost.h"

namespace vorn {
namespace {

// A headless host whose event log starts empty.
class PatchFileTest : public HostTest {
 protected:
  // Clearing comes after the base set-up, so whatever that step logs is dropped too and Reported()
  // holds just what the test causes.
  void SetUp() override {
    HostTest::SetUp();
    Host().GetEventLog().Clear();
  }
  std::string Reported() { return Host().GetEventLog().GetPending(); }
  CSettingsTree& Tree() { return Host().Settings(); }
  // Each call overwrites the same file, so load one patch before writing the next. Binary mode
  // keeps line ends and byte-order marks as given, and the temporary stream closes at the end of
  // its statement, before the path is returned.
  std::string Patch(const std::string& text) {
    std::string path = Host().Root() + "/test.patch.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(PatchFileTest, ThirdLineFailsAfterTwoApplied) {
  std::string path = Patch(
      "set Local.A int 5\r\n"
      "SET \"Local.Long Name\" string \"two words\"\n"
      "set Local.B nosuchtype 1\n"
      "set Local.C int 7\n");
  EXPECT_FALSE(Vornio_LoadPatchFile(path.c_str()));
  EXPECT_EQ(Tree().GetAppValueOr<int32_t>("Local.A", 0), 5);
  EXPECT_EQ(Tree().GetAppValueOr<std::string>("Local.Long Name", ""), "two words");
  EXPECT_FALSE(Tree().AppVarExists("Local.B"));
  EXPECT_FALSE(Tree().AppVarExists("Local.C"));
  // The whole pending text is compared, so a second report from the same load would fail here as
  // well.
  EXPECT_EQ(Reported(), "Vornio_LoadPatchFile error:\r\n - unrecognised var type\r\n\r\n");
  std::string log = Host().ReadLog();
  EXPECT_NE(log.find("Loading patch file '" + path + "'"), std::string::npos);
  EXPECT_NE(log.find("1| set Local.A int 5"), std::string::npos);
  EXPECT_NE(log.find("3| set Local.B nosuchtype 1"), std::string::npos);
  // The log echoes lines with their numbers, the failing third one included; a missing "4| " shows
  // that the load stopped there.
  EXPECT_EQ(log.find("4| "), std::string::npos);
}

TEST_F(PatchFileTest, CommentsSetWithoutValueAndDelete) {
  int32_t keep = 9;
  Tree().SetAppValue("Local.Keep", VarID_int, &keep);
  std::string path = Patch(
      "// only a comment\n"
      "\n"
      "set Local.New float\n"
      "set Local.Keep int\n"
      "set Local.Cut string \"a//b\"\n"
      "del Local.Keep\n"
      "del Local.Nothing\n");
  EXPECT_TRUE(Vornio_LoadPatchFile(path.c_str()));
  // The fallback of -1 differs from the expected 0, so a variable that was never created cannot
  // pass.
  EXPECT_EQ(Tree().GetAppValueOr<float>("Local.New", -1.0f), 0.0f);
  EXPECT_FALSE(Tree().AppVarExists("Local.Keep"));
  EXPECT_EQ(Tree().GetAppValueOr<std::string>("Local.Cut", ""), "a");
  EXPECT_EQ(Reported(), "");  // a missing item on deletion is only logged
  // The log file has a bare line feed after "error:", where the reported form of a message has a
  // carriage return as well.
  EXPECT_NE(Host().ReadLog().find("Vornio_LoadPatchFile error:\n - variable not found"), std::string::npos);
  EXPECT_TRUE(Vornio_LoadPatchFile(Patch("// nothing but comments\n// more\n").c_str()));
}

// Editors may put a UTF-8 byte-order mark before the first command; only a
// leading one is skipped.
TEST_F(PatchFileTest, ByteOrderMarkIsSkipped) {
  EXPECT_TRUE(Vornio_LoadPatchFile(Patch("\xEF\xBB\xBFset Local.Bom int 3\r\nset Local.Next int 4\r\n").c_str()));
  EXPECT_EQ(Tree().GetAppValueOr<int32_t>("Local.Bom", 0), 3);
  EXPECT_EQ(Tree().GetAppValueOr<int32_t>("Local.Next", 0), 4);
  EXPECT_EQ(Reported(), "");
  // The echoed command follows its number directly, so the mark was removed before the line was
  // logged.
  EXPECT_NE(Host().ReadLog().find("1| set Local.Bom int 3"), std::string::npos);
  EXPECT_TRUE(Vornio_LoadPatchFile(Patch("\xEF\xBB\xBF").c_str()));
  EXPECT_TRUE(Vornio_LoadPatchFile(Patch("\xEF\xBB").c_str()));  // too short for a mark: one field
  // On the second line the mark stays joined to the first field, which is then no longer the word
  // set, and the load fails.
  EXPECT_FALSE(Vornio_LoadPatchFile(Patch("set Local.A int 1\n\xEF\xBB\xBFset Local.B int 2\n").c_str()));
  EXPECT_FALSE(Tree().AppVarExists("Local.B"));
}

TEST_F(PatchFileTest, Failures) {
  struct {
    const char* text;
    const char* reported;  // null: logged only
    const char* logged;
  } cases[] = {
      {"set Local.A int 1 2\n", "Vornio_LoadPatchFile error:\r\n - invalid arg count on line 1 in patch file '",
       nullptr},
      {"set Local.A bool maybe\n", "Vornio_LoadPatchFile error:\r\n - cannot interpret data string", nullptr},
      {"set Local.C colour \"1, 2\"\n", "Vornio_LoadPatchFile error:\r\n - cannot interpret data string", nullptr},
      {"set Local.Int.Below int 1\n", "Vornio_LoadPatchFile error:\r\n - can niether get nor create variable", nullptr},
      {"move Local.A Local.B\n", nullptr, "Vornio_LoadPatchFile error:\n - unrecognised patch operation"},
  };
  // Local.Int has to exist as a plain int for the fourth case, where Local.Int.Below asks for a
  // variable beneath it.
  int32_t i = 1;
  Tree().SetAppValue("Local.Int", VarID_int, &i);
  for (const auto& c : cases) {
    // Cleared for each case, or a report from an earlier one would break the check that
    // logged-only failures report nothing.
    Host().GetEventLog().Clear();
    EXPECT_FALSE(Vornio_LoadPatchFile(Patch(c.text).c_str())) << c.text;
    if (c.reported) {
      // A search rather than an exact match, because the arg count message goes on with the path
      // of the patch file.
      EXPECT_NE(Reported().find(c.reported), std::string::npos) << c.text;
    }
    if (c.logged) {
      EXPECT_EQ(Reported(), "") << c.text;
      EXPECT_NE(Host().ReadLog().find(c.logged), std::string::npos) << c.text;
    }
  }
  EXPECT_FALSE(Vornio_LoadPatchFile((Host().Root() + "/missing.patch.txt").c_str()));
  EXPECT_NE(Host().ReadLog().find("Vornio_LoadPatchFile error:\n - cannot find patch file at '"), std::string::npos);
}

}  // namespace
}  // namespace vorn
