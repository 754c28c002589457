// The view's selection (set on the shown map or on a named one, cleared by
// four -1 or an empty name, offered through the window services, emptied by
// the project's view reset) and the timer's steps after the mailbox.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "view/ViewProjectTest.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

using SSel = CVornView::SSelArea;

// A headless UI whose only change is View(), so CHostUiCall().View() reaches the CVornView
// installed in host while the other services stay headless.
class CViewOnlyUi : public CHeadlessUi {
 public:
  IViewHost* View() override { return &host; }
  CVornViewHost host;
};

// Fixture with two ready 8 x 6 maps, "HF" and "WM", and a client area twice that size. The tests
// call the view directly and through the window services, and both ways act on the same view
// object.
class ViewSelectionTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartProject());
    for (const char* name : {"HF", "WM"}) {
      CMapWrap* map = nullptr;
      ASSERT_TRUE(GetOrCreateMap(name, &map));
      ASSERT_TRUE(map->InitMap(kW, kH, std::string(name) == "HF" ? MAPTYPE_HF : MAPTYPE_WM, 10.0f, false));
      map->SetMapFlag(MAPFLAG_IsReady, true);
    }
    view = std::make_shared<CVornView>();
    view->SetClientSize(kW * 2, kH * 2);
    // The starter counts a job and reports success without rendering. The comma expression
    // increments first, then returns true, so a test that needs a finished render has to set the
    // buffer flags itself, as Show does.
    view->SetJobStarter([this] { return ++jobs, true; });
    ui.host.SetView(view);
    SetHostUi(&ui);
    // Starts with no reset pending; one left over would be applied by a later tick or draw pass
    // and upset the job counts and zoom checks.
    group->SetViewResetPending(false);
  }
  // The global UI pointer is taken back first, because it points at the member ui, which dies with
  // the fixture.
  void TearDown() override {
    SetHostUi(nullptr);
    ui.host.SetView(nullptr);
    fx.reset();
  }
  // The selection as the window services offer it.
  std::string HostSel(SSel& sel) {
    // A marker no map has: when a test gets "" back, the service really wrote the empty name and
    // did not just leave the argument alone.
    std::string name = "unset";
    // The getter orders its arguments x1, x2, y1, y2, while the setters take x1, y1, x2, y2.
    EXPECT_TRUE(CHostUiCall().View().GetSelArea(name, sel.x1, sel.x2, sel.y1, sel.y2));
    return name;
  }
  // Shows a map as the timer does, its render done.
  void Show(const char* name) {
    // ShowMap only leaves a request in the mailbox; the map becomes active when ProcessMailbox
    // takes it.
    ASSERT_TRUE(CHostUiCall().View().ShowMap(name, true, false));
    view->ProcessMailbox();
    ASSERT_EQ(view->GetActiveMapName(), name);
    // No render runs here, so the buffer is marked finished by hand. Without painted, a pending
    // view reset would keep waiting in ProcessMailbox.
    view->Buffer().valid = true;
    view->Buffer().painted = true;
  }

  static constexpr int kW = 8, kH = 6;
  std::shared_ptr<CVornView> view;
  CViewOnlyUi ui;
  int jobs = 0;
};

TEST_F(ViewSelectionTest, SetOnANamedMapThroughTheWindowServices) {
  // Each case starts from a selection of (0, 0)-(1, 1) on "HF".
  struct SCase {
    const char* name;
    int p1, p2, p3, p4;  // x1, y1, x2, y2 as given
    bool ok;
    const char* wantMap;
    // Corners are sorted per axis: 5, 4, 1, 2 gives x 1 to 5 and y 2 to 4, so {1, 2, 5, 4}.
    SSel want;
    const char* error;
  };
  // The refused rows expect this area back on "HF", which shows that a failed call leaves the old
  // selection untouched.
  const SSel start{0, 0, 1, 1};
  const SCase cases[] = {
      {"HF", 5, 4, 1, 2, true, "HF", {1, 2, 5, 4}, nullptr},
      {"WM", 7, 0, 0, 5, true, "WM", {0, 0, 7, 5}, nullptr},
      {"", 1, 2, 3, 4, true, "", {}, nullptr},
      {"HF", -1, -1, -1, -1, true, "", {}, nullptr},
      {"HF", -1, -1, -1, 3, true, "HF", {-1, -1, -1, 3}, nullptr},
      {"NoSuchMap", 1, 2, 3, 4, false, "HF", start, "unknown map name"},
      {"DM", 1, 2, 3, 4, false, "HF", start, "map is not initialised"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.p1));
    ASSERT_TRUE(view->SetSelArea2("HF", 0, 0, 1, 1));
    // Drops the repaint that the starting selection asked for, so the later check sees only the
    // one from the call under test.
    view->TakeRepaintRequest();
    EXPECT_EQ(CHostUiCall().View().SetSelArea2(c.name, c.p1, c.p2, c.p3, c.p4), c.ok);
    SSel got;
    EXPECT_EQ(HostSel(got), c.wantMap);
    EXPECT_EQ(got, c.want);
    std::string name;
    // The getter returns false for an empty selection but still writes the empty name, which the
    // next check reads.
    EXPECT_EQ(view->GetSelAreaMapName(name), *c.wantMap != 0);
    EXPECT_EQ(name, c.wantMap);
    // A change is repainted; a refusal is reported.
    EXPECT_EQ(view->TakeRepaintRequest(), c.ok);
    if (c.error) {
      EXPECT_NE(fx->ReadLog().find("CVornView::SetSelArea2 error:"), std::string::npos);
      EXPECT_NE(fx->ReadLog().find(c.error), std::string::npos);
    }
  }
  // Without a view the services answer headless.
  ui.host.SetView(nullptr);
  std::string name;
  int x1, x2, y1, y2;
  EXPECT_FALSE(CHostUiCall().View().GetSelArea(name, x1, x2, y1, y2));
  EXPECT_FALSE(CHostUiCall().View().SetSelArea2("HF", 1, 1, 2, 2));
}

