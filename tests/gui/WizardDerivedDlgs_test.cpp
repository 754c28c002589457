// The derived-map panes' windows offscreen: the in-place combo, the alpha
// layer list's clicks, the sun pictures, the water table's tree, and the
// preview's row order.
#include "wizard/ui/WizardDerivedDlgs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include <QTest>

#include <set>

#include "calc/derived/AlphaMaps.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/app/ProjectAppFixture.h"
#include "wizard/PaneValue.h"
#include "wizard/ui/WizardDlgWnd.h"

namespace vorn {
namespace {

TEST(InPlaceComboTest, SelectionIsStoredUntilShownAndEndsOnce) {
  QWidget parent;
  parent.resize(200, 100);
  CInPlaceCombo combo;
  int calls = 0;
  // Starts at -2 because -1 is a real result, the one for closing without a choice.
  int seen = -2;
  // The callback reads the selection through its user pointer, so GetCurSel() must still give the
  // final choice at the moment the combo ends.
  combo.SetEndCallback(
      [&](void* user) {
        ++calls;
        seen = static_cast<CInPlaceCombo*>(user)->GetCurSel();
      },
      &combo);
  combo.EndCombo();  // not shown: nothing
  EXPECT_EQ(calls, 0);
  for (const char* item : {"1", "2", "new/end"}) combo.AddItem(item);
  // Set before the combo is shown, the index is only remembered; ShowAt then has to hand it to the
  // Qt combo box, which the currentIndex() check below confirms.
  combo.SetCurSel(1);
  EXPECT_FALSE(combo.IsShown());
  EXPECT_EQ(combo.GetCurSel(), 1);
  combo.ShowAt(&parent, 10, 10, 60, 22, 150);
  ASSERT_TRUE(combo.IsShown());
  EXPECT_EQ(combo.Combo()->currentIndex(), 1);
  combo.SetCurSel(2);
  EXPECT_EQ(combo.Combo()->currentIndex(), 2);
  // Closing the popup is what ends the edit: one callback with the index 2, and the combo is gone.
  // The EndCombo() further down must not report a second time.
  combo.Combo()->hidePopup();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(combo.IsShown());
  combo.EndCombo();
  EXPECT_EQ(calls, 1);
  // Shown again without a choice: closing reports -1.
  combo.SetCurSel(-1);
  combo.ShowAt(&parent, 10, 40, 60, 22, 150);
  combo.Combo()->hidePopup();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, -1);
}

TEST(SunPictureTest, PicturesDrawTheSunWhereThePaneSays) {
  CWizardPane_LightMap pane;
  // The direction picture takes the left 60 by 60 pixels and the elevation picture starts at x =
  // 70, so both fit the 140 by 60 image and the pixels at 1,1 and 71,1 test one background each.
  pane.SetBoxes({0, 0, 60, 60}, {70, 0, 130, 60});
  pane.SetColour(CWizardPane_LightMap::ELight::Amb, {50, 120, 200});
  pane.SetColour(CWizardPane_LightMap::ELight::Sun, {250, 200, 20});
  // The expected pen equals the ambient colour less 100 a channel, not below 0: 50, 120, 200 give
  // 0, 20, 100.
  const QRgb amb = qRgb(50, 120, 200), pen = qRgb(0, 20, 100), sun = qRgb(250, 200, 20);
  // An elevation of 30 runs the arc branch below, and 90 the right-angle branch.
  const struct {
    float azim, elev;
  } cases[] = {{0, 30}, {90, 90}};
  for (const auto& c : cases) {
    // Both values are set before the drawings are asked for, since the drawings are made from the
    // pane's state.
    SetPaneValue(pane, "Azim", c.azim);
    SetPaneValue(pane, "Elev", c.elev);
    QImage image(140, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const SSunDrawing dir = pane.DirectionPicture();
    const SSunDrawing elev = pane.ElevationPicture();
    PaintSunDrawing(painter, elev);
    PaintSunDrawing(painter, dir);
    painter.end();
    EXPECT_EQ(image.pixel(1, 1), amb);
    EXPECT_EQ(image.pixel(71, 1), amb);
    EXPECT_EQ(image.pixel(dir.disc.x, dir.disc.y), sun) << c.azim;
    EXPECT_EQ(image.pixel(elev.disc.x, elev.disc.y), sun) << c.elev;
    // The arrow's shaft from the centre away from the sun.
    const SSunPoint tail = SunRotate(0, 15, c.azim);
    // 30,30 is the middle of the direction box, and the rotated tail is an offset from it.
    EXPECT_EQ(image.pixel(30 + tail.x, 30 + tail.y), pen) << c.azim;
    // The ground line right of the origin, and at 90 the right-angle mark.
    EXPECT_EQ(image.pixel(pane.Origin().x + 30, pane.Origin().y), pen);
    if (c.elev == 90) {
      // Image y grows downwards, so minus is up. The two points lie on the top and the right edge
      // of a 10 pixel square standing on the origin.
      EXPECT_EQ(image.pixel(pane.Origin().x + 5, pane.Origin().y - 10), pen);
      EXPECT_EQ(image.pixel(pane.Origin().x + 10, pane.Origin().y - 5), pen);
    } else {
      // The arc of radius 10 rises from the ground line.
      int arcPixels = 0;
      // Counts pen pixels in a window 5 wide and 4 high where an arc of radius 10 starts: at 10
      // degrees it is about 9.8 right and 1.7 up. Any hit will do, so rounding does not matter,
      // and the ground line's own row is excluded, as it would always match.
      for (int x = pane.Origin().x + 7; x <= pane.Origin().x + 11; ++x)
        for (int y = pane.Origin().y - 4; y <= pane.Origin().y - 1; ++y) arcPixels += image.pixel(x, y) == pen;
      EXPECT_GT(arcPixels, 0);
    }
  }
}

// With two rows, buffer row y belongs at image row 1 - y: red from 0,0 appears at 0,1 and blue
// from 1,1 at 1,0. Using opposite corners also shows that the columns are not mirrored.
TEST(PreviewImageTest, TheFirstRowIsAtTheBottom) {
  SPreviewBuffer buffer;
  buffer.Init(2, 2);
  buffer.At(0, 0) = {255, 0, 0};
  buffer.At(1, 1) = {0, 0, 255};
  const QImage image = PreviewImage(buffer);
  EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));
}

