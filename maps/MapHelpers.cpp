/*
 * Reads and writes single fields of design maps and heightfields, derives slopes and curvatures,
 * interpolates byte maps and builds a height histogram. The public functions for pixels, slopes
 * and curvatures are thin wrappers: they pick a byte offset, an add flag or an axis and call one
 * shared body. Diff and Curv work on whole pixels, and DiffEx and CurvInterp blend their results
 * around a fractional point found by CellOf. Neighbour coordinates are kept inside the int range
 * before the map is asked.
 */
#include "maps/MapHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace {

// ---- Design-map fields ----

bool SetDMByte(CMapWrap* map, int x, int y, size_t offset, uint8_t value) {
  // The type check guards the buffer as well: GetPixel writes a whole pixel into px, so the map
  // must hold DMpxl records. The pixel is read, changed in one byte and written back, which keeps
  // its other fields.
  if (!map || !map->IsInitAs(MAPTYPE_DM)) return false;
  DMpxl px;
  if (!map->GetPixel(x, y, &px)) return false;
  reinterpret_cast<uint8_t*>(&px)[offset] = value;
  return map->SetPixel(x, y, &px);
}

bool SetDMByteAt(CMapWrap* map, int64_t index, size_t offset, uint8_t value) {
  if (!map) return false;
  const int x = map->IndexToX(index), y = map->IndexToY(index);
  // A negative coordinate marks an index that names no pixel.
  return x >= 0 && y >= 0 && SetDMByte(map, x, y, offset, value);
}

// ---- Heightfield pixels ----

bool SetHF(CMapWrap* map, int x, int y, float value, bool add) {
  if (!map || !map->IsInitAs(MAPTYPE_HF)) return false;
  // Adding needs the old height first, so an unreadable pixel fails here before anything is
  // written.
  if (add) {
    float h = 0;
    if (!map->GetPixel(x, y, &h)) return false;
    value += h;
  }
  return map->SetPixel(x, y, &value);
}

bool SetHFAt(CMapWrap* map, int64_t index, float value, bool add) {
  if (!map) return false;
  const int x = map->IndexToX(index), y = map->IndexToY(index);
  return x >= 0 && y >= 0 && SetHF(map, x, y, value, add);
}

// ---- Slopes and curvatures: one body per kind, the axis as a step ----

// The pixel one step from (x, y); none past the int range (a wrapping map
// could otherwise be asked for the neighbour of INT_MAX).
bool Step(int x, int y, int dx, int dy, int& nx, int& ny) {
  const int64_t sx = int64_t(x) + dx, sy = int64_t(y) + dy;
  if (sx < INT_MIN || sx > INT_MAX || sy < INT_MIN || sy > INT_MAX) return false;
  nx = int(sx);
  ny = int(sy);
  return true;
}

// Whether a point between pixels has its cell, and the cell after it, in
// the int range (NaN has none).
bool CellInRange(double v) { return v > -2147483648.0 && v < 2147483647.0; }

// dx and dy are the unit step along the axis, and the strings keep each function's own wording in
// messages. Sharing one body keeps the x and y versions alike.
struct SAxis {
  int dx, dy;
  const char* diff;     // function name of the slope
  const char* notInit;  // ending of its "not initialised" message
  const char* diffEx;   // function name of the slope between pixels
};
constexpr SAxis kAxisX{1, 0, "mxHF_xDiff", "map not initialised", "mxHF_xDiffEx"};
constexpr SAxis kAxisY{0, 1, "mxHF_yDiff", "map is not initialised", "mxHF_yDiffEx"};

// Averages the one-sided slopes to the neighbours before and after the pixel. Heights 10, 12, 18
// at a scale of 2 give (2 + 6) / (2 * 2) = 2. At an edge only one side counts: with the first
// neighbour missing it is 6 / 2 = 3. The output is zeroed first, so it holds 0 after a failure,
// which DiffEx relies on.
bool Diff(const SAxis& a, CMapWrap* map, int x, int y, float* out) {
  if (out) *out = 0.0f;
  if (!map) {
    ReportErrorF("%s error:\r\n - invalid map handle", a.diff);
    return false;
  }
  if (!map->IsInitAs(MAPTYPE_HF)) {
    ReportErrorF("%s error:\r\n - %s", a.diff, a.notInit);
    return false;
  }
  float h = 0;
  if (!map->GetPixel(x, y, &h)) return false;
  float s = 0.0f;
  int n = 0;
  for (int dir : {-1, 1}) {
    int nx = 0, ny = 0;
    // A neighbour outside the map is skipped, but one that is inside and cannot be read fails the
    // call.
    if (!Step(x, y, dir * a.dx, dir * a.dy, nx, ny) || !map->IsValidCoord(nx, ny)) continue;
    float hn = 0;
    if (!map->GetPixel(nx, ny, &hn)) {
      ReportErrorF("%s error:\r\n - cannot get neighbour pixel %d %d", a.diff, nx, ny);
      return false;
    }
    s += dir < 0 ? h - hn : hn - h;
    ++n;
  }
  if (n == 0) {
    ReportErrorF("%s error:\r\n - cannot get any neighbours", a.diff);
    return false;
  }
  if (out) *out = s / (map->GetHorizScale() * float(n));
  return true;
}

