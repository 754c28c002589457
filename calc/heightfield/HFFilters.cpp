/*
 * Smooths heightfields in place and writes slope maps. Both read a pixel with its four direct
 * neighbours, where a failed neighbour read means that there is none. The two whole-map filters
 * cut the map into cells, load each enabled cell into a window, run checkerboard passes there and
 * store the window if a pixel was smoothed. The disc filter applies the same step straight to the
 * map's points. The slope calculation reads blocks through a window and writes to a second map.
 * The whole-map filters release the busy flag and mark the map modified even when a run is stopped
 * midway.
 */
#include "calc/heightfield/HFFilters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/session/Session.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr int kDefaultCell = 32;

// ---- The smoothing step, on a cell window or on the map itself ----

enum class EStep { Skipped, Smoothed, ReadFailed, WriteFailed };

// The measures along x and y of pixel (x, y) with its four neighbours: the
// curvature (h(x+1) - 2h(x) + h(x-1)) / scale where both neighbours exist,
// or the slope, the mean of the one-sided differences over the neighbours
// that exist / scale; 0 where there is none.
template <bool kCurv>
float Measure(float h, bool hasLo, float lo, bool hasHi, float hi, float scale) {
  if constexpr (kCurv) {
    // At the border of a map that does not wrap, the axis with the missing neighbour measures 0. A
    // corner therefore measures 0 on both axes and is left alone by the curvature filters whenever
    // the threshold is positive.
    return hasLo && hasHi ? ((hi - h) - (h - lo)) / scale : 0.0f;
  } else {
    // With both neighbours the centre height cancels out: lo = 6, h = 10, hi = 12 and scale 2 give
    // (4 + 2) / (2 * 2) = 1.5. At a border the single difference is divided by the scale alone.
    float s = 0.0f;
    int n = 0;
    if (hasLo) s += h - lo, ++n;
    if (hasHi) s += hi - h, ++n;
    return n ? s / (scale * float(n)) : 0.0f;
  }
}

// A is a loaded cell window, with coordinates counted from the cell's corner, or the map's own
// points, with map coordinates. Get must return false for a neighbour that does not exist; only a
// failed read of the centre counts as an error.
template <bool kCurv, class A>
EStep SmoothStep(A& a, int x, int y, float threshold, float scale) {
  float h = 0, l = 0, r = 0, u = 0, d = 0;
  if (!a.Get(x, y, h)) return EStep::ReadFailed;
  const bool hl = a.Get(x - 1, y, l), hr = a.Get(x + 1, y, r), hu = a.Get(x, y - 1, u), hd = a.Get(x, y + 1, d);
  if (threshold > 0.0f) {
    const float mx = Measure<kCurv>(h, hl, l, hr, r, scale), my = Measure<kCurv>(h, hu, u, hd, d, scale);
    // The steeper axis decides, whatever its sign. A measure equal to the threshold is not enough.
    if (!(std::max(std::fabs(mx), std::fabs(my)) > threshold)) return EStep::Skipped;
  }
  float sum = 0.0f;
  int n = 0;
  if (hl) sum += l, ++n;
  if (hr) sum += r, ++n;
  if (hu) sum += u, ++n;
  if (hd) sum += d, ++n;
  // The centre weighs as much as each neighbour: 10 among four zeros becomes 2, and a corner of 2
  // with neighbours 4 and 6 becomes 4. A pixel without neighbours is written back unchanged and
  // still counts as smoothed.
  const float v = n ? (h + sum) / float(n + 1) : h;
  return a.Set(x, y, v) ? EStep::Smoothed : EStep::WriteFailed;
}

