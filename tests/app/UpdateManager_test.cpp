/*
 * Exercises the update manager end to end: channel set-up, download, merge of messages, counts of
 * new ones, the periodic check and the texts shown for it. The fixture starts the application,
 * installs a report recorder and creates the default channels; tests then seed messages or queue
 * answers in a fake downloader and call the manager. Results are read back from three places: the
 * channel lists, the application settings and the recorded logs, notes and errors. Settings,
 * channel data and the recorder are shared within a test, so a test that runs several cases resets
 * what the previous case stored.
 */
#include "app/UpdateManager.h"

#include <gtest/gtest.h>

#include <ctime>

#include "app/VornApp.h"
#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/progress/ProgressDlg.h"
#include "support/app/AppFixture.h"
#include "support/app/FakeDownloader.h"
#include "support/app/ScriptedPrompts.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// The recorder is held by pointer so that it can be made after the application is up and destroyed
// before it goes down. Channels are created last in SetUp, when reports can already be recorded,
// and each test therefore begins with the default channels present.
class UpdateManagerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_rec = std::make_unique<CReportRecorder>();
    Mgr().InitChannels();
  }
  void TearDown() override {
    m_rec.reset();
    AppTest::TearDown();
  }
  CUpdateManager& Mgr() { return App().GetUpdateManager(); }
  // The IDs of a channel's messages in list order.
  std::vector<uint32_t> Ids(const std::string& channel) {
    std::vector<uint32_t> ids;
    CVarList messages;
    // A channel that cannot be copied gives an empty list, the same result as a channel without
    // messages.
    if (!Mgr().CopyChannelMessages(channel, messages)) return ids;
    for (const CVar* m : messages) ids.push_back(m->As<CVarList>()->ValueOr<uint32_t>("ID", 0));
    return ids;
  }
  // Stores a message directly, without a download. The ID is given twice, inside the list and as
  // the argument, because Ids() reads it back from the list. Such a message counts as unread and
  // new just like a downloaded one.
  void Seed(const std::string& channel, uint32_t id, const std::string& title) {
    CVar message;
    message.Create(VarID_varlist, "");
    message.As<CVarList>()->SetValueA("ID", id);
    message.As<CVarList>()->SetValueA("Title", title);
    ASSERT_TRUE(Mgr().AddMessage(channel, id, *message.As<CVarList>()));
  }
  std::string TitleOf(const std::string& channel, int index) {
    CVarList messages;
    Mgr().CopyChannelMessages(channel, messages);
    return messages.At(index)->As<CVarList>()->ValueOr<std::string>("Title", "");
  }
  // A last check that many days ago.
  void LastCheckDaysAgo(int days) {
    // Whole days are taken off as 86400 seconds each, and the local date is then written as
    // day-month-year. tm_mon counts from 0 and tm_year from 1900, hence the two corrections: 5
    // March 2024 has tm_mon 2 and tm_year 124 and becomes "05-03-2024".
    std::time_t t = std::time(nullptr) - std::time_t(days) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    App().Settings().SetAppValueT("Local.UpdateManager.DateOfLastCheck",
                                  StrFormat("%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900));
  }
  std::unique_ptr<CReportRecorder> m_rec;
  CReportRecorder& Rec() { return *m_rec; }
};

TEST_F(UpdateManagerTest, DefaultChannelsOnTheServerHostSetting) {
  EXPECT_EQ(Mgr().GetChannelNames(), (std::vector<std::string>{"Alerts", "Std-release", "Std-dev"}));
  EXPECT_EQ(App().Settings().GetAppValueOr<std::string>("Local.UpdateManager.Channels.Std-dev.URL", ""),
            "https://updates.example.org/Vorn/downloads/updates/std-dev.xml");
  // An existing channel keeps its address; a changed host applies to new ones.
  App().Settings().SetAppValueT("Local.UpdateManager.ServerHost", std::string("mirror.example.net"));
  // Removing the channel's settings makes InitChannels create it anew with the current host. It is
  // appended, so Alerts moves from the first place to the last, while the other two channels stay
  // where they were.
  App().Settings().DeleteAppVar("Local.UpdateManager.Channels.Alerts");
  Mgr().InitChannels();
  EXPECT_EQ(App().Settings().GetAppValueOr<std::string>("Local.UpdateManager.Channels.Alerts.URL", ""),
            "https://mirror.example.net/Vorn/downloads/updates/alerts.xml");
  EXPECT_EQ(Mgr().GetChannelNames().back(), "Alerts");
}

TEST_F(UpdateManagerTest, MergeKeepsTheNewestFirst) {
  CFakeDownloader dl;
  Seed("Std-release", 4, "Four");
  dl.SetFile(MakeChannelFile({{3, "Three"}, {7, "Seven"}, {5, "Five"}}));
  // The result 0 means success and is not the number of messages added. Message 4 is already
  // stored and the file brings 3, 7 and 5 out of order, so the merge has to place 7 and 5 before
  // it and 3 behind it.
  EXPECT_EQ(Mgr().UpdateChannel("Std-release"), 0);
  EXPECT_EQ(Ids("Std-release"), (std::vector<uint32_t>{7, 5, 4, 3}));
  ASSERT_EQ(dl.Calls().size(), 1u);
  EXPECT_EQ(dl.Calls()[0].url, "https://updates.example.org/Vorn/downloads/updates/std-release.xml");
  EXPECT_EQ(dl.Calls()[0].destFile, App().GetTempDir(true) + "/updater/Std-release.xml");
  EXPECT_TRUE(dl.Calls()[0].isText);
  EXPECT_FALSE(dl.Calls()[0].hasOptions);
  EXPECT_TRUE(
      Rec().HasLog("CUpdateManager::AddMessage report:\r\n - adding message 7 to channel 'Std-release'\r\n"
                   " - Title: 'Seven'"));
  int total = 0, unread = 0, fresh = 0;
  ASSERT_TRUE(Mgr().CountChannelMessages("Std-release", total, unread, fresh));
  EXPECT_EQ(total, 4);
  EXPECT_EQ(unread, 4);
  // The seeded message is included: one seeded and three downloaded make 4. Reading message 7
  // clears both its unread and its new state, which brings both totals to 3.
  EXPECT_EQ(fresh, 4);
  Mgr().SetReadFlag("Std-release", 7);
  EXPECT_FALSE(Mgr().IsNew("Std-release", 7));
  ASSERT_TRUE(Mgr().CountMessages(total, unread, fresh));
  EXPECT_EQ(unread, 3);
  EXPECT_EQ(fresh, 3);
}

TEST_F(UpdateManagerTest, AKnownIdIsNotAddedAgain) {
  CFakeDownloader dl;
  Seed("Alerts", 4, "Old title");
  dl.SetFile(MakeChannelFile({{4, "New title"}}));
  // A file that brings nothing new is still a success, and the stored message wins over the
  // downloaded one with the same ID, so a later change of title on the server does not show.
  EXPECT_EQ(Mgr().UpdateChannel("Alerts"), 0);
  EXPECT_EQ(Ids("Alerts"), (std::vector<uint32_t>{4}));
  EXPECT_EQ(TitleOf("Alerts", 0), "Old title");
}

TEST_F(UpdateManagerTest, AnswersThatAreNoChannelFileLeaveItUnchanged) {
  const std::string cases[] = {"<HTML><body>Moved</body></HTML>", MakeChannelFile({}, false), "not xml at all"};
  CFakeDownloader dl;
  for (const std::string& text : cases) {
    Seed("Alerts", 4, "Four");
    dl.SetFile(text);
    EXPECT_EQ(Mgr().UpdateChannel("Alerts"), -1) << text;
    EXPECT_EQ(Ids("Alerts"), (std::vector<uint32_t>{4})) << text;
    // Drops the stored messages so that the next case starts from its own freshly seeded message
    // 4.
    App().Settings().DeleteAppVar("Local.UpdateManager.Channels.Alerts.ChannelData");
  }
}

// The downloader's code comes back unchanged from UpdateChannel. Known codes get a text of their
// own, while 99 stands for the rest and falls back to the general text with the number in it.
// These failures go to the log only, which is why the error list must stay empty at the end.
TEST_F(UpdateManagerTest, DownloadErrorsAreLoggedAndReturned) {
  const std::string url = "https://updates.example.org/Vorn/downloads/updates/alerts.xml";
  const std::string dest = App().GetTempDir(true) + "/updater/Alerts.xml";
  const struct {
    int code;
    std::string text;
  } cases[] = {
      {5, "client proxy error (address not resolved)"},
      {6, "cannot resolve host for '" + url + "'"},
      {7, "network connection error"},
      {23, "cannot write file to '" + dest + "'"},
      {28, "timeout reached when downloading '" + url + "'"},
      {99, "cannot download '" + url + "' (libcurl error 99)"},
  };
  CFakeDownloader dl;
  for (const auto& c : cases) {
    dl.QueueCodes({c.code});
    EXPECT_EQ(Mgr().UpdateChannel("Alerts"), c.code);
    EXPECT_TRUE(Rec().HasLog("CUpdateManager::UpdateChannel error:\r\n - " + c.text)) << c.code;
    EXPECT_TRUE(Rec().HasLog(StrFormat("libcurl returned error code %d", c.code))) << c.code;
  }
  EXPECT_TRUE(Rec().Errors().empty());
}

TEST_F(UpdateManagerTest, AConnectionErrorStopsTheRun) {
  CFakeDownloader dl;
  dl.QueueCodes({6});
  EXPECT_EQ(Mgr().UpdateChannels(true), -1);
  EXPECT_EQ(dl.Calls().size(), 1u) << "the second channel is not tried";
  ASSERT_EQ(Rec().Notes().size(), 1u);
  EXPECT_EQ(Rec().Notes()[0],
            "Internet connection error:\r\nCannot resolve address for hostname 'updates.example.org'.\r\n\r\n"
            "Please check your internet connection and/or DNS server settings.");
  // The date of the check is stored even though the run failed.
  EXPECT_EQ(App().Settings().GetAppValueOr<std::string>("Local.UpdateManager.DateOfLastCheck", ""), GetDateStr());
  // A channel read before the error counts: its unread message is new.
  dl.SetFile(MakeChannelFile({{1, "One"}}));
  // The first channel succeeds and the second fails with 7, so the third is not tried: two calls
  // on top of the earlier one make 3. The result is the 1 new message found, not -1 as in the run
  // that failed at its first channel.
  dl.QueueCodes({0, 7});
  EXPECT_EQ(Mgr().UpdateChannels(true), 1);
  EXPECT_EQ(dl.Calls().size(), 3u);
  EXPECT_TRUE(Rec().HasNote("Cannot connect to server 'updates.example.org'."));
}

TEST_F(UpdateManagerTest, NewMessagesOfEveryChannelAreCounted) {
  CFakeDownloader dl;
  dl.SetFile(MakeChannelFile({{1, "One"}, {2, "Two"}}));
  // Three channels receive the same two messages, giving 6. The second run adds nothing yet
  // returns 6 again, because the result counts messages still flagged as new and not those just
  // added. Reading message 2 in each channel leaves 3.
  EXPECT_EQ(Mgr().UpdateChannels(false), 6);
  // New flags last for the run: still new until read.
  EXPECT_EQ(Mgr().UpdateChannels(false), 6);
  for (const char* channel : {"Alerts", "Std-release", "Std-dev"}) Mgr().SetReadFlag(channel, 2);
  EXPECT_EQ(Mgr().UpdateChannels(false), 3);
}

// No fake downloader is created here, so the function lookup fails and the download returns -1.
// Unlike codes 6 and 7 this does not end the run: each of the three channels is tried and reports
// its error. The stored message in Alerts is kept but does not count towards the result of 0,
// since its channel was not updated.
TEST_F(UpdateManagerTest, WithoutThePluginEveryChannelFailsAndTheRunGoesOn) {
  Seed("Alerts", 1, "Stored before");
  EXPECT_EQ(Mgr().UpdateChannels(true), 0);
  EXPECT_EQ(
      Rec().CountErrors("CUpdateManager::DownloadFile error:\r\n - cannot get Nolvern::DownloadFile function handle"),
      3);
  EXPECT_EQ(Rec().CountLogs("(libcurl error -1)"), 3);
  EXPECT_TRUE(Rec().Notes().empty());
  EXPECT_EQ(Ids("Alerts"), (std::vector<uint32_t>{1}));
  CVar options;
  options.Create(VarID_varlist, "");
  // Passing an option list selects the other function, DownloadFileEx, so the error names that
  // one.
  EXPECT_EQ(Mgr().DownloadFile("https://x.example.org/a", App().GetTempDir(true) + "/a", false, options.As<CVarList>()),
            -1);
  EXPECT_TRUE(Rec().HasError("cannot get Nolvern::DownloadFileEx function handle"));
}

TEST_F(UpdateManagerTest, AnOptionListGoesToTheExtendedForm) {
  CFakeDownloader dl(true);
  CVar options;
  options.Create(VarID_varlist, "");
  options.As<CVarList>()->SetValueA("Timeout", int32_t(5));
  EXPECT_EQ(
      Mgr().DownloadFile("https://x.example.org/a", App().GetTempDir(true) + "/sub/a", false, options.As<CVarList>()),
      0);
  ASSERT_EQ(dl.Calls().size(), 1u);
  EXPECT_TRUE(dl.Calls()[0].hasOptions);
  EXPECT_TRUE(FileExists(App().GetTempDir(true) + "/sub/a")) << "the folder is made first";
}

// Period 0 checks at every call and -1 at none. A positive period checks once at least that many
// days have passed: with 14, a check 14 days ago is due and one 13 days ago is not. A positive
// period without a stored date does not check.
TEST_F(UpdateManagerTest, TheAutomaticCheckFollowsThePeriod) {
  const struct {
    int period;
    int daysAgo;  // -1: no date stored
    bool checks;
  } cases[] = {{0, -1, true},  {0, 0, true},    {-1, 100, false}, {14, 15, true},
               {14, 14, true}, {14, 13, false}, {14, -1, false},  {1, 1, true}};
  CFakeDownloader dl;
  for (const auto& c : cases) {
    // The downloader is shared by the cases, so a check shows as growth of the call list and not
    // as a fixed number.
    const size_t before = dl.Calls().size();
    // With the first-check flag cleared no question is asked, and the period alone decides.
    App().Settings().SetAppValueT("Local.UpdateManager.FirstCheckFlag", false);
    App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(c.period));
    // A case that ran a check has left today's date behind, which would decide the next case if it
    // stayed.
    App().Settings().DeleteAppVar("Local.UpdateManager.DateOfLastCheck");
    if (c.daysAgo >= 0) LastCheckDaysAgo(c.daysAgo);
    Mgr().AutoCheckForUpdates();
    EXPECT_EQ(dl.Calls().size() > before, c.checks) << c.period << " " << c.daysAgo;
  }
  // A missing period is filled in with 14 and stored by the check itself.
  App().Settings().DeleteAppVar("Local.UpdateManager.UpdatePeriod");
  Mgr().AutoCheckForUpdates();
  EXPECT_EQ(App().Settings().GetAppValueOr("Local.UpdateManager.UpdatePeriod", int32_t(0)), 14);
}

