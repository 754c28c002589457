// The view's rows in the command router: flags toggled and shown as check
// marks, redraws asked only where the shown map uses them, the scheme's
// flags, refresh, zoom all the way out and the next map.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/CommandRouter.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/resources/Scheme.h"
#include "support/app/AppFixture.h"
#include "view/ViewProjectTest.h"
#include "view/ViewCommands.h"
#include "view/VornView.h"

namespace vorn {
namespace {

// Runs the view's commands through a real router and watches their effect on the view. The fixture
// starts a project with three maps, of which the heightfield and the water map are initialised and
// marked ready, and registers the commands for one view. Requests to redraw or to show a map
// gather in the view's mailbox until Take removes them or ProcessMailbox acts on them. Tests
// therefore empty the mailbox between steps, so that an older request is not mistaken for a new
// one.
class ViewCommandsTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    // A failed ASSERT inside StartProject only leaves that function; this wrapper makes SetUp stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(StartProject());
    for (const char* name : {"DM", "HF", "WM"}) {
      CMapWrap* map = nullptr;
      ASSERT_TRUE(GetOrCreateMap(name, &map));
      // The order matters: the tests use index 1 for HF and 2 for WM, and the next-map search
      // follows the list.
      maps.push_back(map);
    }
    ASSERT_TRUE(maps[1]->InitMap(8, 8, MAPTYPE_HF, 10.0f, false));
    ASSERT_TRUE(maps[2]->InitMap(8, 8, MAPTYPE_WM, 10.0f, false));
    // DM stays uninitialised and not ready on purpose, so the searches have a map to skip.
    for (int i : {1, 2}) maps[i]->SetMapFlag(MAPFLAG_IsReady, true);
    view = std::make_shared<CVornView>();
    view->SetClientSize(16, 16);
    RegisterViewCommands(router, view);
  }
  void TearDown() override {
    // The view's rows leave the router before the application goes, so no command can run against
    // a project that has ended.
    router.ClearOwner(ECmdOwner::kView);
    fx.reset();
  }
  // The answers are optionals, so comparing with an explicit false also fails when no handler has
  // set the state at all.
  CCmdUI Update(int id) {
    CCmdUI ui(id);
    router.Update(ui);
    return ui;
  }
  // Takes everything out of the mailbox, including requests to show a map, and returns false for a
  // redraw that is not forced. A test that needs those details calls Take itself.
  bool TakeForcedRedraw() {
    const SRedrawRequests r = view->Mailbox().Take();
    return r.redraw && r.force;
  }

  std::vector<CMapWrap*> maps;
  std::shared_ptr<CVornView> view;
  CCommandRouter router;
};

TEST_F(ViewCommandsTest, FlagsToggleCheckAndRedrawOnlyTheirMap) {
  struct SCase {
    int id;
    // A pointer to member lets one loop check a different flag of the view in each row.
    std::atomic<bool> CVornView::*flag;
    int redrawMode;
  };
  const SCase cases[] = {{32794, &CVornView::hfInWm, 500},
                         {32882, &CVornView::waterTable, 500},
                         {292, &CVornView::alphaOpacity, 1300}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.id);
    // In mode 200 none of these three flags affects the picture, so switching one on must change
    // the check mark without asking for a redraw.
    view->SetDisplayMode(200);
    EXPECT_EQ(Update(c.id).Checked(), std::optional<bool>(false));
    ASSERT_TRUE(router.Execute(c.id));
    // shared_ptr has no operator for pointers to members, so the view is dereferenced first.
    EXPECT_TRUE(((*view).*c.flag).load());
    EXPECT_EQ(Update(c.id).Checked(), std::optional<bool>(true));
    EXPECT_FALSE(TakeForcedRedraw());
    // The second run switches the flag off again, this time in the mode that uses it, and now a
    // forced redraw is due.
    view->SetDisplayMode(c.redrawMode);
    ASSERT_TRUE(router.Execute(c.id));
    EXPECT_FALSE(((*view).*c.flag).load());
    EXPECT_TRUE(TakeForcedRedraw());
  }
  // Salinity needs "WS" ready before it redraws the water map.
  view->SetDisplayMode(500);
  ASSERT_TRUE(router.Execute(32881));
  EXPECT_TRUE(view->salinity.load());
  EXPECT_FALSE(TakeForcedRedraw());
  // With no redraw to see, the log line proves that the command's handler ran.
  EXPECT_NE(fx->ReadLog().find("OnViewShowWS_in_WM (CVornView)"), std::string::npos);
}

