#include "calc/heightfield/HFInflate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "calc/heightfield/HFPlace.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarFactory.h"
#include "core/VecTypes.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapHelpers.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {

constexpr int kMaxFlatLevels = 13;            // 2^13 squared is the whole size limit
constexpr int kMaxMosaicLevels = 30;          // 2^30 still fits an int
constexpr int64_t kMaxFlatPixels = 67108864;  // 8192 x 8192
constexpr int32_t kThrottleCopy = 32768;
constexpr int32_t kThrottlePoint = 4096;

// ---- Roughness: mxDM_GetR_at on a copy of the design map's Frac bytes ----

class CRoughness {
 public:
  bool Load(CMapWrap& dm, int cell) {
    m_dm = &dm;
    m_c = cell;
    m_w = dm.GetWidth();
    m_h = dm.GetHeight();
    m_wrap = dm.GetWrapFlag();
    m_frac.assign(size_t(m_w) * size_t(m_h), 0);
    m_fracOf.resize(size_t(cell));
    m_oneMinus.resize(size_t(cell));
    for (int i = 0; i < cell; ++i) {
      m_fracOf[size_t(i)] = float(i) / float(cell);
      m_oneMinus[size_t(i)] = 1 - m_fracOf[size_t(i)];
    }
    return dm.ForEachSpan<const DMpxl>(dm.GetRect(), [&](int x, int y, const DMpxl* p, int n) {
      for (int t = 0; t < n; ++t) m_frac[size_t(y) * size_t(m_w) + size_t(x + t)] = p[t].Frac;
    });
  }
  int Cell() const { return m_c; }
  float FracOf(int rem) const { return m_fracOf[size_t(rem)]; }

  // The design-map rows under one heightfield row: row py and the one
  // below it, and the fraction between them.
  struct SRow {
    const uint8_t* upper = nullptr;  // null: py is not in the design map
    const uint8_t* lower = nullptr;  // null: no row below (no wrap)
    float fy = 0.0f;
  };
  SRow RowAt(int py, float fy) const {
    SRow r;
    r.fy = fy;
    if (m_wrap) py %= m_h;
    if (py >= m_h) return r;
    r.upper = &m_frac[size_t(py) * size_t(m_w)];
    if (m_wrap || py + 1 < m_h) r.lower = &m_frac[size_t(py + 1 < m_h ? py + 1 : 0) * size_t(m_w)];
    return r;
  }
  // The value at design-map column px and fraction fx of row; below 0 when
  // the pixel is not in the design map (then mxDM_GetR_at says why). x and
  // y: the heightfield point.
  int At(const SRow& row, int px, float fx, int x, int y) const {
    if (m_wrap)
      px %= m_w;
    else if (!row.upper || px >= m_w)
      return mxDM_GetR_at(m_dm, m_c, x, y);
    const bool hasR = m_wrap || px + 1 < m_w;
    const int px1 = px + 1 < m_w ? px + 1 : 0;
    const uint8_t root = row.upper[px];
    const int upper = hasR ? int((1 - fx) * root + fx * row.upper[px1]) : root;
    if (!row.lower) return upper;
    const uint8_t lower = row.lower[px];
    const int low = hasR ? int((1 - fx) * lower + fx * row.lower[px1]) : lower;
    return int((1 - row.fy) * upper + row.fy * low);
  }
  // At's first step along design-map row py (an index inside the map): the
  // interpolated value, as a float, at heightfield columns x0 .. x1 - 1, as
  // far as they lie in the design map (the count given back).
  int Horizontal(int py, int x0, int x1, float* out) const {
    if (!m_wrap) x1 = std::min<int64_t>(x1, int64_t(m_w) * m_c);
    const uint8_t* f = &m_frac[size_t(py) * size_t(m_w)];
    int px = x0 / m_c, rem = x0 % m_c;
    for (int x = x0; x < x1; ++px, rem = 0) {
      const int p = m_wrap ? px % m_w : px;
      const int n = std::min(m_c - rem, x1 - x);
      const float root = f[p];
      float* o = out + (x - x0);
      if (m_wrap || p + 1 < m_w) {
        const float right = f[p + 1 < m_w ? p + 1 : 0];
        const float *fx = &m_fracOf[size_t(rem)], *gx = &m_oneMinus[size_t(rem)];
        for (int j = 0; j < n; ++j) o[j] = float(int(gx[j] * root + fx[j] * right));
      } else {
        for (int j = 0; j < n; ++j) o[j] = root;
      }
      x += n;
    }
    return std::max(0, x1 - x0);
  }
  // The design-map row index of a row's upper or lower pointer.
  int RowIndex(const uint8_t* row) const { return int((row - m_frac.data()) / m_w); }

 private:
  CMapWrap* m_dm = nullptr;
  int m_c = 1, m_w = 0, m_h = 0;
  bool m_wrap = false;
  std::vector<uint8_t> m_frac;
  std::vector<float> m_fracOf, m_oneMinus;
};