TEST_F(UpdateManagerTest, AutomaticCheckFindsNewsForTheAlert) {
  CFakeDownloader dl;
  App().Settings().SetAppValueT("Local.UpdateManager.FirstCheckFlag", false);
  App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(0));
  dl.SetFile(MakeChannelFile({{1, "One"}}));
  // One message in each of three channels gives the 3 in the log. The result true tells the caller
  // to show the alert; once all are read, the same file is downloaded again but yields false.
  EXPECT_TRUE(Mgr().AutoCheckForUpdates());
  EXPECT_TRUE(Rec().HasLog("CUpdateManager::AutoCheckForUpdates report:\r\n - 3 new messages found"));
  for (const char* channel : {"Alerts", "Std-release", "Std-dev"}) Mgr().SetReadFlag(channel, 1);
  EXPECT_FALSE(Mgr().AutoCheckForUpdates()) << "nothing new once read";
}

// The flag is not set beforehand because an unset one counts as a first check. Answering No stores
// period -1, clears the flag and downloads nothing.
TEST_F(UpdateManagerTest, TheFirstCheckAsksAndNoTurnsItOff) {
  CFakeDownloader dl;
  App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(0));
  Rec().QueueAnswer(IDNO);
  EXPECT_FALSE(Mgr().AutoCheckForUpdates());
  ASSERT_EQ(Rec().Queries().size(), 1u);
  EXPECT_NE(Rec().Queries()[0].find("Hello! Vorn would like to connect to the internet"), std::string::npos);
  EXPECT_EQ(App().Settings().GetAppValueOr("Local.UpdateManager.UpdatePeriod", int32_t(0)), -1);
  EXPECT_TRUE(
      Rec().HasNote("Okay, Vorn won't check for updates automatically.\r\n\r\nNote: You may still check for "
                    "updates manually using the 'Help->Check for updates' menu option."));
  EXPECT_TRUE(dl.Calls().empty());
  EXPECT_FALSE(App().Settings().GetAppValueOr("Local.UpdateManager.FirstCheckFlag", true));
  // Yes on a first check without news says so.
  App().Settings().SetAppValueT("Local.UpdateManager.FirstCheckFlag", true);
  // The No above left the period at -1, so it is set back along with the flag before the question
  // is asked again.
  App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(0));
  Rec().QueueAnswer(IDYES);
  EXPECT_FALSE(Mgr().AutoCheckForUpdates());
  EXPECT_TRUE(Rec().HasNote("No new updates or alerts were found."));
}

