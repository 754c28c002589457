// The rules of the shared small dialogs, without a window.
#include "dialogs/SmallDialogRules.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Var.h"
#include "core/VarList.h"

namespace vorn {
namespace {

// Each refused row gets one correction. Swapped ends are exchanged (5, 2 becomes 2, 5), a negative
// value becomes 0, and a value beyond the limit becomes limit - 1 (1000 on 512 gives 511). The row
// with x1 1 and x2 -1 fixes the order of the checks: the sign of x2 is tested before x1 > x2, or
// the notice would be the other one.
TEST(MapCoordsRules, FirstFailingCheckCorrectsAndExplains) {
  const struct {
    // The braces give x1, y1, x2, y2 and then the two map limits, while the expected columns run
    // x1, x2, y1, y2: {10, 20, 30, 40} is expected as 10, 30, 20, 40.
    SMapCoords in;
    const char* notice;  // empty: the rectangle is accepted
    int x1, x2, y1, y2;
  } cases[] = {
      {{5, 0, 2, 0, 0, 0}, "Input error: x1 exceeds x2.", 2, 5, 0, 0},
      {{-3, 0, 4, 0, 0, 0}, "Input error: x1 is smaller than 0.", 0, 4, 0, 0},
      {{1, 0, -1, 0, 0, 0}, "Input error: x2 is smaller than 0.", 1, 0, 0, 0},
      {{0, -2, 0, 3, 0, 0}, "Input error: y1 is smaller than 0.", 0, 0, 0, 3},
      {{0, 0, 0, -1, 0, 0}, "Input error: y2 is smaller than 0.", 0, 0, 0, 0},
      {{0, 9, 0, 4, 0, 0}, "Input error: y1 exceeds y2.", 0, 0, 4, 9},
      {{1000, 0, 1200, 0, 512, 512}, "Input error: x1 exceeds map size.", 511, 1200, 0, 0},
      {{0, 0, 512, 0, 512, 512}, "Input error: x2 exceeds map size.", 0, 511, 0, 0},
      {{0, 600, 0, 700, 512, 512}, "Input error: y1 exceeds map size.", 0, 0, 511, 700},
      {{0, 0, 0, 512, 512, 512}, "Input error: y2 exceeds map size.", 0, 0, 0, 511},
      {{1000, 0, 1200, 0, 0, 0}, "", 1000, 1200, 0, 0},  // limits 0 and 0: no size check
      {{10, 20, 30, 40, 512, 512}, "", 10, 30, 20, 40},
  };
  for (const auto& c : cases) {
    SMapCoords v = c.in;
    // Starts non-empty so that the accepted rows prove the notice is cleared, not just left alone.
    std::string notice = "stale";
    EXPECT_EQ(CheckMapCoords(v, notice), std::string(c.notice).empty()) << c.notice;
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(v.x1, c.x1) << c.notice;
    EXPECT_EQ(v.x2, c.x2) << c.notice;
    EXPECT_EQ(v.y1, c.y1) << c.notice;
    EXPECT_EQ(v.y2, c.y2) << c.notice;
  }
}

// One correction per OK: x1 1000 on a 512 map becomes 511, the next press
// corrects x2, the third is accepted.
TEST(MapCoordsRules, EachPressCorrectsOneThing) {
  SMapCoords v{1000, 0, 1200, 0, 512, 512};
  std::string notice;
  EXPECT_FALSE(CheckMapCoords(v, notice));
  EXPECT_EQ(notice, "Input error: x1 exceeds map size.");
  EXPECT_EQ(v.x1, 511);
  EXPECT_EQ(v.x2, 1200);
  EXPECT_FALSE(CheckMapCoords(v, notice));
  EXPECT_EQ(notice, "Input error: x2 exceeds map size.");
  // Both ends are now 511. Equal ends pass, because only x1 > x2 counts as exceeding.
  EXPECT_TRUE(CheckMapCoords(v, notice));
  EXPECT_EQ(v.x1, 511);
  EXPECT_EQ(v.x2, 511);
}

// Items as the dialog's callers build them: an unnamed list of "hText" or a
// handle, then "SelFlag".
class SelectVarItems : public ::testing::Test {
 protected:
  // A handle item when text is null, else a string item.
  CVar* AddItem(CVar* target, const char* text, bool sel) {
    CVar* item = nullptr;
    // EXPECT, since the ASSERT macros return without a value and this helper has to return the
    // item.
    EXPECT_TRUE(items.CreateUnchecked(VarID_varlist, "", &item));
    CVarList* l = item->As<CVarList>();
    if (!text) {
      // AddValue takes the address of the value, so a handle goes in as the address of the
      // pointer. A null target gives an item whose handle is null.
      l->AddValue(VarID_hvar, "hVar", &target);
    } else {
      const std::string s = text;
      l->AddValue(VarID_string, "hText", &s);
    }
    l->AddValue(VarID_bool, "SelFlag", &sel);
    return item;
  }
  CVarList items;
};

TEST_F(SelectVarItems, TextsFromStringsAndHandles) {
  CVar named, unnamed;
  int five = 5;
  named.Create(VarID_int, "n", &five);
  unnamed.Create(VarID_int, "", &five);
  // An unnamed target shows its type even with showTypes off, as the row would otherwise have no
  // text.
  const struct {
    CVar* target;
    const char* text;
    bool showValues, showTypes;
    const char* expect;
  } cases[] = {
      {nullptr, "Heightfield", false, false, "Heightfield"},
      {&named, nullptr, true, false, "n = 5"},
      {&unnamed, nullptr, false, false, "[int]"},
      {&named, nullptr, false, true, "n [int]"},
      {&named, nullptr, false, false, "n"},
  };
  for (const auto& c : cases) {
    CVar* item = AddItem(c.target, c.text, true);
    std::string text;
    // The opposite of the item's SelFlag, so a true afterwards can only come from the item.
    bool sel = false;
    EXPECT_TRUE(SelectVarItemText(item, c.showValues, c.showTypes, text, sel)) << c.expect;
    EXPECT_EQ(text, c.expect);
    EXPECT_TRUE(sel);
  }
}

TEST_F(SelectVarItems, AnItemThatIsNotAListEndsTheFilling) {
  CVar notList;
  int one = 1;
  notList.Create(VarID_int, "x", &one);
  std::string text;
  bool sel = false;
  EXPECT_FALSE(SelectVarItemText(&notList, false, false, text, sel));
  EXPECT_FALSE(SelectVarItemText(nullptr, false, false, text, sel));
  // This one is a proper list, but neither text nor target is given, so its handle is null. It is
  // refused like the two items above.
  CVar* nullHandle = AddItem(nullptr, nullptr, false);
  EXPECT_FALSE(SelectVarItemText(nullHandle, false, false, text, sel));
}

// The buttons hang on the right edge: 400 - 10 - 75 = 315, and Cancel is at 10 + 22 + 8 = 40. The
// text takes the rest, 315 - 8 - 10 = 297 wide. A visible note costs a multi-line text one line
// and one gap: 180 - 20 - 8 = 152.
TEST(SmallDialogLayouts, TextEditRectangles) {
  const STextEditMetrics m;  // margin 10, buttons 75 x 22, spacing 8, line 20
  const struct {
    bool multi, note;
    SDlgRect text;
    bool noteVisible;
  } cases[] = {
      {false, false, {10, 10, 297, 20}, false},
      {true, false, {10, 10, 297, 180}, false},
      {true, true, {10, 10, 297, 152}, true},
  };
  for (const auto& c : cases) {
    const STextEditLayout l = LayoutTextEdit(400, 200, m, c.multi, c.note);
    EXPECT_EQ(l.ok, (SDlgRect{315, 10, 75, 22}));
    EXPECT_EQ(l.cancel, (SDlgRect{315, 40, 75, 22}));
    EXPECT_EQ(l.text, c.text) << c.multi << c.note;
    EXPECT_EQ(l.noteVisible, c.noteVisible);
    // The note's rectangle is the same in all three cases, even where noteVisible is false.
    EXPECT_EQ(l.note, (SDlgRect{10, 170, 297, 20}));
  }
}

// With margin 7, buttons 50 x 18 and gap 5, a row is built from the right: Cancel at 200 - 7 - 50
// = 143, OK at 143 - 5 - 50 = 88, and the list ends 5 above the buttons. In a column OK comes
// first, Cancel is at 7 + 18 + 5 = 30, and the list gives up width instead: 143 - 5 - 7 = 131.
TEST(SmallDialogLayouts, SelectVarButtonsInARowOrAColumn) {
  const SSelectVarMetrics m{7, 18, 50, 5};
  const SSelectVarLayout row = LayoutSelectVar(200, 180, m, false);
  EXPECT_EQ(row.cancel, (SDlgRect{143, 155, 50, 18}));
  EXPECT_EQ(row.ok, (SDlgRect{88, 155, 50, 18}));
  EXPECT_EQ(row.list, (SDlgRect{7, 7, 186, 143}));
  const SSelectVarLayout col = LayoutSelectVar(200, 180, m, true);
  EXPECT_EQ(col.ok, (SDlgRect{143, 7, 50, 18}));
  EXPECT_EQ(col.cancel, (SDlgRect{143, 30, 50, 18}));
  EXPECT_EQ(col.list, (SDlgRect{7, 7, 131, 166}));
}

// The first flag wins over the other two; without it, either of them alone is enough for 6.
TEST(SmallDialogLayouts, ClrButtonFrameCodes) {
  EXPECT_EQ(ClrButtonFrameCode(false, false, false), 2);
  EXPECT_EQ(ClrButtonFrameCode(false, true, false), 6);
  EXPECT_EQ(ClrButtonFrameCode(false, false, true), 6);
  EXPECT_EQ(ClrButtonFrameCode(true, true, true), 1);
}

}  // namespace
}  // namespace vorn
