// The map view's window offscreen: the texts that stand instead of the map,
// the buffer painted with map row 0 at the bottom, and the digit keys.
#include "view/ui/VornViewWnd.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "app/commands/CommandRouter.h"
#include "app/commands/MapLayerCommands.h"
#include "app/ui/MainFrame.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "core/settings/SettingsTree.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "support/app/AppFixture.h"
#include "view/ViewCommands.h"
#include "view/ViewRampMap.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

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
         ASSERT_NE(MakeRampHF("HF", 8, 8), nullptr);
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

// The busy text stays readable beside the windows over the view: centred
// when nothing covers it, else just above the covering window (the
// progress window sits centred over the main window), below it when the
// area has no room above.
TEST(ViewMessagePlace, KeptClearOfTheWindowsOverIt) {
  const QRect area(0, 20, 800, 600);  // rows 20..619, centre row 319
  const QSize text(200, 20);
  struct SCase {
    const char* what;
    std::vector<QRect> covers;
    QRect want;
  } cases[] = {
      {"nothing over it", {}, QRect(300, 310, 200, 20)},
      {"a window beside it", {QRect(0, 300, 100, 100)}, QRect(300, 310, 200, 20)},
      {"the progress window over it", {QRect(270, 200, 260, 310)}, QRect(300, 175, 200, 20)},
      {"two windows stacked", {QRect(270, 200, 260, 310), QRect(250, 150, 300, 60)}, QRect(300, 125, 200, 20)},
      {"no room above", {QRect(0, 0, 800, 400)}, QRect(300, 405, 200, 20)},
      {"no room at all", {QRect(0, 0, 800, 700)}, QRect(300, 310, 200, 20)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect got = PlaceViewMessage(area, text, c.covers);
    EXPECT_EQ(got, c.want) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
    for (const QRect& cover : c.covers)
      if (std::string(c.what) != "no room at all") {
        EXPECT_FALSE(cover.intersects(got));
      }
  }
}

class CViewOnlyUi : public CHeadlessUi {
 public:
  IViewHost* View() override { return &host; }
  CVornViewHost host;
};

struct SInstalledUi {
  explicit SInstalledUi(IHostUi* ui) { SetHostUi(ui); }
  ~SInstalledUi() { SetHostUi(nullptr); }
};

// A project job that runs until released: the project stays busy.
class CBusyProject {
 public:
  explicit CBusyProject(CMapGroup* group) : m_group(group) {
    std::shared_future<void> go = m_release.get_future().share();
    EXPECT_TRUE(RegisterCalcStep(kJobMaskGenList, [this, go](CMapGroup&) {
      m_started.set_value();
      go.wait();
      return true;
    }));
    EXPECT_TRUE(group->RunThreadCalc(kJobMaskGenList));
    // The job may ask the GUI thread for its progress window first; a job
    // that ends unrun ends the wait too.
    std::future<void> started = m_started.get_future();
    while (started.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready && group->IsBusy())
      QCoreApplication::processEvents();
    EXPECT_EQ(started.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  }
  ~CBusyProject() {
    m_release.set_value();
    while (m_group->IsBusy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m_group->WaitForWorker(-1);
    UnregisterCalcStep(kJobMaskGenList);
  }

 private:
  CMapGroup* m_group;
  std::promise<void> m_started, m_release;
};

TEST(VornViewWnd, TextsOverABusyProject) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMapGroup* group = GetMapGroup();
  ASSERT_TRUE(group->InitGroup());
  ASSERT_NE(MakeRampHF("HF", 8, 8), nullptr);
  CVornViewWnd wnd;
  CVornView& view = *wnd.View();
  ASSERT_TRUE(view.ActivateMap("HF", true));
  // Jobs run only with a view installed.
  CViewOnlyUi ui;
  ui.host.SetView(wnd.View());
  SInstalledUi installed(&ui);
  CBusyProject busy(group);
  // The job's title and progress -> the text instead of the map.
  struct SCase {
    const char* title;
    int64_t count, total;
    const char* want;
  };
  const SCase cases[] = {
      {"", 40, 100, "Calculating ... 40%"},
      {"", 0, 0, "Calculating ..."},
      {"Eroding the heightfield", 40, 100, "Eroding the heightfield ... 40%"},
      {"Eroding the heightfield", 2, 3, "Eroding the heightfield ... 67%"},
      {"Eroding the heightfield", 100, 100, "Eroding the heightfield ..."},
      {"Eroding the heightfield", 120, 100, "Eroding the heightfield ..."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.want);
    group->SetCalcTitle(c.title);
    ASSERT_TRUE(group->SetCalcProgress(c.count, c.total));
    EXPECT_EQ(ViewMessageText(view, group), QString(c.want));
  }
  // The render job is a project job too: its blocks are drawn, not the text.
  view.Buffer().busy = true;
  EXPECT_EQ(ViewMessageText(view, group), QString());
  view.Buffer().busy = false;
  // The draw pass draws the text: dark glyphs on the grey window, no map.
  group->SetCalcTitle("");
  ASSERT_TRUE(group->SetCalcProgress(40, 100));
  wnd.resize(200, 60);
  const QImage shot = wnd.grab().toImage();
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 64;
  EXPECT_GT(dark, 0);
  EXPECT_EQ(qGray(shot.pixel(0, 0)), 128);
}

// The view installed: a 64 x 48 heightfield shown through the mailbox,
// rendered by the project's calculation thread as job 3001 and drawn by the
// window at zoom 1, pixel for pixel.
TEST(VornViewWnd, TheRenderJobsPictureDrawnByTheWindow) {
  constexpr int kW = 64, kH = 48;
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMapGroup* group = GetMapGroup();
  ASSERT_TRUE(group->InitGroup());
  ASSERT_NE(MakeRampHF("HF", kW, kH), nullptr);
  ASSERT_TRUE(PaletteOnlyHFScheme());
  // The map's tab takes the top rows; the map lies below it.
  constexpr int kTop = CTabStrip::kHeight;
  CVornViewWnd wnd;
  wnd.resize(kW, kH + kTop);
  wnd.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
  ASSERT_EQ(wnd.size(), QSize(kW, kH + kTop));
  CViewOnlyUi ui;
  ui.host.SetView(wnd.View());
  SInstalledUi installed(&ui);
  ASSERT_TRUE(CHostUiCall().View().ShowMap("HF", true, false));
  wnd.OnTick();
  CViewBuffer& buffer = wnd.View()->Buffer();
  QTRY_VERIFY_WITH_TIMEOUT(!group->IsBusy() && buffer.valid.load() && !buffer.busy.load(), 10000);
  ASSERT_EQ(wnd.View()->GetActiveMapName(), "HF");
  ASSERT_DOUBLE_EQ(wnd.View()->GetZoom(), 1.0);
  ASSERT_EQ(wnd.View()->AreaTop(), kTop);
  const QImage shot = wnd.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(kW, kH + kTop));
  int mismatches = 0;
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) {
      const int g = RampGrey(x, kH - 1 - row, kW, kH);  // map row 0 at the bottom
      if (shot.pixel(x, kTop + row) != qRgb(g, g, g)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(fx.ReadLog().find("no map view"), std::string::npos);
}

// Close active map layer: the next draw pass finds the shown map gone and
// asks for the first ready one, which the next tick shows; no text stands
// in its place.
TEST(VornViewWnd, ClosingTheShownLayerShowsTheFirstReadyMap) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMapGroup* group = GetMapGroup();
  ASSERT_TRUE(group->InitGroup());
  ASSERT_NE(MakeRampHF("HF", 8, 8), nullptr);
  ASSERT_NE(MakeRampHF("Extra", 8, 8), nullptr);
  CVornViewWnd wnd;
  CVornView& view = *wnd.View();
  view.SetJobStarter([] { return true; });
  view.Tabs().enabled = false;
  wnd.resize(80, 80);
  wnd.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
  CViewOnlyUi ui;
  ui.host.SetView(wnd.View());
  SInstalledUi installed(&ui);
  ASSERT_TRUE(view.ActivateMap("Extra", true));
  view.Mailbox().Take();
  CCommandRouter router;
  RegisterMapLayerCommands(router);
  ASSERT_TRUE(router.Execute(ID_FILE_CLOSEACTIVEMAP));  // never saved: "Really?" answered Yes
  CMapWrap* closed = nullptr;
  ASSERT_TRUE(GetMap("Extra", &closed));
  ASSERT_FALSE(closed->IsInit());
  EXPECT_EQ(ViewMessageText(view, group), QString("No map to display"));
  const size_t at = fx.ReadLog().size();
  wnd.repaint();
  EXPECT_NE(fx.ReadLog().find("CVornView::OnDraw notification:\n - call to ChooseAnotherMap succeeded; returning", at),
            std::string::npos);
  EXPECT_FALSE(view.Buffer().valid.load());
  wnd.OnTick();
  EXPECT_EQ(view.GetActiveMapName(), "HF");
  EXPECT_TRUE(ViewMessageText(view, group).isEmpty()) << ViewMessageText(view, group).toStdString();
}

TEST(VornViewWnd, GraveAccentWithOneQualifyingMapChangesNothing) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  ASSERT_TRUE(GetMapGroup()->InitGroup());
  ASSERT_NE(MakeRampHF("HF", 4, 4), nullptr);
  CMapWrap* wm = MakeRampHF("WM", 4, 4);  // a second map, but busy
  ASSERT_NE(wm, nullptr);
  ASSERT_TRUE(wm->SetBusyFlag(true));
  CMainFrame frame;
  CVornViewWnd wnd;
  RegisterViewCommands(frame.GetRouter(), wnd.View());
  CVornView& view = *wnd.View();
  view.SetJobStarter([] { return true; });
  ASSERT_TRUE(view.ActivateMap("HF", true));
  view.Mailbox().Take();
  frame.RunIdleUpdate();
  frame.show();
  QApplication::setActiveWindow(&frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QTest::keyClick(&frame, '`');
  EXPECT_TRUE(view.Mailbox().Take().Empty());
  wnd.OnTick();
  EXPECT_EQ(view.GetActiveMapName(), "HF");
  EXPECT_EQ(view.GetDisplayMode(), 200);
  // With the second map free the key shows it.
  wm->SetBusyFlag(false);
  QTest::keyClick(&frame, '`');
  SRedrawRequests req = view.Mailbox().Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_EQ(req.mapName, "WM");
  frame.GetRouter().ClearOwner(ECmdOwner::kView);
  frame.CloseWithoutQuestions();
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
    buffer.Publish(0, 0, 1, 2);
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

// The paint wraps the screen picture published from the buffer (the drape
// buffer's while it is sized like it) and turns it upside down in the
// painter: map row 0 lands at the bottom of the window.
TEST(VornViewWnd, ThePaintWrapsTheBufferAndFlipsItInThePainter) {
  CVornView view;
  view.SetMapSize(2, 3);
  view.SetClientSize(2, 3);
  view.SetBaseZoom();
  SBufferPlan plan;
  plan.x2 = 1, plan.y2 = 2;
  CViewBuffer& buffer = view.Buffer();
  buffer.Reset(plan);  // 2 x 3, one buffer pixel per map pixel
  {
    std::lock_guard lock(buffer.Lock());
    for (int by = 0; by < 3; ++by)
      for (int bx = 0; bx < 2; ++bx) buffer.Pixels()[by * 2 + bx] = MakeViewColour(by * 100, bx * 200, 7);
    EXPECT_EQ(WrapBuffer(buffer).pixel(1, 2), qRgb(0, 0, 0)) << "not yet published";
    buffer.Publish(1, 2, 1, 2);
    EXPECT_EQ(WrapBuffer(buffer).pixel(0, 2), qRgb(0, 0, 0)) << "only the region published";
    buffer.Publish(0, 0, 1, 2);
    const QImage wrapped = WrapBuffer(buffer);
    EXPECT_EQ(wrapped.constBits(), reinterpret_cast<const uchar*>(buffer.ScreenPixels().data())) << "no copy";
    EXPECT_EQ(wrapped.pixel(1, 2), qRgb(200, 200, 7)) << "row 0 at the top, unflipped";
    EXPECT_EQ(buffer.Pixels()[5], MakeViewColour(200, 200, 7)) << "the buffer keeps its pixels";
    // A drape buffer sized like the picture is published whole.
    buffer.DrapePixels().assign(6, MakeViewColour(1, 2, 3));
    buffer.Publish(0, 0, 0, 0);
    const QImage drape = WrapBuffer(buffer, true);
    EXPECT_EQ(drape.constBits(), reinterpret_cast<const uchar*>(buffer.DrapeScreenPixels().data()));
    EXPECT_EQ(drape.pixel(1, 2), qRgb(1, 2, 3));
    buffer.DrapePixels().clear();
    buffer.Publish(0, 0, 0, 0);
    EXPECT_EQ(WrapBuffer(buffer, true).constBits(), wrapped.constBits()) << "no drape: the picture";
  }
  QImage screen(2, 3, QImage::Format_RGB32);
  screen.fill(Qt::black);
  {
    QPainter painter(&screen);
    ASSERT_TRUE(PaintBufferToScr(painter, view));
  }
  EXPECT_TRUE(buffer.painted.load());
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 2; ++col) {
      const int mapRow = 2 - row;
      EXPECT_EQ(screen.pixel(col, row), qRgb(mapRow * 100, col * 200, 7)) << row << "," << col;
    }
  // The lock is not held after the paint: another thread takes it at once.
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                if (!buffer.Lock().try_lock()) return false;
                buffer.Lock().unlock();
                return true;
              }).get());
  buffer.Free();
  QPainter painter(&screen);
  EXPECT_FALSE(PaintBufferToScr(painter, view)) << "an empty buffer paints nothing";
}

TEST(VornViewWnd, DigitOneShowsTheFirstReadyMapAndZeroIsLeftToTheWidget) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  ASSERT_TRUE(GetMapGroup()->InitGroup());
  CMapWrap* busy = MakeRampHF("DM", 4, 4);  // first in the list, but busy
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(MakeRampHF("HF", 4, 4), nullptr);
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
  wnd.IntiStatusBar();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.GetStatusPaneText(101), QString());
  EXPECT_EQ(frame.GetStatusPaneText(102), QString());
  EXPECT_EQ(frame.GetStatusPaneText(103), QString("Info/drag mode"));
  // Each mode change writes its text.
  ASSERT_TRUE(wnd.View()->SetMouseMode(2));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.GetStatusPaneText(103), QString("Ruler mode"));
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
