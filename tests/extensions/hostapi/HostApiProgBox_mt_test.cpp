// A plug-in's progress box driven by a worker while another thread (the
// window's) reads it and presses Cancel: counts, title, caption and the
// Cancel mark cross threads cleanly, headless and with a window whose
// thread is not the worker's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"
#include "extensions/hostapi/HostApi.h"
#include "support/core/HeadlessHost.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

// A window living on the thread that made it; it counts what it is asked.
class CWindow : public IProgressDlgView {
 public:
  // Holds a reference to the counter, so the counter's owner must outlive the window.
  explicit CWindow(std::atomic<int>& offThreadCalls) : m_offThread(offThreadCalls) {}
  bool IsViewThread() const override { return std::this_thread::get_id() == m_thread; }
  void ShowView(int) override { Check(); }
  void HideView() override { Check(); }
  void SetCaption(const std::string&) override { Check(); }
  void SetBarPos(int) override { Check(); }
  void PumpMessages(bool) override { Check(); }

 private:
  // Counts instead of failing at once, since the wrong thread would be the one running this; the
  // counter is atomic for the same reason.
  void Check() {
    if (!IsViewThread()) m_offThread.fetch_add(1);
  }
  // Set during construction, so the thread that creates the window counts as its thread from then
  // on.
  const std::thread::id m_thread = std::this_thread::get_id();
  std::atomic<int>& m_offThread;
};

// Keeps the counter outside the windows, so it can still be read once box and window are deleted.
class CWindowedUi : public CHeadlessUi {
 public:
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg&) override {
    return std::make_unique<CWindow>(offThreadCalls);
  }
  std::atomic<int> offThreadCalls{0};
};

// The worker counts until the box says stop; the reading thread reads while
// it counts, then cancels.
void RunWorkerAgainstReader(CInProcessPlugin& plugin, QevHVar box) {
  auto show = reinterpret_cast<QevApiProc_progbox_ShowWnd2>(HostApiFind("progbox.ShowWnd2"));
  auto setProgress = reinterpret_cast<QevApiProc_progbox_SetProgress>(HostApiFind("progbox.SetProgress"));
  auto setTitle = reinterpret_cast<QevApiProc_progbox_SetTitle>(HostApiFind("progbox.SetTitle"));
  ASSERT_TRUE(show && setProgress && setTitle);
  // The worker goes through the plug-in entries, while the reading thread uses the dialog object
  // behind the same handle.
  CCalcProgress_dlg* dlg = static_cast<CVar*>(box)->As<CCalcProgress_dlg>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(show(plugin.ID(), box, PROGDLG_PERCENT | PROGDLG_CANCEL));

  // The count the worker must pass before Cancel. Step 200 is accepted before the latch opens, so
  // the first refusal can come at 201 at the earliest.
  constexpr int64_t kBeforeCancel = 200;
  std::latch counted(1);
  std::atomic<int64_t> stoppedAt{-1};
  std::thread worker([&] {
    for (int64_t i = 1;; ++i) {
      if (i % 50 == 0) setTitle(plugin.ID(), box, ("Step " + std::to_string(i)).c_str());
      // A false return is the only way out of the loop; without Cancel the join below would never
      // finish.
      if (!setProgress(plugin.ID(), box, i, 1000)) {
        stoppedAt.store(i);
        return;
      }
      if (i == kBeforeCancel) counted.count_down();
    }
  });
  int64_t seen = 0;
  // Polls instead of blocking, so that the reads overlap the worker's writes.
  while (!counted.try_wait()) {
    seen = std::max(seen, dlg->GetProgress());
    EXPECT_GE(dlg->GetPercent(), 0);
    // Must hold from the first read on, before the worker sets its first title at step 50.
    EXPECT_FALSE(dlg->GetTitle().empty());
    dlg->GetCaption();
  }
  dlg->Cancel();
  // Joined before the final checks, so the values compared no longer change.
  worker.join();
  EXPECT_GE(stoppedAt.load(), kBeforeCancel);
  // The refused call still stores its count: a worker stopped at 230 leaves the progress at 230.
  EXPECT_EQ(dlg->GetProgress(), stoppedAt.load());
  EXPECT_TRUE(dlg->IsCancelled());
  EXPECT_GE(dlg->GetProgress(), seen);
}

void DeleteBox(CInProcessPlugin& plugin, QevHVar box) {
  auto del = reinterpret_cast<QevApiProc_var_Delete>(HostApiFind("var.Delete"));
  EXPECT_TRUE(del(plugin.ID(), box));
}

TEST(HostApiProgBoxThreads, HeadlessBoxWrittenWhileRead) {
  CHeadlessHost app;
  CInProcessPlugin plugin{"Fixture"};
  auto create = reinterpret_cast<QevApiProc_var_CreateTemp>(HostApiFind("var.CreateTemp"));
  QevHVar box = create(plugin.ID(), QEV_TYPE_PROGBOX);
  ASSERT_NE(box, nullptr);
  // A failed ASSERT in the helper returns only from the helper, so the box is deleted either way.
  RunWorkerAgainstReader(plugin, box);
  DeleteBox(plugin, box);
}

TEST(HostApiProgBoxThreads, AWorkerNeverTouchesTheWindow) {
  CHeadlessHost app;
  CWindowedUi ui;
  // Installed before the box exists, so that its window comes from this ui.
  SetHostUi(&ui);
  {
    // The block deletes box and plug-in while the ui is still installed, so calls made during
    // deletion are counted too.
    CInProcessPlugin plugin{"Fixture"};
    auto create = reinterpret_cast<QevApiProc_var_CreateTemp>(HostApiFind("var.CreateTemp"));
    QevHVar box = create(plugin.ID(), QEV_TYPE_PROGBOX);
    ASSERT_NE(box, nullptr);
    RunWorkerAgainstReader(plugin, box);
    CCalcProgress_dlg* dlg = static_cast<CVar*>(box)->As<CCalcProgress_dlg>();
    EXPECT_EQ(dlg->GetUpdateCount(), 0) << "no redraw off the window's thread";
    DeleteBox(plugin, box);
  }
  EXPECT_EQ(ui.offThreadCalls.load(), 0);
  // The host keeps a plain pointer to a local object, so it is taken out before ui goes out of
  // scope.
  SetHostUi(nullptr);
}

}  // namespace
}  // namespace vorn
