// The redraw mailbox between threads: one writes show requests in a loop
// while another takes them; nothing is lost and the last request wins.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "view/RedrawMailbox.h"

namespace vorn {
namespace {

TEST(RedrawMailboxMt, TheLastShowRequestWinsAndNoneIsLost) {
  CRedrawMailbox box;
  constexpr int kRequests = 20000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= kRequests; ++i) {
      box.PostShowMap("M" + std::to_string(i), false, false);
      box.PostRegion({i, i, i, i, false});
    }
    done = true;
  });
  // Every batch taken names a request no older than the previous batch's,
  // and the writer's last request is taken once it is done.
  int last = 0;
  bool finished = false;
  while (!finished) {
    finished = done.load();  // read before taking: the final batch follows
    SRedrawRequests req = box.Take();
    if (!req.showMap) continue;
    const int n = std::stoi(req.mapName.substr(1));
    EXPECT_GT(n, last);
    last = n;
    // The regions flagged after this show request, and only those.
    for (const SRedrawRegion& r : req.regions) EXPECT_GE(r.x1, n);
  }
  writer.join();
  EXPECT_EQ(last, kRequests);
  EXPECT_FALSE(box.HasRequests());
}

}  // namespace
}  // namespace vorn
