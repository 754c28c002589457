// The map view's mouse tools and overlays in the window, offscreen: the
// status panes under the mouse, the ruler, the right button, the pixel
// information, the overlays drawn over a map, the capture and the flood
// window.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/commands/CommandRouter.h"
#include "app/ui/GuiMessageBox.h"
#include "app/ui/MainFrame.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/SmallDialogs.h"
#include "gui/ModalAnswer.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "platform/MsgBox.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/app/ScriptedPrompts.h"
#include "support/maps/TestFormatProvider.h"
#include "view/ViewRampMap.h"
#include "view/ui/FloodTools_dlg.h"
#include "view/ui/VornViewWnd.h"

namespace vorn {
namespace {

class ViewToolsWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_TRUE(group->InitGroup());
    wnd = std::make_unique<CVornViewWnd>();
    wnd->View()->SetJobStarter([] { return true; });
    wnd->View()->Tabs().enabled = false;
    wnd->SetStatusSink([this](int pane, const std::string& text) { panes[pane] = text; });
    wnd->resize(200, 200);
    wnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
  }
  void TearDown() override {
    wnd.reset();
    fx.reset();
  }
  // Shows a project map and renders it here, at once.
  void Show(const char* name) {
    CVornView& view = *wnd->View();
    ASSERT_TRUE(view.ActivateMap(name, true));
    view.PrepareBuffer(true);
    view.DrawToScreenBuffer();
    view.Buffer().valid = true;
    view.Buffer().painted = true;
    view.Buffer().redrawNeeded = false;
  }
  QPoint ScreenOf(int mx, int my) {
    // The centre of map pixel (mx, my).
    CVornView& v = *wnd->View();
    return QPoint(int(v.MapToScreenX(mx + 0.5)), int(v.MapToScreenY(my + 0.5)));
  }
  // The overlays alone (all, or one), drawn over a plain picture of the
  // view's size.
  static QImage Overlays(CVornView& view, QRgb fill, void (*draw)(QPainter&, CVornView&) = DrawViewOverlays) {
    QImage image(view.ClientWidth(), view.ClientHeight(), QImage::Format_RGB32);
    image.fill(fill);
    QPainter p(&image);
    draw(p, view);
    return image;
  }
  std::string LogSince(size_t at) {
    std::string log = fx->ReadLog();
    return at < log.size() ? log.substr(at) : std::string();
  }

  std::unique_ptr<CAppFixture> fx;
  CMapGroup* group = nullptr;
  std::unique_ptr<CVornViewWnd> wnd;
  std::map<int, std::string> panes;
};

TEST_F(ViewToolsWndTest, StatusPanesAndMessagesTable) {
  ASSERT_NE(MakeRampHF("HF", 20, 20), nullptr);  // 10 m per pixel
  CMapWrap* word = nullptr;
  ASSERT_TRUE(GetOrCreateMap("W16", &word));
  ASSERT_TRUE(word->InitMap(20, 20, MAPTYPE_WORD, 1.0f, false));
  word->SetMapFlag(MAPFLAG_IsReady, true);
  const uint16_t v513 = 513;
  ASSERT_TRUE(word->SetPixel(3, 4, &v513));
  Show("HF");
  CVornView& view = *wnd->View();
  // Hovering: coordinates and altitude.
  QTest::mouseMove(wnd.get(), ScreenOf(5, 2));
  EXPECT_EQ(panes[kPaneMouseXY], "X:5 Y:2");
  EXPECT_EQ(panes[kPaneMouseValue], "Alt = 133.00m");
  // A ruler drag that does not move: the live status is one pixel's
  // diagonal; the release measures nothing, slope 90 on the heightfield.
  ASSERT_TRUE(view.SetMouseMode(2));
  EXPECT_EQ(panes[kPaneMouseMode], "Ruler mode");
  size_t at = fx->ReadLog().size();
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, ScreenOf(5, 2));
  QTest::mouseMove(wnd.get(), ScreenOf(5, 2));
  EXPECT_EQ(panes[kPaneMouseXY], "5, 2 to 5, 2");
  EXPECT_EQ(panes[kPaneMouseValue], "Distance = 14m");
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, ScreenOf(5, 2));
  std::string log = LogSince(at);
  EXPECT_NE(log.find("Distance = 0.00m"), std::string::npos) << log;
  EXPECT_NE(log.find("Average slope = 90.0 degrees"), std::string::npos) << log;
  // Downhill: metres with two decimals, negative.
  at = fx->ReadLog().size();
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, ScreenOf(5, 10));
  QTest::mouseMove(wnd.get(), ScreenOf(5, 2));
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, ScreenOf(5, 2));
  log = LogSince(at);
  EXPECT_NE(log.find("Altitude difference = -512.00m"), std::string::npos) << log;
  // The 16-bit pixel: hover value and the double click's message.
  Show("W16");
  ASSERT_TRUE(view.SetMouseMode(0));
  QTest::mouseMove(wnd.get(), ScreenOf(3, 4));
  EXPECT_EQ(panes[kPaneMouseValue], "Value = 513");
  at = fx->ReadLog().size();
  QTest::mouseDClick(wnd.get(), Qt::LeftButton, {}, ScreenOf(3, 4));
  log = LogSince(at);
  EXPECT_NE(log.find("Hex = 0x0102"), std::string::npos) << log;
  EXPECT_NE(log.find("High byte = 2"), std::string::npos);
  EXPECT_NE(log.find("Low byte = 1"), std::string::npos);
}

