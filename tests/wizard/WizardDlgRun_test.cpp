// The wizard without a window: buttons, moving between panes, committing,
// abandoning, the layout with fixed metrics, the animation and resizing.
#include <gtest/gtest.h>

#include "core/settings/SettingsTree.h"
#include "platform/MsgBox.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

// Drives the wizard through its model, mostly with a null window, and checks button captions,
// results, the trail logged by fake panes and the Quill program left in the engine. A test fills a
// CWizardDlg with panes, calls Start, presses buttons or quits, then reads the state back; a
// result of 0 means the wizard is still open. The Quill engine and settings tree are reached
// through global getters and outlive each wizard, so tests look there after an OK or Abandon. The
// later tests fix the font and frame metrics so that pixel sizes can be computed by hand.
struct SButtonCase {
  int panes;
  int nextPresses;  // before looking
  std::string caption;
  bool prevVisible;
  // Empty with zero or one pane, otherwise the 1-based position over the pane count.
  std::string counter;
};

TEST_F(WizardTest, ButtonsAndBannerFollowThePaneCountAndPosition) {
  const SButtonCase cases[] = {
      {0, 0, "Close", false, ""},
      {1, 0, "OK", false, ""},
      {3, 0, "Next >>", false, "(1/3)"},
      {3, 1, "Next >>", true, "(2/3)"},
      {3, 2, "OK", true, "(3/3)"},
  };
  for (const SButtonCase& c : cases) {
    CWizardDlg wizard;
    wizard.m_progName = "ButtonsWizard";
    for (int i = 0; i < c.panes; ++i) AddFake(wizard, "P" + std::to_string(i + 1));
    wizard.Start(nullptr);
    for (int i = 0; i < c.nextPresses; ++i) wizard.OnNextButton();
    // Packs both inputs into one number for the failure message: 3 panes after 2 presses reads 32.
    SCOPED_TRACE(c.panes * 10 + c.nextPresses);
    EXPECT_EQ(wizard.GetNextCaption(), c.caption);
    EXPECT_EQ(wizard.IsPrevVisible(), c.prevVisible);
    EXPECT_EQ(wizard.GetBannerCounter(), c.counter);
    EXPECT_EQ(wizard.GetResult(), 0);
    // Without panes there is no title to check, and a single press of Close already ends with
    // IDOK.
    if (c.panes == 0) {
      wizard.OnNextButton();
      EXPECT_EQ(wizard.GetResult(), IDOK);
    } else {
      EXPECT_EQ(wizard.GetBannerTitle(), "P" + std::to_string(c.nextPresses + 1));
      wizard.Abandon();
    }
  }
}

// Committing is a separate pass: both panes have accepted Next before A commits. For each pane the
// result holds its pre statements, then what its commit wrote, then its post statements, so A's
// proj_Free comes before B's proj_Init.
TEST_F(WizardTest, OkCommitsEveryPaneInOrderFramedByItsPreAndPostPrograms) {
  CWizardDlg wizard;
  wizard.m_progName = "OrderWizard";
  for (const char* title : {"A", "B"}) {
    CFakePane* pane = AddFake(wizard, title);
    CQuillBlock* pre = nullptr;
    CQuillBlock* post = nullptr;
    ASSERT_TRUE(pane->m_preProgram.GetOrCreateBlock("main", &pre));
    ASSERT_TRUE(pane->m_postProgram.GetOrCreateBlock("main", &post));
    ASSERT_TRUE(pre->AddFuncCall("Project.proj_Init", nullptr));
    ASSERT_TRUE(pre->AddValueT<int32_t>(title, 1));
    ASSERT_TRUE(post->AddFuncCall("Project.proj_Free", nullptr));
    // Runs only during the commit pass and writes into the block GetMainBlock hands out. A failing
    // ASSERT here leaves the lambda, not the test, which carries on to its own checks.
    pane->commit = [](CFakePane& p) {
      CQuillBlock* main = nullptr;
      ASSERT_TRUE(p.GetMainBlock(&main));
      ASSERT_TRUE(main->AddFuncCall("View.view_ShowMap", nullptr));
    };
  }
  wizard.Start(nullptr);
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetActiveIndex(), 1);
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(FakeTrail(), (std::vector<std::string>{"show:A", "next:A", "show:B", "next:B", "commit:A", "commit:B"}));
  EXPECT_EQ(ProgramStatements("OrderWizard"),
            (std::vector<std::string>{"Project.proj_Init", "View.view_ShowMap", "Project.proj_Free", "Project.proj_Init",
                                      "View.view_ShowMap", "Project.proj_Free"}));
  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  ASSERT_TRUE(GetQuillEngine()->GetProgram("OrderWizard", &program) && program->GetBlock("main", &main));
  // Each pre block adds its call before its value, yet A is expected at 0 and B at 1, so these
  // positions do not count the calls.
  EXPECT_EQ(main->FindItemA("A"), 0);
  EXPECT_EQ(main->FindItemA("B"), 1);
}

