/*
 * Drives the help commands through a router, as a menu would, and checks what reaches the shell,
 * the log and the settings. A test first sets or deletes settings, then executes a command id or
 * runs its update rule, and last reads what the recording shell and the report recorder collected.
 * The fixture owns the router, and the callback it registers counts refreshes. The update tests
 * also need the manager's channels set up first, and some keep a fake downloader alive for the
 * length of the test.
 */
#include "app/commands/HelpCommands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/VornApp.h"
#include "app/commands/CommandRouter.h"
#include "support/app/AppFixture.h"
#include "support/app/FakeDownloader.h"
#include "support/app/ScriptedPrompts.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

class HelpCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_rec = std::make_unique<CReportRecorder>();
    m_ui = std::make_unique<CRecordingShell>();
    // The callback stands in for the caption refresh; the update tests read how often it ran from
    // refreshes.
    RegisterHelpCommands(router, [this] { ++refreshes; });
  }
  void TearDown() override {
    // The shell and the recorder go before the base class takes the application down, the reverse
    // of the order in SetUp.
    m_ui.reset();
    m_rec.reset();
    AppTest::TearDown();
  }
  CReportRecorder& Rec() { return *m_rec; }
  CRecordingShell& Ui() { return *m_ui; }
  // Adds the "Paths." prefix, so "Vorn.Website.Home" is stored as "Paths.Vorn.Website.Home", the
  // full name that DeleteAppVar needs.
  void SetPath(const char* name, const std::string& value) {
    App().Settings().SetAppValueT((std::string("Paths.") + name).c_str(), value);
  }
  CCmdUI Rule(int id) {
    // A new object for each call, so a state is present only if the rule has just set it. Callers
    // that dereference Checked() or Text() count on the rule doing so.
    CCmdUI ui(id);
    router.Update(ui);
    return ui;
  }

  CCommandRouter router;
  int refreshes = 0;
  std::unique_ptr<CReportRecorder> m_rec;
  std::unique_ptr<CRecordingShell> m_ui;
};

TEST_F(HelpCommandsTest, TheWalkthroughCommandTurnsTheGuideOnAfresh) {
  App().Settings().SetAppValueT("Local.Wthru.Enabled", false);
  // A page flag left over from an earlier round; turning the guide on must drop the whole
  // PageFlags branch.
  App().Settings().SetAppValueT("Local.Wthru.PageFlags.Start", true);
  EXPECT_FALSE(*Rule(ID_HELP_WALKTHROUGH).Checked());
  ASSERT_TRUE(router.Execute(ID_HELP_WALKTHROUGH));
  EXPECT_TRUE(Rec().HasLog("OnHelpWalkthrough (CMainFrame)"));
  // Each fallback here is the opposite of the expected value, so a missing setting fails the check
  // just as a wrong one does.
  EXPECT_TRUE(App().Settings().GetAppValueOr("Local.Wthru.Enabled", false));
  EXPECT_FALSE(App().Settings().GetAppValueOr("Local.Wthru.FirstShow", true));
  EXPECT_FALSE(App().AppVarExists("Local.Wthru.PageFlags"));
  EXPECT_EQ(Ui().WthruPages(), std::vector<int>{0});
  EXPECT_TRUE(*Rule(ID_HELP_WALKTHROUGH).Checked());
  // Page 0 as the shell starts it: no first-run question.
  App().SetString("Wthru.Start.1", "Welcome back");
  App().GetWthruGuide().ShowWthruThreadProc(0);
  EXPECT_TRUE(Rec().Queries().empty());
  EXPECT_EQ(Ui().Prompts().size(), 1u);
  // And off again.
  ASSERT_TRUE(router.Execute(ID_HELP_WALKTHROUGH));
  EXPECT_FALSE(App().Settings().GetAppValueOr("Local.Wthru.Enabled", true));
  // Still one page request, the one from turning the guide on: turning it off asks for no page.
  EXPECT_EQ(Ui().WthruPages().size(), 1u);
}

TEST_F(HelpCommandsTest, AMissingGuideSettingReadsOffAndTurnsOn) {
  App().Settings().DeleteAppVar("Local.Wthru");
  EXPECT_FALSE(*Rule(ID_HELP_WALKTHROUGH).Checked());
  router.Execute(ID_HELP_WALKTHROUGH);
  EXPECT_TRUE(App().Settings().GetAppValueOr("Local.Wthru.Enabled", false));
}

