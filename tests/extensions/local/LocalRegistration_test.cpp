// The local functions in the registry: how many, under which plug-in name,
// their prototypes, and the common form every one of them shares.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extensions/local/LocalFixture.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {
namespace {

// Every function of the registry with its full name.
void WalkRegistry(const CVarList& list, const std::string& prefix,
                  const std::function<void(const std::string&, CQevFunc&)>& fn) {
  for (CVar* item : list) {
    const std::string name = prefix.empty() ? item->GetName() : prefix + "." + item->GetName();
    if (CQevFunc* func = item->As<CQevFunc>())
      fn(name, *func);
    else if (const CVarList* sub = item->As<CVarList>())
      WalkRegistry(*sub, name, fn);
  }
}

std::vector<std::pair<std::string, CQevFunc*>> AllFunctions() {
  std::vector<std::pair<std::string, CQevFunc*>> all;
  CVarList* list = nullptr;
  if (CQevRegistry::GetQevFuncList(&list))
    WalkRegistry(*list, "", [&](const std::string& name, CQevFunc& f) { all.emplace_back(name, &f); });
  return all;
}

using LocalRegistrationTest = LocalFnTest;

// Start-up registers the project's functions with the project object and
// the local functions with the registration routine: 11 + 109, the 24
// heightfield calculations, the 15 calc.HF functions of the inflation, the
// overlays and the feature passes, the 3 area calls of the 3D view's tools,
// and the derived-map calculations: 9 calc.AM, 1 calc.VM, 2 calc.MaskGen,
// classes.maskgen.LoadFile, 3 calc.TN, 2 calc.LM and 3 calc.TX.
TEST_F(LocalRegistrationTest, AllHostFunctionsAreVornCore) {
  const auto all = AllFunctions();
  int core = 0;
  for (const auto& [name, func] : all) core += func->GetPluginName() == "Vorn-CORE";
  EXPECT_EQ(core, 183);
  EXPECT_EQ(all.size(), 183u);
}

// The alpha maps have no script wrappers: start-up gives them their jobs.
TEST_F(LocalRegistrationTest, AlphaMapsRunAsJobs701And702) {
  EXPECT_TRUE(bool(GetCalcStep(kJobAlphaLayerList)));
  EXPECT_TRUE(bool(GetCalcStep(kJobAlphaMaps)));
  for (const auto& entry : AllFunctions()) EXPECT_EQ(entry.first.find("calc.Alpha"), std::string::npos);
}

TEST_F(LocalRegistrationTest, FunctionsWithoutPrototypeHaveNoArguments) {
  for (const char* name : {"application.Shutdown", "application.Restart", "application.About", "calcman.IsBusy",
                           "calcman.Abort", "system.time.GetTickCount"}) {
    CQevFunc* func = nullptr;
    ASSERT_TRUE(CQevRegistry::GetQevFunc(name, &func)) << name;
    EXPECT_EQ(func->GetArgListPrototype().GetCount(), 0) << name;
  }
  CQevFunc* tick = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("system.time.GetTickCount", &tick));
  EXPECT_EQ(tick->GetReturnTypeID(), VarID_uint);
}

TEST_F(LocalRegistrationTest, BothBrushRadiusSettersShareOneEntry) {
  CQevFunc *plain = nullptr, *ex = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("view.SetBrushRadius", &plain));
  ASSERT_TRUE(CQevRegistry::GetQevFunc("view.SetBrushRadiusEx", &ex));
  EXPECT_EQ(plain->GetEntry(), ex->GetEntry());
  EXPECT_EQ(plain->GetArgListPrototype().GetCount(), 1);
  ASSERT_EQ(ex->GetArgListPrototype().GetCount(), 2);
  EXPECT_EQ(ex->GetArgListPrototype().At(1)->GetName(), "ReflectToToolWnd");
}

TEST_F(LocalRegistrationTest, FamiliesRegisteredTwiceAreReported) {
  EXPECT_FALSE(RegisterLocalFunctions_Overlay());
  EXPECT_TRUE(rec.HasError("CExtManager::LoadQevFuncLocal error:\r\n - function already defined"));
}