// At over the points of one row of a turn: the first step of the two
// design-map rows under it, made once per design-map row for the columns of
// the turn (the rows of one cell share it), then the second step per point.
class CRoughRows {
 public:
  explicit CRoughRows(const CRoughness& rough) : m_rough(rough) {}
  void Reset(int x0, int x1) {
    m_x0 = x0;
    m_x1 = x1;
    for (SRowCache& r : m_cache) {
      r.py = -1;
      r.values.resize(size_t(std::max(0, x1 - x0)));
    }
  }
  // At for the first of count points step apart from column x, as long as
  // they lie in the design map, into out; gives how many.
  int Values(const CRoughness::SRow& row, int x, int step, int count, int* out) {
    if (!row.upper) return 0;
    int n = 0;
    const float* upper = Row(m_rough.RowIndex(row.upper), n);
    const float* at = upper + (x - m_x0);
    count = std::min(count, n > x - m_x0 ? (n - (x - m_x0) + step - 1) / step : 0);
    if (!row.lower) {
      for (int k = 0; k < count; ++k) out[k] = int(at[ptrdiff_t(k) * step]);
      return count;
    }
    const float* below = Row(m_rough.RowIndex(row.lower), n, upper) + (x - m_x0);
    const float fy = row.fy, gy = 1 - row.fy;
    for (int k = 0; k < count; ++k) out[k] = int(gy * at[ptrdiff_t(k) * step] + fy * below[ptrdiff_t(k) * step]);
    return count;
  }

 private:
  struct SRowCache {
    int py = -1, n = 0;
    std::vector<float> values;
  };
  // The row of py, made in place of the older one unless that is keep.
  const float* Row(int py, int& n, const float* keep = nullptr) {
    SRowCache* use = nullptr;
    for (SRowCache& r : m_cache)
      if (r.py == py) use = &r;
    if (!use) {
      if (m_cache[m_next].values.data() == keep) m_next ^= 1;
      use = &m_cache[m_next];
      m_next ^= 1;
      use->py = py;
      use->n = m_rough.Horizontal(py, m_x0, m_x1, use->values.data());
    }
    n = use->n;
    return use->values.data();
  }

  const CRoughness& m_rough;
  int m_x0 = 0, m_x1 = 0, m_next = 0;
  SRowCache m_cache[2];
};

// ---- Altitudes in memory ----

// Map columns ox .. ox + ww - 1 and rows oy .. oy + wh - 1 of the
// heightfield (unwrapped coordinates: on a wrapping map a window may reach
// past the edges and holds the wrapped pixels there).
struct SField {
  float* base = nullptr;
  ptrdiff_t stride = 0;
  int ox = 0, oy = 0, ww = 0, wh = 0;
  int mapW = 0, mapH = 0;
  bool wrap = false;

  float& At(int x, int y) const { return base[ptrdiff_t(y - oy) * stride + (x - ox)]; }
  // The map's coordinate rule: nothing outside a map that does not wrap.
  bool Read(int x, int y, float& v) const {
    if (!wrap) {
      if (unsigned(x) >= unsigned(mapW) || unsigned(y) >= unsigned(mapH)) return false;
    } else if (x < ox || y < oy || x >= ox + ww || y >= oy + wh) {
      x = int(WrapMod(x, mapW));  // only a window of the whole map is left
      y = int(WrapMod(y, mapH));
    }
    v = At(x, y);
    return true;
  }
};

enum class ETurn { Diamond, Square };
// Neighbour directions in the order of the estimate.
constexpr int kDiamondDx[4] = {-1, -1, 1, 1}, kDiamondDy[4] = {-1, 1, -1, 1};
constexpr int kSquareDx[4] = {-1, 1, 0, 0}, kSquareDy[4] = {0, 0, -1, 1};

// x / 3.0f, by a multiplication: the quotient of a float by 3 never lies
// near a rounding boundary of float, so the double product rounds to the
// very same float (checked over every float).
inline float Third(float x) { return float(double(x) * (1.0 / 3.0)); }

// The damped estimate of point (x, y) from its near samples at h and far
// samples at far; false when no near sample can be read. Checked: samples
// may fall outside the window's plain part.
template <bool Checked>
inline bool Estimate(const SField& f, int x, int y, const int (&dx)[4], const int (&dy)[4], int h, int far,
                     float& out) {
  float sum = 0.0f, farSum = 0.0f, mn = 0.0f, mx = 0.0f;
  int n = 0, m = 0;
  for (int d = 0; d < 4; ++d) {
    float v = 0.0f, w = 0.0f;
    if constexpr (Checked) {
      if (!f.Read(x + dx[d] * h, y + dy[d] * h, v)) continue;
    } else {
      v = f.At(x + dx[d] * h, y + dy[d] * h);
    }
    sum += v;
    if (n == 0) {
      mn = mx = v;
    } else {
      mn = v < mn ? v : mn;
      mx = v > mx ? v : mx;
    }
    ++n;
    bool hasFar = true;
    if constexpr (Checked) {
      hasFar = f.Read(x + dx[d] * far, y + dy[d] * far, w);
    } else {
      w = f.At(x + dx[d] * far, y + dy[d] * far);
    }
    if (hasFar) {
      farSum += v + 0.5f * (v - w);
      ++m;
    }
  }
  if constexpr (!Checked) {
    // All eight samples: the divisions by 2 and 4 are exact products.
    const float base = Third(mn + mx + (sum - mn - mx) * 0.5f);
    out = Third(2.0f * base + farSum * 0.25f);
    return true;
  }
  if (n == 0) return false;
  float base = n <= 2 ? sum / float(n) : (mn + mx + (sum - mn - mx) / float(n - 2)) / 3.0f;
  if (m >= 2) base = (2.0f * base + farSum / float(m)) / 3.0f;
  out = base;
  return true;
}

