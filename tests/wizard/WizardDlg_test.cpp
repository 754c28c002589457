/*
 * Drives the wizard without windows: a recording runner takes the place of the modal loop, notes
 * the program name and pane types it is handed, and returns a preset answer that DoModal passes
 * on. The runner is a local object installed through SetWizardRunner, so its test puts null back
 * at the end. The remaining test provokes failing pane types and reads the reported errors through
 * a capture object.
 */
#include "wizard/WizardDlg.h"

#include <gtest/gtest.h>

#include "core/TypeIds.h"
#include "platform/MsgBox.h"
#include "support/core/ResCapture.h"

namespace vorn {
namespace {

struct RecordingRunner : IWizardRunner {
  int answer = IDOK;
  std::string seenName;
  std::vector<int> seenTypes;
  int RunModal(CWizardDlg& wizard) override {
    seenName = wizard.m_progName;
    for (int i = 0; i < wizard.GetPaneCount(); ++i) seenTypes.push_back(wizard.GetPane(i)->GetType());
    return answer;
  }
};

TEST(WizardDlg, WithoutRunnerIsCancelled) {
  SetWizardRunner(nullptr);
  CWizardDlg wizard;
  wizard.m_progName = "NewMapWizard";
  wizard.SetFirstPane(kPaneAlgorithms);
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

TEST(WizardDlg, FirstPaneEmptiesTheListAndPanesCarryTheirFields) {
  RecordingRunner runner;
  SetWizardRunner(&runner);
  CWizardDlg wizard;
  wizard.m_progName = "ImportHF_Wizard";
  wizard.AddPane(kPaneOpen);
  wizard.SetFirstPane(kPaneImport);
  CWizardPane* design = nullptr;
  wizard.AddPane(kPaneDesign, &design);
  ASSERT_NE(design, nullptr);
  static_cast<CWizardPane_Design*>(design)->SetRatio(4);

  CWizardPane* found = nullptr;
  ASSERT_TRUE(wizard.GetPaneByType(kPaneImport, &found));
  static_cast<CWizardPane_Import*>(found)->SetFilename("/tmp/a.ter");
  // kPaneOpen was appended before SetFirstPane, which clears the list first, so only panes added
  // from then on can be found.
  EXPECT_FALSE(wizard.GetPaneByType(kPaneOpen, &found));

  EXPECT_EQ(wizard.DoModal(), IDOK);
  EXPECT_EQ(runner.seenName, "ImportHF_Wizard");
  EXPECT_EQ(runner.seenTypes, (std::vector<int>{kPaneImport, kPaneDesign}));
  ASSERT_TRUE(wizard.GetPaneByType(kPaneImport, &found));
  EXPECT_EQ(static_cast<CWizardPane_Import*>(found)->GetFilename(), "/tmp/a.ter");
  // The two panes hold indexes 0 and 1; an index past the end gives null.
  EXPECT_EQ(wizard.GetPane(2), nullptr);
  SetWizardRunner(nullptr);
}

// A pane that cannot be made is reported with the path's own text and
// leaves the list as it was.
TEST(WizardDlg, PanesThatCannotBeMadeAreReported) {
  struct SCase {
    const char* what;
    int type;
    bool append;
    const char* error;
  };
  const SCase cases[] = {
      {"append, unknown type", 9999, true, "CWizardDlg::AddPane error:\r\n - Cannot create new pane"},
      {"append, a type without data", VarID_void, true, "CWizardDlg::AddPane error:\r\n - Cannot get pane var data"},
      {"insert, unknown type", 9999, false, "CWizardDlg::AddPane error:\r\n - Cannot create pane"},
      {"insert, a type without data", VarID_void, false, "CWizardDlg::AddPane error:\r\n - Cannot create pane"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CWizardDlg wizard;
    wizard.SetFirstPane(kPaneAlgorithms);
    CResCapture cap;
    // Appending and inserting word the same failure differently, so each path needs its own
    // expected text.
    EXPECT_EQ(c.append ? wizard.AddPane(c.type) : wizard.AddNextPane(c.type), nullptr);
    EXPECT_TRUE(cap.HasError(c.error)) << cap.AllErrors();
    // The one pane left is the one SetFirstPane made.
    EXPECT_EQ(wizard.GetPaneCount(), 1);
  }
}

}  // namespace
}  // namespace vorn