TEST_F(ViewToolsWndTest, RightButtonZoomsBackLeavesTheToolThenOffersTheMenu) {
  ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);
  Show("HF");
  CVornView& view = *wnd->View();
  int menus = 0;
  wnd->SetMenuRunner([&menus](QMenu*) { ++menus; });
  ASSERT_TRUE(view.SetMouseMode(1));
  view.SaveViewRect();
  view.ShowArea({0, 0, 9, 9});
  ASSERT_FALSE(view.IsBaseZoom());
  struct SStep {
    const char* what;
    bool base;
    int mode, menus;
  } steps[] = {{"zoomed in: zoom back", true, 1, 0},
               {"at base zoom in a tool: mode 0", true, 0, 0},
               {"mode 0 at base zoom: the menu", true, 0, 1}};
  for (const SStep& s : steps) {
    SCOPED_TRACE(s.what);
    QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(view.IsBaseZoom(), s.base);
    EXPECT_EQ(view.GetMouseMode(), s.mode);
    EXPECT_EQ(menus, s.menus);
  }
}

TEST_F(ViewToolsWndTest, ReleaseWithoutTheProjectMapsStillEndsTheDrag) {
  ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);  // no "DM", no "WM"
  Show("HF");
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(wnd->IsDragging());
  EXPECT_EQ(QWidget::mouseGrabber(), wnd.get());
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, QPoint(60, 60));
  EXPECT_FALSE(wnd->IsDragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// The boxes the tools open from a release, shown for real: while each is
// up no widget holds the mouse, so a click on its buttons, delivered through
// the box's own window as a user's is, answers it; the ruler's line is gone
// from the view before its box shows.
class ViewToolBoxesTest : public ViewToolsWndTest {
 protected:
  void SetUp() override {
    ViewToolsWndTest::SetUp();
    ASSERT_NE(MakeRampHF("DM", 40, 40), nullptr);
    ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);
    ASSERT_TRUE(GetOrCreateMap("WM", &wm));
    ASSERT_TRUE(wm->InitMap(40, 40, MAPTYPE_WM, 10.0f, false));
    wm->SetMapFlag(MAPFLAG_IsReady, true);
    fx->App().Log().SetInteractive(1);
    InstallGuiMessageBoxHook();
  }
  void TearDown() override {
    RemoveGuiMessageBoxHook();
    fx->App().Log().SetInteractive(0);
    ViewToolsWndTest::TearDown();
  }
  // What was seen while the next box was up.
  struct SSeen {
    bool shown = false, freeMouse = false, answered = false;
    QString text;
    QImage view;
  };
  // Answers the next box by a click on its button (or, with NoButton, by
  // closing it), after looking at the mouse and the view.
  void AnswerNextBox(SSeen& seen, QMessageBox::StandardButton which) {
    AnswerModal<QMessageBox>([this, &seen, which](QMessageBox& box) {
      seen.shown = true;
      seen.text = box.text();
      seen.freeMouse = QWidget::mouseGrabber() == nullptr;
      seen.view = wnd->grab().toImage();
      if (which == QMessageBox::NoButton) {
        box.close();
      } else {
        QAbstractButton* button = box.button(which);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, button->mapTo(&box, button->rect().center()));
        seen.answered = box.clickedButton() == button;
      }
      // A box the click did not reach must not hold the test up.
      if (box.isVisible()) box.done(QMessageBox::Cancel);
    });
  }
  CMapWrap* wm = nullptr;
};

