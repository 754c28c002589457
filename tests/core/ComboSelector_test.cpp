// The combo selector value and its pick rows.
#include <gtest/gtest.h>

#include "core/ComboSelector.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// A row index of 0 or more is returned as the pick; a negative value plays the cancelled dialog.
int g_pick = -1;
std::vector<std::string> g_rows;
// Starts at -2 to differ from -1, which GetRows gives when no row matches the selection.
int g_chosen = -2;
// The GUI's pick dialog, answering g_pick.
class CPickDialog : public CHeadlessUi {
 public:
  bool ChooseComboRow(const std::string&, const std::vector<std::string>& rows, int chosen, int& picked) override {
    g_rows = rows;
    g_chosen = chosen;
    picked = g_pick;
    return g_pick >= 0;
  }
};

TEST(ComboSelector, Rows) {
  CComboSelector c;
  EXPECT_EQ(c.Title, "Select option");
  std::vector<std::string> rows;
  int chosen = 0;
  // Empty fields between or after the bars give no row, so four fields make two rows.
  c.Options = "a||b|";
  c.GetRows(rows, chosen);
  EXPECT_EQ(rows, (std::vector<std::string>{"a", "b"}));
  c.Options = "a|b";
  // The match is case-sensitive: "B" does not find "b".
  c.Selection = "B";
  c.GetRows(rows, chosen);
  EXPECT_EQ(chosen, -1);
  c.Selection = "b";
  c.GetRows(rows, chosen);
  EXPECT_EQ(chosen, 1);
}

TEST(ComboSelector, EditUI) {
  CComboSelector c;
  c.Options = "a|b";
  c.Selection = "a";
  EXPECT_FALSE(c.EditUI());  // no dialog installed
  CPickDialog dialog;
  SetHostUi(&dialog);
  g_pick = 1;
  EXPECT_TRUE(c.EditUI());
  EXPECT_EQ(c.Selection, "b");
  // The dialog was offered row 0, the selection "a" as it stood before the pick replaced it.
  EXPECT_EQ(g_chosen, 0);
  g_pick = -1;
  // Cancelling returns false and keeps the earlier pick.
  EXPECT_FALSE(c.EditUI());
  EXPECT_EQ(c.Selection, "b");
  // The dialog is a local, so it must be uninstalled before it goes out of scope.
  SetHostUi(nullptr);
}

TEST(ComboSelector, SetOptionsAndCopy) {
  CReportCapture rep;
  CVarList l;
  for (const char* s : {"x", "y", "z"}) l.AddValueT(nullptr, std::string(s));
  CComboSelector c, d;
  ASSERT_TRUE(c.SetOptions(&l));
  EXPECT_EQ(c.Options, "x|y|z");
  CVarList empty;
  ASSERT_TRUE(d.SetOptions(&empty));
  EXPECT_EQ(d.Options, "");
  // The integer item is reported as a type mismatch and adds an empty field, hence the bar at the
  // end of "x|y|z|". The call as a whole still succeeds.
  l.AddValueT(nullptr, int32_t(1));
  ASSERT_TRUE(c.SetOptions(&l));
  EXPECT_EQ(c.Options, "x|y|z|");
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::GetItemValueI error:\r\n - type mismatch"}));
  // A null list fails and also clears the options set before.
  EXPECT_FALSE(c.SetOptions(nullptr));
  EXPECT_EQ(c.Options, "");
  c.Title = "T";
  EXPECT_TRUE(c.CopyTo(&d));
  EXPECT_EQ(d.Title, "T");
  EXPECT_FALSE(c.CopyTo(nullptr));
}

}  // namespace
}  // namespace vorn
