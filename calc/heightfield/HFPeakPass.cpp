/*
 * Roughens terrain with many small cones and places fractal mountains, both driven by the design
 * map. The peak pass builds its cones once as unit-height overlays in memory, then picks one by
 * radius and scales it for each stamp. The mountain pass generates a new fractal for each marked
 * pixel and hands it to calc_HF_MountainOverlay, which shapes it and adds it to the heightfield.
 * Both passes draw random numbers in a fixed order, so reordering the draws changes the terrain.
 */
#include "calc/heightfield/HFPeakPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "calc/heightfield/HFOverlay.h"
#include "calc/heightfield/HFPassFrame.h"
#include "calc/heightfield/HFPassOps.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

// Gives q + 1 radii, both ends included, so that the largest index a clamped radius can produce
// still has an entry.
std::vector<int> SPeakTable::Radii() const {
  std::vector<int> radii;
  for (int j = 0; j <= q; ++j) radii.push_back(minR + k * j);
  return radii;
}

// Example: s = 64 gives maxR 64, minR 12 and n = 53; k grows to 5, where 53 / 5 = 10, so q = 10
// and the radii are 12, 17, ..., 62. The largest radius, 64, maps to index (64 - 12) / 5 = 10, the
// last entry.
SPeakTable PeakTableFor(int s) {
  SPeakTable t;
  t.maxR = std::max(s, 4);
  t.minR = std::max(int(0.2f * float(s)), 4);
  const int n = t.maxR - t.minR + 1;
  t.k = 1;
  while (n / t.k > 10) ++t.k;
  t.q = n / t.k;
  return t;
}

bool calc_HF_PeakPass(CMapWrap* hf, CMapWrap* dm) {
  CCalcRun run("calc_HF_PeakPass", CCalcRun::kSepOld);
  WriteLogStr("Applying peak pass");
  CFeaturePass pass(run);
  if (!run.FetchGroup(nullptr) || !pass.FetchMaps(hf, dm)) return false;
  if (!pass.MakeGrid("cannot create prog map") || !pass.CheckScale() || !pass.TakeMaps()) return false;
  const int s = pass.Scale();

  // The table of straight-up peaks, read once.
  const SPeakTable table = PeakTableFor(s);
  std::vector<SOverlayPixels> peaks;
  for (int radius : table.Radii()) {
    CMapWrap peak;
    peaks.emplace_back();
    // Height 1 makes the factor later given to AddOverlayAt the peak's height in altitude units.
    if (!calc_HF_GenPeakOverlay(&peak, radius, 1.0f, 2) || !ReadOverlayPixels(peak, peaks.back()))
      return run.Fail("cannot make peak overlay");
  }
  // Grows with the horizontal scale and levels off at 100; a scale of 10 gives about 10.
  const float amplitude = 100.0f * (1.0f - std::exp(-0.0105f * hf->GetHorizScale()));

  run.OpenProgressGrid("Overlaying peaks", 1, true, true);
  run.BeginUnits(int64_t(pass.Width()) * pass.Height(), ECalcPoll::Report);
  auto peakPixel = [&](int x, int y) {
    if (!run.Unit()) return run.Fail("calculation aborted");
    const uint8_t p = pass.At(x, y).Peak;
    pass.SetCell(x, y, 70);
    run.Throttle(4);
    const float f = float(p) / 255.0f;
    // Peak 255 gives 100 cones, 128 gives 50, and 1 or 2 give none.
    const int n = int(100.0f * f);
    int sum = 0;  // V: raised and sunken peaks balance
    for (int i = 0; i < n; ++i) {
      const float u1 = RandUnit();
      const float u2 = RandUnit();
      const int hx = int((float(x) + u1) * float(s)), hy = int((float(y) + u2) * float(s));
      // Runs from 0 towards 1 over the pixel's cones: later ones are higher and, through t * t,
      // wider. The first has t = 0 and so adds nothing.
      const float t = float(i) / float(n);
      float height = (1.0f + 0.5f * RandSigned()) * t * f * amplitude;
      // While the running sum of radius times height is positive the next cone is sunk, which
      // pulls the sum back down.
      if (sum > 0) height = -height;
      const int r = std::clamp(int(float(table.minR) + (1.0f + 0.5f * RandSigned()) * t * t * float(table.k * table.q)),
                               table.minR, table.maxR);
      // Rounds down to the nearest table radius: with minR 12 and k 5, r = 20 gives index 1, the
      // cone of radius 17.
      const int index = (r - table.minR) / table.k;
      if (index < 0 || index >= int(peaks.size())) {
        run.Fail("cannot get peak from array");
        ReportErrorF(">> index = %d, list size = %d", index, int(peaks.size()));
        return false;
      }
      if (!AddOverlayAt(*hf, peaks[size_t(index)], hx, hy, height)) return run.Fail("ApplyOverlay2 failed");
      sum += int(float(r) * height);
    }
    // Peak 255 ends as cell value 30; a pixel below a tenth of full strength ends as 0.
    const int tenth = int(10.0f * f);
    pass.SetCell(x, y, uint8_t(tenth == 0 ? 0 : 20 + tenth));
    return true;
  };
  return pass.ForEachPixelByTiles(false, peakPixel);
}