TEST_F(WizardTest, PanesNeverShownAreCommittedToo) {
  CWizardDlg wizard;
  wizard.m_progName = "UnshownWizard";
  AddFake(wizard, "A");
  AddFake(wizard, "B")->commit = [](CFakePane& p) {
    CQuillBlock* main = nullptr;
    ASSERT_TRUE(p.GetMainBlock(&main));
    main->AddFuncCall("Project.proj_Init", nullptr);
  };
  wizard.Start(nullptr);
  // A is still the active pane here, so B's statement can only come from the commit pass and not
  // from B having been shown.
  wizard.CommitAndQuit();  // as a pane that finishes early would
  EXPECT_EQ(wizard.GetResult(), IDOK);
  EXPECT_EQ(ProgramStatements("UnshownWizard"), std::vector<std::string>{"Project.proj_Init"});
  // A committed program stays in the engine after the wizard is done, so it is removed by name.
  GetQuillEngine()->DeleteProgram("UnshownWizard");
}

TEST_F(WizardTest, ARefusingLastPaneCommitsNothing) {
  CWizardDlg wizard;
  wizard.m_progName = "RefuseWizard";
  // The refusal is the pane's answer to Next: the trail shows it was asked, but no commit entry
  // follows and the wizard stays on pane 0.
  AddFake(wizard, "A")->acceptNext = false;
  wizard.Start(nullptr);
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetResult(), 0);
  EXPECT_EQ(wizard.GetActiveIndex(), 0);
  EXPECT_EQ(FakeTrail(), (std::vector<std::string>{"show:A", "next:A"}));
}

// The exception does not escape OnNextButton. It becomes a logged error, the result is IDCANCEL
// rather than IDOK, and the program is gone from the engine.
TEST_F(WizardTest, AThrowingCommitIsReportedAndEndsWithCancel) {
  CWizardDlg wizard;
  wizard.m_progName = "ThrowWizard";
  AddFake(wizard, "A")->throwOnCommit = true;
  wizard.Start(nullptr);
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetResult(), IDCANCEL);
  EXPECT_TRUE(rec->HasError("CWizardDlg::CommitAndQuit error:\r\n - function has thrown an exception"));
  EXPECT_FALSE(ProgramExists("ThrowWizard"));
}

TEST_F(WizardTest, AbandoningLeavesNoProgramAndTheWizardOpensAgain) {
  // The second round reuses the program name, so a program surviving the first Abandon would be in
  // its way.
  for (int round = 0; round < 2; ++round) {
    CWizardDlg wizard;
    wizard.m_progName = "AgainWizard";
    AddFake(wizard, "A");
    wizard.Start(nullptr);
    EXPECT_TRUE(ProgramExists("AgainWizard"));
    EXPECT_EQ(rec->CountErrors("cannot create wizard program"), 0);
    wizard.Abandon();
    EXPECT_EQ(wizard.GetResult(), IDCANCEL);
    EXPECT_FALSE(ProgramExists("AgainWizard"));
  }
}