TEST_F(LocalRegistrationTest, FuncListIsTheRegistryItself) {
  auto rval = MakeRval(VarID_varlist);
  ASSERT_TRUE(Call("qevfunc.GetFuncList", rval.get(), nullptr));
  CVarList* registry = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&registry));
  CVarList* list = rval->As<CVarList>();
  EXPECT_EQ(list, registry);
  EXPECT_FALSE(rval->OwnsData());
  CVar* calc = list->Find("calc");
  ASSERT_TRUE(calc && calc->IsType(VarID_varlist));
  CVar* map = calc->As<CVarList>()->Find("map");
  ASSERT_TRUE(map && map->IsType(VarID_varlist));
  CVar* resize = map->As<CVarList>()->Find("Resize");
  ASSERT_TRUE(resize);
  EXPECT_EQ(resize->GetType(), VarID_QevFunc);
  EXPECT_EQ(resize->GetName(), "Resize");
}

// Each function called with an argument list made from its own prototype
// reads every argument it needs: none is missing or of another type.
TEST_F(LocalRegistrationTest, PrototypesMatchWhatTheFunctionsRead) {
  ui.viewOn = false;  // nothing reaches a view
  int checked = 0;
  for (const auto& [name, func] : AllFunctions()) {
    if (func->GetArgListPrototype().GetCount() == 0 || name == "calcman.RunCalcScript" || name.rfind("calc.", 0) == 0 ||
        name.rfind("threadman.", 0) == 0 || name.find("ByID") != std::string::npos)
      continue;  // no job started; the calculations are tested with them
    CArgs args;
    for (const CVar* proto : func->GetArgListPrototype())
      args.List().Create(proto->GetType(), proto->GetName().c_str());
    rec.Clear();
    auto rval = MakeRval(func->GetReturnTypeID());
    func->CallFunction(args.Var(), rval.get());
    ++checked;
    for (const std::string& e : rec.Errors()) {
      const bool argMissing = e.find(" - cannot get ") != std::string::npos &&
                              (e.compare(e.size() - 4, 4, " arg") == 0 || e.find("callback") != std::string::npos);
      EXPECT_FALSE(argMissing) << name << ": " << e;
    }
  }
  // Every local function that takes arguments but RunCalcScript, and
  // classes.maskgen.LoadFile.
  EXPECT_EQ(checked, 64);
}

// ---- The common form, shown over three functions ----

struct SFormCase {
  const char* fn;
  const char* msgName;
  VarTypeID returnType;
  const char* wrongTypeReason;  // the result of another type
  std::function<void(CArgs&)> goodArgs;
  std::function<void(CArgs&)> badArgs;  // null: takes no arguments
  const char* badArgReason;
  const char* missingArgReason;  // an empty list
};

const std::vector<SFormCase>& FormCases() {
  static const std::vector<SFormCase> cases = {
      {"project.GetMapDisplayName", "qevfunc_project_GetMapDisplayName", VarID_string, "cannot retrieve rval data",
       [](CArgs& a) { a.Str("MapName", "HF"); }, [](CArgs& a) { a.Add<int32_t>("MapName", 3); },
       "cannot get MapName arg", "cannot get MapName arg"},
      {"calcman.SetCalcProgress", "qevfunc_calcman_SetCalcProgress", VarID_bool, "cannot set rval",
       [](CArgs& a) { a.Add<int64_t>("p", 5).Add<int64_t>("pmax", 10); },
       [](CArgs& a) { a.Add<int64_t>("p", 5).Add<int32_t>("pmax", 10); }, "cannot get ProgMax arg",
       "cannot get Prog arg"},
      {"project.GetHeightfieldRange", "qevfunc_project_GetHeightfieldRange", VarID_varlist, "cannot retrieve rval data",
       [](CArgs&) {}, nullptr, nullptr, nullptr},
  };
  return cases;
}

