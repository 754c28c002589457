// The calc.HF wrappers: registration in the function list's order, the
// frame's result and argument handling, each Part's argument words, and
// the calls the 3D view makes.
#include "calc/heightfield/HFFunctions.h"

#include <cstring>
#include <memory>

#include "calc/heightfield/HFTestUtil.h"
#include "core/VarFactory.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// RegisteredInTheFunctionListsOrder compares this table index by index with the registered rows,
// so adding, removing or moving a wrapper needs the same change here.
const char* const kOrder[] = {
    "calc.HF.ClipMap",     "calc.HF.ClipAbove",    "calc.HF.ClipBelow",      "calc.HF.ClampMap",
    "calc.HF.ScaleMap",    "calc.HF.ShiftMap",     "calc.HF.PowerFilter",    "calc.HF.MinFilter",
    "calc.HF.MaxFilter",   "calc.HF.GradFilter",   "calc.HF.CurvFilter",     "calc.HF.CurvFilterAreaRad",
    "calc.HF.CalcGrad",    "calc.HF.ErodeChannel", "calc.HF.ErodeChannelEx", "calc.HF.ErodeChannelAreaRad",
    "calc.HF.ChannelPass", "calc.HF.ErodeThermal", "calc.HF.ErodeThermalEx", "calc.HF.ThermalPass",
    "calc.HF.Perlin",      "calc.HF.PerlinBomb",   "calc.HF.Fractal",        "calc.HF.FractalR",
};

// How an argument is spoiled: missing, of another type, a null handle.
enum class ESpoil { Missing, WrongType, NullHandle };

// The 16 x 16 map hf is reached through two steps, as the wrappers expect: an hvar argument holds
// a pointer to mapVar, and mapVar holds the pointer to hf. Tests run wrappers through Func and
// Args, then look at rval, the captured reports and hf's modified flag.
class HFFunctionsTest : public HFTest {
 protected:
  void SetUp() override {
    HFTest::SetUp();
    // This runs again for each test in the process, so it relies on a repeated registration
    // returning true, which the first test also checks.
    ASSERT_TRUE(RegisterHeightfieldCalcFunctions());
    // The ramp gives neighbouring pixels different, predictable altitudes: (1, 0) holds 1 and (8,
    // 8) holds 8 + 16 = 24.
    Flat(hf, 16, 16, [](int x, int y) { return float(x + 2 * y); });
    ASSERT_TRUE(mapVar.Create(VarID_map, "HF", &hf));
    ASSERT_TRUE(rval.Create(VarID_bool, "rval"));
  }
  void TearDown() override {
    // hf is a member that the fixture destroys itself, so mapVar gives up its pointer before any
    // destructor runs.
    mapVar.DetachData();
    HFTest::TearDown();
  }
  // A failed lookup is recorded but does not stop the test, because ASSERT cannot be used in a
  // function that returns a value. The caller then gets null unless the registry stored something,
  // so check the result before using it where the name may be unknown.
  CQevFunc* Func(const char* name) {
    CQevFunc* f = nullptr;
    EXPECT_TRUE(CQevRegistry::GetQevFunc(name, &f)) << name;
    return f;
  }
  // An argument list of valid values for the prototype of name, argument
  // `spoil` spoiled (or none when negative).
  std::unique_ptr<CVar> Args(const char* name, int spoilAt = -1, ESpoil how = ESpoil::WrongType) {
    auto args = std::make_unique<CVar>();
    args->Create(VarID_varlist, "args");
    CVarList& list = *args->As<CVarList>();
    // Types and names are read from the registered prototype, so the lists follow a changed
    // signature without an edit here. The positions used by the tests do not, and must be adjusted
    // by hand.
    const CVarList& proto = Func(name)->GetArgListPrototype();
    for (int i = 0; i < proto.GetCount(); ++i) {
      const VarTypeID type = proto.At(i)->GetType();
      const char* argName = proto.At(i)->GetName().c_str();
      // The list ends here, so the arguments after the missing one are absent too. Spoiling
      // argument 4 leaves a list of items 0 to 3, and the wrapper is expected to complain about
      // number 4 first.
      if (i == spoilAt && how == ESpoil::Missing) break;
      // The name and position stay right and only the type differs, which separates a type check
      // from a lookup failure.
      if (i == spoilAt && how == ESpoil::WrongType) {
        list.AddValueT<double>(argName, 1.0);
        continue;
      }
      CVar* item = nullptr;
      list.Create(type, argName, &item);
      // An hvar's data is itself a CVar pointer, hence the double pointer. Each hvar gets the same
      // mapVar, so a function of two maps receives hf twice. NullHandle acts only in this branch:
      // at the position of an int or float it would leave the argument valid. Types not listed
      // here, such as bool and uint, keep what Create gave them.
      if (type == VarID_hvar) {
        *static_cast<CVar**>(item->GetDataPtr()) = (i == spoilAt) ? nullptr : &mapVar;
      } else if (type == VarID_int) {
        *item->As<int32_t>() = 1;
      } else if (type == VarID_float) {
        *item->As<float>() = 0.5f;
      }
    }
    return args;
  }
  CMapWrap hf;
  CVar mapVar, rval;
};

