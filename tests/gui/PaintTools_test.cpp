// The view's brush windows, the design-map pixel editor and the scheme
// dialog, offscreen: the entries and their colours, the dabs on an 8-bit
// map, closing, the wheel, and the dialogs' layouts and answers.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <optional>
#include <string>

#include "app/commands/CmdUI.h"
#include "app/commands/CommandRouter.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/SmallControls.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportCapture.h"
#include "view/ui/DesignMapDialogs.h"
#include "view/ui/PaintTools_dlg.h"
#include "view/ui/VornViewWnd.h"

namespace vorn {
namespace {

// Each test works on one shared setup: a running application, its project group and a view window
// with the 16 by 16 byte map "B8" active. Tool(mode) hands out a brush window of that view with
// its core attached to the group and the view, so typed text, the view's radius and mode, and dabs
// on the map all meet there. The tests type into entries, send commands or call the core, then
// read the result back from the view, the settings tree or the map's pixels. The dialog tests put
// their own dialogs on a local pixel or on the same view.
class PaintToolsTest : public ::testing::Test {
 protected:
  // The steps build on one another: group and map are fetched only after InitInstance, and "B8"
  // has its size, type and ready flag before the view activates it. If an assertion fails here,
  // GoogleTest skips the test body but still calls TearDown, which copes with pointers that were
  // never filled.
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_TRUE(group->InitGroup());
    wnd = std::make_unique<CVornViewWnd>();
    // This starter returns true without starting anything, so work the view hands to it never runs
    // during a test.
    wnd->View()->SetJobStarter([] { return true; });
    wnd->View()->Tabs().enabled = false;
    wnd->resize(200, 200);
    ASSERT_TRUE(GetOrCreateMap("B8", &map));
    ASSERT_TRUE(map->InitMap(kW, kH, MAPTYPE_BYTE, 10.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    ASSERT_TRUE(wnd->View()->ActivateMap("B8", true));
  }
  // The window goes before the application whose group and map it shows. Both of those are
  // borrowed pointers and are not deleted here.
  void TearDown() override {
    wnd.reset();
    fx.reset();
  }
  // The window stays with wnd and callers only borrow it. A later call with the same mode reaches
  // the same window with its state kept, which is why a test that leaves one open has to hide it.
  CPaintToolWnd* Tool(int mode) {
    CPaintToolWnd* tool = wnd->PaintTools(mode);
    tool->Core().Attach(group, wnd->View().get());
    return tool;
  }
  // The whole text is replaced at once, so an entry is judged on its final string. Typed key by
  // key, 300 would pass through 30, which fits a byte, and would become the last valid value.
  static void Type(CReadOnlyEdit* edit, const char* text) { edit->setPlainText(text); }
  // Counts the pixels that differ from zero, so a test must paint with a non-zero value on a
  // cleared map for the number to be the footprint.
  int Painted() const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t v = 0;
        map->GetPixel(x, y, &v);
        n += v != 0;
      }
    return n;
  }

  static constexpr int kW = 16, kH = 16;
  std::unique_ptr<CAppFixture> fx;
  CMapGroup* group = nullptr;
  CMapWrap* map = nullptr;
  std::unique_ptr<CVornViewWnd> wnd;
};

TEST_F(PaintToolsTest, FootprintsOfTheByteBrush) {
  CPaintToolWnd* tool = Tool(7);
  tool->ShowTool();
  tool->Core().value[0] = 9;
  CVornView& view = *wnd->View();
  struct SCase {
    int radius, x, y, count;
  } cases[] = {{1, 8, 8, 1}, {2, 8, 8, 5}, {3, 8, 8, 13}, {3, 0, 0, 6}};
  // The counts fit a disc of the pixels at most radius - 1 away from the centre. Radius 2 gives
  // the centre and its 4 neighbours, 5 in all; radius 3 reaches 2 pixels out and gives 13. At the
  // corner (0, 0) just the quarter with x and y not negative lies on the map: 3 pixels along the
  // top row, 2 more down the side and (1, 1), which makes 6.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.radius);
    // Dabs add up on the map, so it is cleared for each case. Without this the corner case would
    // count 13 + 6 = 19.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t zero = 0;
        map->SetPixel(x, y, &zero);
      }
    view.SetBrushRadius(c.radius);
    ASSERT_TRUE(tool->Core().PaintAtPixel(c.x, c.y));
    EXPECT_EQ(Painted(), c.count);
  }
}

