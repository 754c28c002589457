// The mask editor's range panes read through the form: an edit that is no
// number (nan and inf included) stops the reading with the map utility's
// notice and shows its old value again, and a gradient pane gives the mask
// what its degrees make of the rule.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "core/settings/SettingsTree.h"
#include "dialogs/ui/MaskEditDlg.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

void Retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

class MaskRangePaneForm : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    rec.reset();
    fx.reset();
  }
  // The editor over mask, on the pane of kind.
  CMaskEditPane_dlg* Open(CMaskEditDlg& dlg, CMaskGen& mask, EMaskRangeKind kind) {
    EXPECT_TRUE(dlg.AttachMask(&mask));
    EXPECT_TRUE(dlg.SelectPane(int(kind)));
    return dynamic_cast<CMaskEditPane_dlg*>(dlg.Pane(int(kind)));
  }
  std::unique_ptr<CAppFixture> fx;
  std::unique_ptr<CReportRecorder> rec;
};

TEST_F(MaskRangePaneForm, AnEditThatIsNoNumberStopsTheReadingAndShowsItsOldValue) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"nan", false}, {"inf", false}, {"-inf", false}, {"lots", false},
               {"", false},    {"1,5", false}, {" 12 ", true},  {"+12", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CMaskGen mask;
    mask.m_AltRange.MinFlag = mask.m_AltRange.MaxFlag = true;
    mask.m_AltRange.Min = 3;
    mask.m_AltRange.Max = 500;
    CMaskEditDlg dlg;
    CMaskEditPane_dlg* pane = Open(dlg, mask, EMaskRangeKind::Altitude);
    ASSERT_NE(pane, nullptr);
    rec->Clear();
    Retype(pane->MinEdit(), c.typed);
    Retype(pane->MaxEdit(), "400");
    EXPECT_EQ(pane->ValidatePane(), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(rec->Notes().empty());
      EXPECT_EQ(pane->Values().min, 12.0f);
      EXPECT_EQ(pane->Values().max, 400.0f);
    } else {
      EXPECT_EQ(rec->Notes(), Msgs({"Please enter a number."}));
      EXPECT_EQ(pane->MinEdit()->text(), "3");
      EXPECT_EQ(pane->MinEdit()->selectedText(), "3");
      EXPECT_EQ(pane->Values().min, 3.0f);
      // The maximum comes after the refused edit: it was not read.
      EXPECT_EQ(pane->Values().max, 500.0f);
      EXPECT_EQ(pane->MaxEdit()->text(), "400");
    }
  }
}

// Degrees typed into the gradient pane reach the mask as the pane's
// conversion makes them, the weighting as a fraction.
TEST_F(MaskRangePaneForm, AGradientPaneGivesTheMaskItsTangents) {
  CMaskGen mask;
  CMaskEditDlg dlg;
  CMaskEditPane_dlg* pane = Open(dlg, mask, EMaskRangeKind::Gradient);
  ASSERT_NE(pane, nullptr);
  pane->MinBox()->click();
  pane->MaxBox()->click();
  ASSERT_TRUE(pane->MinBox()->isChecked());
  ASSERT_TRUE(pane->MaxBox()->isChecked());
  Retype(pane->MinEdit(), "20");
  Retype(pane->MinRampEdit(), "5");
  Retype(pane->MaxEdit(), "60");
  Retype(pane->MaxRampEdit(), "10");
  Retype(pane->WeightEdit(), "40");
  ASSERT_TRUE(dlg.SelectPane(int(EMaskRangeKind::Altitude)));
  SMaskRangeValues typed;
  typed.minFlag = typed.maxFlag = true;
  typed.min = 20;
  typed.minRamp = 5;
  typed.max = 60;
  typed.maxRamp = 10;
  typed.weighting = 40;
  MaskRange want;
  PaneToMaskRange(EMaskRangeKind::Gradient, typed, want);
  const MaskRange& got = dlg.GetMask().m_GradRange;
  EXPECT_TRUE(got.MinFlag);
  EXPECT_TRUE(got.MaxFlag);
  EXPECT_EQ(got.Min, want.Min);
  EXPECT_EQ(got.MinBevel, want.MinBevel);
  EXPECT_EQ(got.Max, want.Max);
  EXPECT_EQ(got.MaxBevel, want.MaxBevel);
  EXPECT_EQ(got.Weighting, want.Weighting);
  EXPECT_TRUE(rec->Notes().empty());
}

}  // namespace
}  // namespace vorn