TEST_F(ViewSelectionTest, SetOnTheShownMap) {
  // Nothing shown: refused.
  EXPECT_FALSE(view->SetSelArea(0, 0, 3, 3));
  std::string name;
  EXPECT_FALSE(view->GetSelAreaMapName(name));
  ASSERT_NO_FATAL_FAILURE(Show("WM"));
  // Both corners are inclusive, so the last column and row are kW - 1 and kH - 1.
  ASSERT_TRUE(view->SetSelArea(0, 0, kW - 1, kH - 1));  // select all
  SSel got;
  EXPECT_EQ(HostSel(got), "WM");
  EXPECT_EQ(got, (SSel{0, 0, kW - 1, kH - 1}));
  ASSERT_TRUE(view->SetSelArea(6, 5, 2, 1));
  EXPECT_EQ(view->GetSelArea(name), (SSel{2, 1, 6, 5}));
  // Four -1 clear it.
  ASSERT_TRUE(view->SetSelArea(-1, -1, -1, -1));
  EXPECT_FALSE(view->GetSelAreaMapName(name));
  EXPECT_EQ(view->GetSelArea(name), SSel{});
  // It keeps its map when another is shown.
  ASSERT_TRUE(view->SetSelArea(1, 1, 2, 2));
  ASSERT_NO_FATAL_FAILURE(Show("HF"));
  EXPECT_EQ(HostSel(got), "WM");
  ASSERT_TRUE(view->ClearSelArea());
  EXPECT_EQ(HostSel(got), "");
  EXPECT_EQ(got, SSel{});
}

TEST_F(ViewSelectionTest, TheDrawPassAppliesTheViewResetTheProjectAsksFor) {
  ASSERT_NO_FATAL_FAILURE(Show("HF"));
  // Leaves base zoom, so that finding it again later can only come from the reset.
  view->CalcZoom(2, 2, 4, 4);
  ASSERT_FALSE(view->IsBaseZoom());
  ASSERT_TRUE(view->SetSelArea(1, 1, 3, 3));
  // With no redraw pending, the one job counted below must come from the reset itself.
  view->Buffer().redrawNeeded = false;
  const int before = jobs;
  group->SetViewResetPending(true);
  EXPECT_TRUE(view->PrepareDrawPass());
  EXPECT_FALSE(group->GetViewResetPending());
  EXPECT_TRUE(view->IsBaseZoom());
  std::string name;
  EXPECT_FALSE(view->GetSelAreaMapName(name));
  // The buffer was made for the old view: rebuilt in the same pass.
  EXPECT_EQ(jobs, before + 1);
  // Nothing pending: the pass only paints.
  EXPECT_TRUE(view->PrepareDrawPass());
  EXPECT_EQ(jobs, before + 1);
}

// With no map shown the reset is refused and its flag kept, so the request is not lost before a
// map appears.
TEST_F(ViewSelectionTest, TheViewResetWaitsForAShownMap) {
  group->SetViewResetPending(true);
  EXPECT_FALSE(view->ApplyViewReset());
  EXPECT_FALSE(view->PrepareDrawPass());
  EXPECT_TRUE(group->GetViewResetPending());
}

