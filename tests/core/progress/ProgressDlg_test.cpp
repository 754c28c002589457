/*
 * Drives the progress window model through a fake view that counts what it is asked, and once with
 * no view at all. The fixture is itself the installed GUI: Show asks it for a view, and
 * SetProgress or Update then repaint and pump that view, whose pump can press Cancel. The model
 * and its view run on one thread here, which repainting requires.
 */
#include "core/progress/ProgressDlg.h"

#include "core/hostui/HostUi.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

struct SViewLog {
  std::vector<std::string> captions;
  int shows = 0, hides = 0, pumps = 0;
  bool cancelOnPump = false;
};

// Belongs to the thread that made it, as a real window does. It writes to the fixture's log, so
// the counts can be read without access to the view.
class CFakeView : public IProgressDlgView {
 public:
  CFakeView(CCalcProgress_dlg& dlg, SViewLog& log) : m_dlg(dlg), m_log(log) {}
  bool IsViewThread() const override { return std::this_thread::get_id() == m_thread; }
  void ShowView(int) override { ++m_log.shows; }
  void HideView() override { ++m_log.hides; }
  void SetCaption(const std::string& c) override { m_log.captions.push_back(c); }
  void SetBarPos(int) override {}
  void PumpMessages(bool dispatch) override {
    ++m_log.pumps;
    // Cancel arrives from inside the pump, as a click would while messages are dispatched, so the
    // model must look at the flag after pumping.
    if (dispatch && m_log.cancelOnPump) m_dlg.Cancel();
  }

 private:
  CCalcProgress_dlg& m_dlg;
  SViewLog& m_log;
  const std::thread::id m_thread = std::this_thread::get_id();
};

// Installs itself before each test and removes itself after it. The log is a member because the
// views keep a reference to it.
class ProgressDlgTest : public ::testing::Test, public CHeadlessUi {
 protected:
  SViewLog log;
  void SetUp() override { SetHostUi(this); }
  void TearDown() override { SetHostUi(nullptr); }
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg& dlg) override {
    return std::unique_ptr<IProgressDlgView>(new CFakeView(dlg, log));
  }
};

TEST(ProgressDlgHeadlessTest, CountsAsShownAndNeverCancels) {
  CCalcProgress_dlg dlg;
  // Before Show there is no running progress, and false tells the caller to stop.
  EXPECT_FALSE(dlg.SetProgress(1));
  ASSERT_TRUE(dlg.Show(PROGDLG_CANCEL));
  EXPECT_TRUE(dlg.IsShown());
  dlg.SetProgressMax(10);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(dlg.SetProgress(i));
  EXPECT_TRUE(dlg.Update());
  dlg.Hide();
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_FALSE(dlg.Update());
}

TEST_F(ProgressDlgTest, PercentCaptionAndRepaintThrottle) {
  CCalcProgress_dlg dlg;
  dlg.SetTitle("Saving");
  dlg.SetProgressMax(200);
  ASSERT_TRUE(dlg.Show(PROGDLG_PERCENT));
  // 102 of 200 gives 51%, and the first count after Show repaints at once.
  EXPECT_TRUE(dlg.SetProgress(102));
  EXPECT_EQ(dlg.GetCaption(), "Saving - 51%");
  const int updates = dlg.GetUpdateCount();
  EXPECT_TRUE(dlg.SetProgress(150));
  EXPECT_EQ(dlg.GetUpdateCount(), updates);  // within 301 ms: no repaint
  std::this_thread::sleep_for(std::chrono::milliseconds(320));
  // The same count again still repaints, because the time since the last repaint decides and not a
  // change of the number: 150 of 200 gives 75%.
  EXPECT_TRUE(dlg.SetProgress(150));
  EXPECT_EQ(dlg.GetCaption(), "Saving - 75%");
  EXPECT_EQ(log.captions.back(), "Saving - 75%");
  dlg.SetTitle("Other");  // a new title repaints at the next count
  EXPECT_TRUE(dlg.SetProgress(160));
  EXPECT_EQ(dlg.GetCaption(), "Other - 80%");
}

TEST_F(ProgressDlgTest, CancelButtonStopsTheCaller) {
  CCalcProgress_dlg dlg;
  ASSERT_TRUE(dlg.Show(PROGDLG_CANCEL));
  EXPECT_TRUE(dlg.Update());
  log.cancelOnPump = true;
  EXPECT_FALSE(dlg.Update());
  EXPECT_TRUE(dlg.IsCancelled());
  dlg.Hide();
  ASSERT_TRUE(dlg.Show(0));  // showing again clears the cancel
  EXPECT_FALSE(dlg.IsCancelled());
  EXPECT_EQ(log.shows, 2);
  EXPECT_EQ(log.hides, 1);
}

// A clock moved by hand, so that the limit can be tested to the millisecond without sleeping.
uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }

// The repaint throttle by the window's clock: a second count within 300 ms
// stores the count and repaints nothing; once cancelled the caller is told
// at once.
TEST_F(ProgressDlgTest, ThrottleByTheClockAndCancel) {
  CCalcProgress_dlg dlg;
  g_now = 5000;
  dlg.SetClockForTest(&FakeNow);
  dlg.SetProgressMax(10);
  ASSERT_TRUE(dlg.Show(PROGDLG_PERCENT | PROGDLG_CANCEL));
  EXPECT_TRUE(dlg.SetProgress(1));
  g_now += 300;
  EXPECT_TRUE(dlg.SetProgress(2));
  // The count at 5000 repainted and the one at 5300 did not; 300 ms is still too early and 301 is
  // enough.
  EXPECT_EQ(dlg.GetUpdateCount(), 1);
  EXPECT_EQ(log.pumps, 1);
  EXPECT_EQ(dlg.GetProgress(), 2);
  // The caption keeps the last repainted count, 1 of 10, although 2 is already stored.
  EXPECT_EQ(dlg.GetCaption(), "Progress - 10%");
  g_now += 1;
  EXPECT_TRUE(dlg.SetProgress(3));
  EXPECT_EQ(dlg.GetUpdateCount(), 2);
  dlg.Cancel();
  EXPECT_FALSE(dlg.SetProgress(4));
  // The cancelled count returns false without another repaint.
  EXPECT_EQ(dlg.GetUpdateCount(), 2);
}

// The test does not call Hide itself: the end of the scope object does, exactly once.
TEST_F(ProgressDlgTest, ScopeHidesOnEveryPath) {
  CCalcProgress_dlg dlg;
  {
    CProgressDlgScope scope(dlg, "Exporting mosaic", 4);
    EXPECT_TRUE(dlg.IsShown());
    EXPECT_EQ(dlg.GetTitle(), "Exporting mosaic");
  }
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_EQ(log.hides, 1);
}

}  // namespace
}  // namespace vorn
