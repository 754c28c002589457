// The seam fix of a mosaic and its undo: every tile re-sampled from its own
// pixels plus the first row and column of its neighbours (T + 1 pixels
// stretched over T), so that tiles used one by one meet at their edges, and
// stretched back (T - 1 over T) by the undo. The fix holds a tile row of the
// map and the row below it in a temporary flat map of two tile rows, the
// undo one tile. The samples are CMapWrap::LinInterp's; a heightfield takes
// them straight from the float array of the temporary map, with the same
// arithmetic, a run of columns at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/steps/GenSteps.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// The mosaic's geometry and unified scale, read once the checks passed.
struct SSeamMap {
  CMapWrap* map = nullptr;
  CMosaicMap* mosaic = nullptr;
  int w = 0, h = 0, t = 0, nx = 0, ny = 0;
  bool unified = false;
  float gMin = 0.0f, gMax = 0.0f;

  SPixelRect Tile(int q, int r) const { return {q * t, r * t, std::min(t, w - q * t), std::min(t, h - r * t)}; }
  // A write walk drops the unified scale; the tiles keep the old one.
  void RestoreScale() const {
    if (unified) mosaic->SetGlobalMinMax(gMin, gMax);
  }
};

bool CheckSeamMap(CCalcRun& run, CMapWrap* map, SSeamMap& m) {
  if (!map) return run.Fail("invalid map handle");
  if (!map->IsInit()) return run.Fail("map not initialised");
  if (!map->GetMosaicFlag()) return run.Fail("map not mosaic");
  if (!map->GetMosaicMap(&m.mosaic) || !m.mosaic) return run.Fail("cannot get mosiac handle");
  m.map = map;
  m.w = map->GetWidth();
  m.h = map->GetHeight();
  m.t = map->GetMosaicTileSize();
  m.nx = map->GetMosaicTilesX();
  m.ny = map->GetMosaicTilesY();
  m.unified = map->GetGlobalMinMax(m.gMin, m.gMax);
  return true;
}

// Copies rect of from into to at (dx, dy); the failing side names the
// message, "GetPixel failed" or "SetPixel failed" with tag after it.
bool CopyRows(CCalcRun& run, CMapWrap& from, const SPixelRect& rect, CMapWrap& to, int dx, int dy, const char* tag) {
  if (rect.nx <= 0 || rect.ny <= 0) return true;
  const size_t ps = size_t(from.GetPixelSize());
  const CMapWrap* failed = nullptr;
  if (to.ForEachSpanFrom<const std::byte, std::byte>(
          from, rect, dx, dy,
          [ps](int, int, const std::byte* s, std::byte* d, int n) { std::memcpy(d, s, size_t(n) * ps); }, &failed))
    return true;
  return run.FailF(failed == &from ? "GetPixel failed%s" : "SetPixel failed%s", tag);
}

// LinInterp of a float layer without wrap, on its array: the point scaled
// by n / (n + 1) on each axis, the neighbours outside the layer left out
// and the weights of the others summed in the same order.
bool SampleFloat(const SFlatPixels<const float>& g, double x, double y, float& out) {
  x = x * g.width / (g.width + 1);
  y = y * g.height / (g.height + 1);
  const int64_t x0 = int64_t(x) - (x < 0 ? 1 : 0);
  const int64_t y0 = int64_t(y) - (y < 0 ? 1 : 0);
  const double fx = x - double(x0), fy = y - double(y0);
  double s = 0.0, used = 0.0;
  int count = 0;
  float last = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const int64_t px = x0 + (i & 1), py = y0 + i / 2;
    if (px < 0 || py < 0 || px >= g.width || py >= g.height) continue;
    const double weight = ((i & 1) ? fx : 1.0 - fx) * ((i >= 2) ? fy : 1.0 - fy);
    last = g.data[py * g.stride + px];
    s += weight * double(last);
    used += weight;
    ++count;
  }
  if (count == 0) {
    ReportErrorF("CMapWrap::LinInterp error:\r\n - cannot get any pixels for point (%f, %f)", x, y);
    return false;
  }
  if (count == 1) {
    out = last;
    ReportErrorF("CMapWrap::LinInterp error:\r\n - only one pixel found for point (%f, %f)", x, y);
    return true;
  }
  out = float(s / ((count < 4 && used > 0.0) ? used : 1.0));
  return true;
}

