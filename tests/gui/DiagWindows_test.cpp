// The CPU throttle, the memory explorer and the RAM chart windows.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <deque>

#include "app/ui/CpuThrottleDlg.h"
#include "app/ui/MemoryViewDlg.h"
#include "app/ui/RamChartDlg.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"
#include "core/settings/SettingsTree.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The project's throttle as the window writes it.
class CThrottleProject : public IThrottleTarget {
 public:
  bool busy = true;
  // -1 means never written, which a test can tell from a real call that sets the delay to 0.
  int32_t delay = -1, period = -1;
  bool IsBusy() const override { return busy; }
  void SetThrottle(int32_t d, int32_t p) override {
    delay = d;
    period = p;
  }
};

TEST(CpuThrottleDlg, SliderReleaseSetsTheTarget) {
  CThrottleProject project;
  // The window gets both its target and its load reading through callbacks, so these tests run
  // without a project or a real CPU measurement.
  CCpuThrottle_dlg dlg([&]() -> IThrottleTarget* { return &project; }, [] { return 50; }, nullptr);
  dlg.ShowWnd();
  ASSERT_TRUE(dlg.IsShown());
  EXPECT_EQ(dlg.windowTitle(), "Throttle CPU usage");
  // The slider runs upside down against the target: target = 100 - position, so position 0 is 100
  // and position 30 is 70.
  EXPECT_EQ(dlg.Slider()->value(), 0);  // target 100
  EXPECT_EQ(dlg.Slider()->tickInterval(), 10);
  EXPECT_EQ(dlg.Slider()->orientation(), Qt::Vertical);
  EXPECT_EQ(dlg.LoadBar()->orientation(), Qt::Vertical);
  for (QLineEdit* e : {dlg.LoadEdit(), dlg.TargetEdit(), dlg.DelayEdit(), dlg.PeriodEdit()}) EXPECT_TRUE(e->isReadOnly());
  // Dragged to 30 and released: target 70.
  dlg.Slider()->setSliderPosition(30);
  // The handler is called directly in place of a mouse release. The new target is taken from the
  // slider's position at this moment.
  dlg.OnReleasedCaptureSlider();
  EXPECT_EQ(dlg.Controller()->GetTargetLoad(), 70);
  EXPECT_EQ(dlg.TargetEdit()->text(), "70");
  dlg.CloseWnd();
}

TEST(CpuThrottleDlg, TenTicksOfAFakeLoadShowTheControllersValues) {
  CThrottleProject project;
  // Exactly ten readings for ten ticks. front() on an empty deque is undefined, so this test also
  // relies on the window reading the load at most once a tick and not at all when it is shown.
  std::deque<int> loads{90, 90, 90, 90, 90, 90, 90, 90, 90, 0};
  CCpuThrottle_dlg dlg(
      [&]() -> IThrottleTarget* { return &project; },
      [&] {
        const int l = loads.front();
        loads.pop_front();
        return l;
      },
      nullptr);
  dlg.ShowWnd();
  // Position 50 is target 50. With nine of the ten readings at 90 the load is well above it, which
  // is why a delay greater than 0 is expected.
  dlg.Slider()->setSliderPosition(50);
  dlg.OnReleasedCaptureSlider();
  for (int i = 0; i < 9; ++i) dlg.OnTimer();
  EXPECT_EQ(project.delay, -1);  // nothing written before the tenth tick
  dlg.OnTimer();
  const CCpuThrottle& c = *dlg.Controller();
  // The expected values come from the controller rather than from fixed numbers: the test is about
  // the window passing them on unchanged to the project, the edits and the bar, not about the
  // formula.
  const SThrottle t = c.GetThrottle();
  EXPECT_EQ(project.delay, t.delay);
  EXPECT_EQ(project.period, t.period);
  EXPECT_GT(t.delay, 0);
  EXPECT_EQ(dlg.LoadEdit()->text(), QString::number(c.GetMeasuredLoad()));
  EXPECT_EQ(dlg.LoadBar()->value(), c.GetMeasuredLoad());
  EXPECT_EQ(dlg.DelayEdit()->text(), QString::number(t.delay));
  EXPECT_EQ(dlg.PeriodEdit()->text(), QString::number(t.period));
  dlg.CloseWnd();
}

