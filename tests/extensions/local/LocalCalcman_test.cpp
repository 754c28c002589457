// Local functions of the calculation manager, without a job running.
#include <gtest/gtest.h>

#include <string>

#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"
#include "extensions/local/LocalFixture.h"
#include "project/calcthread/CalcFunctions.h"

namespace vorn {
namespace {

// Drives the calculation manager's functions by name and compares their answers with the state of
// the project behind them, held in group, and with the callback lists in the settings tree. No job
// is started, so progress, stages and abort are seen at rest. Call's return value says whether a
// function ran and the result variable holds its answer; several tests depend on the two
// differing. Messages gather in rec and are cleared before a step that compares them as a whole.
class LocalCalcmanTest : public LocalFnTest {
 protected:
  // True only when the function ran and also answered yes. CallbackArgumentsRefused makes the call
  // itself because it checks the two outcomes separately.
  bool AddCallback(const std::string& name, const CVar* func) {
    CArgs args;
    args.Str("CallbackName", name).Handle("hCallbackFunc", func);
    auto rval = MakeRval(VarID_bool);
    const bool ran = Call("calcman.AddCallback", rval.get(), args);
    return ran && Flag(*rval);
  }
  // The handles in a callback list, in order.
  std::vector<void*> Callbacks(const std::string& name) {
    std::vector<void*> handles;
    // The list is walked inside the callback, and only the collected pointers leave it. A name
    // without a list gives an empty vector, and an item that is no handle gives a null entry, so
    // positions still match the list.
    WithSettingsTree([&](CVarList& tree) {
      if (const CVarList* list = tree.FindData<CVarList>(StrFormat(kCalcCallbackListFmt, name.c_str())))
        for (const CVar* item : *list) handles.push_back(item->IsType(VarID_hvar) ? HandleOf(*item) : nullptr);
    });
    return handles;
  }
};

// After Cancel the count is refused: the function runs, the result says stop.
TEST_F(LocalCalcmanTest, ProgressAfterCancel) {
  CArgs args;
  args.Add<int64_t>("p", 1).Add<int64_t>("pmax", 4);
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("calcman.SetCalcProgress", rval.get(), args));
  EXPECT_TRUE(Flag(*rval));
  // The second call reuses the same arguments, step 1 of 4, so only the abort can change the
  // answer from true to false.
  group->AbortCalc();
  ASSERT_TRUE(Call("calcman.SetCalcProgress", rval.get(), args));
  EXPECT_FALSE(Flag(*rval));
  EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(LocalCalcmanTest, ProgressWindowStagesAndTitle) {
  auto rval = MakeRval(VarID_bool);
  CArgs start;
  start.Str("TitleStr", "Eroding").Add("ShowProgBar", true).Add("EstimateTime", false);
  ASSERT_TRUE(Call("calcman.StartCalcProgress", rval.get(), start));
  EXPECT_TRUE(Flag(*rval));
  EXPECT_EQ(group->GetCalcTitle(), "Eroding");
  CArgs title, stage1, stage2;
  title.Str("TitleStr", "Channels");
  stage1.Str("StageName", "one");
  stage2.Str("StageName", "two");
  ASSERT_TRUE(Call("calcman.SetCalcTitle", rval.get(), title));
  EXPECT_EQ(group->GetCalcTitle(), "Channels");
  ASSERT_TRUE(Call("calcman.AddCalcStage", rval.get(), stage1));
  ASSERT_TRUE(Call("calcman.AddCalcStage", rval.get(), stage2));

  // Stages advance only in an initialised project.
  rec.Clear();
  // Two stages have been added by now, so the refusal comes from the project's state and not from
  // an empty stage list.
  EXPECT_FALSE(Call("calcman.AdvanceCalcStage", rval.get(), nullptr));
  EXPECT_EQ(rec.Errors(),
            std::vector<std::string>{Msg("qevfunc_calcman_AdvanceCalcStage", "project is not initialised")});
  ASSERT_TRUE(group->InitGroup());
  ASSERT_TRUE(Call("calcman.AdvanceCalcStage", rval.get(), nullptr));
  EXPECT_TRUE(Flag(*rval));
  // The second member of each pair tells whether the stage has been reached: one advance marks
  // "one" and leaves "two" unmarked.
  const auto stages = group->GetCalcStages();
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_TRUE(stages[0].second);
  EXPECT_FALSE(stages[1].second);

  CArgs grid;
  grid.Str("TitleStr", "Grid").Add<int32_t>("PaletteMode", 1).Add("ShowProgBar", true).Add("EstimateTime", true);
  ASSERT_TRUE(Call("calcman.StartCalcProgressGrid", rval.get(), grid));
  auto none = MakeRval(VarID_void);
  EXPECT_TRUE(Call("calcman.HideCalcProgress", none.get(), nullptr));

  // The spelling of its null-list message.
  rec.Clear();
  // Entry is given a null argument list here, which is the case this message belongs to.
  EXPECT_FALSE(Entry("calcman.StartCalcProgress", rval.get(), nullptr));
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_calcman_StartCalcProgresse", "invalid arg handle")});
}

TEST_F(LocalCalcmanTest, AdvanceWithoutAProjectSaysSo) {
  // With the project gone, AdvanceCalcStage names the reason, while the four functions in the loop
  // below fail without a message.
  host.FreeProjectObject();
  auto rval = MakeRval(VarID_bool);
  EXPECT_FALSE(Call("calcman.AdvanceCalcStage", rval.get(), nullptr));
  EXPECT_EQ(rec.Errors(),
            std::vector<std::string>{Msg("qevfunc_calcman_AdvanceCalcStage", "cannot retrieve group handle")});
  rec.Clear();
  for (const char* fn : {"calcman.IsBusy", "calcman.Abort", "calcman.HideCalcProgress", "calcman.ProgMapFree"})
    EXPECT_FALSE(Call(fn, rval.get(), nullptr)) << fn;
  EXPECT_TRUE(rec.Errors().empty());
}

// Refused by the project: true with a null handle, nothing of its own said.
TEST_F(LocalCalcmanTest, ProgressGridMap) {
  CArgs bad;
  bad.Add<int32_t>("nx", 10).Add<int32_t>("ny", 10).Add<int32_t>("MapType", 7).Add("WrapFlag", false);
  auto rval = MakeRval(VarID_hvar);
  // The project refuses map type 7, yet the call returns true. Callers have to test the handle,
  // not just the return value.
  ASSERT_TRUE(Call("calcman.ProgMapInit", rval.get(), bad));
  EXPECT_EQ(HandleOf(*rval), nullptr);
  // The project may report errors of its own; only messages carrying the function's own prefix are
  // ruled out.
  for (const std::string& e : rec.Errors()) EXPECT_EQ(e.find("qevfunc_calcman"), std::string::npos) << e;

  CArgs good;
  good.Add<int32_t>("nx", 10).Add<int32_t>("ny", 8).Add<int32_t>("MapType", 1).Add("WrapFlag", false);
  ASSERT_TRUE(Call("calcman.ProgMapInit", rval.get(), good));
  // The handle points to a variable, which is why it can be cast to CVar and asked for its name.
  CVar* map = static_cast<CVar*>(HandleOf(*rval));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetName(), "ProgressGridMap");
  EXPECT_TRUE(group->HasProgressGridMap());
  auto none = MakeRval(VarID_void);
  ASSERT_TRUE(Call("calcman.ProgMapFree", none.get(), nullptr));
  EXPECT_FALSE(group->HasProgressGridMap());
}

// Abort does nothing while idle.
TEST_F(LocalCalcmanTest, AbortWhileIdle) {
  auto busy = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("calcman.IsBusy", busy.get(), nullptr));
  EXPECT_FALSE(Flag(*busy));
  auto none = MakeRval(VarID_void);
  EXPECT_TRUE(Call("calcman.Abort", none.get(), nullptr));
  EXPECT_FALSE(rec.HasLog("Aborting calculation"));
  // group->AbortCalc takes effect even without a job, as ProgressAfterCancel shows. calcman.Abort
  // must leave the flag clear when idle, though it reports success.
  EXPECT_FALSE(group->IsAbortSet());
}

