// The diagnostic windows' commands and the performance plug-in's gate.
#include "app/commands/DiagCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtManager.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Windows that only remember whether they are shown.
class CFakeWindows : public IDiagWindows {
 public:
  // The log view exists from the start, so the toggle can be tested first; the test later clears
  // hasLog alone to reach the disabled state.
  bool hasLog = true, log = false, explorer = false, chart = false, throttle = false;
  // A count rather than a flag, because explorer is already true after the first show and could
  // not reveal a second call.
  int explorerShows = 0;
  bool HasLogView() const override { return hasLog; }
  bool IsLogShown() const override { return log; }
  void ShowLog() override { log = true; }
  void HideLog() override { log = false; }
  bool IsExplorerShown() const override { return explorer; }
  void ShowExplorer() override {
    explorer = true;
    ++explorerShows;
  }
  bool IsRamChartShown() const override { return chart; }
  void ShowRamChart() override { chart = true; }
  void HideRamChart() override { chart = false; }
  bool IsThrottleShown() const override { return throttle; }
  void ShowThrottle() override { throttle = true; }
  void CloseThrottle() override { throttle = false; }
};

// Each call starts from a fresh CCmdUI, so the result reflects the windows at that moment and
// carries nothing over from an earlier query.
CCmdUI Rule(CCommandRouter& router, int id) {
  CCmdUI ui(id);
  router.Update(ui);
  return ui;
}

TEST(DiagCommands, EventLogTogglesAndIsDisabledWithoutIt) {
  CReportCapture rep;
  CCommandRouter router;
  CFakeWindows w;
  RegisterDiagCommands(router, w);
  EXPECT_TRUE(router.Execute(ID_UTILITIES_EVENT_LOG));
  EXPECT_TRUE(w.log);
  EXPECT_EQ(Rule(router, ID_UTILITIES_EVENT_LOG).Checked(), true);
  EXPECT_TRUE(router.Execute(ID_UTILITIES_EVENT_LOG));
  EXPECT_FALSE(w.log);
  EXPECT_EQ(Rule(router, ID_UTILITIES_EVENT_LOG).Checked(), false);
  // The log is already hidden here, so the disabled state comes from the absent view and not from
  // the shown flag.
  w.hasLog = false;
  EXPECT_EQ(Rule(router, ID_UTILITIES_EVENT_LOG).Enabled(), false);
  // The explorer: shown (and filled) by each choice, checked while shown.
  EXPECT_TRUE(router.Execute(ID_OPTIONS_EXPLORE_ALL));
  // Unlike the event log, a second choice does not hide the explorer: it calls ShowExplorer again,
  // which takes the count to 2.
  EXPECT_TRUE(router.Execute(ID_OPTIONS_EXPLORE_ALL));
  EXPECT_EQ(w.explorerShows, 2);
  EXPECT_EQ(Rule(router, ID_OPTIONS_EXPLORE_ALL).Checked(), true);
  // One line for each executed command, in order. The Rule queries in between add none.
  EXPECT_EQ(rep.Logs(), Msgs({"OnUtilitiesEventlog (CMainFrame)", "OnUtilitiesEventlog (CMainFrame)",
                              "OnOptionsExploreall (CMainFrame)", "OnOptionsExploreall (CMainFrame)"}));
}

class KestrowGateTest : public ::testing::Test {
 protected:
  // The whole start-up: the command rules ask for an initialised program.
  void SetUp() override {
    m_fixture = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(m_fixture->App().InitInstance(true));
  }
  void TearDown() override { m_fixture.reset(); }
  std::unique_ptr<CAppFixture> m_fixture;
  // Lists the plug-in with its enable flag (the file is never there).
  void ListKestrow(bool enabled) {
    // The list is fetched before the tree is locked; the lock then covers the edits until the
    // helper returns. A failed ASSERT in here leaves only this helper, not the calling test.
    CVarList* list = nullptr;
    ASSERT_TRUE(GetExtManager()->GetDllInfoList(&list));
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVar* entry = nullptr;
    // Get-or-create lets the same helper list the plug-in as disabled first and later switch it to
    // enabled.
    ASSERT_TRUE(list->GetOrCreate(VarID_varlist, kKestrowPlugin, &entry));
    entry->As<CVarList>()->SetValueA<std::string>("FileName", "Kestrow_NT.qev");
    entry->As<CVarList>()->SetValueA<bool>("EnableFlag", enabled);
  }
  // A missing entry, a missing flag and a stored false all give false. The EXPECT on GetDllInfo is
  // what tells a missing entry from a disabled one.
  bool EnableFlag() {
    CVarList* entry = nullptr;
    EXPECT_TRUE(GetExtManager()->GetDllInfo(kKestrowPlugin, &entry));
    CSettingsTree::CLock lock(*GetSettingsTree());
    const bool* flag = entry ? entry->FindData<bool>("EnableFlag") : nullptr;
    return flag && *flag;
  }
};

