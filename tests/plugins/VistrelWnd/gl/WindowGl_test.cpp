// The 3D window on a real OpenGL context (Xvfb, Mesa's software renderer):
// frames drawn by the window's loop, read back and checked.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QOpenGLWidget>
#include <QPointer>
#include <QScreen>
#include <QListWidget>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <QTimer>

#include <cmath>
#include <filesystem>

#include <xcb/xcb.h>

#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "project/MapGroup.h"
#include "plugins/Vistrel/VistrelHud.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "plugins/Vistrel/ui/VistrelWindow.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_plugins_vistrel_gl";
  static char* argv[] = {name, nullptr};
  // The X server's platform: the OpenGL view composes through it.
  qputenv("QT_QPA_PLATFORM", "xcb");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct SRgb {
  int r, g, b;
};

SRgb Pixel(CVar* map, int x, int y) {
  uint8_t p[3] = {};
  map->As<CMapWrap>()->GetPixel(x, y, p);
  return {p[0], p[1], p[2]};
}

bool Near(SRgb a, SRgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(SRgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

}  // namespace

class VistrelGl : public VistrelTest {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("DISPLAY")) GTEST_FAIL() << "cannot make an OpenGL context: no X display";
    App();
    testFormats = false;
    VistrelTest::SetUp();
    vistrel::SetSceneGl(nullptr);
    // Each test starts as the program does, with nothing read of OpenGL yet.
    vistrel::ForgetSceneGlVersion();
    vistrel::InstallVistrelWidgets();
    // Strata reads and writes the images (sky faces, captures).
    host.Install("Strata", std::string(VORN_EXT_DIR) + "/Strata.qev");
    ASSERT_TRUE(host.Manager().LoadDLL("Strata"));
    Bind();
    // The generated resources.
    const std::string res = std::string(VORN_BINARY_DIR) + "/bin/Resources (default)";
    CSettingsTree::CLock lock(host.Settings());
    ASSERT_TRUE(host.Settings().AppVarList.SetItemValueA("Paths.Vorn.Resources", VarID_string, &res));
  }
  void TearDown() override {
    VistrelTest::TearDown();
    vistrel::SetVistrelUiRunner(nullptr);
    QApplication::processEvents();
  }

  // The plain scene: fog, lighting, HUD, sky box and elevation colour off.
  void Plain(vistrel::SVistrelSettings& s) {
    s.startMaximised = false;
    s.fogEnabled = false;
    s.lightingEnabled = false;
    s.showHud = false;
    s.skyboxShown = false;
    s.elevLutEnabled = false;
    s.detailShown = false;
  }

  void Show(const std::function<void(vistrel::SVistrelSettings&)>& settings, bool water = false) {
    Wnd().BuildSettings();
    settings(Wnd().Settings());
    // The list takes the test's values, so the show's build keeps them.
    CVar* list = static_cast<CVar*>(Wnd().SettingsList().Handle());
    ASSERT_TRUE(list);
    list->As<CVarList>()->DeleteAll();
    ASSERT_TRUE(ProjectMap("HF", 64, 64, MAPTYPE_HF, 10.0f));
    if (water) {
      // A lake over the west half, its level above the ground.
      CVar* wm = ProjectMap("WM", 64, 64, MAPTYPE_WM);
      ASSERT_TRUE(wm);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
          QevWMPixel p{};
          p.Type = 1;
          p.Level = 12.0f;
          wm->As<CMapWrap>()->SetPixel(x, y, &p);
        }
    }
    ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
    ASSERT_TRUE(BoolResult()) << rep.AllErrors();
    window = dynamic_cast<vistrel::CVistrelMainWindow*>(Wnd().Surface());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  CVar* Capture() {
    CVar* map = NewMap();
    EXPECT_TRUE(Call(&ExtScreenCap2, VarID_bool, {HV(map)}));
    EXPECT_TRUE(BoolResult()) << rep.AllErrors();
    return map;
  }

  vistrel::CVistrelMainWindow* window = nullptr;
};