TEST(CpuThrottleDlg, StopInAJobSwitchesTheThrottleOff) {
  CThrottleProject project;
  CCpuThrottle_dlg dlg([&]() -> IThrottleTarget* { return &project; }, [] { return 100; }, nullptr);
  dlg.ShowWnd();
  dlg.Slider()->setSliderPosition(100);
  dlg.OnReleasedCaptureSlider();
  for (int i = 0; i < 10; ++i) dlg.OnTimer();
  // Position 100 is target 0 against a constant load of 100, the largest gap there can be, and
  // after ten ticks it gives a delay of 200.
  EXPECT_EQ(project.delay, 200);
  QTest::mouseClick(dlg.StopButton(), Qt::LeftButton);
  // Stop must undo the 200 in the project itself. Hiding the window alone would leave the job
  // slowed down with nothing on screen to change it.
  EXPECT_EQ(project.delay, 0);
  EXPECT_EQ(project.period, 1);
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_FALSE(dlg.isVisible());
}

TEST(CpuThrottleDlg, NoProjectIsReported) {
  CReportCapture rep;
  CCpuThrottle_dlg dlg([]() -> IThrottleTarget* { return nullptr; }, [] { return 0; }, nullptr);
  dlg.ShowWnd();
  // Without a target the show gives up before the window counts as shown, and reports once.
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_EQ(rep.Errors(), Msgs({"CCpuThrottle_dlg::ShowWnd error:\r\n - could not retrieve group handle"}));
}

// The variable editor of the dialog host: sets an int to 7.
class CFakeEditor : public CHeadlessUi {
 public:
  // Counts the edits asked for, which shows whether a double click reached the editor or was
  // turned away.
  int calls = 0;
  bool VarUI_EditVar(CVar* var, const char* title, CVarList* options) override {
    ++calls;
    EXPECT_EQ(title, nullptr);
    EXPECT_EQ(options, nullptr);
    return var->Set<int32_t>(7);
  }
};

QTreeWidgetItem* FindRow(QTreeWidget* tree, const QString& label) {
  // Searches all levels for the whole label and takes the first match. A label contains the value,
  // so "n (int) = 5" is no longer found once n has changed.
  const auto found = tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

TEST(MemoryViewDlg, DoubleClickEditsAndRelabels) {
  CAppFixture fx;
  CFakeEditor editor;
  // The explorer reaches the editor through the host UI, so this has to be set before the first
  // double click.
  SetHostUi(&editor);
  CVarList& root = GetSettingsTree()->AppVarList;
  CVar* test = nullptr;
  ASSERT_TRUE(root.CreateEx(VarID_varlist, "Explorer test", &test));
  ASSERT_TRUE(test->As<CVarList>()->AddValueT<int32_t>("n", 5));
  ASSERT_TRUE(test->As<CVarList>()->AddValueT<int32_t>("gone", 1));
  CMemoryViewDlg dlg(nullptr);
  EXPECT_EQ(dlg.windowTitle(), "Vorn Memory Explorer");
  QMenuBar* menu = dlg.findChild<QMenuBar*>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "&Refresh");
  EXPECT_EQ(menu->actions()[1]->text(), "&Exit");
  dlg.ShowWnd();
  EXPECT_TRUE(dlg.IsShown());
  QTreeWidgetItem* row = FindRow(dlg.Tree(), "n (int) = 5");
  ASSERT_NE(row, nullptr);
  EXPECT_NE(FindRow(dlg.Tree(), "Explorer test (varlist)"), nullptr);
  dlg.OnNMDblclkMemoryTree(row);
  EXPECT_EQ(editor.calls, 1);
  // The edited row is relabelled in place and loses its type, "n = 7". The full refresh further
  // down writes it as "n (int) = 7".
  EXPECT_EQ(row->text(0), "n = 7");
  // A list row opens nothing.
  dlg.OnNMDblclkMemoryTree(FindRow(dlg.Tree(), "Explorer test (varlist)"));
  EXPECT_EQ(editor.calls, 1);
  // A row whose variable was deleted since the refresh is not edited: the
  // tree is refreshed instead.
  QTreeWidgetItem* stale = FindRow(dlg.Tree(), "gone (int) = 1");
  ASSERT_NE(stale, nullptr);
  // Deletes the variable but not its row, so the tree now holds a row that refers to nothing.
  ASSERT_TRUE(test->As<CVarList>()->DeleteItemA("gone"));
  dlg.OnNMDblclkMemoryTree(stale);
  EXPECT_EQ(editor.calls, 1);
  EXPECT_EQ(FindRow(dlg.Tree(), "gone (int) = 1"), nullptr);
  // Looked up again by label instead of through row, because a refresh may replace the items and
  // leave older pointers dangling.
  EXPECT_NE(FindRow(dlg.Tree(), "n (int) = 7"), nullptr);
  // "&Exit" hides.
  menu->actions()[1]->trigger();
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_FALSE(dlg.isVisible());
  root.DeleteItemA("Explorer test");
  // The editor is a local object, so it is taken out of the host UI before it goes out of scope.
  SetHostUi(nullptr);
}