// Takes the change of the height step across the pixel: heights 10, 12, 18 have steps 2 and 6, a
// difference of 4 before scaling. Unlike Diff it needs both neighbours, so it fails at an edge and
// leaves 0 in out.
bool Curv(const SAxis& a, CMapWrap* map, int x, int y, float* out) {
  if (out) *out = 0.0f;
  if (!map || !map->IsInitAs(MAPTYPE_HF)) return false;
  float hm = 0, h = 0, hp = 0;
  int xm = 0, ym = 0, xp = 0, yp = 0;
  if (!Step(x, y, -a.dx, -a.dy, xm, ym) || !Step(x, y, a.dx, a.dy, xp, yp) || !map->GetPixel(xm, ym, &hm) ||
      !map->GetPixel(x, y, &h) || !map->GetPixel(xp, yp, &hp))
    return false;
  if (out) *out = ((hp - h) - (h - hm)) / map->GetHorizScale();
  return true;
}

// Cell corner and fractions of a point between pixels; one cell further
// down for negative coordinates. Also the common start of the interpolated
// slopes and curvatures: output 0, and false unless the map is a heightfield.
struct SCell {
  int x0 = 0, y0 = 0;
  double fx = 0, fy = 0;
};
bool CellOf(CMapWrap* map, double x, double y, float* out, SCell& c) {
  if (out) *out = 0.0f;
  if (!map || !map->IsInitAs(MAPTYPE_HF)) return false;
  if (!CellInRange(x) || !CellInRange(y)) return false;
  // For x = -0.25 the cast gives 0 and the correction -1, so fx is 0.75. The range check above
  // must come first, because casting an out-of-range double to int is undefined.
  c.x0 = int(x) - (x < 0 ? 1 : 0);
  c.y0 = int(y) - (y < 0 ? 1 : 0);
  c.fx = x - c.x0;
  c.fy = y - c.y0;
  return true;
}

// Blends Diff along the two rows around the point, then between the rows. A row outside the map
// counts as slope 0 without being renormalised: if only the upper row exists, with slope 4 and fy
// = 0.25, the result is 3. A row inside the map with neither end readable fails the call.
bool DiffEx(const SAxis& a, CMapWrap* map, double x, double y, float* out) {
  SCell cell;
  if (!CellOf(map, x, y, out, cell)) return false;
  const int x0 = cell.x0, y0 = cell.y0, x1 = x0 + 1;
  const double fx = cell.fx, fy = cell.fy;
  // Interpolated slope along one row; false when neither end is readable.
  auto row = [&](int r, double& v) {
    float d0 = 0, d1 = 0;
    // Both ends are evaluated before the test, since one readable end is enough; the other then
    // enters the blend as 0.
    const bool ok0 = Diff(a, map, x0, r, &d0), ok1 = Diff(a, map, x1, r, &d1);
    if (!ok0 && !ok1) {
      ReportErrorF("%s error:\r\n - cannot get pixels x%dy%d and x%dy%d", a.diffEx, x0, r, x1, r);
      return false;
    }
    v = (1 - fx) * d0 + fx * d1;
    return true;
  };
  double upper = 0, lower = 0;
  if (map->IsValidCoord(0, y0) && !row(y0, upper)) return false;
  if (!map->IsValidCoord(0, y0 + 1)) {
    if (out) *out = float((1 - fy) * upper);
    return true;
  }
  if (!row(y0 + 1, lower)) return false;
  if (out) *out = float((1 - fy) * upper + fy * lower);
  return true;
}

bool CurvInterp(const SAxis& a, CMapWrap* map, double x, double y, float* out) {
  SCell cell;
  if (!CellOf(map, x, y, out, cell)) return false;
  const int x0 = cell.x0, y0 = cell.y0;
  const double fx = cell.fx, fy = cell.fy;
  float c[4] = {0, 0, 0, 0};  // a failed one counts 0
  // The results are ignored on purpose: Curv has already put 0 into c[i] when it fails. Bit 0 of i
  // is the column and bit 1 the row, matching the order of the weights below.
  for (int i = 0; i < 4; ++i) Curv(a, map, x0 + (i & 1), y0 + (i >> 1), &c[i]);
  if (out) *out = float((1 - fy) * ((1 - fx) * c[0] + fx * c[1]) + fy * ((1 - fx) * c[2] + fx * c[3]));
  return true;
}

}  // namespace

