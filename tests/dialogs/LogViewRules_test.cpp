// The event log's store, its button layout and the copy rule.
#include "dialogs/LogViewRules.h"

#include <gtest/gtest.h>

#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// TakeForTimer hands over the complete text, not just what is new, and clears both flags; a second
// take without new text therefore reports nothing.
TEST(LogViewStore, PopsUpOnceWhileHiddenAndHandsTheWholeText) {
  CLogViewStore store;
  store.AddText("first\r\n\r\n");
  store.AddText("second\r\n\r\n");
  CLogViewStore::STake t = store.TakeForTimer();
  EXPECT_TRUE(t.popUp);
  EXPECT_TRUE(t.changed);
  EXPECT_EQ(t.text, "first\r\n\r\nsecond\r\n\r\n");
  t = store.TakeForTimer();
  EXPECT_FALSE(t.popUp);
  EXPECT_FALSE(t.changed);
  // Shown: new text refreshes without a pop-up; with pop-ups off neither.
  store.SetShown(true);
  store.AddText("third");
  t = store.TakeForTimer();
  EXPECT_FALSE(t.popUp);
  EXPECT_TRUE(t.changed);
  // Hidden again, the window would pop up for new text, so the false below comes from the pop-up
  // switch alone.
  store.SetShown(false);
  store.SetPopUp(false);
  store.AddText("fourth");
  EXPECT_FALSE(store.TakeForTimer().popUp);
}

TEST(LogViewStore, ClearLeavesExactlyTheClearedLine) {
  CLogViewStore store;
  store.AddText("old report\r\n\r\n");
  // Uses up the pop-up that the first report asked for, so the flags below can only come from
  // Clear.
  store.TakeForTimer();
  store.Clear();
  EXPECT_EQ(store.GetText(), "Log cleared\r\n");
  const CLogViewStore::STake t = store.TakeForTimer();
  EXPECT_TRUE(t.changed);
  EXPECT_FALSE(t.popUp);
  EXPECT_EQ(t.text, "Log cleared\r\n");
}

// Rectangles are left, top, width and height. In a 400 x 300 window the buttons take the lowest
// 40: top 268 plus 22 leaves a margin of 10. Copy stands at 10 + 70 + 8 = 88 and moves to 10 when
// Clear is hidden; without buttons the text fills the window.
TEST(LogViewLayout, ButtonsByWhichAreShown) {
  struct SCase {
    SLogViewButtons buttons;
    SDlgRect edit, clear, copy, close;
  };
  const SCase cases[] = {
      {{true, true, true}, {0, 0, 400, 260}, {10, 268, 70, 22}, {88, 268, 70, 22}, {320, 268, 70, 22}},
      {{true, false, true}, {0, 0, 400, 260}, {}, {10, 268, 70, 22}, {320, 268, 70, 22}},
      {{false, false, false}, {0, 0, 400, 300}, {}, {}, {}},
  };
  for (const SCase& c : cases) {
    const SLogViewLayout l = LayoutLogView(c.buttons, 400, 300);
    EXPECT_EQ(l.edit, c.edit);
    EXPECT_EQ(l.clearVisible, c.buttons.clear);
    EXPECT_EQ(l.copyVisible, c.buttons.copy);
    EXPECT_EQ(l.closeVisible, c.buttons.close);
    // A hidden button's rectangle is not checked, so callers should go by the visible flag.
    if (c.buttons.clear) {
      EXPECT_EQ(l.clear, c.clear);
    }
    if (c.buttons.copy) { EXPECT_EQ(l.copy, c.copy); }
    if (c.buttons.close) { EXPECT_EQ(l.close, c.close); }
  }
}

TEST(LogViewCopy, NothingToCopyLeavesTheClipboard) {
  CReportCapture rep;
  int puts = 0;
  // The clipboard is reached through the callback, so not calling it is what leaves the old
  // contents in place.
  EXPECT_FALSE(CopyLogText("", [&](const std::string&) { ++puts; }));
  EXPECT_EQ(puts, 0);
  EXPECT_EQ(rep.Notes(), Msgs({"Nothing to copy"}));
  std::string copied;
  EXPECT_TRUE(CopyLogText("a report\r\n", [&](const std::string& t) { copied = t; }));
  EXPECT_EQ(copied, "a report\r\n");
}

}  // namespace
}  // namespace vorn