constexpr int64_t kMB = int64_t(1) << 20;

// The chart's colours hold red in the lowest byte and blue in the third, the reverse of Qt's
// order. 0x00FFFF gives red 255, green 255, blue 0, which is yellow; qRgb adds full opacity.
QRgb ToRgb(uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TEST(RamChartDlg, AChartOfFixedSamples) {
  // App 20 MB, paged 10 MB, maps 30 MB over most of the width; then one maps
  // value far above the top.
  std::deque<SRamReadings> readings;
  // The first three values are app, maps and paged, in that order, which differs from the order of
  // the height checks below.
  for (int i = 0; i < 700; ++i) readings.push_back({20 * kMB, 30 * kMB, 10 * kMB, 0, 0});
  readings.push_back({20 * kMB, 400 * kMB, 10 * kMB, 0, 0});
  CRamChartModel model([&] {
    const SRamReadings r = readings.front();
    readings.pop_front();
    return r;
  });
  model.Start(200);
  // Takes exactly the 700 equal readings and the one high one. One more would read from an empty
  // queue.
  for (int i = 0; i < 701; ++i) model.TakeSample();
  // The check on the right edge means something only if 400 MB really lies above the chart's top,
  // so the test stops here if it does not.
  ASSERT_LT(model.GetTop(), 400 * kMB);
  const QImage image = DrawRamChartImage(model, 96, 48, QApplication::font());
  // Positions 0 to 96 and 0 to 48 are both drawn, ends included, so the image is one pixel larger
  // each way.
  ASSERT_EQ(image.size(), QSize(97, 49));
  // Built from the same model at the same size as the image, so its scale and grid positions hold
  // for the pixels read below.
  const SChartDrawing d = model.BuildChart(96, 48);
  // Image rows count downwards, so zero bytes is row 48. If the top were 32 MB, vScale would be
  // 1.5 pixels per MB: 20 MB would lie at 48 - 30 = 18 and 10 MB at 48 - 15 = 33.
  auto yOf = [&](int64_t v) { return 48 - int(double(v) * d.vScale); };
  // The three lines at their heights in their colours.
  const int x = 60;
  EXPECT_EQ(image.pixel(x, yOf(20 * kMB)), ToRgb(kChartAppColour));
  EXPECT_EQ(image.pixel(x, yOf(10 * kMB)), ToRgb(kChartPagedColour));
  EXPECT_EQ(image.pixel(x, yOf(30 * kMB)), ToRgb(kChartMapsColour));
  // The newest maps segment would rise above the top: left out, so no
  // yellow runs up the right edge.
  for (int y = 0; y < yOf(30 * kMB) - 1; ++y) EXPECT_NE(image.pixel(96, y), ToRgb(kChartMapsColour)) << y;
  // Vertical grid lines every 50 samples in key 72, black between them.
  ASSERT_GE(d.vGrid.size(), 2u);
  const int gx = d.vGrid[1].x1;
  EXPECT_EQ(image.pixel(gx, 20), ToRgb(kChartGridColour));
  // Two pixels to the side is clear of the grid line, so black here shows that the line is thin
  // and the background unfilled.
  EXPECT_EQ(image.pixel(gx + 2, 20), qRgb(0, 0, 0));
}

// "RamChart.RefreshTime" is read at each show: missing, it is made from the
// window's 200 ms; the timer and the grid's spacing follow it.
TEST(RamChartDlg, EachShowReadsTheRefreshTime) {
  CAppFixture fx;
  CSettingsTree* tree = GetSettingsTree();
  ASSERT_NE(tree, nullptr);
  CRamChart_dlg dlg([] { return SRamReadings{kMB, kMB, 0, 0, 0}; }, nullptr);
  const struct {
    int stored;  // 0: none stored yet
    int refresh, spacing;
  } cases[] = {{0, 200, 50}, {100, 100, 10}, {1000, 1000, 10}, {15000, 15000, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The cases share one settings tree, so the one with nothing stored has to come first: its
    // show stores 200, and later cases overwrite that.
    if (c.stored) {
      ASSERT_TRUE(tree->SetWndSetting(2, 0, "RamChart.RefreshTime", VarID_int, &c.stored));
    }
    dlg.Show();
    EXPECT_EQ(dlg.Model().GetRefreshMs(), c.refresh);
    EXPECT_EQ(dlg.TimerIntervalMs(), c.refresh);
    // The spacing is read after a tick, so that the model has taken a sample at the new rate. It
    // is 50 for 200 ms and 10 for the other times in the table.
    dlg.OnTimer();
    EXPECT_EQ(dlg.Model().GetGridSpacing(), c.spacing);
    int read = 0;
    EXPECT_TRUE(tree->GetWndSetting(2, 0, "RamChart.RefreshTime", VarID_int, &read, false, false));
    // Read back from the settings, not from the window: in the first case this shows that the
    // missing entry was created with 200.
    EXPECT_EQ(read, c.refresh);
    // Hidden before the next round, so that the next Show is a fresh one and reads the setting
    // again.
    dlg.Hide();
  }
}

TEST(RamChartDlg, ShowHideShowStartsAfresh) {
  std::atomic<int> calls{0};
  CRamChart_dlg dlg(
      [&] {
        ++calls;
        // A negative reading is shown as it stands, "-1B", 2 * kMB becomes "2.0MB", and zeros
        // become "0B".
        return SRamReadings{-1, 2 * kMB, 0, 0, 0};
      },
      nullptr);
  EXPECT_EQ(dlg.windowTitle(), "RAM chart");
  dlg.Show();
  ASSERT_TRUE(dlg.IsShown());
  dlg.OnTimer();
  dlg.OnTimer();
  // Two ticks, two samples: the show itself takes none.
  EXPECT_EQ(dlg.Model().GetCount(), 2);
  EXPECT_EQ(dlg.StatusEdit()->toPlainText(), "App: -1B | Maps: 2.0MB | Paged: 0B | Avail: 0B | Commit: 0B");
  EXPECT_EQ(dlg.StatusEdit()->height(), 22);
  // The status line sits flush with the bottom edge, its top 22 pixels above it.
  EXPECT_EQ(dlg.StatusEdit()->y(), dlg.height() - 22);
  // Closing by Qt's own route, as the title bar does, must clear the shown state just as Hide
  // does, or the next Show would not start afresh.
  dlg.close();
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_FALSE(dlg.isVisible());
  dlg.Show();
  // The two samples from before the close are gone.
  EXPECT_EQ(dlg.Model().GetCount(), 0);
  dlg.Hide();
}

}  // namespace
}  // namespace vorn