TEST_F(VistrelGl, ShowFramesAndHideOnTheTimer) {
  Show([this](auto& s) { Plain(s); });
  EXPECT_EQ(window->windowTitle(), "Vistrel - LOADING");
  // The timer's paints draw the frames.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= 5; }, 20000));
  EXPECT_EQ(window->windowTitle(), "Vistrel");
  ASSERT_FALSE(Scripts().empty());
  EXPECT_EQ(Scripts().front(), "qta:view.EnableDraw false");
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_FALSE(window->isVisible());
  ASSERT_FALSE(Scripts().empty());
  EXPECT_EQ(Scripts().back(), "qta:view.Refresh false");
}

TEST_F(VistrelGl, StraightDownOnFlatGroundIsAllDefaultColour) {
  Show([this](auto& s) { Plain(s); });
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, 32, 40};
  cam.azimuth = 0;
  cam.elevation = -1.5707;
  cam.UpdateOrientation();
  CVar* map = Capture();
  const CMapWrap& m = *map->As<CMapWrap>();
  const SRgb ground{153, 255, 76};
  const int w = window->ViewWidth();
  for (int y : {0, m.GetHeight() / 2, m.GetHeight() - 1})
    for (int x : {0, w / 2, w - 1}) EXPECT_TRUE(Near(Pixel(map, x, y), ground)) << x << "," << y << " " << Str(Pixel(map, x, y));
}

TEST_F(VistrelGl, StraightUpIsAllSkyAndLevelSplitsGroundAndSky) {
  Show([this](auto& s) { Plain(s); });
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, 32, 40};
  cam.azimuth = 0;
  cam.elevation = 1.5707;
  cam.UpdateOrientation();
  CVar* up = Capture();
  const SRgb sky{153, 179, 230};
  const int h = up->As<CMapWrap>()->GetHeight();
  const int w = window->ViewWidth();
  for (int y : {0, h / 2, h - 1})
    for (int x : {0, w / 2, w - 1}) EXPECT_TRUE(Near(Pixel(up, x, y), sky)) << Str(Pixel(up, x, y));
  cam.position = vistrel::Vec3d{32, 0, 15};
  cam.elevation = 0;
  cam.UpdateOrientation();
  CVar* level = Capture();
  EXPECT_TRUE(Near(Pixel(level, w / 2, 0), {153, 255, 76})) << Str(Pixel(level, w / 2, 0));
  EXPECT_TRUE(Near(Pixel(level, w / 2, h - 1), sky)) << Str(Pixel(level, w / 2, h - 1));
  // The clipboard's picture is top-down.
  ASSERT_TRUE(Wnd().CaptureToClipboard());
  const QImage clip = QApplication::clipboard()->image();
  ASSERT_FALSE(clip.isNull());
  const QColor top = clip.pixelColor(w / 2, 0);
  EXPECT_TRUE(Near({top.red(), top.green(), top.blue()}, sky));
}

TEST_F(VistrelGl, TheSkyBoxDrawsItsFacesAboveAndTheHudItsText) {
  Show([this](auto& s) {
    Plain(s);
    s.fogEnabled = true;
    s.skyboxShown = true;
    s.showHud = true;
  });
  EXPECT_EQ(Wnd().Skybox().LoadedCount(), 6) << rep.AllErrors();
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, 0, 15};
  cam.elevation = 0;
  cam.UpdateOrientation();
  CVar* frame = Capture();
  const int h = frame->As<CMapWrap>()->GetHeight();
  const int w = window->ViewWidth();
  // The top of the frame is the sky face's gradient, not the clear colour.
  const SRgb top = Pixel(frame, w - 20, h - 2);
  EXPECT_FALSE(Near(top, {153, 179, 230}, 2)) << Str(top);
  EXPECT_GT(top.b, top.r) << Str(top);
  // The centre shows the terrain.
  const SRgb centre = Pixel(frame, w / 2, h / 4);
  EXPECT_GT(centre.g, centre.b) << Str(centre);
  // The HUD's lines darken the top left: the same frame without them differs
  // there and nowhere else.
  Wnd().Hud().visible = false;
  CVar* bare = Capture();
  int changed = 0, elsewhere = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const SRgb a = Pixel(frame, x, y), b = Pixel(bare, x, y);
      const bool darker = a.r + a.g + a.b + 30 < b.r + b.g + b.b;
      if (!darker) continue;
      if (y > h - 140 && x < 300)
        ++changed;
      else
        ++elsewhere;
    }
  EXPECT_GT(changed, 200);
  EXPECT_EQ(elsewhere, 0);
}