TEST_F(PaintToolsTest, RadiusEntries) {
  CPaintToolWnd* tool = Tool(7);
  tool->ShowTool();
  CSettingsTree* tree = GetSettingsTree();
  const char* key = "Local.UI.Dialogs.ByteMapBrush.LastUsedSize";
  Type(tool->RadiusEdit(), "4");
  EXPECT_EQ(wnd->View()->GetBrushRadius(), 4);
  EXPECT_EQ(CPaintToolWnd::Background(tool->RadiusEdit()), kEntryValid);
  // A radius below 1 puts the view at 1 and marks the entry, but the remembered size must stay at
  // the 4 typed before, so that a slip is not kept as the last used size.
  for (const char* text : {"0", "-3"}) {
    Type(tool->RadiusEdit(), text);
    EXPECT_EQ(wnd->View()->GetBrushRadius(), 1) << text;
    EXPECT_EQ(CPaintToolWnd::Background(tool->RadiusEdit()), kEntryInvalid) << text;
    int32_t stored = 0;
    ASSERT_TRUE(tree->GetAppValueT(key, stored));
    EXPECT_EQ(stored, 4) << "the setting untouched";
  }
}

TEST_F(PaintToolsTest, AnInvalidByteValueIsNeverPainted) {
  // The cast is not checked at run time, so the mode and the class have to agree: 7 is the byte
  // brush here, as 9 is the RGBA brush below.
  auto* tool = static_cast<CPaintTools_BYTE_dlg*>(Tool(7));
  tool->ShowTool();
  Type(tool->ValueEdit(), "77");
  EXPECT_EQ(CPaintToolWnd::Background(tool->ValueEdit()), kEntryValid);
  // Cut down to a byte, 300 would become 300 - 256 = 44. The core has to keep 77 instead, which
  // the pixel read back below shows.
  Type(tool->ValueEdit(), "300");
  EXPECT_EQ(CPaintToolWnd::Background(tool->ValueEdit()), kEntryInvalid);
  // At radius 1 the dab is the single pixel (3, 3).
  wnd->View()->SetBrushRadius(1);
  ASSERT_TRUE(tool->Core().PaintAtPixel(3, 3));
  uint8_t v = 0;
  map->GetPixel(3, 3, &v);
  EXPECT_EQ(v, 77) << "the last valid value, not 300's low byte";
}

TEST_F(PaintToolsTest, RgbaChannelsInHexadecimal) {
  auto* tool = static_cast<CPaintTools_RGBA_dlg*>(Tool(9));
  tool->ShowTool();
  // The box is ticked before anything is typed, as "FF" and "0a" are numbers in hexadecimal only.
  tool->HexCheck()->setChecked(true);
  struct SCase {
    const char* text;
    // "1FF" is 511 and too large for a channel, and "G" is no hexadecimal digit. The valid "0a"
    // stands last on purpose, since the checks after the loop read the value it leaves behind; it
    // also shows that lower case is accepted.
    bool valid;
  } cases[] = {{"FF", true}, {"1FF", false}, {"G", false}, {"0a", true}};
  for (const SCase& c : cases) {
    Type(tool->Channel(0), c.text);
    EXPECT_EQ(CPaintToolWnd::Background(tool->Channel(0)), c.valid ? kEntryValid : kEntryInvalid) << c.text;
  }
  EXPECT_EQ(tool->Core().value[0], 0x0A);
  // The flag and value are stored; the decimal display follows the flag.
  tool->HexCheck()->setChecked(false);
  EXPECT_EQ(tool->Channel(0)->toPlainText(), "10");
  uint32_t stored = 0;
  ASSERT_TRUE(GetSettingsTree()->GetAppValueT("Local.UI.Dialogs.RgbaMapBrush.LastVal", stored));
  // Channel 0 sits in the lowest byte of the stored number, so the mask leaves the other channels
  // out of the comparison.
  EXPECT_EQ(stored & 0xFF, 0x0Au);
}

TEST_F(PaintToolsTest, ClosingReturnsTheViewToModeZero) {
  for (int mode : {4, 7, 8, 9}) {
    CPaintToolWnd* tool = Tool(mode);
    tool->ShowTool();
    // The mode is set after the window is shown, so both are on when reject() closes it, and the
    // checks can show that closing clears the two together.
    wnd->View()->SetMouseMode(mode);
    tool->reject();
    EXPECT_FALSE(tool->IsShownFlag()) << mode;
    EXPECT_EQ(wnd->View()->GetMouseMode(), 0) << mode;
  }
}