// The base class sets up first; the pane windows are then registered and the wizard animation
// setting turned off before a test opens a wizard window.
class DerivedWndTest : public ProjectAppTest {
 protected:
  void SetUp() override {
    ProjectAppTest::SetUp();
    RegisterWizardPaneWindows();
    GetSettingsTree()->SetAppValueT("Local.UI.Wizards.Animation", false);
  }
};

TEST_F(DerivedWndTest, WaterTableDoubleClickTogglesABool) {
  // Declared before wnd, so that it is destroyed after the window that was built on it.
  CWizardDlg wizard;
  wizard.m_progName = "TableWizard";
  wizard.SetFirstPane(kPaneWaterTable);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  // The native handle is taken as a QWidget first, and the dynamic_cast then checks which pane
  // window it really is; null means that another window was made.
  auto* dlg = dynamic_cast<CWizardPaneDlg_WaterTable*>(static_cast<QWidget*>(wizard.GetPane(0)->GetPaneWnd()->GetNativeWnd()));
  ASSERT_NE(dlg, nullptr);
  // Rows are addressed by position, so the startsWith() check below makes sure that row 1 is still
  // the expected one.
  QTreeWidgetItem* item = dlg->Tree()->topLevelItem(1);
  ASSERT_NE(item, nullptr);
  const QString before = item->text(0);
  EXPECT_TRUE(before.startsWith("ClearWtableBeforeCalc = "));
  // Emitting the signal runs the connected handler at once, without mouse events or their timing.
  emit dlg->Tree()->itemDoubleClicked(item, 0);
  EXPECT_NE(item->text(0), before);
  auto* pane = dynamic_cast<CWizardPane_WaterTable*>(wizard.GetPane(0));
  // The changed text shows only that the row was refreshed; this shows that the value reached the
  // pane. With false as the fallback, a missing value fails.
  EXPECT_TRUE(pane->Params().ValueOr<bool>("ClearWtableBeforeCalc", false));
  // A list's row does nothing.
  QTreeWidgetItem* list = dlg->Tree()->topLevelItem(2);
  const QString listText = list->text(0);
  emit dlg->Tree()->itemDoubleClicked(list, 0);
  EXPECT_EQ(list->text(0), listText);
  EXPECT_EQ(list->childCount(), 5);
  wizard.Abandon();
}