TEST_F(ViewToolBoxesTest, TheRulersBoxAnswersAClickAndItsLineIsGone) {
  Show("HF");
  CVornView& view = *wnd->View();
  ASSERT_TRUE(view.SetMouseMode(2));
  const QImage before = wnd->grab().toImage();
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, ScreenOf(5, 5));
  QTest::mouseMove(wnd.get(), ScreenOf(30, 20));
  ASSERT_NE(wnd->grab().toImage(), before);  // the line, while dragging
  SSeen seen;
  AnswerNextBox(seen, QMessageBox::Ok);
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, ScreenOf(30, 20));
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.text.contains("Distance = ")) << seen.text.toStdString();
  EXPECT_TRUE(seen.freeMouse);
  EXPECT_TRUE(seen.answered);
  EXPECT_TRUE(seen.view == before) << "the ruler line is drawn under the box";
  EXPECT_FALSE(wnd->IsDragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(ViewToolBoxesTest, TheWaterBodysQuestionAnswersEachButton) {
  const struct {
    const char* what;
    QMessageBox::StandardButton button;
    bool deleted;
  } cases[] = {{"Cancel", QMessageBox::Cancel, false}, {"closed", QMessageBox::NoButton, false},
               {"OK", QMessageBox::Ok, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CWaterBody* body = nullptr;
    ASSERT_TRUE(mxWBL_AddWB(wm, &body));
    ASSERT_NE(body, nullptr);
    const int32_t id = body->WaterID;
    body->xCoord = 12, body->yCoord = 12;
    const WMpxl lake{uint16_t(id), 30, 0, 12.0f};
    ASSERT_TRUE(wm->SetPixel(12, 12, &lake));
    Show("WM");
    CVornView& view = *wnd->View();
    ASSERT_EQ(view.GetDisplayMode(), 500);
    ASSERT_TRUE(view.SetMouseMode(11));
    SSeen seen;
    AnswerNextBox(seen, c.button);
    QTest::mouseClick(wnd.get(), Qt::LeftButton, {}, ScreenOf(12, 12));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, QString("Delete water body #%1?").arg(id));
    EXPECT_TRUE(seen.freeMouse);
    if (c.button != QMessageBox::NoButton) {
      EXPECT_TRUE(seen.answered);
    }
    CWaterBody* found = nullptr;
    EXPECT_EQ(!(mxWBL_GetWB_by_ID(wm, id, &found) && found), c.deleted);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  }
}

// A box that opens in the middle of a drag (a brush's error, a worker's
// question) takes the mouse, and its click is the drag's release: the
// view's next move, with no button down, ends the drag with nothing
// selected.
TEST_F(ViewToolBoxesTest, ABoxInTheMiddleOfADragTakesTheMouseAndEndsIt) {
  Show("HF");
  CVornView& view = *wnd->View();
  ASSERT_TRUE(view.SetMouseMode(3));
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, ScreenOf(2, 2));
  ASSERT_EQ(QWidget::mouseGrabber(), wnd.get());
  SSeen seen;
  AnswerNextBox(seen, QMessageBox::Ok);
  EXPECT_EQ(ShowMessageBox("Keep going?", "Vorn", MB_OK), IDOK);
  EXPECT_TRUE(seen.freeMouse);
  EXPECT_TRUE(seen.answered);
  EXPECT_TRUE(wnd->IsDragging());
  const QPoint at = ScreenOf(12, 12);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(wnd->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, {});
  QApplication::sendEvent(wnd.get(), &move);
  EXPECT_FALSE(wnd->IsDragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  std::string name;
  EXPECT_FALSE(view.GetSelAreaMapName(name));
}

TEST_F(ViewToolsWndTest, SelectionDragAndWheelZoom) {
  ASSERT_NE(MakeRampHF("DM", 40, 40), nullptr);
  ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);
  ASSERT_NE(MakeRampHF("WM", 40, 40), nullptr);
  Show("HF");
  CVornView& view = *wnd->View();
  ASSERT_TRUE(view.SetMouseMode(3));
  // From left of the map (the window is 200 wide, the map 200: zoom 5).
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, ScreenOf(2, 30));
  QTest::mouseMove(wnd.get(), ScreenOf(12, 20));
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, ScreenOf(12, 20));
  std::string name;
  const CVornView::SSelArea sel = view.GetSelArea(name);
  EXPECT_EQ(name, "HF");
  EXPECT_EQ(sel, (CVornView::SSelArea{2, 20, 12, 30}));
  // Right button in select mode forgets it.
  QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_FALSE(view.GetSelAreaMapName(name));
  // The wheel zooms in and back out.
  ASSERT_TRUE(view.SetMouseMode(0));
  QWheelEvent in(QPointF(100, 100), QPointF(100, 100), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(wnd.get(), &in);
  EXPECT_FALSE(view.IsBaseZoom());
  EXPECT_NEAR(view.GetZoom(), 10.0, 0.6);
  QWheelEvent out(QPointF(100, 100), QPointF(100, 100), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                  false);
  QApplication::sendEvent(wnd.get(), &out);
  EXPECT_TRUE(view.IsBaseZoom());
}

