// The calculation commands' enabling rules over a project and the function
// registry: enabled, checked, or left as they were.
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "app/commands/CalcCommandsTest.h"
#include "extensions/ExtManager.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {
namespace {

using CalcCommandRules = CalcCommandsTest;

using Opt = std::optional<bool>;
// The third outcome besides true and false: the rule never spoke, so the command keeps the state
// it had.
constexpr Opt kLeft = std::nullopt;

// A new CCmdUI for each call means the answers come from this one evaluation. Going past the
// router lets a test pass a context it has altered.
CCmdUI Rule(int id, const SCalcCmdContext& ctx) {
  CCmdUI cmd(id);
  UpdateCalcCommand(id, ctx, cmd);
  return cmd;
}

// The stub only has to exist under the name; the rules look for its presence, and its result plays
// no part in these tests.
bool Registered(const char* name) {
  return CQevRegistry::LoadQevFuncLocal([](CVar*, CVar*) { return true; }, name, VarID_bool, nullptr);
}

// The stages build on each other: no "HF", then a ready one, then "DM", then a busy "HF". The same
// context serves throughout while maps and settings change, so the rules have to look these up
// through the group at each call and not from a snapshot.
TEST_F(CalcCommandRules, HeightfieldAndDesignMapTable) {
  const SCalcCmdContext ctx = CurrentCalcCmdContext();
  ASSERT_TRUE(ctx.initialised);
  ASSERT_EQ(ctx.group, group);
  for (const char* name : {"HF", "DM", "WM", "WS", "TX"}) DropMap(name);

  // Without "HF": 32970 and its kin are disabled, the "exists" rules untouched.
  for (int id : {ID_CALC_HF_CLIP, ID_CALC_HF_CURVFILTER, ID_CALC_HF_GRADFILTER, ID_CALC_HF_INFLATE})
    EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(false)) << id;
  // These differ from the four above: with the map missing they neither enable nor disable, so a
  // caller must not take silence for a refusal.
  for (int id : {ID_CALC_HF_HORIZSCALE, ID_CALC_HF_RESIZE, ID_CALC_HF_VERTSCALE, ID_CALC_DM_RESIZE,
                 ID_CALC_HF_POMERANE16, ID_CALC_CLEAR_WT, ID_CALC_CLEAR_WS, ID_CALC_TX})
    EXPECT_FALSE(Rule(id, ctx).AnyCalled()) << id;

  // 32775 follows "HF.Algorithm"; checked once "HF" is generated.
  EXPECT_EQ(Rule(ID_CALC_HF, ctx).Enabled(), Opt(false));
  // "HF" is still missing here, so the algorithm setting alone enables the command; the check mark
  // is what waits for the map.
  Set("HF.Algorithm", "Fractal");
  EXPECT_EQ(Rule(ID_CALC_HF, ctx).Enabled(), Opt(true));
  EXPECT_EQ(Rule(ID_CALC_HF, ctx).Checked(), Opt(false));
  CMapWrap* hf = ReadyMap("HF", MAPTYPE_HF);
  EXPECT_EQ(Rule(ID_CALC_HF, ctx).Checked(), Opt(true));
  // The ready flag is still set, yet the mark goes: generated means ready and not invalid.
  hf->SetMapFlag(MAPFLAG_IsInvalid, true);
  EXPECT_EQ(Rule(ID_CALC_HF, ctx).Checked(), Opt(false));
  hf->SetMapFlag(MAPFLAG_IsInvalid, false);