// Zoom, ruler and selection leave an open brush window open; every other
// mode, information and pan included, closes it.
TEST_F(PaintToolsTest, OnlyZoomRulerAndSelectionLeaveTheBrushWindowOpen) {
  const struct {
    int mode;
    bool keeps;
  } kCases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {8, false}, {10, false}};
  for (const auto& c : kCases) {
    CPaintToolWnd* tool = Tool(7);
    tool->ShowTool();
    wnd->View()->SetMouseMode(7);
    ASSERT_TRUE(tool->IsShownFlag()) << c.mode;
    wnd->View()->SetMouseMode(c.mode);
    EXPECT_EQ(tool->IsShownFlag(), c.keeps) << c.mode;
    // Modes 1 to 3 leave the window open. It is hidden here so that the next pass starts from a
    // closed one.
    if (tool->IsShownFlag()) tool->HideTool();
  }
}

TEST_F(PaintToolsTest, TheBrushCommandOpensAndClosesItsWindow) {
  CVornView& view = *wnd->View();
  ASSERT_EQ(view.GetDisplayMode(), 1000);
  wnd->OnBrushCommand(284);
  EXPECT_TRUE(wnd->PaintTools(7)->IsShownFlag());
  EXPECT_EQ(view.GetMouseMode(), 7);
  // The RGB brush does nothing on an 8-bit map.
  wnd->OnBrushCommand(287);
  EXPECT_FALSE(wnd->PaintTools(8)->IsShownFlag());
  EXPECT_EQ(view.GetMouseMode(), 7);
  // The same command works as a switch: given again while its window is open, it closes the window
  // and takes the view back to mode 0.
  wnd->OnBrushCommand(284);
  EXPECT_FALSE(wnd->PaintTools(7)->IsShownFlag());
  EXPECT_EQ(view.GetMouseMode(), 0);
}