TEST_F(ViewSelectionTest, ADrawPassWithARedrawPendingRebuildsOnlyWhenAllowed) {
  ASSERT_NO_FATAL_FAILURE(Show("HF"));
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  const int before = jobs;
  view->Buffer().redrawNeeded = true;
  // A map that is not ready blocks the rebuild: no job starts and redrawNeeded stays set for a
  // later pass.
  hf->SetMapFlag(MAPFLAG_IsReady, false);
  EXPECT_FALSE(view->PrepareDrawPass());
  EXPECT_EQ(jobs, before);
  // A plain redraw meanwhile does not cancel the pending rebuild.
  EXPECT_TRUE(view->RedrawMap(false));
  EXPECT_TRUE(view->Buffer().redrawNeeded.load());
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  EXPECT_TRUE(view->PrepareDrawPass());
  EXPECT_EQ(jobs, before + 1);
  EXPECT_FALSE(view->Buffer().redrawNeeded.load());
}

TEST_F(ViewSelectionTest, TimerStepsAfterTheMailbox) {
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  struct SCase {
    const char* what;
    // Runs after the common starting state is restored and before the jobs are counted.
    std::function<void()> arrange;
    int jobs;           // render jobs the tick starts
    bool reset;         // the project's reset flag after the tick
    bool baseZoom;      // after the tick
    const char* shown;  // after the tick
  };
  const SCase cases[] = {
      {"nothing pending", [] {}, 0, false, false, "HF"},
      {"the project asks for a view reset",
       [&] {
         group->SetViewResetPending(true);
         ASSERT_TRUE(view->SetSelArea(1, 1, 2, 2));
       },
       1, false, true, "HF"},
      {"the reset waits for a painted buffer",
       [&] {
         group->SetViewResetPending(true);
         view->Buffer().painted = false;
       },
       0, true, false, "HF"},
      {"a pending redraw", [&] { view->Buffer().redrawNeeded = true; }, 1, false, false, "HF"},
      {"a pending redraw on a map not ready waits",
       [&] {
         view->Buffer().redrawNeeded = true;
         hf->SetMapFlag(MAPFLAG_IsReady, false);
       },
       0, false, false, "HF"},
      {"a map shown while the project asks for a reset: one render, in the reset view",
       [&] {
         group->SetViewResetPending(true);
         ASSERT_TRUE(CHostUiCall().View().ShowMap("WM", false, false));
       },
       1, false, true, "WM"},
      {"paused: the mailbox waits",
       [&] {
         view->EnableDraw(false);
         group->SetViewResetPending(true);
         ASSERT_TRUE(CHostUiCall().View().ShowMap("WM", true, false));
       },
       0, true, false, "HF"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Show runs a mailbox tick of its own, so it has to come before the flags are cleared and the
    // zoom is set.
    ASSERT_NO_FATAL_FAILURE(Show("HF"));
    // An earlier row leaves "HF" not ready, which would hold back the redraws of later rows.
    hf->SetMapFlag(MAPFLAG_IsReady, true);
    group->SetViewResetPending(false);
    view->Buffer().redrawNeeded = false;
    view->CalcZoom(2, 1, 5, 4);
    c.arrange();
    // Taken after arrange, so jobs started by Show or the set-up don't count towards the tick.
    const int before = jobs;
    view->ProcessMailbox();
    EXPECT_EQ(jobs - before, c.jobs);
    EXPECT_EQ(group->GetViewResetPending(), c.reset);
    EXPECT_EQ(view->IsBaseZoom(), c.baseZoom);
    EXPECT_EQ(view->GetActiveMapName(), c.shown);
    std::string name;
    if (c.baseZoom) {
      EXPECT_FALSE(view->GetSelAreaMapName(name)) << "a reset empties the selection's map";
    }
    view->EnableDraw(true);
  }
  // Unpaused, the request kept meanwhile is taken.
  view->ProcessMailbox();
  // This relies on the paused row being last in the table: its request for "WM" is still in the
  // mailbox when the loop ends.
  EXPECT_EQ(view->GetActiveMapName(), "WM");
}

TEST_F(ViewSelectionTest, PausedTheRepaintAskedIsStillDone) {
  ASSERT_NO_FATAL_FAILURE(Show("HF"));
  // Empties the earlier request, so the true result below stems from pausing. The second tick
  // returns false because the first one consumed it.
  view->TakeRepaintRequest();
  CHostUiCall().View().EnableDraw(false);
  EXPECT_TRUE(view->ProcessMailbox()) << "[ Paused ] must replace the map";
  EXPECT_FALSE(view->ProcessMailbox());
}

}  // namespace
}  // namespace vorn
