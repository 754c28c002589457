// The 3D view's area calculations through their registered names: what
// they change, what they leave, wrong maps, and a heightfield held busy.
#include "calc/heightfield/HFToolCalcs.h"

#include <cmath>
#include <string>

#include "calc/heightfield/HFTestUtil.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

class HFToolCalcsTest : public HFTest {
 protected:
  void SetUp() override {
    HFTest::SetUp();
    ASSERT_TRUE(RegisterHFToolFunctions());
    ASSERT_TRUE(mapVar.Create(VarID_map, "HF", &hf));
    ASSERT_TRUE(rval.Create(VarID_bool, "rval"));
  }
  void TearDown() override {
    mapVar.DetachData();
    HFTest::TearDown();
  }
  // Calls name with the map and the values (int or float each); the bool
  // result.
  template <class... T>
  bool Call(const char* name, T... values) {
    CVar args;
    args.Create(VarID_varlist, "args");
    CVarList& list = *args.As<CVarList>();
    CVar* h = nullptr;
    EXPECT_TRUE(list.Create(VarID_hvar, "hMap", &h));
    *static_cast<CVar**>(h->GetDataPtr()) = &mapVar;
    int i = 0;
    (list.AddValueT<T>(("a" + std::to_string(i++)).c_str(), values), ...);
    EXPECT_TRUE(CQevRegistry::CallByName(name, &args, &rval)) << name;
    return *rval.As<bool>();
  }
  // A cone of slope 10 per pixel around (32, 32) on 64 x 64.
  static float ConeAt(int x, int y) { return 1000.0f - 10.0f * std::hypot(float(x - 32), float(y - 32)); }
  void Cone() { Flat(hf, 64, 64, &ConeAt); }
  static bool InDisc(int x, int y, int cx, int cy, int r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
  }
  CMapWrap hf;
  CVar mapVar, rval;
};

TEST_F(HFToolCalcsTest, TerracesChangeOnlyTheDisc) {
  Cone();
  const std::vector<float> before = Pixels(hf);
  // A band of 200 m around 900 m: the ring 0 to 20 pixels out.
  ASSERT_TRUE(Call("calc.HF.TerraceOverlay", 32, 32, 12, 900.0f, 200.0f, 0.35f, 0.4f));
  int changed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool same = At(hf, x, y) == before[size_t(y) * 64 + x];
      if (!InDisc(x, y, 32, 32, 12)) {
        EXPECT_TRUE(same) << x << "," << y;
      }
      changed += !same;
    }
  EXPECT_GT(changed, 0);
}

TEST_F(HFToolCalcsTest, AreaErosionStaysInTheDiscAndAboveTheThreshold) {
  Cone();
  const std::vector<float> before = Pixels(hf);
  // tan 30 degrees: the cone's slope of 10 is far steeper.
  ASSERT_TRUE(Call("calc.HF.ErodeThermalAreaRad", 20, 32, 8, 2, 50, 0.5f, 0.57735f));
  int changed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool same = At(hf, x, y) == before[size_t(y) * 64 + x];
      if (!InDisc(x, y, 20, 32, 8)) {
        EXPECT_TRUE(same) << x << "," << y;
      }
      changed += !same;
    }
  EXPECT_GT(changed, 0);
  EXPECT_TRUE(Modified(hf));

  // A threshold above the cone's slope moves nothing.
  Fill(hf, &ConeAt);
  const std::vector<float> gentle = Pixels(hf);
  ASSERT_TRUE(Call("calc.HF.ErodeThermalAreaRad", 20, 32, 8, 2, 50, 0.5f, 20.0f));
  EXPECT_EQ(Pixels(hf), gentle);
}

TEST_F(HFToolCalcsTest, RampRisesAlongItsLineAndLeavesTheFarSide) {
  Flat(hf, 64, 32, [](int, int) { return 100.0f; });
  // Edge slope 1 over 4 pixels.
  ASSERT_TRUE(Call("calc.HF.roads.LinearRampEx", 10.0f, 10.0f, 0.0f, 50.0f, 10.0f, 40.0f, 8.0f, 1.0f, 4.0f));
  for (int x = 10; x <= 50; ++x) EXPECT_NEAR(At(hf, x, 10), float(x - 10), 1e-4f) << x;
  // Inside the width the band's height across.
  EXPECT_NEAR(At(hf, 30, 14), 20.0f, 1e-4f);
  EXPECT_NEAR(At(hf, 30, 6), 20.0f, 1e-4f);
  // On the edge: within slope x distance of the band (100 m ground cut down).
  EXPECT_NEAR(At(hf, 30, 16), 22.0f, 1e-4f);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::abs(y - 10) > 8 || x < 10 || x > 50) {
        EXPECT_EQ(At(hf, x, y), 100.0f) << x << "," << y;
      }
  EXPECT_TRUE(Modified(hf));
}