// ---- Design map -------------------------------------------------------------

bool mxDM_SetPeak(CMapWrap* m, int64_t i, uint8_t v) { return SetDMByteAt(m, i, offsetof(DMpxl, Peak), v); }
bool mxDM_SetFrac(CMapWrap* m, int64_t i, uint8_t v) { return SetDMByteAt(m, i, offsetof(DMpxl, Frac), v); }
bool mxDM_SetCliffs(CMapWrap* m, int64_t i, uint8_t v) { return SetDMByteAt(m, i, offsetof(DMpxl, Cliffs), v); }
bool mxDM_SetLakes(CMapWrap* m, int64_t i, uint8_t v) { return SetDMByteAt(m, i, offsetof(DMpxl, Lakes), v); }
bool mxDM_SetClimate(CMapWrap* m, int64_t i, uint8_t v) { return SetDMByteAt(m, i, offsetof(DMpxl, Climate), v); }
bool mxDM_SetPeak_at(CMapWrap* m, int x, int y, uint8_t v) { return SetDMByte(m, x, y, offsetof(DMpxl, Peak), v); }
bool mxDM_SetFrac_at(CMapWrap* m, int x, int y, uint8_t v) { return SetDMByte(m, x, y, offsetof(DMpxl, Frac), v); }

// Each map pixel spans c by c points, and Frac is interpolated between pixels. With c = 4, point
// (6, 6) lies in pixel (1, 1) with both fractions 0.5. Each row is cut to an int before the rows
// are blended: 10 and 15 above with 11 and 16 below give 12 and 13, then 12, although the exact
// mean is 13. Failure returns -1.
int mxDM_GetR_at(CMapWrap* map, int c, int x, int y) {
  if (!map || !map->IsInit() || c <= 0) return -1;
  const float fx = float(x % c) / float(c), fy = float(y % c) / float(c);
  const int px = x / c, py = y / c;
  DMpxl root, right, lower, lowerRight;
  if (!map->GetPixel(px, py, &root)) {
    ReportError("mxDM_GetR_at error\r\n - cannot get DMpxl");
    return -1;
  }
  // Neighbours past the int range do not exist.
  auto near = [&](int dx, int dy, DMpxl& p) {
    int qx = 0, qy = 0;
    return Step(px, py, dx, dy, qx, qy) && map->GetPixel(qx, qy, &p);
  };
  const bool hasR = near(1, 0, right);
  const bool hasL = near(0, 1, lower);
  const bool hasLR = near(1, 1, lowerRight);
  // Without a right neighbour the row keeps its left value, so the edge is held flat instead of
  // fading to 0.
  const int upper = hasR ? int((1 - fx) * root.Frac + fx * right.Frac) : root.Frac;
  if (!hasL) return upper;
  const int low = hasLR ? int((1 - fx) * lower.Frac + fx * lowerRight.Frac) : lower.Frac;
  return int((1 - fy) * upper + fy * low);
}

// ---- Heightfield pixels -------------------------------------------------------

bool mxHF_SetPixel(CMapWrap* m, int64_t i, float v) { return SetHFAt(m, i, v, false); }
bool mxHF_AddPixel(CMapWrap* m, int64_t i, float v) { return SetHFAt(m, i, v, true); }
bool mxHF_SetPixel_at(CMapWrap* m, int x, int y, float v) { return SetHF(m, x, y, v, false); }
bool mxHF_AddPixel_at(CMapWrap* m, int x, int y, float v) { return SetHF(m, x, y, v, true); }

// ---- Slopes and curvatures -----------------------------------------------------

bool mxHF_xDiff(CMapWrap* m, int x, int y, float* out) { return Diff(kAxisX, m, x, y, out); }
bool mxHF_yDiff(CMapWrap* m, int x, int y, float* out) { return Diff(kAxisY, m, x, y, out); }
bool mxHF_xDiffEx(CMapWrap* m, double x, double y, float* out) { return DiffEx(kAxisX, m, x, y, out); }
bool mxHF_yDiffEx(CMapWrap* m, double x, double y, float* out) { return DiffEx(kAxisY, m, x, y, out); }
bool mxHF_xCurv(CMapWrap* m, int x, int y, float* out) { return Curv(kAxisX, m, x, y, out); }
bool mxHF_yCurv(CMapWrap* m, int x, int y, float* out) { return Curv(kAxisY, m, x, y, out); }
bool mxHF_xCurvInterp(CMapWrap* m, double x, double y, float* out) { return CurvInterp(kAxisX, m, x, y, out); }
bool mxHF_yCurvInterp(CMapWrap* m, double x, double y, float* out) { return CurvInterp(kAxisY, m, x, y, out); }

