// The progress window model driven from a thread that is not the window's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"

namespace vorn {
namespace {

struct SViewLog {
  std::vector<std::string> captions;
  int shows = 0, pumps = 0;
};

// A window of the thread that made it; it logs what it is asked.
class CThreadView : public IProgressDlgView {
 public:
  explicit CThreadView(SViewLog& log) : m_log(log) {}
  bool IsViewThread() const override { return std::this_thread::get_id() == m_thread; }
  void ShowView(int) override { ++m_log.shows; }
  void HideView() override {}
  void SetCaption(const std::string& c) override { m_log.captions.push_back(c); }
  void SetBarPos(int) override {}
  void PumpMessages(bool) override { ++m_log.pumps; }

 private:
  SViewLog& m_log;
  const std::thread::id m_thread = std::this_thread::get_id();
};

class ProgressDlgThreadsTest : public ::testing::Test, public CHeadlessUi {
 protected:
  SViewLog log;
  void SetUp() override { SetHostUi(this); }
  void TearDown() override { SetHostUi(nullptr); }
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg&) override {
    return std::make_unique<CThreadView>(log);
  }
};

// Off the view's thread the model only stores: no message loop runs there
// and the view is not touched; the window's own thread repaints later.
TEST_F(ProgressDlgThreadsTest, AWorkerOnlyStoresTheNumbers) {
  CCalcProgress_dlg dlg;
  ASSERT_TRUE(dlg.Show(PROGDLG_CANCEL));
  const int pumps = log.pumps;
  std::thread worker([&] {
    dlg.SetProgressMax(8);
    EXPECT_TRUE(dlg.SetProgress(4));
    EXPECT_TRUE(dlg.Update());
    dlg.SetTitle("Worker");
  });
  worker.join();
  EXPECT_EQ(log.pumps, pumps);
  EXPECT_TRUE(log.captions.empty());
  EXPECT_EQ(dlg.GetUpdateCount(), 0);
  EXPECT_EQ(dlg.GetProgress(), 4);
  EXPECT_EQ(dlg.GetPercent(), 50);
  EXPECT_EQ(dlg.GetTitle(), "Worker");
  EXPECT_TRUE(dlg.Update());
  EXPECT_EQ(log.captions.back(), "Worker");
  // A box shown by a worker is shown in the model; the view follows it.
  dlg.Hide();
  const int shows = log.shows;
  std::thread([&] { EXPECT_TRUE(dlg.Show(0)); }).join();
  EXPECT_TRUE(dlg.IsShown());
  EXPECT_EQ(log.shows, shows);
}

}  // namespace
}  // namespace vorn
