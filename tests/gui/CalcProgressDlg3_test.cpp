// The calculation progress window over a busy job: stages, bar, time left,
// the two-step Cancel, the grid picture, and minimising with the frame.
#include "app/ui/CalcProgressDlg3.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/commands/FrameState.h"
#include "app/ui/DiagBeep.h"
#include "maps/ColourKey.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/app/FrameProjectStub.h"
#include "support/core/ReportCapture.h"
#include "support/project/FakeProgressSource.h"

namespace vorn {
namespace {

// A job on the calculation thread as the window reads it, with its grid map.
class CStubJob : public CFakeProgressSource, public IProgressGridSource {
 public:
  CStubJob() {
    maximum = 100;
    stages = {{"1: Alpha", false}, {"2: Beta", false}};
  }
  CMapWrap map;
  bool TakeProgressGridMap(CMapWrap** ppMap) override {
    if (!map.IsInit() || !map.SetBusyFlag(true)) return false;
    *ppMap = &map;
    return true;
  }
  void ReleaseProgressGridMap(CMapWrap* m) override { m->SetBusyFlag(false); }
};

class CalcProgressDlg3Test : public ::testing::Test {
 protected:
  CStubJob job;
  CCalcProgressModel model{&job};
  CCalcProgress_dlg3 dlg{model, &job, nullptr};

  // The project's start of a job with stages, then the window's first tick.
  void StartStages() {
    dlg.SetShowProgBar(true);
    dlg.SetEstimateTime(true);
    dlg.SetMode(ICalcProgressWnd::kModeStages);
    dlg.Reset();
    dlg.SetTitle("Generating");
    dlg.ShowWanted();
    QCoreApplication::processEvents();
    dlg.OnTimer();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) dlg.OnTimer();
  }
};

TEST_F(CalcProgressDlg3Test, StagesWithTheFirstPendingSelected) {
  StartStages();
  ASSERT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.GetTimerInterval(), 100);
  QListWidget* list = dlg.StageList();
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(list->isEnabled());
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "1: Alpha");
  EXPECT_EQ(list->item(1)->text(), "2: Beta");
  EXPECT_EQ(list->currentRow(), 0);
  job.stages[0].second = true;
  dlg.OnTimer();
  EXPECT_EQ(list->currentRow(), 1);
  // Mode 3 has a sizing border and at least 200 x 150.
  EXPECT_GE(dlg.width(), 200);
  EXPECT_GE(dlg.height(), 150);
}

TEST_F(CalcProgressDlg3Test, BarRangeFollowsTheMaximum) {
  StartStages();
  job.maximum = 50;
  job.count = 20;
  dlg.OnTimer();
  EXPECT_EQ(dlg.Bar()->minimum(), 0);
  EXPECT_EQ(dlg.Bar()->maximum(), 50);
  EXPECT_EQ(dlg.Bar()->value(), 20);
  job.maximum = 1000;
  job.count = 250;
  dlg.OnTimer();
  EXPECT_EQ(dlg.Bar()->maximum(), 100);
  EXPECT_EQ(dlg.Bar()->value(), 25);
}

TEST_F(CalcProgressDlg3Test, ACountAboveTheMaximumIsIndeterminate) {
  StartStages();
  job.maximum = 100;
  job.count = 150;
  // The first estimate sample at 500 ms, the estimate at 1000 ms.
  Ticks(10);
  EXPECT_EQ(dlg.TimeEdit()->text(), "Time remaining: Indeterminate");
  EXPECT_EQ(dlg.Bar()->minimum(), 0);
  EXPECT_EQ(dlg.Bar()->maximum(), 0);  // marquee
}

TEST_F(CalcProgressDlg3Test, OneCancelAsksAndTimesOut) {
  StartStages();
  const int beeps = GetDiagBeepCount();
  QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.CancelButton()->text(), "Really?");
  EXPECT_EQ(GetDiagBeepCount(), beeps + 1);
  // 3 s of 100 ms ticks, and one more: the question is withdrawn.
  Ticks(31);
  EXPECT_EQ(dlg.CancelButton()->text(), "Cancel");
  EXPECT_EQ(job.aborts, 0);
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(CalcProgressDlg3Test, TwoCancelsWithinThreeSecondsAbort) {
  StartStages();
  QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
  Ticks(20);
  // Escape counts as the second press.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(job.aborts, 1);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.IsShown());
}

TEST_F(CalcProgressDlg3Test, TheCloseBoxIsACancel) {
  StartStages();
  dlg.close();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.CancelButton()->text(), "Really?");
}

TEST_F(CalcProgressDlg3Test, AnEndedJobHidesAtTheNextTick) {
  StartStages();
  job.busy = false;
  EXPECT_TRUE(dlg.isVisible());
  dlg.OnTimer();
  EXPECT_FALSE(dlg.isVisible());
}