// Overlays drawn over a black picture: each lit pixel where the rules put it.
TEST_F(ViewToolsWndTest, PixelEdgesAndSelectionAtZoom24) {
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &dm));
  ASSERT_TRUE(dm->InitMap(4, 3, MAPTYPE_DM, 10.0f, false));
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  CVornView& view = *wnd->View();
  view.SetClientSize(96, 72);
  ASSERT_TRUE(view.ActivateMap("DM", true));
  ASSERT_DOUBLE_EQ(view.GetZoom(), 24.0);
  view.pixelEdges = true;
  view.scaleBar = false;
  QImage image = Overlays(view, qRgb(0, 0, 0));
  // Interior corners: x 1..3 at 24, 48, 72; rows y + 1 = 1..2 at 48 and 24.
  QImage want(96, 72, QImage::Format_RGB32);
  want.fill(Qt::black);
  for (int x : {24, 48, 72})
    for (int y : {24, 48}) want.setPixel(x, y, qRgb(255, 255, 255));
  EXPECT_EQ(image, want);
  // The selection of pixels 1..2 x 0..1: its outline runs through
  // (24, 24) and (72, 72) (clipped at the bottom edge of the window).
  ASSERT_TRUE(view.SetSelArea(1, 0, 2, 1));
  view.pixelEdges = true;
  image = Overlays(view, qRgb(0, 0, 0), DrawSelectAreaRect);
  int lit = 0, off = 0;
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 96; ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) continue;
      ++lit;
      const bool onOutline =
          ((x == 24 || x == 72) && y >= 24 && y <= 72) || ((y == 24 || y == 72) && x >= 24 && x <= 72);
      if (!onOutline) ++off;
    }
  EXPECT_GT(lit, 40);  // dotted: part of the outline
  EXPECT_EQ(off, 0);
}

TEST_F(ViewToolsWndTest, ScaleBarOverTheMap) {
  ASSERT_NE(MakeRampHF("HF", 300, 300), nullptr);  // 10 m per pixel: 3000 m
  CVornView& view = *wnd->View();
  view.SetClientSize(300, 300);
  ASSERT_TRUE(view.ActivateMap("HF", true));
  EXPECT_EQ(Overlays(view, qRgb(128, 128, 128), DrawScalebar), Overlays(view, qRgb(128, 128, 128)))
      << "without its flag nothing is drawn";
  view.scaleBar = true;
  const QImage image = Overlays(view, qRgb(128, 128, 128), DrawScalebar);
  // "1km": its line in white at row D - 10, from X to R.
  const SScaleBar bar = PlanScaleBar(10.0, 300, 1.0, 0, 0, 300, 300);
  ASSERT_EQ(bar.label, "1km");
  EXPECT_EQ(image.pixel((bar.x + bar.r) / 2 + 3, bar.d - 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel((bar.x + bar.r) / 2 + 3, bar.d - 9), qRgb(0, 0, 0));  // the shadow
  EXPECT_EQ(image.pixel(bar.x - 5, bar.d - 10), qRgb(128, 128, 128));
}

// The zoom crosses only in zoom mode, at the view's four corners; each
// rubber band inverts, so a second stroke takes it away again.
TEST_F(ViewToolsWndTest, ZoomCrossesAndRubberBandsInvert) {
  ASSERT_NE(MakeRampHF("HF", 100, 100), nullptr);
  CVornView& view = *wnd->View();
  view.SetClientSize(100, 100);
  ASSERT_TRUE(view.ActivateMap("HF", true));
  const QImage black = Overlays(view, qRgb(0, 0, 0), DrawZoomCrosses);
  EXPECT_EQ(black.pixel(5, 99), qRgb(0, 0, 0)) << "mode 0: no crosses";
  ASSERT_TRUE(view.SetMouseMode(1));
  const QImage crosses = Overlays(view, qRgb(0, 0, 0), DrawZoomCrosses);
  // Bottom-left corner at (0, 100): its arm along the bottom row.
  EXPECT_EQ(crosses.pixel(5, 99), qRgb(255, 255, 255));
  EXPECT_EQ(crosses.pixel(50, 50), qRgb(0, 0, 0));
  view.SetMouseMode(0);

  struct SBand {
    const char* name;
    void (*draw)(QPainter&, QPoint, QPoint);
    QPoint dark;  // a pixel the band leaves alone
    int minLit;
  } bands[] = {{"zoom", ODrawZoomDragRect, {40, 40}, 19 * 19},
               {"ruler", DrawRulderDragLine, {20, 12}, 20},
               {"select", DrawSelecDragRect, {15, 15}, 20}};
  for (const SBand& b : bands) {
    SCOPED_TRACE(b.name);
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    QPainter p(&image);
    b.draw(p, QPoint(30, 30), QPoint(10, 10));  // dragged up and left
    int lit = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) lit += image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GE(lit, b.minLit);
    EXPECT_EQ(image.pixel(b.dark), qRgb(0, 0, 0));
    b.draw(p, QPoint(30, 30), QPoint(10, 10));
    p.end();
    QImage blank(60, 60, QImage::Format_RGB32);
    blank.fill(qRgb(0, 0, 0));
    EXPECT_EQ(image, blank);
  }
}