TEST_F(HFFunctionsTest, RegisteredInTheFunctionListsOrder) {
  const auto rows = HeightfieldWrapperRows();
  // This has to stop the test on a mismatch, since the loop below uses the row index to read
  // kOrder and would run past its end if there were more rows.
  ASSERT_EQ(rows.size(), std::size(kOrder));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_STREQ(rows[i].fullName, kOrder[i]);
    CQevFunc* f = Func(kOrder[i]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetReturnTypeID(), VarID_bool);
  }
  // Prototypes as the Parts give them.
  auto names = [&](const char* fn) {
    // Each argument becomes its type name, a space, its name and a comma with a space, also after
    // the last one. That is why the expected strings below end in ", ".
    std::string out;
    for (CVar* v : Func(fn)->GetArgListPrototype()) out += VARFAC_TypeName(v->GetType()) + " " + v->GetName() + ", ";
    return out;
  };
  EXPECT_EQ(names("calc.HF.Perlin"),
            "hvar hMap, float FeatureScale, int nOctaves, float Persistence, float MeanAlt, float AltRange, int "
            "NoiseKey, bool ShowProgress, ");
  EXPECT_EQ(names("calc.HF.ErodeThermalEx"),
            "hvar hMap, hvar hMaskMap, int MaxLength, float LossFraction, float GradThreshold, bool ShowProgress, ");
  EXPECT_EQ(names("calc.HF.CurvFilterAreaRad"),
            "hvar hMap, int xpos, int ypos, int rad, int nLevelsPerBlock, float Threshold, uint flags, ");
  EXPECT_EQ(names("calc.HF.ChannelPass"),
            "hvar HF, hvar DM, int LevelMultiplier, int LevelOffset, int MinLength, int MaxLength, float DeltaHF, "
            "float MemDecay, bool BlurDir, ");
  EXPECT_TRUE(RegisterHeightfieldCalcFunctions());  // again: kept
}

TEST_F(HFFunctionsTest, ResultOfAnotherTypeRunsNothing) {
  CVar intRval;
  ASSERT_TRUE(intRval.Create(VarID_int, "rval"));
  auto args = Args("calc.HF.ScaleMap");
  *args->As<CVarList>()->At(1)->As<float>() = 3.0f;
  CReportCapture rep;
  EXPECT_FALSE(Func("calc.HF.ScaleMap")->GetEntry()(&intRval, args.get()));
  // The order matters: the variable's setter reports the type mismatch first, then the wrapper
  // adds its own line under its own name.
  EXPECT_EQ(rep.Errors(), Msgs({"CVar::SetValue2 error:\r\n - incorrect data type",
                                "qevfunc_calc_HF_ScaleMap error:\r\n - cannot set rval"}));
  // The ramp's 1 + 2 * 0 is still there, and with the unset modified flag this shows that the
  // wrapper gave up before calculating.
  EXPECT_EQ(At(hf, 1, 0), 1.0f);
  EXPECT_FALSE(Modified(hf));
}

