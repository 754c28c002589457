/*
 * Exercises the routing of command ids: which handler Execute picks when several owners or rows
 * match, what it returns, and how Update sets an item's state from the rule registered with the
 * handler. Recording handlers note their owner and id in an SCalls, which lets a test see who ran
 * and with what id, apart from the returned value. Rows are registered first, since for an id
 * without one Execute fails and Update disables the item. Tests that read logs or notes create
 * their recorder before anything is run.
 */
#include "app/commands/CommandRouter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Handlers keep a reference to it, so it has to live as long as they may be called.
struct SCalls {
  std::vector<std::pair<ECmdOwner, int>> runs;
};

// The completed argument is what the handler returns, so false imitates a command that ran but did
// not finish; the run is noted either way.
CmdHandler Record(SCalls& calls, ECmdOwner owner, bool completed = true) {
  return [&calls, owner, completed](int id) {
    calls.runs.emplace_back(owner, id);
    return completed;
  };
}

// The first owner in the order view, document, frame, application that has
// a handler runs, whatever the order of registration.
TEST(CommandRouter, FirstOwnerInOrderRuns) {
  struct SCase {
    // Listed in the order of registration. In the first case the frame registers before the view,
    // yet the view runs.
    std::vector<ECmdOwner> registered;
    ECmdOwner expected;
  };
  const SCase cases[] = {
      {{ECmdOwner::kFrame, ECmdOwner::kView}, ECmdOwner::kView},
      {{ECmdOwner::kApp}, ECmdOwner::kApp},
      {{ECmdOwner::kApp, ECmdOwner::kFrame}, ECmdOwner::kFrame},
      {{ECmdOwner::kApp, ECmdOwner::kDocument, ECmdOwner::kFrame}, ECmdOwner::kDocument},
  };
  for (const SCase& c : cases) {
    CCommandRouter router;
    SCalls calls;
    for (ECmdOwner o : c.registered) router.Register(o, 500, "test.cmd", "OnTest", Record(calls, o));
    EXPECT_TRUE(router.Execute(500));
    // Exactly one run: the owners further down are not called after the first.
    ASSERT_EQ(calls.runs.size(), 1u);
    EXPECT_EQ(calls.runs[0].first, c.expected);
    EXPECT_EQ(calls.runs[0].second, 500);
  }
}

TEST(CommandRouter, RangesReceiveTheirId) {
  CCommandRouter router;
  SCalls calls;
  for (const SCmdRange& r : kFrameCmdRanges)
    router.Register(ECmdOwner::kFrame,
                    SCommandRow{r.first, r.last, "test.range", "OnRange", Record(calls, ECmdOwner::kFrame), {}, {}});
  // Probes the ends of ranges: 11 and 1999 run, while their neighbours 12 and 2000 do not, so the
  // last id is included.
  for (int id : {1, 11, 129, 138, 139, 148, 1000, 1007, 1999}) EXPECT_TRUE(router.Execute(id)) << id;
  for (int id : {0, 12, 128, 149, 999, 2000}) EXPECT_FALSE(router.Execute(id)) << id;
  std::vector<int> ids;
  for (auto& [o, id] : calls.runs) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{1, 11, 129, 138, 139, 148, 1000, 1007, 1999}));
}

TEST(CommandRouter, SingleRowWinsOverRangeOfSameOwner) {
  CCommandRouter router;
  // Separate recorders, because both rows belong to the frame and the owner would not tell them
  // apart.
  SCalls range, single;
  router.Register(ECmdOwner::kFrame,
                  SCommandRow{1000, 1999, "ext.item", "OnExtFunc", Record(range, ECmdOwner::kFrame), {}, {}});
  router.Register(ECmdOwner::kFrame, 1500, "test.one", "OnOne", Record(single, ECmdOwner::kFrame));
  EXPECT_TRUE(router.Execute(1500));
  EXPECT_TRUE(range.runs.empty());
  EXPECT_EQ(single.runs.size(), 1u);
}

TEST(CommandRouter, CompletionAndEntryLog) {
  CReportRecorder rec;
  CCommandRouter router;
  SCalls calls;
  router.Register(ECmdOwner::kFrame, 32801, "file.save_project", "OnFileSave", Record(calls, ECmdOwner::kFrame, false));
  router.Register(ECmdOwner::kView, 32925, "view.refresh", "OnViewRefresh", Record(calls, ECmdOwner::kView));
  router.Register(ECmdOwner::kApp, 57664, "app.about", "OnAppAbout", AlwaysCompletes([](int) {}));
  EXPECT_TRUE(router.Execute(57664));
  EXPECT_FALSE(router.Execute(32801));  // ran, did not complete
  EXPECT_TRUE(router.Execute(32925));
  // The frame's line is there although its handler returned false, so the entry is logged whatever
  // the outcome. The application's command ran too but adds no line.
  EXPECT_EQ(rec.Logs(), Msgs{"OnFileSave (CMainFrame)"});  // the view writes its own
  EXPECT_EQ(router.GetName(32801), "file.save_project");
}