// Passes over one cell loaded in a window; y0 the cell's first map row.
// Returns the pixels smoothed; failed set on a read or write failure.
template <bool kCurv>
int64_t SmoothCell(CCellWindow& win, int y0, int passes, float threshold, float scale) {
  int64_t smoothed = 0;
  for (int p = 0; p < passes; ++p) {
    const int64_t before = smoothed;
    // Neighbours inside the cell have the opposite parity of x + y, so a pass never reads a value
    // that it has written itself. Adding y0 ties the start to the map row: for y0 = 32, j = 1 the
    // row starts at i = 1 in pass 0 and at i = 0 in pass 1.
    for (int j = 0; j < win.Height(); ++j)
      for (int i = (y0 + j + p) & 1; i < win.Width(); i += 2)
        if (SmoothStep<kCurv>(win, i, j, threshold, scale) != EStep::Skipped) ++smoothed;
    // One pass covers one half of the checkerboard, so the cell ends as soon as either half has
    // nothing to smooth.
    if (smoothed == before) break;
  }
  return smoothed;
}

// The cell grid of a heightfield: from the mask (checked in the function's
// own words) or cells of 32.
struct SCells {
  int size = kDefaultCell;
  int nx = 0, ny = 0;
};
// Fills c and returns true, or reports and returns false. Both filters call it before they take
// the busy flag, so a bad mask leaves the heightfield untouched.
bool CellsOf(CCalcRun& run, const char* sizePrefix, CMapWrap& map, CMapWrap* mask, SCells& c) {
  if (mask) {
    if (!mask->IsInit()) return run.Fail("MaskMap isn't initialised");
    if (mask->GetPixelSize() != 1) return run.Fail("MaskMap has incorrect pixel size");
    // The scale is cut to a whole number of pixels. The test below also keeps a zero from becoming
    // the divisor of the cell counts.
    c.size = int(mask->GetHorizScale());
    if (c.size < 1) return run.Fail("MaskMap's horizontal scale is below 1 pixel");
  }
  // Rounded up so that a partial cell at the right or lower edge is counted: a map 1000 wide with
  // cells of 64 has 16 columns, and the mask must be 16 wide too.
  c.nx = CeilDiv(map.GetWidth(), c.size);
  c.ny = CeilDiv(map.GetHeight(), c.size);
  if (mask && (mask->GetWidth() != c.nx || mask->GetHeight() != c.ny)) {
    ReportErrorF("%s error\r\n - result map is incorrect size\r\n>> %d x %d instead of %d x %d", sizePrefix,
                 mask->GetWidth(), mask->GetHeight(), c.nx, c.ny);
    return false;
  }
  return true;
}

// The division is an integer one: cells of 32 give 6 * 4 = 24, cells of 64 give 6, and larger ones
// give 0.
int ThrottleConstant(int cell) { return 6 * (4096 / (cell * cell)); }

SPixelRect CellRect(CMapWrap& map, int size, int cx, int cy) {
  const int x = cx * size, y = cy * size;
  // Cells at the far edges are cut to what the map has left: at width 100 and size 32, cell 3
  // starts at x = 96 and is 4 wide.
  return {x, y, std::min(size, map.GetWidth() - x), std::min(size, map.GetHeight() - y)};
}

// Whether the mask enables the cell; a mask that cannot be read stops the run.
bool CellEnabled(CCalcRun& run, CMapWrap* mask, int cx, int cy, bool& stopped) {
  if (!mask) return true;
  uint8_t v = 0;
  // The mask has one pixel per cell, so it is read at cell coordinates. A failed read also returns
  // false, and only stopped tells it from a disabled cell.
  if (mask->GetPixel(cx, cy, &v)) return v != 0;
  run.FailF("GetPixel returned false for MaskMap\r\n>> pixel %d, %d of %d x %d", cx, cy, mask->GetWidth(),
            mask->GetHeight());
  stopped = true;
  return false;
}

// Loads, smooths and stores one cell; false (reported) on a failure.
template <bool kCurv>
bool FilterCell(CCalcRun& run, CMapWrap& map, const SPixelRect& rect, int passes, float threshold, float scale,
                int64_t& smoothed) {
  CCellWindow win;
  if (!win.Load(map, rect)) return run.Fail("GetPixel returned false in main loop");
  smoothed = SmoothCell<kCurv>(win, rect.y, passes, threshold, scale);
  // A cell in which nothing was smoothed is not written back, which spares the map a needless
  // store.
  if (smoothed > 0 && !win.Store(map)) return run.Fail("SetPixel returned false in main loop");
  return true;
}

}  // namespace

