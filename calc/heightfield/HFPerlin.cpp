/*
 * Writes Perlin noise into a heightfield, either over the whole map or as a disc added to what is
 * there. Both entry points check the map, set up a local CPerlinGen whose amplitude comes from
 * Amplitude, and then write through span walks. The whole-map version replaces the heights and
 * runs one row of cells per pool item; the generator is initialised before the pool starts and
 * shared by its items. The busy flag is taken before the pool and released after it, on success
 * and failure alike.
 */
#include "calc/heightfield/HFPerlin.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "core/Report.h"
#include "project/PerlinGen.h"

namespace vorn {

namespace {

float Amplitude(float altRange, int n, float persistence) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += float(std::pow(double(persistence), double(i)));
  return sum == 0.0f ? 1.0f : altRange / sum;
}

// The grid value of a finished cell from its last noise value.
uint8_t CellShade(float v, float altRange) {
  // Noise 0 gives k = 5 and shade 25, the full positive range gives 30, and minus half the range
  // gives 12. The clamp keeps values beyond the range within the shades.
  const int k = std::clamp(int(5.0f * v / altRange + 5.0f), 0, 10);
  if (k == 0) return 0;
  return uint8_t(v >= 0.0f ? k + 20 : k + 10);
}

}  // namespace

// Example: 5000 x 3000 needs 157 cells across at 32, so the side doubles to 64 and 79 cells are
// enough.
int PerlinCellSize(int width, int height) {
  int c = 32;
  while (CeilDiv(width, c) > 128 || CeilDiv(height, c) > 128) c *= 2;
  return c;
}

bool calc_HF_Perlin(CMapWrap* map, float featureScale, int nOctaves, float persistence, float meanAlt, float altRange,
                    int noiseKey, bool showProgress) {
  CCalcRun run("calc_HF_Perlin", CCalcRun::kSepOld);
  if (!map) return run.Fail("heightfield handle is NULL");
  if (!map->IsInitAs(MAPTYPE_HF)) {
    ReportError("CMapGroup::HF_Perli2n error\r\n - heightfield not initialised");
    return false;
  }
  if (!run.FetchGroup("cannot get map group")) return false;
  if (nOctaves <= 0) return run.Fail("invalid nOctaves argument");
  // Written as a negated comparison so that a NaN is refused too; the range check below does the
  // same.
  if (!(persistence > 0.0f)) return run.Fail("invalid Persistence argument");
  if (!(altRange > 0.0f)) return run.Fail("invalid AltRange argument");
  const int w = map->GetWidth(), h = map->GetHeight();
  const int c = PerlinCellSize(w, h), cellsX = CeilDiv(w, c), cellsY = CeilDiv(h, c);
  CMapWrap* grid = nullptr;
  if (showProgress && !(grid = run.ProgressGrid(cellsX, cellsY, MAPTYPE_BYTE, false)))
    return run.Fail("cannot create progress map");
  if (!run.TakeBusy(map, "heightfield is busy")) return false;
  if (showProgress) run.OpenProgressGrid("Generating perlin map", 1, true, true);
  run.BeginUnits(int64_t(cellsX) * cellsY, showProgress ? ECalcPoll::Report : ECalcPoll::Abort);
  CPerlinGen gen;
  // The longer side sets the frequency for both axes, so features are not stretched on a map that
  // is not square.
  gen.Init(1.0f / (float(std::max(w, h)) * featureScale), nOctaves, persistence,
           Amplitude(altRange, nOctaves, persistence), noiseKey);
  const int k = 256 * nOctaves;
  // One cell row a pool item: its cells are ticked, then its pixels made a
  // whole map row of noise at a time. Every pixel is its own noise value,
  // so the rows may be made in any order and on any worker.
  std::atomic<bool> failed{false};
  const EPoolEnd end = run.Pool(cellsY, [&](CPoolItem& item) {
    const int cy = item.Index();
    item.Units(cellsX);  // a refused report stops the row before its pixels
    if (!item.Go()) return true;
    const uint8_t working = 246;
    if (grid)
      for (int cx = 0; cx < cellsX; ++cx) grid->SetPixel(cx, cy, &working);
    // The last cell row is cut at the map's bottom edge when the height is no multiple of c.
    const int y0 = cy * c, y1 = std::min(y0 + c, h);
    std::vector<float> last(size_t(cellsX), 0.0f);
    const bool written = map->ForEachSpan<float>({0, y0, w, y1 - y0}, [&](int x, int y, float* p, int n) {
      if (!item.Go()) return false;
      gen.FillRow(x, y, n, p);
      // Picks up the noise at each cell's bottom right pixel for its shade. A span may cover just
      // part of the row, so a cell is taken when its last column lies in this span. With w = 100
      // and c = 32, cell 3 ends at column 99, not 127.
      if (y == y1 - 1) {
        for (int cx = x / c; cx < cellsX && cx * c < x + n; ++cx) {
          const int xl = std::min((cx + 1) * c, w) - 1;
          if (xl >= x && xl < x + n) last[size_t(cx)] = p[xl - x];
        }
      }
      // Added after the samples are taken, because CellShade expects noise centred on zero.
      for (int i = 0; i < n; ++i) p[i] += meanAlt;
      item.ThrottleUnits(n, k);
      return true;
    });
    // Must come before the test of written: a stopped item also ends the walk with false, and that
    // is no write error.
    if (!item.Go()) return true;
    if (!written) {
      failed = true;
      return false;
    }
    for (int cx = 0; cx < cellsX && grid; ++cx) {
      const uint8_t shade = CellShade(last[size_t(cx)], altRange);
      grid->SetPixel(cx, cy, &shade);
    }
    return true;
  });
  run.ReleaseBusy(map);
  // The flag keeps the write error message for a walk that really failed; an aborted run returns
  // false without it.
  if (end == EPoolEnd::kFailed && failed) return run.Fail("SetAlt returned false");
  return end == EPoolEnd::kDone;
}

