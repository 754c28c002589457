/*
 * Moves material downhill over a heightfield in repeated levels, a byte mask setting how many
 * levels reach each place. The overload that takes a mask does the work: level by level it walks
 * the mask's cells and lets each pixel reached shed part of its steepest drop, which follows a
 * downhill path and is laid down at its end. The other two entry points build a temporary mask,
 * one uniform and one from the design map's Erosion, and call it. Heights change in place, so a
 * pixel sees what earlier ones did and the visiting order affects the result.
 */
#include "calc/heightfield/HFThermal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "calc/heightfield/HFDesignPass.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace {

// The eight neighbours in their order; the diagonals' drops are divided
// by the square root of 2.
constexpr int kNx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kNy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr bool kDiagonal[8] = {true, false, true, false, false, true, false, true};
const float kSqrt2 = std::sqrt(2.0f);

// One pixel of one level: moves material when the steepest drop exceeds
// the threshold. Returns 1 moved, 0 nothing, -1 failed (reported).
int ErodePixel(CCalcRun& run, CFloatPoints& hf, int x, int y, int maxLength, float loss, float threshold) {
  float h = 0.0f;
  // The comma operator reports the failure first and then returns -1, which makes the caller stop
  // the whole run.
  if (!hf.Get(x, y, h)) return run.Fail("cannot get heightfield pixel"), -1;
  int win = -1;
  float best = 0.0f;
  for (int i = 0; i < 8; ++i) {
    float v = 0.0f;
    // A neighbour that cannot be read is left out of the search; only the centre pixel is
    // required.
    if (!hf.Get(x + kNx[i], y + kNy[i], v)) continue;
    float d = h - v;
    // A diagonal neighbour is farther away, so its drop is made comparable with a straight one: 6
    // becomes about 4.24.
    if (kDiagonal[i]) d /= kSqrt2;
    if (d > 0.0f && (win < 0 || d > best)) win = i, best = d;
  }
  if (win < 0) return 0;
  const float t = std::max(0.0f, best - threshold);
  // Half the excess over the threshold, scaled by loss: a drop of 6 with threshold 2 and loss 0.5
  // moves 4 * 0.5 * 0.5 = 1.
  const float amount = t * 0.5f * loss;
  if (amount == 0.0f) return 0;
  // The amount leaves the pixel before the path is followed and is added back at the path's end,
  // so the total stays the same apart from rounding.
  if (!hf.Add(x, y, -amount)) return run.Fail("cannot overlay heightfield pixel"), -1;
  // The path from the winning neighbour: never straight on, never back.
  int px = x, py = y, cx = x + kNx[win], cy = y + kNy[win], dir = win;
  // With maxLength 0 the loop is skipped and the material stays on the winning neighbour.
  for (int step = 0; step < maxLength; ++step) {
    float c = 0.0f;
    if (!hf.Get(cx, cy, c)) return run.Fail("cannot get heightfield pixel (3)"), -1;
    int next = -1;
    float lowest = 0.0f;
    for (int i = 0; i < 8; ++i) {
      const int nx = cx + kNx[i], ny = cy + kNy[i];
      if (i == dir || (nx == px && ny == py)) continue;
      float v = 0.0f;
      if (!hf.Get(nx, ny, v)) continue;
      float d = v - c;
      if (kDiagonal[i]) d /= kSqrt2;
      // Downhill is negative here, the reverse of the first search, so the smallest value wins; on
      // a tie the earlier neighbour is kept.
      if (d < 0.0f && (next < 0 || d < lowest)) next = i, lowest = d;
    }
    if (next < 0) break;  // it stays: every further step would find the same
    px = cx, py = cy;
    cx += kNx[next], cy += kNy[next];
    dir = next;
  }
  if (!hf.Add(cx, cy, amount)) return run.Fail("cannot overlay heightfield pixel (2)"), -1;
  return 1;
}

}  // namespace

