// A worker drives the simple progress window while its view follows the
// numbers on its own thread, as the GUI's poll timer does.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"

namespace vorn {
namespace {

// A view of the thread that made it, counting what it is asked.
class CPollView : public IProgressDlgView {
 public:
  bool IsViewThread() const override { return std::this_thread::get_id() == m_thread; }
  void ShowView(int) override { ++shows; }
  void HideView() override { ++hides; }
  void SetCaption(const std::string&) override {}
  void SetBarPos(int) override {}
  void PumpMessages(bool) override {}
  int shows = 0, hides = 0;

 private:
  const std::thread::id m_thread = std::this_thread::get_id();
};

class ProgressDlgPollTest : public ::testing::Test, public CHeadlessUi {
 protected:
  void SetUp() override { SetHostUi(this); }
  void TearDown() override { SetHostUi(nullptr); }
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg&) override {
    return std::make_unique<CPollView>();
  }
};

TEST_F(ProgressDlgPollTest, TheViewReadsBesideAWorkersWrites) {
  CCalcProgress_dlg dlg;
  ASSERT_TRUE(dlg.Show(PROGDLG_PERCENT | PROGDLG_CANCEL));
  std::atomic<bool> done{false};
  std::atomic<bool> sawCancel{false};
  std::thread worker([&] {
    dlg.SetProgressMax(1000);
    for (int i = 0; i <= 1000; ++i) {
      if (i % 100 == 0) dlg.SetTitle("Step " + std::to_string(i / 100));
      if (!dlg.SetProgress(i)) {
        sawCancel.store(true);
        break;
      }
    }
    done.store(true);
  });
  // The view's poll: reads everything the worker writes, and presses Cancel
  // once the worker is past the middle.
  int64_t seen = 0;
  while (!done.load()) {
    seen = std::max(seen, dlg.GetProgress());
    (void)dlg.GetTitle();
    (void)dlg.GetCaption();
    (void)dlg.GetPercent();
    (void)dlg.IsShown();
    if (dlg.GetProgress() >= 500) dlg.Cancel();
    std::this_thread::yield();
  }
  worker.join();
  // Either the worker saw the Cancel, or it finished first.
  EXPECT_TRUE(sawCancel.load() || dlg.GetProgress() == 1000);
  EXPECT_GE(dlg.GetProgress(), seen);
  EXPECT_EQ(dlg.GetUpdateCount(), 0);  // no repaint off the view's thread
  dlg.Hide();
}

}  // namespace
}  // namespace vorn