// The list is built by hand because Args can only put a double in place of an argument. An int 3
// is not converted to 3.0f: types must match exactly, so callers have to add float arguments as
// float.
TEST_F(HFFunctionsTest, AnIntForFloatValIsTheWrappersFailure) {
  CVar args;
  ASSERT_TRUE(args.Create(VarID_varlist, "args"));
  CVarList& list = *args.As<CVarList>();
  CVar* h = nullptr;
  ASSERT_TRUE(list.Create(VarID_hvar, "hMap", &h));
  *static_cast<CVar**>(h->GetDataPtr()) = &mapVar;
  list.AddValueT<int32_t>("val", 3);
  list.AddValueT<bool>("ShowProgress", false);
  CReportCapture rep;
  EXPECT_FALSE(Func("calc.HF.ScaleMap")->GetEntry()(&rval, &args));
  EXPECT_EQ(rep.Errors(), Msgs({"qevfunc_calc_HF_ScaleMap error:\r\n - cannot retrieve val input"}));
  EXPECT_FALSE(Modified(hf));
}

// Two outcomes are kept apart: the entry's return value tells whether the wrapper did its work,
// and rval tells whether the calculation succeeded. A caller has to check both.
TEST_F(HFFunctionsTest, FailingCalculationLeavesTheWrapperTrueAndTheResultFalse) {
  CMapWrap empty;
  CVar emptyVar;
  ASSERT_TRUE(emptyVar.Create(VarID_map, "e", &empty));
  auto args = Args("calc.HF.ScaleMap");
  *static_cast<CVar**>(args->As<CVarList>()->At(0)->GetDataPtr()) = &emptyVar;
  // Starting from true makes the false below a value that the call wrote, not one left from setup.
  ASSERT_TRUE(rval.SetValue2(VarID_bool, &(const bool&)true));
  CReportCapture rep;
  EXPECT_TRUE(Func("calc.HF.ScaleMap")->GetEntry()(&rval, args.get()));
  EXPECT_FALSE(*rval.As<bool>());
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ScaleMap error:\r\n - map not initialised as heightfield"}));
  emptyVar.DetachData();
  // The brush's own body fails with the erosion.
  auto brush = Args("calc.HF.ErodeChannelAreaRad");
  *static_cast<CVar**>(brush->As<CVarList>()->At(0)->GetDataPtr()) = &emptyVar;
  // The list stores the address of emptyVar, not the map, so the map detached above has to be
  // attached again before the call. Otherwise the wrapper would meet a variable without data and
  // fail for another reason.
  ASSERT_TRUE(emptyVar.SetDataPtr(&empty, false, false));
  rep.Clear();
  EXPECT_FALSE(Func("calc.HF.ErodeChannelAreaRad")->GetEntry()(&rval, brush.get()));
  EXPECT_FALSE(*rval.As<bool>());
  // Only the last report is compared, as the erosion may report its own reason before the wrapper
  // adds this line.
  EXPECT_EQ(rep.Errors().back(),
            "qevfunc_calc_HF_ErodeChannelAreaRad error:\r\n - call to calc_HF_ErodeChannel failed");
  emptyVar.DetachData();
}