// Estimate<false> on points whose eight samples all lie in the array, one
// point (float) or four (v4f, each lane doing the scalar operations in the
// scalar order): the near samples v and far samples w in the estimate's
// direction order. All eight samples: the divisions by 2 and 4 are exact
// products.

inline v4f Third(v4f x) { return __builtin_convertvector(__builtin_convertvector(x, v4d) * (1.0 / 3.0), v4f); }

template <class V>
V Damped(const V (&v)[4], const V (&w)[4]) {
  V sum{}, farSum{}, mn = v[0], mx = v[0];
  for (int d = 0; d < 4; ++d) {
    sum += v[d];
    if (d > 0) {
      mn = v[d] < mn ? v[d] : mn;
      mx = v[d] > mx ? v[d] : mx;
    }
    farSum += v[d] + 0.5f * (v[d] - w[d]);
  }
  const V base = Third(mn + mx + (sum - mn - mx) * 0.5f);
  return Third(2.0f * base + farSum * 0.25f);
}

// Sample offsets from a point, in the estimate's direction order.
template <bool Diamond>
void SampleOffsets(ptrdiff_t stride, int h, int far, ptrdiff_t (&near)[4], ptrdiff_t (&away)[4]) {
  const ptrdiff_t hs = ptrdiff_t(h) * stride, fs = ptrdiff_t(far) * stride;
  if constexpr (Diamond) {
    const ptrdiff_t n[4] = {-hs - h, hs - h, -hs + h, hs + h}, a[4] = {-fs - far, fs - far, -fs + far, fs + far};
    std::copy(n, n + 4, near);
    std::copy(a, a + 4, away);
  } else {
    const ptrdiff_t n[4] = {-h, h, -hs, hs}, a[4] = {-far, far, -fs, fs};
    std::copy(n, n + 4, near);
    std::copy(a, a + 4, away);
  }
}

// The estimates of count points step apart from p on, into out: p points at
// the first point, stride is the row pitch.
template <bool Diamond>
void EstimateRun(const float* p, ptrdiff_t stride, int step, int h, int far, float* out, int count) {
  ptrdiff_t near[4], away[4];
  SampleOffsets<Diamond>(stride, h, far, near, away);
  int k = 0;
  for (; k + 4 <= count; k += 4, p += 4 * step) {
    v4f v[4], w[4];
    for (int d = 0; d < 4; ++d) {
      const float *a = p + near[d], *b = p + away[d];
      v[d] = v4f{a[0], a[step], a[2 * step], a[3 * step]};
      w[d] = v4f{b[0], b[step], b[2 * step], b[3 * step]};
    }
    const v4f est = Damped(v, w);
    std::memcpy(out + k, &est, sizeof est);
  }
  for (; k < count; ++k, p += step) {
    float v[4], w[4];
    for (int d = 0; d < 4; ++d) {
      v[d] = p[near[d]];
      w[d] = p[away[d]];
    }
    out[k] = Damped(v, w);
  }
}

// One level's lattice.
struct SLevel {
  int S = 0, h = 0, far = 0;
  float M = 0.0f;
};

struct STurnSetup {
  CCalcRun& run;
  const CRoughness& rough;
  const char* func;         // for the messages
  const char* warnDiamond;  // the roughness warnings of each turn
  const char* warnSquare;
};

// The first column of a square-turn row (the rows between lattice rows
// start at 0, the lattice rows at h).
inline int SquareRowStart(int x0, int y, const SLevel& lv) {
  const int p = ((2 * y) / lv.S + 1) % 2;
  return x0 + int(WrapMod(int64_t(x0) + int64_t(p) * (lv.S / 2), lv.S));
}

// Estimates the points of one turn in rows y0 .. y1 - 1 and columns
// x0 .. x1 - 1 of the map (a whole flat map, or one tile) into f. last gets
// the last value written. False (reported) on an abort or a point without
// samples.
//
// A row goes in two sweeps: the estimates and roughness values of all its
// points (independent of each other), then the random draws in point order
// and the writes. The draws, warnings and values are those of one sweep
// point by point: every sample lies on the previous lattice or among the
// turn's other points, never on a point of the same turn. So bands of rows
// go to the worker pool, each band drawing from where one thread's draws
// would be at its first row (a row draws once per point), and the calling
// thread's random state ends where one thread's would.
//
// outRow(y) gives where the row's new points go: the map pixel (x0, y).
constexpr int64_t kBandPoints = 16384;  // below this a turn stays on one thread