// The buffer stretched onto the map's place, and the clearing around it.
TEST_F(ViewToolsWndTest, PaintBufferToScrAndClearWindow) {
  ASSERT_NE(MakeRampHF("HF", 50, 100), nullptr);
  CVornView& view = *wnd->View();
  // While the window is still moving everything is cleared.
  QTRY_VERIFY_WITH_TIMEOUT(!wnd->IsMoving(), 5000);
  Show("HF");
  // Screen rectangle: 100 x 200 pixels, centred (50..149).
  int l, t, r, b;
  ASSERT_TRUE(view.GetMapScreenRect(l, t, r, b));
  ASSERT_EQ(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), QRect(50, 0, 100, 200));
  QImage image(200, 200, QImage::Format_RGB32);
  auto paint = [&](const std::function<void(QPainter&)>& draw) {
    image.fill(qRgb(0, 0, 255));
    QPainter p(&image);
    draw(p);
  };
  view.Buffer().painted = false;
  bool painted = false;
  paint([&](QPainter& p) { painted = PaintBufferToScr(p, view); });
  ASSERT_TRUE(painted);
  EXPECT_TRUE(view.Buffer().painted.load());
  const int g = RampGrey(0, 99, 50, 100);
  EXPECT_EQ(image.pixel(50, 0), qRgb(g, g, g)) << "the top map row at the top";
  EXPECT_EQ(image.pixel(49, 0), qRgb(0, 0, 255));
  // Not full: only the bands beside the map.
  paint([&](QPainter& p) { wnd->ClearWindow(p, false); });
  EXPECT_EQ(image.pixel(10, 100), qRgb(128, 128, 128));
  EXPECT_EQ(image.pixel(190, 100), qRgb(128, 128, 128));
  EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 255));
  paint([&](QPainter& p) { wnd->ClearWindow(p, true); });
  EXPECT_EQ(image.pixel(100, 100), qRgb(128, 128, 128));
  // No buffer: nothing to paint.
  view.FreeScreenBuffer();
  paint([&](QPainter& p) { painted = PaintBufferToScr(p, view); });
  EXPECT_FALSE(painted);
}

TEST_F(ViewToolsWndTest, CaptureKeepsMapRowZeroAtTheBottom) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_RGB, "tcap"), nullptr);
  QImage shot(3, 2, QImage::Format_RGB32);
  shot.setPixel(0, 0, qRgb(10, 20, 30));    // top row
  shot.setPixel(0, 1, qRgb(200, 100, 50));  // bottom row
  const std::string path = fx->Folders().userDir + "/capture.tcap";
  ASSERT_TRUE(SaveCaptureToFile(shot, path));
  CMapWrap map;
  ASSERT_TRUE(LoadMapFromFile(path.c_str(), &map, MAPTYPE_RGB, 1.0f, false, false));
  uint8_t rgb[3];
  ASSERT_TRUE(map.GetPixel(0, 0, rgb));
  EXPECT_EQ(rgb[0], 200);
  ASSERT_TRUE(map.GetPixel(0, 1, rgb));
  EXPECT_EQ(rgb[0], 10);
}