  // With "HF" initialised the heightfield items open up.
  for (int id : {ID_CALC_HF_CLIP, ID_CALC_HF_CURVFILTER, ID_CALC_HF_GRADFILTER, ID_CALC_HF_HORIZSCALE,
                 ID_CALC_HF_RESIZE, ID_CALC_HF_VERTSCALE, ID_CALC_DM_FROM_HF})
    EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(true)) << id;
  EXPECT_EQ(Rule(ID_CALC_HF_INFLATE, ctx).Enabled(), Opt(false));  // no "DM" yet

  // The Pomerane items wait for their functions; the tile size checks one.
  CMapWrap* dm = ReadyMap("DM", MAPTYPE_DM, 4, 4);
  EXPECT_EQ(Rule(ID_CALC_DM_FROM_HF, ctx).Enabled(), Opt(false));  // "DM" ready
  EXPECT_EQ(Rule(ID_CALC_HF_INFLATE, ctx).Enabled(), Opt(true));
  EXPECT_EQ(Rule(ID_CALC_DM_RESIZE, ctx).Enabled(), Opt(true));
  ASSERT_TRUE(group->SetCurTileSizeDM(32));
  const int sizes[] = {16, 32, 64, 128};
  for (int i = 0; i < 4; ++i) {
    // Adding the index works only while the four command ids stay consecutive and in the order of
    // the sizes: index 1 is tile size 32, the one row expected to be checked.
    const int id = ID_CALC_HF_POMERANE16 + i;
    const std::string func = "calc.HF.Pomerane" + std::to_string(sizes[i]);
    SCOPED_TRACE(func);
    // When the function already exists, its absence cannot be tried. Either branch leaves it
    // registered, which the later checks of the 32 item depend on.
    if (CExtManager::QevFuncExists(func.c_str())) {
      EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(true));  // the shipped plug-in is loaded
    } else {
      EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(false));
      ASSERT_TRUE(Registered(func.c_str()));
      EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(true));
    }
    EXPECT_EQ(Rule(id, ctx).Checked(), Opt(sizes[i] == 32));
  }
  // An empty design map is none for the recipes.
  dm->FreeMap(false);
  // The loop above made sure of the function, so only the freed "DM" can cause this refusal.
  EXPECT_EQ(Rule(ID_CALC_HF_POMERANE32, ctx).Enabled(), Opt(false));
  dm = ReadyMap("DM", MAPTYPE_DM, 4, 4);

  // 32776 follows "DM.Algorithm"; checked while "DM" is generated.
  EXPECT_EQ(Rule(ID_CALC_DM, ctx).Enabled(), Opt(false));
  // "DM" was just made ready again, yet the command was still disabled: a finished map does not
  // stand in for the algorithm setting.
  Set("DM.Algorithm", "PeakDM");
  EXPECT_EQ(Rule(ID_CALC_DM, ctx).Enabled(), Opt(true));
  EXPECT_EQ(Rule(ID_CALC_DM, ctx).Checked(), Opt(true));
  EXPECT_EQ(Rule(ID_CALC_DM_MODPARAMS, ctx).Enabled(), Opt(true));

  // A busy heightfield closes its commands.
  {
    // The flag is held for this block only. "HF" and "DM" are ready and the settings are in place,
    // so the refusals inside it come from the flag.
    CMapBusyFlag busy(hf);
    ASSERT_TRUE(busy.IsTaken());
    for (int id : {ID_CALC_HF, ID_CALC_HF_CLIP, ID_CALC_HF_RESIZE, ID_CALC_HF_POMERANE32, ID_CALC_HF_INFLATE})
      EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(false)) << id;
  }

  // Before the second stage everything is disabled; without a project only
  // the "otherwise disabled" rules answer.
  SCalcCmdContext early = ctx;
  early.initialised = false;
  SCalcCmdContext none = ctx;
  none.group = nullptr;
  for (int id :
       {ID_CALC_DM, ID_CALC_DM_FROM_HF, ID_CALC_DM_RESIZE, ID_CALC_DM_MODPARAMS, ID_CALC_HF, ID_CALC_HF_POMERANE16,
        ID_CALC_HF_POMERANE128, ID_CALC_HF_RESIZE, ID_CALC_HF_HORIZSCALE, ID_CALC_HF_VERTSCALE, ID_CALC_HF_CLIP,
        ID_CALC_HF_CURVFILTER, ID_CALC_HF_GRADFILTER, ID_CALC_HF_INFLATE}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Rule(id, early).Enabled(), Opt(false));
    // The same four commands that a missing "HF" disables are disabled by a missing project; the
    // others stay silent in both cases. Clip, for example, answers false where resize answers
    // nothing.
    const bool otherwiseDisabled =
        id == ID_CALC_HF_CLIP || id == ID_CALC_HF_CURVFILTER || id == ID_CALC_HF_GRADFILTER || id == ID_CALC_HF_INFLATE;
    EXPECT_EQ(Rule(id, none).Enabled(), otherwiseDisabled ? Opt(false) : kLeft);
  }
}