TEST_F(HelpCommandsTest, TheFirstRunAnsweredNoLeavesTheItemUnchecked) {
  App().Settings().DeleteAppVar("Local.Wthru");
  // Queued before the page runs, because the first-run question is put while ShowWthruThreadProc
  // executes.
  Rec().QueueAnswer(IDNO);
  App().GetWthruGuide().ShowWthruThreadProc(0);
  EXPECT_FALSE(*Rule(ID_HELP_WALKTHROUGH).Checked());
}

TEST_F(HelpCommandsTest, TheUserGuideLocalFileOrTheWebPage) {
  const std::string file = Fixture().Root() + "/guide.html";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the command looks for it.
  std::ofstream(file) << "<p>guide</p>";
  SetPath("Vorn.User-guide.Web", "https://vorn.example.org/guide/");
  // A local path that is set but names no file sends the command to the web page; a path that is
  // not set at all is an error, as the next test shows.
  SetPath("Vorn.User-guide.Local", Fixture().Root() + "/missing.html");
  router.Execute(ID_HELP_USERGUIDE);
  EXPECT_EQ(Ui().urls, std::vector<std::string>{"https://vorn.example.org/guide/"});
  SetPath("Vorn.User-guide.Local", file);
  router.Execute(ID_HELP_USERGUIDE);
  EXPECT_EQ(Ui().documents, std::vector<std::string>{file});
  EXPECT_TRUE(Rec().HasLog("OnHelpUserguide (CMainFrame)"));
  EXPECT_TRUE(Rec().Errors().empty());
}

TEST_F(HelpCommandsTest, MissingSettingsAreReported) {
  const struct {
    int id;
    const char* removed;
    const char* error;
  } cases[] = {
      {ID_HELP_USERGUIDE, "Paths.Vorn.User-guide.Local",
       "CMainFrame::OnHelpTutorial error:\r\n - cannot find local userguuide path"},
      {ID_HELP_USERGUIDE, "Paths.Vorn.User-guide.Web",
       "CMainFrame::OnHelpTutorial error:\r\n - cannot find web userguide path"},
      {ID_HELP_VORNFORUMS, "Paths.Vorn.Website.Forums",
       "CMainFrame::OnHelpVornOnline error:\r\n - cannot find forums URL"},
      {ID_HELP_VORNONLINE, "Paths.Vorn.Website.Home", "CMainFrame::OnHelpVornOnline error:\r\n - cannot find web URL"},
  };
  for (const auto& c : cases) {
    // All four paths are written again on each pass, since the pass before deleted one of them.
    // The local guide names a missing file, so the user guide command gets as far as needing the
    // web address.
    SetPath("Vorn.User-guide.Local", Fixture().Root() + "/missing.html");
    SetPath("Vorn.User-guide.Web", "https://vorn.example.org/guide/");
    SetPath("Vorn.Website.Home", "https://vorn.example.org/");
    SetPath("Vorn.Website.Forums", "https://vorn.example.org/forums/");
    App().Settings().DeleteAppVar(c.removed);
    Rec().Clear();
    Ui().urls.clear();
    router.Execute(c.id);
    // The whole list is compared, so a second error would fail as well.
    EXPECT_EQ(Rec().Errors(), std::vector<std::string>{c.error}) << c.removed;
    EXPECT_TRUE(Ui().urls.empty()) << c.removed;
  }
}

TEST_F(HelpCommandsTest, TheSitesOpenThroughTheShellsCheck) {
  SetPath("Vorn.Website.Home", "https://vorn.example.org/");
  SetPath("Vorn.Website.Forums", "javascript:alert(1)");
  router.Execute(ID_HELP_VORNONLINE);
  router.Execute(ID_HELP_VORNFORUMS);
  // Only the home page is opened; the script address of the forums ends as an OpenShellTarget
  // error instead.
  EXPECT_EQ(Ui().urls, std::vector<std::string>{"https://vorn.example.org/"});
  EXPECT_TRUE(Rec().HasError("OpenShellTarget error"));
  EXPECT_TRUE(Rec().HasLog("OnHelpVornOnLine (CMainFrame)"));
  EXPECT_TRUE(Rec().HasLog("OnHelpVornForums (CMainFrame)"));
  // A rule may leave the state unset or set it to true; only an explicit "disabled" fails.
  for (int id : {ID_HELP_USERGUIDE, ID_HELP_VORNONLINE, ID_HELP_VORNFORUMS})
    EXPECT_FALSE(Rule(id).Enabled().has_value() && !*Rule(id).Enabled()) << "always enabled: " << id;
}

