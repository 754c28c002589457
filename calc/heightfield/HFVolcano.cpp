/*
 * Builds a volcano from overlays and merges it into a heightfield, either at one place or for each
 * pending volcano pixel of the design map. The cone is gathered in a working map K from pieces
 * made one at a time in P, then skirted, roughened, eroded and blended in from the lowest ground
 * nearby. K is then made anew for the crater, which is applied on top, so the cone has to be in
 * the terrain first. The pass fetches and takes the maps, and the overlay relies on its caller for
 * that.
 */
#include "calc/heightfield/HFVolcano.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "calc/CalcFrame.h"
#include "calc/heightfield/HFOverlay.h"
#include "calc/heightfield/HFPassFrame.h"
#include "calc/heightfield/HFPassOps.h"
#include "calc/heightfield/HFPlace.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

// The five cones on the base cone: their share of the slope (B - R) and of
// the rim height.
struct SConeRow {
  float slope, share;
};
constexpr SConeRow kCones[5] = {{0.85f, 0.25f}, {0.7f, 0.15f}, {0.55f, 0.15f}, {0.4f, 0.1f}, {0.3f, 0.1f}};
// Together with the five shares above this makes 1.0, which is why the stack reaches rimHeight at
// the rim; a change to one share has to be balanced by another.
constexpr float kBaseShare = 0.25f;

// The two volcanoes of the pass by overlay index.
struct SVolcanoKind {
  int baseRadius, rimRadius;
  float rimHeight;
  int coreRadius;
  float coreDepth;
};
constexpr SVolcanoKind kNormal{60, 8, 300.0f, 4, -75.0f};
constexpr SVolcanoKind kLarge{120, 12, 400.0f, 6, -150.0f};

// The skirt of the cone below its foot falls away steeply; kept finite.
float Skirt(float v) { return v > 0.0f ? v : std::max(-1e30f, float(double(v) - std::exp(-double(v) / 5.0) + 1.0)); }

}  // namespace

SVolcanoShape VolcanoShapeFor(int baseRadius, int rimRadius, float rimHeight, int coreRadius, float coreDepth) {
  SVolcanoShape s;
  // A straight cone of radius r has fallen to 1 - R / r of its centre height at the rim, so
  // dividing by that gives the centre height needed. For r = 60, R = 8 and a rim height of 300 the
  // base cone gets 75 / 0.8667, about 86.5.
  auto atRim = [&](int r) { return 1.0f / (1.0f - float(rimRadius) / float(r)); };
  s.coneRadius[0] = baseRadius;
  s.coneHeight[0] = kBaseShare * rimHeight * atRim(baseRadius);
  const int slope = baseRadius - rimRadius;
  for (int i = 0; i < 5; ++i) {
    // Truncated: radii 60 and 8 give a slope of 52 and further cones of radius 52, 44, 36, 28 and
    // 23.
    s.coneRadius[i + 1] = int(kCones[i].slope * float(slope) + float(rimRadius));
    s.coneHeight[i + 1] = kCones[i].share * rimHeight * atRim(s.coneRadius[i + 1]);
  }
  for (float h : s.coneHeight) s.stackTop += h;
  // The centre height of a cone of radius R that reaches coreDepth at the core's edge. R = 8, C =
  // 4 and depth -75 give -150, which has halved to -75 at distance 4.
  s.wall = float(rimRadius) * coreDepth / float(rimRadius - coreRadius);
  return s;
}

