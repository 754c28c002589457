// The simple progress window's drawn side: caption and bar, the repaint
// throttle, Cancel inside the caller's loop, and no showing at shutdown.
#include "app/ui/ProgressDlgView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include "app/ui/GuiHostUi.h"
#include "core/session/Session.h"

namespace vorn {
namespace {

uint32_t g_now = 1000;
uint32_t FakeClock() { return g_now; }

CProgressDlgWnd* FindBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<CProgressDlgWnd*>(w); box && box->isVisible()) return box;
  return nullptr;
}

class ProgressDlgViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHostUi(&host);
    dlg.SetClockForTest(&FakeClock);
  }
  void TearDown() override {
    dlg.Hide();
    SetHostUi(nullptr);
  }
  CGuiHostUi host;
  CCalcProgress_dlg dlg;
};

TEST_F(ProgressDlgViewTest, PercentInTheCaption) {
  dlg.SetTitle("Loading");
  dlg.SetProgressMax(100);
  ASSERT_TRUE(dlg.Show(PROGDLG_PERCENT));
  CProgressDlgWnd* box = FindBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->CancelButton()->isVisible());
  EXPECT_TRUE(dlg.SetProgress(25));
  EXPECT_EQ(box->windowTitle(), "Loading - 25%");
  EXPECT_EQ(box->Bar()->value(), 25);
  EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
  dlg.Hide();
  EXPECT_FALSE(box->isVisible());
}

TEST_F(ProgressDlgViewTest, TwoUpdatesWithin301MsRepaintOnce) {
  dlg.SetProgressMax(100);
  ASSERT_TRUE(dlg.Show(0));
  const int before = dlg.GetUpdateCount();
  EXPECT_TRUE(dlg.SetProgress(10));
  g_now += 300;
  EXPECT_TRUE(dlg.SetProgress(20));
  EXPECT_EQ(dlg.GetUpdateCount(), before + 1);
  g_now += 1;
  EXPECT_TRUE(dlg.SetProgress(30));
  EXPECT_EQ(dlg.GetUpdateCount(), before + 2);
}

TEST_F(ProgressDlgViewTest, MarqueeWithOptionTwo) {
  ASSERT_TRUE(dlg.Show(PROGDLG_MARQUEE));
  CProgressDlgWnd* box = FindBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Bar()->maximum(), 0);
}

// The operation's loop on the GUI thread: the box with Cancel takes the
// input, the rest of the program none, until the Cancel reaches the loop.
TEST_F(ProgressDlgViewTest, CancelInsideTheCallersLoopAndNothingElseRuns) {
  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  auto* button = new QPushButton(QStringLiteral("Export"), &frame);
  layout->addWidget(button);
  int commands = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++commands; });
  auto* action = new QAction(&frame);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  frame.addAction(action);
  QObject::connect(action, &QAction::triggered, [&] { ++commands; });
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

  dlg.SetProgressMax(1000);
  ASSERT_TRUE(dlg.Show(PROGDLG_CANCEL));
  CProgressDlgWnd* box = FindBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->CancelButton()->isVisible());
  EXPECT_TRUE(box->isModal());
  // While the loop runs: a click on the frame, its key, then Cancel.
  // Through the window system, as the user's input arrives.
  const QPoint onButton = button->mapTo(&frame, button->rect().center());
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, onButton);
    QTest::keyClick(frame.windowHandle(), Qt::Key_E, Qt::ControlModifier);
    QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
  });
  int steps = 0;
  bool going = true;
  for (; steps < 100 && going; ++steps) {
    g_now += 400;
    going = dlg.SetProgress(steps);
  }
  EXPECT_FALSE(going);
  EXPECT_TRUE(dlg.IsCancelled());
  EXPECT_EQ(commands, 0);
  EXPECT_FALSE(dlg.SetProgress(steps));
  dlg.Hide();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  // Without the box the frame takes its input again.
  QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, onButton);
  QTest::keyClick(frame.windowHandle(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(commands, 2);
}

TEST_F(ProgressDlgViewTest, NoShowingWhileShuttingDown) {
  CSession session(std::string(std::getenv("HOME")) + "/progress-session");
  CSession* before = GetSession();
  SetSession(&session);
  session.SetShuttingDown(true);
  EXPECT_FALSE(dlg.Show(PROGDLG_CANCEL));
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_EQ(FindBox(), nullptr);
  SetSession(before);
}

}  // namespace
}  // namespace vorn
