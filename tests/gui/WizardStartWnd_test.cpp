// The new-terrain panes' windows offscreen: the project types' list, the
// heightfield size's controls and the calculation queue's check boxes.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "gui/WizardWndFixture.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardStartDlgs.h"

namespace vorn {
namespace {

class WizardStartWndTest : public WizardWndTest {
 protected:
  // Gives the window of the pane that is active at the moment of the call, or null if there is
  // none. After a page change it must be called again.
  static QWidget* PaneWnd(CWizardDlg& wizard) {
    CWizardPane* pane = nullptr;
    if (!wizard.GetActivePane(&pane) || !pane->GetPaneWnd()) return nullptr;
    return static_cast<QWidget*>(pane->GetPaneWnd()->GetNativeWnd());
  }
  // Finds a box by its exact label, so a changed label gives null here and fails the caller's
  // ASSERT.
  static QCheckBox* Check(QWidget* pane, const char* text) {
    for (QCheckBox* box : pane->findChildren<QCheckBox*>())
      if (box->text() == text) return box;
    return nullptr;
  }
};

TEST_F(WizardStartWndTest, TheQueuesCheckBoxesFollowAClickOnHeightfield) {
  CWizardDlg wizard;
  wizard.m_progName = "NewMapWizard";
  wizard.SetFirstPane(kPaneAlgorithms);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  // The wizard starts with five pages, so four clicks lead from index 0 to the calculation queue
  // at index 4.
  for (int i = 0; i < 4; ++i) QTest::mouseClick(wnd.NextButton(), Qt::LeftButton);
  ASSERT_EQ(wizard.GetPaneType(wizard.GetActiveIndex()), kPaneAutomation);
  QWidget* pane = PaneWnd(wizard);
  ASSERT_NE(pane, nullptr);
  QCheckBox* design = Check(pane, "Design map");
  QCheckBox* hf = Check(pane, "Heightfield");
  QCheckBox* water = Check(pane, "Water map");
  QCheckBox* normals = Check(pane, "Terrain normals");
  QCheckBox* light = Check(pane, "Light map");
  ASSERT_TRUE(design && hf && water && normals && light);
  EXPECT_TRUE(design->isChecked());
  EXPECT_FALSE(hf->isChecked());
  EXPECT_TRUE(hf->isEnabled());
  // Water map can't be ticked until Heightfield is.
  EXPECT_FALSE(water->isEnabled());
  EXPECT_LT(design->y(), hf->y());

  // The click goes 8 pixels from the left, at mid height, to land on the box itself: a check box
  // can be wider than its mark and text, and a click beyond them does nothing.
  QTest::mouseClick(hf, Qt::LeftButton, {}, QPoint(8, hf->height() / 2));
  EXPECT_TRUE(hf->isChecked());
  EXPECT_TRUE(water->isEnabled());
  EXPECT_TRUE(normals->isEnabled());
  // Ticking Heightfield frees the water map and the normals, but not the light map.
  EXPECT_FALSE(light->isEnabled());
  // The tick appends the flood pane after the queue, so the queue is no longer the last page and
  // its button changes from "OK" to "Next >>".
  QTest::mouseClick(water, Qt::LeftButton, {}, QPoint(8, water->height() / 2));
  EXPECT_EQ(wizard.GetPaneType(wizard.GetPaneCount() - 1), kPaneWaterFlood);
  EXPECT_EQ(wnd.NextButton()->text(), "Next >>");

  // Unticking Heightfield undoes what hung on it: the water map is unticked as well as disabled,
  // and its page goes.
  QTest::mouseClick(hf, Qt::LeftButton, {}, QPoint(8, hf->height() / 2));
  EXPECT_FALSE(water->isEnabled());
  EXPECT_FALSE(water->isChecked());
  EXPECT_EQ(wizard.GetPaneType(wizard.GetPaneCount() - 1), kPaneAutomation);
  EXPECT_EQ(wnd.NextButton()->text(), "OK");
  wnd.reject();
}

TEST_F(WizardStartWndTest, ThePickedProjectTypeSetsThePages) {
  CWizardDlg wizard;
  wizard.m_progName = "NewMapWizard";
  wizard.SetFirstPane(kPaneAlgorithms);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  auto* list = PaneWnd(wizard)->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 5);
  EXPECT_EQ(wizard.GetPaneCount(), 5);
  // The fifth project type cuts the wizard from five pages to two while the first page stays
  // active, hence "(1/2)".
  list->setCurrentRow(4);
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  EXPECT_EQ(wizard.GetBannerCounter(), "(1/2)");

  // The size pane: a typed width moves its slider and the world size.
  QTest::mouseClick(wnd.NextButton(), Qt::LeftButton);
  // The handle is cast to the common pane class first, then checked at run time for the size
  // pane's own class.
  auto* size = dynamic_cast<CWizardPaneDlg_HF*>(static_cast<CWizardPaneDlg*>(PaneWnd(wizard)));
  ASSERT_NE(size, nullptr);
  size->WidthEdit()->selectAll();
  QTest::keyClicks(size->WidthEdit(), "2048");
  EXPECT_EQ(size->WidthSlider()->value(), 6);
  EXPECT_EQ(size->WorldText()->text(), "World size: 20 x 5 kilometres");
  wnd.reject();
}

// Every pane type has its own window: none falls back to an empty one.
TEST_F(WizardStartWndTest, EveryPaneTypeHasItsWindow) {
  // The types are listed by hand, so a new pane type is covered only once it is added here. A
  // failure prints the type's number.
  for (int type : {kPaneOpen, kPaneImport, kPaneImportImageHF, kPaneImportDM, kPaneAlgorithms, kPaneDesign,
                   kPaneDesignParams, kPaneFractal, kPanePerlin, kPaneWaterFlood, kPaneWaterTable, kPaneLightMap,
                   kPaneLightMap2, kPaneLMWater, kPaneTexture, kPaneAlpha1, kPaneAlpha2, kPaneExport, kPaneMosaic,
                   kPaneAutomation, kPaneAM, kPaneNormals, kPaneHeightfield})
    EXPECT_NE(GetWizardPaneDlgMaker(type), nullptr) << type;
}

// The description box under the project types is "Panes.Algorithms.cyInfo"
// dialog units high.
TEST_F(WizardStartWndTest, TheDescriptionBoxTakesItsSetHeight) {
  // Two heights are tried because a box of fixed height could match one of them by chance.
  for (int cyInfo : {40, 80}) {
    SCOPED_TRACE(cyInfo);
    CWizardDlg wizard;
    wizard.m_progName = "NewMapWizard";
    // The setting goes in before the pane and its window are made. It is in dialog units, so the
    // check converts it to pixels with DluY for that window.
    ASSERT_TRUE(wizard.SetWndSettingDPI("Panes.Algorithms.cyInfo", VarID_int, &cyInfo, true));
    wizard.SetFirstPane(kPaneAlgorithms);
    CWizardDlgWnd wnd(wizard, nullptr);
    wnd.show();
    auto* dlg = dynamic_cast<CWizardPaneDlg_Algorithms*>(static_cast<CWizardPaneDlg*>(PaneWnd(wizard)));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Info()->height(), DluY(dlg, cyInfo));
    wnd.reject();
  }
}

}  // namespace
}  // namespace vorn