template <bool Diamond, class OutRow>
bool RunTurnOf(const SField& f, const SLevel& lv, int x0, int x1, int y0, int y1, STurnSetup& ts, float* last,
               OutRow&& outRow) {
  constexpr bool diamond = Diamond;
  const int(&dx)[4] = diamond ? kDiamondDx : kSquareDx;
  const int(&dy)[4] = diamond ? kDiamondDy : kSquareDy;
  const int rowStep = diamond ? lv.S : lv.h;
  const int firstRow = diamond ? y0 + int(WrapMod(int64_t(y0) + lv.h, lv.S)) : y0 + int(WrapMod(y0, lv.h));
  const int c = ts.rough.Cell();
  // The amplitude of each roughness value, as the point formula gives it.
  float amplitude[256];
  for (int r = 0; r < 256; ++r) amplitude[r] = float(r) * lv.M / 255.0f;
  // The columns and rows whose far samples all lie in the window's plain
  // part (SField::Holds).
  const int xl = f.wrap ? f.ox : std::max(f.ox, 0), xh = f.wrap ? f.ox + f.ww : std::min(f.ox + f.ww, f.mapW);
  const int yl = f.wrap ? f.oy : std::max(f.oy, 0), yh = f.wrap ? f.oy + f.wh : std::min(f.oy + f.wh, f.mapH);
  const size_t rowPoints = x1 > x0 ? size_t((x1 - x0) / lv.S + 1) : 0;
  const auto rowStart = [&](int y) {
    return diamond ? x0 + int(WrapMod(int64_t(x0) + lv.h, lv.S)) : SquareRowStart(x0, y, lv);
  };
  const auto rowCount = [&](int xStart) { return xStart < x1 ? (x1 - 1 - xStart) / lv.S + 1 : 0; };
  // The draws before each row.
  const int rows = firstRow < y1 ? (y1 - 1 - firstRow) / rowStep + 1 : 0;
  std::vector<uint64_t> drawsBefore(size_t(rows) + 1, 0);
  for (int j = 0; j < rows; ++j)
    drawsBefore[size_t(j) + 1] = drawsBefore[size_t(j)] + uint64_t(rowCount(rowStart(firstRow + j * rowStep)));
  const int workers = CWorkerPool::Shared().Size();
  const int bands = workers <= 1 || int64_t(drawsBefore.back()) < kBandPoints ? std::min(rows, 1)
                                                                              : std::min(rows, 4 * workers);
  struct SBand {
    int j0 = 0, j1 = 0;
    uint32_t endState = 0;
    float last = 0.0f;
    bool wrote = false, complete = false;
  };
  std::vector<SBand> band(static_cast<size_t>(bands));
  const uint32_t state0 = RandState();
  for (int b = 0; b < bands; ++b) {
    band[size_t(b)].j0 = int(int64_t(rows) * b / bands);
    band[size_t(b)].j1 = int(int64_t(rows) * (b + 1) / bands);
    band[size_t(b)].endState = RandStateAfter(state0, drawsBefore[size_t(band[size_t(b)].j0)]);
  }
  const EPoolEnd end = ts.run.Pool(bands, [&](CPoolItem& item) {
    SBand& my = band[size_t(item.Index())];
    std::vector<float> baseRow(rowPoints), noiseRow(rowPoints);
    std::vector<int> roughRow(rowPoints);
    float* bases = baseRow.data();
    int* rs = roughRow.data();
    CRoughRows roughRows(ts.rough);
    roughRows.Reset(x0, x1);
    const uint32_t own = RandState();
    SeedRand(my.endState);
    bool ok = true;
    for (int j = my.j0; j < my.j1 && ok; ++j) {
      const int y = firstRow + j * rowStep;
      item.Units(1);
      if (!item.Go()) {
        ok = false;
        break;
      }
      const int xStart = rowStart(y);
      const CRoughness::SRow row = ts.rough.RowAt(y / c, ts.rough.FracOf(y % c));
      const bool rowPlain = y - lv.far >= yl && y + lv.far < yh;
      // The estimates: the points whose samples all lie in the array's plain
      // part (k in kLo .. kHi - 1) in one run, the others checked one by one.
      const int n = rowCount(xStart);
      int kLo = n, kHi = n;
      if (rowPlain) {
        const int64_t lo = int64_t(xl) + lv.far - xStart, hi = int64_t(xh) - lv.far - xStart;
        kHi = hi <= 0 ? 0 : int(std::min<int64_t>(n, (hi + lv.S - 1) / lv.S));
        kLo = lo <= 0 ? 0 : int(std::min<int64_t>(kHi, (lo + lv.S - 1) / lv.S));
      }
      int points = 0;
      bool failed = false;
      auto checked = [&](int to) {
        for (; !failed && points < to; ++points)
          failed = !Estimate<true>(f, xStart + points * lv.S, y, dx, dy, lv.h, lv.far, bases[points]);
        if (failed) --points;
      };
      checked(kLo);
      if (!failed) {
        EstimateRun<Diamond>(&f.At(xStart + kLo * lv.S, y), f.stride, lv.S, lv.h, lv.far, bases + kLo, kHi - kLo);
        points = kHi;
        checked(n);
      }
      // The roughness values, with their warnings in point order.
      const int plain = roughRows.Values(row, xStart, lv.S, points, rs);
      for (int k = plain, x = xStart + plain * lv.S; k < points; ++k, x += lv.S) {
        int r = ts.rough.At(row, x / c, ts.rough.FracOf(x % c), x, y);
        if (r < 0) {
          ReportError(diamond ? ts.warnDiamond : ts.warnSquare);
          r = 0;
        }
        rs[k] = r;
      }
      if (points > 0) {
        float* noise = noiseRow.data();
        RandSignedFill(noise, points);
        float* out = outRow(y) + (xStart - x0);
        float v = 0.0f;
        for (int k = 0; k < points; ++k, out += lv.S) {
          const int r = rs[k];
          v = bases[k] + (r < 256 ? amplitude[r] : float(r) * lv.M / 255.0f) * noise[k];
          *out = v;
        }
        my.last = v;
        my.wrote = true;
      }
      if (failed) {
        ReportErrorF("%s error\r\n - all GetPixel ops failed in %s turn", ts.func, diamond ? "diamond" : "square");
        ok = false;
        break;
      }
      item.ThrottleUnits(points, kThrottlePoint);
    }
    my.endState = RandState();
    my.complete = ok;
    SeedRand(own);
    return ok;
  });
  // The random state and the last value as one thread leaves them: up to
  // the first band that did not finish.
  uint32_t state = state0;
  for (const SBand& b : band) {
    state = b.endState;
    if (b.wrote) *last = b.last;
    if (!b.complete) break;
  }
  SeedRand(state);
  return end == EPoolEnd::kDone;
}

