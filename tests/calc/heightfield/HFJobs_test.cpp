// The heightfield jobs' steps, run on the calling thread: the entry they
// take, their messages, and the map flags after success and failure.
#include "calc/heightfield/HFJobs.h"

#include <set>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/ProjectFixture.h"
#include "project/calcthread/ArgStack.h"

namespace vorn {
namespace {

// Runs the heightfield job steps without a worker thread: a test pushes an argument entry on the
// job's named stack, calls RunCalc and looks at pixels, flags and recorded errors. These six names
// are the derived maps whose invalid flag a successful job must set. Setup creates them beside an
// 8 x 8 "HF", since the flag checks need the maps to exist. The remaining tests cover malformed
// entries, starters without a heightfield and the registration of the steps.
const char* const kDerived[] = {"WM", "WS", "AM", "TN", "LM", "TX"};

class HFJobsTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Step(kJobHF_Clamp, HF_ClampMapThreadProc);
    Step(kJobHF_Scale, HF_ScaleMapThreadProc);
    Step(kJobHF_Shift, HF_ShiftMapThreadProc);
    Step(kJobHF_Clip, HF_ClipMapThreadProc);
    Step(kJobHF_GradFilter, HF_GradFilterThreadProc);
    Step(kJobHF_CurvFilter, HF_CurvFilterThreadProc);
    ASSERT_TRUE(GetMap("HF", &hf));
    ASSERT_TRUE(hf->InitMap(8, 8, MAPTYPE_HF, 1.0f, false));
    for (int i = 0; i < 64; ++i) {
      // Each row runs from -2 to 5, so there are heights on both sides of 0 for the clamp and the
      // clip.
      const float v = float(i % 8) - 2.0f;
      hf->SetPixelByIndex(i, &v);
    }
    for (const char* name : kDerived) ASSERT_TRUE(GetOrCreateMap(name, &derived));
  }
  // Does by hand what a starter does: under the group lock it gets or creates the named stack and
  // appends one unnamed list, which fill then loads with the arguments. The lock is released on
  // return, before the caller runs the job.
  void Push(const char* stack, const std::function<bool(CVarList&)>& fill) {
    std::lock_guard lock(group->GetGroupLock());
    CVarList* list = nullptr;
    ASSERT_TRUE(group->GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, stack, &list));
    CVar* entry = nullptr;
    ASSERT_TRUE(list->Create(VarID_varlist, nullptr, &entry));
    ASSERT_TRUE(fill(*entry->As<CVarList>()));
  }
  // Collects the names rather than a count, so a failed comparison shows which derived map has the
  // wrong flag.
  std::set<std::string> Invalid() {
    std::set<std::string> out;
    for (const char* name : kDerived)
      if (GetMapFlag(name, MAPFLAG_IsInvalid)) out.insert(name);
    return out;
  }
  float At(int x, int y) {
    float v = 0;
    hf->GetPixel(x, y, &v);
    return v;
  }
  CMapWrap* hf = nullptr;
  CMapWrap* derived = nullptr;
};

// Each job with its entry: the calculation runs with progress, the derived
// maps are invalid after it and the heightfield modified.
TEST_F(HFJobsTest, EveryJobRunsItsCalculation) {
  struct Case {
    int32_t job;
    const char* stack;
    std::function<bool(CVarList&)> fill;
    float at00;  // pixel (0, 0) afterwards; it starts at -2
  };
  // Pixel (0, 0) starts at -2 in each case: the clamp to 0..10 gives 0, the scale -2 * 3 = -6, the
  // shift -2 + 1 = -1. Clip mode 0 replaces what lies below ClipAlt, so -2 < 0 becomes SetAlt, 5.
  const Case cases[] = {
      {kJobHF_Clamp, "HF.Clamp",
       [](CVarList& e) { return e.AddValueT<float>("MinAlt", 0) && e.AddValueT<float>("MaxAlt", 10); }, 0.0f},
      {kJobHF_Scale, "HF.Scale", [](CVarList& e) { return e.AddValueT<float>("Factor", 3); }, -6.0f},
      {kJobHF_Shift, "HF.Shift", [](CVarList& e) { return e.AddValueT<float>("Offset", 1); }, -1.0f},
      {kJobHF_Clip, "HF.Clip",
       [](CVarList& e) {
         return e.AddValueT<float>("ClipAlt", 0) && e.AddValueT<float>("SetAlt", 5) &&
                e.AddValueT<int32_t>("ClipMode", 0);
       },
       5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stack);
    const float v = -2.0f;
    // The cases share one heightfield, so the pixel is put back to -2 and the flags are cleared;
    // otherwise a result of the previous job could pass for one of this job.
    hf->SetPixel(0, 0, &v);
    for (const char* name : kDerived) SetMapFlag(name, MAPFLAG_IsInvalid, false);
    hf->SetMapFlag(MAPFLAG_IsModified, false);
    Push(c.stack, [&](CVarList& e) { return c.fill(e) && AddMapArg(e, "MapPtr", hf); });
    ASSERT_TRUE(group->RunCalc(c.job));
    EXPECT_FLOAT_EQ(At(0, 0), c.at00);
    EXPECT_EQ(Invalid(), std::set<std::string>(std::begin(kDerived), std::end(kDerived)));
    EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
    EXPECT_FALSE(hf->GetBusyFlag());
  }
  // The two filters take the same arguments, so one loop serves both; here just their success is
  // checked, not the heights.
  for (int32_t job : {kJobHF_GradFilter, kJobHF_CurvFilter}) {
    Push(job == kJobHF_GradFilter ? "HF.GradFilter" : "HF.CurvFilter", [&](CVarList& e) {
      return e.AddValueT<float>("Threshold", 0) && e.AddValueT<int32_t>("nLevels", 2) && AddMapArg(e, "MapPtr", hf);
    });
    EXPECT_TRUE(group->RunCalc(job));
  }
}