bool calc_HF_GradFilter(CMapWrap* map, int nLevels, float threshold, bool showProgress, CMapWrap* mask) {
  CCalcRun run("calc_HF_GradFilter");
  if (showProgress) WriteLogStr("Filtering heightfield (diff)");
  if (!run.FetchGroup() || !run.CheckHF(map, "map not initialised as heightfield")) return false;
  SCells cells;
  if (!CellsOf(run, "HF_GradFilter", *map, mask, cells)) return false;
  if (!run.TakeBusy(map, "Cannot get HF control")) return false;
  if (showProgress) run.OpenProgress("Filtering map (diff)", true, false);
  // One unit per cell, whether the mask enables it or not. Without progress the run still polls
  // for an abort.
  run.BeginUnits(int64_t(cells.nx) * cells.ny, showProgress ? ECalcPoll::Report : ECalcPoll::Abort);
  const float scale = map->GetHorizScale();
  const int k = ThrottleConstant(cells.size);
  bool stopped = false;
  ForEachCellInTiles(TileGridOf(*map), cells.size, cells.nx, cells.ny, false, [&](int cx, int cy) {
    const bool enabled = CellEnabled(run, mask, cx, cy, stopped);
    // Counted for disabled cells too, so that the total is reached. An abort seen here does not
    // drop the cell at hand: if enabled it is still filtered and stored, and the walk ends after
    // it.
    if (!run.Unit()) {
      run.Fail("User has aborted calculation");
      stopped = true;
    }
    if (enabled) {
      run.Throttle(k);
      int64_t smoothed = 0;
      if (!FilterCell<false>(run, *map, CellRect(*map, cells.size, cx, cy), nLevels, threshold, scale, smoothed))
        stopped = true;
    }
    return !stopped;
  });
  // Reached after a failure or an abort as well. The filter works in place, so cells stored before
  // the stop stay changed and the map has to be marked modified either way.
  run.ReleaseBusy(map);
  CCalcRun::MarkModified(map);
  if (stopped) return run.Fail("Calculation prematurely terminated");
  return true;
}

