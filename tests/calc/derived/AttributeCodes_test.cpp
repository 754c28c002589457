// Attributes-map codes: land-type scoring, the code of a pixel, the lookups
// and the calc.AM wrappers against a project of two application climates.
#include "calc/derived/AttributeCodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/PerlinGen.h"
#include "project/resources/Climate.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

// A land type and climate of their own, outside any project.
struct SScoreCase {
  const char* what;
  // Plain function pointer, so each row can name one of the setters below and apply it to a fresh
  // land type.
  void (*set)(CLandType&);
  float alt;
  // Left empty, these stand for a sample without a water or salinity map, which differs from a
  // value of 0.
  std::optional<float> water, salin;
  float expected;
};

void MinRamp(CLandType& lt) {
  lt.m_MinAltFlag = true;
  lt.m_MinAlt1 = 100.0f;  // reversed: reordered to 50/100
  lt.m_MinAlt2 = 50.0f;
}
// The ramps overlap so that each side gives its own factor. At 90 the minimum side gives 90 / 100
// = 0.9 and the maximum side (240 - 90) / 200 = 0.75; the expected 0.75 rules out both 0.9 and
// their product.
void BothRamps(CLandType& lt) {
  lt.m_MinAltFlag = lt.m_MaxAltFlag = true;
  lt.m_MinAlt1 = 0.0f;
  lt.m_MinAlt2 = 100.0f;
  lt.m_MaxAlt1 = 40.0f;
  lt.m_MaxAlt2 = 240.0f;
}
// With the base of 1 the score is 1 + 2 * proximity: 3 under water, and 2 at 10 above it, where
// proximity has dropped to 0.5.
void Water2(CLandType& lt) { lt.m_Water = 2.0f; }
void WaterSalin(CLandType& lt) {
  lt.m_Water = 2.0f;
  lt.m_Salin = 0.5f;
}
void Disabled(CLandType& lt) { lt.m_Enabled = false; }

TEST(AttributeScoreTest, CasesOfTheScore) {
  const SScoreCase cases[] = {
      {"min ramp bottom is not excluded, factor 0", &MinRamp, 50.0f, {}, {}, 0.0f},
      {"min ramp half way", &MinRamp, 75.0f, {}, {}, 0.5f},
      {"below the min ramp", &MinRamp, 49.9f, {}, {}, kAMExcluded},
      {"above the min ramp", &MinRamp, 120.0f, {}, {}, 1.0f},
      {"both ramps: the maximum side wins", &BothRamps, 90.0f, {}, {}, 0.75f},
      {"no water map, no water term", &Water2, 10.0f, {}, 3.0f, 1.0f},
      {"under water: proximity 1", &Water2, 10.0f, 10.0f, {}, 3.0f},
      {"10 above the water: proximity 0.5", &Water2, 20.0f, 10.0f, {}, 2.0f},
      {"salinity scales the water weight", &WaterSalin, 5.0f, 10.0f, 2.0f, 1.0f + 2.0f * 2.0f},
      {"disabled", &Disabled, 10.0f, {}, {}, kAMExcluded},
  };
  CClimate cli;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new land type for each row, because scoring writes to it: reversed altitude limits come
    // back swapped, and one row's settings would leak into the next.
    CLandType lt;
    c.set(lt);
    SAMSample s;
    s.alt = c.alt;
    s.water = c.water;
    s.salin = c.salin;
    EXPECT_FLOAT_EQ(calc_AM_ScoreLandType(3, 4, &lt, &cli, s), c.expected);
  }
  // Scoring takes the land type by pointer and leaves its limits sorted, so a caller sees 100/50
  // turned into 50/100 after the first call.
  CLandType lt;
  MinRamp(lt);
  SAMSample s;
  calc_AM_ScoreLandType(0, 0, &lt, &cli, s);
  EXPECT_EQ(lt.m_MinAlt1, 50.0f);  // kept in order
  EXPECT_EQ(lt.m_MinAlt2, 100.0f);
  // A missing climate or land type counts as excluded, the same result as a disabled type, so a
  // caller needs no separate error path for it.
  EXPECT_EQ(calc_AM_ScoreLandType(0, 0, &lt, nullptr, s), kAMExcluded);
  EXPECT_EQ(calc_AM_ScoreLandType(0, 0, nullptr, &cli, s), kAMExcluded);
}