// Sky box, fog, lighting, HUD and a water map together, as a new user's
// settings have them: the loop's first frames draw without an OpenGL error
// and the loop keeps running. (The sky box's quads are the first primitives
// of the window's life; nothing may ask OpenGL a question inside them.)
TEST_F(VistrelGl, TheLoopDrawsTheSkyBoxOverWaterFogAndLightWithoutErrors) {
  Show(
      [](auto& s) {
        s.startMaximised = false;
        s.fogEnabled = true;
        s.lightingEnabled = true;
        s.skyboxShown = true;
        s.showHud = true;
        s.waterShown = true;
      },
      true);
  ASSERT_EQ(Wnd().Skybox().LoadedCount(), 6) << rep.AllErrors();
  ASSERT_TRUE(Wnd().Landscape()->Water().IsInitialised()) << rep.AllErrors();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= 6 || Wnd().IsPaused() || !Wnd().IsShown(); }, 30000));
  EXPECT_FALSE(Wnd().IsPaused()) << rep.AllErrors();
  EXPECT_GE(Wnd().FrameCount(), 6u);
  EXPECT_EQ(rep.AllErrors(), "");
  EXPECT_EQ(window->windowTitle().toStdString(), "Vistrel");
}

// Mesa names both extensions and offers several texture units; the window
// wears the program's icon.
TEST_F(VistrelGl, MesaMultitexturesAndTheWindowWearsTheProgramsIcon) {
  class CIconUi : public CHeadlessUi {
   public:
    void* GetAppIcon() override { return &icon; }
    QIcon icon{QPixmap(16, 16)};
  } ui;
  SetHostUi(&ui);
  Show([this](auto& s) { Plain(s); });
  EXPECT_TRUE(Wnd().Multitexture());
  ASSERT_GT(Wnd().TextureUnits(), 1);
  EXPECT_TRUE(HasLog("Multitexturing enabled (" + std::to_string(Wnd().TextureUnits()) + " units)"));
  EXPECT_EQ(window->windowIcon().cacheKey(), ui.icon.cacheKey());
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  SetHostUi(nullptr);
}

// A cursor mesh from a reader registered by name stands on the picked
// point: white over the ground straight below the camera.
TEST_F(VistrelGl, TheCursorMeshIsDrawnAtThePickedPoint) {
  ASSERT_TRUE(RegisterCursorReader());
  Show([this](auto& s) {
    Plain(s);
    s.cursorMeshScale = {4, 4, 4};
  });
  // Shown again with a file the reader reads.
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  ASSERT_TRUE(UseCursorFile(host.Root() + "/cursor.obj"));
  const bool on = true;
  ASSERT_TRUE(Wnd().SettingsList().Store("UI.CursorMesh.IsShown", VarID_bool, &on));
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  ASSERT_NE(Wnd().CursorMesh(), nullptr) << rep.AllErrors();
  EXPECT_EQ(CursorReader().paths, std::vector<std::string>{host.Root() + "/cursor.obj"});
  ASSERT_TRUE(Wnd().CursorMesh()->visible);
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, 32, 40};
  cam.azimuth = 0;
  cam.elevation = -1.5707963;
  cam.UpdateOrientation();
  Wnd().SetCursor(32, 32, 10);
  CVar* frame = Capture();
  const int w = window->ViewWidth(), h = frame->As<CMapWrap>()->GetHeight();
  const SRgb white{255, 255, 255}, ground{153, 255, 76};
  EXPECT_TRUE(Near(Pixel(frame, w / 2, h / 2), white)) << Str(Pixel(frame, w / 2, h / 2));
  EXPECT_TRUE(Near(Pixel(frame, 2, 2), ground)) << Str(Pixel(frame, 2, 2));
  // Switched off, the ground shows again.
  Wnd().OnCommand(32806);
  CVar* off = Capture();
  EXPECT_TRUE(Near(Pixel(off, w / 2, h / 2), ground)) << Str(Pixel(off, w / 2, h / 2));
}

