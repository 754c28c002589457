/*
 * Tests the windows around updates and the walk-through guide, first one by one and then inside
 * whole program runs. The update tests put messages into the update manager and check what the
 * alert, the manager window, the settings window and the Help menu make of them. The guide tests
 * ask for pages and answer the prompts from timers, because a prompt runs its own event loop and
 * the code after it waits. The last tests run the program to its end and then read its log, its
 * saved settings or the texts that were shown.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/UpdateManager.h"
#include "app/VornApp.h"
#include "app/commands/HelpCommands.h"
#include "app/ui/GuiHostUi.h"
#include "app/ui/MainFrame.h"
#include "app/ui/UpdateDlgs.h"
#include "core/WindowSettings.h"
#include "core/Xml.h"
#include "dialogs/ui/SmallControls.h"
#include "dialogs/ui/SmallDialogs.h"
#include "gui/GuiTestApp.h"
#include "support/app/AppFixture.h"
#include "support/app/ScriptedPrompts.h"

namespace vorn {
namespace {

// A null url leaves the URL entry out of the message altogether, while an empty string stores an
// empty one.
struct SMsg {
  const char* channel;
  uint32_t id;
  const char* title;
  const char* url;
};

// Adds messages straight to the update manager of the fixture's application, with no download
// involved. The channels are set up first, in SetUp.
class HelpWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { Mgr().InitChannels(); }
  CUpdateManager& Mgr() { return fx.App().GetUpdateManager(); }
  // Builds the message as a variable list with a fixed date and a body made from the title, so
  // "First" gives "Body of First". The test can then predict the full text shown for it.
  void Add(const SMsg& m) {
    CVar message;
    message.Create(VarID_varlist, "");
    CVarList* l = message.As<CVarList>();
    l->SetValueA("ID", m.id);
    l->SetValueA("Title", std::string(m.title));
    l->SetValueA("Date", std::string("05-06-2026"));
    l->SetValueA("Message", std::string("Body of ") + m.title);
    if (m.url) l->SetValueA("URL", std::string(m.url));
    ASSERT_TRUE(Mgr().AddMessage(m.channel, m.id, *l));
  }
  CAppFixture fx;
};

// Drops the carriage returns, so a text with "\r\n" can be compared with one that went through a
// Qt text box and has "\n".
std::string Plain(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(HelpWindowsTest, TheAlertCountsDownAndHidesItself) {
  // Three unread messages, which is where the "3 updates" in the title below comes from.
  for (uint32_t id : {1, 2, 3}) Add({"Std-release", id, "News", nullptr});
  CRecordingShell shell;
  CUpdateAlertDlg alert(Mgr());
  ASSERT_TRUE(alert.ShowAlert());
  EXPECT_TRUE(alert.isVisible());
  EXPECT_TRUE(alert.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(alert.windowFlags() & Qt::Tool);
  EXPECT_EQ(alert.Timer().interval(), 1000);
  EXPECT_TRUE(alert.Timer().isActive());
  EXPECT_EQ(alert.windowTitle(), "Update notification") << "texts change on the ticks only";
  EXPECT_EQ(alert.IgnoreButton()->text(), "Ignore");
  // The ticks are made by hand, and no event loop runs between them, so the timer cannot add one
  // of its own. The first tick shows 9 and the ninth shows 1, with the alert still open.
  for (int n = 9; n >= 1; --n) {
    alert.OnTick();
    EXPECT_EQ(alert.windowTitle(), "3 updates are available!");
    EXPECT_EQ(alert.IgnoreButton()->text(), QString("Ignore (%1)").arg(n));
    EXPECT_TRUE(alert.isVisible());
  }
  alert.OnTick();
  EXPECT_FALSE(alert.isVisible()) << "hidden after the tenth tick";
  // The timer has to stop along with the window, or a hidden alert would go on counting.
  EXPECT_FALSE(alert.Timer().isActive());
  // Shown again: a fresh countdown, driven by the timer itself.
  ASSERT_TRUE(alert.ShowAlert());
  // The first real tick is due after 1000 ms, so the 3000 ms limit leaves room for a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alert.GetCountdown() == 9; }, 3000));
  EXPECT_EQ(alert.IgnoreButton()->text(), "Ignore (9)");
  // Continue hides it and opens the manager.
  QTest::mouseClick(alert.ContinueButton(), Qt::LeftButton);
  EXPECT_FALSE(alert.isVisible());
  EXPECT_EQ(shell.managers, 1);
}

TEST_F(HelpWindowsTest, OneNewMessageIsAnUpdate) {
  Add({"Alerts", 1, "Only", nullptr});
  CUpdateAlertDlg alert(Mgr());
  // The title is set on a tick and not on showing, so one tick is needed before the singular
  // wording can be checked.
  alert.ShowAlert();
  alert.OnTick();
  EXPECT_EQ(alert.windowTitle(), "An update is available!");
  QTest::mouseClick(alert.IgnoreButton(), Qt::LeftButton);
  EXPECT_FALSE(alert.isVisible());
}

TEST_F(HelpWindowsTest, TheManagerShowsChannelsAndMarksMessagesRead) {
  Add({"Std-release", 1, "First", ""});
  Add({"Std-release", 2, "Second", "https://vorn.example.org/release"});
  Add({"Std-dev", 5, "Dev", "file:///x"});
  Add({"Std-dev", 6, "Script", "javascript:x"});
  // Both messages of this channel are marked read before the window opens, which makes it the
  // plain, collapsed case beside the unread and the empty channel.
  Mgr().SetReadFlag("Std-dev", 5);
  Mgr().SetReadFlag("Std-dev", 6);
  // A channel updated without messages.
  CVar* empty = nullptr;
  {
    // The settings are changed directly here and not through the update manager, so the lock is
    // taken by hand. The entry made is a message list with nothing in it.
    CSettingsTree::CLock lock(fx.App().Settings());
    fx.App().AppVarList.GetOrCreateEx(VarID_varlist, "Local.UpdateManager.Channels.Alerts.ChannelData.MessageList",
                                      &empty);
  }
  CRecordingShell shell;
  CUpdateManagerDlg dlg(Mgr());
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Update Manager");
  QTreeWidget* tree = dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  // The places follow the window's own order and not the order in which the test filled the
  // channels: Alerts, prepared last, comes first.
  QTreeWidgetItem* alerts = tree->topLevelItem(0);
  QTreeWidgetItem* release = tree->topLevelItem(1);
  QTreeWidgetItem* dev = tree->topLevelItem(2);
  // Three captions for three states: no messages, some unread with their number, and all read with
  // the bare name.
  EXPECT_EQ(alerts->text(0), "Alerts (no items)");
  EXPECT_EQ(release->text(0), "Std-release (2 unread)");
  EXPECT_EQ(dev->text(0), "Std-dev");
  EXPECT_FALSE(alerts->font(0).bold());
  EXPECT_TRUE(release->font(0).bold());
  EXPECT_FALSE(dev->font(0).bold());
  EXPECT_TRUE(release->isExpanded());
  EXPECT_FALSE(dev->isExpanded());
  ASSERT_EQ(release->childCount(), 2);
  EXPECT_EQ(release->child(0)->text(0), "05-06-2026 - First");
  EXPECT_TRUE(release->child(0)->font(0).bold());
  EXPECT_EQ(dlg.TextBox()->toPlainText(), "No message selected");

  // The first message, by mouse: read, the channel still bold.
  tree->setCurrentItem(release->child(0));
  EXPECT_TRUE(Mgr().IsRead("Std-release", 1));
  EXPECT_FALSE(release->child(0)->font(0).bold());
  // Reading one of two messages lowers the count from 2 to 1. The caption must change at once,
  // without the tree being built again.
  EXPECT_EQ(release->text(0), "Std-release (1 unread)");
  EXPECT_TRUE(release->font(0).bold());
  EXPECT_EQ(dlg.TextBox()->toPlainText().toStdString(), "Title: First\nDate: 05-06-2026\n\nBody of First");
  // This message was stored with an empty address, which shows as "N/A" and leads nowhere.
  EXPECT_EQ(dlg.Link()->GetText(), "N/A");
  EXPECT_EQ(dlg.Link()->GetTarget(), "");
  // The last unread one, by key: both bolds go.
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Down);
  // The key moves from the first message to the second because the tree was given the focus;
  // checking the current item first keeps a lost key press from looking like a failure to mark the
  // message read.
  ASSERT_EQ(tree->currentItem(), release->child(1));
  EXPECT_TRUE(Mgr().IsRead("Std-release", 2));
  EXPECT_EQ(release->text(0), "Std-release");
  EXPECT_FALSE(release->font(0).bold());
  EXPECT_FALSE(release->child(1)->font(0).bold());
  EXPECT_EQ(dlg.Link()->GetTarget(), "https://vorn.example.org/release");
  // MessageInfoText takes a pointer into the variable, so the variable is static and outlives the
  // lambda that fills it. The message has no URL, and the text must do without one.
  EXPECT_EQ(Plain(MessageInfoText(*[&] {
              static CVar m;
              m.Reset();
              m.Create(VarID_varlist, "");
              m.As<CVarList>()->SetValueA("Title", std::string("T"));
              m.As<CVarList>()->SetValueA("Date", std::string("D"));
              m.As<CVarList>()->SetValueA("Message", std::string("B"));
              return m.As<CVarList>();
            }())),
            "Title: T\nDate: D\n\nB");
  // Addresses that are no web link show as text without a target.
  tree->setCurrentItem(dev->child(0));
  EXPECT_EQ(dlg.Link()->GetText(), "file:///x");
  EXPECT_EQ(dlg.Link()->GetTarget(), "");
  tree->setCurrentItem(dev->child(1));
  EXPECT_EQ(dlg.Link()->GetText(), "javascript:x");
  EXPECT_EQ(dlg.Link()->GetTarget(), "");
  // A channel shows its counts.
  tree->setCurrentItem(release);
  // Both messages are read by now, so the text gives the total and says nothing of unread ones.
  EXPECT_EQ(dlg.TextBox()->toPlainText().toStdString(), "Channel: 'Std-release'\nMessages: 2");
  // Help! opens the update manager's help page: the guide's, or the user's
  // own path setting.
  QTest::mouseClick(dlg.HelpButton(), Qt::LeftButton);
  fx.App().Settings().SetAppValueT("Paths.Vorn.Website.UpdateHelp",
                                   std::string("https://mirror.example.net/updates.html"));
  QTest::mouseClick(dlg.HelpButton(), Qt::LeftButton);
  // One address for each click, in order. The second differs although the window stayed open, so
  // the setting is read at the click and not when the window is made.
  EXPECT_EQ(shell.urls, (std::vector<std::string>{"https://vorn.example.org/guide/update-manager.html",
                                                  "https://mirror.example.net/updates.html"}));
}

TEST_F(HelpWindowsTest, TheSettingsWindowMapsPeriodsBothWays) {
  // 10 is not one of the periods on offer. It is nearer to 7 than to 14, yet the window is
  // expected to show the longer one, "Fortnightly", and OK then stores 14 in its place.
  fx.App().Settings().SetAppValueT("Local.UpdateManager.UpdatePeriod", int32_t(10));
  {
    CUpdateManagerSettingsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Update settings");
    EXPECT_EQ(dlg.Choice()->currentText(), "Fortnightly");
    dlg.accept();
  }
  EXPECT_EQ(fx.App().Settings().GetAppValueOr("Local.UpdateManager.UpdatePeriod", int32_t(0)), 14);
  const struct {
    const char* choice;
    int period;
  } rows[] = {{"Never", -1}, {"Monthly", 30}, {"Fortnightly", 14}, {"Weekly", 7}, {"Daily", 1}, {"Each session", 0}};
  // Each round stores a choice with OK, opens a second window to see it read back, then changes
  // that one and cancels. The stored value must survive the cancel.
  for (const auto& r : rows) {
    {
      CUpdateManagerSettingsDlg dlg;
      dlg.Choice()->setCurrentText(r.choice);
      dlg.accept();
    }
    // The fallback 99 is none of the periods, so a missing setting cannot pass for a stored one,
    // not even for "Each session" with its 0.
    EXPECT_EQ(fx.App().Settings().GetAppValueOr("Local.UpdateManager.UpdatePeriod", int32_t(99)), r.period) << r.choice;
    CUpdateManagerSettingsDlg reopened;
    EXPECT_EQ(reopened.Choice()->currentText(), r.choice);
    reopened.Choice()->setCurrentIndex(0);
    reopened.reject();
    EXPECT_EQ(fx.App().Settings().GetAppValueOr("Local.UpdateManager.UpdatePeriod", int32_t(99)), r.period) << "Cancel";
  }
  CUpdateManagerSettingsDlg none;
  // No choice at all. The last round stored 0 and the fallback below is 0 as well, so the 7 can
  // come from nothing but this window's OK.
  none.Choice()->setCurrentIndex(-1);
  none.accept();
  EXPECT_EQ(fx.App().Settings().GetAppValueOr("Local.UpdateManager.UpdatePeriod", int32_t(0)), 7);
}

TEST_F(HelpWindowsTest, TheCheckItemCountsUnreadMessages) {
  CMainFrame frame;
  QAction* item = frame.GetAction(ID_HELP_CHECKFORUPDATES);
  ASSERT_NE(item, nullptr);
  // The caption is brought up to date by this call, so the test repeats it after each change to
  // the messages.
  frame.UpdateCheckForUpdatesItem();
  EXPECT_EQ(item->text(), "Check for updates...");
  EXPECT_FALSE(item->isEnabled()) << "enabled once the plug-ins are loaded";
  Add({"Alerts", 1, "One", nullptr});
  frame.UpdateCheckForUpdatesItem();
  EXPECT_EQ(item->text(), "An update / alert is available!");
  // Three more in another channel: together with the one in Alerts that makes 4, so the count runs
  // over all channels.
  for (uint32_t id : {2, 3, 4}) Add({"Std-dev", id, "More", nullptr});
  frame.UpdateCheckForUpdatesItem();
  EXPECT_EQ(item->text(), "4 updates / alerts are available!");
  // Unlike the update check, these items are enabled on a frame that has not been through the
  // program's start.
  for (int id : {ID_HELP_USERGUIDE, ID_HELP_VORNONLINE, ID_HELP_VORNFORUMS, ID_HELP_WALKTHROUGH}) {
    ASSERT_NE(frame.GetAction(id), nullptr) << id;
    EXPECT_TRUE(frame.GetAction(id)->isEnabled()) << id;
  }
  // The lists are compared in order, and Qt shows the first shortcut in the menu.
  EXPECT_EQ(frame.GetAction(ID_HELP_USERGUIDE)->shortcuts(),
            (QList<QKeySequence>{QKeySequence("Ctrl+H"), QKeySequence("F1")}));
  EXPECT_EQ(frame.GetAction(ID_HELP_VORNFORUMS)->shortcuts(),
            (QList<QKeySequence>{QKeySequence("Ctrl+F"), QKeySequence("F8")}));
}

// ---- The guide's prompt on the GUI ----

class GuidePrompt : public ::testing::Test {
 protected:
  // The first-run question counts as asked, so a page opens without a message box before it. Page
  // 0 is "Start" and page 1 "Algorithms", each given one text that tells the two apart.
  void SetUp() override {
    SetHostUi(&host);
    fx.App().Settings().SetAppValueT("Local.Wthru.FirstShow", false);
    fx.App().SetString("Wthru.Start.1", "Welcome to Vorn");
    fx.App().SetString("Wthru.Algorithms.1", "Pick an algorithm");
  }
  void TearDown() override {
    // The guide asks for its prompts through host, so it is shut down while host is still
    // installed.
    fx.App().GetWthruGuide().Shutdown();
    SetHostUi(nullptr);
  }
  CWthruGuide& Guide() { return fx.App().GetWthruGuide(); }
  // Looks at visible windows alone, since a closed prompt can remain among the top-level widgets
  // for a while. The pointers are good until the prompts end.
  static std::vector<CTextEdit_dlg*> OpenPrompts() {
    std::vector<CTextEdit_dlg*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CTextEdit_dlg*>(w); d && d->isVisible()) out.push_back(d);
    return out;
  }
  // Runs action on the GUI thread once count prompts are open; prompts
  // run their own loops, so the check comes from a timer inside them.
  void WhenOpen(int count, std::function<void()> action) {
    // The timer lives on the heap and its handler captures by value, because this method returns
    // long before the prompts open.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, timer, count, action] {
      if (host.Shell()->OpenTextPromptCount() < count) return;
      // Stopped before the action runs, so it happens once even if the action or a prompt lets
      // more events through. The timer is inside its own signal here, so it is deleted later and
      // not at once.
      timer->stop();
      timer->deleteLater();
      action();
    });
    timer->start();
  }
  // Handles events while it waits, which the prompts need in order to open and close. False means
  // that the guide was still running after 10 seconds.
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return Guide().RunningCount() == 0; }, 10000);
  }
  CAppFixture fx;
  CGuiHostUi host;
};

TEST_F(GuidePrompt, TwoPagesFromTwoThreadsOpenTwoPrompts) {
  std::vector<std::string> texts;
  bool readOnly = true;
  // Set up before the threads start. It answers both prompts in one go, after the two have been
  // open together.
  WhenOpen(2, [&] {
    for (CTextEdit_dlg* d : OpenPrompts()) {
      texts.push_back(d->TextEdit()->toPlainText().toStdString());
      EXPECT_EQ(d->windowTitle(), "Vorn walk-through guide");
      readOnly = readOnly && d->TextEdit()->isReadOnly();
      // The width set here is the one looked for in the settings at the end. done(1) then ends the
      // prompt as accepted.
      d->resize(450, 260);
      d->done(1);
    }
  });
  std::thread a([&] { Guide().ShowWthru(0); });
  std::thread b([&] { Guide().ShowWthru(1); });
  // The joins block the GUI thread, which the prompts need, so ShowWthru has to return without
  // waiting for its page. The prompts are then served inside WaitIdle.
  a.join();
  b.join();
  ASSERT_TRUE(WaitIdle());
  // Which thread gets its prompt open first is not fixed, so the texts are sorted before the
  // comparison.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Pick an algorithm", "Welcome to Vorn"}));
  EXPECT_TRUE(readOnly);
  // The fallback is false, so the page's flag must really have been stored as shown.
  EXPECT_TRUE(fx.App().Settings().GetAppValueOr("Local.Wthru.PageFlags.Start", false));
  EXPECT_TRUE(fx.App().Settings().GetAppValueOr("Local.Wthru.Enabled", false));
  int cx = 0;
  fx.App().GetWndSetting(1, GetWndDPI(nullptr), "Wthru.Wnd.cx", VarID_int, &cx, false, false);
  EXPECT_EQ(cx, 450) << "the size the user gave it";
}

TEST_F(GuidePrompt, CancelOnTheGuiTurnsTheGuideOff) {
  // With one prompt expected, front() is the page asked for just below.
  WhenOpen(1, [] { OpenPrompts().front()->CancelButton()->click(); });
  Guide().ShowWthru(0);
  ASSERT_TRUE(WaitIdle());
  // The fallback is true here, so a missing setting fails as well: Cancel must have stored false.
  EXPECT_FALSE(fx.App().Settings().GetAppValueOr("Local.Wthru.Enabled", true));
}

TEST_F(GuidePrompt, ClosingThePromptsEndsThemAsClosedByTheProgram) {
  // From another thread, with two prompts stacked.
  WhenOpen(2, [this] { std::thread([this] { host.Shell()->CloseTextPrompts(); }).detach(); });
  // Both pages are asked for on the GUI thread itself, and neither call may block, or the second
  // would not be reached until the first prompt had closed.
  Guide().ShowWthru(0);
  Guide().ShowWthru(1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(host.Shell()->OpenTextPromptCount(), 0);
  // Unlike Cancel, an end brought about by the program must not count as the user turning the
  // guide off.
  EXPECT_TRUE(fx.App().Settings().GetAppValueOr("Local.Wthru.Enabled", false)) << "the guide stays on";
  EXPECT_FALSE(fx.App().AppVarExists("Local.Wthru.Wnd.x0")) << "nothing stored";
}

TEST_F(GuidePrompt, NoPromptOpensWhileTheApplicationShutsDown) {
  fx.App().Session().SetShuttingDown(true);
  STextPrompt prompt;
  prompt.text = "kept";
  // Called directly on the GUI thread, where an opened prompt would hold the test in its loop. The
  // answer has to come back at once, with the text untouched.
  EXPECT_EQ(host.Shell()->ShowTextPrompt(prompt), kTextPromptClosed);
  EXPECT_EQ(prompt.text, "kept");
  // Put back so that the fixture's own shutdown of the guide finds the usual state.
  fx.App().Session().SetShuttingDown(false);
}

// The program closed while a guide page is open: the prompt ends, the
// guide's thread is joined before the settings are saved, and the guide
// stays on.
TEST(GuideShutdown, ClosingTheProgramWithAPromptOpen) {
  SVornRunOptions options = GuiRunOptions("guide-shutdown");
  options.quitAfterMs = 60000;  // only if the prompt never opened
  bool checkEnabled = false;
  options.onShown = [&checkEnabled](CMainFrame& frame) {
    // Past the second stage the update check is open.
    frame.UpdateCheckForUpdatesItem();
    // Read during the run, where the plug-in stage is past; on the bare frame of the fixture test
    // the same item is disabled.
    checkEnabled = frame.GetAction(ID_HELP_CHECKFORUPDATES)->isEnabled();
    GetVornApp()->SetString("Wthru.Start.1", "Welcome");
    // GuiRunOptions wrote local settings with the guide turned off, so it is turned on here. The
    // page's flag is cleared too, which marks the page as not yet shown.
    GetVornApp()->Settings().SetAppValueT("Local.Wthru.Enabled", true);
    GetVornApp()->Settings().SetAppValueT("Local.Wthru.PageFlags.Start", false);
    auto* timer = new QTimer(&frame);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &frame] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CTextEdit_dlg*>(w) && w->isVisible()) {
          // Stopped first, so that further ticks during the closing do not ask for it again.
          timer->stop();
          frame.close();
          return;
        }
    });
    timer->start();
    GetVornApp()->GetWthruGuide().ShowWthru(0);
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_TRUE(checkEnabled);
  std::ifstream in(options.folders.logDir + "/log.txt");
  std::stringstream log;
  log << in.rdbuf();
  const std::string text = log.str();
  EXPECT_NE(text.find("Showing walkthrough 'Start'"), std::string::npos);
  // The log is read after the run has ended. The first place of each text is compared, which shows
  // that the shutdown was logged before the saving of the settings.
  const size_t shutdown = text.find("Application shutdown"), saving = text.find("saving settings");
  ASSERT_NE(shutdown, std::string::npos);
  ASSERT_NE(saving, std::string::npos);
  EXPECT_LT(shutdown, saving);
  // The saved local settings: the guide is still on.
  CVarList saved;
  // The user folder is <root>/user, so its parent is the run's root, where GuiRunOptions also
  // placed the local settings.
  const std::string root = std::filesystem::path(options.folders.userDir).parent_path().string();
  ASSERT_TRUE(Vornxml_ReadFile(root + "/All versions/Settings/local.ini.xml", &saved));
  // The run began with false in this file, so true shows that the value set during the run was
  // saved and that closing the prompt did not undo it.
  EXPECT_TRUE(saved.ValueOr<bool>("Local.Wthru.Enabled", false));
  EXPECT_FALSE(saved.ItemExistsA("Local.Wthru.Wnd.x0"));
}

// A forced shutdown queued before a guide page's window is asked for (as
// the guide's thread asks, queued to the GUI thread): the window does not
// open and the program ends. One opened over the closed windows would keep
// the program waiting for a user; the watchdog closes it and the test fails.
TEST(GuideShutdown, APromptAfterAForcedShutdownOpensNothing) {
  SVornRunOptions options = GuiRunOptions("guide-forced-shutdown");
  options.quitAfterMs = 60000;  // only if the forced close never came
  bool prompted = false;
  // Starts as OK, so the closed answer expected at the end can come from nothing but the call
  // itself.
  ETextPromptAnswer answer = kTextPromptOK;
  options.onShown = [&prompted, &answer](CMainFrame&) {
    // Owned by the application and not by the frame, since it has to go on watching after the
    // forced shutdown has closed the windows.
    auto* watchdog = new QTimer(qApp);
    watchdog->setInterval(50);
    QObject::connect(watchdog, &QTimer::timeout, [&prompted] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CTextEdit_dlg*>(w); d && d->isVisible()) {
          prompted = true;
          d->done(0);
          QCoreApplication::quit();
        }
    });
    // The one application object outlives this run, so the watchdog would live on into later
    // tests, holding a reference to a local variable of this one. It is deleted when the run
    // quits.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, watchdog, &QObject::deleteLater);
    watchdog->start();
    GetVornApp()->ForceShutdown();
    // Queued after ForceShutdown, so it runs from the event loop once this callback has returned,
    // with the shutdown already asked for.
    QMetaObject::invokeMethod(
        qApp,
        [&answer] {
          STextPrompt prompt;
          prompt.text = "Welcome";
          answer = CHostUiCall().Shell().ShowTextPrompt(prompt);
        },
        Qt::QueuedConnection);
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_FALSE(prompted);
  EXPECT_EQ(answer, kTextPromptClosed);
  std::ifstream in(options.folders.logDir + "/log.txt");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("Preparing to force shutdown"), std::string::npos);
}

// A new user's first start, with the shipped texts: Yes in the first-run
// question's box opens the guide's window with the first text of the start
// page.
TEST(GuideFirstRun, YesShowsTheStartPagesFirstText) {
  // This call also writes settings that answer the first-run question, and these have to be
  // removed again for this test.
  SVornRunOptions options = GuiRunOptions("guide-first-run");
  // No local settings at all: the first-run question is still to be asked.
  std::filesystem::remove(std::filesystem::path(options.folders.userDir).parent_path() /
                          "All versions/Settings/local.ini.xml");
  options.quitAfterMs = 60000;  // only if the guide never opened
  std::vector<std::string> questions;
  std::string title, text;
  options.onShown = [&](CMainFrame& frame) {
    // One timer serves both steps: it answers the question's box on one tick and finds the guide's
    // window on a later one.
    auto* timer = new QTimer(&frame);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          // Every box that appears is noted, so an unexpected one makes the list differ from the
          // single question expected below.
          questions.push_back(Plain(box->text().toStdString()));
          box->button(QMessageBox::Yes)->click();
          return;
        }
        if (auto* d = qobject_cast<CTextEdit_dlg*>(w); d && d->isVisible()) {
          // Stops at the first guide window, so the title and text are those of the first page
          // text and not of a later one.
          timer->stop();
          title = d->windowTitle().toStdString();
          text = d->TextEdit()->toPlainText().toStdString();
          frame.close();
          return;
        }
      }
    });
    timer->start();
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_EQ(questions, std::vector<std::string>{"This appears to be the first time you have run Vorn.\n"
                                                "Would you like to use the interactive walk-through guide?"});
  // The expected text is read from the settings in the source tree, so rewording the shipped page
  // does not break the test.
  CVarList shipped;
  ASSERT_TRUE(Vornxml_ReadFile(std::string(VORN_SOURCE_DIR) + "/data/Settings (default)/strings.ini.xml", &shipped));
  const std::string first = shipped.ValueOr<std::string>("Strings.en-au.Wthru.Start.1", "");
  // With an empty text on both sides the last comparison would hold without a page having been
  // shown.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(title, "Vorn walk-through guide");
  EXPECT_EQ(text, Plain(first));
}

}  // namespace
}  // namespace vorn