// A clamp that fails marks the heightfield modified and leaves the derived
// maps' flags.
TEST_F(HFJobsTest, FailingClampMarksOnlyTheHeightfield) {
  // Equal limits leave no range to clamp to. The entry itself is well formed, so the failure comes
  // from the calculation and not from reading the arguments.
  Push("HF.Clamp", [&](CVarList& e) {
    return e.AddValueT<float>("MinAlt", 4) && e.AddValueT<float>("MaxAlt", 4) && AddMapArg(e, "MapPtr", hf);
  });
  hf->SetMapFlag(MAPFLAG_IsModified, false);
  EXPECT_FALSE(group->RunCalc(kJobHF_Clamp));
  EXPECT_TRUE(rec.HasError("calc_HF_ClampMap error:\r\n - invalid min/max alt set"));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  // No derived map was flagged in setup, so an empty set shows that the failed job did not
  // invalidate any.
  EXPECT_TRUE(Invalid().empty());
}

TEST_F(HFJobsTest, EntryFaults) {
  EXPECT_FALSE(group->RunCalc(kJobHF_Scale));  // no stack
  // SetAlt and ClipMode are both absent; the error names SetAlt, the first one the job fails to
  // read.
  Push("HF.Clip", [&](CVarList& e) { return e.AddValueT<float>("ClipAlt", 0) && AddMapArg(e, "MapPtr", hf); });
  EXPECT_FALSE(group->RunCalc(kJobHF_Clip));
  Push("HF.Shift", [&](CVarList& e) {
    // The pointer is the real heightfield but carries the type id of an int: the job goes by the
    // id and refuses it.
    return e.AddValueT<float>("Offset", 1) && e.AddValueT<TypePtr>("MapPtr", TypePtr{hf, VarID_int});
  });
  EXPECT_FALSE(group->RunCalc(kJobHF_Shift));
  Push("HF.GradFilter", [&](CVarList& e) {
    // Here the type id is right and the pointer null, which has a message of its own.
    return e.AddValueT<float>("Threshold", 0) && e.AddValueT<int32_t>("nLevels", 1) &&
           e.AddValueT<TypePtr>("MapPtr", TypePtr{nullptr, VarID_map});
  });
  EXPECT_FALSE(group->RunCalc(kJobHF_GradFilter));
  EXPECT_EQ(rec.Errors(), (std::vector<std::string>{
                              "CMapGroup::HF_ScaleMapThreadProc error:\r\n - cannot get 'HF.Scale' stack",
                              "CMapGroup::HF_ClipMapThreadProc error:\r\n - cannot retrieve 'SetAlt'",
                              "CMapGroup::HF_ShiftMapThreadProc error:\r\n - 'MapPtr' is incorrect type",
                              "CMapGroup::HF_GradFilterThreadProc error:\r\n - 'MapPtr' is NULL",
                          }));
}

TEST_F(HFJobsTest, StarterWithoutAHeightfieldStartsNothing) {
  CVarList* maps = nullptr;
  ASSERT_TRUE(GetMapList(&maps));
  // With "HF" gone from the map list the starters have nothing to work on. They return false
  // without a message, and no worker is started.
  ASSERT_TRUE(maps->DeleteItemA("HF"));
  EXPECT_FALSE(group->HF_ClampMapThreaded(0, 1));
  EXPECT_FALSE(group->HF_ClipMapThreaded(0, 1, 0));
  EXPECT_FALSE(group->HF_GradFilterThreaded(1, 1));
  EXPECT_FALSE(group->HF_CurvFilterThreaded(1, 1));
  EXPECT_FALSE(group->IsBusy());
  EXPECT_FALSE(group->IsWorkerAlive());
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_TRUE(rec.Notes().empty());
  std::lock_guard lock(group->GetGroupLock());
  // The stack was not even created, so the starter looks for the heightfield before it queues
  // anything.
  EXPECT_EQ(group->GetGroupVarList()->Find("HF.Clamp"), nullptr);
}

TEST_F(HFJobsTest, RegistrationPutsTheSixSteps) {
  // Setup has registered these steps already; they are removed first so that what is found below
  // can only come from RegisterHeightfieldJobs.
  for (int32_t job : {kJobHF_Clamp, kJobHF_Scale, kJobHF_Shift, kJobHF_Clip, kJobHF_GradFilter, kJobHF_CurvFilter})
    UnregisterCalcStep(job);
  ASSERT_TRUE(RegisterHeightfieldJobs());
  for (int32_t job : {kJobHF_Clamp, kJobHF_Scale, kJobHF_Shift, kJobHF_Clip, kJobHF_GradFilter, kJobHF_CurvFilter})
    EXPECT_TRUE(GetCalcStep(job)) << job;
}

}  // namespace
}  // namespace vorn