TEST_F(ViewToolsWndTest, FloodWindowOpensInWaterLevelModeAndSwitches) {
  CVornView& view = *wnd->View();
  CFloodTools_dlg* dlg = wnd->FloodTools();
  EXPECT_EQ(dlg->LevelLabel()->text(), "Water level:");
  EXPECT_FALSE(view.Flood().depthMode);
  EXPECT_TRUE(dlg->MaxAreaEdit()->isReadOnly());
  dlg->OverflowTest()->setChecked(true);
  EXPECT_FALSE(dlg->MaxAreaEdit()->isReadOnly());
  dlg->SwitchLevelMode();
  EXPECT_EQ(dlg->LevelLabel()->text(), "Depth:");
  EXPECT_TRUE(view.Flood().depthMode);
  dlg->ValueEdit()->setText("5");
  dlg->WaterType()->setCurrentIndex(1);
  EXPECT_EQ(dlg->TakeValues(), 30);
  EXPECT_FLOAT_EQ(view.Flood().value, 5.0f);
  dlg->ShowTool();
  EXPECT_TRUE(dlg->IsShownFlag());
  ASSERT_TRUE(view.SetMouseMode(10));
  // Another tool hides it; "Delete" keeps it.
  QTest::mouseClick(dlg->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(view.GetMouseMode(), 11);
  dlg->reject();
  EXPECT_FALSE(dlg->IsShownFlag());
  EXPECT_EQ(view.GetMouseMode(), 0);
  bool autoSwitch = true;
  CSettingsTree::CLock lock(*GetSettingsTree());
  EXPECT_TRUE(GetSettingsTree()->GetAppValueT("Local.UI.Dialogs.FloodTools.AutoSwitchDepthMode", autoSwitch));
  EXPECT_FALSE(autoSwitch);
}

// Tools > Water flood tool: the window, its mode, and the guide's page on
// the tool; the command again closes it.
TEST_F(ViewToolsWndTest, TheFloodToolCommandOpensItsWindowAndItsGuidePage) {
  ASSERT_NE(MakeRampHF("HF", 40, 30), nullptr);
  Show("HF");
  CScriptedPrompts ui;
  CCommandRouter router;
  RegisterViewCommands(router, wnd->View());
  RegisterViewWndCommands(router, wnd.get());
  ASSERT_TRUE(router.Execute(32847));
  EXPECT_TRUE(wnd->FloodToolsShown());
  EXPECT_EQ(wnd->View()->GetMouseMode(), 10);
  EXPECT_EQ(ui.WthruPages(), std::vector<int>{11});
  ASSERT_TRUE(router.Execute(32847));
  EXPECT_FALSE(wnd->FloodToolsShown());
  EXPECT_EQ(wnd->View()->GetMouseMode(), 0);
  EXPECT_EQ(ui.WthruPages(), std::vector<int>{11});
  router.ClearOwner(ECmdOwner::kView);
}

TEST_F(ViewToolsWndTest, TileEdgesOverASmallMosaic) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "tfm"), nullptr);
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_RGB, "tfm"), nullptr);
  struct SCase {
    const char* name;
    int type;
    QRgb line;  // over black: grey merged with the inverted black is white too
  } cases[] = {{"HFM", MAPTYPE_HF, qRgb(255, 255, 255)}, {"RGBM", MAPTYPE_RGB, qRgb(255, 255, 255)}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetOrCreateMap(c.name, &map));
    const std::string master = fx->Folders().userDir + "/" + c.name + ".mmf";
    ASSERT_TRUE(map->InitMosaic(64, 64, 32, c.type, c.name, master.c_str(), nullptr, 1.0f, false, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    CVornView& view = *wnd->View();
    view.SetClientSize(64, 64);
    ASSERT_TRUE(view.ActivateMap(c.name, true));
    view.mosaicTiles = true;
    view.scaleBar = false;
    const QImage image = Overlays(view, qRgb(0, 0, 0), DrawMosaicTiles);
    // One boundary each way, at map 32: screen column 32 and row 32.
    int lit = 0, off = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        if (image.pixel(x, y) == qRgb(0, 0, 0)) continue;
        ++lit;
        if ((x != 32 && y != 32) || image.pixel(x, y) != c.line) ++off;
      }
    EXPECT_GT(lit, 30);
    EXPECT_EQ(off, 0);
  }
}