// Each term is the land type's weight times the climate's weight times the sample: 0.5 * 2 * 4 = 4
// for slope and -1 * 3 * 1 = -3 for curvature. Added to the base of 1 this gives 2, so a negative
// weight lowers the score without excluding the type.
TEST(AttributeScoreTest, ClimateWeightsSlopeAndCurvature) {
  CClimate cli;
  cli.m_GradWeight = 2.0f;
  cli.m_CurvWeight = 3.0f;
  CLandType lt;
  lt.m_Grad = 0.5f;
  lt.m_Curv = -1.0f;
  SAMSample s;
  s.grad = 4.0f;
  s.curv = 1.0f;
  EXPECT_FLOAT_EQ(calc_AM_ScoreLandType(0, 0, &lt, &cli, s), 1.0f + 4.0f - 3.0f);
}

TEST(AttributeScoreTest, RandomSeedWrapsAndScaledNoiseSamplesTheFinerGrid) {
  CClimate cli;
  CLandType lt;
  // A base of 0 leaves the noise as the whole score, so it can be compared directly with the
  // generator's output.
  lt.m_BaseProb = 0.0f;
  lt.m_RandAmp = 2.0f;
  lt.m_RandKey = INT_MAX;
  SAMSample s;
  const int x = 70000, y = 70000;  // x*x*y overflows 32 bits
  // Computed in uint32_t because unsigned arithmetic wraps modulo 2^32, while the same product in
  // int would be undefined behaviour. The key is added after the product and may wrap it once
  // more.
  const uint32_t seed = uint32_t(x) * uint32_t(x) * uint32_t(y) + uint32_t(INT_MAX);
  EXPECT_FLOAT_EQ(calc_AM_ScoreLandType(x, y, &lt, &cli, s), CPerlinGen::IntNoise(x, y, int(seed)) * 2.0f);

  CLandType n;
  n.m_BaseProb = 0.0f;
  n.m_Noise1Oct = 3;
  n.m_Noise1Amp = 1.0f;
  n.m_Noise1Freq = 0.1f;
  n.m_RandKey = 7;
  CPerlinGen g;
  // For scale 4 the frequency is divided by 4 and the position multiplied by 4, so pixel (5, 6)
  // samples (20, 24). Both changes cancel out: 0.1 / 4 * 20 equals 0.1 * 5, which keeps the noise
  // pattern in place on the land at either resolution.
  g.Init(0.1f / 4.0f, 3, 0.5f, 1.0f, 7);
  EXPECT_FLOAT_EQ(calc_AM_ScoreLandTypeScaled(5, 6, 4, &n, &cli, s), g.GetValue(20, 24));
  // The unscaled call is the same noise at scale 1, with the frequency and position as they are.
  g.Init(0.1f, 3, 0.5f, 1.0f, 7);
  EXPECT_FLOAT_EQ(calc_AM_ScoreLandType(5, 6, &n, &cli, s), g.GetValue(5, 6));
}

// Project climates: 0 "Temperate" (Grass, Rock), 1 "Desert" (Sand, Dune).
class AttributeCodesTest : public ::testing::Test {
 protected:
  // The order matters: the application climates must exist before the project is made, and
  // AddClimate then takes them by their application index. The heightfield is flat at 100, so
  // slope and altitude give no pixel an advantage over another.
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    // Emptied first so that the two climates added next get indexes 0 and 1, which the expected
    // codes rely on.
    m_fx->ClearClimates();
    temperate = AddAppClimate("Temperate", {"Grass", "Rock"});
    desert = AddAppClimate("Desert", {"Sand", "Dune"});
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->AddClimate(0));
    ASSERT_TRUE(group->AddClimate(1));
    ASSERT_TRUE(hf.InitMap(8, 8, MAPTYPE_HF, 1.0f, false));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const float v = 100.0f;
        hf.SetPixel(x, y, &v);
      }
  }
  // Land types are numbered from 1 in the order given, since index 0 of a climate is its invalid
  // land type. "Grass" is therefore 1 and "Rock" 2.
  CClimate* AddAppClimate(const char* name, std::vector<const char*> types) {
    CClimate* c = nullptr;
    EXPECT_TRUE(m_fx->Resources().CreateClimate(&c));
    c->m_Name = name;
    for (const char* lt : types) c->AddLandType(lt);
    return c;
  }
  // Returns the climate's own land type, not a copy, so a test can change its weights in place and
  // the next scoring sees them.
  CLandType* LT(CClimate* c, int i) {
    CLandType* lt = nullptr;
    EXPECT_TRUE(c->GetLandType(i, &lt));
    return lt;
  }
  // Declared first and so destroyed last: hf goes before the fixture that set up the project. The
  // raw pointers below own nothing.
  std::unique_ptr<CResourceFixture> m_fx;
  CMapGroup* group = nullptr;
  CClimate* temperate = nullptr;
  CClimate* desert = nullptr;
  CMapWrap hf;
};