TEST_F(CalcCommandRules, WaterAndDerivedMapsTable) {
  const SCalcCmdContext ctx = CurrentCalcCmdContext();
  for (const char* name : {"WM", "WS", "TX"}) DropMap(name);
  for (int id : {ID_CALC_FLOOD_WIZARD, ID_CALC_FLOOD_SEA, ID_CALC_FLOOD_LAKES, ID_CALC_FLOOD_WTABLE, ID_CALC_AM,
                 ID_CALC_TN, ID_CALC_LM, ID_CALC_ALPHA, ID_CALC_ALPHA_EXPRESS, ID_CALC_MASKGEN})
    EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(false)) << id;
  // Compared with the project's live answer, so the test does not fix whether an empty project
  // counts as initialised.
  EXPECT_EQ(Rule(ID_CALC_AUTOCOMPLETE, ctx).Enabled(), Opt(group->IsProjectInit()));

  ReadyMap("HF", MAPTYPE_HF);
  ReadyMap("DM", MAPTYPE_DM, 4, 4);
  // "WM" is still absent, so the flood commands need only the heightfield and the design map, not
  // an existing water map.
  for (int id :
       {ID_CALC_FLOOD_WIZARD, ID_CALC_FLOOD_SEA, ID_CALC_FLOOD_LAKES, ID_CALC_FLOOD_WTABLE, ID_CALC_TN, ID_CALC_LM})
    EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(true)) << id;
  // "Auto-flood sea" is checked once done, and stays enabled.
  EXPECT_EQ(Rule(ID_CALC_FLOOD_SEA, ctx).Checked(), Opt(false));
  // The flag drives the check mark of the sea command alone; the lakes command stays unchecked.
  ASSERT_TRUE(group->SetOpFlag("FloodSea", true));
  EXPECT_EQ(Rule(ID_CALC_FLOOD_SEA, ctx).Checked(), Opt(true));
  EXPECT_EQ(Rule(ID_CALC_FLOOD_SEA, ctx).Enabled(), Opt(true));
  EXPECT_EQ(Rule(ID_CALC_FLOOD_LAKES, ctx).Checked(), Opt(false));

  // Clearing the water table needs an initialised "WM".
  CMapWrap* wm = Map("WM");
  // Map() has created "WM" without pixels, so the rule now answers false, where a missing map left
  // the command untouched.
  EXPECT_EQ(Rule(ID_CALC_CLEAR_WT, ctx).Enabled(), Opt(false));
  // The ready flag is not set here: being initialised is enough for clearing.
  ASSERT_TRUE(wm->InitMap(8, 8, MAPTYPE_WM, 10.0f, false));
  EXPECT_EQ(Rule(ID_CALC_CLEAR_WT, ctx).Enabled(), Opt(true));
  // Salinity: initialised or saved.
  CMapWrap* ws = Map("WS");
  EXPECT_EQ(Rule(ID_CALC_CLEAR_WS, ctx).Enabled(), Opt(false));
  // "WS" holds no pixels at this point; the saved flag alone opens the command.
  ws->SetMapFlag(MAPFLAG_IsSaved, true);
  EXPECT_EQ(Rule(ID_CALC_CLEAR_WS, ctx).Enabled(), Opt(true));

  // The attributes map opens the texture, alpha and mask commands.
  Map("TX");
  // "TX" exists now, so its rule gives an answer, and that stays false until "AM" is ready.
  EXPECT_EQ(Rule(ID_CALC_TX, ctx).Enabled(), Opt(false));
  CMapWrap* am = ReadyMap("AM", MAPTYPE_AM);
  for (int id : {ID_CALC_TX, ID_CALC_ALPHA, ID_CALC_ALPHA_EXPRESS, ID_CALC_MASKGEN})
    EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(true)) << id;
  EXPECT_EQ(Rule(ID_CALC_AM, ctx).Checked(), Opt(true));
  SCalcCmdContext closing = ctx;
  // "AM" is still ready, so the shutdown flag in the copied context is the only reason for the
  // refusal.
  closing.shuttingDown = true;
  EXPECT_EQ(Rule(ID_CALC_MASKGEN, closing).Enabled(), Opt(false));
  {
    CMapBusyFlag busy(am);
    EXPECT_EQ(Rule(ID_CALC_ALPHA, ctx).Enabled(), Opt(false));
    EXPECT_EQ(Rule(ID_CALC_MASKGEN, ctx).Enabled(), Opt(false));
  }
  // The attributes map is disabled, unchecked-as-left, before the second stage.
  SCalcCmdContext early = ctx;
  early.initialised = false;
  // "AM" is ready and would be checked if the rule got that far; the untouched mark shows that it
  // disables and stops.
  const CCmdUI amEarly = Rule(ID_CALC_AM, early);
  EXPECT_EQ(amEarly.Enabled(), Opt(false));
  EXPECT_EQ(amEarly.Checked(), kLeft);
  SCalcCmdContext none = early;
  // With both conditions failing the answer is false, and with only the group missing there is
  // none. The rule must therefore test initialisation before the group.
  none.group = nullptr;
  EXPECT_EQ(Rule(ID_CALC_AM, none).Enabled(), Opt(false));
  none.initialised = true;
  EXPECT_FALSE(Rule(ID_CALC_AM, none).AnyCalled());
  for (int id : {ID_CALC_FLOOD_SEA, ID_CALC_TN, ID_CALC_ALPHA, ID_CALC_MASKGEN, ID_CALC_AUTOCOMPLETE})
    EXPECT_EQ(Rule(id, early).Enabled(), Opt(false)) << id;
}