bool calc_HF_ErodeThermal(CMapWrap* hf, CMapWrap* mask, int maxLength, float lossFraction, float gradThreshold,
                          bool showProgress) {
  // Two frames for two message layouts: this one words the argument checks, the other everything
  // from the busy flag on.
  CCalcRun early("calc_HF_ErodeThermal", " error\n - ");
  CCalcRun run("calc_HF_ErodeThermal", CCalcRun::kSepOld);
  if (!run.FetchGroup(nullptr)) return early.Fail("cannot get map group");
  if (!hf) return early.Fail("NULL pointer to heightfield");
  // Altitudes are read as floats and the mask as bytes: other types are
  // refused as not initialised.
  if (!hf->IsInitAs(MAPTYPE_HF)) return early.Fail("heightfield argument isn't initialised");
  if (!mask) return early.Fail("NULL pointer to mask map");
  if (!mask->IsInitAs(MAPTYPE_BYTE)) return early.Fail("mask map argument isn't initialised");
  if (!run.TakeBusy(hf, "Heightfield is busy")) return false;
  // Heightfield pixels along one side of a mask pixel, fraction dropped; this is the cell size of
  // the whole walk.
  const int e = int(mask->GetHorizScale());
  if (e < 1) return run.Fail("mask map's horizontal scale is below 1 pixel");
  CByteGrid levels;
  if (!levels.Load(*mask)) return run.Fail("cannot get erosion value");
  const int top = levels.Max();
  if (top == 0) return true;
  const int w = hf->GetWidth(), h = hf->GetHeight();
  const int cellsX = CeilDiv(w, e), cellsY = CeilDiv(h, e);
  // Halves the progress grid until it has at most 65536 cells: 1000 x 500 goes to 500 x 250 and
  // then 250 x 125, with g = 4. A very long, thin grid can reach 0 on its short side, hence the
  // max with 1 below.
  int gx = cellsX, gy = cellsY, g = 1;
  while (int64_t(gx) * gy > 65536) gx /= 2, gy /= 2, g *= 2;
  CMapWrap* grid = nullptr;
  if (showProgress) {
    if (!(grid = run.ProgressGrid(std::max(gx, 1), std::max(gy, 1), MAPTYPE_BYTE, hf->GetWrapFlag())))
      return run.Fail("cannot create progress map");
    run.OpenProgressGrid("Thermal erosion", 1, true, false);
  }
  run.BeginUnits(int64_t(top) * cellsX * cellsY, showProgress ? ECalcPoll::Report : ECalcPoll::Abort);
  // The number of cells that make up about 4096 pixels: 4 for e = 32, and 1 from e = 64 up.
  const int k = std::max(1, 4096 / (e * e));
  // Turns the gradient into an altitude drop per pixel step: a horizontal scale of 2 and a
  // gradient of 0.5 give 1.
  const float threshold = hf->GetHorizScale() * gradThreshold;
  const STileGrid tiles = TileGridOf(*hf);
  CFloatPoints pts(*hf, run.BusyOf(hf), true);
  // A grid write outside the halved grid is skipped.
  auto show = [&](int cx, int cy, int value, const char* failure) {
    // Only every g-th cell is drawn. Halving truncates, so 9 cells at g = 2 give 4 columns and
    // cell 8 would fall on column 4, outside the grid.
    if (!grid || cx % g || cy % g || cx / g >= grid->GetWidth() || cy / g >= grid->GetHeight()) return true;
    const uint8_t v = uint8_t(value);
    return grid->SetPixel(cx / g, cy / g, &v) || run.Fail(failure);
  };
  bool stopped = false;
  for (int m = 0; m < top && !stopped; ++m) {
    if (showProgress) run.SetTitle(StrFormat("Thermal erosion (level %d of %d)", m + 1, top));
    int64_t movedInLevel = 0;
    ForEachCellInTiles(tiles, e, cellsX, cellsY, run.TakeTileOrder(), [&](int cx, int cy) {
      // Setting stopped and returning false together end the cell walk and, through the loop
      // condition, the levels.
      if (!run.Unit()) return !(stopped = true);
      run.Throttle(k);
      if (!show(cx, cy, 70, "cannot set progress map pixel")) return !(stopped = true);
      int64_t moved = 0;
      const int x0 = cx * e, y0 = cy * e, x1 = std::min(x0 + e, w), y1 = std::min(y0 + e, h);
      // Cells on the right and bottom edges may overhang the map, hence the clipped ends. The test
      // of stopped is needed because the inner break leaves only the row.
      for (int y = y0; y < y1 && !stopped; ++y)
        for (int x = x0; x < x1; ++x) {
          float level = 0.0f;
          if (!levels.LinInterp(double(x) / e, double(y) / e, &level)) {
            run.Fail("cannot get erosion value");
            stopped = true;
            break;
          }
          // A pixel takes part in level m while its interpolated mask value is at least m: 2.5
          // takes part in levels 0, 1 and 2 but not 3.
          if (level < float(m)) continue;
          const int r = ErodePixel(run, pts, x, y, maxLength, lossFraction, threshold);
          if (r < 0) {
            stopped = true;
            break;
          }
          moved += r;
        }
      movedInLevel += moved;
      // Tenths of the cell's pixels that moved material: 512 of 1024 give 5 and shade 135, while
      // less than a tenth gives 0.
      const int64_t shade = moved * 10 / (int64_t(e) * e);
      if (!show(cx, cy, shade == 0 ? 0 : int((shade + 130) % 256), "cannot set progress map pixel (2)")) stopped = true;
      return !stopped;
    });
    // Nothing changed, and a later level reaches only pixels this one already reached, so it would
    // move nothing either.
    if (movedInLevel == 0) break;
  }
  run.ReleaseBusy(hf);
  if (stopped) return run.Fail("calculation terminated following errors");
  CCalcRun::MarkModified(hf);
  return true;
}

