// The heightfield step of job 2: algorithm choice, the fractal and Perlin
// generators, and what a refused step leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "calc/heightfield/HFPomerane.h"
#include "calc/steps/GenStepsTest.h"
#include "core/Var.h"
#include "extensions/registry/Registry.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

using HFGenStepTest = GenStepsTest;

// No HF.Algorithm is set here, so the step has to stop with its own message before it picks a
// generator.
TEST_F(HFGenStepTest, WithoutAlgorithmFails) {
  CReportCapture rep;
  EXPECT_FALSE(HF_GenMap(*group));
  EXPECT_TRUE(
      MsgsContain(rep.Errors(), "CMapGroup::HF_GenMap error:\r\n - No heightfield algorithm has been identified"));
}

// A refused algorithm keeps the old heightfield, also an inflation whose
// recipe is not registered.
TEST_F(HFGenStepTest, RefusedAlgorithmKeepsOldHeightfield) {
  // HF_GenMap itself rejects the first two names. The last two pass that choice and fail only
  // because their calc.HF function is not registered. The lower-case inflatedm128 still leads to
  // Pomerane128, so the name is matched without regard to case.
  struct Case {
    const char* algorithm;
    const char* message;
  } cases[] = {{"InflateDM8", "CMapGroup::HF_GenMap error:\r\n - Unrecognised heightfield algorithm"},
               {"Diamond", "CMapGroup::HF_GenMap error:\r\n - Unrecognised heightfield algorithm"},
               {"InflateDM16", "calc.HF.Pomerane16 not registered"},
               {"inflatedm128", "calc.HF.Pomerane128 not registered"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    // Built anew on each pass, so that one case cannot spoil the next.
    OldHF();
    Set("HF.Algorithm", c.algorithm);
    CReportCapture rep;
    EXPECT_FALSE(HF_GenMap(*group));
    EXPECT_TRUE(MsgsContain(rep.Errors(), c.message));
    ASSERT_TRUE(HF()->IsInit());
    EXPECT_EQ(HF()->GetWidth(), 8);
    // OldHF() stores x + y, so pixel (3, 4) must still read 3 + 4 = 7. The width alone would not
    // show that the altitudes survived.
    EXPECT_EQ(At(*HF(), 3, 4), 7.0f);
  }
}

TEST_F(HFGenStepTest, LowerCaseFractalRunsWithinRangeAndMarksTheProject) {
  OldHF();
  Set("HF.Algorithm", "fractal");
  FractalSettings(5, -100.0f, 500.0f);
  // Created before the run, so that there is a map for the step to mark invalid.
  CMapWrap* am = nullptr;
  ASSERT_TRUE(GetOrCreateMap("AM", &am));
  // Both flags start out opposite to the state expected below; otherwise the checks would pass
  // even if the step never touched them.
  group->SetOpFlag("GenHF", false);
  group->SetOpFlag("FloodSea", true);
  EXPECT_TRUE(HF_GenMap(*group));
  CMapWrap* hf = HF();
  ASSERT_TRUE(hf->IsInit());
  // The side is 2 to the power lmax: lmax 5 gives 32, which also tells the new map from the old
  // one of 8 x 8.
  EXPECT_EQ(hf->GetWidth(), 32);
  EXPECT_EQ(hf->GetHeight(), 32);
  EXPECT_FLOAT_EQ(hf->GetHorizScale(), 10.0f);
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 10.0f);
  const std::vector<float> px = Pixels(*hf);
  const auto [lo, hi] = std::minmax_element(px.begin(), px.end());
  EXPECT_GE(*lo, -100.0f - 0.01f);
  EXPECT_LE(*hi, 500.0f + 0.01f);
  // A constant field would pass both range checks, so some relief is demanded as well.
  EXPECT_LT(*lo, *hi);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(am->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_TRUE(group->GetOpFlag("GenHF"));
  EXPECT_FALSE(group->GetOpFlag("FloodSea"));
  EXPECT_TRUE(group->GroupSettingExists("CalcTimers.HF.NewFractalMap"));
}

// The fixture's seed hook returns 4242 on each call, so two runs with equal settings must agree in
// every pixel, compared without tolerance. The second run also has to replace the heightfield of
// the first.
TEST_F(HFGenStepTest, FixedSeedRepeatsTheFractal) {
  Set("HF.Algorithm", "Fractal");
  FractalSettings(4, 0.0f, 100.0f);
  ASSERT_TRUE(HF_GenMap(*group));
  const std::vector<float> first = Pixels(*HF());
  ASSERT_TRUE(HF_GenMap(*group));
  EXPECT_EQ(Pixels(*HF()), first);
}

// A size the diamond-square refuses, or an empty range, ends with the
// heightfield freed.
TEST_F(HFGenStepTest, FailedFractalLeavesHeightfieldEmpty) {
  // The messages tell the stages apart: lmax 3 is stopped by the diamond-square, while lmax 14 and
  // the range 50 .. 50 are reported by the clamp.
  struct Case {
    int lmax;
    float minAlt, maxAlt;
    const char* message;
  } cases[] = {{3, 0.0f, 100.0f, "HF_DiamondSquare2 returned false"},
               {14, 0.0f, 100.0f, "HF_ClampMap returned false"},
               {5, 50.0f, 50.0f, "HF_ClampMap returned false"}};
  Set("HF.Algorithm", "Fractal");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lmax);
    // Without a heightfield to begin with, the final check that none is left would prove nothing.
    OldHF();
    FractalSettings(c.lmax, c.minAlt, c.maxAlt);
    CReportCapture rep;
    EXPECT_FALSE(HF_GenMap(*group));
    EXPECT_TRUE(MsgsContain(rep.Errors(), c.message));
    EXPECT_FALSE(HF()->IsInit());
  }
}

