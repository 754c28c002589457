// The 3D window's keys and picking on a real window (Xvfb, Mesa's software
// renderer): key events through Qt, the pointer through the X server.
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <GL/glu.h>

#include <cmath>
#include <memory>

#include "core/VarList.h"
#include "plugins/Vistrel/ui/VistrelWindow.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

// Reuses a QApplication that already exists, since Qt allows one per process, and otherwise makes
// one that is never deleted. QApplication keeps references to argc and argv, so they are static.
// The platform variable must be set before the constructor, which reads it.
QApplication& InputApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_plugins_vistrel_gl";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "xcb");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class VistrelGlInput : public VistrelTest {
 protected:
  void SetUp() override {
    // Checked before InputApp, because the xcb platform ends the whole process when it cannot
    // reach a display; here the test just fails with a message.
    if (!qEnvironmentVariableIsSet("DISPLAY")) GTEST_FAIL() << "cannot make an OpenGL context: no X display";
    InputApp();
    VistrelTest::SetUp();
    vistrel::SetSceneGl(nullptr);
    vistrel::InstallVistrelWidgets();
  }
  void TearDown() override {
    VistrelTest::TearDown();
    vistrel::SetVistrelUiRunner(nullptr);
    QApplication::processEvents();
  }

  // A plain scene over flat ground at 10, the loop stopped: the test ticks.
  void Show() {
    Wnd().BuildSettings();
    vistrel::SVistrelSettings& s = Wnd().Settings();
    s.startMaximised = false;
    s.fogEnabled = s.lightingEnabled = s.showHud = s.skyboxShown = s.elevLutEnabled = s.detailShown = false;
    static_cast<CVar*>(Wnd().SettingsList().Handle())->As<CVarList>()->DeleteAll();
    ASSERT_TRUE(ProjectMap("HF", 64, 64, MAPTYPE_HF, 10.0f));
    ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
    ASSERT_TRUE(BoolResult()) << rep.AllErrors();
    window = dynamic_cast<vistrel::CVistrelMainWindow*>(Wnd().Surface());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->StopTimer();
  }

  // Angles are in radians, and a positive elevation looks up: the picking test sees sky at 0.5 and
  // ground at -1.0. The fields are written directly, so UpdateOrientation has to follow them.
  void Look(double x, double y, double z, double elevation) {
    auto& cam = Wnd().Camera();
    cam.position = vistrel::Vec3d{x, y, z};
    cam.azimuth = 0;
    cam.elevation = elevation;
    cam.UpdateOrientation();
  }

  vistrel::CVistrelMainWindow* window = nullptr;
};

}  // namespace

TEST_F(VistrelGlInput, TypedCharactersAreComparedExactlyAndMovementKeysInBothCases) {
  Show();
  QWidget* view = window->centralWidget();
  // Shift+P types 'P', not the binding 'p'.
  QTest::keyClick(view, 'P', Qt::ShiftModifier);
  EXPECT_FALSE(Wnd().IsPaused());
  QTest::keyClick(view, 'p');
  EXPECT_TRUE(Wnd().IsPaused());
  QTest::keyClick(view, 'p');
  EXPECT_FALSE(Wnd().IsPaused());
  // Shift+W still moves forward.
  Look(32, 10, 60, 0);
  // The key is held over one tick and released before the next, so the first OnTimer moves the
  // camera and the second must not.
  QTest::keyPress(view, 'W', Qt::ShiftModifier);
  Wnd().OnTimer();
  QTest::keyRelease(view, 'W', Qt::ShiftModifier);
  const vistrel::Vec3d after = Wnd().Camera().position;
  // hypot measures the step across the ground whatever its direction: one tick covers 5 units.
  EXPECT_NEAR(std::hypot(after.x - 32, after.y - 10), 5, 1e-6);
  Wnd().OnTimer();
  EXPECT_EQ(Wnd().Camera().position.y, after.y);
  // Tab is turbo, not focus navigation; the view keeps the focus.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_TRUE(Wnd().Turbo());
  // Esc hides.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(Wnd().IsShown());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(VistrelGlInput, PickingFindsTheGroundUnderThePointerAndNothingInTheSky) {
  Show();
  QWidget* view = window->centralWidget();
  // Over the sky.
  Look(32, 0, 30, 0.5);
  QCursor::setPos(view->mapToGlobal(QPoint(view->width() / 2, view->height() / 4)));
  // A position that differs from the -1 of a miss, so a Pick that left the cursor alone would fail
  // the checks below.
  Wnd().SetCursor(5, 5, 5);
  Wnd().Pick();
  EXPECT_EQ(Wnd().CursorX(), -1);
  EXPECT_EQ(Wnd().CursorY(), -1);
  EXPECT_EQ(Wnd().CursorZ(), -1);

  // Over flat ground: the test's own intersection of the pointer's ray with
  // the plane of the terrain.
  Look(32, 0, 40, -1.0);
  // Off the centre on both axes: at the exact centre a flipped axis would give the same ray and go
  // unnoticed.
  const QPoint local(view->width() / 2 + 37, view->height() / 2 + 21);
  QCursor::setPos(view->mapToGlobal(local));
  // Makes sure that the X server really put the pointer there; otherwise Pick and the ray below
  // would start from different points.
  ASSERT_EQ(QCursor::pos(), view->mapToGlobal(local));
  Wnd().Pick();
  ASSERT_GE(Wnd().CursorX(), 0);
  float ground = 0;
  ASSERT_TRUE(Wnd().Landscape()->GetHeightInterp(32, 32, &ground));
  ASSERT_TRUE(window->MakeCurrent());
  GLdouble model[16], proj[16];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Wnd().Camera().Apply();
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glPopMatrix();
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  const GLint viewport[4] = {0, 0, window->ViewWidth(), window->ViewHeight()};
  const double ratio = view->devicePixelRatioF();
  // Qt counts logical pixels down from the top, OpenGL device pixels up from the bottom. With a
  // ratio of 2 and a view 800 device pixels high, a local y of 221 becomes 800 - 442 = 358.
  const double wx = local.x() * ratio, wy = window->ViewHeight() - local.y() * ratio;
  GLdouble n[3], f[3];
  ASSERT_TRUE(gluUnProject(wx, wy, 0, model, proj, viewport, &n[0], &n[1], &n[2]));
  ASSERT_TRUE(gluUnProject(wx, wy, 1, model, proj, viewport, &f[0], &f[1], &f[2]));
  window->DoneCurrent();
  // The points at depth 0 and 1 lie on the near and far planes, and t is the fraction of the way
  // between them where the ray meets the ground. With near z 39, far z -61 and ground 10, t is -29
  // / -100 = 0.29.
  const double t = (ground - n[2]) / (f[2] - n[2]);
  const double gx = n[0] + (f[0] - n[0]) * t, gy = n[1] + (f[1] - n[1]) * t;
  EXPECT_NEAR(Wnd().CursorX(), gx, 0.1);
  EXPECT_NEAR(Wnd().CursorY(), gy, 0.1);
  EXPECT_NEAR(Wnd().CursorZ(), ground, 1e-4);
}