// Each Part's words, one spoiled argument a row; nothing runs.
TEST_F(HFFunctionsTest, ArgumentWordsOfTheParts) {
  // The field at is the argument's index in the prototype, counted from 0, and message is the
  // complete text of the single report expected.
  struct Case {
    const char* name;
    int at;
    ESpoil how;
    const char* message;
  };
  // Messages are matched word for word and need not use the prototype's argument name:
  // CurvFilterAreaRad declares nLevelsPerBlock but reports nLevels, and ChannelPass declares HF
  // but reports hHF.
  const Case cases[] = {
      {"calc.HF.ScaleMap", 0, ESpoil::Missing, "qevfunc_calc_HF_ScaleMap error:\r\n - cannot retrieve hMap input"},
      {"calc.HF.ClampMap", 0, ESpoil::NullHandle, "qevfunc_calc_HF_ClampMap error:\r\n - invalid hMap argument"},
      {"calc.HF.MinFilter", 1, ESpoil::WrongType, "qevfunc_calc_HF_MinFilter error:\r\n - cannot retrieve value input"},
      {"calc.HF.MaxFilter", 1, ESpoil::Missing, "qevfunc_calc_HF_MaxFilter error:\r\n - cannot retrieve value input"},
      {"calc.HF.ClipMap", 3, ESpoil::WrongType, "qevfunc_calc_HF_ClipMap error:\r\n - cannot retrieve ClipMode input"},
      {"calc.HF.GradFilter", 4, ESpoil::Missing,
       "qevfunc_calc_HF_GradFilter error:\r\n - cannot retrieve pMaskMap input"},
      {"calc.HF.CurvFilterAreaRad", 4, ESpoil::WrongType,
       "qevfunc_calc_HF_CurvFilterAreaRad error:\r\n - cannot retrieve nLevels input"},
      {"calc.HF.CalcGrad", 1, ESpoil::NullHandle, "qevfunc_calc_HF_CalcGrad error:\r\n - invalid hMap2 argument"},
      {"calc.HF.ErodeChannelEx", 1, ESpoil::NullHandle,
       "qevfunc_calc_HF_ErodeChannelEx error:\r\n - invalid hMaskMap argument"},
      {"calc.HF.ChannelPass", 0, ESpoil::WrongType,
       "qevfunc_calc_HF_ChannelPass error:\r\n - cannot retrieve hHF input"},
      {"calc.HF.ChannelPass", 1, ESpoil::NullHandle, "qevfunc_calc_HF_ChannelPass error:\r\n - invalid hDM argument"},
      {"calc.HF.ErodeThermal", 0, ESpoil::NullHandle, "qevfunc_calc_HF_ErodeThermal error:\r\n - invalid hHF argument"},
      {"calc.HF.ErodeThermal", 4, ESpoil::WrongType,
       "qevfunc_calc_HF_ErodeThermal error:\r\n - cannot retrieve LossFraction input"},
      {"calc.HF.ErodeThermalEx", 0, ESpoil::NullHandle,
       "qevfunc_calc_HF_ErodeThermal error:\r\n - invalid hHF argument"},
      {"calc.HF.ErodeThermalEx", 1, ESpoil::NullHandle,
       "qevfunc_calc_HF_ErodeThermal error:\r\n - invalid hMapkMap argument"},
      {"calc.HF.ErodeThermalEx", 4, ESpoil::WrongType,
       "qevfunc_calc_HF_ErodeThermalEx error:\r\n - cannot retrieve LossFraction input"},
      {"calc.HF.ThermalPass", 6, ESpoil::Missing,
       "qevfunc_calc_HF_ThermalPass error:\r\n - cannot retrieve LossFraction input"},
      {"calc.HF.ThermalPass", 1, ESpoil::NullHandle, "qevfunc_calc_HF_ThermalPass error:\r\n - invalid hDM argument"},
      {"calc.HF.Perlin", 2, ESpoil::WrongType,
       "qevfunc_calc_HF_Perlin error:\r\n - cannot retrieve nOctaves input input"},
      {"calc.HF.Perlin", 0, ESpoil::NullHandle, "qevfunc_calc_HF_Perlin error:\r\n - invalid hHF argument"},
      {"calc.HF.PerlinBomb", 3, ESpoil::Missing,
       "qevfunc_calc_HF_PerlinBomb error:\r\n - cannot retrieve rad input input"},
      {"calc.HF.Fractal", 4, ESpoil::WrongType, "qevfunc_calc_HF_Fractal error:\r\n - cannot retrieve WrapFlag input"},
      {"calc.HF.FractalR", 5, ESpoil::WrongType,
       "qevfunc_calc_HF_FractalR error:\r\n - cannot retrieve RescaleFlag input"},
      {"calc.HF.ErodeChannelAreaRad", 3, ESpoil::WrongType,
       "qevfunc_calc_HF_ErodeChannelAreaRad error:\r\n - cannot retrieve Radius input"},
  };
  // All rows share hf and rval, while the list and the capture are new for each. Should one row
  // run its calculation, the modified flag may stay set and fail the rows after it, so look at the
  // first failing trace.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " #" << c.at);
    auto args = Args(c.name, c.at, c.how);
    CReportCapture rep;
    EXPECT_FALSE(Func(c.name)->GetEntry()(&rval, args.get()));
    EXPECT_EQ(rep.Errors(), Msgs({c.message}));
    EXPECT_FALSE(Modified(hf));
  }
  // The second call passes null for both handles yet reports only rval, which fixes the order of
  // the checks: the result handle comes before the argument list.
  CReportCapture rep;
  EXPECT_FALSE(Func("calc.HF.ErodeThermalEx")->GetEntry()(&rval, nullptr));
  EXPECT_FALSE(Func("calc.HF.ErodeThermalEx")->GetEntry()(nullptr, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"qevfunc_calc_HF_ErodeThermalEx error:\r\n - invalid arg list handle",
                                "qevfunc_calc_HF_ErodeThermalEx error:\r\n - invalid rval handle"}));
}