bool calc_HF_CurvFilter(CMapWrap* map, int nLevels, int nLevelsPerBlock, float threshold, int showProgress,
                        CMapWrap* mask, CMapWrap* progGrid, uint8_t* dir) {
  CCalcRun run("calc_HF_CurvFilter");
  const bool window = showProgress == 1, grid = showProgress != 0;
  if (window) WriteLogStr("Filtering heightfield (diff2)");
  if (!run.FetchGroup() || !run.CheckHF(map, "map not initialised as heightfield")) return false;
  SCells cells;
  if (!CellsOf(run, "HF_CurvFilter", *map, mask, cells)) return false;
  // A grid from the caller is kept if it is initialised. The project's grid, with one pixel per
  // cell, is made only in window mode; the other non-zero modes need a usable grid from the
  // caller.
  if (window && (!progGrid || !progGrid->IsInit())) {
    progGrid = run.ProgressGrid(cells.nx, cells.ny, MAPTYPE_BYTE, map->GetWrapFlag());
    if (!progGrid) return run.Fail("cannot initialise prog map");
  }
  int j = 1;
  if (grid) {
    if (!progGrid) return run.Fail("invalid prog map handle");
    if (!progGrid->IsInit()) return run.Fail("prog map failed to initialise");
    // Cells per grid pixel, taken from the widths and used for both axes. With 512 cell columns
    // and a grid 128 wide j is 4, so cell (8, 12) shows at pixel (2, 3) and cell (9, 12) is not
    // shown.
    j = std::max(1, cells.nx / progGrid->GetWidth());
  }
  if (!run.TakeBusy(map, "Cannot get HF control")) return false;
  if (window) run.OpenProgressGrid("Filtering map", 1, true, true);
  // Every level visits all cells again, hence the product. A negative nLevels runs no level and
  // must not make the total negative.
  run.BeginUnits(int64_t(cells.nx) * cells.ny * std::max(0, nLevels), window ? ECalcPoll::Report : ECalcPoll::Abort);
  // Without a caller's byte the first level runs forward and the next ones alternate. A caller
  // that keeps its byte carries the alternation over from one call to the next.
  uint8_t ownDir = 0;
  if (!dir) dir = &ownDir;
  auto showCell = [&](int cx, int cy, uint8_t value) {
    if (!grid || cx % j || cy % j) return;
    const int gx = cx / j, gy = cy / j;
    if (gx < progGrid->GetWidth() && gy < progGrid->GetHeight()) progGrid->SetPixel(gx, gy, &value);
  };
  const float scale = map->GetHorizScale();
  const int k = ThrottleConstant(cells.size);
  // The pixels smoothed if no pass skips any: each pass covers half a cell, so size 32 with 8
  // passes gives 4096. At least 1, because it is a divisor below.
  const int64_t full = std::max<int64_t>(1, int64_t(cells.size) * cells.size * nLevelsPerBlock / 2);
  const STileGrid tiles = TileGridOf(*map);
  bool stopped = false;
  for (int level = 0; level < nLevels && !stopped; ++level) {
    const bool backward = *dir != 0;
    *dir = backward ? 0 : 1;
    // A visit writes only its own cell, so repeated levels are what carries smoothing across cell
    // borders.
    ForEachCellInTiles(tiles, cells.size, cells.nx, cells.ny, backward, [&](int cx, int cy) {
      const bool enabled = CellEnabled(run, mask, cx, cy, stopped);
      if (!run.Unit()) {
        run.Fail("User has aborted calculation");
        stopped = true;
      }
      if (!enabled) {
        showCell(cx, cy, 0);
        return !stopped;
      }
      run.Throttle(k);
      showCell(cx, cy, 10);
      int64_t smoothed = 0;
      if (!FilterCell<true>(run, *map, CellRect(*map, cells.size, cx, cy), nLevelsPerBlock, threshold, scale, smoothed))
        stopped = true;
      // Replaces the 10 shown while the cell was being worked on. 92 means that nothing was
      // smoothed; otherwise the value grows from 95 with the share of full: 2048 of 4096 gives 95
      // + 10240 / 4096 = 97, and all of them give 100.
      showCell(cx, cy, smoothed == 0 ? 92 : uint8_t(std::min<int64_t>(255, 95 + 5 * smoothed / full)));
      return !stopped;
    });
  }
  run.ReleaseBusy(map);
  CCalcRun::MarkModified(map);
  if (stopped) return run.Fail("Calculation prematurely terminated");
  return true;
}

bool calc_HF_CurvFilterAreaRad(CMapWrap* map, int xpos, int ypos, int rad, int nLevels, float threshold,
                               uint32_t flags) {
  CCalcRun run("calc_HF_CurvFilterAreaRad");
  if (!run.CheckHF(map, "map not initialised as heightfield")) return false;
  CFloatPoints pts(*map, nullptr, true);
  const bool wrap = map->GetWrapFlag();
  const int w = map->GetWidth(), h = map->GetHeight();
  const float scale = map->GetHorizScale();
  const int64_t rad2 = int64_t(rad) * rad;
  bool stopped = false;
  for (int p = 0; p < nLevels && !stopped; ++p) {
    int y1 = ypos - rad, y2 = ypos + rad;
    // On a wrapping map the disc may run past the edges, so y and x can be negative or beyond the
    // size here and are passed on as they are.
    if (!wrap) y1 = std::max(y1, 0), y2 = std::min(y2, h - 1);
    for (int y = y1; y <= y2 && !stopped; ++y) {
      // The start shifts by 0 or 1 with row and pass. In C++ the remainder of a negative number is
      // not positive, so -3 % 2 is -1; adding 2 and reducing again turns it into 1.
      int x1 = xpos - rad + (((y + p) % 2) + 2) % 2, x2 = xpos + rad;
      if (!wrap) x1 = std::max(x1, 0), x2 = std::min(x2, w - 1);
      for (int x = x1; x <= x2; x += 2) {
        const int64_t dx = x - xpos, dy = y - ypos;
        // The rim belongs to the disc: with rad = 2 the offset (2, 0) is smoothed, while (2, 1)
        // has 5 > 4 and is not. The sums are 64-bit so that large radii do not overflow.
        if (dx * dx + dy * dy > rad2) continue;
        const EStep step = SmoothStep<true>(pts, x, y, threshold, scale);
        // A skipped pixel is no error. Unlike in the cell filters, a pass that smooths nothing
        // does not end the work, so all nLevels passes run.
        if (step == EStep::ReadFailed || step == EStep::WriteFailed) {
          run.Fail(step == EStep::ReadFailed ? "GetPixel returned false in main loop"
                                             : "SetPixel returned false in main loop");
          stopped = true;
          break;
        }
      }
    }
  }
  CCalcRun::MarkModified(map);
  if (stopped) return run.Fail("Calculation prematurely terminated");
  return true;
}