TEST_F(VistrelGlInput, TheToolBarGivesTheFocusBackAndHandsKeysOn) {
  Show();
  QToolBar* bar = window->ToolBar();
  ASSERT_TRUE(bar);
  window->activateWindow();
  bar->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(bar->hasFocus());
  QTest::keyClick(bar, 'p');
  EXPECT_TRUE(Wnd().IsPaused());
  QTest::keyClick(bar, 'p');
  EXPECT_FALSE(Wnd().IsPaused());
}

// A command row added before the first show gets its menu item with its
// texts, and its key runs it through the window.
TEST_F(VistrelGlInput, ARowAddedAtRunTimeIsInTheMenuAndItsKeyRunsIt) {
  auto runs = std::make_shared<int>(0);
  const SPluginCommand row = MarkerCommand(runs);
  ASSERT_TRUE(Wnd().Commands().Add(row));
  Show();

  QMenu* options = nullptr;
  for (QAction* top : window->menuBar()->actions())
    if (top->menu() && top->text() == QStringLiteral("Options")) options = top->menu();
  ASSERT_TRUE(options);
  const QList<QAction*> items = options->actions();
  ASSERT_GE(items.size(), 2);
  // The added row comes last, with a separator just before it, hence the two items required above.
  QAction* marker = items.back();
  EXPECT_EQ(marker, window->Action(12099));
  // Qt draws the part after the tab in the menu's shortcut column without binding a key to it.
  EXPECT_EQ(marker->text(), QStringLiteral("Marker\t,"));
  EXPECT_EQ(marker->statusTip(), QStringLiteral("Mark the point"));
  EXPECT_EQ(marker->toolTip(), QStringLiteral("Marker"));
  EXPECT_TRUE(marker->isCheckable());
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  // The records' own keys as the menu shows them: a combination as the
  // shortcut, a binding after the text.
  ASSERT_TRUE(window->Action(57643));
  EXPECT_EQ(window->Action(57643)->text(), QStringLiteral("Undo"));
  EXPECT_EQ(window->Action(57643)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(window->Action(12022)->text(), QStringLiteral("Pause\tP"));
  EXPECT_TRUE(window->Action(12022)->shortcut().isEmpty());

  // Each run flips the check mark: the key makes run 1 and checks it, the trigger makes run 2 and
  // clears it.
  QTest::keyClick(window->centralWidget(), ',');
  EXPECT_EQ(*runs, 1);
  EXPECT_TRUE(marker->isChecked());
  marker->trigger();
  QApplication::processEvents();
  EXPECT_EQ(*runs, 2);
  EXPECT_FALSE(marker->isChecked());
}

}  // namespace vorn::test
