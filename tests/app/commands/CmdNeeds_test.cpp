// Declared needs: the gates (no project, a map not present, no map list)
// and what enables and checks an item, over a table of states.
#include "app/commands/CmdNeeds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/commands/CmdUI.h"
#include "maps/MapTypes.h"

namespace vorn {
namespace {

// Answers every query of ICmdFacts from plain fields, so a case can set a state directly. The
// defaults describe an idle, initialised program with a project and a view but no maps, layers,
// settings or functions; a case changes only what it is about. Each set of names holds those for
// which the matching query says true, so a name that was never added counts as false.
struct SFacts : ICmdFacts {
  bool initialised = true, shuttingDown = false, project = true, busy = false, projectInit = true;
  std::set<std::string> exists, init, ready, busyMaps, generated, saved, settings, opFlags;
  // Empty stands for having no map list at all, which leaves the item alone; false means a list
  // without a saved map and disables it.
  std::optional<bool> anySaved;
  bool view = true, selection = false;
  // Empty means there is no such layer. The selected layer is apart from the selection flag above:
  // kNeedSelection is met by the flag alone.
  std::optional<SLayerFacts> active, selected;
  std::map<std::string, SLayerFacts> named;
  // An empty optional and an empty vector are different states: without a list AnyLayer leaves the
  // item by default, while a list with no layers disables it.
  std::optional<std::vector<SLayerFacts>> layers;
  std::set<std::string> functions;

