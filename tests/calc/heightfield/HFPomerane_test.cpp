// The inflation recipe calls: found by name, their result, and the run
// time stored whenever the call itself succeeded. The recipes here are
// fakes registered under the recipes' names.
#include "calc/heightfield/HFPomerane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "calc/heightfield/HFFeatureFunctions.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "extensions/registry/Registry.h"
#include "project/calcthread/CalcJobs.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// What the fake recipe does: its return value, its result, its run time.
struct SRecipe {
  // Separate from `result`: false here means the call itself failed and no run time is stored,
  // while a false `result` still comes from a call that ran and was timed.
  bool returns = true;
  bool result = true;
  int sleepMs = 0;
  int calls = 0;
} g_recipe;

// One function stands behind each recipe name and cannot tell which name was called, so the tests
// tell the recipes apart by what they have registered and by the timer written.
bool FakeRecipe(CVar* hRval, CVar* hArgs) {
  ++g_recipe.calls;
  EXPECT_EQ(hArgs, nullptr);  // recipes take no arguments
  // Sleeping before the return puts the delay inside the time the caller measures.
  if (g_recipe.sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(g_recipe.sleepMs));
  // The value is handed over as a bool even where the recipe was registered with an int result.
  if (hRval) hRval->SetValue2(VarID_bool, &g_recipe.result);
  return g_recipe.returns;
}

class PomeraneTest : public HFFeatureTest {
 protected:
  void SetUp() override {
    HFFeatureTest::SetUp();
    // g_recipe is global, so a false result or a sleep set by one test would carry into the next
    // without this reset.
    g_recipe = SRecipe();
  }
  static void Register(const char* name) { ASSERT_TRUE(RegisterQevFunc(&FakeRecipe, name, VarID_bool, {})); }
  bool HasTimer(const char* name) { return group->GroupSettingExists(name); }
  float Timer(const char* name) {
    // No run time is negative, so a failed read cannot pass the lower bound in
    // TheRunTimeIsInSeconds.
    float seconds = -1.0f;
    EXPECT_TRUE(group->GetSetting(name, seconds));
    return seconds;
  }
};

TEST_F(PomeraneTest, WithoutTheRecipeFalseSilentlyAndNoRunTime) {
  CReportCapture rep;
  // Needs a registry without these names: a registration left from another test would make the
  // call succeed.
  EXPECT_FALSE(calc_HF_Pomerane16());
  EXPECT_FALSE(calc_HF_Pomerane32());
  EXPECT_FALSE(calc_HF_Pomerane64());
  EXPECT_FALSE(calc_HF_Pomerane128());
  EXPECT_TRUE(rep.Errors().empty());
  for (const char* t : {"CalcTimers.HF.Pomerane16", "CalcTimers.HF.Pomerane32", "CalcTimers.HF.Pomerane64",
                        "CalcTimers.HF.Pomerane128"})
    EXPECT_FALSE(HasTimer(t)) << t;
}

// Each function calls its own recipe and writes its own timer.
TEST_F(PomeraneTest, EachFunctionCallsItsRecipe) {
  struct Case {
    bool (*fn)();
    const char* recipe;
    const char* timer;
  } cases[] = {{&calc_HF_Pomerane16, "calc.HF.Pomerane16", "CalcTimers.HF.Pomerane16"},
               {&calc_HF_Pomerane32, "calc.HF.Pomerane32", "CalcTimers.HF.Pomerane32"},
               {&calc_HF_Pomerane64, "calc.HF.Pomerane64", "CalcTimers.HF.Pomerane64"},
               {&calc_HF_Pomerane128, "calc.HF.Pomerane128", "CalcTimers.HF.Pomerane128"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    // Registered just before its call, so a function that asked for a recipe further down the list
    // would find nothing and return false.
    Register(c.recipe);
    const int before = g_recipe.calls;
    EXPECT_TRUE(c.fn());
    EXPECT_EQ(g_recipe.calls, before + 1);
    EXPECT_TRUE(HasTimer(c.timer));
  }
}

TEST_F(PomeraneTest, AFalseResultIsFalseAfterTheRunTimeIsStored) {
  Register("calc.HF.Pomerane16");
  g_recipe.result = false;
  EXPECT_FALSE(calc_HF_Pomerane16());
  EXPECT_TRUE(HasTimer("CalcTimers.HF.Pomerane16"));
}

TEST_F(PomeraneTest, AFailedCallStoresNoRunTime) {
  Register("calc.HF.Pomerane64");
  // `result` stays true, so the false below can come only from the failed call.
  g_recipe.returns = false;
  EXPECT_FALSE(calc_HF_Pomerane64());
  EXPECT_FALSE(HasTimer("CalcTimers.HF.Pomerane64"));
}

TEST_F(PomeraneTest, TheRunTimeIsInSeconds) {
  Register("calc.HF.Pomerane16");
  g_recipe.sleepMs = 50;
  EXPECT_TRUE(calc_HF_Pomerane16());
  const float seconds = Timer("CalcTimers.HF.Pomerane16");
  // sleep_for blocks for at least 50 ms, so about 0.05 is expected. A value in milliseconds would
  // be 50 and break the upper bound.
  EXPECT_GE(seconds, 0.049f);
  EXPECT_LT(seconds, 1.0f);
}

// A recipe registered with another result type gives false.
TEST_F(PomeraneTest, ARecipeWithoutABoolResultGivesFalse) {
  // Registered directly because Register fixes the result type to bool.
  ASSERT_TRUE(RegisterQevFunc(&FakeRecipe, "calc.HF.Pomerane32", VarID_int, {}));
  EXPECT_FALSE(calc_HF_Pomerane32());
}

// Jobs 210 to 213 run the four functions.
TEST_F(PomeraneTest, JobsRunTheRecipes) {
  ASSERT_TRUE(RegisterHFFeatureFunctions());
  const std::pair<int32_t, const char*> jobs[] = {{kJobHF_Pomerane16, "calc.HF.Pomerane16"},
                                                  {kJobHF_Pomerane32, "calc.HF.Pomerane32"},
                                                  {kJobHF_Pomerane64, "calc.HF.Pomerane64"},
                                                  {kJobHF_Pomerane128, "calc.HF.Pomerane128"}};
  for (const auto& [code, recipe] : jobs) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(group->RunCalc(code));  // not registered yet
    // Nothing else changes between the two RunCalc calls, so the job must look its recipe up when
    // it runs.
    Register(recipe);
    EXPECT_TRUE(group->RunCalc(code));
    const SCalcJobInfo* info = FindCalcJob(code);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mapShown, "HF");
  }
}

}  // namespace
}  // namespace vorn