TEST_F(ViewCommandsTest, SchemeFlagsLiveInTheSchemeObject) {
  CSchemeHF* scheme = GetSettingsTree()->AppVarList.FindData<CSchemeHF>("Display.Schemes.HF.Default Scheme");
  ASSERT_NE(scheme, nullptr);
  // The starting values are read rather than assumed, so the test holds for either default.
  const bool contours = scheme->m_ShowContours, gradient = scheme->m_GradientColouring;
  view->SetDisplayMode(200);
  EXPECT_EQ(Update(32923).Enabled(), std::optional<bool>(true));
  EXPECT_EQ(Update(32923).Checked(), std::optional<bool>(contours));
  ASSERT_TRUE(router.Execute(32923));
  EXPECT_EQ(scheme->m_ShowContours, !contours);
  EXPECT_EQ(Update(32923).Checked(), std::optional<bool>(!contours));
  EXPECT_TRUE(TakeForcedRedraw());
  ASSERT_TRUE(router.Execute(32924));
  EXPECT_EQ(scheme->m_GradientColouring, !gradient);
  // Without a heightfield scheme: disabled.
  GetSettingsTree()->AppVarList.DeleteItemA("Display.Schemes");
  // A new view and router are made after the removal, so nothing found earlier by the first view
  // can answer for them.
  auto other = std::make_shared<CVornView>();
  CCommandRouter r2;
  RegisterViewCommands(r2, other);
  CCmdUI ui(32924);
  r2.Update(ui);
  EXPECT_EQ(ui.Enabled(), std::optional<bool>(false));
}

TEST_F(ViewCommandsTest, RefreshBaseZoomAndAGoneView) {
  // No map is shown yet, so there is nothing to refresh.
  EXPECT_EQ(Update(32925).Enabled(), std::optional<bool>(false));
  ASSERT_TRUE(view->ActivateMap("HF", true));
  EXPECT_EQ(Update(32925).Enabled(), std::optional<bool>(true));
  ASSERT_TRUE(router.Execute(32925));
  EXPECT_TRUE(TakeForcedRedraw());
  // Zooms into a corner of the 8 x 8 map, because the command's check mark tells whether the whole
  // map is in view.
  view->CalcZoom(0, 0, 3, 3);
  EXPECT_EQ(Update(32863).Checked(), std::optional<bool>(false));
  ASSERT_TRUE(router.Execute(32863));
  EXPECT_TRUE(view->IsBaseZoom());
  // The request is taken whole because this redraw is not forced, and TakeForcedRedraw would
  // report it as none.
  const SRedrawRequests r = view->Mailbox().Take();
  EXPECT_TRUE(r.redraw);
  EXPECT_FALSE(r.force);
  EXPECT_EQ(Update(32863).Checked(), std::optional<bool>(true));
  // The commands must not keep the view alive. Once its owner lets go, running one fails and its
  // row is disabled.
  view.reset();
  EXPECT_FALSE(router.Execute(32925));
  EXPECT_EQ(Update(32925).Enabled(), std::optional<bool>(false));
}

TEST_F(ViewCommandsTest, NextMapSkipsUnreadyAndWraps) {
  // DM is not initialised: from WM the search wraps to HF.
  EXPECT_EQ(NextMapToShow("HF"), "WM");
  // After WM at index 2 the search goes on at 0, where DM is not ready, and then reaches HF at 1.
  EXPECT_EQ(NextMapToShow("WM"), "HF");
  // Not in the list: counted as index 1 (HF), which is never chosen.
  EXPECT_EQ(NextMapToShow("Nothing"), "WM");
  maps[2]->SetBusyFlag(true);
  // With WM busy and DM not ready only HF itself is left, and the current map is never the answer.
  EXPECT_EQ(NextMapToShow("HF"), "");
  maps[2]->SetBusyFlag(false);
  ASSERT_TRUE(view->ActivateMap("HF", true));
  ASSERT_TRUE(router.Execute(33071));
  // The command does not switch maps at once; it leaves the name in the mailbox.
  const SRedrawRequests r = view->Mailbox().Take();
  EXPECT_TRUE(r.showMap);
  EXPECT_EQ(r.mapName, "WM");
}