TEST_F(ViewToolsWndTest, TabClicksShowTheirMapsAndTheTabMenu) {
  ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);
  ASSERT_NE(MakeRampHF("WM", 40, 40), nullptr);
  CVornView& view = *wnd->View();
  view.Tabs().enabled = true;
  Show("HF");
  ASSERT_TRUE(view.PrepareTabList());
  ASSERT_EQ(view.Tabs().Count(), 2);
  view.Mailbox().Take();
  // A click on the other tab shows its map with base zoom.
  QTest::mouseClick(wnd.get(), Qt::LeftButton, {}, QPoint(150, 10));
  SRedrawRequests req = view.Mailbox().Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_EQ(req.mapName, "WM");
  EXPECT_TRUE(req.baseZoom);
  // On the active tab nothing.
  QTest::mouseClick(wnd.get(), Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_TRUE(view.Mailbox().Take().Empty());
  // Right on the other tab: one item, its tab remembered.
  std::vector<std::string> items;
  wnd->SetMenuRunner([&items](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items.push_back(a->text().toStdString());
  });
  QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(150, 10));
  EXPECT_EQ(items, std::vector<std::string>{"Show map layer"});
  EXPECT_EQ(view.Tabs().rightClicked, 1);
  // Right on the active tab: the layer's commands, no selected-area export
  // without a selection of this map.
  items.clear();
  QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(50, 10));
  EXPECT_EQ(items, (std::vector<std::string>{"Export layer...\tCtrl+E", "Save layer", "Reload layer", "Close layer",
                                             "Edit layer", "Refresh\tCtrl+R"}));
  ASSERT_TRUE(view.SetSelArea(1, 1, 5, 5));
  items.clear();
  QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(50, 10));
  ASSERT_GT(items.size(), 1u);
  EXPECT_EQ(items[1], "Export selected area...\tCtrl+Alt+E");
}

// Holding the ">>" button scrolls the strip 20 pixels per tick until the
// release or until the pointer leaves the button; "<<" the other way.
TEST_F(ViewToolsWndTest, HoldingAScrollButtonKeepsScrolling) {
  for (int i = 0; i < 11; ++i) ASSERT_NE(MakeRampHF(("M" + std::to_string(i)).c_str(), 20, 20), nullptr);
  CVornView& view = *wnd->View();
  view.Tabs().enabled = true;
  Show("M0");
  ASSERT_TRUE(view.PrepareTabList());
  ASSERT_TRUE(view.Tabs().CanScrollRight());
  const QPoint right(wnd->width() - 12, 12), left(wnd->width() - 33, 12);
  ASSERT_EQ(view.TabHitTest(right.x(), right.y()), CTabStrip::kHitRight);
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, right);
  EXPECT_EQ(view.Tabs().ScrollOffset(), 20);
  for (int i = 0; i < 3; ++i) wnd->OnTick();
  EXPECT_EQ(view.Tabs().ScrollOffset(), 80);
  // Off the button the strip stays.
  QTest::mouseMove(wnd.get(), QPoint(50, 12));
  wnd->OnTick();
  EXPECT_EQ(view.Tabs().ScrollOffset(), 80);
  QTest::mouseMove(wnd.get(), right);
  wnd->OnTick();
  EXPECT_EQ(view.Tabs().ScrollOffset(), 100);
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, right);
  wnd->OnTick();
  EXPECT_EQ(view.Tabs().ScrollOffset(), 100);
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, left);
  for (int i = 0; i < 10; ++i) wnd->OnTick();
  EXPECT_EQ(view.Tabs().ScrollOffset(), 0);
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, left);
  EXPECT_FALSE(view.Tabs().captured);
}

// The tab menus shown through the main window: "Export layer..." and "Edit
// layer" carry the window's menu bitmaps of their commands, the rest none.
TEST_F(ViewToolsWndTest, TheTabMenuCarriesTheMainWindowsBitmaps) {
  ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);
  ASSERT_NE(MakeRampHF("WM", 40, 40), nullptr);
  CVornView& view = *wnd->View();
  view.Tabs().enabled = true;
  Show("HF");
  ASSERT_TRUE(view.PrepareTabList());
  CMainFrame frame;
  wnd->SetMenuRunner([&frame](QMenu* menu) { RunViewMenu(menu, &frame); });
  // The shown menu's items: text and whether its bitmap is the frame's own.
  std::vector<std::pair<std::string, bool>> items;
  auto answer = [&frame, &items] {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &frame, &items] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      timer->stop();
      timer->deleteLater();
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QAction* own = frame.GetAction(a->data().toInt());
        const bool bitmap = a->isIconVisibleInMenu() && !a->icon().isNull() && own &&
                            a->icon().cacheKey() == own->icon().cacheKey();
        items.emplace_back(a->text().toStdString(), bitmap);
      }
      menu->close();
    });
    timer->start();
  };
  answer();
  QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(50, 10));
  EXPECT_EQ(items, (std::vector<std::pair<std::string, bool>>{{"Export layer...\tCtrl+E", true},
                                                               {"Save layer", false},
                                                               {"Reload layer", false},
                                                               {"Close layer", false},
                                                               {"Edit layer", true},
                                                               {"Refresh\tCtrl+R", false}}));
  items.clear();
  answer();
  QTest::mouseClick(wnd.get(), Qt::RightButton, {}, QPoint(150, 10));
  EXPECT_EQ(items, (std::vector<std::pair<std::string, bool>>{{"Show map layer", false}}));
  wnd->SetMenuRunner({});
  frame.CloseWithoutQuestions();
}