TEST_F(HFGenStepTest, MissingFractalSettingIsNamed) {
  Set("HF.Algorithm", "Fractal");
  FractalSettings(5, 0.0f, 1.0f);
  // Removed after FractalSettings() has written it, so this is the one setting missing.
  group->DelGroupSetting("HF.Fractal.Persistence");
  // One capture serves both runs. The two messages name different settings, so the first run
  // cannot satisfy the second check.
  CReportCapture rep;
  EXPECT_FALSE(HF_GenMap(*group));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_NewFractalMap error:\r\n - cannot get Persistence setting"));
  // A setting of another type is as good as missing.
  Set("HF.Fractal.Persistence", 0.5f);
  // FractalSettings() stored a float here. Deleting it first lets the setting come back as an
  // int32_t, which the step must report just like an absent one.
  group->DelGroupSetting("HF.HorizScale");
  Set("HF.HorizScale", int32_t(3));
  EXPECT_FALSE(HF_GenMap(*group));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_NewFractalMap error:\r\n - cannot get HorizScale setting"));
}

TEST_F(HFGenStepTest, PerlinNeverWraps) {
  Set("HF.Algorithm", "PERLIN");
  PerlinSettings(40, 30);
  // PerlinSettings() does not write WrapFlag, so the request to wrap stands when the step runs,
  // and the result must still have it off.
  Set("WrapFlag", true);
  ASSERT_TRUE(HF_GenMap(*group));
  CMapWrap* hf = HF();
  EXPECT_EQ(hf->GetWidth(), 40);
  EXPECT_EQ(hf->GetHeight(), 30);
  EXPECT_FALSE(hf->GetWrapFlag());
  EXPECT_FALSE(hf->GetMosaicFlag());
  EXPECT_TRUE(group->GroupSettingExists("CalcTimers.HF.NewPerlinMap"));
  EXPECT_TRUE(group->GetOpFlag("GenHF"));
}

TEST_F(HFGenStepTest, PerlinMosaicEqualsFlatField) {
  Set("HF.Algorithm", "Perlin");
  PerlinSettings(150, 90);
  ASSERT_TRUE(HF_GenMap(*group));
  // Copied now, because the second run replaces the heightfield.
  const std::vector<float> flat = Pixels(*HF());
  ASSERT_TRUE(group->SetProjectPath((Dir("perlin") + "/terrain.proj").c_str()));
  CreateDir(Dir("perlin") + "/HF");
  // 150 x 90 in tiles of 64 makes 3 x 2 tiles, the last column 22 pixels wide and the last row 26
  // high, so cut tiles are compared too.
  PerlinSettings(150, 90, true, 64);
  CReportCapture rep;
  ASSERT_TRUE(HF_GenMap(*group)) << rep.AllErrors();
  CMapWrap* hf = HF();
  ASSERT_TRUE(hf->GetMosaicFlag());
  EXPECT_EQ(hf->GetMosaicTileSize(), 64);
  // Exact equality means that the tile layout has no influence on the altitudes, neither at the
  // seams nor through a different range per tile.
  EXPECT_EQ(Pixels(*hf), flat);
}