TEST_F(UpdateManagerTest, AFirstCheckWithNewsOpensTheManagerInsteadOfTheAlert) {
  CFakeDownloader dl;
  CRecordingShell shell;
  App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(0));
  dl.SetFile(MakeChannelFile({{1, "One"}}));
  Rec().QueueAnswer(IDYES);
  // The result is false although there is news: the manager window has already been opened, and
  // true would bring up the alert as well.
  EXPECT_FALSE(Mgr().AutoCheckForUpdates());
  EXPECT_EQ(shell.managers, 1);
  EXPECT_TRUE(Rec().Notes().empty());
  EXPECT_EQ(shell.alerts, 0);
}

// A progress window whose Cancel the user presses at once.
class CCancelledProgress : public CHeadlessUi {
 public:
  // Installs itself as the host interface for its lifetime, so it must be created before the run
  // that opens the progress window. The views it makes point back to it and must not outlive it.
  CCancelledProgress() { SetHostUi(this); }
  ~CCancelledProgress() override { SetHostUi(nullptr); }
  struct CView : IProgressDlgView {
    CCancelledProgress* owner;
    CCalcProgress_dlg* dlg;
    bool IsViewThread() const override { return true; }
    void ShowView(int options) override { owner->shownWithCancel = (options & PROGDLG_CANCEL) != 0; }
    void HideView() override { owner->hidden = true; }
    void SetCaption(const std::string&) override {}
    void SetBarPos(int) override {}
    // The title is recorded before the cancel, so the list shows which channel was announced when
    // the run stopped. Cancel is pressed only on a pump that dispatches messages.
    void PumpMessages(bool dispatch) override {
      owner->titles.push_back(dlg->GetTitle());
      if (dispatch) dlg->Cancel();
    }
  };
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg& dlg) override {
    auto view = std::make_unique<CView>();
    view->owner = this;
    view->dlg = &dlg;
    return view;
  }
  bool shownWithCancel = false, hidden = false;
  std::vector<std::string> titles;
};