TEST(CommandRouter, ThrowingHandlerIsReportedOnceAndFails) {
  CReportRecorder rec;
  CCommandRouter router;
  router.Register(ECmdOwner::kFrame, 600, "test.throw", "OnThrow", [](int) -> bool { throw std::runtime_error("x"); });
  // Throws an int, so catching std::exception alone would not be enough.
  router.Register(ECmdOwner::kView, 601, "test.vthrow", "OnVThrow", [](int) -> bool { throw 5; });
  EXPECT_FALSE(router.Execute(600));
  EXPECT_FALSE(router.Execute(601));
  EXPECT_EQ(rec.Notes(), (Msgs{"CMainFrame::OnThrow exception", "CVornView::OnVThrow exception"}));
  EXPECT_EQ(rec.NoteStyles(), (std::vector<unsigned>{MB_ICONERROR, MB_ICONERROR}));
}

// Enabling: a rule's settings, a rule that sets nothing, a throwing rule
// (nothing it set is kept), and ids without rules.
TEST(CommandRouter, UpdateRules) {
  CReportRecorder rec;
  CCommandRouter router;
  auto run = [](int) { return true; };
  router.Register(ECmdOwner::kFrame, 1, "t.off", "OnA", run, "OnUpdateA", [](CCmdUI& ui) { ui.Enable(false); });
  router.Register(ECmdOwner::kFrame, 2, "t.none", "OnB", run, "OnUpdateB", [](CCmdUI&) {});
  router.Register(ECmdOwner::kFrame, 3, "t.text", "OnC", run, "OnUpdateC", [](CCmdUI& ui) {
    ui.SetText("Undo error (missing Cresswold)");
    ui.SetCheck(1);
  });
  router.Register(ECmdOwner::kFrame, 4, "t.throw", "OnD", run, "OnUpdateTest", [](CCmdUI& ui) {
    // This setting precedes the throw, so AnyCalled() below shows whether a half-done rule leaves
    // traces.
    ui.Enable(false);
    throw std::runtime_error("rule");
  });
  router.Register(ECmdOwner::kFrame, 5, "t.norule", "OnE", run);

  CCmdUI off(1), none(2), text(3), thrown(4), noRule(5), noHandler(6);
  for (CCmdUI* ui : {&off, &none, &text, &thrown, &noRule, &noHandler}) router.Update(*ui);
  EXPECT_EQ(off.Enabled(), false);
  EXPECT_FALSE(none.AnyCalled());
  EXPECT_EQ(text.Text(), "Undo error (missing Cresswold)");
  EXPECT_EQ(text.Checked(), true);
  EXPECT_FALSE(text.Enabled().has_value());
  EXPECT_FALSE(thrown.AnyCalled());
  // A handler without a rule counts as enabled and an id without a handler as disabled; a rule
  // that sets nothing, as for id 2, does neither.
  EXPECT_EQ(noRule.Enabled(), true);
  EXPECT_EQ(noHandler.Enabled(), false);
  EXPECT_EQ(rec.Notes(), Msgs{"CMainFrame::OnUpdateTest exception"});
}

TEST(CommandRouter, UnregisterFallsBackToTheNextOwner) {
  CCommandRouter router;
  SCalls calls;
  router.Register(ECmdOwner::kView, 700, "t", "OnV", Record(calls, ECmdOwner::kView));
  router.Register(ECmdOwner::kApp, 700, "t", "OnA", Record(calls, ECmdOwner::kApp));
  router.Unregister(ECmdOwner::kView, 700);
  EXPECT_TRUE(router.Execute(700));
  router.ClearOwner(ECmdOwner::kApp);
  EXPECT_FALSE(router.Execute(700));
  EXPECT_FALSE(router.HasHandler(700));
  // Two Execute calls but one run: the second found no handler.
  ASSERT_EQ(calls.runs.size(), 1u);
  EXPECT_EQ(calls.runs[0].first, ECmdOwner::kApp);
}

}  // namespace
}  // namespace vorn