TEST_F(PaintToolsTest, TheWheelSizesTheBrush) {
  CVornView& view = *wnd->View();
  // The command opens the brush window and sets mode 7, so the wheel has a brush to size and an
  // entry to keep in step.
  wnd->OnBrushCommand(284);
  view.SetBrushRadius(5);
  const QPointF at(50, 50);
  // One wheel notch is 120 units. A negative turn enlarges the brush, here from 5 to 6, and a
  // positive one shrinks it. sendEvent returns after the event is handled, so the radius can be
  // read at once.
  QWheelEvent towards(at, wnd->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
  QApplication::sendEvent(wnd.get(), &towards);
  EXPECT_EQ(view.GetBrushRadius(), 6);
  EXPECT_EQ(static_cast<CPaintTools_BYTE_dlg*>(wnd->PaintTools(7))->RadiusEdit()->toPlainText(), "6");
  // At 1 the brush is as small as it gets, so a further notch down has to leave it there.
  view.SetBrushRadius(1);
  QWheelEvent away(at, wnd->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
  QApplication::sendEvent(wnd.get(), &away);
  EXPECT_EQ(view.GetBrushRadius(), 1);
}

TEST_F(PaintToolsTest, PixelEditorClampsAndStores) {
  if (GetResourceLibrary()->GetClimateCount() > 0) group->AddClimate(0);
  DMpxl p{};
  // An erosion of 200 lies beyond the slider's end at 10. The slider shows 10, and accepting
  // writes that 10 back to the pixel.
  p.Erosion = 200, p.Alt = 5;
  CEditPixel_DM_dlg dlg;
  dlg.AttachPixel(&p, group);
  EXPECT_EQ(dlg.Slider(4)->value(), 10);
  dlg.AltitudeEdit()->setText("40000");
  // Type 3 with parameter 2 is chosen first, so that the change to type 2 has an old selection to
  // drop. The parameter list must then stand at its first entry, "Small", which is saved as 0.
  dlg.SpecialType()->setCurrentIndex(3);
  dlg.SpecialParam()->setCurrentIndex(2);
  dlg.SpecialType()->setCurrentIndex(2);
  EXPECT_EQ(dlg.SpecialParam()->currentText(), "Small");
  dlg.accept();
  EXPECT_EQ(p.Erosion, 10);
  EXPECT_EQ(p.Alt, 32000);
  EXPECT_EQ(p.SpecialType, 2);
  EXPECT_EQ(p.SpecialParam, 0);
}

TEST_F(PaintToolsTest, SchemeDialogLayouts) {
  ASSERT_TRUE(wnd->View()->InitSchemeDM());
  CDisplayOptions_DM_dlg dlg;
  dlg.AttachView(wnd->View().get());
  ASSERT_TRUE(dlg.Prepare());
  EXPECT_EQ(dlg.windowTitle(), "Select scheme for design map");
  EXPECT_EQ(dlg.OptionsButton()->text(), "< Options >");
  // The dialog is never shown in this test, so isVisible() would be false in both layouts.
  // isHidden() tells whether the tree itself was hidden.
  EXPECT_TRUE(dlg.Tree()->isHidden());
  dlg.SetEditLayout(true);
  EXPECT_EQ(dlg.windowTitle(), "Edit schemes for design map");
  EXPECT_EQ(dlg.OptionsButton()->text(), "> Options <");
  EXPECT_FALSE(dlg.Tree()->isHidden());
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 7);
  EXPECT_GT(dlg.SchemeCombo()->count(), 0);
  // The log box follows the selected layer: Below sea-level has none.
  for (QTreeWidgetItemIterator it(dlg.Tree()); *it; ++it) {
    const int item = (*it)->data(0, Qt::UserRole).toInt();
    dlg.Tree()->setCurrentItem(*it);
    dlg.PrepareLogCheck();
    const SCheckState s = dlg.Model().LogCheck();
    EXPECT_EQ(dlg.LogCheck()->isEnabled(), s.active) << item;
    // Mixed is tested before checked: a layer group whose state is mixed shows the partial mark
    // whatever its checked flag says.
    EXPECT_EQ(dlg.LogCheck()->checkState(), s.mixed ? Qt::PartiallyChecked : s.checked ? Qt::Checked : Qt::Unchecked)
        << item;
    if (item == kSchBelowSea) {
      EXPECT_FALSE(dlg.LogCheck()->isEnabled());
    }
  }
  dlg.reject();
}

// The pixel editor lists the application's climates by name, the pixel's
// selected; a project without climates leaves the list empty, reported.
TEST_F(PaintToolsTest, TheClimateListOfThePixelEditor) {
  CResourceLibrary* lib = GetResourceLibrary();
  // With an empty library the later count would match without proving anything, so the test stops
  // here.
  ASSERT_GT(lib->GetClimateCount(), 0);
  DMpxl p{};
  {
    CReportCapture reports;
    CEditPixel_DM_dlg dlg;
    dlg.AttachPixel(&p, group);
    EXPECT_EQ(dlg.ClimateCombo()->count(), 0);
    EXPECT_NE(reports.AllErrors().find("CEditPixel_DM_dlg::OnInitDialog error:\r\n - No climates in group"),
              std::string::npos);
  }
  ASSERT_TRUE(group->AddClimate(0));
  CEditPixel_DM_dlg dlg;
  dlg.AttachPixel(&p, group);
  // One climate in the group is enough to fill the list, and it then holds the whole library and
  // not just the group's one.
  ASSERT_EQ(dlg.ClimateCombo()->count(), lib->GetClimateCount());
  CClimate* first = nullptr;
  ASSERT_TRUE(lib->GetClimate(0, &first));
  EXPECT_EQ(dlg.ClimateCombo()->itemText(0).toStdString(), first->m_Name);
  EXPECT_EQ(dlg.ClimateCombo()->currentIndex(), 0);
  dlg.FillClimateCombo();
  EXPECT_EQ(dlg.ClimateCombo()->count(), lib->GetClimateCount()) << "filled again, not appended";
}

// The design-map brush's command: enabled while "DM" is usable and the
// project idle, checked while its window is shown in mode 4.
TEST_F(PaintToolsTest, TheDesignMapBrushCommandsEnabling) {
  CCommandRouter router;
  RegisterViewWndCommands(router, wnd.get());
  // Asks for the command's state twice, from the handler directly and through the router by its
  // number, and expects both answers to agree. A test of the handler alone would miss a wrong
  // registration.
  auto update = [&] {
    CCmdUI direct(32840), routed(32840);
    wnd->OnUpdateToolsPaintDM(direct);
    router.Update(routed);
    EXPECT_EQ(direct.Enabled(), routed.Enabled());
    EXPECT_EQ(direct.Checked(), routed.Checked());
    return direct;
  };
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &dm));
  // Enabled() is an optional, so comparing with a set false tells a command that was disabled from
  // one whose state was never touched.
  EXPECT_EQ(update().Enabled(), std::optional<bool>(false)) << "the design map not made yet";
  ASSERT_TRUE(dm->InitMap(8, 8, MAPTYPE_DM, 10.0f, false));
  CCmdUI ui = update();
  EXPECT_EQ(ui.Enabled(), std::optional<bool>(true));
  EXPECT_EQ(ui.Checked(), std::optional<bool>(false));
  ASSERT_TRUE(dm->SetBusyFlag(true));
  EXPECT_EQ(update().Enabled(), std::optional<bool>(false));
  dm->SetBusyFlag(false);
  wnd->PaintTools(4)->Core().Attach(group, wnd->View().get());
  wnd->PaintTools(4)->ShowTool();
  // Showing the window is not enough for the check mark; the view must be in mode 4 as well.
  ASSERT_TRUE(wnd->View()->SetMouseMode(4));
  EXPECT_EQ(update().Checked(), std::optional<bool>(true));
  wnd->PaintTools(4)->HideTool();
}

}  // namespace
}  // namespace vorn
