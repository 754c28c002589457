// The redraw mailbox's batches: what a tick takes.
#include <gtest/gtest.h>

#include "view/RedrawMailbox.h"

namespace vorn {
namespace {

TEST(RedrawMailbox, RegionsAccumulateAndALaterShowDropsThem) {
  CRedrawMailbox box;
  box.PostRegion({0, 0, 3, 3, false});
  box.PostRegion({5, 5, 9, 9, true});
  SRedrawRequests req = box.Take();
  EXPECT_EQ(req.regions.size(), 2u);
  // Take hands over the whole batch and leaves the mailbox empty, so a second call with no post in
  // between has nothing to give.
  EXPECT_TRUE(box.Take().Empty());

  box.PostRegion({0, 0, 3, 3, false});
  box.PostShowMap("HF", true, false);
  req = box.Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_EQ(req.mapName, "HF");
  EXPECT_TRUE(req.baseZoom);
  EXPECT_TRUE(req.regions.empty());
}

TEST(RedrawMailbox, AForcedRedrawStaysForcedUntilTaken) {
  CRedrawMailbox box;
  box.PostRedraw(true);
  // The weaker request comes second on purpose: a mailbox that just kept the latest value would
  // lose the force.
  box.PostRedraw(false);
  const SRedrawRequests req = box.Take();
  EXPECT_TRUE(req.redraw);
  EXPECT_TRUE(req.force);
}

}  // namespace
}  // namespace vorn