namespace {

// The output of CalcGrad: reused when it is a heightfield of the input's
// size, else made (flat, or a mosaic named "HF_Grad..." in the run's
// temporary folder).
bool PrepareGradOutput(CCalcRun& run, CMapWrap& input, CMapWrap& output) {
  // Taken before FreeMap, so that an output of the wrong type or size is made again under its old
  // name when the input is a mosaic.
  std::string name;
  if (output.IsInit()) {
    name = output.GetMapName();
    // Type, width and height decide. A reused output keeps its own scale and wrap flag, whereas a
    // new one takes them from the input.
    if (output.IsInitAs(MAPTYPE_HF) && output.GetWidth() == input.GetWidth() && output.GetHeight() == input.GetHeight())
      return true;
    output.FreeMap(false);
  }
  const int w = input.GetWidth(), h = input.GetHeight();
  const float scale = input.GetHorizScale();
  const bool wrap = input.GetWrapFlag();
  if (!input.GetMosaicFlag()) {
    if (!output.InitMap(w, h, MAPTYPE_HF, scale, wrap)) return run.Fail("cannot initialise map");
    return true;
  }
  CVar* format = GetFormatByExt("HF", MAPTYPE_HF, "hfz");
  if (!format) return run.Fail("cannot get format handle map");
  if (name.empty()) {
    // The first name no project map has; none free is refused, so that no
    // other map's master file is taken over.
    for (int i = 1; i <= 1023 && name.empty(); ++i) {
      std::string candidate = i == 1 ? "HF_Grad" : StrFormat("HF_Grad_%d", i);
      CMapWrap* taken = nullptr;
      if (!GetMap(candidate, &taken)) name = candidate;
    }
    if (name.empty()) return run.Fail("no free map name for the gradient map (HF_Grad .. HF_Grad_1023 are taken)");
  }
  CSession* session = GetSession();
  const std::string dir = session ? session->GetTempDir(true) : std::string();
  // Each mosaic gets a folder of its own, such as HF_Grad_2/HF_Grad_2.mmf below the temporary
  // folder.
  const std::string master = dir + "/" + name + "/" + name + ".mmf";
  if (!output.InitMosaic(w, h, input.GetMosaicTileSize(), MAPTYPE_HF, name.c_str(), master.c_str(), format, scale, wrap,
                         false))
    return run.Fail("cannot initialise map");
  return true;
}

}  // namespace