// While a job runs every command of the family is disabled.
TEST_F(CalcCommandRules, AllDisabledWhileBusy) {
  // Settings and maps are put in place first, so that commands waiting for them are not disabled
  // merely for want of input.
  Set("HF.Algorithm", "Fractal");
  Set("DM.Algorithm", "PeakDM");
  for (const char* name : {"HF", "WM", "WS", "AM", "TN", "LM", "TX"}) ReadyMap(name, MAPTYPE_HF);
  ReadyMap("DM", MAPTYPE_DM, 4, 4);
  ui.hasView = true;  // a job without a view ends before its step
  // A handshake between two threads: the step fulfils "started" once it runs, then blocks until
  // the test fulfils "release". The shared future can be copied, which keeps the lambda copyable;
  // a plain future would make it move-only.
  std::promise<void> started, release;
  std::shared_future<void> go = release.get_future().share();
  ASSERT_TRUE(RegisterCalcStep(kJobGenTX, [&started, go](CMapGroup&) {
    started.set_value();
    go.wait();
    return true;
  }));
  ASSERT_TRUE(group->RunThreadCalc(kJobGenTX));
  // Blocks until the worker is inside the step. If the job ended before reaching it, as it does
  // without a view, this wait would not return.
  started.get_future().wait();
  // Taken only now, while the job is held in its step, so the context cannot date from before the
  // start.
  const SCalcCmdContext ctx = CurrentCalcCmdContext();
  const int ids[] = {ID_CALC_AUTOCOMPLETE,
                     ID_CALC_DM,
                     ID_CALC_DM_FROM_HF,
                     ID_CALC_DM_RESIZE,
                     ID_CALC_DM_MODPARAMS,
                     ID_CALC_HF,
                     ID_CALC_HF_POMERANE16,
                     ID_CALC_HF_RESIZE,
                     ID_CALC_HF_HORIZSCALE,
                     ID_CALC_HF_VERTSCALE,
                     ID_CALC_HF_CLIP,
                     ID_CALC_HF_CURVFILTER,
                     ID_CALC_HF_GRADFILTER,
                     ID_CALC_HF_INFLATE,
                     ID_CALC_FLOOD_WIZARD,
                     ID_CALC_FLOOD_SEA,
                     ID_CALC_FLOOD_LAKES,
                     ID_CALC_FLOOD_WTABLE,
                     ID_CALC_CLEAR_WT,
                     ID_CALC_CLEAR_WS,
                     ID_CALC_AM,
                     ID_CALC_TN,
                     ID_CALC_LM,
                     ID_CALC_TX,
                     ID_CALC_ALPHA,
                     ID_CALC_ALPHA_EXPRESS,
                     ID_CALC_MASKGEN};
  // A failed EXPECT lets the loop go on, so the release below is still reached and the worker is
  // not left in a step that uses this function's locals.
  for (int id : ids) EXPECT_EQ(Rule(id, ctx).Enabled(), Opt(false)) << id;
  // The order matters: waiting before the release would deadlock. The step is removed once the
  // worker is idle, because its lambda refers to the local promise and must not be run after this
  // test returns.
  release.set_value();
  WaitIdle();
  UnregisterCalcStep(kJobGenTX);
}

// Through the router: the rows carry the rules and their guard.
TEST_F(CalcCommandRules, RouterRowsApplyTheRules) {
  DropMap("HF");
  EXPECT_EQ(router.GetName(ID_CALC_HF), "calc.hf.generate");
  EXPECT_EQ(Update(ID_CALC_HF).Enabled(), Opt(false));
  Set("HF.Algorithm", "Perlin");
  EXPECT_EQ(Update(ID_CALC_HF).Enabled(), Opt(true));
  // The router passes the rule's silence on and does not turn it into a default, while the clip
  // command is disabled by the same missing map.
  EXPECT_FALSE(Update(ID_CALC_HF_HORIZSCALE).AnyCalled());
  EXPECT_EQ(Update(ID_CALC_HF_CLIP).Enabled(), Opt(false));
}

}  // namespace
}  // namespace vorn