TEST_F(VistrelGl, APngCaptureReadsBackThroughTheImagePlugin) {
  Show([this](auto& s) { Plain(s); });
  const std::string file = host.Root() + "/shot.png";
  ASSERT_TRUE(Call(&ExtScreenCap, VarID_bool, {ST(file)}));
  EXPECT_TRUE(BoolResult()) << rep.AllErrors();
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width() % 4, 0);
  EXPECT_EQ(image.height(), window->ViewHeight());
}

// ---- the heightfield tools ----

// The wireframe cursor from straight above flat ground: the red pixels'
// box, square and centred on the picked point, cut into 8 x 8 cells, each
// marked where the loop passes.
TEST_F(VistrelGl, TheWireframeCursorCircleOverFlatGround) {
  Show([this](auto& s) { Plain(s); });
  Wnd().Landscape()->SetRenderMode(vistrel::CvLandscape::kWireframe);
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, 32, 40};
  cam.azimuth = 0;
  cam.elevation = -1.5707963;
  cam.UpdateOrientation();
  Wnd().SetMouseMode(2);
  Wnd().HfTool().SetCurrentTool(vistrel::CHfTool_dlg::kSmooth);
  Wnd().SetBrushRadius(12);
  Wnd().SetCursor(32, 32, 10);
  CVar* frame = Capture();
  const CMapWrap& m = *frame->As<CMapWrap>();
  const int w = window->ViewWidth(), h = m.GetHeight();
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  auto red = [&](int x, int y) {
    const SRgb p = Pixel(frame, x, y);
    return p.r > 200 && p.g < 90 && p.b < 90;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (red(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_GT(x1, x0 + 16) << "no cursor drawn";
  EXPECT_NEAR(x1 - x0, y1 - y0, 2);
  EXPECT_NEAR((x0 + x1) / 2.0, (w - 1) / 2.0, 2);
  EXPECT_NEAR((y0 + y1) / 2.0, (h - 1) / 2.0, 2);
  const char* const want[8] = {".######.", "##....##", "#......#", "#......#",
                               "#......#", "#......#", "##....##", ".######."};
  std::string got, expected;
  for (int cy = 0; cy < 8; ++cy) {
    for (int cx = 0; cx < 8; ++cx) {
      bool any = false;
      for (int y = y0 + (y1 - y0 + 1) * cy / 8; y < y0 + (y1 - y0 + 1) * (cy + 1) / 8 && !any; ++y)
        for (int x = x0 + (x1 - x0 + 1) * cx / 8; x < x0 + (x1 - x0 + 1) * (cx + 1) / 8 && !any; ++x) any = red(x, y);
      got += any ? '#' : '.';
    }
    got += '\n';
    expected += std::string(want[cy]) + '\n';
  }
  EXPECT_EQ(got, expected);
}

// The dialog: the thirteen tools, a choice reaching the tool, and the close
// box leaving mouse mode 2.
TEST_F(VistrelGl, TheToolDialogListsTheToolsAndClosesModeTwo) {
  Show([this](auto& s) { Plain(s); });
  vistrel::CHfTool_dlg& tool = Wnd().HfTool();
  tool.SetWindow(&Wnd(), Wnd().Landscape());
  tool.Show();
  Wnd().SetMouseMode(2);
  auto* dlg = window->findChild<QDialog*>("HfToolDlg");
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), "Heightfield tools");
  auto* list = dlg->findChild<QListWidget*>("toolList");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 13);
  EXPECT_EQ(list->item(0)->text(), "Point grab");
  EXPECT_EQ(list->item(12)->text(), "Perlin noise");
  list->setCurrentRow(11);
  EXPECT_EQ(tool.CurrentTool(), vistrel::CHfTool_dlg::kSmooth);
  dlg->close();
  EXPECT_FALSE(tool.IsShown());
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_FALSE(dlg->isVisible());
}

