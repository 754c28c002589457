// A pane of two rows (one bool, one float) gets its window from the base:
// a default widget per row bound by a form, with nothing written per
// field. Shown, it holds the defaults; edits reach the pane when it pulls,
// presets go through the window, and a value outside the row's limits is
// refused with its notice, the old value kept.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "gui/WizardWndFixture.h"
#include "wizard/TwoRowPane.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {
namespace {

class TwoRowPaneWnd : public WizardWndTest {
 protected:
  void SetUp() override {
    WizardWndTest::SetUp();
    RegisterTwoRowPaneType();
    RegisterWizardPaneDlg(kTwoRowPaneType, &MakeFormPaneDlg<CTwoRowPane>);
  }
  void TearDown() override {
    RegisterWizardPaneDlg(kTwoRowPaneType, nullptr);
    WizardWndTest::TearDown();
  }
};

TEST_F(TwoRowPaneWnd, TheBaseGivesABoundFormThatChecksTheRowsLimits) {
  CWizardDlg wizard;
  wizard.m_progName = "TwoRowWizard";
  wizard.SetFirstPane(kTwoRowPaneType);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  auto* pane = dynamic_cast<CTwoRowPane*>(wizard.GetPane(0));
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->GetPaneWnd(), nullptr);
  auto* window = static_cast<QWidget*>(pane->GetPaneWnd()->GetNativeWnd());
  auto* flag = window->findChild<QCheckBox*>();
  auto* level = window->findChild<QLineEdit*>();
  ASSERT_TRUE(flag && level);
  // Push: the defaults, the row's label on the check box.
  EXPECT_EQ(flag->text(), "Flag");
  EXPECT_TRUE(flag->isChecked());
  EXPECT_EQ(level->text(), "2.5");

  // Edits reach the pane when it pulls.
  QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(8, flag->height() / 2));
  level->selectAll();
  QTest::keyClicks(level, "7.5");
  pane->UpdateData(true);
  EXPECT_FALSE(pane->m_flag);
  EXPECT_EQ(pane->m_level, 7.5f);

  // Outside 0 .. 10, or no number: the notice, the old value kept.
  const struct {
    const char* text;
    const char* notice;
  } refused[] = {{"12", "Level must lie between 0 and 10."},
                 {"-1", "Level must lie between 0 and 10."},
                 {"much", "Please enter a number."}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    const size_t before = rec->Notes().size();
    level->setText(c.text);
    pane->UpdateData(true);
    EXPECT_EQ(pane->m_level, 7.5f);
    const Msgs notes = rec->Notes();
    EXPECT_EQ(Msgs(notes.begin() + before, notes.end()), Msgs{c.notice});
  }

  // Presets pass through the window: saved from it, loaded into it.
  level->setText("3");
  ASSERT_TRUE(pane->SavePreset("Mine"));
  level->setText("9");
  flag->setChecked(true);
  ASSERT_TRUE(pane->LoadPreset("Mine"));
  EXPECT_EQ(level->text(), "3");
  EXPECT_FALSE(flag->isChecked());
  EXPECT_EQ(pane->m_level, 3.f);
  pane->DeletePreset("Mine");
  wnd.reject();
}

}  // namespace
}  // namespace vorn
