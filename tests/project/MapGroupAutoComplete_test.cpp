// Job 9: the steps the AutoCalc list asks for, in their fixed order, each
// through its job's registered step.
#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "project/ProjectFixture.h"
#include "project/resources/Climate.h"

namespace vorn {
namespace {

class AutoCompleteTest : public ProjectTest {
 protected:
  // Asks for a step by creating an entry with its name; no value is set on it. A successful run
  // uses the list up, so each further run needs a new request.
  void Request(std::initializer_list<const char*> items) {
    CVar* var = nullptr;
    ASSERT_TRUE(group->GetSettingsList()->GetOrCreateEx(VarID_varlist, "temp-no-save.AutoCalc", &var));
    CVarList* list = var->As<CVarList>();
    ASSERT_NE(list, nullptr);
    for (const char* item : items) ASSERT_TRUE(list->Create(VarID_bool, item));
  }
  // A step that records its job and returns ok.
  void Recorder(int32_t job, bool ok = true) {
    // The step captures this and writes to ran, so it must not be run after the fixture is gone.
    // With ok false it still records the job before failing.
    Step(job, [this, job, ok](CMapGroup&) {
      ran.push_back(job);
      return ok;
    });
  }
  std::vector<int32_t> ran;
};

TEST_F(AutoCompleteTest, RunsTheRequestedStepsInOrderAndShowsTheLast) {
  Recorder(kJobGenLM);
  Recorder(kJobGenTN);
  // Asked for in the reverse of the running order: the normals must come out before the light map
  // whatever the order of the entries.
  Request({"GenLM", "GenTN"});
  EXPECT_TRUE(group->RunCalc(kJobAutoComplete));
  EXPECT_EQ(ran, (std::vector<int32_t>{kJobGenTN, kJobGenLM}));
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"LM"});

  // The first run removed the settings list, so a second one without a new request fails at once
  // and runs no step; ran stays at two entries.
  EXPECT_FALSE(group->RunCalc(kJobAutoComplete));
  EXPECT_TRUE(rec.HasError("AutoComplete error:\r\n - cannot get AutoCalc settings"));
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(AutoCompleteTest, BeepsWhenDoneOnlyWhenTheSettingSaysSo) {
  CSettingsTree* tree = GetSettingsTree();
  ASSERT_NE(tree, nullptr);
  Recorder(kJobGenTN);
  Request({"GenTN"});
  EXPECT_TRUE(group->RunCalc(kJobAutoComplete));
  EXPECT_EQ(view.beeps.load(), 0);
  // Missing, the setting is written as false.
  bool beep = true;
  // beep starts as true, so reading false proves that the run stored the setting and that the
  // lookup did not just leave the variable alone.
  ASSERT_TRUE(tree->GetAppValueT("Local.Calc.AutoComplete.BeepWhenDone", beep));
  EXPECT_FALSE(beep);

  ASSERT_TRUE(tree->SetAppValueT("Local.Calc.AutoComplete.BeepWhenDone", true));
  Request({"GenTN"});
  EXPECT_TRUE(group->RunCalc(kJobAutoComplete));
  EXPECT_EQ(view.beeps.load(), 1);
  // A failing chain ends before the beep.
  Recorder(kJobGenLM, false);
  // The beep setting is still on here, so the count staying at 1 is due to the failed step alone.
  Request({"GenLM"});
  EXPECT_FALSE(group->RunCalc(kJobAutoComplete));
  EXPECT_EQ(view.beeps.load(), 1);
}

TEST_F(AutoCompleteTest, FailingStepEndsTheChain) {
  Recorder(kJobGenHF, false);
  Recorder(kJobGenTX);
  // Both steps are registered, so GenTX being absent from ran shows that the chain stopped at the
  // failure. No map is shown either.
  Request({"GenHF", "GenTX"});
  EXPECT_FALSE(group->RunCalc(kJobAutoComplete));
  EXPECT_EQ(ran, std::vector<int32_t>{kJobGenHF});
  EXPECT_TRUE(rec.HasError("CMapGroup::AutoComplete error:\r\n - HF_GenMap failed"));
  EXPECT_TRUE(view.Shown().empty());
}

TEST_F(AutoCompleteTest, StepMissingFromTheProgramFailsInTheDispatch) {
  // No step is registered for this job. The dispatch reports the unknown command first, then the
  // chain adds its own error naming the step that failed.
  Request({"GenDM"});
  EXPECT_FALSE(group->RunCalc(kJobAutoComplete));
  EXPECT_TRUE(rec.HasError("CMapGroup::RunCalc error\r\n - Invalid command ID (1)"));
  EXPECT_TRUE(rec.HasError("CMapGroup::AutoComplete error:\r\n - DM_GenMap failed"));
}

TEST_F(AutoCompleteTest, ProjectWithoutClimatesGetsTemperate) {
  // Loading may bring in climates of its own, so the list is emptied. Deleting index 0 works until
  // the count is 0 because the rest move down.
  fx.LoadLists();
  while (fx.Resources().GetClimateCount() > 0) fx.Resources().DeleteClimate(0);
  // Temperate is created second on purpose: a chain that simply took the first application climate
  // would choose Desert and fail the checks below.
  for (const char* name : {"Desert", "Temperate"}) {
    CClimate* c = nullptr;
    ASSERT_TRUE(fx.Resources().CreateClimate(&c));
    c->m_Name = name;
  }
  group->ClearClimates();
  Recorder(kJobGenAM);
  Request({"GenAM"});
  EXPECT_TRUE(group->RunCalc(kJobAutoComplete));
  ASSERT_EQ(group->GetClimateCount(), 1);
  CClimate* c = nullptr;
  ASSERT_TRUE(group->GetClimate(0, &c));
  EXPECT_EQ(c->m_Name, "Temperate");
  std::string name;
  // The choice is also stored as the AM.Climate setting, besides being added to the project's
  // climates.
  EXPECT_TRUE(group->GetSetting("AM.Climate", name));
  EXPECT_EQ(name, "Temperate");
  EXPECT_EQ(ran, std::vector<int32_t>{kJobGenAM});
}

// With neither project nor application climates there is nothing to fall back on, so the run fails
// before the registered GenAM step is called.
TEST_F(AutoCompleteTest, NoApplicationClimateStopsBeforeTheAttributesMap) {
  fx.LoadLists();
  while (fx.Resources().GetClimateCount() > 0) fx.Resources().DeleteClimate(0);
  group->ClearClimates();
  Recorder(kJobGenAM);
  Request({"GenAM"});
  EXPECT_FALSE(group->RunCalc(kJobAutoComplete));
  EXPECT_TRUE(rec.HasError("AutoComplete error:\r\n - No climates found"));
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace vorn