TEST_F(UpdateManagerTest, ACancelledProgressWindowEndsTheRunBeforeTheChannel) {
  CFakeDownloader dl;
  CCancelledProgress progress;
  // The cancel is noticed after the title is set but before the download, so no call is made. One
  // recorded title shows that the run did not go on to the second channel.
  EXPECT_EQ(Mgr().UpdateChannels(true), 0);
  EXPECT_TRUE(dl.Calls().empty());
  EXPECT_TRUE(progress.shownWithCancel);
  EXPECT_TRUE(progress.hidden);
  EXPECT_EQ(progress.titles, std::vector<std::string>{"Updating 'Alerts' channel"});
}

TEST(UpdateTexts, CaptionsAndPeriods) {
  EXPECT_EQ(CheckForUpdatesCaption(0), "Check for updates...");
  EXPECT_EQ(CheckForUpdatesCaption(1), "An update / alert is available!");
  EXPECT_EQ(CheckForUpdatesCaption(4), "4 updates / alerts are available!");
  // The host is what stands between an optional scheme and the first slash; either may be absent.
  EXPECT_EQ(CUpdateManager::HostOf("https://updates.example.org/a/b.xml"), "updates.example.org");
  EXPECT_EQ(CUpdateManager::HostOf("updates.example.org/a"), "updates.example.org");
  EXPECT_EQ(CUpdateManager::HostOf("https://h.example.org"), "h.example.org");
  const struct {
    int period;
    const char* choice;
  } opening[] = {{-5, "Never"},       {-1, "Never"},   {0, "Each session"}, {1, "Daily"},
                 {2, "Weekly"},       {7, "Weekly"},   {8, "Fortnightly"},  {10, "Fortnightly"},
                 {14, "Fortnightly"}, {15, "Monthly"}, {30, "Monthly"},     {400, "Monthly"}};
  // A period between two choices goes up to the next longer one: 2 becomes Weekly, 8 Fortnightly
  // and 15 Monthly. Anything above 30 stays at Monthly, and any negative value is Never.
  for (const auto& c : opening)
    EXPECT_STREQ(kUpdatePeriodChoices[UpdateChoiceOfPeriod(c.period)], c.choice) << c.period;
  // Listed in the order of the choices, so the position is the choice's index: 0 is Never with -1,
  // 5 is Each session with 0.
  const int stored[] = {-1, 30, 14, 7, 1, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(UpdatePeriodOfChoice(i), stored[i]);
    EXPECT_EQ(UpdateChoiceOfPeriod(stored[i]), i) << "both ways";
  }
  // An index that is no choice, such as -1, falls back to the weekly period.
  EXPECT_EQ(UpdatePeriodOfChoice(-1), 7);
}

}  // namespace
}  // namespace vorn
