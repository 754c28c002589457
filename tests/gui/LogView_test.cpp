// The event log window: reports from workers pop it up once, Clear and
// Copy, the close box and the Utilities command, and its layout.
#include "app/ui/LogView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <thread>

#include "app/commands/CommandRouter.h"
#include "app/ui/DiagBeep.h"
#include "app/ui/DiagWindows.h"
#include "core/Report.h"
#include "core/log/EventLog.h"
#include "dialogs/ui/SmallControls.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The store keeps CR LF line ends and the edit's plain text has bare LF, so the CRs go before the
// two are compared: "a\r\n" becomes "a\n".
QString Shown(const std::string& text) { return QString::fromStdString(text).remove(QLatin1Char('\r')); }

TEST(LogView, ReportsFromTwoThreadsInOneTickShowOnceWithOneBeep) {
  CEventLogSink sink;
  CLogView log(&sink, nullptr);
  // Earlier tests in the same process may have beeped already, so the checks count from this value
  // and not from zero.
  const int beeps = GetDiagBeepCount();
  std::thread a([&] { sink.AddText("CFoo::Bar error:\r\n - one\r\n\r\n"); });
  std::thread b([&] { sink.AddText("CFoo::Baz error:\r\n - two\r\n\r\n"); });
  // With both threads joined, both texts are in before the one update. Their order is open, so
  // each is searched for on its own below.
  a.join();
  b.join();
  EXPECT_FALSE(log.IsShown());
  log.UpdateFromTimer();
  EXPECT_TRUE(log.IsShown());
  EXPECT_EQ(GetDiagBeepCount(), beeps + 1);
  const std::string text = log.Store().GetText();
  EXPECT_NE(text.find("CFoo::Bar error:\r\n - one\r\n\r\n"), std::string::npos);
  EXPECT_NE(text.find("CFoo::Baz error:\r\n - two\r\n\r\n"), std::string::npos);
  EXPECT_EQ(log.Edit()->toPlainText(), Shown(text));
  EXPECT_EQ(log.Window()->windowTitle(), "Event log");
  log.UpdateFromTimer();
  EXPECT_EQ(GetDiagBeepCount(), beeps + 1);
  // Shown: a new report refreshes without another beep, appended.
  sink.AddText("third\r\n\r\n");
  log.UpdateFromTimer();
  EXPECT_EQ(GetDiagBeepCount(), beeps + 1);
  EXPECT_EQ(log.Edit()->toPlainText(), Shown(text + "third\r\n\r\n"));
}

TEST(LogView, EarlierReportsComeFirst) {
  CEventLogSink sink;
  // No view is attached yet: the sink holds this text, and the view built next has to put it ahead
  // of anything added later.
  sink.AddText("before the window\r\n\r\n");
  CLogView log(&sink, nullptr);
  sink.AddText("after\r\n\r\n");
  EXPECT_EQ(log.Store().GetText(), "before the window\r\n\r\nafter\r\n\r\n");
  EXPECT_TRUE(sink.IsAttached());
}

TEST(LogView, DetachesBeforeItGoes) {
  CEventLogSink sink;
  { CLogView log(&sink, nullptr); }
  // The sink outlives the view, so the view has to detach as it is destroyed; text added
  // afterwards collects in the sink again.
  EXPECT_FALSE(sink.IsAttached());
  sink.AddText("kept");
  EXPECT_EQ(sink.GetPending(), "kept");
}

TEST(LogView, ClearWhileHiddenShowsOnlyTheClearedLine) {
  CLogView log(nullptr, nullptr);
  log.AddText("old\r\n\r\n");
  log.UpdateFromTimer();
  log.HideWnd();
  // Clearing leaves one line in the store. The edit, filled with "old" before the hide, must show
  // just that line after the next show and update.
  log.OnClearLog();
  EXPECT_EQ(log.Store().GetText(), "Log cleared\r\n");
  log.ShowWnd();
  log.UpdateFromTimer();
  EXPECT_EQ(log.Edit()->toPlainText(), "Log cleared\n");
}

TEST(LogView, CopyOnAnEmptyLogKeepsTheClipboard) {
  CReportCapture rep;
  CLogView log(nullptr, nullptr);
  QApplication::clipboard()->setText("kept");
  log.ShowWnd();
  QTest::mouseClick(log.Window()->m_copy, Qt::LeftButton);
  EXPECT_EQ(rep.Notes(), Msgs({"Nothing to copy"}));
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
  log.AddText("a report\r\n\r\n");
  QTest::mouseClick(log.Window()->m_copy, Qt::LeftButton);
  // The clipboard gets the text with its CR LF ends, unlike the edit.
  EXPECT_EQ(QApplication::clipboard()->text(), "a report\r\n\r\n");
}

TEST(LogView, TheCloseBoxHidesAndTheCommandShowsAllText) {
  CDiagWindows windows(nullptr);
  CCommandRouter router;
  RegisterDiagCommands(router, windows);
  CLogView& log = *windows.GetLogView();
  log.AddText("first\r\n\r\n");
  log.UpdateFromTimer();
  ASSERT_TRUE(log.IsShown());
  // Closing must only hide the window: the view goes on taking text, and "first" is still there
  // when the command shows it again.
  log.Window()->close();
  EXPECT_FALSE(log.IsShown());
  EXPECT_FALSE(log.Window()->isVisible());
  log.AddText("second\r\n\r\n");
  ASSERT_TRUE(router.Execute(ID_UTILITIES_EVENT_LOG));
  log.UpdateFromTimer();
  EXPECT_TRUE(log.IsShown());
  EXPECT_EQ(log.Edit()->toPlainText(), "first\n\nsecond\n\n");
  // The command toggles, so running it on a shown log hides it.
  ASSERT_TRUE(router.Execute(ID_UTILITIES_EVENT_LOG));
  EXPECT_FALSE(log.IsShown());
}

TEST(LogView, LayoutOfTheButtons) {
  CLogView log(nullptr, nullptr);
  log.ShowWnd();
  log.Window()->resize(400, 300);
  QCoreApplication::processEvents();
  CLogViewWnd* w = log.Window();
  // The edit stops 40 above the bottom. Buttons start 8 below it and end at 268 + 22 = 290, 10
  // from the edge. Copy's x is 10 + 70 + 8 = 88; Close is set from the right, 400 - 10 - 70 = 320.
  EXPECT_EQ(w->m_edit->geometry(), QRect(0, 0, 400, 260));
  EXPECT_EQ(w->m_clear->geometry(), QRect(10, 268, 70, 22));
  EXPECT_EQ(w->m_copy->geometry(), QRect(88, 268, 70, 22));
  EXPECT_EQ(w->m_close->geometry(), QRect(320, 268, 70, 22));
  // The second flag is Clear's. Copy moves into the free place at x = 10, so no gap is left.
  log.SetButtons({true, false, true});
  EXPECT_FALSE(w->m_clear->isVisible());
  EXPECT_EQ(w->m_copy->geometry(), QRect(10, 268, 70, 22));
  // With no button left the edit takes the strip too: its height goes from 260 to 300.
  log.SetButtons({false, false, false});
  EXPECT_EQ(w->m_edit->geometry(), QRect(0, 0, 400, 300));
  EXPECT_FALSE(w->m_close->isVisible());
  // The edit: dark blue on white, both scroll bars.
  EXPECT_EQ(w->m_edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(w->m_edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

}  // namespace
}  // namespace vorn