template <class OutRow>
bool RunTurn(ETurn turn, const SField& f, const SLevel& lv, int x0, int x1, int y0, int y1, STurnSetup& ts, float* last,
             OutRow&& outRow) {
  return turn == ETurn::Diamond ? RunTurnOf<true>(f, lv, x0, x1, y0, y1, ts, last, outRow)
                                : RunTurnOf<false>(f, lv, x0, x1, y0, y1, ts, last, outRow);
}
// The points written into f itself.
bool RunTurn(ETurn turn, const SField& f, const SLevel& lv, int x0, int x1, int y0, int y1, STurnSetup& ts,
             float* last) {
  return RunTurn(turn, f, lv, x0, x1, y0, y1, ts, last, [&](int y) { return &f.At(x0, y); });
}

// The levels' lattice and amplitude; d is halved first.
SLevel LevelOf(int b, int i, float& d, float fractalFactor) {
  SLevel lv;
  lv.S = int(double(b) / std::pow(2.0, i));
  lv.h = lv.S / 2;
  lv.far = (3 * lv.S) / 2;
  d /= 2.0f;
  lv.M = float((1.0 - std::exp(-0.00512 * double(d))) * 50.0 * double(fractalFactor));
  return lv;
}

int64_t LevelUnits(int nLevels, int64_t perLevel) {
  int64_t total = 0;
  for (int i = 0; i < nLevels; ++i) total += int64_t(double(perLevel) / std::pow(2.0, i));
  return total;
}

void SetCell(CMapWrap* grid, int x, int y, uint8_t value) {
  if (grid) grid->SetPixel(x, y, &value);
}

// The summary of a tile after a turn: the last value against the source's
// range.
uint8_t TileSummary(float last, float mn, float mx, bool diamond) {
  double k = 0.0;
  if (mx > mn) k = std::trunc(std::clamp(10.0 * (double(last) - mn) / (double(mx) - mn), -1e6, 1e6));
  if (k == 0.0) return 0;
  return uint8_t(WrapMod(int64_t(k) + (diamond ? 130 : 70), 256));
}

}  // namespace

// ---- The flat form ----