class CommonFormTest : public LocalFnTest {
 protected:
  void SetUp() override {
    LocalFnTest::SetUp();
    CMapWrap* hf = nullptr;
    ASSERT_TRUE(GetMap("HF", &hf));
    ASSERT_TRUE(hf->InitMap(4, 4, MAPTYPE_HF, 10.0f, false));
    const float low = -20.0f, high = 300.0f;
    hf->SetPixel(0, 0, &low);
    hf->SetPixel(3, 3, &high);
  }
  // Exactly one error and false.
  void ExpectOnly(bool ran, const SFormCase& c, const std::string& reason) {
    EXPECT_FALSE(ran) << c.fn;
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg(c.msgName, reason)}) << c.fn;
    rec.Clear();
  }
};

TEST_F(CommonFormTest, EachStepReportsUnderTheFunctionsName) {
  for (const SFormCase& c : FormCases()) {
    CArgs good;
    c.goodArgs(good);
    ExpectOnly(Entry(c.fn, nullptr, good), c, "invalid rval handle");

    auto other = MakeRval(VarID_int);
    ExpectOnly(Entry(c.fn, other.get(), good), c, c.wrongTypeReason);

    auto rval = MakeRval(c.returnType);
    if (c.badArgs) {
      ExpectOnly(Entry(c.fn, rval.get(), nullptr), c, "invalid arg handle");
      CVar notAList;
      notAList.Create(VarID_int, "ArgList");
      ExpectOnly(Entry(c.fn, rval.get(), &notAList), c, "cannot get arg list data");
      CArgs bad;
      c.badArgs(bad);
      ExpectOnly(Entry(c.fn, rval.get(), bad), c, c.badArgReason);
      CArgs missing;
      ExpectOnly(Entry(c.fn, rval.get(), missing), c, c.missingArgReason);
    }
    EXPECT_TRUE(Entry(c.fn, rval.get(), good)) << c.fn;
    EXPECT_TRUE(rec.Errors().empty()) << c.fn;
  }
}

TEST_F(CommonFormTest, WithoutAProjectFalseWithoutAMessage) {
  host.FreeProjectObject();
  ASSERT_EQ(GetMapGroup(), nullptr);
  for (const SFormCase& c : FormCases()) {
    CArgs good;
    c.goodArgs(good);
    auto rval = MakeRval(c.returnType);
    EXPECT_FALSE(Entry(c.fn, rval.get(), good)) << c.fn;
    EXPECT_TRUE(rec.Errors().empty()) << c.fn;
  }
}

TEST_F(CommonFormTest, WhatTheyGive) {
  EXPECT_EQ(Text("project.GetMapDisplayName", "MapName", "HF"), "Heightfield");
  EXPECT_EQ(Text("project.GetMapDisplayName", "MapName", "Mine"), "Mine");

  CArgs progress;
  progress.Add<int64_t>("p", 5).Add<int64_t>("pmax", 10);
  auto done = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("calcman.SetCalcProgress", done.get(), progress));
  EXPECT_TRUE(Flag(*done));
  EXPECT_EQ(group->GetProgressCount(), 5);
  EXPECT_EQ(group->GetProgressMax(), 10);
}

// The range goes into whatever the result's list holds, replacing the two
// values when present.
TEST_F(CommonFormTest, HeightfieldRangeAddsToTheResultsList) {
  auto rval = MakeRval(VarID_varlist);
  CVarList* list = rval->As<CVarList>();
  ASSERT_TRUE(list->SetValueA<int32_t>("Other", 1));
  ASSERT_TRUE(list->SetValueA<float>("MaxAlt", 1.0f));
  ASSERT_TRUE(Call("project.GetHeightfieldRange", rval.get(), nullptr));
  ASSERT_EQ(list, rval->As<CVarList>());
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->ValueOr<int32_t>("Other", 0), 1);
  EXPECT_FLOAT_EQ(list->ValueOr<float>("MinAlt", 0.0f), -20.0f);
  EXPECT_FLOAT_EQ(list->ValueOr<float>("MaxAlt", 0.0f), 300.0f);

  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  hf->FreeMap(false);
  rec.Clear();
  EXPECT_FALSE(Call("project.GetHeightfieldRange", rval.get(), nullptr));
  EXPECT_TRUE(rec.Errors().empty());
}

}  // namespace
}  // namespace vorn
