#pragma once
// A project for the generation steps: the heightfield fixture with the
// steps registered, a fixed seed and setters for the step's settings.
#include <string>

#include "calc/heightfield/HFFeatureTest.h"
#include "calc/steps/GenSteps.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

class GenStepsTest : public HFFeatureTest {
 protected:
  void SetUp() override {
    HFFeatureTest::SetUp();
    ASSERT_TRUE(RegisterGenStepFunctions());
    SetStepSeedHook([] { return 4242u; });
  }
  void TearDown() override { SetStepSeedHook({}); }

  template <class T>
  void Set(const char* name, const T& value) {
    ASSERT_TRUE(group->SetSetting(name, value)) << name;
  }
  void Set(const char* name, const char* value) { Set(name, std::string(value)); }
  void FractalSettings(int lmax, float minAlt, float maxAlt, bool wrap = false) {
    Set("HF.Fractal.lmax", int32_t(lmax));
    Set("HF.Fractal.MinAlt", minAlt);
    Set("HF.Fractal.MaxAlt", maxAlt);
    Set("HF.Fractal.Persistence", 0.5f);
    Set("WrapFlag", wrap);
    Set("HF.HorizScale", 10.0f);
  }
  void PerlinSettings(int nx, int ny, bool mosaic = false, int tile = 64) {
    Set("HF.nx", int32_t(nx));
    Set("HF.ny", int32_t(ny));
    Set("HF.Perlin.FeatureScale", 0.5f);
    Set("HF.Perlin.nOctaves", int32_t(5));
    Set("HF.Perlin.MeanAlt", 100.0f);
    Set("HF.Perlin.AltRange", 400.0f);
    Set("HF.Perlin.Persistence", 0.5f);
    Set("HF.MosaicFlag", mosaic);
    Set("HF.MosaicSize", int32_t(tile));
    Set("HF.HorizScale", 5.0f);
  }
  static CMapWrap* HF() {
    CMapWrap* m = nullptr;
    EXPECT_TRUE(GetMap("HF", &m));
    return m;
  }
  // A small heightfield that a refused step must keep.
  static void OldHF() {
    InitHF(*HF(), 8, 8, [](int x, int y) { return float(x + y); });
  }
};

}  // namespace vorn
