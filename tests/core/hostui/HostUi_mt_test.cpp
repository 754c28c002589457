// Removing the GUI's window services waits for the calls in flight, so that
// no worker calls into a destroyed window.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/hostui/HostUi.h"

namespace vorn {
namespace {

// A view whose ShowMap blocks until the test lets it go.
class CBlockingView : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool ShowMap(const std::string&, bool, bool) override {
    entered.count_down();
    release.wait();
    finished = true;
    return true;
  }
  std::latch entered{1};
  std::latch release{1};
  std::atomic<bool> finished{false};
};

TEST(HostUiThreads, RemovalWaitsForTheCallInFlight) {
  CBlockingView view;
  SetHostUi(&view);
  std::thread worker([] { CHostUiCall().View().ShowMap("HF", true, false); });
  view.entered.wait();
  std::atomic<bool> removed{false};
  std::latch removing(1);
  std::thread remover([&] {
    removing.count_down();
    SetHostUi(nullptr);
    removed = true;
    // The call ended before the removal returned.
    EXPECT_TRUE(view.finished.load());
  });
  removing.wait();
  // New calls already reach the headless answers while the old one runs.
  view.release.count_down();
  worker.join();
  remover.join();
  EXPECT_TRUE(removed.load());
  EXPECT_FALSE(CHostUiCall().View().HasView());
}

TEST(HostUiThreads, ManyThreadsCallWhileTheGuiComesAndGoes) {
  CHeadlessUi gui;
  constexpr int kThreads = 4;
  std::latch started(kThreads);
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&] {
      bool first = true;
      while (!stop.load()) {
        CHostUiCall().View().SetLoadingFlag(true);
        if (first) started.count_down();
        first = false;
      }
    });
  started.wait();
  for (int i = 0; i < 100; ++i) SetHostUi(i % 2 ? nullptr : &gui);
  SetHostUi(nullptr);
  stop = true;
  for (auto& th : callers) th.join();
  SUCCEED();
}

}  // namespace
}  // namespace vorn
