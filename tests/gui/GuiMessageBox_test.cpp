/*
 * Tests the hook that shows ShowMessageBox as a Qt box and turns the pressed button back into an
 * ID such as IDNO. The fixture installs the hook for each test and removes it afterwards. Since a
 * box blocks its caller, a timer on the GUI thread finds the open box and answers it from inside
 * the box's own loop.
 */
#include "app/ui/GuiMessageBox.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/MsgBox.h"

namespace vorn {

namespace {
// Answers every message box that appears, on the GUI thread.
class CBoxAnswerer {
 public:
  // Looks for visible boxes every 10 ms and records text, thread and count before it answers,
  // since the answer may close the box.
  explicit CBoxAnswerer(std::function<void(QMessageBox&)> answer) : m_answer(std::move(answer)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        m_text = box->text();
        m_onGuiThread = QThread::currentThread() == qApp->thread() && box->thread() == qApp->thread();
        ++m_count;
        m_answer(*box);
      }
    });
    m_timer.start(10);
  }
  std::function<void(QMessageBox&)> m_answer;
  QTimer m_timer;
  QString m_text;
  bool m_onGuiThread = false;
  int m_count = 0;
};

// Keeps the GUI thread handling events while a worker waits for its box; a plain join would block
// the very thread that has to show it. Gives up after 20 seconds.
void SpinUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class GuiMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallGuiMessageBoxHook(); }
  void TearDown() override { RemoveGuiMessageBoxHook(); }
};
}  // namespace

TEST_F(GuiMessageBoxTest, WorkerBoxIsCarriedToTheGuiThreadAndWaits) {
  CBoxAnswerer answerer([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ShowMessageBox("Keep going?", "Vorn", MB_YESNO | MB_ICONQUESTION); });
  SpinUntil([&] { return answer.load() != -1; });
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
  EXPECT_EQ(answerer.m_count, 1);
  EXPECT_TRUE(answerer.m_onGuiThread);
  EXPECT_EQ(answerer.m_text, QString("Keep going?"));
}

TEST_F(GuiMessageBoxTest, DefaultAndEscapeButtonsFollowTheStyle) {
  {
    CBoxAnswerer answerer([](QMessageBox& box) { box.defaultButton()->click(); });
    EXPECT_EQ(ShowMessageBox("q", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  }
  {
    CBoxAnswerer answerer([](QMessageBox& box) { box.escapeButton()->click(); });
    EXPECT_EQ(ShowMessageBox("q", MB_YESNOCANCEL), IDCANCEL);
  }
  {
    // A box with OK alone has no cancel answer, so dismissing it counts as IDOK.
    CBoxAnswerer answerer([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(ShowMessageBox("q", MB_OK | MB_ICONERROR), IDOK);
  }
  {
    CBoxAnswerer answerer([](QMessageBox& box) { box.button(QMessageBox::Ignore)->click(); });
    EXPECT_EQ(ShowMessageBox("q", MB_ABORTRETRYIGNORE), IDIGNORE);
  }
}

TEST_F(GuiMessageBoxTest, AfterRemovalBoxesFallBackToTheirDefault) {
  // TearDown removes the hook once more, so removal has to bear being repeated.
  RemoveGuiMessageBoxHook();
  EXPECT_EQ(GetMessageBoxHook(), nullptr);
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ShowMessageBox("late", MB_YESNO | MB_DEFBUTTON2); });
  // The GUI thread handles no events during the join, so the worker's answer cannot have come from
  // a box there.
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
}

}  // namespace vorn
