#include "calc/heightfield/HFPerlin.h"

#include <algorithm>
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
  const int k = std::clamp(int(5.0f * v / altRange + 5.0f), 0, 10);
  if (k == 0) return 0;
  return uint8_t(v >= 0.0f ? k + 20 : k + 10);
}

}  // namespace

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
  gen.Init(1.0f / (float(std::max(w, h)) * featureScale), nOctaves, persistence,
           Amplitude(altRange, nOctaves, persistence), noiseKey);
  const int k = 256 * nOctaves;
  // Cells in tile order; the cells of one cell row of a tile are ticked
  // first, then their pixels are made a whole row of noise at a time.
  const STileGrid tiles = TileGridOf(*map);
  std::vector<float> last(size_t(cellsX), 0.0f);
  bool stopped = false;
  ForEachTile(tiles, false, [&](int tx, int ty) {
    const int cx1 = int(int64_t(tiles.side) * tx / c), cy1 = int(int64_t(tiles.side) * ty / c);
    const int cx2 = std::min(cellsX, CeilDiv(int64_t(tiles.side) * (tx + 1), c));
    const int cy2 = std::min(cellsY, CeilDiv(int64_t(tiles.side) * (ty + 1), c));
    for (int cy = cy1; cy < cy2 && !stopped; ++cy) {
      int ticked = cx1;
      for (; ticked < cx2; ++ticked) {
        if (!run.Unit()) {
          stopped = true;
          break;
        }
        const uint8_t working = 246;
        if (grid) grid->SetPixel(ticked, cy, &working);
      }
      if (ticked == cx1) break;
      const int y0 = cy * c, y1 = std::min(y0 + c, h), x0 = cx1 * c, x1 = std::min(ticked * c, w);
      const bool written = map->ForEachSpan<float>({x0, y0, x1 - x0, y1 - y0}, [&](int x, int y, float* p, int n) {
        gen.FillRow(x, y, n, p);
        if (y == y1 - 1) {
          for (int cx = cx1; cx < ticked; ++cx) {
            const int xl = std::min((cx + 1) * c, w) - 1;
            if (xl >= x && xl < x + n) last[size_t(cx)] = p[xl - x];
          }
        }
        for (int i = 0; i < n; ++i) p[i] += meanAlt;
        run.ThrottleUnits(n, k);
      });
      if (!written) {
        run.Fail("SetAlt returned false");
        stopped = true;
        break;
      }
      for (int cx = cx1; cx < ticked && grid; ++cx) {
        const uint8_t shade = CellShade(last[size_t(cx)], altRange);
        grid->SetPixel(cx, cy, &shade);
      }
    }
    return !stopped;
  });
  run.ReleaseBusy(map);
  return !stopped;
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
  const int64_t r2 = int64_t(rad) * rad;
  // The disc's bounding square as row spans; on a wrapping map x and y stay
  // unwrapped (the span walk takes them modulo the size).
  const bool written = map->ForEachSpan<float>({x1, y1, x2 - x1 + 1, y2 - y1 + 1}, [&](int x0, int y, float* p, int n) {
    const int64_t dy = y - ypos;
    const int ny = wrap ? y + (y < 0 ? h : y >= h ? -h : 0) : y;
    for (int i = 0; i < n; ++i) {
      const int x = x0 + i;
      const int64_t dx = x - xpos;
      if (dx * dx + dy * dy >= r2) continue;
      const int nx = wrap ? x + (x < 0 ? w : x >= w ? -w : 0) : x;
      p[i] += gen.GetValue(nx, ny);
    }
  });
  return written || run.Fail("SetAlt returned false");
}

}  // namespace vorn