TEST_F(ViewCommandsTest, IndexedPaletteChosenPerMap) {
  // The shown map, the chooser's answer (-1: cancelled) -> palette taken,
  // forced redraw, the preselection offered the next time.
  struct SCase {
    const char* map;
    int pick;
    bool taken, redraw;
  };
  // The rows build on each other: the cancelled one follows a taken palette on the same map and
  // must leave that palette in place.
  const SCase cases[] = {{"HF", 4, true, true}, {"HF", -1, false, false}, {"WM", 5, true, false}};
  const auto& names = GetNamedPaletteNames();
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " " + std::to_string(c.pick));
    ASSERT_TRUE(view->ActivateMap(c.map, true));
    // Clears whatever showing the map has asked for, so the redraw checked below can only come
    // from the palette choice.
    view->Mailbox().Take();
    int offered = -2;
    PaletteChooser choose = [&](const std::vector<std::string>& rows, int pre, int& picked) {
      EXPECT_EQ(rows, names);
      offered = pre;
      // On a cancel this stores -1 too, so the caller has to go by the return value and not use
      // the index.
      picked = c.pick;
      return c.pick >= 0;
    };
    const ViewPalette before = view->GetPalette();
    EXPECT_EQ(ChooseIndexedPalette(*view, choose), c.taken);
    // The name is looked up only if a palette was taken, so the -1 of a cancel never becomes an
    // index.
    EXPECT_EQ(view->GetPalette(), c.taken ? BuildNamedPalette(names[c.pick]) : before);
    EXPECT_EQ(TakeForcedRedraw(), c.redraw);
    if (!c.taken) continue;
    // Opens the chooser again and cancels it, which reads the preselected row without changing the
    // palette.
    ChooseIndexedPalette(*view, [&](const std::vector<std::string>&, int pre, int&) {
      offered = pre;
      return false;
    });
    EXPECT_EQ(offered, c.pick);
    // Shown again, the map gets its palette back.
    view->SetPalette({});
    ASSERT_TRUE(view->ActivateMap(c.map, false));
    EXPECT_EQ(view->GetPalette(), BuildNamedPalette(names[c.pick]));
  }
  // The command: enabled on the heightfield only; without a chooser it does nothing.
  ASSERT_TRUE(view->ActivateMap("HF", true));
  EXPECT_EQ(Update(289).Enabled(), std::optional<bool>(true));
  view->Buffer().busy = true;
  EXPECT_EQ(Update(289).Enabled(), std::optional<bool>(false));
  view->Buffer().busy = false;
  ASSERT_TRUE(view->ActivateMap("WM", true));
  EXPECT_EQ(Update(289).Enabled(), std::optional<bool>(false));
  view->Mailbox().Take();
  // The command still counts as handled, although no chooser is there to ask.
  ASSERT_TRUE(router.Execute(289));
  EXPECT_FALSE(TakeForcedRedraw());
}