// A hide asked for (from any thread) takes effect at the next tick; the
// window is no longer wanted.
TEST_F(CalcProgressDlg3Test, ARequestedHideHidesAtTheNextTick) {
  StartStages();
  dlg.RequestHide();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.IsWanted());
  dlg.OnTimer();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.IsShown());
}

TEST_F(CalcProgressDlg3Test, DoubleClickSwitchesBetweenStagesAndGrid) {
  StartStages();
  job.grid = true;
  QTest::mouseDClick(&dlg, Qt::LeftButton);
  EXPECT_EQ(model.GetState().mode, ICalcProgressWnd::kModeGrid);
  EXPECT_FALSE(dlg.StageList()->isVisible());
  QTest::mouseDClick(&dlg, Qt::LeftButton);
  EXPECT_EQ(model.GetState().mode, ICalcProgressWnd::kModeStages);
  EXPECT_TRUE(dlg.StageList()->isVisible());
}

TEST_F(CalcProgressDlg3Test, GridPictureFromTheMap) {
  ASSERT_TRUE(job.map.InitMap(6, 4, MAPTYPE_BYTE, 1.0f, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint8_t v = uint8_t((x + y) % 4);
      job.map.SetPixel(x, y, &v);
    }
  job.grid = true;
  dlg.SetShowProgBar(true);
  dlg.SetPaletteMode(3);
  dlg.SetMode(ICalcProgressWnd::kModeGrid);
  dlg.ShowWanted();
  QCoreApplication::processEvents();
  // Nothing drawn before 500 ms.
  Ticks(4);
  EXPECT_TRUE(dlg.GridImage().isNull());
  Ticks(1);
  const QImage& image = dlg.GridImage();
  ASSERT_EQ(image.size(), QSize(6, 4));
  // Map row 0 is the picture's bottom row; state 1 is colour key 75.
  const uint32_t key75 = GetColour(75);
  EXPECT_EQ(image.pixel(1, 3), qRgb(key75 & 0xFF, (key75 >> 8) & 0xFF, (key75 >> 16) & 0xFF));
  // Zoom 34 (6 x 34 >= 200): the window grew to hold 204 x 136.
  EXPECT_EQ(dlg.GridTarget().size(), QSize(204, 136));
  // A grid held busy is not read: the picture stays as it was.
  ASSERT_TRUE(job.map.SetBusyFlag(true));
  const uint8_t zero = 0;
  job.map.SetPixel(1, 0, &zero);
  Ticks(1);
  EXPECT_EQ(dlg.GridImage().pixel(1, 3), qRgb(key75 & 0xFF, (key75 >> 8) & 0xFF, (key75 >> 16) & 0xFF));
  job.map.SetBusyFlag(false);
}

TEST_F(CalcProgressDlg3Test, AnUnsupportedGridTurnsToTheStages) {
  CReportCapture rep;
  ASSERT_TRUE(job.map.InitMap(4, 4, MAPTYPE_WORD, 1.0f, false));
  job.grid = true;
  dlg.SetMode(ICalcProgressWnd::kModeGrid);
  dlg.ShowWanted();
  QCoreApplication::processEvents();
  Ticks(5);
  EXPECT_EQ(rep.Errors().front(), "CCalcProgress_dlg3::DrawGrid error:\r\n - Unsupported prog map type (code = 2)");
  EXPECT_EQ(model.GetState().mode, ICalcProgressWnd::kModeStages);
  EXPECT_TRUE(dlg.StageList()->isVisible());
}

TEST(CalcProgressDlg3Frame, MinimisingHidesAndRestoringShowsWithoutFocus) {
  CStubJob job;
  CCalcProgressModel model(&job);
  QWidget frame;
  frame.resize(400, 300);
  frame.show();
  CCalcProgress_dlg3 dlg(model, &job, &frame);
  CFrameProjectStub project;
  project.progress = &dlg;
  CFrameMinimise minimise;
  dlg.ShowWanted();
  QCoreApplication::processEvents();
  ASSERT_TRUE(dlg.isVisible());
  frame.activateWindow();
  minimise.OnActivate(&project, true);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.IsWanted());
  minimise.OnActivate(&project, false);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(QApplication::activeWindow(), &dlg);
  // No longer wanted: a restore leaves it hidden.
  minimise.OnActivate(&project, true);
  dlg.RequestHide();
  QCoreApplication::processEvents();
  minimise.OnActivate(&project, false);
  EXPECT_FALSE(dlg.isVisible());
  // Asked for while the frame is minimised: not shown, still wanted.
  frame.showMinimized();
  dlg.ShowWanted();
  QCoreApplication::processEvents();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.IsWanted());
}

}  // namespace
}  // namespace vorn