TEST_F(DerivedWndTest, SecondClickOnTheAlphaIdCellOpensTheCombo) {
  {
    // The inner block holds the group lock just while the lists and the map are filled, and
    // releases it before the wizard window opens.
    CMapGroup* group = GetMapGroup();
    std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
    CVarList* vars = group->GetGroupVarList();
    CVarList *types = nullptr, *mtls = nullptr, *alphas = nullptr, *layer = nullptr;
    vars->GetOrCreateDataEx(VarID_varlist, "Alpha.TypeList", &types);
    vars->GetOrCreateDataEx(VarID_varlist, "Alpha.MtlList", &mtls);
    vars->GetOrCreateDataEx(VarID_varlist, "Alpha.AlphaList", &alphas);
    for (int i = 0; i < 2; ++i) {
      const std::string name = i ? "Rock" : "Grass";
      alphas->CreateData(VarID_varlist, "", &layer);
      layer->Create(VarID_void, name.c_str());
      CVarList* mtl = nullptr;
      mtls->CreateData(VarID_varlist, name.c_str(), &mtl);
      mtl->SetValueA<float>("Coverage", 0.5f);
      mtl->SetValueA<int32_t>("AlphaID", i);
      CVarList* type = nullptr;
      // The types are named "256" for Grass and "512" for Rock, while MtlIndex and AlphaID are 0
      // and 1.
      types->CreateData(VarID_varlist, std::to_string(256 * (i + 1)).c_str(), &type);
      type->SetValueA<std::string>("MtlName", name);
      type->SetValueA<int32_t>("MtlIndex", i);
    }
    CMapWrap* mini = nullptr;
    vars->GetOrCreateDataEx(VarID_map, "Alpha.MiniAM", &mini);
    mini->InitMap(8, 8, MAPTYPE_AM, 1.f, false);
  }
  CWizardDlg wizard;
  wizard.m_progName = "AlphaWizard";
  wizard.SetFirstPane(kPaneAlpha1);
  // A second pane gives Next somewhere to go, which IsNextEnabled() checks below.
  wizard.AddPane(kPaneAlpha2);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  auto* dlg = dynamic_cast<CWizardPaneDlg_TX_Alpha*>(static_cast<QWidget*>(wizard.GetPane(0)->GetPaneWnd()->GetNativeWnd()));
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
  EXPECT_TRUE(wizard.IsNextEnabled());
  EXPECT_EQ(dlg->SelectedRow(), 0);
  dlg->grab();  // painted: the preview asked for during the transition
  ASSERT_FALSE(dlg->Preview().isNull());
  {
    // Scaled into the black area and centred: its middle shows a colour of
    // the preview.
    QImage shot(dlg->size(), QImage::Format_RGB32);
    // White beforehand, so that the pixel just outside the area can prove that nothing was painted
    // there.
    shot.fill(Qt::white);
    QPainter p(&shot);
    dlg->PaintBuffer(p);
    p.end();
    const QRect area = dlg->PreviewArea();
    ASSERT_FALSE(area.isEmpty());
    // The scaling makes it hard to say which preview pixel lands in the middle, so any colour of
    // the preview is accepted there; black background or a blended colour would fail unless the
    // preview contains it.
    std::set<QRgb> colours;
    const QImage preview = dlg->Preview().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < preview.height(); ++y)
      for (int x = 0; x < preview.width(); ++x) colours.insert(preview.pixel(x, y));
    EXPECT_TRUE(colours.count(shot.pixel(area.center()))) << std::hex << shot.pixel(area.center());
    EXPECT_EQ(shot.pixel(area.topLeft() - QPoint(1, 1)), qRgb(255, 255, 255)) << "nothing outside the area";
  }
  QTreeWidgetItem* rock = dlg->List()->topLevelItem(1);
  const QRect row = dlg->List()->visualItemRect(rock);
  // Column 2 holds the alpha id, and 5 pixels in is inside the cell. Both coordinates are the
  // viewport's, which is why the clicks go to viewport() and not to the list.
  const QPoint cell(dlg->List()->columnViewportPosition(2) + 5, row.center().y());
  // The first click only selects the row; the combo opens on a click in the row already selected.
  QTest::mouseClick(dlg->List()->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(dlg->SelectedRow(), 1);
  EXPECT_FALSE(dlg->Combo().IsShown());
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // two clicks, not a double click
  QTest::mouseClick(dlg->List()->viewport(), Qt::LeftButton, {}, cell);
  ASSERT_TRUE(dlg->Combo().IsShown());
  // The choices are the two layers, and index 1 is Rock's AlphaID from the set-up.
  EXPECT_EQ(dlg->Combo().Combo()->count(), 2);
  EXPECT_EQ(dlg->Combo().Combo()->currentIndex(), 1);
  // Choosing layer 1 moves Rock there; its old layer goes.
  dlg->Combo().SetCurSel(0);
  dlg->Combo().Combo()->hidePopup();
  // Lets posted events run, so that a list refresh put off until after the popup closes is done
  // before the text is read.
  QApplication::processEvents();
  // Cells count from 1: index 0 in the combo is shown as "1".
  EXPECT_EQ(dlg->List()->topLevelItem(1)->text(2), "1");
  wizard.Abandon();
}