TEST_F(WizardTest, ALeftOverProgramIsReplacedWhenTheWizardStarts) {
  CQuillProgram* old = nullptr;
  ASSERT_TRUE(GetQuillEngine()->CreateProgram("LeftWizard", &old));
  CQuillBlock* main = nullptr;
  // The old program gets a statement while the new pane commits none. An empty list at the end
  // therefore proves replacement; had the wizard appended to the old program, proj_Free would
  // still be there.
  ASSERT_TRUE(old->GetOrCreateBlock("main", &main) && main->AddFuncCall("Project.proj_Free", nullptr));
  CWizardDlg wizard;
  wizard.m_progName = "LeftWizard";
  AddFake(wizard, "A");
  wizard.Start(nullptr);
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetResult(), IDOK);
  EXPECT_TRUE(ProgramStatements("LeftWizard").empty());
  GetQuillEngine()->DeleteProgram("LeftWizard");
}

TEST_F(WizardTest, PrevGoesBackAndKeepsTheCounter) {
  CWizardDlg wizard;
  AddFake(wizard, "A");
  AddFake(wizard, "B");
  wizard.Start(nullptr);
  wizard.OnNextButton();
  wizard.OnPrevButton();
  EXPECT_EQ(wizard.GetActiveIndex(), 0);
  EXPECT_EQ(wizard.GetBannerCounter(), "(1/2)");
  wizard.Abandon();
}

TEST_F(WizardTest, PanesAreAddedAndRemovedAroundTheActiveOne) {
  CWizardDlg wizard;
  AddFake(wizard, "A");
  AddFake(wizard, "B");
  wizard.Start(nullptr);
  // Inserts directly after the active pane, not at the end: A, B becomes A, mosaic, B.
  wizard.AddNextPane(kPaneMosaic);
  EXPECT_TRUE(wizard.IsNextPaneType(kPaneMosaic));
  EXPECT_EQ(wizard.GetPaneCount(), 3);
  EXPECT_EQ(wizard.GetBannerCounter(), "(1/3)");
  // The next pane is a mosaic pane, so asking to remove an open pane must leave the count at 3.
  wizard.KillNextPaneIf(kPaneOpen);
  EXPECT_EQ(wizard.GetPaneCount(), 3);
  wizard.KillNextPaneIf(kPaneMosaic);
  // With the mosaic pane gone, B has moved back to index 1.
  EXPECT_EQ(wizard.GetPaneType(1), kFakePaneType);
  // Drops everything after the active pane. A is then both first and last, which turns its caption
  // into OK.
  wizard.KillSubsequentPanes();
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  EXPECT_EQ(wizard.GetNextCaption(), "OK");
  EXPECT_EQ(wizard.FindPaneByType(kPaneMosaic), -1);
  wizard.Abandon();
}

TEST_F(WizardTest, EveryPaneTypeMakesItsPane) {
  const int types[] = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212,
                       213, 214, 215, 216, 217, 218, 219, 220, 221, 2121, 2122};
  CWizardDlg wizard;
  for (int type : types) {
    CWizardPane* pane = nullptr;
    // ASSERT rather than EXPECT, because the next line dereferences the pane.
    ASSERT_NE(wizard.AddPane(type, &pane), nullptr) << type;
    EXPECT_EQ(pane->GetType(), type);
  }
  EXPECT_EQ(wizard.GetPaneCount(), 23);
}

// ---- Layout with fixed metrics: dialog units of an 8 x 16 font (2 x 2
// pixels per unit), a frame of 10 x 30. ----

class WizardLayoutTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    metrics.frameCx = 10;
    metrics.frameCy = 30;
    metrics.avgCharWidth = 8.f;
    metrics.fontHeight = 16;
  }
  // Tests without a window copy this into m_metrics before Start; with a window it goes into the
  // fake, which hands it out through GetMetrics.
  SWizardMetrics metrics;
};