// Takes each window through the same four stages: plug-in not listed, listed but disabled,
// enabled, and chosen again while shown. The stages build on one another, so their order matters.
TEST_F(KestrowGateTest, BothWindowsShareTheGate) {
  struct SCase {
    int id;
    const char* install;
    const char* enable;
    // A pointer to member, so that one loop body can check either window's flag through
    // w.*c.shown.
    bool CFakeWindows::*shown;
  };
  const SCase cases[] = {
      {ID_OPTIONS_RAMCHART, "To use the RAM chart window, you must install the 'Kestrow_NT' plugin.",
       "To use the RAM chart window, you must enable the 'Kestrow_NT' plugin.\r\n\r\nShall we load the plugin now?",
       &CFakeWindows::chart},
      {ID_OPTIONS_THROTTLE_CPU, "To use the CPU throttle window, you must install the 'Kestrow_NT' plugin.",
       "To use the CPU throttle window, you must enable the 'Kestrow_NT' plugin.\r\n\r\nShall we load the plugin "
       "now?",
       &CFakeWindows::throttle},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.id);
    CCommandRouter router;
    CFakeWindows w;
    RegisterDiagCommands(router, w);
    // The command is enabled even while the plug-in is not listed; the refusal comes as a notice
    // when it is executed.
    EXPECT_EQ(Rule(router, c.id).Enabled(), true);
    {
      // Not listed: the notice, nothing shown.
      CReportCapture rep;
      EXPECT_TRUE(router.Execute(c.id));
      EXPECT_EQ(rep.Notes(), Msgs({c.install}));
      EXPECT_FALSE(w.*c.shown);
    }
    ListKestrow(false);
    {
      // Listed but disabled: the question; Cancel (the default) ends there.
      CReportCapture rep;
      EXPECT_TRUE(router.Execute(c.id));
      EXPECT_EQ(rep.Queries().size(), 1u);
      // A substring search, as the query may carry other text around the expected sentence.
      EXPECT_NE(rep.Queries()[0].find(c.enable), std::string::npos) << rep.Queries()[0];
      // Cancelling must leave the stored flag off as well as the window shut.
      EXPECT_FALSE(EnableFlag());
      EXPECT_FALSE(w.*c.shown);
    }
    // Once the entry is enabled the window opens without its file being present, so the gate goes
    // by the flag here.
    ListKestrow(true);
    EXPECT_TRUE(router.Execute(c.id));
    EXPECT_TRUE(w.*c.shown);
    EXPECT_EQ(Rule(router, c.id).Checked(), true);
    // Again: closed, without asking the gate.
    EXPECT_TRUE(router.Execute(c.id));
    EXPECT_FALSE(w.*c.shown);
    EXPECT_EQ(Rule(router, c.id).Checked(), false);
    CVarList* list = nullptr;
    ASSERT_TRUE(GetExtManager()->GetDllInfoList(&list));
    CSettingsTree::CLock lock(*GetSettingsTree());
    // Both cases run in one application, so the entry has to go. Otherwise the throttle case would
    // start with a listed plug-in and never get the install notice.
    list->DeleteItemA(kKestrowPlugin);
  }
}

TEST_F(KestrowGateTest, OkLoadsAndAFailedLoadIsAnErrorNotice) {
  ListKestrow(false);
  CReportCapture rep;
  // Replaces the default answer, Cancel, so that the gate goes on to try the load.
  rep.SetAnswer(IDOK);
  // The plug-in's file is never there: the load fails, the window stays shut.
  EXPECT_FALSE(KestrowGate(EKestrowUser::kThrottle));
  // Stops here if there is no notice, because back() on an empty vector is undefined.
  ASSERT_FALSE(rep.Notes().empty());
  // Only the last notice is compared; others may come before it.
  EXPECT_EQ(rep.Notes().back(), "Error: could not load 'Kestrow_NT' plugin for CPU throttle.");
}

}  // namespace
}  // namespace vorn