// The windows bind their checks by preset key: a value pushed into the
// window comes back on the pull, so that no key names a missing row.
template <class P>
void ExpectChecksBound(int type, std::initializer_list<const char*> keys) {
  CWizardDlg wizard;
  wizard.m_progName = "BindWizard";
  wizard.SetFirstPane(type);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  auto* pane = dynamic_cast<P*>(wizard.GetPane(0));
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->GetPaneWnd(), nullptr);
  for (const char* key : keys) {
    // UpdateData(false) pushes the pane's values into the window and UpdateData(true) pulls them
    // back. With was = false: true is pushed, the pane is set back to false, and the pull must
    // bring true again. A key without a check leaves the pane at false and fails. The pane keeps
    // the flipped value afterwards.
    const bool was = PaneValue<bool>(*pane, key);
    SetPaneValue(*pane, key, !was);
    pane->UpdateData(false);
    SetPaneValue(*pane, key, was);
    pane->UpdateData(true);
    EXPECT_EQ(PaneValue<bool>(*pane, key), !was) << P::kClassName << " " << key;
  }
  wizard.Abandon();
}

// The template argument and the pane constant must name the same pane, or the cast in
// ExpectChecksBound gives null and its assertion fails.
TEST_F(DerivedWndTest, EveryCheckBoundByKeyComesBackOnThePull) {
  ExpectChecksBound<CWizardPane_Normals>(kPaneNormals, {"BumpMapping", "TangentFlag"});
  ExpectChecksBound<CWizardPane_LightMap2>(kPaneLightMap2,
                                           {"ShadowFlag", "RecalcShadowFlag", "SpecularFlag", "BumpMapping", "UseWM"});
  ExpectChecksBound<CWizardPane_LM_Water>(kPaneLMWater, {"DoFresnel"});
  ExpectChecksBound<CWizardPane_Texture>(kPaneTexture, {"UseLM", "UseTX", "UseStrata"});
  ExpectChecksBound<CWizardPane_WaterFlood>(kPaneWaterFlood, {"ClearFlag", "WplaneFlag", "WtableFlag"});
  ExpectChecksBound<CWizardPane_TX_Alpha2>(kPaneAlpha2, {"MosaicFlag", "ExportFlag", "HiResFlag"});
}

// A preset's ratio and radius reach the texture window's checks before it
// shows them: a pull right after the load keeps the preset's values.
TEST_F(DerivedWndTest, ALoadedTexturePresetShowsItsChecks) {
  CWizardDlg wizard;
  wizard.m_progName = "TextureWizard";
  wizard.SetFirstPane(kPaneTexture);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  auto* pane = dynamic_cast<CWizardPane_Texture*>(wizard.GetPane(0));
  ASSERT_NE(pane, nullptr);
  auto* dlg = dynamic_cast<CWizardPaneDlg_Texture*>(static_cast<QWidget*>(pane->GetPaneWnd()->GetNativeWnd()));
  ASSERT_NE(dlg, nullptr);
  // Both checks start opposite to what the preset asks for, so their later states can only come
  // from loading it.
  ASSERT_FALSE(dlg->Box()->HiResCheck()->isChecked());
  ASSERT_TRUE(dlg->AACheck()->isChecked());
  CVarList* presets = nullptr;
  ASSERT_TRUE(pane->GetPresetList(&presets));
  CVar* var = nullptr;
  ASSERT_TRUE(presets->GetOrCreateEx(VarID_varlist, "Fine", &var));
  CVarList* fine = var->As<CVarList>();
  // A ratio of 4 must tick the high-resolution check, and a radius of 0 must clear the AA check.
  fine->SetValueA<int32_t>("TX_in_HF", 4);
  fine->SetValueA<int32_t>("MaxRadAA", 0);
  ASSERT_TRUE(pane->LoadPreset("Fine"));
  EXPECT_TRUE(dlg->Box()->HiResCheck()->isChecked());
  EXPECT_FALSE(dlg->AACheck()->isChecked());
  // The pull overwrites the pane with what the window shows. Had the checks kept their old states,
  // the ratio of 4 would be lost and AA would be on again.
  pane->UpdateData(true);
  EXPECT_EQ(pane->ResTile().EffectiveRatio(), 4);
  EXPECT_FALSE(pane->AACheck());
  // Takes the preset out of the list again, so that it does not outlive this test's use of it.
  pane->DeletePreset("Fine");
  wizard.Abandon();
}

}  // namespace
}  // namespace vorn