// ---- Byte map interpolation ---------------------------------------------------

bool mxByte_LinInterp_AsFloat(CMapWrap* map, double x, double y, float* out) {
  if (!map || !map->IsInitAs(MAPTYPE_BYTE) || !out) return false;
  // Truncated toward zero; the root and the pixel after it in the int range.
  auto inRange = [](double v) { return v > -2147483649.0 && v < 2147483647.0; };
  const bool valid = inRange(x) && inRange(y);
  const int x0 = valid ? int(x) : 0, y0 = valid ? int(y) : 0;
  const double fx = x - x0, fy = y - y0;
  uint8_t root = 0, right = 0, lower = 0, lowerRight = 0;
  if (!valid || !map->GetPixel(x0, y0, &root)) {
    ReportError("mxByte_LinInterp_AsFloat error\r\n - cannot get root pixel");
    return false;
  }
  const bool hasR = map->GetPixel(x0 + 1, y0, &right);
  const bool hasL = map->GetPixel(x0, y0 + 1, &lower);
  const bool hasLR = map->GetPixel(x0 + 1, y0 + 1, &lowerRight);
  const double upper = hasR ? (1 - fx) * root + fx * right : root;
  if (!hasL) {
    *out = float(upper);
    return true;
  }
  const double low = hasLR ? (1 - fx) * lower + fx * lowerRight : lower;
  *out = float((1 - fy) * upper + fy * low);
  return true;
}

// ---- Histogram -------------------------------------------------------------------

bool mxHF_CalcHistogram(CMapWrap* map, int bins, int skip) {
  static const char* const kPre = "mxHF_CalcHistogram error\r\n - ";
  auto fail = [&](const char* why) {
    ReportErrorF("%s%s", kPre, why);
    return false;
  };
  if (!map) return fail("invalid map handle");
  if (!map->IsInitAs(MAPTYPE_HF)) return fail("map not initialised");
  if (bins <= 0) return fail("invalid number of bins");
  if (skip <= 0) return fail("invalid skip size");
  CVarList* settings = map->GetSettings();
  CBufferWrap* hist = nullptr;
  if (!settings || !settings->GetOrCreateData(VarID_buffer, "Histogram", &hist) || !hist)
    return fail("Can neither get nor create histogram");
  float mn = 0, mx = 0;
  if (!map->GetMinMaxAlt(mn, mx)) return fail("call to GetMinMaxAlt failed");
  // Written so that NaN is refused as well; a flat map is refused because the factor below would
  // divide by zero.
  if (!(mx > mn)) return fail("MinAlt >= MaxAlt");
  hist->Free();
  if (!hist->InitByType(bins, VarID_float)) return fail("cannot initialise histogram");
  hist->ZeroFill();
  float* bin = static_cast<float*>(hist->GetPtr());

  const int nx = map->GetWidth(), ny = map->GetHeight();
  // Mosaics are walked tile by tile, flat maps in blocks of 512. Sampling restarts at each block,
  // so the block size affects which pixels count: with a skip of 3, x = 510 and x = 512 are both
  // taken on a flat map.
  const int block = map->GetMosaicFlag() ? map->GetMosaicTileSize() : 512;
  if (block <= 0) return fail("cannot access pixel");
  // Scaled by bins - 1 so that the maximum lands in the last bin. With 5 bins over 0 to 100 the
  // factor is 0.04: 100 goes to bin 4 and 99, at 3.96, to bin 3.
  const float factor = float(bins - 1) / (mx - mn);
  for (int by = 0; by < ny; by += block)
    for (int bx = 0; bx < nx; bx += block) {
      // Every skip-th pixel of every skip-th row, from the block's corner.
      auto count = [&](int x, int y, const float* p, int n) {
        if ((y - by) % skip != 0) return;
        // A span may start inside the block, so the first sample is moved up to the next multiple
        // of skip. With a skip of 3 and a span starting 4 pixels in, i starts at 2, which is
        // offset 6.
        for (int i = (skip - (x - bx) % skip) % skip; i < n; i += skip) {
          const float v = (p[i] - mn) * factor;
          // Compared as a float first: a cast of an out-of-range value to
          // int is undefined.
          const int k = !(v >= 1.0f) ? 0 : (v >= float(bins) ? bins - 1 : int(v));
          bin[k] += 1.0f;
        }
      };
      if (!map->ForEachSpan<const float>({bx, by, std::min(block, nx - bx), std::min(block, ny - by)}, count))
        return fail("cannot access pixel");
    }
  return true;
}

}  // namespace vorn