// An optional mask may be a null handle, a variable without a map or a map
// that is not initialised: the filter then runs without one.
TEST_F(HFFunctionsTest, OptionalMaskIsNoMaskWhenItHoldsNothing) {
  CMapWrap none;
  CVar noneVar, notMap;
  ASSERT_TRUE(noneVar.Create(VarID_map, "none", &none));
  ASSERT_TRUE(notMap.Create(VarID_int, "i"));
  // The cast gives all three elements the type CVar*, without which the braced list could not be
  // deduced. The int variable stands for a handle whose target is no map at all.
  for (CVar* mask : {static_cast<CVar*>(nullptr), &noneVar, &notMap}) {
    auto args = Args("calc.HF.CurvFilter");
    *static_cast<CVar**>(args->As<CVarList>()->At(5)->GetDataPtr()) = mask;
    // CallByName takes the arguments first and the result second, the reverse of the entry point
    // called directly in the other tests.
    ASSERT_TRUE(CQevRegistry::CallByName("calc.HF.CurvFilter", args.get(), &rval));
    EXPECT_TRUE(*rval.As<bool>());
  }
  noneVar.DetachData();
}

// The brushes as the 3D view calls them.
TEST_F(HFFunctionsTest, BrushCallsOfThe3DView) {
  CVar args;
  ASSERT_TRUE(args.Create(VarID_varlist, "args"));
  CVarList& list = *args.As<CVarList>();
  CVar* h = nullptr;
  ASSERT_TRUE(list.Create(VarID_hvar, "hMap", &h));
  *static_cast<CVar**>(h->GetDataPtr()) = &mapVar;
  // Centre (8, 8) with radius 4 spans 4 to 12 on both axes, inside the 16 x 16 map, so no clipping
  // at the edges is involved.
  list.AddValueT<int32_t>("xpos", 8);
  list.AddValueT<int32_t>("ypos", 8);
  list.AddValueT<int32_t>("rad", 4);
  list.AddValueT<int32_t>("nLevelsPerBlock", 5);
  list.AddValueT<float>("Threshold", 0.0f);
  list.AddValueT<uint32_t>("flags", 0u);
  ASSERT_TRUE(CQevRegistry::CallByName("calc.HF.CurvFilterAreaRad", &args, &rval));
  EXPECT_TRUE(*rval.As<bool>());
  while (list.GetCount() > 4) list.DeleteItemI(4);
  // The loop above cut the list back to its first four items, hMap, xpos, ypos and rad, which both
  // brushes share. The values for PerlinBomb follow from index 4 on.
  list.AddValueT<float>("FeatureScale", 0.5f);
  list.AddValueT<int32_t>("nOctaves", 3);
  list.AddValueT<float>("Persistence", 0.5f);
  list.AddValueT<float>("AltRange", 20.0f);
  // Read after the curvature brush has run, so the comparison at the end sees only what PerlinBomb
  // changed.
  const float before = At(hf, 8, 8);
  ASSERT_TRUE(CQevRegistry::CallByName("calc.HF.PerlinBomb", &args, &rval));
  EXPECT_TRUE(*rval.As<bool>());
  EXPECT_NE(At(hf, 8, 8), before);
}

}  // namespace
}  // namespace vorn