// A window stand-in that records what the model asks of it.
struct SFakeWnd : IWizardWnd {
  SWizardMetrics metrics;
  std::vector<SWizardLayout> layouts;
  int timerStarts = 0, timerStops = 0, moves = 0;
  // Stays 0 until the wizard closes the window with a result.
  int ended = 0;
  void* GetNativeWnd() override { return nullptr; }
  SWizardMetrics GetMetrics() override { return metrics; }
  void ApplyLayout(const SWizardLayout& layout, bool) override { layouts.push_back(layout); }
  void MoveWindow(int, int, int, int) override { ++moves; }
  void UpdateButtons() override {}
  void StartAnimTimer(int) override { ++timerStarts; }
  void StopAnimTimer() override { ++timerStops; }
  void EndDialog(int result) override { ended = result; }
  void ShowPresetsBar(CWizardPresetsDlg*) override {}
  void HidePresetsBar() override {}
};

TEST_F(WizardLayoutTest, TheWindowIsLaidOutAroundThePaneArea) {
  CWizardDlg wizard;
  wizard.m_metrics = metrics;
  CFakePane* pane = AddFake(wizard, "A");
  pane->m_paneCx = 150;
  pane->m_paneCy = 80;
  wizard.Start(nullptr);
  int areaCx = 0, areaCy = 0;
  // At 2 pixels per unit, 150 x 80 units make an area of 300 x 160 pixels.
  DLUToPixelsFromMetrics(8.f, 16, pane->m_paneCx, pane->m_paneCy, areaCx, areaCy);
  const SWizardLayout& l = wizard.GetLayout();
  EXPECT_EQ(l.areaCx, areaCx);
  EXPECT_EQ(l.areaCy, areaCy);
  EXPECT_EQ(l.windowCx, 10 + areaCx);
  // For the 160 pixel area this is 258: the frame's 30, the area, the 23 high buttons, the 35
  // above the pane and the remaining 10.
  EXPECT_EQ(l.windowCy, 30 + areaCy + 23 + 35 + 0 + 10);
  const int y = areaCy + 35 + 5;
  // Buttons are placed from the right edge in steps of 80, each 75 wide. With an area 300 wide,
  // next starts at 220, cancel at 140 and prev at 60, all at y = 200.
  EXPECT_EQ(l.next, (SWizardRect{areaCx - 80, y, 75, 23}));
  EXPECT_EQ(l.cancel, (SWizardRect{areaCx - 160, y, 75, 23}));
  EXPECT_EQ(l.prev, (SWizardRect{areaCx - 240, y, 75, 23}));
  EXPECT_EQ(l.pane, (SWizardRect{0, 35, areaCx, areaCy}));
  EXPECT_EQ(l.helpX, 8);
  EXPECT_EQ(l.helpY, y + 3);
  wizard.Abandon();
}

TEST_F(WizardLayoutTest, TheFirstPaneNeverAnimatesAndAnAnimationEndsExactly) {
  SFakeWnd wnd;
  wnd.metrics = metrics;
  CWizardDlg wizard;
  wizard.m_animate = true;
  wizard.m_animStepCount = 4;
  AddFake(wizard, "A");
  CFakePane* second = AddFake(wizard, "B");
  // Sizes are stored under the pane's key, as in Panes.Fake.cx, so a key of its own keeps this
  // pane's size apart from the first one's.
  second->m_settingsKey = "FakeWide";
  second->m_paneCx = 260;
  second->m_paneCy = 170;
  wizard.Start(&wnd);
  EXPECT_FALSE(wizard.IsAnimating());
  EXPECT_EQ(wnd.timerStarts, 0);
  wizard.OnNextButton();
  ASSERT_TRUE(wizard.IsAnimating());
  EXPECT_TRUE(second->m_inTransition);
  int ticks = 0;
  // The cap makes an animation that never finishes fail the tick count below instead of hanging
  // the test.
  while (wizard.IsAnimating() && ticks < 100) {
    wizard.OnAnimTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 4);
  EXPECT_FALSE(second->m_inTransition);
  int areaCx = 0, areaCy = 0;
  DLUToPixelsFromMetrics(8.f, 16, 260, 170, areaCx, areaCy);
  const SWizardLayout& l = wizard.GetLayout();
  EXPECT_EQ(l.areaCx, areaCx);
  EXPECT_EQ(l.areaCy, areaCy);
  EXPECT_EQ(l.windowCx, 10 + areaCx);
  EXPECT_EQ(l.windowCy, 30 + areaCy + 23 + 35 + 10);
  EXPECT_EQ(wnd.moves, 3);  // the last tick lays the exact layout out instead
  wizard.Abandon();
  EXPECT_EQ(wnd.ended, IDCANCEL);
}