  bool Initialised() const override { return initialised; }
  bool ShuttingDown() const override { return shuttingDown; }
  bool HasProject() const override { return project; }
  bool Busy() const override { return busy; }
  bool ProjectInit() const override { return projectInit; }
  bool SettingExists(const std::string& s) const override { return settings.count(s) > 0; }
  bool OpFlag(const std::string& s) const override { return opFlags.count(s) > 0; }
  bool MapExists(const std::string& m) const override { return exists.count(m) > 0; }
  bool MapInit(const std::string& m) const override { return init.count(m) > 0; }
  bool MapReady(const std::string& m) const override { return ready.count(m) > 0; }
  bool MapBusy(const std::string& m) const override { return busyMaps.count(m) > 0; }
  bool MapGenerated(const std::string& m) const override { return generated.count(m) > 0; }
  bool MapSaved(const std::string& m) const override { return saved.count(m) > 0; }
  std::optional<bool> AnyMapSaved() const override { return anySaved; }
  bool HasView() const override { return view; }
  bool HasSelection() const override { return selection; }
  std::optional<SLayerFacts> ActiveLayer() const override { return active; }
  std::optional<SLayerFacts> SelectedLayer() const override { return selected; }
  std::optional<SLayerFacts> NamedLayer(const std::string& m) const override {
    const auto it = named.find(m);
    // The second branch names the optional type because std::nullopt and a plain SLayerFacts have
    // no common type for the conditional operator.
    return it == named.end() ? std::nullopt : std::optional<SLayerFacts>(it->second);
  }
  std::optional<std::vector<SLayerFacts>> Layers() const override { return layers; }
  bool FunctionRegistered(const std::string& fn) const override { return functions.count(fn) > 0; }
};

using Opt = std::optional<bool>;
// As an expectation this means that the call was not made at all, so the item keeps whatever state
// it has. It is not the same as false, which disables or unchecks.
constexpr Opt kLeft = std::nullopt;

TEST(CmdNeeds, GatesAndNeedsOverStates) {
  using N = SCmdNeeds;
  // Idle asks for more than kNeedNotBusy: evaluated without a project, not busy holds and enables
  // the item, while idle fails and disables it.
  const unsigned kInitIdle = kNeedInitialised | kNeedIdle;
  struct SCase {
    const char* what;
    // What a missing project does depends on the needs. By default the item is left; kDisable
    // disables it; kEvaluate tests the needs as usual; kDisableUninitialised disables it if the
    // program is not initialised and otherwise leaves it. That last mode also skips the check when
    // uninitialised: with a project there and AM generated, the item is disabled and no check is
    // set.
    N needs;
    void (*state)(SFacts&);
    // The two are judged apart: with the project busy and HF generated, CheckGenerated gives
    // enabled false but checked true.
    Opt enabled, checked;
  } cases[] = {
      {"idle project", N(kInitIdle), [](SFacts&) {}, true, kLeft},
      {"busy project", N(kInitIdle), [](SFacts& f) { f.busy = true; }, false, kLeft},
      {"not initialised", N(kInitIdle), [](SFacts& f) { f.initialised = false; }, false, kLeft},
      {"no project: left", N(kInitIdle), [](SFacts& f) { f.project = false; }, kLeft, kLeft},
      {"no project: disabled", N(kInitIdle).NoProject(ENoProject::kDisable), [](SFacts& f) { f.project = false; },
       false, kLeft},
      {"no project: not busy holds", N(kNeedInitialised | kNeedNotBusy).NoProject(ENoProject::kEvaluate),
       [](SFacts& f) { f.project = false; }, true, kLeft},
      {"no project: idle fails", N(kNeedIdle).NoProject(ENoProject::kEvaluate), [](SFacts& f) { f.project = false; },
       false, kLeft},
      {"no project: project initialised fails", N(kNeedProjectInit).NoProject(ENoProject::kEvaluate),
       [](SFacts& f) { f.project = false; }, false, kLeft},
      {"uninitialised disables without a project",
       N(kInitIdle).NoProject(ENoProject::kDisableUninitialised).CheckGenerated("AM"),
       [](SFacts& f) { f.project = false, f.initialised = false; }, false, kLeft},
      {"uninitialised disables with a project, unchecked",
       N(kInitIdle).NoProject(ENoProject::kDisableUninitialised).CheckGenerated("AM"),
       [](SFacts& f) { f.initialised = false, f.generated = {"AM"}; }, false, kLeft},
      {"initialised without a project: left", N(kInitIdle).NoProject(ENoProject::kDisableUninitialised),
       [](SFacts& f) { f.project = false; }, kLeft, kLeft},
      {"map not present: left", N(kInitIdle).Present("DM").Init({"DM"}), [](SFacts&) {}, kLeft, kLeft},
      {"map present, not initialised", N(kInitIdle).Present("DM").Init({"DM"}), [](SFacts& f) { f.exists = {"DM"}; },
       false, kLeft},
      {"map present and initialised", N(kInitIdle).Present("DM").Init({"DM"}),
       [](SFacts& f) { f.exists = f.init = {"DM"}; }, true, kLeft},
      {"both maps ready", N(kInitIdle).Ready({"DM", "HF"}),
       [](SFacts& f) {
         // Every listed map has to be ready. DM and HF together enable the item; the next case,
         // with HF alone, disables it.
         f.ready = {"DM", "HF"};
       },
       true, kLeft},
      {"one map of two ready", N(kInitIdle).Ready({"DM", "HF"}), [](SFacts& f) { f.ready = {"HF"}; }, false, kLeft},
      {"a map busy", N(kInitIdle).NotBusy({"HF"}), [](SFacts& f) { f.busyMaps = {"HF"}; }, false, kLeft},
      {"a map that must not be ready is", N(kInitIdle).NotReady({"DM"}), [](SFacts& f) { f.ready = {"DM"}; }, false,
       kLeft},
      {"generated", N(kInitIdle).Generated({"HF"}), [](SFacts& f) { f.generated = {"HF"}; }, true, kLeft},
      {"saved counts as loaded", N(kInitIdle).InitOrSaved({"WS"}), [](SFacts& f) { f.saved = {"WS"}; }, true, kLeft},
      {"neither loaded nor saved", N(kInitIdle).InitOrSaved({"WS"}), [](SFacts&) {}, false, kLeft},
      {"setting missing", N(kInitIdle).Setting("HF.Algorithm"), [](SFacts&) {}, false, kLeft},
      {"setting there", N(kInitIdle).Setting("HF.Algorithm"), [](SFacts& f) { f.settings = {"HF.Algorithm"}; }, true,
       kLeft},
      {"checked when generated", N(kInitIdle).CheckGenerated("HF"), [](SFacts& f) { f.generated = {"HF"}; }, true,
       true},
      {"checked even when disabled", N(kInitIdle).CheckGenerated("HF"),
       [](SFacts& f) { f.busy = true, f.generated = {"HF"}; }, false, true},
      {"unchecked when not generated", N(kInitIdle).CheckGenerated("HF"), [](SFacts&) {}, true, false},
      {"checked by an operation flag", N(kInitIdle).CheckOpFlag("FloodSea"),
       [](SFacts& f) { f.opFlags = {"FloodSea"}; }, true, true},
      {"shutting down", N(kNeedNotShuttingDown), [](SFacts& f) { f.shuttingDown = true; }, false, kLeft},
      {"no map list: left", N(kNeedAnyMapSaved), [](SFacts&) {}, kLeft, kLeft},
      {"no map saved", N(kNeedAnyMapSaved), [](SFacts& f) { f.anySaved = false; }, false, kLeft},
      {"a map saved", N(kNeedAnyMapSaved), [](SFacts& f) { f.anySaved = true; }, true, kLeft},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh facts and a fresh CCmdUI for each row, so that neither a state nor an earlier call
    // carries over into the next expectation.
    SFacts facts;
    c.state(facts);
    CCmdUI ui(1);
    ApplyNeeds(c.needs, facts, ui);
    EXPECT_EQ(ui.Enabled(), c.enabled);
    EXPECT_EQ(ui.Checked(), c.checked);
  }
}

// The layers' needs (the active one, the selection's, one by name, any of
// the list), the selection, registered functions and the gates of the view
// and of the shut-down.
TEST(CmdNeeds, LayersFunctionsAndViewOverStates) {
  using N = SCmdNeeds;
  using L = SLayerNeed;
  const unsigned kInit = kNeedInitialised;
  // Initialised and not busy, so it meets L(kLayerInit, kLayerBusy), whose first argument lists
  // facts the layer must have and whose second lists facts it must not have.
  const SLayerFacts idle{kLayerInit | kLayerReady, MAPTYPE_BYTE};
  const SLayerFacts busy{kLayerInit | kLayerBusy, MAPTYPE_BYTE};
  const SLayerFacts tiled{kLayerInit | kLayerTiled | kLayerSeamFixed, MAPTYPE_HF};
  const SLayerFacts blank{0, MAPTYPE_BYTE};
  // A missing layer list has its own policy. NoLayerList(kDisable) disables the item even when the
  // project is missing too, but once there is a list, the missing project leaves the item as
  // usual.
  struct SCase {
    const char* what;
    // Leave gates come before the project's gate: while shutting down, kLeaveWhileShuttingDown
    // leaves the item although NoProject(kDisable) would have disabled it. When the gate's
    // condition does not hold, the other needs decide as if it were absent.
    N needs;
    // A std::function instead of a pointer, because many of these lambdas capture the sample
    // layers by reference, which a function pointer cannot hold. The samples are locals of the
    // same scope and outlive the loop that calls them.
    std::function<void(SFacts&)> state;
    Opt enabled, checked;
  } cases[] = {
      {"no active layer", N(kInit).Active(L(kLayerInit)), [](SFacts&) {}, false, kLeft},
      {"active layer initialised", N(kInit).Active(L(kLayerInit)), [&](SFacts& f) { f.active = idle; }, true, kLeft},
      {"active layer busy", N(kInit).Active(L(kLayerInit, kLayerBusy)), [&](SFacts& f) { f.active = busy; }, false,
       kLeft},
      {"active layer lacks one fact of two", N(kInit).Active(L(kLayerInit | kLayerSaved)),
       [&](SFacts& f) { f.active = idle; }, false, kLeft},
      {"active layer of the type", N(kInit).Active(L().Type(MAPTYPE_HF)), [&](SFacts& f) { f.active = tiled; }, true,
       kLeft},
      {"active layer of another type", N(kInit).Active(L().Type(MAPTYPE_HF)), [&](SFacts& f) { f.active = idle; },
       false, kLeft},
      {"active layer of the refused type", N(kInit).Active(L().NotType(MAPTYPE_HF)),
       [&](SFacts& f) { f.active = tiled; }, false, kLeft},
      {"selection's layer idle", N(kInit).Selected(L(kLayerInit, kLayerBusy)), [&](SFacts& f) { f.selected = idle; },
       true, kLeft},
      {"no selection's layer", N(kInit).Selected(L()), [&](SFacts& f) { f.active = idle; }, false, kLeft},
      {"named layer missing", N(kInit).Layer("HF", L(kLayerInit)), [](SFacts&) {}, false, kLeft},
      {"named layer of the type", N(kInit).Layer("HF", L(kLayerInit).Type(MAPTYPE_HF)),
       [&](SFacts& f) {
         f.named = {{"HF", tiled}};
       },
       true, kLeft},
      {"named layer of another type", N(kInit).Layer("HF", L(kLayerInit).Type(MAPTYPE_HF)),
       [&](SFacts& f) {
         // Meets the kLayerInit fact, so the byte type alone makes the need fail.
         f.named = {{"HF", idle}};
       },
       false, kLeft},
      {"no layer list: left", N(kInit).AnyLayer(L(kLayerInit)), [](SFacts&) {}, kLeft, kLeft},
      {"no layer list: disabled, project or not", N(kInit).AnyLayer(L(kLayerInit)).NoLayerList(ENoProject::kDisable),
       [](SFacts& f) { f.project = false; }, false, kLeft},
      {"a list, no project: left", N(kInit).AnyLayer(L(kLayerInit)).NoLayerList(ENoProject::kDisable),
       [&](SFacts& f) { f.project = false, f.layers = {{idle}}; }, kLeft, kLeft},
      {"one layer of the list holds", N(kInit).AnyLayer(L(kLayerInit, kLayerBusy)),
       [&](SFacts& f) {
         // Blank lacks kLayerInit and busy has the refused kLayerBusy; idle passes both, and one
         // passing layer is enough.
         f.layers = {{blank, busy, idle}};
       },
       true, kLeft},
      {"no layer of the list holds", N(kInit).AnyLayer(L(kLayerInit, kLayerBusy)),
       [&](SFacts& f) {
         // One layer must meet the whole need by itself. Blank is not busy and busy is
         // initialised, yet the two do not add up to a match.
         f.layers = {{blank, busy}};
       },
       false, kLeft},
      {"an empty list", N(kInit).AnyLayer(L()), [](SFacts& f) { f.layers = std::vector<SLayerFacts>{}; }, false, kLeft},
      {"a selection", N(kNeedSelection), [](SFacts& f) { f.selection = true; }, true, kLeft},
      {"no selection", N(kNeedSelection), [](SFacts&) {}, false, kLeft},
      {"functions registered", N(kInit).Registered({"A.F", "B.G"}),
       [](SFacts& f) {
         f.functions = {"A.F", "B.G"};
       },
       true, kLeft},
      {"one function of two missing", N(kInit).Registered({"A.F", "B.G"}), [](SFacts& f) { f.functions = {"B.G"}; },
       false, kLeft},
      {"no view: left", N(kInit).Leave(kLeaveWithoutView).Active(L()), [](SFacts& f) { f.view = false; }, kLeft, kLeft},
      {"a view: the needs decide", N(kInit).Leave(kLeaveWithoutView).Active(L()), [](SFacts&) {}, false, kLeft},
      {"shutting down: left before the project's gate",
       N(kInit).Leave(kLeaveWhileShuttingDown).NoProject(ENoProject::kDisable),
       [](SFacts& f) { f.shuttingDown = true, f.project = false; }, kLeft, kLeft},
      {"not shutting down: the needs decide", N(kInit).Leave(kLeaveWhileShuttingDown), [](SFacts&) {}, true, kLeft},
      {"checked by the active layer", N(kInit).Active(L(kLayerTiled, kLayerSeamFixed)).CheckActive(kLayerSeamFixed),
       [&](SFacts& f) { f.active = tiled; }, false, true},
      {"unchecked by the active layer", N(kInit).Active(L(kLayerTiled)).CheckActive(kLayerSeamFixed),
       [&](SFacts& f) {
         // Tiled meets the need and enables the item, while the absent kLayerSeamFixed makes
         // CheckActive set the check to false instead of leaving it.
         f.active = SLayerFacts{kLayerInit | kLayerTiled, MAPTYPE_HF};
       },
       true, false},
      {"unchecked without an active layer", N(kInit).CheckActive(kLayerSeamFixed), [](SFacts&) {}, true, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SFacts facts;
    c.state(facts);
    CCmdUI ui(1);
    ApplyNeeds(c.needs, facts, ui);
    EXPECT_EQ(ui.Enabled(), c.enabled);
    EXPECT_EQ(ui.Checked(), c.checked);
  }
}

// An odd rule decides after the gates, and only after them.
TEST(CmdNeeds, TheOddRuleRunsPastTheGates) {
  // Counts the calls, since a rule that ran but set nothing would look the same on the CCmdUI.
  int runs = 0;
  auto odd = [&runs](CCmdUI& ui) {
    ++runs;
    // Enables without looking at any fact, so a true result after a failed need can only come from
    // here.
    ui.Enable(true);
  };
  SFacts facts;
  facts.project = false;
  CCmdUI left(1);
  ApplyNeeds(SCmdNeeds(), facts, left, odd);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(left.AnyCalled());
  facts.project = true;
  facts.busy = true;  // the odd rule decides, not the needs
  CCmdUI decided(1);
  // Busy fails kNeedIdle, and without a rule that gives false, as in the busy project case of the
  // first table; with the rule the result is true.
  ApplyNeeds(SCmdNeeds(kNeedIdle), facts, decided, odd);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(decided.Enabled(), Opt(true));
}

}  // namespace
}  // namespace vorn