TEST_F(AttributeCodesTest, WithoutDesignMapTheFirstClimateAndTheLowerIndexOfATie) {
  // No expected code equals 0xFFFF, so the checks also show that the output was really written.
  uint16_t code = 0xFFFF;
  ASSERT_TRUE(calc_AM_GenPixel(2, 3, &code, nullptr, &hf, nullptr, nullptr));
  // A code holds the climate index in the low byte and the land type index in the high byte, so
  // Grass of climate 0 is 256 and Rock 512.
  EXPECT_EQ(code, 0 | 1 << 8);  // Grass and Rock tie at 1
  LT(temperate, 2)->m_BaseProb = 1.5f;
  ASSERT_TRUE(calc_AM_GenPixel(2, 3, &code, nullptr, &hf, nullptr, nullptr));
  EXPECT_EQ(code, 0 | 2 << 8);
}

// The two entry points differ when nothing qualifies. GenPixel succeeds with code 0, climate 0
// with its invalid land type, while GenPixel2 returns false, leaves the output alone and reports
// no error, so its caller must check the result.
TEST_F(AttributeCodesTest, NoLandTypeQualifyingGivesTheInvalidOneOrASilentFalse) {
  LT(temperate, 1)->m_Enabled = false;
  LT(temperate, 2)->m_MinAltFlag = true;
  // Both limits at 500 put the flat land at 100 below the ramp, which excludes Rock; Grass is
  // already disabled.
  LT(temperate, 2)->m_MinAlt1 = LT(temperate, 2)->m_MinAlt2 = 500.0f;
  CResCapture rep;
  uint16_t code = 0xFFFF;
  ASSERT_TRUE(calc_AM_GenPixel(1, 1, &code, nullptr, &hf, nullptr, nullptr));
  EXPECT_EQ(code, 0);
  code = 0xFFFF;
  EXPECT_FALSE(calc_AM_GenPixel2(2, 2, 2, temperate, 0, &code, &hf, nullptr, nullptr));
  EXPECT_EQ(code, 0xFFFF);
  EXPECT_TRUE(rep.Errors().empty());
  // The same call with a climate that has qualifying types succeeds. The climate ID passed in goes
  // into the low byte: Sand gives 1 + 256 = 257.
  ASSERT_TRUE(calc_AM_GenPixel2(2, 2, 2, desert, 1, &code, &hf, nullptr, nullptr));
  EXPECT_EQ(code, 1 | 1 << 8);
}

TEST_F(AttributeCodesTest, DesignMapOfOneClimateAndBlendAtABorder) {
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(4, 4, MAPTYPE_DM, 1.0f, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      DMpxl p{};
      // Cell columns 0 and 1 are desert, 2 and 3 temperate. With two pixels to a cell the border
      // falls between pixel columns 3 and 4.
      p.Climate = x < 2 ? 1 : 0;
      dm.SetPixel(x, y, &p);
    }
  LT(desert, 2)->m_BaseProb = 2.0f;
  uint16_t code = 0;
  // k = 2; the 3x3 cells around (0, 0) are all desert.
  ASSERT_TRUE(calc_AM_GenPixel(0, 0, &code, &dm, &hf, nullptr, nullptr));
  EXPECT_EQ(code, 1 | 2 << 8);
  // Pixel 7 lies in cell 3, whose neighbouring columns 2 and 3 are all temperate, so the raised
  // Dune has no say and the tie goes to Grass.
  ASSERT_TRUE(calc_AM_GenPixel(7, 7, &code, &dm, &hf, nullptr, nullptr));
  EXPECT_EQ(code, 0 | 1 << 8);
  // A design map wider than the heightfield is refused.
  CMapWrap wide;
  ASSERT_TRUE(wide.InitMap(16, 16, MAPTYPE_DM, 1.0f, false));
  CResCapture rep;
  EXPECT_FALSE(calc_AM_GenPixel(0, 0, &code, &wide, &hf, nullptr, nullptr));
  EXPECT_FALSE(rep.Errors().empty());
}

