/*
 * Checks what the main window does when it is closed, minimised or given a new title. Closing runs
 * through a stub project and a router: a busy project raises the quit question, a modified one the
 * save question, and saving goes through the registered save command. The recorder supplies the
 * answers and keeps the questions, so their order can be compared. Minimising hides the progress
 * window but remembers whether it is wanted, and the title is held until it is taken.
 */
#include "app/commands/FrameState.h"

#include <gtest/gtest.h>

#include "app/commands/FrameResources.h"
#include "project/calcthread/ProgressModel.h"
#include "support/app/AppFixture.h"
#include "support/app/FakeFuncs.h"
#include "support/app/FrameProjectStub.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Counts how often the save command runs and sets what it returns, so that a failed save can be
// played through.
struct SSave {
  int runs = 0;
  bool result = true;
};

// The handler keeps a reference to save, so save has to be alive whenever the router runs the
// command.
void RegisterSave(CCommandRouter& router, SSave& save) {
  router.Register(ECmdOwner::kFrame, ID_FILE_SAVE_PROJECT, "file.save_project", "OnFileSave", [&save](int) {
    ++save.runs;
    return save.result;
  });
}

// Closing: the questions, their answers, whether the window closes.
TEST(FrameClose, QuestionsAndAnswers) {
  struct SCase {
    const char* name;
    bool busy, modified;
    std::vector<int> answers;
    bool saveResult;
    bool closes;
    bool aborted;
    int saves;
    Msgs queries;
  };
  const Msgs busyQ{kQuitWhileBusyText}, saveQ{kSaveBeforeExitText}, both{kQuitWhileBusyText, kSaveBeforeExitText};
  // A question comes up only if the one before it let the closing go on. In "busy, Yes, modified,
  // Yes" the first Yes aborts the job, and the second runs one save and closes. When the save
  // fails, the window stays open even though the answer was Yes.
  const SCase cases[] = {
      {"idle, saved", false, false, {}, true, true, false, 0, {}},
      {"busy, No", true, false, {IDNO}, true, false, false, 0, busyQ},
      {"busy, Yes", true, false, {IDYES}, true, true, true, 0, busyQ},
      {"busy, Yes, modified, Yes", true, true, {IDYES, IDYES}, true, true, true, 1, both},
      {"modified, Cancel", false, true, {IDCANCEL}, true, false, false, 0, saveQ},
      {"modified, Yes, save fails", false, true, {IDYES}, false, false, false, 1, saveQ},
      {"modified, Yes, saved", false, true, {IDYES}, true, true, false, 1, saveQ},
      {"modified, No", false, true, {IDNO}, true, true, false, 0, saveQ},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CReportRecorder rec;
    // Answers are used up in the order of the questions, so the first belongs to the quit question
    // whenever the project is busy.
    for (int a : c.answers) rec.QueueAnswer(a);
    CFrameProjectStub project;
    project.busy = c.busy;
    project.modified = c.modified;
    CCommandRouter router;
    SSave save{0, c.saveResult};
    RegisterSave(router, save);
    EXPECT_EQ(QueryCloseFrame(&project, router), c.closes);
    EXPECT_EQ(project.aborted, c.aborted);
    EXPECT_EQ(project.busy, c.busy && !c.aborted);  // No leaves the job running
    EXPECT_EQ(save.runs, c.saves);
    EXPECT_EQ(rec.Queries(), c.queries);
    EXPECT_TRUE(rec.HasLog("OnClose (CMainFrame)"));
  }
}

VORN_FAKE_NAME(kHide3dView, "Vistrel.HideWnd");