bool calc_HF_MountainPass(CMapWrap* hf, CMapWrap* dm) {
  CCalcRun run("calc_HF_MountainPass", CCalcRun::kSepOld);
  WriteLogStr("Applying mountain pass");
  CFeaturePass pass(run);
  if (!run.FetchGroup(nullptr) || !pass.FetchMaps(hf, dm) || !pass.MakeGrid("cannot create byte map")) return false;
  const int count = pass.CountSpecial(DM_SPECIAL_MOUNTAIN, PendingCell, "ByteMap SetPixel error");
  if (count <= 0) return count == 0;
  if (!pass.CheckScale() || !pass.TakeMaps()) return false;
  float scale = 10.0f;
  if (!run.Group()->GetSetting("HF.HorizScale", scale)) {
    // Set again so that the fallback holds whatever the failed call left in the variable; the pass
    // goes on with it.
    scale = 10.0f;
    ReportError("calc_HF_MountainPass warning\r\n - Cannot access HFscale");
  }
  run.OpenProgressGrid("Overlaying mountains", 1, false, false);
  for (int y = 0; y < pass.Height(); ++y)
    for (int x = 0; x < pass.Width(); ++x) {
      if (run.AbortFlag()) return false;
      const DMpxl& px = pass.At(x, y);
      if (px.SpecialType != DM_SPECIAL_MOUNTAIN) continue;
      if (!pass.SetCell(x, y, 70)) return run.Fail("ByteMap SetPixel error (2)");
      const bool large = px.SpecialParam == 1;
      const float base = large ? 800.0f : 500.0f;
      // At scale 10 the bracket is about 0.0997, which gives a range near 797 for a large mountain
      // and 498 for the other kind.
      const float altRange = (1.0f - float(std::pow(std::exp(1.0), -0.105 * double(scale) / 10.0))) * 10.0f * base;
      int hx = 0, hy = 0;
      FeatureCentre(x, y, pass.Scale(), hx, hy);
      if (!calc_HF_MountainOverlay(hf, hx, hy, large ? 8 : 7, 0.45f, altRange, 3))
        return run.Fail("MountainOverlay failed");
      if (!pass.SetCell(x, y, 240)) return run.Fail("ByteMap SetPixel error (3)");
    }
  return true;
}

bool calc_HF_MountainOverlay(CMapWrap* hf, int xpos, int ypos, int powerOfTwo, float roughness, float altRange,
                             int centreMode) {
  if (!hf || !hf->IsInitAs(MAPTYPE_HF)) return false;
  CMapWrap mountain;
  if (!calc_HF_DiamondSquareR2(&mountain, powerOfTwo, roughness, altRange, centreMode, 0)) {
    ReportError("calc_HF_MountainOverlay error\n - could not generate fractal overlay");
    mountain.FreeMap(true);
    return false;
  }
  // Set before the filters and erosion, so that they work on a map with the terrain's own scale.
  mountain.SetHorizScale(hf->GetHorizScale());
  // Shaped whatever each step gives.
  calc_HF_CurvFilter(&mountain, 5, 1, 0.0f, 0, nullptr, nullptr, nullptr);
  calc_HF_PhaseFilter(&mountain, 1.0f, 0);
  calc_HF_ErodeThermal(&mountain, 10, 5, 0.1f, 1.5f, false);
  calc_HF_ErodeChannel(&mountain, 3, 1, 5, 0.05f, 0.3f, true, false);
  calc_HF_ErodeThermal(&mountain, 20, 5, 0.1f, 1.5f, false);
  // The overlay is a local map, so it can be freed here without touching a project layer.
  return calc_HF_ApplyOverlay(hf, &mountain, xpos, ypos, 1.0f, true);
}

}  // namespace vorn