TEST_F(LocalCalcmanTest, ScriptRefusedByTheProject) {
  CArgs args;
  args.Str("ScriptStr", "");
  auto rval = MakeRval(VarID_bool);
  // An empty script makes the call itself fail, not just the answer. HasError is used below
  // because it allows other messages beside this one.
  EXPECT_FALSE(Call("calcman.RunCalcScript", rval.get(), args));
  EXPECT_FALSE(Flag(*rval));
  EXPECT_TRUE(rec.HasError(Msg("qevfunc_calcman_RunCalcScript", "CMapGroup::RunCalcScript failed")));
}

// Appended as they come: no check of the handle here, the same one twice
// makes two items.
TEST_F(LocalCalcmanTest, CallbacksAppended) {
  // Any registered function serves as a callback here, since it is only stored and compared by
  // address, not run.
  CVar* func = CQevRegistry::GetQevFuncVar("calcman.IsBusy");
  CVar text;
  text.Create(VarID_string, "NotAFunction");
  EXPECT_TRUE(AddCallback("OnComplete", func));
  EXPECT_TRUE(AddCallback("OnComplete", func));
  EXPECT_TRUE(AddCallback("OnComplete", &text));
  EXPECT_TRUE(AddCallback("OnFoo", func));
  // Order and duplicates both count: two equal handles, then the string variable, which is
  // accepted although it is no function. "OnFoo" has a list of its own and adds nothing to this
  // one.
  EXPECT_EQ(Callbacks("OnComplete"), (std::vector<void*>{func, func, &text}));
  EXPECT_EQ(Callbacks("OnFoo"), std::vector<void*>{func});
  EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(LocalCalcmanTest, CallbackArgumentsRefused) {
  CVar* func = CQevRegistry::GetQevFuncVar("calcman.IsBusy");
  struct SCase {
    std::function<void(CArgs&)> args;
    const char* reason;
  };
  // The first two cases pass the right types with unusable values and are called "invalid". The
  // last two pass an integer as the name and a plain pointer as the handle, and are reported as
  // "cannot get".
  const SCase cases[] = {
      {[&](CArgs& a) { a.Str("CallbackName", "").Handle("hCallbackFunc", func); }, "invalid callback name"},
      {[&](CArgs& a) { a.Str("CallbackName", "OnComplete").Handle("hCallbackFunc", nullptr); },
       "invalid callback function handle"},
      {[&](CArgs& a) { a.Add<int32_t>("CallbackName", 1).Handle("hCallbackFunc", func); }, "cannot get callback name"},
      {[&](CArgs& a) { a.Str("CallbackName", "OnComplete").Ptr("hCallbackFunc", func); },
       "cannot get callback function handle"},
  };
  for (const SCase& c : cases) {
    rec.Clear();
    CArgs args;
    c.args(args);
    auto rval = MakeRval(VarID_bool);
    EXPECT_FALSE(Call("calcman.AddCallback", rval.get(), args)) << c.reason;
    EXPECT_FALSE(Flag(*rval));
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_calcman_AddCallback", c.reason)});
  }
  // Arguments are checked before anything is stored, so the refused calls leave no entry under
  // "OnComplete".
  EXPECT_TRUE(Callbacks("OnComplete").empty());
}

}  // namespace
}  // namespace vorn