TEST_F(HelpCommandsTest, CheckForUpdatesWithoutThePluginOpensTheManager) {
  App().GetUpdateManager().InitChannels();
  ASSERT_TRUE(router.Execute(ID_HELP_CHECKFORUPDATES));
  EXPECT_TRUE(Rec().HasLog("OnHelpCheckforupdates (CMainFrame)"));
  EXPECT_EQ(Rec().CountErrors("cannot get Nolvern::DownloadFile function handle"), 3);
  EXPECT_EQ(Ui().managers, 1);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(HelpCommandsTest, ACheckStoppedWithNothingUnreadOpensNoManager) {
  App().GetUpdateManager().InitChannels();
  CFakeDownloader dl;
  dl.QueueCodes({6});
  router.Execute(ID_HELP_CHECKFORUPDATES);
  // With code 6 queued for the download no message arrives, so there is nothing to open the
  // manager for.
  EXPECT_EQ(Ui().managers, 0);
  EXPECT_EQ(refreshes, 1) << "the caption is refreshed in both cases";
}

TEST_F(HelpCommandsTest, TheCheckItemCountsTheUnreadMessages) {
  CUpdateManager& mgr = App().GetUpdateManager();
  mgr.InitChannels();
  EXPECT_FALSE(*Rule(ID_HELP_CHECKFORUPDATES).Enabled()) << "before the plug-ins are loaded";
  CVar message;
  message.Create(VarID_varlist, "");
  const struct {
    int unread;
    const char* caption;
  } cases[] = {
      {0, "Check for updates..."}, {1, "An update / alert is available!"}, {4, "4 updates / alerts are available!"}};
  // Carried over from row to row: the row with 1 adds message 1, and the row with 4 adds only 2, 3
  // and 4.
  uint32_t next = 1;
  for (const auto& c : cases) {
    while (next <= uint32_t(c.unread)) {
      message.As<CVarList>()->SetValueA("ID", next);
      // Odd IDs go to Alerts and even ones to Std-dev, so the caption has to add up the unread
      // messages of both channels.
      mgr.AddMessage(next % 2 ? "Alerts" : "Std-dev", next, *message.As<CVarList>());
      ++next;
    }
    EXPECT_EQ(*Rule(ID_HELP_CHECKFORUPDATES).Text(), c.caption);
  }
  // A read message no longer counts.
  mgr.SetReadFlag("Alerts", 1);
  EXPECT_EQ(*Rule(ID_HELP_CHECKFORUPDATES).Text(), "3 updates / alerts are available!");
}

TEST_F(HelpCommandsTest, TheStartUpCheckShowsTheAlertOnNews) {
  CUpdateManager& mgr = App().GetUpdateManager();
  mgr.InitChannels();
  CFakeDownloader dl;
  App().Settings().SetAppValueT("Local.UpdateManager.FirstCheckFlag", false);
  // With a period of 0 the check is due at each call; the 14 set further down makes it not yet
  // due.
  App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(0));
  RunStartUpUpdateCheck();
  EXPECT_EQ(Ui().alerts, 0) << "nothing received";
  dl.SetFile(MakeChannelFile({{1, "One"}}));
  RunStartUpUpdateCheck();
  EXPECT_EQ(Ui().alerts, 1);
  // The file holds one message but three are counted, the same number as the download errors in
  // the test without the plug-in.
  EXPECT_EQ(*Rule(ID_HELP_CHECKFORUPDATES).Text(), "3 updates / alerts are available!");
  // A period not yet over: no check, no alert.
  App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(14));
  // Taken just before the last run, so an equal count afterwards proves that no download was even
  // tried.
  const size_t calls = dl.Calls().size();
  RunStartUpUpdateCheck();
  EXPECT_EQ(dl.Calls().size(), calls);
  EXPECT_EQ(Ui().alerts, 1);
}

}  // namespace
}  // namespace vorn