bool calc_HF_Inflate(CMapWrap* hf, CMapWrap* dm, int nLevels, float fractalFactor) {
  CCalcRun run("calc_HF_Inflate", CCalcRun::kSepOld);
  CCalcRun said("calc_HF_Inflate");  // the messages with a colon
  if (!hf) return said.Fail("invaid handle to HF");
  if (!dm) return said.Fail("invaid handle to DM");
  if (!dm->IsInitAs(MAPTYPE_DM)) return said.Fail("DM is not initalised");
  if (!hf->IsInitAs(MAPTYPE_HF)) return said.Fail("HF is not initalised");
  if (hf->GetMosaicFlag()) return said.Fail("HF is a mosaic");
  WriteLogStr("Inflating heightfield");
  if (!run.FetchGroup(nullptr)) return said.Fail("Could not get group handle");
  CMapGroup* group = run.Group();
  // Refused before the heightfield is freed: beyond 13 levels the factor's
  // square overflows the size check.
  if (nLevels < 0 || nLevels > kMaxFlatLevels)
    return said.FailF("cannot inflate by %d levels (0 to %d)", nLevels, kMaxFlatLevels);
  const int w = hf->GetWidth(), h = hf->GetHeight(), dmW = dm->GetWidth(), dmH = dm->GetHeight();
  const int r = w / dmW;
  if (r == 0) return said.Fail("the design map is wider than the heightfield");
  const float s0 = hf->GetHorizScale();
  const int b = int(std::pow(2.0, nLevels));
  if (int64_t(w) * h * b * b > kMaxFlatPixels)
    return said.FailF(
        "cannot inflate to a map size larger than %d x %d. \r\n   (%lld x %lld was attempted, with a DM of %d x %d.)",
        8192, 8192, (long long)(int64_t(w) * b), (long long)(int64_t(h) * b), dmW, dmH);
  if (!run.TakeBusy(dm, "Design map is busy") || !run.TakeBusy(hf, "Heightfield is busy")) return false;

  // The seeds: a copy of the heightfield, which is then made anew.
  std::vector<float> swap;
  try {
    swap.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return run.Fail("Cannot initialise swap map");
  }
  if (!hf->ForEachSpan<const float>(hf->GetRect(), [&](int x, int y, const float* p, int n) {
        std::memcpy(&swap[size_t(y) * size_t(w) + size_t(x)], p, sizeof(float) * size_t(n));
      }))
    return run.Fail("Cannot copy to swap map");
  const bool wrap = hf->GetWrapFlag();
  const int W = w * b, H = h * b;
  run.ReleaseBusy(hf);
  hf->FreeMap(false);
  if (!hf->InitMap(W, H, MAPTYPE_HF, s0 / float(b), wrap)) {
    // The old altitudes go back rather than leave the project without a heightfield.
    if (hf->InitMap(w, h, MAPTYPE_HF, s0, wrap))
      hf->ForEachSpan<float>(hf->GetRect(), [&](int x, int y, float* p, int n) {
        std::memcpy(p, &swap[size_t(y) * size_t(w) + size_t(x)], sizeof(float) * size_t(n));
      });
    return run.Fail("Cannot initialise map");
  }
  if (!run.TakeBusy(hf, "Heightfield is busy")) return false;
  // The raw array; a layer with mip-maps gives none and is written at the end.
  SFlatPixels<float> view = hf->FlatPixels<float>(*run.BusyOf(hf));
  std::vector<float> own;
  if (!view) own.assign(size_t(W) * size_t(H), 0.0f);
  const SField field{view ? view.data : own.data(), view ? view.stride : W, 0, 0, W, H, W, H, wrap};
  auto storeOwn = [&] {
    if (!own.empty())
      hf->ForEachSpan<float>(hf->GetRect(), [&](int x, int y, float* p, int n) {
        std::memcpy(p, &own[size_t(y) * size_t(W) + size_t(x)], sizeof(float) * size_t(n));
      });
  };

  run.OpenProgress("Preparing heightfield for inflation", true, true);
  run.BeginUnits(h, ECalcPoll::Report);
  for (int y = 0; y < h; ++y) {
    if (!run.Unit()) {
      storeOwn();
      return run.Fail("Calculation aborted due to errors");
    }
    for (int x = 0; x < w; ++x) field.At(x * b, y * b) = swap[size_t(y) * size_t(w) + size_t(x)];
    run.ThrottleUnits(w, kThrottleCopy);
  }
  std::vector<float>().swap(swap);

  group->SetCurTileSizeDM(b * r);
  run.SetTitle("Inflating heightfield");
  run.BeginUnits(LevelUnits(nLevels, (3 * int64_t(H)) / 2), ECalcPoll::Report);
  CRoughness rough;
  bool ok = rough.Load(*dm, b * r);
  STurnSetup ts{run,
                rough,
                "calc_HF_Inflate",
                "calc_HF_Inflate WARNING\n - roughness interpolation failed, defaulting to 0",
                "calc_HF_Inflate WARNING\n - roughness interpolation failed, defaults to 0"};
  float d = s0, last = 0.0f;
  for (int i = 0; ok; ++i) {
    if (int(double(b) / std::pow(2.0, i)) < 2) break;
    const SLevel lv = LevelOf(b, i, d, fractalFactor);
    group->SetCurHorizScaleHF(d);
    ok = RunTurn(ETurn::Diamond, field, lv, 0, W, 0, H, ts, &last) &&
         RunTurn(ETurn::Square, field, lv, 0, W, 0, H, ts, &last);
  }
  storeOwn();
  if (!ok) return run.Fail("operation aborted due to errors");
  return true;
}

// ---- The mosaic form ----

