/*
 * Exercises the staged saving of a project's files against a real temporary folder. While a
 * CFileSwitchScope is open, SwitchWriteName turns a final name inside the folder into a new name,
 * and the old file stays until CFileSwitch::Switch puts the new one in its place. A journal lists
 * the renames, so that FinishFileSwitch can complete a switch that was cut short.
 * RemoveStaleTemporaries clears what ended processes left behind. The tests lay out a starting
 * state with Write and then compare the files that remain, either as a whole or name by name.
 */
#include "core/FileSwitch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and an error recorder.
class FileSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path().string() + "/vorn-switch-" + std::to_string(getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    // HF has to exist beforehand, because an ofstream does not create missing parent folders.
    fs::create_directories(dir + "/HF");
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk when
  // Write returns.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
  // Maps each file's path relative to dir to its text. Folders are skipped, so the empty HF folder
  // does not count and a test can compare the complete contents in one step.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path());
      out[fs::relative(e.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  // A process id that no longer runs.
  static long EndedPid() {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers the child inherited from the test process.
    if (pid == 0) _exit(0);
    // The child has to be reaped: until then it remains as a zombie and its id would still count
    // as existing.
    waitpid(pid, nullptr, 0);
    return pid;
  }
  std::string dir;
  CReportRecorder rec;
};

TEST_F(FileSwitchTest, NewFilesReplaceTheOldOnesOnlyAtTheSwitch) {
  Write("alps.proj", "old proj");
  Write("HF/alps_HF.mmf", "old master");
  // Begins with the same text as dir but lies beside it, so a plain prefix comparison would
  // wrongly take it for a file inside.
  const std::string outside = dir + "-outside.txt";
  {
    CFileSwitch files(dir, dir + "/alps.journal");
    {
      // The scope ends before Switch is called. Leaving it stops the staging of names but does not
      // yet touch the old files.
      CFileSwitchScope scope(files);
      std::ofstream(SwitchWriteName(dir + "/alps.proj")) << "new proj";
      std::ofstream(SwitchWriteName(dir + "/HF/alps_HF.mmf")) << "new master";
      // A second write of a file goes to the same new name.
      EXPECT_EQ(SwitchWriteName(dir + "/alps.proj"), SwitchReadName(dir + "/alps.proj"));
      // What a plug-in shows of a new name names the final file.
      const std::string staged = SwitchWriteName(dir + "/alps.proj");
      EXPECT_EQ(SwitchShownText("Saving '" + fs::path(staged).filename().string() + "' and '" + staged + "'"),
                "Saving 'alps.proj' and '" + dir + "/alps.proj'");
      // Outside the folder nothing is staged.
      EXPECT_EQ(SwitchWriteName(outside), outside);
      // A failed write leaves its old file.
      std::ofstream(SwitchWriteName(dir + "/alps.def.xml")) << "half";
      // Takes the half-written file out of the switch; alps.def.xml is therefore absent from the
      // final comparison.
      SwitchDropName(dir + "/alps.def.xml");
    }
    EXPECT_EQ(Files()["alps.proj"], "old proj");
    EXPECT_EQ(SwitchWriteName(dir + "/alps.proj"), dir + "/alps.proj");  // no switch open any more
    ASSERT_TRUE(files.Switch());
  }
  // The complete comparison also shows that neither the journal nor a staged name is left over.
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"alps.proj", "new proj"}, {"HF/alps_HF.mmf", "new master"}}));
  EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(FileSwitchTest, TheXmlWriterJoinsTheSwitch) {
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "Settings"));
  {
    CFileSwitch files(dir, dir + "/alps.journal");
    CFileSwitchScope scope(files);
    ASSERT_TRUE(Vornxml_WriteFile((dir + "/alps.def.xml").c_str(), &root));
    // The writer was given the final name, so the file's absence there shows that it wrote to the
    // staged name.
    EXPECT_FALSE(fs::exists(dir + "/alps.def.xml"));
  }
  // Never switched: the new file is gone too.
  EXPECT_TRUE(Files().empty());
}