// Where the columns of a tile sample a float layer: per column the point
// before LinInterp's scaling (sx) and the weight of its right neighbour
// (fx, and gx = 1 - fx for the left one); the columns in runs that lie
// inside the layer or not, an inside run's left neighbours at a fixed
// distance (offset) from the column, so that its rows read the layer's
// rows straight through.
struct SColumnSamples {
  struct SRun {
    int begin = 0, end = 0;
    int64_t offset = 0;
    bool inside = false;
  };
  std::vector<double> sx, fx, gx;
  std::vector<SRun> runs;

  // Columns 0..n-1 sampled at (a·k) / t + ox.
  void Build(int n, int k, double t, int ox, const SFlatPixels<const float>& g) {
    sx.resize(size_t(n));
    fx.resize(size_t(n));
    gx.resize(size_t(n));
    runs.clear();
    for (int a = 0; a < n; ++a) {
      const double s = double(k) * a / t + ox;
      const double xx = s * g.width / (g.width + 1);
      const int64_t x0 = int64_t(xx);
      const bool inside = xx >= 0 && x0 + 1 < g.width;
      sx[size_t(a)] = s;
      fx[size_t(a)] = xx - double(x0);
      gx[size_t(a)] = 1.0 - fx[size_t(a)];
      if (!runs.empty() && runs.back().inside == inside && (!inside || runs.back().offset == x0 - a))
        runs.back().end = a + 1;
      else
        runs.push_back({a, a + 1, x0 - a, inside});
    }
  }
};

// The bilinear samples of one inside run on rows r0 and r1, its left
// neighbours at r0[i] and r1[i]: SampleFloat's sum with all four weights,
// in its order and precision, so that the loop vectorises.
void BlendRun(const float* r0, const float* r1, const double* fx, const double* gx, double fy, double gy,
              float* __restrict out, int n) {
  for (int i = 0; i < n; ++i) {
    double v = 0.0;
    v += gx[i] * gy * double(r0[i]);
    v += fx[i] * gy * double(r0[i + 1]);
    v += gx[i] * fy * double(r1[i]);
    v += fx[i] * fy * double(r1[i + 1]);
    out[i] = float(v);
  }
}

// One tile of m re-sampled from src at ((a·k) / T + ox, (b·k) / T), a and b
// the offsets in the tile; grid: src's floats, for a heightfield.
bool ResampleTile(CCalcRun& run, const SSeamMap& m, int q, int r, CMapWrap& src, const SFlatPixels<const float>& grid,
                  SColumnSamples& cols, int k, int ox) {
  const SPixelRect tile = m.Tile(q, r);
  const double t = m.t;
  bool interpFailed = false;
  const size_t ps = size_t(m.map->GetPixelSize());
  bool ok;
  if (grid) {
    cols.Build(tile.nx, k, t, ox, grid);
    ok = m.map->ForEachSpan<float>(tile, [&](int x, int y, float* p, int n) {
      const double sy = double(k) * (y - tile.y) / t;
      // The row's part of SampleFloat, once: inside the layer all four
      // neighbours are there and the weights need no normalising.
      const double yy = sy * grid.height / (grid.height + 1);
      const int64_t y0 = int64_t(yy);
      const double fy = yy - double(y0), gy = 1.0 - fy;
      const bool rowInside = yy >= 0 && y0 + 1 < grid.height;
      const int a0 = x - tile.x;  // p[0] is column a0 of the tile
      for (const SColumnSamples::SRun& c : cols.runs) {
        const int b = std::max(c.begin, a0), e = std::min(c.end, a0 + n);
        if (b >= e) continue;
        if (rowInside && c.inside) {
          const float* r0 = grid.Row(int(y0)) + c.offset + b;
          BlendRun(r0, r0 + grid.stride, &cols.fx[size_t(b)], &cols.gx[size_t(b)], fy, gy, p + (b - a0), e - b);
          continue;
        }
        for (int a = b; a < e; ++a)
          if (!SampleFloat(grid, cols.sx[size_t(a)], sy, p[a - a0])) return !(interpFailed = true);
      }
      return true;
    });
  } else {
    ok = m.map->ForEachSpan<std::byte>(tile, [&](int x, int y, std::byte* p, int n) {
      const double sy = double(k) * (y - tile.y) / t;
      for (int i = 0; i < n; ++i)
        if (!LinInterp(src, double(k) * (x + i - tile.x) / t + ox, sy, p + size_t(i) * ps))
          return !(interpFailed = true);
      return true;
    });
  }
  m.RestoreScale();
  if (ok) return true;
  return run.Fail(interpFailed ? "LinInterp failed" : "SetPixel failed (#4)");
}