bool calc_HF_VolcanoOverlay(CMapWrap* hf, int xpos, int ypos, int baseRadius, int rimRadius, float rimHeight,
                            int coreRadius, float coreDepth) {
  CCalcRun run("calc_HF_VolcanoOverlay");
  if (!hf) return run.Fail("handle to heightfield is NULL");
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield isn't initialised");
  const int B = baseRadius, R = rimRadius, C = coreRadius;
  if (B <= R || R <= C)
    return run.FailF("the radii must satisfy BaseRadius > RimRadius > CoreRadius (%d, %d, %d given)", B, R, C);
  if (B > 1 << 20) return run.FailF("BaseRadius %d is too large", B);
  // The sixth cone has the smallest share, so testing it covers the others. Radii 11 and 8
  // truncate 8.9 to 8, which would make atRim divide by zero.
  const SVolcanoShape shape = VolcanoShapeFor(B, R, rimHeight, C, coreDepth);
  // A cone at the rim itself would stand infinitely high.
  if (shape.coneRadius[5] <= R) return run.Fail("BaseRadius is too close to RimRadius");

  // The foot: the lowest ground within B of the centre.
  float foot = 0.0f;
  // Tells "nothing found" from a real height of 0; without any pixel in reach the foot stays 0.
  bool hasFoot = false;
  ForEachPlaced<const float>(*hf, int64_t(xpos) - B, int64_t(ypos) - B, 2 * B + 1, 2 * B + 1, false,
                             [&](int i, int j, const float* p, int n) {
                               const int64_t dy = j - B;
                               for (int t = 0; t < n; ++t) {
                                 const int64_t dx = i + t - B;
                                 if (dx * dx + dy * dy >= int64_t(B) * B) continue;
                                 if (!hasFoot || p[t] < foot) foot = p[t];
                                 hasFoot = true;
                               }
                             });

  // The cone stack in K, the pieces in P.
  CMapWrap K, P;
  if (!calc_HF_GenPeakOverlay2(&K, B, shape.coneHeight[0], 1.5f)) return false;
  for (int i = 1; i < 6; ++i)
    if (!calc_HF_GenPeakOverlay(&P, shape.coneRadius[i], shape.coneHeight[i], 0) ||
        !calc_HF_CombineMaps(&K, &P, 0, 0, 0))
      return false;
  float centre = foot;
  hf->GetPixel(xpos, ypos, &centre);
  if (!calc_HF_GenPeakOverlay(&P, B, centre - foot, 1) || !calc_HF_CombineMaps(&K, &P, 0, 0, 0)) return false;
  // Heights above 0 stay. Below, the skirt joins on at 0 without a step and then plunges: -10
  // becomes about -16.4 and -50 about -22075, so the ground wins there in the soft maximum.
  K.ForEachSpan<float>(K.GetRect(), [](int, int, float* p, int n) {
    for (int t = 0; t < n; ++t) p[t] = Skirt(p[t]);
  });
  // The exponent of the smallest power of two that covers K's width: a width of 121 gives 7, for
  // 128.
  int p2 = 0;
  while ((1 << p2) < K.GetWidth()) ++p2;
  P.FreeMap(false);
  if (!calc_HF_DiamondSquare(&P, p2, 0.65f, 150.0f, true, false) || !calc_HF_ShiftMap(&P, -50.0f, false) ||
      !calc_HF_CombineMaps(&K, &P, 0, 0, 0))
    return false;
  calc_HF_ErodeChannel(&K, 5, 1, 10, 0.05f, 0.3f, true, false);
  calc_HF_ApplyOverlaySoftMax(hf, &K, xpos, ypos, foot, 100.0f);

  // The crater, slightly off centre: the stack's top levelled to H inside
  // the rim, the wall down to D at C, and a flat floor inside C.
  const float r1 = RandSigned();
  // A statement of its own for each draw fixes their order, so x takes the first and y the second.
  const float r2 = RandSigned();
  const int ox = int(float(R) * r1 / 3.0f), oy = int(float(R) * r2 / 3.0f);
  if (K.IsInit()) K.FreeMap(false);
  // 4R a side with the centre at 2R, which leaves a margin of R around the rim.
  if (!K.InitMap(4 * R, 4 * R, MAPTYPE_HF, 1.0f, false)) return false;
  // Three cones added up. The first takes the stack's peak down to rimHeight and is 0 at the rim;
  // the second is the wall; the third cancels the wall's slope inside C. For the normal kind at
  // distance 2 that is -150 * 0.75 + 75 * 0.5 = -75, the same as at the centre.
  const struct {
    int radius;
    float height;
  } crater[3] = {{R, rimHeight - shape.stackTop}, {R, shape.wall}, {C, coreDepth - shape.wall}};
  for (const auto& cone : crater)
    if (!calc_HF_GenPeakOverlay(&P, cone.radius, cone.height, 0) ||
        !calc_HF_ApplyOverlay(&K, &P, 2 * R, 2 * R, 1.0f, true))
      return false;
  calc_HF_ErodeChannel(&K, 5, 1, 5, 0.05f, 0.3f, true, false);
  calc_HF_ApplyOverlay(hf, &K, xpos + ox, ypos + oy, 1.0f, true);
  return true;
}

bool calc_HF_VolcanoPass(CMapWrap* hf, CMapWrap* dm) {
  CCalcRun run("calc_HF_VolcanoPass", CCalcRun::kSepOld);
  WriteLogStr("Applying volcano pass");
  CFeaturePass pass(run);
  if (!run.FetchGroup(nullptr) || !pass.FetchMaps(hf, dm) || !pass.MakeGrid("cannot create prog map")) return false;
  const int count = pass.CountSpecial(DM_SPECIAL_VOLCANO, PendingCell);
  // A negative count is a failure, zero a success with nothing to do; both end before the maps are
  // taken.
  if (count <= 0) return count == 0;
  if (!pass.CheckScale() || !pass.TakeMaps()) return false;
  run.OpenProgressGrid("Making volcanos", 1, false, false);
  return pass.ForEachFeature(DM_SPECIAL_VOLCANO, [&](int x, int y, const DMpxl& px) {
    int hx = 0, hy = 0;
    FeatureCentre(x, y, pass.Scale(), hx, hy);
    // Parameter 1 chooses the large kind, any other value the normal one.
    const SVolcanoKind& v = px.SpecialParam == 1 ? kLarge : kNormal;
    calc_HF_VolcanoOverlay(hf, hx, hy, v.baseRadius, v.rimRadius, v.rimHeight, v.coreRadius, v.coreDepth);
  });
}

}  // namespace vorn
