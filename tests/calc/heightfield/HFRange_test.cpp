// Range operations: the Parts' examples, the mends for empty ranges, the
// frame's refusals, and a mosaic walked like its flat twin.
#include "calc/heightfield/HFRange.h"

#include <cmath>

#include "calc/heightfield/HFFunctions.h"
#include "calc/heightfield/HFTestUtil.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"

namespace vorn {
namespace {

class HFRangeTest : public HFTest {
 protected:
  // A 4 x 1 map holding the values.
  void Row(CMapWrap& m, std::vector<float> values) {
    // The width follows the list, so {5, 10} gives a 2 x 1 map and values[x] is read back with
    // At(m, x, 0).
    Flat(m, int(values.size()), 1, [&](int x, int) { return values[size_t(x)]; });
  }
  // Calls a registered function on map and the further arguments.
  bool Call(const char* name, CMapWrap& map, const std::function<void(CVarList&)>& more) {
    // Runs again on each Call, so registering the same functions a second time must also return
    // true. EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(RegisterHeightfieldCalcFunctions());
    CVar mapVar, args, rval;
    mapVar.Create(VarID_map, "HF", &map);  // not owned
    args.Create(VarID_varlist, "args");
    CVar* h = nullptr;
    // The argument holds a pointer to mapVar rather than the map, so mapVar must live until the
    // call is over. It goes into the list ahead of whatever `more` adds.
    args.As<CVarList>()->Create(VarID_hvar, "hMap", &h);
    *static_cast<CVar**>(h->GetDataPtr()) = &mapVar;
    more(*args.As<CVarList>());
    rval.Create(VarID_bool, "rval");
    EXPECT_TRUE(CQevRegistry::CallByName(name, &args, &rval));
    // Lets go of the caller's map before mapVar is destroyed, since the map belongs to the test.
    mapVar.DetachData();
    // The function's own answer. Whether the call by name worked was checked separately above.
    return *rval.As<bool>();
  }
};

TEST_F(HFRangeTest, PartExamples) {
  struct Case {
    const char* what;
    std::vector<float> in;
    std::function<bool(CMapWrap&)> run;
    std::vector<float> out;
  };
  // The clamp maps v to (v + 10) / 40, so 10 gives 0.5 and 0 gives 0.25. The powers keep the sign:
  // -3 becomes -9. The normalised power works relative to the largest magnitude N, here 4: 2 gives
  // (2/4)^2 * 4 = 1 and 1 gives 0.25, while -4 stays. Phase mode 0 at x = 0 has N = 4 too, so -2
  // gives 4/4 = 1.
  const Case cases[] = {
      {"clip mode 0 at 10 keeps 10",
       {5, 10, 15, -2},
       [](CMapWrap& m) { return calc_HF_ClipMap(&m, 10, 0, 0, false); },
       {0, 10, 15, 0}},
      {"clip mode 1", {5, 10, 15, -2}, [](CMapWrap& m) { return calc_HF_ClipMap(&m, 10, 7, 1, true); }, {5, 10, 7, -2}},
      {"clip mode 2 walks and changes nothing",
       {5, 10},
       [](CMapWrap& m) { return calc_HF_ClipMap(&m, 10, 7, 2, true); },
       {5, 10}},
      {"clamp -10..30 onto 0..1",
       {-10, 10, 30, 0},
       [](CMapWrap& m) { return calc_HF_ClampMap(&m, 0, 1, true); },
       {0, 0.5f, 1, 0.25f}},
      {"power 2", {-3, 3, 0, 0.5f}, [](CMapWrap& m) { return calc_HF_PowerFilter(&m, 2, true); }, {-9, 9, 0, 0.25f}},
      {"power norm 2 on -4..2",
       {-4, 2, 1, 0},
       [](CMapWrap& m) { return calc_HF_PowerFilterNorm(&m, 2, false); },
       {-4, 1, 0.25f, 0}},
      {"scale", {-3, 2.5f}, [](CMapWrap& m) { return calc_HF_ScaleMap(&m, -2, false); }, {6, -5}},
      {"shift", {-3, 2.5f}, [](CMapWrap& m) { return calc_HF_ShiftMap(&m, 1.5f, true); }, {-1.5f, 4}},
      {"phase mode 1, x = 1: ends and middle keep",
       {0, 5, 10},
       [](CMapWrap& m) { return calc_HF_PhaseFilter(&m, 1, 1); },
       {0, 5, 10}},
      {"phase mode 1, x = 0: unchanged",
       {0, 3, 10},
       [](CMapWrap& m) { return calc_HF_PhaseFilter(&m, 0, 1); },
       {0, 3, 10}},
      {"phase mode 0, x = 0: v^2 / N", {-2, 4}, [](CMapWrap& m) { return calc_HF_PhaseFilter(&m, 0, 0); }, {1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMapWrap m;
    Row(m, c.in);
    ASSERT_TRUE(c.run(m));
    ASSERT_EQ(m.GetWidth(), int(c.out.size()));
    // The ratios and powers are computed in floating point, hence a tolerance instead of equality.
    for (int x = 0; x < m.GetWidth(); ++x) EXPECT_NEAR(At(m, x, 0), c.out[size_t(x)], 1e-4f) << x;
    // Holds also for the cases whose values stay the same: a completed walk marks the map, and Row
    // leaves the flag clear.
    EXPECT_TRUE(Modified(m));
    EXPECT_FALSE(m.GetBusyFlag());
  }
}

TEST_F(HFRangeTest, MinAndMaxFilterThroughTheirWrappers) {
  CMapWrap m;
  Row(m, {-50, 20, 300});
  // MinFilter takes the smaller of pixel and MinAlt, so it caps from above: 300 becomes 100.
  // MaxFilter below takes the larger, so -50 becomes 0.
  ASSERT_TRUE(Call("calc.HF.MinFilter", m, [](CVarList& a) {
    a.AddValueT<float>("MinAlt", 100.0f);
    a.AddValueT<bool>("ShowProgress", false);
  }));
  EXPECT_EQ(Pixels(m), (std::vector<float>{-50, 20, 100}));
  ASSERT_TRUE(Call("calc.HF.MaxFilter", m, [](CVarList& a) {
    a.AddValueT<float>("MaxAlt", 0.0f);
    a.AddValueT<bool>("ShowProgress", false);
  }));
  EXPECT_EQ(Pixels(m), (std::vector<float>{0, 20, 100}));
}

TEST_F(HFRangeTest, ClampLogsItsReportAndRefusesEqualBoundsAfterIt) {
  CMapWrap m;
  Row(m, {-10, 10, 30});
  CReportSequence seq;
  ASSERT_TRUE(calc_HF_ClampMap(&m, 0, 1, false));
  EXPECT_GE(seq.IndexOf("L: calc_HF_ClampMap report:\r\n-10.000000, 30.000000 -> 0.000000, 1.000000"), 0);
  // The first clamp set the flag; clearing it lets the last check show that the refused call did
  // not mark the map.
  ASSERT_TRUE(m.SetMapFlag(MAPFLAG_IsModified, false));
  const std::vector<float> before = Pixels(m);
  EXPECT_FALSE(calc_HF_ClampMap(&m, 2, 2, true));
  // The first clamp left the map at 0..1, so that is the old range this report must give.
  const int report = seq.IndexOf("L: calc_HF_ClampMap report:\r\n0.000000, 1.000000 -> 2.000000, 2.000000");
  const int refusal = seq.IndexOf("E: calc_HF_ClampMap error:\r\n - invalid min/max alt set");
  EXPECT_GE(report, 0);
  EXPECT_GT(refusal, report);
  EXPECT_EQ(Pixels(m), before);
  EXPECT_FALSE(Modified(m));
}

// Mends: no ratio without a divisor writes no NaN.
TEST_F(HFRangeTest, EmptyRangesGiveDefinedResults) {
  CMapWrap flat, zero, flat2;
  Row(flat, {7, 7, 7});
  CReportCapture rep;
  // The old range 7..7 has no width to divide by. Every pixel gets the new lower bound, and the
  // call still succeeds with a warning.
  ASSERT_TRUE(calc_HF_ClampMap(&flat, -1, 1, false));
  EXPECT_EQ(Pixels(flat), (std::vector<float>{-1, -1, -1}));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_ClampMap warning:\r\n - invalid original min/max alt"}));
  Row(zero, {0, 0});
  // The largest magnitude is 0 here, the divisor of v^2 / N.
  ASSERT_TRUE(calc_HF_PhaseFilter(&zero, 0.5f, 0));
  EXPECT_EQ(Pixels(zero), (std::vector<float>{0, 0}));
  Row(flat2, {3, 3});
  // Mode 1 on a range without width succeeds but leaves pixels and flag untouched, unlike a normal
  // walk.
  ASSERT_TRUE(calc_HF_PhaseFilter(&flat2, 0.5f, 1));
  EXPECT_EQ(Pixels(flat2), (std::vector<float>{3, 3}));
  EXPECT_FALSE(Modified(flat2));
}

TEST_F(HFRangeTest, Refusals) {
  CMapWrap zero, byteMap, busy, phase, empty;
  Row(zero, {0, 0, 0});
  ASSERT_TRUE(byteMap.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  Row(busy, {1, 2});
  ASSERT_TRUE(busy.SetBusyFlag(true));
  Row(phase, {1, 2});
  CReportCapture rep;
  // An initialised map of zeros counts as empty. The order of these calls is the order of the
  // messages compared below.
  EXPECT_FALSE(calc_HF_PowerFilter(&zero, 2, false));
  EXPECT_FALSE(calc_HF_ScaleMap(nullptr, 2, false));
  EXPECT_FALSE(calc_HF_ShiftMap(&byteMap, 2, false));
  EXPECT_FALSE(calc_HF_ClipMap(&busy, 1, 0, 0, false));
  EXPECT_TRUE(busy.GetBusyFlag());  // the other user's
  EXPECT_FALSE(calc_HF_PowerFilterNorm(&busy, 2, false));
  // An unknown mode is refused without a message; the calc_HF_PhaseFilter entry below belongs to
  // the uninitialised map on the next line.
  EXPECT_FALSE(calc_HF_PhaseFilter(&phase, 1, 2));
  EXPECT_FALSE(calc_HF_PhaseFilter(&empty, 1, 0));
  EXPECT_EQ(Pixels(phase), (std::vector<float>{1, 2}));
  EXPECT_FALSE(Modified(phase));
  // Taken away for one call and put back at once. The check between is an EXPECT, so a failure
  // cannot leave the test before the group is restored.
  SetMapGroup(nullptr);
  EXPECT_FALSE(calc_HF_ClampMap(&phase, 0, 1, false));
  SetMapGroup(group);
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_PowerFilter error:\r\n - heightfield is empty",
                                "calc_HF_ScaleMap error:\r\n - invalid map handle",
                                "calc_HF_ShiftMap error:\r\n - map not initialised as heightfield",
                                "calc_HF_ClipMap error:\r\n - map is busy",
                                // the emptiness test needs the map as well
                                "CMapWrap::IsEmpty error\r\n - cannot get map control",
                                "calc_HF_PowerFilterNorm error:\r\n - heightfield is busy",
                                "calc_HF_PhaseFilter error:\r\n - map not initialised as heightfield",
                                "calc_HF_ClampMap error:\r\n - cannot get map group handle"}));
}

// An abort stops the walk after the current run of pixels: the rest stays,
// the map is modified and not busy, and the range operations say so.
TEST_F(HFRangeTest, AbortStopsAfterTheUnit) {
  CStubCalcContext ctx;
  // A row has 8 pixels, so the abort takes hold when the first of the four rows is done.
  ctx.AbortAtProgress(8);
  CMapWrap m;
  Flat(m, 8, 4, [](int, int) { return 1.0f; });
  CReportSequence seq;
  EXPECT_FALSE(calc_HF_ClipMap(&m, 5, 9, 0, true));
  // Two messages: the first for the abort itself, the second from the operation whose walk was cut
  // short.
  EXPECT_EQ(seq.Errors(), (std::vector<std::string>{"calc_HF_ClipMap error:\r\n - User aborted calculation",
                                                    "calc_HF_ClipMap error:\r\n - Calculation aborted due to error"}));
  EXPECT_EQ(At(m, 7, 0), 9.0f);  // the first row
  EXPECT_EQ(At(m, 0, 1), 1.0f);  // the rest
  EXPECT_TRUE(Modified(m));
  EXPECT_FALSE(m.GetBusyFlag());
}

TEST_F(HFRangeTest, MosaicIsWalkedLikeItsFlatTwin) {
  // Gives whole numbers from -20 to 29 in a scattered order, so neighbouring tiles hold different
  // values.
  auto f = [](int x, int y) { return float((x * 37 + y * 11) % 50) - 20.0f; };
  CMapWrap flat, tiled;
  Flat(flat, 40, 24, f);
  // Neither 40 nor 24 is a multiple of 16, so the last tiles in each direction are only partly
  // covered by the map.
  Mosaic(tiled, 40, 24, 16, f);
  for (CMapWrap* m : {&flat, &tiled}) {
    // Clamp and normalised power depend on the range of the whole map; a range taken tile by tile
    // would make the two maps differ.
    ASSERT_TRUE(calc_HF_ClampMap(m, -1, 1, false));
    ASSERT_TRUE(calc_HF_PowerFilterNorm(m, 3, false));
    ASSERT_TRUE(calc_HF_ScaleMap(m, 4, false));
  }
  EXPECT_EQ(Pixels(flat), Pixels(tiled));
}

}  // namespace
}  // namespace vorn