bool calc_HF_PerlinBomb(CMapWrap* map, int xpos, int ypos, int rad, float featureScale, int nOctaves, float persistence,
                        float altRange) {
  CCalcRun run("calc_HF_PerlinBomb", CCalcRun::kSepOld);
  if (!map) return run.Fail("heightfield handle is NULL");
  if (!map->IsInitAs(MAPTYPE_HF)) {
    ReportError("CMapGroup::HF_PerlinBomb error\r\n - heightfield not initialised");
    return false;
  }
  if (map->IsEmpty()) return false;
  if (rad <= 0) return run.Fail("invalid radius");
  CPerlinGen gen;
  gen.Init(1.0f / (float(rad) * featureScale), nOctaves, persistence, Amplitude(altRange, nOctaves, persistence), 0);
  const int w = map->GetWidth(), h = map->GetHeight();
  const bool wrap = map->GetWrapFlag();
  int x1 = xpos - rad, x2 = xpos + rad, y1 = ypos - rad, y2 = ypos + rad;
  if (!wrap) {
    x1 = std::max(x1, 0), x2 = std::min(x2, w - 1);
    y1 = std::max(y1, 0), y2 = std::min(y2, h - 1);
  }
  // 64-bit, because the square of a radius such as 50000 does not fit in an int.
  const int64_t r2 = int64_t(rad) * rad;
  // The disc's bounding square as row spans; on a wrapping map x and y stay
  // unwrapped (the span walk takes them modulo the size).
  const bool written = map->ForEachSpan<float>({x1, y1, x2 - x1 + 1, y2 - y1 + 1}, [&](int x0, int y, float* p, int n) {
    const int64_t dy = y - ypos;
    // Brings the row back onto the map for the noise lookup, so a pixel reached across the seam
    // gets the noise of its real position: with h = 1000, row -3 reads as 997. It shifts by one
    // map height at most.
    const int ny = wrap ? y + (y < 0 ? h : y >= h ? -h : 0) : y;
    for (int i = 0; i < n; ++i) {
      const int x = x0 + i;
      const int64_t dx = x - xpos;
      // The rim itself is left out: with rad 5, offset (3, 4) gives 25 and is skipped. Inside it
      // the noise is added at full strength, without a fade.
      if (dx * dx + dy * dy >= r2) continue;
      const int nx = wrap ? x + (x < 0 ? w : x >= w ? -w : 0) : x;
      p[i] += gen.GetValue(nx, ny);
    }
  });
  return written || run.Fail("SetAlt returned false");
}

}  // namespace vorn
