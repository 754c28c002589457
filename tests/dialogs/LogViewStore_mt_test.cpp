// Reports appended by workers while the window's timer takes the text.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/LogViewRules.h"

namespace vorn {
namespace {

TEST(LogViewStoreThreads, WorkersAppendBesideTheTimersTake) {
  CLogViewStore store;
  constexpr int kWorkers = 4, kReports = 200;
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&store, &done, w] {
      for (int i = 0; i < kReports; ++i) store.AddText(std::string(1, char('a' + w)) + "\r\n\r\n");
      done.fetch_add(1);
    });
  // The GUI thread's ticks, until every worker has finished and the last
  // text was taken.
  int popUps = 0;
  std::string last;
  while (true) {
    const bool finished = done.load() == kWorkers;
    CLogViewStore::STake t = store.TakeForTimer();
    if (t.popUp) {
      ++popUps;
      store.SetShown(true);
    }
    if (t.changed) last = t.text;
    if (finished && !t.changed) break;
    std::this_thread::yield();
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(popUps, 1);
  EXPECT_EQ(last.size(), size_t(kWorkers * kReports * 5));
  EXPECT_EQ(last, store.GetText());
}

}  // namespace
}  // namespace vorn