// Mode 2 over a small hilly terrain, seen from above and aside: the tool
// dialog and the cyan sphere of the cursor. With VORN_SCREENSHOT_OUT set the
// window and its dialog are saved there (the screenshot script's picture).
TEST_F(VistrelGl, TheCursorSphereOverHillsInModeTwo) {
  Show([this](auto& s) {
    Plain(s);
    s.lightingEnabled = true;
  });
  CMapWrap* hf = static_cast<CVar*>(Wnd().HeightfieldMap())->As<CMapWrap>();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float v = 10.0f + 6.0f * std::sin(x / 6.0f) * std::cos(y / 7.0f) + 0.1f * float(x + y);
      hf->SetPixel(x, y, &v);
    }
  ASSERT_TRUE(Wnd().RefreshHeightfield());
  Wnd().Landscape()->SetRenderMode(vistrel::CvLandscape::kPolygon);
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, -14, 42};
  cam.azimuth = 0;
  cam.elevation = -0.75;
  cam.UpdateOrientation();
  vistrel::CHfTool_dlg& tool = Wnd().HfTool();
  tool.SetWindow(&Wnd(), Wnd().Landscape());
  Wnd().SetMouseMode(2);
  tool.Show();
  tool.SetCurrentTool(vistrel::CHfTool_dlg::kRaiseBrush);
  Wnd().SetBrushRadius(8);
  float ground = 0;
  ASSERT_TRUE(Wnd().Landscape()->GetHeight(32, 30, &ground));
  Wnd().SetCursor(32, 30, ground);
  CVar* with = Capture();
  tool.Hide();
  CVar* without = Capture();
  // The sphere brightens the green and blue of the ground under it.
  const int w = window->ViewWidth(), h = with->As<CMapWrap>()->GetHeight();
  int brighter = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const SRgb a = Pixel(with, x, y), b = Pixel(without, x, y);
      brighter += a.b > b.b + 20;
    }
  EXPECT_GT(brighter, 30);
  if (const char* out = std::getenv("VORN_SCREENSHOT_OUT")) {
    Wnd().SetMouseMode(2);
    tool.Show();
    auto* dlg = window->findChild<QDialog*>("HfToolDlg");
    ASSERT_TRUE(dlg);
    dlg->move(window->geometry().topLeft() + QPoint(16, 72));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    const uint64_t frames = Wnd().FrameCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= frames + 5; }, 20000))
        << Wnd().IsPaused() << " " << rep.AllErrors();
    QApplication::processEvents();
    // The screen holds the OpenGL view; the dialog (a tool window no window
    // manager stacks here) is painted over it where it stands.
    const QRect area = window->frameGeometry();
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    {
      QPainter painter(&shot);
      painter.drawPixmap(dlg->geometry().topLeft() - area.topLeft(), dlg->grab());
      painter.setPen(Qt::gray);
      painter.drawRect(QRect(dlg->geometry().topLeft() - area.topLeft(), dlg->size()).adjusted(0, 0, -1, -1));
    }
    EXPECT_TRUE(shot.save(out)) << out;
  }
}