TEST_F(FileSwitchTest, AJournalIsFinishedAndRemoved) {
  Write("alps.proj", "old proj");
  Write("alps~77-1.proj", "new proj");
  Write("HF/alps_HF.mmf", "new master");  // renamed before the cut
  // The journal holds pairs of lines, new name then final name, closed by "end". The second pair's
  // new file no longer exists because its rename was already done, and finishing must accept that.
  Write("alps.journal", "Vorn save journal\nalps~77-1.proj\nalps.proj\nHF/alps_HF~77-2.mmf\nHF/alps_HF.mmf\nend\n");
  EXPECT_TRUE(FinishFileSwitch(dir + "/alps.journal"));
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"alps.proj", "new proj"}, {"HF/alps_HF.mmf", "new master"}}));
  EXPECT_TRUE(FinishFileSwitch(dir + "/alps.journal"));  // none: nothing to do
}

TEST_F(FileSwitchTest, AJournalThatRenamesAnythingElseIsRefused) {
  const char* journals[] = {
      "Vorn save journal\nalps~77-1.proj\n../alps.proj\nend\n",         // out of the folder
      "Vorn save journal\nnotes.txt\nalps.proj\nend\n",                 // not a temporary
      "Vorn save journal\nalps~77-1.proj\nalps.def.xml\nend\n",         // of another file
      "Vorn save journal\nalps~77-1.proj\nHF/alps.proj\nend\n",         // into another folder
      "Vorn save journal\nalps~77-1.proj\nalps.proj\n",                 // not whole
      "Vorn save journal\n/tmp/alps~77-1.proj\n/tmp/alps.proj\nend\n",  // a full path
  };
  for (const char* journal : journals) {
    SCOPED_TRACE(journal);
    Write("alps.proj", "old proj");
    // The temporary exists in each round, so a refusal cannot be put down to a missing source
    // file.
    Write("alps~77-1.proj", "new proj");
    Write("notes.txt", "notes");
    Write("alps.journal", journal);
    // A fresh recorder for each journal, so an error from an earlier round cannot satisfy the
    // check.
    CReportRecorder one;
    EXPECT_FALSE(FinishFileSwitch(dir + "/alps.journal"));
    EXPECT_TRUE(one.HasError("cannot read the journal"));
    EXPECT_EQ(Files()["alps.proj"], "old proj");
    // A refused journal stays on disk and its renames are not carried out.
    EXPECT_TRUE(fs::exists(dir + "/alps.journal"));
  }
}

TEST_F(FileSwitchTest, OnlyTemporariesOfEndedProcessesGo) {
  const long ended = EndedPid();
  // The parent serves as a running process other than this one; files of both must be kept.
  const long runs = long(getppid());
  const long self = long(getpid());
  const auto e = std::to_string(ended), r = std::to_string(runs), s = std::to_string(self);
  // Each row is a file name and whether it should go. To go, a name must belong to the project
  // "alps" and carry a temporary's mark with an ended process id, or with none. "alpsx" shows that
  // the project name has to match in full, not just as a prefix.
  const struct {
    std::string name;
    bool goes;
  } rows[] = {
      {"alps.proj.tmp~" + e, true},
      {"alps.def.xml." + e + ".3.tmp", true},
      {"alps_HF~" + e + "-4.tif", true},
      {"alps~" + e + "-4.proj." + e + ".9.tmp", true},  // the XML writer's temporary of a new name
      {"alps_WBL.xml.tmp" + e, true},
      {"alps_HF.mmf.tmp~", true},  // older versions' master temporary, of no process
      {"alps.proj.tmp~" + r, false},
      {"alps_HF~" + s + "-4.tif", false},
      {"other_HF~" + e + "-4.tif", false},  // not of this project
      {"alpsx_HF~" + e + "-4.tif", false},
      {"alps_HF.tif", false},
      {"alps.def.xml", false},
      {"notes.2023.12.txt", false},
  };
  for (const auto& row : rows) Write(row.name, "x");
  EXPECT_EQ(RemoveStaleTemporaries(dir, "alps"), 6);
  // The count alone could come from the wrong six files, so each name is checked as well.
  for (const auto& row : rows) EXPECT_EQ(fs::exists(dir + "/" + row.name), !row.goes) << row.name;
}

}  // namespace
}  // namespace vorn