TEST_F(HFToolCalcsTest, RampOfNoLengthOrWidthIsRefused) {
  Flat(hf, 16, 16, [](int, int) { return 5.0f; });
  CReportCapture rep;
  EXPECT_FALSE(Call("calc.HF.roads.LinearRampEx", 4.0f, 4.0f, 0.0f, 4.0f, 4.0f, 9.0f, 4.0f, 0.0f, 0.0f));
  EXPECT_NE(rep.AllErrors().find("calc_HF_roads_LinearRampEx error:\r\n - start and end are the same point"), std::string::npos) << rep.AllErrors();
  EXPECT_FALSE(Call("calc.HF.roads.LinearRampEx", 1.0f, 4.0f, 0.0f, 9.0f, 4.0f, 9.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_NE(rep.AllErrors().find("calc_HF_roads_LinearRampEx error:\r\n - invalid width"), std::string::npos) << rep.AllErrors();
  EXPECT_FALSE(Call("calc.HF.roads.LinearRampEx", 1.0f, 4.0f, NAN, 9.0f, 4.0f, 9.0f, 2.0f, 0.0f, 0.0f));
  EXPECT_EQ(Pixels(hf), std::vector<float>(256, 5.0f));
}

TEST_F(HFToolCalcsTest, AMapOfTheWrongTypeIsReportedAndFails) {
  Bytes(hf, 16, 16, 1.0f, [](int, int) { return uint8_t(7); });
  CReportCapture rep;
  EXPECT_FALSE(Call("calc.HF.TerraceOverlay", 8, 8, 4, 5.0f, 10.0f, 0.35f, 0.4f));
  EXPECT_NE(rep.AllErrors().find("calc_HF_TerraceOverlay error\n - invalid heightfield handle"), std::string::npos) << rep.AllErrors();
  EXPECT_FALSE(Call("calc.HF.ErodeThermalAreaRad", 8, 8, 4, 2, 50, 0.5f, 0.5f));
  EXPECT_NE(rep.AllErrors().find("calc_HF_ErodeThermalAreaRad error:\r\n - map not initialised as heightfield"), std::string::npos) << rep.AllErrors();
  EXPECT_FALSE(Call("calc.HF.roads.LinearRampEx", 1.0f, 1.0f, 0.0f, 9.0f, 9.0f, 9.0f, 4.0f, 1.0f, 4.0f));
  EXPECT_NE(rep.AllErrors().find("calc_HF_roads_LinearRampEx error:\r\n - map not initialised as heightfield"), std::string::npos) << rep.AllErrors();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(ByteAt(hf, x, y), 7);
}

TEST_F(HFToolCalcsTest, ErosionAndRampWorkOnAHeightfieldHeldBusy) {
  Cone();
  CMapBusyFlag busy(&hf);  // as the shown 3D view holds it
  ASSERT_TRUE(busy.IsTaken());
  const float centre = At(hf, 20, 32);
  CReportCapture rep;
  EXPECT_TRUE(Call("calc.HF.ErodeThermalAreaRad", 20, 32, 8, 2, 50, 0.5f, 0.5f)) << rep.AllErrors();
  EXPECT_NE(At(hf, 20, 32), centre);
  EXPECT_TRUE(Call("calc.HF.roads.LinearRampEx", 10.0f, 10.0f, 0.0f, 50.0f, 10.0f, 40.0f, 8.0f, 1.0f, 4.0f))
      << rep.AllErrors();
  EXPECT_NEAR(At(hf, 30, 10), 20.0f, 1e-4f);
  EXPECT_TRUE(hf.GetBusyFlag());
}

TEST_F(HFToolCalcsTest, AreasAtTheCornerOfAWrappingMapWrapAround) {
  Flat(hf, 32, 32, [](int, int) { return 50.0f; }, true);
  ASSERT_TRUE(Call("calc.HF.roads.LinearRampEx", 0.0f, 2.0f, 0.0f, 20.0f, 2.0f, 20.0f, 6.0f, 0.0f, 0.0f));
  // Half the band lies past the top edge: it reappears at the bottom.
  EXPECT_NEAR(At(hf, 10, 31), 10.0f, 1e-4f);
  EXPECT_NEAR(At(hf, 10, 0), 10.0f, 1e-4f);
  EXPECT_EQ(At(hf, 10, 28), 50.0f);
}

}  // namespace
}  // namespace vorn