TEST_F(HFGenStepTest, PerlinMosaicNeedsSavedProject) {
  OldHF();
  Set("HF.Algorithm", "Perlin");
  // The same settings as in the mosaic test above, but with no project path set in this test.
  PerlinSettings(150, 90, true, 64);
  CReportCapture rep;
  EXPECT_FALSE(HF_GenMap(*group));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_NewPerlinMap error:\r\n - the project must be saved"));
}

bool g_recipeCalled = false;
// Stands in for an inflation recipe: it records the call and reports success, but leaves the
// heightfield alone, so a test can see the state in which the step handed it over.
bool FakePomerane16(CVar* hRval, CVar*) {
  g_recipeCalled = true;
  const bool yes = true;
  if (hRval) hRval->SetValue2(VarID_bool, &yes);
  return true;
}

// A tile side a mosaic cannot have (the project settings' tree editor takes
// any number) is refused with its notice before the old heightfield goes,
// for the Perlin field and for an inflation recipe, whether job 2 or the
// recipe's own job runs it; the flat fractal ignores it.
TEST_F(HFGenStepTest, MosaicTileSizeOutsideItsRangeKeepsTheOldHeightfield) {
  // With the recipe registered, InflateDM16 cannot fail for want of it, and the path set next
  // rules out the refusal of an unsaved project. That leaves the tile side as the reason.
  ASSERT_TRUE(RegisterQevFunc(&FakePomerane16, "calc.HF.Pomerane16", VarID_bool, {}));
  ASSERT_TRUE(group->SetProjectPath((Dir("tiles") + "/terrain.proj").c_str()));
  struct SCase {
    const char* algorithm;
    bool recipeJob;  // the recipe's own job (210) instead of job 2
  } cases[] = {{"Perlin", false}, {"InflateDM16", false}, {"InflateDM16", true}};
  for (const SCase& c : cases) {
    // Values from both sides of the range; 8193 is one past the largest side the notice allows.
    for (int tile : {-7, 0, 1, 8193}) {
      SCOPED_TRACE(std::string(c.algorithm) + (c.recipeJob ? " own job" : " job 2") + " tile " + std::to_string(tile));
      OldHF();
      Set("HF.Algorithm", c.algorithm);
      PerlinSettings(150, 90, true, tile);
      // The flag is a global that outlives each pass, so it is cleared before the call.
      g_recipeCalled = false;
      CReportCapture rep;
      EXPECT_FALSE(c.recipeJob ? calc_HF_Pomerane16() : group->RunCalc(kJobGenHF));
      // The whole list is compared, so a second notice for the same refusal would fail too.
      EXPECT_EQ(rep.Notes(), Msgs{"Error: tile size must be larger than zero and smaller than or equal to 8192."});
      EXPECT_FALSE(g_recipeCalled);
      ASSERT_TRUE(HF()->IsInit());
      EXPECT_EQ(At(*HF(), 3, 4), 7.0f);
    }
  }
  // Without the mosaic flag the side is not read.
  OldHF();
  FractalSettings(4, 0.0f, 100.0f);
  Set("HF.Algorithm", "Fractal");
  Set("HF.MosaicFlag", true);
  Set("HF.MosaicSize", int32_t(-7));
  CReportCapture rep;
  EXPECT_TRUE(group->RunCalc(kJobGenHF)) << rep.AllErrors();
  EXPECT_TRUE(rep.Notes().empty());
}

TEST_F(HFGenStepTest, FakeRecipeRunsThroughJob2) {
  ASSERT_TRUE(RegisterQevFunc(&FakePomerane16, "calc.HF.Pomerane16", VarID_bool, {}));
  Set("HF.Algorithm", "InflateDM16");
  // A heightfield must exist beforehand, or its absence after the run would not show that the step
  // freed it.
  OldHF();
  g_recipeCalled = false;
  EXPECT_TRUE(group->RunCalc(kJobGenHF));
  EXPECT_TRUE(g_recipeCalled);
  // The step frees the old heightfield before the recipe fills it.
  EXPECT_FALSE(HF()->IsInit());
}

}  // namespace
}  // namespace vorn