namespace {

// The names of the new mosaic: the given ones, else the destination's
// name, else "FracInflate_temp<u>" with one counter value for both.
struct SMosaicNames {
  std::string name, master;
};
SMosaicNames MosaicNames(const char* fileName, const char* mapName, const CMapWrap& dest) {
  int uid = -1;
  auto u = [&] {
    if (uid < 0) {
      CSettingsTree* tree = GetSettingsTree();
      uid = tree ? tree->GetNamedUID("FracInflate") : 0;
    }
    return uid;
  };
  SMosaicNames n;
  if (mapName && *mapName)
    n.name = mapName;
  else if (!dest.GetMapName().empty())
    n.name = dest.GetMapName();
  else
    n.name = StrFormat("FracInflate_temp%d", u());
  if (fileName && *fileName) {
    n.master = fileName;
  } else {
    CSession* session = GetSession();
    const std::string temp = session ? session->GetTempDir(true) : std::string();
    n.master = StrFormat("%s/FracInflate_temp%d/%s.mmf", temp.c_str(), u(), n.name.c_str());
  }
  return n;
}

// The tiles of a mosaic pass over the destination, one turn of one level.
struct SMosaicTurn {
  CMapWrap& dest;
  CMapWrap* grid;
  STurnSetup& ts;
  float srcMin, srcMax;
  std::vector<float> window;
  std::vector<float*> rows;  // the tile's rows while it is held
};

bool MosaicTurn(SMosaicTurn& mt, ETurn turn, const SLevel& lv) {
  CMapWrap& dest = mt.dest;
  const STileGrid g = TileGridOf(dest);
  const int W = dest.GetWidth(), H = dest.GetHeight(), T = g.side;
  const bool wrap = dest.GetWrapFlag(), diamond = turn == ETurn::Diamond;
  // Rows the turn reads: the lattice (diamond), or every h-th row (square).
  const int readStep = diamond ? lv.S : lv.h;
  return ForEachTile(g, mt.ts.run.TakeTileOrder(), [&](int tx, int ty) {
    SetCell(mt.grid, tx, ty, 70);
    const int X0 = tx * T, Y0 = ty * T, tw = std::min(T, W - X0), th = std::min(T, H - Y0);
    SPixelRect win{X0 - lv.far, Y0 - lv.far, tw + 2 * lv.far, th + 2 * lv.far};
    if (!wrap) {
      const int x1 = std::min(W, win.x + win.nx), y1 = std::min(H, win.y + win.ny);
      win.x = std::max(0, win.x);
      win.y = std::max(0, win.y);
      win.nx = x1 - win.x;
      win.ny = y1 - win.y;
    }
    mt.window.resize(size_t(win.nx) * size_t(win.ny));
    float* buf = mt.window.data();
    if (!dest.ForEachSpan<const float>(win, [&](int x, int y, const float* p, int n) {
          if (WrapMod(y, readStep) == 0)
            std::memcpy(buf + size_t(y - win.y) * size_t(win.nx) + size_t(x - win.x), p, sizeof(float) * size_t(n));
        }))
      return false;
    const SField f{buf, win.nx, win.x, win.y, win.nx, win.ny, W, H, wrap};
    float last = 0.0f;
    // The new points go straight into the tile: the turn reads none of
    // them, only the rows copied into the window. The tile is held while
    // its row walk runs, so the turn runs at its last row with every row's
    // pixels at hand.
    mt.rows.resize(size_t(th));
    bool turned = false, ran = false;
    const bool held = dest.ForEachSpan<float>({X0, Y0, tw, th}, [&](int, int y, float* p, int) {
      mt.rows[size_t(y - Y0)] = p;
      if (y < Y0 + th - 1) return true;
      ran = true;
      turned = RunTurn(turn, f, lv, X0, X0 + tw, Y0, Y0 + th, mt.ts, &last,
                       [&](int row) { return mt.rows[size_t(row - Y0)]; });
      return turned;
    });
    if (ran && !turned) return false;
    if (!held) return mt.ts.run.Fail("Call to SetPixel failed (1)");
    SetCell(mt.grid, tx, ty, TileSummary(last, mt.srcMin, mt.srcMax, diamond));
    return true;
  });
}

}  // namespace