// The program's event loop ends when its main window closes, the 3D window
// shown or not: a shown 3D window kept the program running for good.
TEST_F(VistrelGl, ClosingTheMainWindowEndsTheEventLoopWhileTheWindowIsShown) {
  QWidget main;
  main.resize(200, 100);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  Show([this](auto& s) { Plain(s); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= 1; }, 20000));
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  limit.start(20000);
  QTimer::singleShot(0, &main, [&] { main.close(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(timedOut) << "the event loop ran on after the main window closed";
  limit.stop();
  // The quit closed the 3D window too, through its own hide.
  EXPECT_FALSE(Wnd().IsShown());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(HasLog("CVistrelWnd::HideWnd - done"));
}

// A window manager or a crashed compositor may destroy the native window
// itself, with no close: the hide runs all the same, the maps are free to
// save, and the 3D view opens again in new widgets.
TEST_F(VistrelGl, AWindowDestroyedByTheWindowSystemIsHiddenAndOpensAgain) {
  Show([this](auto& s) { Plain(s); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= 5; }, 20000));
  CVar* hfVar = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &hfVar));
  CMapWrap* hf = hfVar->As<CMapWrap>();
  EXPECT_TRUE(hf->GetBusyFlag());
  // Another client destroys the window, as a window manager would.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  // Checked: the server has done it when the answer comes.
  xcb_generic_error_t* error =
      xcb_request_check(other, xcb_destroy_window_checked(other, static_cast<xcb_window_t>(window->winId())));
  EXPECT_EQ(error, nullptr);
  free(error);
  xcb_disconnect(other);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Wnd().IsShown(); }, 20000));
  EXPECT_TRUE(HasLog("CVistrelWnd::HideWnd - done"));
  EXPECT_FALSE(hf->GetBusyFlag());
  ASSERT_FALSE(Scripts().empty());
  EXPECT_EQ(Scripts().back(), "qta:view.Refresh false");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vistrel_gl_destroyed";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(host.Project()->SetProjectPath((dir / "p.proj").string().c_str()));
  EXPECT_TRUE(host.Project()->AutoSaveMap("HF")) << rep.AllErrors();
  EXPECT_FALSE(HasError("CMapGroup::AutoSaveMap error:\r\n - map is busy"));
  std::filesystem::remove_all(dir);
  // The next show makes new widgets that draw, and the old ones go.
  QPointer<QWidget> old = window;
  EXPECT_EQ(Wnd().Surface(), nullptr);
  Scripts().clear();
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  ASSERT_TRUE(BoolResult()) << rep.AllErrors();
  EXPECT_TRUE(old.isNull());
  window = dynamic_cast<vistrel::CVistrelMainWindow*>(Wnd().Surface());
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= 5; }, 20000));
  EXPECT_TRUE(hf->GetBusyFlag());
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_FALSE(hf->GetBusyFlag());
}

// A paint while the loop is paused (a menu open over the view) leaves the
// last frame, not a buffer cleared to the sky's colour.
TEST_F(VistrelGl, APaintWhileAMenuIsOpenKeepsTheLastFrame) {
  Show([this](auto& s) {
    Plain(s);
    s.skyColour = {120, 180, 250};
  });
  auto& cam = Wnd().Camera();
  cam.position = vistrel::Vec3d{32, 32, 40};
  cam.azimuth = 0;
  cam.elevation = -1.5707;
  cam.UpdateOrientation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Wnd().FrameCount() >= 5; }, 20000));
  auto* view = qobject_cast<QOpenGLWidget*>(window->centralWidget());
  ASSERT_TRUE(view);
  const QImage before = view->grabFramebuffer();
  const QColor ground = before.pixelColor(before.width() / 2, before.height() / 2);
  ASSERT_NE(ground, QColor(120, 180, 250));
  Wnd().OnMenuEnter();
  ASSERT_TRUE(Wnd().IsPaused());
  const uint64_t frames = Wnd().FrameCount();
  // The view is painted into the window while paused, as under an open menu.
  struct SPaints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } paints;
  view->installEventFilter(&paints);
  view->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 20000));
  view->removeEventFilter(&paints);
  const QImage paused = view->grabFramebuffer();
  EXPECT_EQ(Wnd().FrameCount(), frames);
  EXPECT_EQ(paused.pixelColor(paused.width() / 2, paused.height() / 2), ground);
  Wnd().OnMenuLeave();
}

// Every tool bar button tells what it does; the camera buttons without a
// menu item carry their commands' tips, not their ids.
TEST_F(VistrelGl, EveryToolBarButtonHasATipOfItsCommand) {
  Show([this](auto& s) { Plain(s); });
  const std::pair<int, const char*> camera[] = {{32787, "Far distance up"}, {32788, "Far distance down"},
                                                {32789, "More triangles"},  {32790, "Fewer triangles"},
                                                {32791, "Walking"},         {32792, "Hovering"},
                                                {32795, "Turbo"}};
  for (const auto& [id, tip] : camera) {
    SCOPED_TRACE(id);
    QAction* action = window->Action(id);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->toolTip(), QString::fromLatin1(tip));
    EXPECT_FALSE(action->statusTip().isEmpty());
  }
  for (QAction* action : window->ToolBar()->actions()) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE(action->data().toInt());
    EXPECT_FALSE(action->toolTip().isEmpty());
    EXPECT_FALSE(action->toolTip().contains(QString::number(action->data().toInt())));
  }
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
}

}  // namespace vorn::test
