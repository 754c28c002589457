// The GUI's window services: one call installs every role, and
// the dialogs role drives real Qt dialogs (offscreen, driven by Qt Test).
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "app/ui/GuiHostUi.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VornGuiApp.h"
#include "core/hostui/HostUi.h"
#include "gui/GuiTestApp.h"

namespace vorn {
namespace {

TEST(GuiHostUiRoles, TheRunInstallsEveryRoleOfTheGuiWithOneCall) {
  SVornRunOptions options = GuiRunOptions("gui-roles");
  // Nothing in onShown closes the frame, so the run has to end through this delay.
  options.quitAfterMs = 0;
  // An ASSERT inside the callback leaves just the callback, and a callback that never runs fails
  // nothing. The flag is set as its last step and tested after the run, which covers both cases.
  bool checked = false;
  options.onShown = [&](CMainFrame& frame) {
    CHostUiCall ui;
    EXPECT_NE(dynamic_cast<CGuiShellHost*>(&ui.Shell()), nullptr);
    EXPECT_NE(dynamic_cast<CGuiViewHost*>(&ui.View()), nullptr);
    EXPECT_NE(dynamic_cast<CGuiDialogHost*>(&ui.Dialogs()), nullptr);
    EXPECT_NE(dynamic_cast<CGuiDisplayMetrics*>(&ui.Metrics()), nullptr);
    EXPECT_NE(dynamic_cast<CGuiMaterialEditor*>(&*CRoleCall<IMaterialEditor>()), nullptr);
    EXPECT_NE(dynamic_cast<CGuiCommandDialogs*>(&*CCommandDialogsCall()), nullptr);
    auto* windows = dynamic_cast<CGuiAppWindows*>(&*CAppWindowsCall());
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->GetMainFrame(), &frame);
    // The handle carries the address of the QWidget, so the frame is converted to that type before
    // the two are compared.
    EXPECT_EQ(ui.Shell().GetMainHWND(), static_cast<QWidget*>(&frame));
    checked = true;
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_TRUE(checked);
  // Asked anew after the run has returned: the roles must no longer be the GUI's classes, whose
  // objects belonged to the run.
  CHostUiCall ui;
  EXPECT_EQ(dynamic_cast<CGuiShellHost*>(&ui.Shell()), nullptr) << "the run takes its services away at the end";
  EXPECT_EQ(dynamic_cast<CGuiDialogHost*>(&ui.Dialogs()), nullptr);
  EXPECT_EQ(dynamic_cast<CGuiCommandDialogs*>(&*CCommandDialogsCall()), nullptr);
  EXPECT_EQ(dynamic_cast<CGuiAppWindows*>(&*CAppWindowsCall()), nullptr);
}

// A plug-in's window lies over the installed view, the status bar hidden
// while it is there.
TEST(GuiHostUiRoles, AChildWindowCoversTheView) {
  SVornRunOptions options = GuiRunOptions("gui-child");
  options.quitAfterMs = 0;
  bool checked = false;
  options.onShown = [&](CMainFrame& frame) {
    IViewHost& view = CHostUiCall().View();
    ASSERT_TRUE(view.HasView());
    auto* viewWnd = static_cast<QWidget*>(view.GetHWND());
    ASSERT_EQ(viewWnd, frame.centralWidget());
    // The child lives on the stack and ends before the view it is given to. A QObject leaves its
    // parent when destroyed, so the view does not delete it a second time.
    QWidget child;
    ASSERT_TRUE(view.SetChildWnd(&child, 0));
    EXPECT_EQ(child.parentWidget(), viewWnd);
    EXPECT_EQ(child.geometry(), viewWnd->rect());
    EXPECT_TRUE(frame.statusBar()->isHidden());
    // A null window takes the child away again, and the status bar has to come back with it.
    ASSERT_TRUE(view.SetChildWnd(nullptr, 0));
    EXPECT_FALSE(frame.statusBar()->isHidden());
    checked = true;
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_TRUE(checked);
}

// The file chooser of the dialogs role: the user types a name into Qt's
// dialog and presses Enter; the default extension is added.
TEST(GuiHostUiRoles, TheFileChooserReturnsWhatTheUserTyped) {
  CGuiHostUi gui;
  CMainFrame frame;
  gui.SetMainWindow(&frame);
  frame.show();
  InstallGuiHostUi(&gui);
  const std::string dir = std::string(std::getenv("HOME"));
  bool typed = false;
  // ChooseFile blocks in the dialog's own loop, so the typing comes from a timer that fires inside
  // that loop. It ticks until the dialog and its name field exist, and typed keeps later ticks
  // from typing again.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || typed) return;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) return;
    typed = true;
    name->clear();
    QTest::keyClicks(name, QStringLiteral("picked"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  driver.start(10);
  std::string chosen;
  EXPECT_TRUE(CHostUiCall().Dialogs().ChooseFile(false, "Save project as...", dir, "Vorn project files|*.proj|", "proj",
                                                 chosen));
  driver.stop();
  InstallGuiHostUi(nullptr);
  EXPECT_TRUE(typed);
  // "picked" has no extension of its own, so "proj" is added to it.
  EXPECT_EQ(chosen, dir + "/picked.proj");
  gui.SetMainWindow(nullptr);
}

}  // namespace
}  // namespace vorn