// The 3D view holds the maps it shows busy, and a busy map is not saved:
// the exit closes it before the save question, so that Yes saves and the
// window closes; No to quitting a calculation keeps the program, 3D view
// and all.
TEST(FrameClose, The3dViewClosesBeforeTheSaveQuestion) {
  struct SCase {
    const char* name;
    bool busy;
    std::vector<int> answers;
    bool closes;
    int questionsBeforeHide;  // -1: not hidden
    int saves;
  };
  const SCase cases[] = {
      {"modified, Yes", false, {IDYES}, true, 0, 1},
      {"modified, Cancel", false, {IDCANCEL}, false, 0, 0},
      {"busy, Yes, modified, Yes", true, {IDYES, IDYES}, true, 1, 1},
      {"busy, No", true, {IDNO}, false, -1, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAppFixture fx;
    // The fake registered below captures this iteration's locals by reference, so it must not
    // outlive the case; the reset after the loop does the same for the last one.
    Fakes().Reset();
    CReportRecorder rec;
    for (int a : c.answers) rec.QueueAnswer(a);
    bool viewShown = true;
    int questionsBeforeHide = -1;
    Fakes().Add<kHide3dView>(VarID_bool, [&](CVar* rval, CVar*) {
      // Notes how many questions had been asked when the view was hidden: 0 means before any, and
      // 1 means after the quit question but before the save question.
      questionsBeforeHide = static_cast<int>(rec.Queries().size());
      viewShown = false;
      return rval && rval->Set(true);
    });
    CFrameProjectStub project;
    project.busy = c.busy;
    project.modified = true;
    CCommandRouter router;
    int saves = 0;
    // The save fails while the 3D view holds the maps.
    router.Register(ECmdOwner::kFrame, ID_FILE_SAVE_PROJECT, "file.save_project", "OnFileSave", [&](int) {
      ++saves;
      // Makes the order visible in the result: if the view were hidden after the save, the save
      // would fail and the window would not close.
      return !viewShown;
    });
    EXPECT_EQ(QueryCloseFrame(&project, router), c.closes);
    // In "modified, Cancel" the view is already hidden when the save question comes, so it is gone
    // although the program stays open.
    EXPECT_EQ(questionsBeforeHide, c.questionsBeforeHide);
    EXPECT_EQ(saves, c.saves);
  }
  Fakes().Reset();
}

TEST(FrameClose, StylesAndDefaults) {
  CReportRecorder rec;  // no answers queued: every question takes its default
  CFrameProjectStub project;
  project.busy = true;
  project.modified = true;
  CCommandRouter router;
  SSave save;
  RegisterSave(router, save);
  EXPECT_FALSE(QueryCloseFrame(&project, router));  // default No
  // The second button, No, is the default. There is only one style, so the save question was never
  // reached.
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>{MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2});
  project.busy = false;
  // Forgets the first question's style, so that the comparison below sees the save question alone.
  rec.Clear();
  EXPECT_TRUE(QueryCloseFrame(&project, router));  // default Yes: saved
  EXPECT_EQ(save.runs, 1);
  // No default button is named here, so the first one, Yes, applies.
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>{MB_YESNOCANCEL | MB_ICONQUESTION});
}

TEST(FrameClose, WithoutProjectClosesWithoutQuestions) {
  CReportRecorder rec;
  CCommandRouter router;
  // Nothing is registered on this router either: without a project, no save is attempted.
  EXPECT_TRUE(QueryCloseFrame(nullptr, router));
  EXPECT_TRUE(rec.Queries().empty());
}

TEST(FrameMinimise, HidesAndShowsTheProgressWindow) {
  struct SCase {
    const char* name;
    bool wantedAtRestore;
    bool shownAfterRestore;
  };
  for (const SCase& c : {SCase{"still wanted", true, true}, SCase{"no longer wanted", false, false}}) {
    SCOPED_TRACE(c.name);
    CReportRecorder rec;
    CBusyProgressSource source;
    CCalcProgressModel model(&source);
    model.ShowWanted();
    ASSERT_TRUE(model.IsShown());
    CFrameProjectStub project;
    project.progress = &model;
    CFrameMinimise frame;
    frame.OnActivate(&project, true);
    EXPECT_TRUE(frame.IsMinimised());
    EXPECT_FALSE(model.IsShown());
    // Minimising hides the window without clearing the wish to show it, and that wish decides what
    // happens on restore.
    EXPECT_TRUE(model.IsWanted());
    frame.OnActivate(&project, true);  // a second minimised activation logs nothing more
    // The wish can be withdrawn while the frame is minimised; the restore must then leave the
    // window hidden.
    if (!c.wantedAtRestore) model.RequestHide();
    frame.OnActivate(&project, false);
    EXPECT_FALSE(frame.IsMinimised());
    EXPECT_EQ(model.IsShown(), c.shownAfterRestore);
    EXPECT_EQ(rec.Logs(), (Msgs{"OnMinimise (CMainFrame)", "OnRestore (CMainFrame)"}));
  }
}

TEST(FrameMinimise, NoProjectChangesNothing) {
  CReportRecorder rec;
  CFrameMinimise frame;
  // Without a project the minimised state is not recorded, so the later restore has nothing to
  // undo and logs nothing.
  frame.OnActivate(nullptr, true);
  EXPECT_FALSE(frame.IsMinimised());
  frame.OnActivate(nullptr, false);
  EXPECT_TRUE(rec.Logs().empty());
}

TEST(PendingTitle, TakesTheLastOnce) {
  CPendingTitle title;
  std::string t;
  EXPECT_FALSE(title.Take(&t));
  // There is room for one title only: the second Set replaces the first, and Take empties it, so a
  // further Take returns false.
  title.Set("a - Vorn");
  title.Set("b - Vorn");
  ASSERT_TRUE(title.Take(&t));
  EXPECT_EQ(t, "b - Vorn");
  EXPECT_FALSE(title.Take(&t));
}

}  // namespace
}  // namespace vorn