bool calc_HF_InflateMosaic(CMapWrap* src, CMapWrap* dest, const char* fileName, const char* mapName, int tileSize,
                           CVar* format, CMapWrap* dm, int nLevels, float fractalFactor) {
  CCalcRun run("calc_HF_InflateMosaic", CCalcRun::kSepOld);
  WriteLogStr("Inflating heightfield (mosaic)");
  if (!run.FetchGroup(nullptr)) return false;
  CMapGroup* group = run.Group();
  if (!dm) return run.Fail("invalid DM handle");
  if (!src) return run.Fail("invalid MapSrc handle");
  if (!dest) return run.Fail("invalid MapDest handle");
  if (!dm->IsInitAs(MAPTYPE_DM)) return run.Fail("design map not initialsed");
  if (!src->IsInitAs(MAPTYPE_HF)) return run.Fail("source heightfield not initialsed");
  const int w = src->GetWidth(), h = src->GetHeight();
  const int r = w / dm->GetWidth();
  const float s0 = src->GetHorizScale();
  if (nLevels <= 0) {
    ReportError("calc_HF_InflateMosaic error\nlevels <= 0");
    return false;
  }
  // Refused before the destination is freed: sizes past an int, a design
  // map wider than the heightfield, a destination that is the source or the
  // design map, tiles the lattice does not divide, an unusable format.
  if (nLevels > kMaxMosaicLevels || (int64_t(w) << nLevels) > INT_MAX || (int64_t(h) << nLevels) > INT_MAX)
    return run.FailF("cannot inflate %d x %d by %d levels", w, h, nLevels);
  const int b = 1 << nLevels;
  if (r == 0) return run.Fail("the design map is wider than the heightfield");
  if (dest == src || dest == dm) return run.Fail("the destination is the source or the design map");
  if (tileSize <= 0 || tileSize % b != 0) return run.FailF("tile size %d is not a multiple of %d", tileSize, b);
  const SMosaicNames names = MosaicNames(fileName, mapName, *dest);
  CVar* fmt = format ? format : GetFormatByExt("HF", MAPTYPE_HF, "hfz");
  if (!fmt) return run.Fail("cannot get heightfield format");
  if (!fmt->IsType(VarID_FileConfig)) {
    run.Fail("format data is incorrect type");
    return run.FailF("format variable is of type '%s'", VARFAC_TypeName(fmt->GetType()).c_str());
  }
  const CFileConfig* cfg = fmt->As<CFileConfig>();
  if (!cfg) return run.Fail("cannot get format data");
  if ((cfg->Flags & (FFF_NATIVE | FFF_MOSAIC)) != (FFF_NATIVE | FFF_MOSAIC))
    return run.FailF(
        "Cannot use non-native/non-mosiac format '%s'.\r\n - Please select a 'native' heightfield format in the file "
        "preferences window.",
        cfg->FileExt.c_str());

  const int W = w * b, H = h * b;
  if (dest->IsInit()) dest->FreeMap(false);
  if (!dest->InitMosaic(W, H, tileSize, MAPTYPE_HF, names.name.c_str(), names.master.c_str(), fmt, s0 / float(b),
                        src->GetWrapFlag(), false))
    return run.Fail("could not initialise maps");
  if (!run.TakeBusy(src, "source map was busy") || !run.TakeBusy(dest, "dest map was busy")) return false;

  // Copy stage: the source pixels become the seeds at multiples of b.
  const STileGrid sg = TileGridOf(*src);
  CMapWrap* grid = nullptr;
  if (sg.tilesX * sg.tilesY > 1 && !(grid = run.ProgressGrid(sg.tilesX, sg.tilesY, MAPTYPE_BYTE, false)))
    return run.Fail("cannot create prog map");
  run.OpenProgressGrid("Preparing heightfield for inflation", 1, true, grid != nullptr);
  run.BeginUnits(src->GetPixelCount(), ECalcPoll::Report);
  float srcMin = 1e10f, srcMax = -1e10f;
  const bool copied = ForEachTile(sg, run.TakeTileOrder(), [&](int tx, int ty) {
    SetCell(grid, tx, ty, 70);
    const int x0 = tx * sg.side, y0 = ty * sg.side;
    const SPixelRect block{x0, y0, std::min(sg.side, w - x0), std::min(sg.side, h - y0)};
    const bool ok = src->ForEachSpan<const float>(block, [&](int x, int y, const float* p, int n) {
      if (!run.Units(n)) return false;
      run.ThrottleUnits(n, kThrottleCopy);
      for (int t = 0; t < n; ++t) {
        if (p[t] > srcMax)
          srcMax = p[t];
        else if (p[t] < srcMin)
          srcMin = p[t];
      }
      return dest->ForEachSpan<float>({x * b, y * b, (n - 1) * b + 1, 1}, [&](int dx, int, float* d, int m) {
        for (int k = int(WrapMod(-dx, b)); k < m; k += b) d[k] = p[(dx + k) / b - x];
      });
    });
    SetCell(grid, tx, ty, 6);
    return ok;
  });
  if (!copied) return run.Fail("Get/Set pixel failed in copy stage");
  run.ReleaseBusy(src);
  src->FreeMap(false);

  group->SetCurTileSizeDM(b * r);
  const STileGrid dg = TileGridOf(*dest);
  CMapWrap* tiles = nullptr;
  if (dg.tilesX * dg.tilesY > 1 && !(tiles = run.ProgressGrid(dg.tilesX, dg.tilesY, MAPTYPE_BYTE, false)))
    return run.Fail("cannot create prog map");
  if (tiles)
    run.OpenProgressGrid("Inflating heightfield", 1, true, true);
  else
    run.OpenProgress("Inflating heightfield", true, true);
  run.BeginUnits(LevelUnits(nLevels, (3 * int64_t(dg.tilesY) * dg.tilesX * tileSize) / 2), ECalcPoll::Report);
  CRoughness rough;
  bool ok = rough.Load(*dm, b * r);
  const char* warn = "calc_HF_InflateMosaic WARNING\n - roughness interpolation failed, defaults to 0";
  STurnSetup ts{run, rough, "calc_HF_InflateMosaic", warn, warn};
  SMosaicTurn mt{*dest, tiles, ts, srcMin, srcMax, {}, {}};
  float d = s0;
  for (int i = 0; ok && i < nLevels; ++i) {
    const SLevel lv = LevelOf(b, i, d, fractalFactor);
    group->SetCurHorizScaleHF(d);
    run.SetTitle("Inflating mosaic (diamond turn)");
    ok = MosaicTurn(mt, ETurn::Diamond, lv);
    if (ok) {
      run.SetTitle("Inflating mosaic (square turn)");
      ok = MosaicTurn(mt, ETurn::Square, lv);
    }
  }
  if (!ok) {
    ReportError("calc_HF_InflateMosaic error\n - operation terminated prematurely");
    return false;
  }
  return true;
}

}  // namespace vorn
