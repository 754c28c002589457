/*
 * Rewrites a heightfield's altitudes in place, each pixel from its own value and, for clamp,
 * normalised power and phase, from the range read before the walk. Scale, shift and clip hand a
 * small function to one shared frame that does the checks, busy flag, progress and error texts;
 * clamp and power go through similar steps themselves, with extra checks or the range first. Phase
 * walks the spans directly, without units or progress. Once a walk has begun the map is marked
 * modified even if it stopped early, since some runs may already be rewritten.
 */
#include "calc/heightfield/HFRange.h"

#include <cmath>
#include <cstdio>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "core/MathUtils.h"
#include "core/Report.h"
#include "core/Utils.h"

namespace vorn {

namespace {

constexpr const char* kAborted = "User aborted calculation";

// The frame's steps 1 to 6 of scale, shift and clip: log line, project,
// map, busy flag, progress window; then fn(p, n) on every run of pixels in
// tile order. readFail names a tile that could not be had.
template <class Fn>
bool PointPass(CCalcRun& run, CMapWrap* map, bool showProgress, const char* logLine, const char* title,
               const char* readFail, const char* closing, Fn fn) {
  if (showProgress) WriteLogStr(logLine);
  // The checks short-circuit in this order, so the busy flag is taken only for a map that passed
  // CheckHF.
  if (!run.FetchGroup() || !run.CheckHF(map) || !run.TakeBusy(map, "map is busy")) return false;
  if (showProgress) run.OpenProgress(title, true, true);
  run.BeginUnits(map->GetPixelCount(), showProgress ? ECalcPoll::Report : ECalcPoll::None);
  const EPoolEnd end = PoolSpans<float>(run, *map, [&](int, int, float* p, int n) { fn(p, n); });
  CCalcRun::MarkModified(map);
  bool ok = true;
  if (end == EPoolEnd::kAborted) {
    ok = run.Fail(kAborted);
  } else if (end == EPoolEnd::kFailed) {
    ok = run.Fail(readFail);
  }
  // A second, general message after the specific one; clip passes a text, scale and shift pass
  // null.
  if (!ok && closing) run.Fail(closing);
  return ok;
}

}  // namespace

bool calc_HF_ScaleMap(CMapWrap* map, float val, bool showProgress) {
  CCalcRun run("calc_HF_ScaleMap");
  return PointPass(run, map, showProgress, "Scaling heightfield range", "Scaling heightfield",
                   "GetPixel returned false", nullptr, [val](float* p, int n) {
                     // The product of two floats is exact in double, so the only rounding is the
                     // cast back to float.
                     for (int i = 0; i < n; ++i) p[i] = float(double(p[i]) * double(val));
                   });
}

bool calc_HF_ShiftMap(CMapWrap* map, float val, bool showProgress) {
  CCalcRun run("calc_HF_ShiftMap");
  return PointPass(run, map, showProgress, "Offsetting heightfield range", "Shifting heightfield",
                   "Overlay returned false", nullptr, [val](float* p, int n) {
                     for (int i = 0; i < n; ++i) p[i] += val;
                   });
}

bool calc_HF_ClipMap(CMapWrap* map, float clipAlt, float setAlt, int clipMode, bool showProgress) {
  CCalcRun run("calc_HF_ClipMap");
  return PointPass(run, map, showProgress, "Clipping heightfield range", "Clipping heightfield",
                   "GetPixel returned false", "Calculation aborted due to error", [&](float* p, int n) {
                     // With any other mode the walk still runs and the map is still marked
                     // modified, though no pixel changes.
                     if (clipMode == 0) {
                       // A pixel equal to clipAlt stays in both modes: with clipAlt 10 and setAlt
                       // 0, mode 0 turns 9.5 into 0 and keeps 10.
                       for (int i = 0; i < n; ++i) p[i] = p[i] < clipAlt ? setAlt : p[i];
                     } else if (clipMode == 1) {
                       for (int i = 0; i < n; ++i) p[i] = p[i] > clipAlt ? setAlt : p[i];
                     }
                   });
}

bool calc_HF_ClampMap(CMapWrap* map, float minAlt, float maxAlt, bool showProgress) {
  CCalcRun run("calc_HF_ClampMap");
  if (!run.FetchGroup()) return false;
  if (showProgress) WriteLogStr("Clamping heightfield range");
  if (!run.CheckHF(map)) return false;
  float mn = 0.0f, mx = 0.0f;
  // The old range must be read before the first pixel changes, because every run is mapped with
  // these same two values.
  if (!map->GetMinMaxAlt(mn, mx)) return run.Fail("cannot get original min or max alt");
  WriteLogStrF("calc_HF_ClampMap report:\r\n%f, %f -> %f, %f", double(mn), double(mx), double(minAlt), double(maxAlt));
  // Only a warning: a flat map goes on and is handled by the empty case below.
  if (mn >= mx) ReportError("calc_HF_ClampMap warning:\r\n - invalid original min/max alt");
  // Equal targets are refused, but minAlt above maxAlt passes: span is then negative and the
  // relief is turned upside down.
  if (minAlt == maxAlt) return run.Fail("invalid min/max alt set");
  if (!run.TakeBusy(map, "map is busy")) return false;
  if (showProgress) run.OpenProgress("Clamping heightfield", true, true);
  run.BeginUnits(map->GetPixelCount(), showProgress ? ECalcPoll::Report : ECalcPoll::None);
  const float span = maxAlt - minAlt, old = mx - mn;
  const bool empty = mn == mx;  // no ratio: every pixel becomes minAlt
  const EPoolEnd end = PoolSpans<float>(run, *map, [&](int, int, float* p, int n) {
    if (empty) {
      for (int i = 0; i < n; ++i) p[i] = minAlt;
    } else {
      // With an old range of 0 to 100 and targets 10 and 30, altitude 50 becomes 10 + 20 * 50 /
      // 100 = 20.
      for (int i = 0; i < n; ++i) p[i] = minAlt + span * (p[i] - mn) / old;
    }
  });
  CCalcRun::MarkModified(map);
  if (end == EPoolEnd::kAborted) return run.Fail(kAborted);
  if (end == EPoolEnd::kFailed) return run.Fail("GetPixel returned false");
  return true;
}

namespace {

// Raises the magnitude and puts the sign back afterwards, because a negative base has no real
// result for a fractional power. With norm the magnitude is divided by the map's largest one first
// and multiplied by it after, so that peak keeps its height.
bool PowerFilter(const char* name, CMapWrap* map, float power, bool norm, bool showProgress) {
  CCalcRun run(name);
  if (!run.FetchGroup() || !run.CheckHF(map, "invalid heightfield handle")) return false;
  if (map->IsEmpty()) return run.Fail("heightfield is empty");
  if (!run.TakeBusy(map, "heightfield is busy")) return false;
  float n = 1.0f;
  if (norm) {
    float mn = 0.0f, mx = 0.0f;
    if (!map->GetMinMaxAlt(mn, mx)) {
      // The busy flag is already held at this point, so this exit gives it back before reporting.
      run.ReleaseBusy(map);
      return run.Fail("GetMinAlt and GetMaxAlt returned false");
    }
    n = std::max(std::fabs(mn), std::fabs(mx));
  }
  if (showProgress) run.OpenProgress("Applying power filter", true, true);
  run.BeginUnits(map->GetPixelCount(), showProgress ? ECalcPoll::Report : ECalcPoll::None);
  const EPoolEnd end = PoolSpans<float>(run, *map, [&](int, int, float* p, int count) {
    for (int i = 0; i < count; ++i) {
      const float v = p[i], a = std::fabs(v);
      // For -50 and power 2 the plain form gives -2500; with norm and n = 200 it gives 0.25^2 *
      // 200 = 12.5, so -12.5.
      const float r = norm ? float(MathPow(double(a / n), double(power))) * n : float(MathPow(a, power));
      p[i] = v < 0 ? -r : r;
    }
  });
  run.ReleaseBusy(map);
  CCalcRun::MarkModified(map);
  // An abort and a failed tile share this one message, unlike in the passes above.
  if (end != EPoolEnd::kDone) return run.Fail("an error has occurred");
  return true;
}

}  // namespace

bool calc_HF_PowerFilter(CMapWrap* map, float power, bool showProgress) {
  return PowerFilter("calc_HF_PowerFilter", map, power, false, showProgress);
}

bool calc_HF_PowerFilterNorm(CMapWrap* map, float power, bool showProgress) {
  return PowerFilter("calc_HF_PowerFilterNorm", map, power, true, showProgress);
}

bool calc_HF_PhaseFilter(CMapWrap* map, float x, int mode) {
  CCalcRun run("calc_HF_PhaseFilter");
  if (!map || !map->IsInitAs(MAPTYPE_HF)) return run.Fail("map not initialised as heightfield");
  // An unknown mode is turned away without a message, before the range is read.
  if (mode != 0 && mode != 1) return false;
  float mn = 0.0f, mx = 0.0f;
  map->GetMinMaxAlt(mn, mx);
  const float n = std::max(std::fabs(mn), std::fabs(mx)), range = mx - mn;
  // No ratio without a divisor: the map stays as it is.
  if (mode == 0 ? n == 0.0f : range == 0.0f) return true;
  map->ForEachSpan<float>(map->GetRect(), [&](int, int, float* p, int count) {
    for (int i = 0; i < count; ++i) {
      const float v = p[i];
      if (mode == 0) {
        const float t = v / n;
        p[i] = v * (x * CosInterp(t) + (1.0f - x) * t);
      } else {
        // t is 0 at the lowest altitude and 1 at the highest, and x weighs the eased t against the
        // plain one. In a range of 100 to 300, altitude 150 has t = 0.25; with x = 0 it comes back
        // as 100 + 0.25 * 200 = 150.
        const float t = (v - mn) / range;
        p[i] = mn + (x * CosInterp(t) + (1.0f - x) * t) * range;
      }
    }
  });
  CCalcRun::MarkModified(map);
  return true;
}

}  // namespace vorn