// The temporary map the samples are taken from (w x h of the map's type),
// held busy for the run, with its floats when the map is a heightfield.
struct STempMap {
  CMapWrap map;
  std::optional<CMapBusyFlag> busy;
  SFlatPixels<const float> grid;

  bool Init(CCalcRun& run, const SSeamMap& m, int w, int h) {
    if (!map.InitMap(w, h, m.map->GetMapType(), m.map->GetHorizScale(), false))
      return run.Fail("cannot initialise temporary map");
    busy.emplace(&map);
    if (m.map->IsMapType(MAPTYPE_HF)) grid = map.FlatPixels<const float>(*busy);
    return true;
  }
};

// The progress window with a bar over the tiles; an abort shows at the next
// tile.
void OpenTileProgress(CCalcRun& run, const char* title, const SSeamMap& m) {
  run.OpenProgress(title, true, true);
  run.BeginUnits(int64_t(m.nx) * m.ny, ECalcPoll::Report);
}

// One tile done; false (reported) once the user aborted.
bool NextTile(CCalcRun& run, int q, int r) {
  run.SetTitle(StrFormat("Re-packing tile %d, %d", q, r));
  if (run.Unit()) return true;
  ReportError("Calculation aborded by user");
  return false;
}

// After the loops, whatever their outcome: the flag, the scale, the save.
void FinishSeams(const SSeamMap& m, bool seamFixFlag) {
  m.map->SetMapFlag(MAPFLAG_SeamFixFlag, seamFixFlag);
  if (m.map->IsMapType(MAPTYPE_HF)) mxHF_UnifyMosaicScale(m.map);
  m.map->SaveMosaic(false);
}

}  // namespace

bool FixMosaicSeams(CMapWrap* map) {
  WriteLogStr("Fixing mosaic seams");
  CCalcRun run("CMapGroup::FixMosaicSeams");
  SSeamMap m;
  if (!CheckSeamMap(run, map, m)) return false;
  const int t = m.t, sh = std::min(2 * t, m.h);
  // Two tile rows of the map.
  STempMap swap;
  if (!swap.Init(run, m, m.w, sh)) return false;
  SColumnSamples cols;
  bool ok = true;
  {
    CMapBusyFlag busy(map);
    if (!busy.IsTaken()) return run.Fail("map is busy");
    OpenTileProgress(run, "Fixing seams", m);
    for (int r = 0; ok && r < m.ny; ++r) {
      // The swap holds tile row r and the row below it as they were: row r
      // is still untouched, the re-packing has reached row r - 1 only. The
      // samples reach no lower (b (T + 1) / T < T for b < T), so the rest
      // of the swap, which only sets LinInterp's scale, is never read.
      const int held = std::min(t + 1, sh), rows = std::min(held, m.h - r * t);
      ok = CopyRows(run, *map, {0, r * t, m.w, rows}, swap.map, 0, 0, r == 0 ? " (#1)" : " (#3)");
      // Below the map's last row the swap repeats that row, as LinInterp
      // does beyond its right edge; stale rows of an earlier tile row would
      // otherwise bleed into the bottom of the last one.
      for (int k = rows; ok && k < held; ++k) ok = CopyRows(run, *map, {0, m.h - 1, m.w, 1}, swap.map, 0, k, " (#3)");
      for (int q = 0; ok && q < m.nx; ++q)
        ok = NextTile(run, q, r) && ResampleTile(run, m, q, r, swap.map, swap.grid, cols, t + 1, q * t);
    }
  }
  FinishSeams(m, true);
  if (!ok) return run.Fail("Operation aborted due to error");
  return true;
}

bool FixMosaicSeamsUndo(CMapWrap* map) {
  CCalcRun run("CMapGroup::FixMosaicSeamsUndo");
  SSeamMap m;
  if (!CheckSeamMap(run, map, m)) return false;
  STempMap tile;
  if (!tile.Init(run, m, m.t, m.t)) return false;
  SColumnSamples cols;
  bool ok = true;
  {
    CMapBusyFlag busy(map);
    if (!busy.IsTaken()) return run.Fail("map is busy");
    OpenTileProgress(run, "Un-fixing seams", m);
    for (int r = 0; ok && r < m.ny; ++r)
      for (int q = 0; ok && q < m.nx; ++q)
        ok = NextTile(run, q, r) && CopyRows(run, *map, m.Tile(q, r), tile.map, 0, 0, "") &&
             ResampleTile(run, m, q, r, tile.map, tile.grid, cols, m.t - 1, 0);
  }
  FinishSeams(m, false);
  if (!ok) return run.Fail("Operation aborted due to error");
  return true;
}

}  // namespace vorn