bool calc_HF_CalcGrad(CMapWrap* input, CMapWrap* output, uint32_t flags, bool showProgress) {
  CCalcRun run("calc_HF_CalcGrad");
  if (!run.FetchGroup() || !run.CheckHF(input, "invalid heightfield handle")) return false;
  if (input->IsEmpty()) return run.Fail("heightfield is empty");
  if (!output) return run.Fail("invalid output map handle");
  float mn = 0.0f, mx = 0.0f;
  if (!input->GetMinMaxAlt(mn, mx)) return run.Fail("cannot get alt range");
  // A completely flat heightfield is refused here. Written as a negation, the test also refuses a
  // range that is not a number.
  if (!(mx - mn > 0.0f)) return run.Fail("invalid alt range");
  if (!PrepareGradOutput(run, *input, *output)) return false;
  if (!run.TakeBusy(input, "heightfield is busy") || !run.TakeBusy(output, "gradient map is busy")) return false;
  if (showProgress) run.OpenProgress("Calculating HF gradient", true, true);
  run.BeginUnits(input->GetPixelCount(), showProgress ? ECalcPoll::Report : ECalcPoll::None);
  const float scale = input->GetHorizScale();
  const bool useX = flags & HFGRAD_X, useY = flags & HFGRAD_Y, absolute = flags & HFGRAD_ABS;
  const bool degrees = flags & HFGRAD_DEGREES;
  bool stopped = false;
  CCellWindow win;
  ForEachBlock(*input, 512, [&](const SPixelRect& block) {
    // Sets stopped and returns false in one expression, which ends the walk over the blocks.
    if (!win.Load(*input, block)) return !(stopped = true);
    const bool written = output->ForEachSpan<float>(block, [&](int x, int y, float* p, int n) {
      // Units are pixels here. The span at hand is still filled after an abort, and the return
      // below then ends the block.
      if (!run.Units(n)) stopped = true;  // an abort: no message
      const int j = y - block.y;
      for (int i = 0; i < n; ++i) {
        // Spans come in map coordinates, the window counts from the block's corner. In a block
        // that starts at x = 512, pixel 512 is wi = 0 and its left neighbour is read at -1.
        const int wi = x - block.x + i;
        float h = 0, l = 0, r = 0, u = 0, d = 0;
        win.Get(wi, j, h);
        const bool hl = win.Get(wi - 1, j, l), hr = win.Get(wi + 1, j, r);
        const bool hu = win.Get(wi, j - 1, u), hd = win.Get(wi, j + 1, d);
        float gx = 0.0f, gy = 0.0f;
        if (useX) {
          // Happens on a map one pixel wide that does not wrap. The test of stopped limits the
          // message to the first such pixel.
          if (!hl && !hr && !stopped) {
            ReportError("mxHF_xDiff error:\r\n - cannot get any neighbours");
            stopped = true;
          }
          gx = Measure<false>(h, hl, l, hr, r, scale);
        }
        if (useY) {
          if (!hu && !hd && !stopped) {
            ReportError("mxHF_yDiff error:\r\n - cannot get any neighbours");
            stopped = true;
          }
          gy = Measure<false>(h, hu, u, hd, d, scale);
        }
        if (absolute) gx = std::fabs(gx), gy = std::fabs(gy);
        // Both axes give the length of the slope, so 3 and 4 become 5 and the sign is lost. A
        // single axis keeps its sign unless HFGRAD_ABS is set, and with neither axis the output is
        // 0.
        float v = useX && useY ? std::sqrt(gx * gx + gy * gy) : useX ? gx : useY ? gy : 0.0f;
        // A slope of 1 becomes about 45 degrees.
        if (degrees) v = std::atan(v) / 3.14159f * 180.0f;
        p[i] = v;
      }
      return !stopped;
    });
    // A false result with stopped unset can only come from the write itself; the other causes have
    // already set stopped.
    if (!written && !stopped) {
      run.Fail("cannot set output pixel");
      stopped = true;
    }
    return !stopped;
  });
  run.ReleaseBusy(output);
  run.ReleaseBusy(input);
  if (stopped) return run.Fail("an error has occurred");
  // Set only after a full run. A stopped run returns above and leaves the output with the part
  // written so far.
  output->SetMapFlag(MAPFLAG_IsReady, true);
  output->SetMapFlag(MAPFLAG_IsModified, true);
  if (output->GetMosaicFlag()) output->SaveMosaic(false);
  return true;
}

}  // namespace vorn