TEST_F(ViewCommandsTest, RedrawAllowedOnlyOnAReadyIdleMap) {
  ASSERT_TRUE(view->ActivateMap("HF", true));
  EXPECT_TRUE(view->MapRedrawAllowed());
  int child = 0;
  struct SCase {
    const char* what;
    // Each row breaks one condition and then repairs it, so the next row starts again from a view
    // that may redraw.
    std::function<void()> spoil, mend;
  };
  const SCase cases[] = {
      {"not ready", [&] { maps[1]->SetMapFlag(MAPFLAG_IsReady, false); },
       [&] { maps[1]->SetMapFlag(MAPFLAG_IsReady, true); }},
      {"map busy", [&] { maps[1]->SetBusyFlag(true); }, [&] { maps[1]->SetBusyFlag(false); }},
      {"paused", [&] { view->EnableDraw(false); }, [&] { view->EnableDraw(true); }},
      {"child window", [&] { view->SetChildWnd(&child, 0); }, [&] { view->SetChildWnd(nullptr, 0); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    EXPECT_FALSE(view->MapRedrawAllowed());
    EXPECT_EQ(Update(32863).Enabled(), std::optional<bool>(false));
    c.mend();
    EXPECT_TRUE(view->MapRedrawAllowed());
  }
}

TEST_F(ViewCommandsTest, ChooseAnotherMapAsksForTheFirstReadyMap) {
  // Cleared first, so that the flag seen afterwards must have been set by the call.
  view->Buffer().redrawNeeded = false;
  EXPECT_TRUE(view->ChooseAnotherMap());
  EXPECT_TRUE(view->Buffer().redrawNeeded.load());
  SRedrawRequests r = view->Mailbox().Take();
  EXPECT_TRUE(r.showMap);
  EXPECT_EQ(r.mapName, "HF");
  EXPECT_TRUE(r.baseZoom);
  maps[1]->SetBusyFlag(true);
  EXPECT_TRUE(view->ChooseAnotherMap());
  EXPECT_EQ(view->Mailbox().Take().mapName, "WM");
  // HF is still busy and WM is no longer ready, so no map is left to offer.
  maps[2]->SetMapFlag(MAPFLAG_IsReady, false);
  EXPECT_FALSE(view->ChooseAnotherMap());
  maps[1]->SetBusyFlag(false);
  // HF is free again, so the refusal that follows comes from the pause alone.
  view->EnableDraw(false);
  EXPECT_FALSE(view->ChooseAnotherMap());
  EXPECT_FALSE(view->Mailbox().Take().showMap);
  // The timer: with nothing shown, a tick asks for the first ready map and
  // the next shows it.
  view->EnableDraw(true);
  // The starter only reports success, so no drawing job runs while the two ticks are checked.
  view->SetJobStarter([] { return true; });
  view->ProcessMailbox();
  EXPECT_EQ(view->GetActiveMapName(), "");
  view->ProcessMailbox();
  EXPECT_EQ(view->GetActiveMapName(), "HF");
}

// The draw pass that would show a text: a shown map that may be redrawn
// keeps its place; one freed under a pending redraw clears the buffer's
// flags and the first ready map is asked for; paused, nothing is asked.
TEST_F(ViewCommandsTest, ADrawInsteadOfATextAsksForAReadyMap) {
  ASSERT_TRUE(view->ActivateMap("WM", true));
  view->Mailbox().Take();
  EXPECT_FALSE(view->ChooseMapInsteadOfText());
  EXPECT_TRUE(view->Mailbox().Take().Empty());
  // Frees the map being shown, and the lines below give the buffer the state of a finished picture
  // with a redraw waiting.
  maps[2]->FreeMap(false);
  view->Buffer().valid = true;
  view->Buffer().painted = true;
  view->Buffer().redrawNeeded = true;
  view->EnableDraw(false);
  EXPECT_FALSE(view->ChooseMapInsteadOfText());
  EXPECT_FALSE(view->Mailbox().Take().showMap);
  view->EnableDraw(true);
  EXPECT_TRUE(view->ChooseMapInsteadOfText());
  // The buffer still held the picture of the freed map, so it must not count as valid or painted
  // any more.
  EXPECT_FALSE(view->Buffer().valid.load());
  EXPECT_FALSE(view->Buffer().painted.load());
  const SRedrawRequests r = view->Mailbox().Take();
  EXPECT_TRUE(r.showMap);
  EXPECT_EQ(r.mapName, "HF");
}

TEST_F(ViewCommandsTest, BaseZoomCommandSavesTheViewBeforeIt) {
  ASSERT_TRUE(view->ActivateMap("HF", true));
  // Sets a view that differs from the full map; otherwise restoring it could not be told from
  // doing nothing.
  view->CalcZoom(2, 2, 5, 5);
  ASSERT_TRUE(router.Execute(32863));
  EXPECT_TRUE(view->IsBaseZoom());
  view->RestorePreviousView();
  EXPECT_FALSE(view->IsBaseZoom());
  int x1, y1, x2, y2;
  ASSERT_TRUE(view->GetVisibleRect(x1, y1, x2, y2));
  // Comparing the corners as vectors shows all four numbers in one failure message.
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({2, 2, 5, 5}));
}

}  // namespace
}  // namespace vorn