namespace {

// A level mask of w x h pixels of `scale` heightfield pixels; value(i) the
// mask value of pixel index i.
template <class Fill>
bool RunWithMask(CCalcRun& run, CMapWrap* hf, int w, int h, float scale, bool wrap, Fill fill, int maxLength,
                 float loss, float threshold, bool showProgress) {
  // The mask lives only for this call, and its scale becomes the cell size e in the erosion.
  CMapWrap mask;
  if (!mask.InitMap(w, h, MAPTYPE_BYTE, scale, wrap)) return run.Fail("cannot initialise mask map");
  fill(mask);
  return calc_HF_ErodeThermal(hf, &mask, maxLength, loss, threshold, showProgress);
}

}  // namespace

bool calc_HF_ErodeThermal(CMapWrap* hf, int maxCycles, int maxLength, float lossFraction, float gradThreshold,
                          bool showProgress) {
  CCalcRun run("calc_HF_ErodeThermal", CCalcRun::kSepOld);
  if (!hf) return run.Fail("heightfield handle is NULL");
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised");
  // Only the low byte counts: 300 gives 44 cycles, and 256 gives 0, which leaves the heightfield
  // unchanged.
  const uint8_t cycles = uint8_t(maxCycles & 0xFF);
  // Rounding up lets the mask cover the edges: a width of 1000 needs 32 mask pixels of 32. As the
  // mask is uniform, every pixel takes part in each level, so levels equal cycles unless one moves
  // nothing.
  return RunWithMask(
      run, hf, CeilDiv(hf->GetWidth(), 32), CeilDiv(hf->GetHeight(), 32), 32.0f, hf->GetWrapFlag(),
      [cycles](CMapWrap& mask) {
        mask.ForEachSpan<uint8_t>(mask.GetRect(), [cycles](int, int, uint8_t* p, int n) { std::memset(p, cycles, n); });
      },
      maxLength, lossFraction, gradThreshold, showProgress);
}

bool calc_HF_ThermalPass(CMapWrap* hf, CMapWrap* dm, int levelMultiplier, int levelOffset, int maxLength,
                         float lossFraction, float gradThreshold) {
  WriteLogStr("Applying erosion pass (thermal erosion)");
  CCalcRun run("calc_HF_ThermalPass", CCalcRun::kSepOld);
  const int s = DesignPassScale(run, hf, dm);
  if (s < 1) return false;
  return RunWithMask(
      run, hf, dm->GetWidth(), dm->GetHeight(), float(s), dm->GetWrapFlag(),
      [&](CMapWrap& mask) {
        mask.ForEachSpanFrom<const DMpxl, uint8_t>(
            *dm, dm->GetRect(), 0, 0, [&](int, int, const DMpxl* src, uint8_t* d, int n) {
              for (int i = 0; i < n; ++i) {
                // Erosion 40 with offset 10 and multiplier 2 gives 60 levels; results of 0 or less
                // become 0, and above 255 only the low byte is kept.
                const int v = (int(src[i].Erosion) - levelOffset) * levelMultiplier;
                d[i] = v > 0 ? uint8_t(v & 0xFF) : 0;
              }
            });
      },
      maxLength, lossFraction, gradThreshold, true);
}

}  // namespace vorn
