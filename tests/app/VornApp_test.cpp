/*
 * Exercises the application object from start-up to teardown: logging, message boxes, session ids
 * and temporary folders. Tests act through the free reporting functions and the application's
 * parts, then judge the result by the files on disk, the event log's pending text or a hooked
 * message box. A fixture built with false leaves InitInstance to the test, which can arrange the
 * disk first. Resetting the fixture stands for the end of the program, so what shutdown removes or
 * keeps is checked after it.
 */
#include "app/VornApp.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/MsgBox.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace fs = std::filesystem;

namespace {
// Binary mode keeps carriage returns visible to the checks. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent folders first, since an output stream does not create them, and replaces any
// earlier content.
void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

TEST_F(AppTest, IsTheOneApplicationAndReportSink) {
  EXPECT_EQ(GetVornApp(), &App());
  EXPECT_EQ(GetReportSink(), &App());
}

// The inner braces end the fixture before the checks, which must find both global pointers cleared
// and not left pointing at a destroyed object.
TEST(VornAppLifetime, NoApplicationAfterTeardown) {
  { CAppFixture fx; }
  EXPECT_EQ(GetVornApp(), nullptr);
  EXPECT_EQ(GetReportSink(), nullptr);
}

TEST_F(AppTest, FoldersLieInThePrivateHome) {
  const std::string home = std::getenv("HOME");
  for (const std::string& dir :
       {App().Settings().GetUserDir(), App().Log().GetLogDir(), App().Session().GetTempRoot()}) {
    // A prefix test: rfind with position 0 can match at the start alone. The added slash keeps a
    // sibling such as "/x/home2" from passing for "/x/home".
    EXPECT_EQ(dir.rfind(home + "/", 0), 0u) << dir;
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
  }
  EXPECT_TRUE(fs::is_directory(App().Settings().GetProgramDir()));
}

TEST_F(AppTest, LogStartsWithHeaderAndStartUpLines) {
  const std::string log = ReadLog();
  EXPECT_TRUE(std::regex_search(
      log,
      std::regex("^Vorn session commenced at [0-2][0-9]:[0-5][0-9]:[0-6][0-9] on [0-3][0-9]-[01][0-9]-[0-9]{4}\n\n\n")))
      << log;
  // The expected texts begin and end with a line break, so they match whole lines and not a part
  // of a longer one.
  EXPECT_TRUE(Contains(log, "\nInitialising application\n"));
  EXPECT_TRUE(Contains(log, "\nVersion: 2.9b build 10\n"));
  EXPECT_TRUE(Contains(log, "\nExecution dir is '" + App().Settings().GetProgramDir() + "'\n"));
  EXPECT_TRUE(Contains(log, "\nUserland dir is '" + App().Settings().GetUserDir() + "'\n"));
  EXPECT_TRUE(Contains(log, "\nHardware report follows:\n"));
  EXPECT_TRUE(Contains(log, "\nTemporary dir is '" + App().Session().GetTempRoot() + "'\n"));
  EXPECT_TRUE(Contains(log, "\nSession ID is 1\n"));
  EXPECT_FALSE(Contains(log, "\r"));
}

TEST_F(AppTest, WriteLogStrRemovesCarriageReturnsAndKeepsPercent) {
  WriteLogStr("first\r\nsecond");
  // The text must reach the file as it stands. If it were used as a format, the percent signs
  // would be replaced or read arguments that do not exist.
  WriteLogStr("100% %s %d");
  WriteLogStr("");
  WriteLogStr(static_cast<const char*>(nullptr));
  const std::string log = ReadLog();
  EXPECT_TRUE(Contains(log, "\nfirst\nsecond\n100% %s %d\n"));
  // An empty or null entry writes nothing, not even its line break; otherwise the log would end in
  // a blank line.
  EXPECT_TRUE(log.size() > 2 && log.substr(log.size() - 2) != "\n\n");
}

TEST(VornAppLog, EntriesBeforeTheLogExistAreDropped) {
  CAppFixture fx(false);
  WriteLogStr("too early");  // must not wait for a log that does not exist yet
  ASSERT_TRUE(fx.App().InitInstance());
  EXPECT_FALSE(Contains(fx.ReadLog(), "too early"));
}

// One call feeds two places with different line ends: the log file gets plain line feeds around
// the text, the event log carriage return and line feed. Empty and null texts leave no entry in
// the event log.
TEST_F(AppTest, ReportErrorGoesToLogAndEventLog) {
  ReportError("x");
  ReportError("");
  ReportError(static_cast<const char*>(nullptr));
  EXPECT_TRUE(Contains(ReadLog(), "\n\nx\n\n"));
  EXPECT_EQ(App().Log().GetEventLog().GetPending(), "x\r\n\r\n");
}

TEST_F(AppTest, EventLogKeepsTextsUntilWindowAttaches) {
  ReportError("one");
  ReportError("two");
  std::string window;
  // Attaching delivers the waiting texts at once, in order, and empties the store. Later reports
  // go straight to the window until Detach, after which they are stored again.
  App().Log().GetEventLog().Attach([&](const std::string& text) { window += text; });
  EXPECT_EQ(window, "one\r\n\r\ntwo\r\n\r\n");
  EXPECT_EQ(App().Log().GetEventLog().GetPending(), "");
  ReportError("three");
  EXPECT_EQ(window, "one\r\n\r\ntwo\r\n\r\nthree\r\n\r\n");
  App().Log().GetEventLog().Detach();
  ReportError("four");
  EXPECT_EQ(App().Log().GetEventLog().GetPending(), "four\r\n\r\n");
}

TEST_F(AppTest, NotifyLogsAndShowsNothingWhenNotInteractive) {
  // Static, so that the hook can count without capturing anything.
  static int boxes = 0;
  SetMessageBoxHook([](const char*, const char*, uint32_t) -> int { return ++boxes, IDOK; });
  ShowNotification("Done.", MB_OK | MB_ICONINFORMATION);
  // 64 is MB_OK (0) combined with MB_ICONINFORMATION (0x40). The style is logged as a decimal
  // number.
  EXPECT_TRUE(Contains(ReadLog(), "\nNotification: 'Done.', style = 64\n"));
  EXPECT_EQ(boxes, 0);
  App().Log().SetInteractive(2);  // only 1 means interactive
  ShowNotification("Again.", MB_OK);
  EXPECT_EQ(boxes, 0);
  App().Log().SetInteractive(1);
  ShowNotification("Shown.", MB_OK);
  EXPECT_EQ(boxes, 1);
  // The hook is set through a free function and not on the application, so it is taken out again
  // before the test ends.
  SetMessageBoxHook(nullptr);
}

// Without a user the caller's default is the answer. Codes that the log has no name for are still
// returned unchanged; just the logged text becomes "unknown value".
TEST_F(AppTest, QueryNonInteractiveReturnsDefaultAndLogsIt) {
  EXPECT_EQ(QueryUser("Overwrite existing heightfield?", MB_YESNO | MB_ICONQUESTION, IDYES), IDYES);
  EXPECT_TRUE(Contains(ReadLog(), "\nQuery: 'Overwrite existing heightfield?' returned IDYES\n"));
  EXPECT_EQ(QuerySaveChanges(), IDYES);
  EXPECT_TRUE(Contains(ReadLog(), "\nQuery: 'Save changes?' returned IDYES\n"));
  const struct {
    int answer;
    const char* suffix;
  } cases[] = {{IDOK, " returned IDOK"},
               {IDCANCEL, " returned IDCANCEL"},
               {IDNO, " returned IDNO"},
               {IDABORT, " returned unknown value"},
               {0, " returned unknown value"}};
  for (const auto& c : cases) {
    // A text of its own for each answer, such as "Q0", keeps one case from matching the log line
    // of another.
    const std::string text = "Q" + std::to_string(c.answer);
    EXPECT_EQ(QueryUser(text, MB_OKCANCEL, c.answer), c.answer);
    EXPECT_TRUE(Contains(ReadLog(), "\nQuery: '" + text + "'" + c.suffix + "\n")) << text;
  }
}

TEST_F(AppTest, QueryInteractiveTakesTheBoxAnswer) {
  SetMessageBoxHook([](const char*, const char*, uint32_t) -> int { return IDABORT; });
  App().Log().SetInteractive(1);
  // The default, IDIGNORE, differs from the hook's IDABORT, so the result shows that the box was
  // asked and the default not used.
  EXPECT_EQ(QueryUser("Abort?", MB_ABORTRETRYIGNORE, IDIGNORE), IDABORT);
  SetMessageBoxHook(nullptr);
  EXPECT_TRUE(Contains(ReadLog(), "\nQuery: 'Abort?' returned unknown value\n"));
}

TEST_F(AppTest, WriteFileToLogCopiesTextOrSaysItCannot) {
  const std::string path = Fixture().Root() + "/paths.ini.xml";
  WriteFile(path, "<a>\r\n<b/>\r\n</a>\r\n");
  WriteFileToLog(path.c_str());
  // The copy in the log has plain line feeds although the file was written with carriage returns.
  EXPECT_TRUE(Contains(ReadLog(), "\nContents of '" + path + "' follow:\n<a>\n<b/>\n</a>\n\n"));
  const std::string missing = Fixture().Root() + "/none.xml";
  WriteFileToLog(missing.c_str());
  EXPECT_TRUE(Contains(ReadLog(), "\nCVornApp::WriteFileToLog error:\n - could not open file '" + missing + "'\n"));
  // Opening a folder for reading can succeed on Linux, with the failure coming at the first read,
  // so this case needs a check beside the missing file.
  WriteFileToLog(Fixture().Root().c_str());  // a folder
  EXPECT_TRUE(Contains(ReadLog(), " - could not open file '" + Fixture().Root() + "'"));
}

TEST_F(AppTest, UniqueCounterCountsFromZero) {
  EXPECT_EQ(App().GetNextUID(), 0);
  EXPECT_EQ(App().GetNextUID(), 1);
  EXPECT_EQ(App().GetNextUID(), 2);
}

// ---- session ids ------------------------------------------------------------

class SidTest : public ::testing::Test {
 protected:
  // No InitInstance yet, so a test can write its own sid.dat before the application reads it.
  void SetUp() override { m_fx = std::make_unique<CAppFixture>(false); }
  std::string SidPath() { return m_fx->Folders().tempRoot + "/sid.dat"; }
  std::unique_ptr<CAppFixture> m_fx;
};

TEST_F(SidTest, FirstInstanceGetsOne) {
  ASSERT_TRUE(m_fx->App().InitInstance());
  EXPECT_EQ(m_fx->App().GetSID(), 1);
  EXPECT_EQ(ReadFile(SidPath()), "1\n");
  // Ending the application releases its id, which leaves no id in the file.
  m_fx->Reset();
  EXPECT_EQ(ReadFile(SidPath()), "");
}

// The lowest unused id is taken: with 1, 2 and 4 in the file it is 3. It is added at the end, not
// sorted in, and a second call returns the same id without taking another. Release removes that
// one line and leaves the ids of other instances.
TEST_F(SidTest, TakesTheFirstFreeIdAndReleasesIt) {
  WriteFile(SidPath(), "1\n2\n4\n");
  ASSERT_TRUE(m_fx->App().InitInstance());
  EXPECT_EQ(m_fx->App().GetSID(), 3);
  EXPECT_EQ(m_fx->App().GetSID(), 3);
  EXPECT_EQ(ReadFile(SidPath()), "1\n2\n4\n3\n");
  m_fx->App().ReleaseSID();
  EXPECT_EQ(ReadFile(SidPath()), "1\n2\n4\n");
  EXPECT_TRUE(Contains(m_fx->ReadLog(), "\nSession ID 3 released\n"));
}

// Any white space separates ids, but reading ends at "word", so 5 is never seen. The first free id
// is then 3, and the rewritten file holds one id per line without the unread rest.
TEST_F(SidTest, ReadingStopsAtTheFirstWord) {
  WriteFile(SidPath(), "1 2\tword\n5\n");
  ASSERT_TRUE(m_fx->App().InitInstance());
  EXPECT_EQ(m_fx->App().GetSID(), 3);
  EXPECT_EQ(ReadFile(SidPath()), "1\n2\n3\n");
}

TEST_F(SidTest, ReleaseOfAnIdNoLongerInTheFileIsReported) {
  ASSERT_TRUE(m_fx->App().InitInstance());
  EXPECT_EQ(m_fx->App().GetSID(), 1);
  // Replaces the file behind the application's back. Release must leave the foreign 7 alone and
  // report that its own id 1 is missing.
  WriteFile(SidPath(), "7\n");
  m_fx->App().ReleaseSID();
  EXPECT_EQ(ReadFile(SidPath()), "7\n");
  EXPECT_TRUE(
      Contains(m_fx->App().Log().GetEventLog().GetPending(), "CVornApp::ReleaseSID error:\r\n - SID is not in file"));
}

// Being unable to record the id does not stop the start: the application goes on with id 1 and
// reports the failure.
TEST_F(SidTest, UnwritableFileIsReportedAndTheIdKept) {
  fs::create_directories(SidPath());  // a folder where the file should be
  ASSERT_TRUE(m_fx->App().InitInstance());
  EXPECT_EQ(m_fx->App().GetSID(), 1);
  EXPECT_TRUE(Contains(m_fx->App().Log().GetEventLog().GetPending(),
                       "CVornApp::GetSID error:\r\n - cannot write SID file '" + SidPath() + "'"));
}

// Instances starting together must not share an id: sid.dat is locked while
// it is read and rewritten.
TEST_F(SidTest, InstancesStartingTogetherGetDifferentIds) {
  const std::string root = m_fx->Folders().tempRoot;
  fs::create_directories(root);
  constexpr int kChildren = 6;
  int pipes[kChildren][2];
  pid_t pids[kChildren];
  // A starting gate: the children block on this pipe until the parent has forked them all, which
  // makes them compete for the file.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  for (int i = 0; i < kChildren; ++i) {
    ASSERT_EQ(pipe(pipes[i]), 0);
    pids[i] = fork();
    ASSERT_GE(pids[i], 0);
    if (pids[i] == 0) {
      // The child gives up its own writing end. Should the parent end early, the read below then
      // sees the end of the pipe and returns, where it would otherwise wait forever.
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(2);
      m_fx->Reset();  // this process's copy of the parent's object
      SVornAppFolders folders;
      folders.programDir = "/";
      folders.userDir = root + "/child" + std::to_string(i);
      folders.logDir = folders.userDir;
      folders.tempRoot = root;
      auto* app = new CVornApp(folders);  // kept: the id stays taken
      int id = app->GetSID();
      if (write(pipes[i][1], &id, sizeof(id)) != sizeof(id)) _exit(3);
      // _exit runs no destructors, so the application never releases its id and sid.dat keeps it
      // for the check at the end.
      _exit(0);
    }
    // With the parent's writing end closed, child i alone holds one. If it dies without writing,
    // the parent's read returns 0 and does not hang.
    close(pipes[i][1]);
  }
  close(go[0]);
  // Each child consumes one byte, so the text must hold at least kChildren characters.
  ASSERT_EQ(write(go[1], "gggggg", kChildren), kChildren);  // all start at once
  close(go[1]);
  std::set<int> ids;
  for (int i = 0; i < kChildren; ++i) {
    int id = -1;
    EXPECT_EQ(read(pipes[i][0], &id, sizeof(id)), static_cast<ssize_t>(sizeof(id)));
    close(pipes[i][0]);
    int status = 0;
    waitpid(pids[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ids.insert(id);
  }
  // Since the lowest free id is taken and none is released, six children must get exactly 1 to 6.
  // Who gets which depends on scheduling, so sets are compared, here and for the file's lines.
  EXPECT_EQ(ids, std::set<int>({1, 2, 3, 4, 5, 6}));
  std::set<std::string> lines;
  std::istringstream file(ReadFile(root + "/sid.dat"));
  for (std::string line; std::getline(file, line);) lines.insert(line);
  EXPECT_EQ(lines, std::set<std::string>({"1", "2", "3", "4", "5", "6"}));
}

// ---- temporary folders ------------------------------------------------------

TEST_F(AppTest, SessionTempDirIsCreatedAndRemovedAtShutdown) {
  std::string session;
  EXPECT_TRUE(App().GetTempDir(session, true));
  EXPECT_EQ(session, App().Session().GetTempRoot() + "/1");
  EXPECT_TRUE(fs::is_directory(session));
  // Gives the session folder a nested file, so that shutdown has to remove a whole tree and not
  // just an empty folder.
  WriteFile(session + "/AuxWM/AuxWM.raw", "x");
  // With false the call returns the root that sessions share, not this session's folder.
  EXPECT_EQ(App().GetTempDir(false), App().Session().GetTempRoot());
  Fixture().Reset();
  EXPECT_FALSE(fs::exists(session));
  EXPECT_TRUE(fs::is_directory(fs::path(session).parent_path()));  // the root stays
}

TEST_F(AppTest, SessionTempDirKeptWhenSettingSaysSo) {
  const std::string session = App().GetTempDir(true);
  App().SetDeleteTempDirOnExit(false);
  Fixture().Reset();
  EXPECT_TRUE(fs::is_directory(session));
}

TEST_F(AppTest, SessionFolderThatIsALinkOutOfTheRootIsLeftAlone) {
  const std::string outside = Fixture().Root() + "/outside";
  WriteFile(outside + "/precious.txt", "x");
  // The link takes the name of session 1's folder, so shutdown meets it where it would delete.
  // Following it would destroy files outside the temporary root.
  fs::create_directory_symlink(outside, App().Session().GetTempRoot() + "/1");
  Fixture().Reset();
  EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
}

// ---- the log's own failure --------------------------------------------------

namespace {
// The hook is a plain function and cannot capture, so it shares its count, the text and the action
// to run with the tests through these globals.
std::atomic<int> g_failureBoxes{0};
std::string g_failureText;
std::function<void()> g_inBox;
int FailureHook(const char* text, const char*, uint32_t) {
  ++g_failureBoxes;
  g_failureText = text;
  // Runs while the box counts as open, because the caller of the hook is still waiting for its
  // answer.
  if (g_inBox) g_inBox();
  return IDOK;
}
}  // namespace

TEST_F(AppTest, UnwritableLogShowsItsBoxOutsideTheLockAndNotIntoTheLog) {
  const std::string log = App().Log().GetLogPath();
  fs::remove(log);
  fs::create_directories(log);  // a folder: no attempt can open it
  bool otherThreadWrote = false;
  g_inBox = [&] {
    // Another thread must be able to take the log lock while the box is up.
    fs::remove(log);
    // The write has to come from another thread: the logging thread is inside the hook, and a lock
    // it still held would go unnoticed if it were recursive. The folder is already gone, so this
    // entry can create the file.
    auto other = std::async(std::launch::async, [] { WriteLogStr("written while the box is up"); });
    otherThreadWrote = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  };
  SetMessageBoxHook(&FailureHook);
  WriteLogStr("lost entry");
  SetMessageBoxHook(nullptr);
  g_inBox = nullptr;
  EXPECT_EQ(g_failureBoxes.load(), 1);
  EXPECT_EQ(g_failureText, "CVornApp::WriteLogStr error: cannot initialise error log file");
  EXPECT_TRUE(otherThreadWrote);
  const std::string text = ReadFile(log);
  EXPECT_TRUE(Contains(text, "written while the box is up"));
  // The entry that failed is given up, not written later, although the path has become usable by
  // the time the box closes.
  EXPECT_FALSE(Contains(text, "lost entry"));
  EXPECT_FALSE(Contains(text, "cannot initialise"));
}

// With neither a hook nor an interactive session, the same failure text goes to standard error.
TEST_F(AppTest, UnwritableLogWithoutGuiWritesStandardError) {
  const std::string log = App().Log().GetLogPath();
  fs::remove(log);
  fs::create_directories(log);
  testing::internal::CaptureStderr();
  WriteLogStr("lost entry");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(err, "CVornApp::WriteLogStr error: cannot initialise error log file"));
  fs::remove(log);
}

TEST(VornAppStartUp, FailsWhenTheLogCannotBeCreated) {
  CAppFixture fx(false);
  // A folder with the log's name makes it impossible to create the file, and start-up must then
  // report failure.
  fs::create_directories(fx.Folders().logDir + "/log.txt");
  EXPECT_FALSE(fx.App().InitInstance());
  // The notice cannot reach the log; the event log is silent too (not an error).
}

TEST(VornAppStartUp, FailsWhenTheUserFolderCannotBeMade) {
  CAppFixture fx(false);
  // A plain file stands where the user folder belongs, so the folder cannot be created.
  WriteFile(fx.Root() + "/user", "a file in the way");
  EXPECT_FALSE(fx.App().InitInstance());
}

}  // namespace vorn