TEST_F(WizardLayoutTest, AUserResizeIsStoredInDialogUnitsAndUsedNextTime) {
  // User resizing depends on this setting; the last test shows the same call without it.
  ASSERT_TRUE(GetSettingsTree()->SetAppValueT("Local.UI.Wizards.AllowResize", true));
  int areaCx = 0, areaCy = 0;
  {
    CWizardDlg wizard;
    wizard.m_metrics = metrics;
    wizard.m_animate = false;
    AddFake(wizard, "A");
    wizard.Start(nullptr);
    // A copy, since the layout is about to change and the old numbers are needed for comparison.
    const SWizardLayout before = wizard.GetLayout();
    // Takes the outer window size. Frame, buttons and banner keep their size, so the whole
    // difference of 40 x 20 goes to the pane area.
    wizard.OnUserResize(before.windowCx + 40, before.windowCy + 20);
    areaCx = wizard.GetLayout().areaCx;
    areaCy = wizard.GetLayout().areaCy;
    EXPECT_EQ(areaCx, before.areaCx + 40);
    EXPECT_EQ(areaCy, before.areaCy + 20);
    wizard.Abandon();
  }
  int cx = 0, cy = 0;
  // The size is kept although the wizard was abandoned: cancelling discards the program, not the
  // window size.
  ASSERT_TRUE(GetSettingsTree()->GetWndSetting(1, -1, "Panes.Fake.cx", VarID_int, &cx, false, false));
  ASSERT_TRUE(GetSettingsTree()->GetWndSetting(1, -1, "Panes.Fake.cy", VarID_int, &cy, false, false));
  int dluW = 0, dluH = 0;
  PixelsToDLUFromMetrics(8.f, 16, areaCx, areaCy, dluW, dluH);
  EXPECT_EQ(cx, dluW);
  EXPECT_EQ(cy, dluH);
  CWizardDlg again;
  again.m_metrics = metrics;
  AddFake(again, "A");
  again.Start(nullptr);
  // Converted back from the stored units instead of reusing the earlier pixels, as rounding to
  // whole units may lose a pixel.
  int expectCx = 0, expectCy = 0;
  DLUToPixelsFromMetrics(8.f, 16, dluW, dluH, expectCx, expectCy);
  EXPECT_EQ(again.GetLayout().areaCx, expectCx);
  EXPECT_EQ(again.GetLayout().areaCy, expectCy);
  again.Abandon();
}

TEST_F(WizardLayoutTest, WithoutAllowResizeAUserResizeChangesNothing) {
  CWizardDlg wizard;
  wizard.m_metrics = metrics;
  AddFake(wizard, "A");
  wizard.Start(nullptr);
  const SWizardLayout before = wizard.GetLayout();
  wizard.OnUserResize(before.windowCx + 40, before.windowCy + 20);
  EXPECT_EQ(wizard.GetLayout().areaCx, before.areaCx);
  int cx = -1;
  // Fails only if a width is found and differs from 200. A missing setting passes, and so does a
  // stored 200, but 220 would not.
  EXPECT_FALSE(GetSettingsTree()->GetWndSetting(1, -1, "Panes.Fake.cx", VarID_int, &cx, false, false) && cx != 200);
  wizard.Abandon();
}

}  // namespace
}  // namespace vorn
