// A command added as one record at run time: the main frame shows it in the
// menu after the item it names, on the tool bar and under its keys, with
// its caption, prompt and tip, and its key runs its handler.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "app/commands/CommandCatalogue.h"
#include "app/ui/MainFrame.h"

namespace vorn {
namespace {

constexpr int kAddedId = 40002;

TEST(CommandRecords, ARowAddedAtRunTimeIsInTheMenuTheToolBarAndTheKeys) {
  int runs = 0;
  SCommandRow row;
  row.first = row.last = kAddedId;
  row.name = "test.added_gui";
  row.texts = {"&Added", "Adds a thing", "Added", {"Ctrl+Shift+Q"}, "", true};
  row.handlerName = "OnAdded";
  row.run = [&runs](int) {
    ++runs;
    return true;
  };
  row.updateName = "OnUpdateAdded";
  row.update = [](CCmdUI& ui) { ui.Enable(true); };
  row.menuAfter = "tools.zoom";
  row.toolBarAfter = "view.base_zoom";
  AddCommandRecord(ECmdOwner::kFrame, row);
  {
    CMainFrame frame;
    QAction* action = frame.GetAction(kAddedId);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString("&Added\tCtrl+Shift+Q"));
    EXPECT_EQ(action->statusTip(), QString("Adds a thing"));
    EXPECT_EQ(action->toolTip(), QString("Added"));
    EXPECT_EQ(action->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Shift+Q")});
    EXPECT_TRUE(action->isIconVisibleInMenu());
    // In Tools after Zoom, and on the bar after Zoom out.
    const QList<QAction*> tools = frame.GetTopMenu(kMenuTools)->actions();
    const qsizetype zoom = tools.indexOf(frame.GetAction(32859));
    ASSERT_GE(zoom, 0);
    EXPECT_EQ(tools.value(zoom + 1), action);
    const QList<QAction*> bar = frame.GetToolBar()->actions();
    const qsizetype zoomOut = bar.indexOf(frame.GetAction(32863));
    ASSERT_GE(zoomOut, 0);
    EXPECT_EQ(bar.value(zoomOut + 1), action);
    // Its key runs its handler.
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.RunIdleUpdate();
    QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(runs, 1);
    frame.CloseWithoutQuestions();
  }
  EXPECT_TRUE(RemoveCommandRecord("test.added_gui"));
  CMainFrame without;
  EXPECT_EQ(without.GetAction(kAddedId), nullptr);
}

}  // namespace
}  // namespace vorn