TEST_F(ViewToolsWndTest, SelectAreaDialogAndTheTabMenusShowCommand) {
  ASSERT_NE(MakeRampHF("HF", 40, 30), nullptr);
  ASSERT_NE(MakeRampHF("WM", 40, 30), nullptr);
  Show("HF");
  CVornView& view = *wnd->View();
  CCommandRouter router;
  RegisterViewCommands(router, wnd->View());
  RegisterViewWndCommands(router, wnd.get());
  // "Select area...": the whole map offered while nothing is selected; OK
  // selects and enters select mode.
  std::vector<std::string> offered;
  AnswerModal<CMapCoords_dlg>([&offered](CMapCoords_dlg& d) {
    offered.push_back(d.windowTitle().toStdString());
    for (int i = 0; i < 4; ++i) offered.push_back(d.Edit(i)->text().toStdString());
    d.Edit(0)->setText("3");
    d.Edit(1)->setText("9");
    d.Edit(2)->setText("4");
    d.Edit(3)->setText("8");
    d.accept();
  });
  ASSERT_TRUE(router.Execute(257));
  EXPECT_EQ(offered, (std::vector<std::string>{"Select map area", "0", "39", "0", "29"}));
  std::string name;
  EXPECT_EQ(view.GetSelArea(name), (CVornView::SSelArea{3, 4, 9, 8}));
  EXPECT_EQ(name, "HF");
  EXPECT_EQ(view.GetMouseMode(), 3);
  // "Show map (tab)" shows the right-clicked tab's map, once.
  view.Tabs().enabled = true;
  ASSERT_TRUE(view.PrepareTabList());
  view.Mailbox().Take();
  view.Tabs().rightClicked = 1;
  ASSERT_TRUE(router.Execute(33134));
  SRedrawRequests req = view.Mailbox().Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_EQ(req.mapName, "WM");
  EXPECT_EQ(view.Tabs().rightClicked, -1);
  router.ClearOwner(ECmdOwner::kView);
}

// The zoom box inverts what lies under it while dragging and goes with the
// release; the zoom crosses stand at the view's corners in zoom mode.
TEST_F(ViewToolsWndTest, ZoomRubberBandInvertsAndCrossesMarkTheCorners) {
  ASSERT_NE(MakeRampHF("DM", 40, 40), nullptr);
  ASSERT_NE(MakeRampHF("HF", 40, 40), nullptr);
  ASSERT_NE(MakeRampHF("WM", 40, 40), nullptr);
  ASSERT_TRUE(PaletteOnlyHFScheme());
  Show("HF");
  CVornView& view = *wnd->View();
  const QImage before = wnd->grab().toImage();
  ASSERT_TRUE(view.SetMouseMode(1));
  const QImage crosses = wnd->grab().toImage();
  // The bottom-left cross at (0, 200): its arm along the bottom row.
  const QRgb under = before.pixel(5, 199);
  EXPECT_EQ(crosses.pixel(5, 199), under ^ 0x00FFFFFF);
  EXPECT_EQ(crosses.pixel(100, 100), before.pixel(100, 100));
  QTest::mousePress(wnd.get(), Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(wnd.get(), QPoint(90, 90));
  const QImage band = wnd->grab().toImage();
  EXPECT_EQ(band.pixel(60, 60), before.pixel(60, 60) ^ 0x00FFFFFF);
  EXPECT_EQ(band.pixel(120, 120), before.pixel(120, 120));
  QTest::mouseRelease(wnd.get(), Qt::LeftButton, {}, QPoint(90, 90));
  // The box 10 x 10 map pixels grows to 21 about its centre.
  EXPECT_EQ(view.VisibleRect().Width(), 21);
  EXPECT_FALSE(wnd->IsDragging());
}

}  // namespace
}  // namespace vorn
