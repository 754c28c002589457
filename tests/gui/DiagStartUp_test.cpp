// The program's start-up gives the project its progress window and the
// event log its place on the report path; the frame carries their commands.
#include <gtest/gtest.h>
#include <QAction>

#include "app/VornApp.h"
#include "app/commands/DiagCommands.h"
#include "app/ui/CalcProgressDlg3.h"
#include "app/ui/MainFrame.h"
#include "core/Report.h"
#include "core/log/EventLog.h"
#include "gui/GuiTestApp.h"
#include "project/MapGroup.h"

namespace vorn {
namespace {

TEST(DiagStartUp, TheProgressWindowAndTheEventLogAreInPlace) {
  SVornRunOptions options = GuiRunOptions("gui-diag");
  options.quitAfterMs = 0;
  bool checked = false;
  options.onShown = [&](CMainFrame& frame) {
    CMapGroup* group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    auto* progress = dynamic_cast<CCalcProgress_dlg3*>(group->GetProgressWnd());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->parentWidget(), &frame);
    EXPECT_TRUE(GetVornApp()->Log().GetEventLog().IsAttached());
    for (int id : {ID_UTILITIES_EVENT_LOG, ID_OPTIONS_EXPLORE_ALL, ID_OPTIONS_RAMCHART, ID_OPTIONS_THROTTLE_CPU})
      EXPECT_TRUE(frame.GetRouter().HasHandler(id)) << id;
    // A report reaches the log and the view tick pops it up.
    ReportError("DiagStartUp error:\r\n - sample");
    frame.OnViewTick();
    CCmdUI ui(ID_UTILITIES_EVENT_LOG);
    frame.GetRouter().Update(ui);
    EXPECT_EQ(ui.Checked(), true);
    checked = true;
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace vorn
