// The map view's window offscreen: the texts that stand instead of the map,
// the buffer painted with map row 0 at the bottom, and the digit keys.
#include "view/ui/VornViewWnd.h"

#include <gtest/gtest.h>
#include <QTest>

#include <functional>
#include <memory>

#include "app/ui/MainFrame.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

// A heightfield rising with the row: the lowest rows darkest.
CMapWrap* MakeRisingHF(const char* name, int w, int h) {
  CMapWrap* map = nullptr;
  if (!GetOrCreateMap(name, &map) || !map || !map->InitMap(w, h, MAPTYPE_HF, 10.0f, false)) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float alt = float(y * 100 + x);
      map->SetPixel(x, y, &alt);
    }
  map->SetMapFlag(MAPFLAG_IsReady, true);
  return map;
}

TEST(VornViewWnd, TextsInsteadOfTheMap) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  CVornView view;
  struct SCase {
    const char* want;
    std::function<void()> arrange;
  } cases[] = {
      {"Initialising, please wait...", [&] { view.SetLoading(true); }},
      {"loading map files, please wait...", [&] { view.DrawScrText("loading map files, please wait..."); }},
      {"Ready", [&] { view.SetLoading(false); }},
      {"No map to display", [&] { ASSERT_TRUE(group->InitGroup()); }},
      {"[ Paused ]", [&] { view.EnableDraw(false); }},
      {"", [&] {
         view.EnableDraw(true);
         ASSERT_NE(MakeRisingHF("HF", 8, 8), nullptr);
         ASSERT_TRUE(view.ActivateMap("HF", true));
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.want);
    c.arrange();
    EXPECT_EQ(ViewMessageText(view, group), QString(c.want));
  }
  EXPECT_EQ(ViewMessageText(view, nullptr), QString("Ready"));
  // The loading text went with the loading.
  view.SetLoading(true);
  EXPECT_EQ(ViewMessageText(view, group), QString("Initialising, please wait..."));
}

TEST(VornViewWnd, TheBufferImageHasMapRowZeroAtTheBottom) {
  CViewBuffer buffer;
  SBufferPlan plan;
  plan.x2 = 1, plan.y2 = 2;
  buffer.Reset(plan);  // 2 x 3
  {
    std::lock_guard lock(buffer.Lock());
    for (int by = 0; by < 3; ++by)
      for (int bx = 0; bx < 2; ++bx) buffer.Pixels()[by * 2 + bx] = MakeViewColour(by * 100, bx * 200, 7);
  }
  const QImage image = BufferToImage(buffer);
  ASSERT_EQ(image.size(), QSize(2, 3));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 2; ++col) {
      const int mapRow = 2 - row;
      EXPECT_EQ(image.pixel(col, row), qRgb(mapRow * 100, col * 200, 7)) << row << "," << col;
    }
  EXPECT_EQ(ToQRgb(0x00332211), qRgb(0x11, 0x22, 0x33));
}

TEST(VornViewWnd, DigitOneShowsTheFirstReadyMapAndZeroIsLeftToTheWidget) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  ASSERT_TRUE(GetMapGroup()->InitGroup());
  CMapWrap* busy = MakeRisingHF("DM", 4, 4);  // first in the list, but busy
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(MakeRisingHF("HF", 4, 4), nullptr);
  ASSERT_TRUE(busy->SetBusyFlag(true));
  CVornViewWnd wnd;
  QTest::keyClick(&wnd, Qt::Key_1);
  SRedrawRequests req = wnd.View()->Mailbox().Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_EQ(req.mapName, "HF");
  QTest::keyClick(&wnd, Qt::Key_0);
  EXPECT_TRUE(wnd.View()->Mailbox().Take().Empty());
  busy->SetBusyFlag(false);
}

TEST(VornViewWnd, StatusPanesEmptiedThenTheMouseModeText) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMainFrame frame;
  CVornViewWnd wnd;
  wnd.SetStatusSink([&frame](int pane, const std::string& text) { frame.SetStatusPaneText(pane, text); });
  for (int pane : {101, 102, 103}) frame.SetStatusPaneText(pane, "old");
  QCoreApplication::processEvents();
  wnd.InitStatusBar();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.GetStatusPaneText(101), QString());
  EXPECT_EQ(frame.GetStatusPaneText(102), QString());
  EXPECT_EQ(frame.GetStatusPaneText(103), QString("Info/drag mode"));
  struct SCase {
    int mode;
    const char* text;
  };
  const SCase cases[] = {{0, "Info/drag mode"}, {1, "Zoom mode"},  {3, "Select mode"}, {6, ""},
                         {10, "Noah mode"},     {11, "Delete water mode"}, {12, ""}, {13, ""}, {-1, ""}};
  for (const SCase& c : cases) EXPECT_STREQ(MouseModeStatusText(c.mode), c.text) << c.mode;
}

TEST(VornViewWnd, TheUpdateCheckRunsOnceAfterTheFirstShow) {
  CVornViewWnd wnd;
  int checks = 0;
  wnd.SetUpdateCheckHook([&] { ++checks; });
  EXPECT_FALSE(wnd.UpdateCheckPending());
  wnd.show();
  EXPECT_TRUE(wnd.UpdateCheckPending());
  QTRY_COMPARE_WITH_TIMEOUT(checks, 1, 5000);
  EXPECT_FALSE(wnd.UpdateCheckPending());
  wnd.hide();
  wnd.show();
  EXPECT_FALSE(wnd.UpdateCheckPending()) << "only the first show starts it";
}

TEST(VornViewWnd, AMoveEndsWithARepaintUnlessAChildWindowCoversTheView) {
  CVornViewWnd wnd;
  wnd.resize(40, 30);
  wnd.show();
  wnd.resize(60, 40);
  EXPECT_TRUE(wnd.IsMoving());
  QTRY_VERIFY_WITH_TIMEOUT(!wnd.IsMoving(), 5000);
  QWidget child(&wnd);
  wnd.View()->SetChildWnd(&child, 0);
  wnd.resize(80, 50);
  EXPECT_FALSE(wnd.IsMoving());
  EXPECT_EQ(child.geometry(), wnd.rect()) << "the child keeps covering the view";
  wnd.View()->SetChildWnd(nullptr, 0);
}

}  // namespace
}  // namespace vorn