TEST_F(AttributeCodesTest, UnknownClimateIndexIsReported) {
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(8, 8, MAPTYPE_DM, 1.0f, false));
  DMpxl p{};
  p.Climate = 5;
  // With maps of equal size, pixel (4, 4) reads exactly this cell, and the project has only
  // climates 0 and 1.
  dm.SetPixel(4, 4, &p);
  CResCapture rep;
  uint16_t code = 0;
  EXPECT_FALSE(calc_AM_GenPixel(4, 4, &code, &dm, &hf, nullptr, nullptr));
  EXPECT_TRUE(
      rep.HasError("calc_AM_GenPixel error\r\n - invalid climate index\r\n - index = 5\r\n - Group CliList size = 2"));
  EXPECT_FALSE(calc_AM_GenPixel(4, 4, &code, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(rep.HasError("calc_AM_GenPixel error:\r\n - invalid handle to heightfield"));
}

TEST_F(AttributeCodesTest, LookupsByNameAndColour) {
  uint16_t code = 0;
  // Land type names match without regard to case, while climate names must match exactly: "DUNE"
  // is found here but "desert" fails below.
  ASSERT_TRUE(calc_AM_GetID("Desert", "DUNE", &code));
  EXPECT_EQ(code, 1 | 2 << 8);
  CResCapture rep;
  EXPECT_FALSE(calc_AM_GetID("desert", "Dune", &code));
  EXPECT_TRUE(rep.HasError("calc_AM_GetID error:\r\n - climate not found"));
  EXPECT_FALSE(calc_AM_GetID("Desert", "Moss", &code));
  EXPECT_TRUE(rep.HasError("calc_AM_GetID error:\r\n - land type not found"));

  // Rock and Sand share a colour on purpose. The reverse lookup then has two candidates, and the
  // later climate's wins.
  LT(temperate, 2)->m_DisplayCol = {10, 20, 30};
  LT(desert, 1)->m_DisplayCol = {10, 20, 30};
  LT(temperate, 1)->m_DisplayCol = {1, 2, 3};
  EXPECT_EQ(calc_AM_GetIDfromColour(10, 20, 30), 1 | 1 << 8);  // the last match
  EXPECT_EQ(calc_AM_GetIDfromColour(1, 2, 3), 0 | 1 << 8);
  // An unknown colour gives 0 without an error, which is also the code of climate 0 with its
  // invalid land type.
  EXPECT_EQ(calc_AM_GetIDfromColour(9, 9, 9), 0);
  uint32_t colour = 0;
  ASSERT_TRUE(calc_AM_GetPixelColour(0 | 2 << 8, &colour));
  // Red is in the lowest byte, then green, then blue: 10 + 5120 + 1966080 = 1971210.
  EXPECT_EQ(colour, 10u + 20u * 256 + 30u * 65536);
  EXPECT_FALSE(calc_AM_GetPixelColour(0 | 3 << 8, &colour));

  CMapWrap am;
  ASSERT_TRUE(am.InitMap(4, 4, MAPTYPE_AM, 1.0f, false));
  const uint16_t rock = 0 | 2 << 8;
  am.SetPixel(1, 2, &rock);
  // Cleared so that the same colour left over from the lookup above cannot satisfy the check.
  colour = 0;
  ASSERT_TRUE(calc_AM_GetMapColourXY(&am, 1, 2, &colour));
  EXPECT_EQ(colour, 10u + 20u * 256 + 30u * 65536);
  EXPECT_FALSE(calc_AM_GetMapColourXY(&am, 9, 2, &colour));
}

// Calls a registered function with the items made by fill.
template <class Fill>
bool Call(const char* name, CVar& rval, Fill&& fill) {
  CVar args;
  args.Create(VarID_varlist, "Args");
  fill(*args.As<CVarList>());
  return CQevRegistry::CallByName(name, &args, &rval);
}

TEST_F(AttributeCodesTest, Wrappers) {
  ASSERT_TRUE(RegisterAMCalcFunctions());
  CVar hfVar, climateVar;
  ASSERT_TRUE(hfVar.Create(VarID_map, "HF"));
  ASSERT_TRUE(hfVar.As<CMapWrap>()->InitMap(4, 4, MAPTYPE_HF, 1.0f, false));
  ASSERT_TRUE(climateVar.Create(VarID_Climate, "cli", temperate));
  // Returns a filler for Call. The two numbers are captured by value because they are parameters
  // of this outer lambda and are gone when the filler runs; the variables of the test outlive it
  // and are captured by reference.
  auto pixel2 = [&](int amInHF, int climateID) {
    return [&, amInHF, climateID](CVarList& l) {
      const int32_t i = 1, j = 1;
      // A null handle stands for a map that is not there, here the water map and the salinity map.
      CVar* none = nullptr;
      CVar* pc = &climateVar;
      CVar* ph = &hfVar;
      l.AddValue(VarID_int, "i", &i);
      l.AddValue(VarID_int, "j", &j);
      l.AddValue(VarID_int, "AM_in_HF", &amInHF);
      l.AddValue(VarID_hvar, "pClimate", &pc);
      l.AddValue(VarID_int, "ClimateID", &climateID);
      l.AddValue(VarID_hvar, "pHF", &ph);
      l.AddValue(VarID_hvar, "pWM", &none);
      l.AddValue(VarID_hvar, "pWS", &none);
    };
  };
  CVar rval;
  ASSERT_TRUE(rval.Create(VarID_ushort, "r"));
  CResCapture rep;
  EXPECT_FALSE(Call("calc.AM.GenPixel2", rval, pixel2(0, 0)));
  EXPECT_TRUE(rep.HasError("qevfunc_calc_AM_GetPixel2 error:\r\n - invalid AM_in_HF value"));
  // The climate count is the first invalid ID, one past the last, so this pins the upper bound
  // exactly.
  EXPECT_FALSE(Call("calc.AM.GenPixel2", rval, pixel2(1, m_fx->Resources().GetClimateCount())));
  EXPECT_TRUE(rep.HasError("qevfunc_calc_AM_GetPixel2 error:\r\n - invalid climate ID"));
  ASSERT_TRUE(Call("calc.AM.GenPixel2", rval, pixel2(2, 0)));
  uint16_t code = 0;
  ASSERT_TRUE(rval.GetValue(&code));
  EXPECT_EQ(code, 0 | 1 << 8);

  auto byCode = [](uint16_t c) { return [c](CVarList& l) { l.AddValue(VarID_ushort, "InputCode", &c); }; };
  CVar lt;
  ASSERT_TRUE(lt.Create(VarID_LandType, "lt"));
  // 513 is 2 * 256 + 1: climate 1, land type 2, which is Dune.
  ASSERT_TRUE(Call("calc.AM.GetLandTypeByCode", lt, byCode(513)));
  // The pointers are equal, so the result refers to the project's own land type and a change
  // through it would alter the project.
  EXPECT_EQ(lt.GetDataPtr(), LT(desert, 2));
  EXPECT_FALSE(Call("calc.AM.GetLandTypeByCode", lt, byCode(1 | 9 << 8)));
  EXPECT_TRUE(rep.HasError("qevfunc_calc_AM_GetLandType error:\r\n - cannot retrieve land type"));
  CVar cli;
  ASSERT_TRUE(cli.Create(VarID_Climate, "c"));
  // Code 1 has land type 0, yet the climate is still found, because this lookup needs only the low
  // byte to be valid.
  ASSERT_TRUE(Call("calc.AM.GetClimateByCode", cli, byCode(1)));
  EXPECT_EQ(cli.GetDataPtr(), desert);
  // 7 + 256 = 263, the code quoted in the message along with its two parts.
  EXPECT_FALSE(Call("calc.AM.GetClimateByCode", cli, byCode(7 | 1 << 8)));
  EXPECT_TRUE(rep.HasError("qevfunc_calc_AM_GetClimate error:\r\n - cannot retrieve climate (cli=7, lt=1, code=263)"));

  LT(desert, 1)->m_DisplayCol = {4, 5, 6};
  CVar col;
  ASSERT_TRUE(col.Create(VarID_colour, "col"));
  ASSERT_TRUE(Call("calc.AM.GetPixelColour", col, byCode(1 | 1 << 8)));
  EXPECT_EQ(col.As<ColourRGB>()->b, 6);
  ASSERT_TRUE(Call("calc.AM.GetIDfromColour", rval, [](CVarList& l) {
    const ColourRGB c{4, 5, 6};
    l.AddValue(VarID_colour, "InputColour", &c);
  }));
  ASSERT_TRUE(rval.GetValue(&code));
  EXPECT_EQ(code, 1 | 1 << 8);
}

}  // namespace
}  // namespace vorn
