/*
 * Builds fractal heightfields by diamond-square subdivision on a square working lattice of side
 * 2^p + 1, whose first 2^p rows and columns become the output map. One group of functions starts
 * at full size and halves the step at each level; the other starts at 3 x 3 and doubles the
 * lattice. A level fills the square centres first and the edge midpoints second, since the
 * midpoints read the new centres. Random numbers are drawn point by point, so the order of the
 * loops is part of the result. The map functions accept only an output map that is not yet
 * initialised.
 */
#include "calc/heightfield/HFFractal.h"

#include <cmath>
#include <vector>

#include "calc/CalcFrame.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "project/PerlinGen.h"

namespace vorn {

namespace {

// A working lattice: a flat heightfield held busy by this code, read and
// written through its array.
class CLattice {
 public:
  // Can be called again on a lattice in use: the old contents are freed first. If the map cannot
  // be made, m_n stays 0 and Inside rejects every point.
  bool Init(int n) {
    Free();
    if (!m_map.InitMap(n, n, MAPTYPE_HF, 1.0f, false)) return false;
    m_busy = std::make_unique<CMapBusyFlag>(&m_map);
    m_px = m_map.FlatPixels<float>(*m_busy);
    m_n = n;
    return bool(m_px);
  }
  // Goes from user to owner: the pixel view is dropped first, then the busy flag it was obtained
  // with, and the map last.
  void Free() {
    m_px = {};
    m_busy.reset();
    m_map.FreeMap(true);
    m_n = 0;
  }
  int Side() const { return m_n; }
  // As unsigned, a negative coordinate becomes a huge number, so one comparison per axis covers
  // both ends.
  bool Inside(int x, int y) const { return unsigned(x) < unsigned(m_n) && unsigned(y) < unsigned(m_n); }
  float& At(int x, int y) { return m_px.At(x, y); }
  // Returns false on an empty lattice and then leaves mn and mx as they were.
  bool Range(float& mn, float& mx) const {
    if (m_n <= 0) return false;
    mn = mx = m_px.At(0, 0);
    for (int y = 0; y < m_n; ++y)
      for (int x = 0; x < m_n; ++x) {
        const float v = m_px.At(x, y);
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
      }
    return true;
  }

 private:
  CMapWrap m_map;
  std::unique_ptr<CMapBusyFlag> m_busy;
  SFlatPixels<float> m_px;
  int m_n = 0;
};

// The estimate with outliers damped over the candidates that lie inside:
// one or two values their mean, three or four (min + max + mean of the
// others) / 3; none: nothing.
bool Estimate(CLattice& lat, const int (*offsets)[2], int x, int y, int h, float& out) {
  float sum = 0.0f, mn = 0.0f, mx = 0.0f;
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    // The offsets are unit directions, scaled here by half the current step. At the lattice edge
    // some candidates fall outside and are left out, so a border midpoint has three.
    const int cx = x + offsets[i][0] * h, cy = y + offsets[i][1] * h;
    if (!lat.Inside(cx, cy)) continue;
    const float v = lat.At(cx, cy);
    if (count == 0) {
      mn = mx = v;
    } else {
      mn = v < mn ? v : mn;
      mx = v > mx ? v : mx;
    }
    sum += v;
    ++count;
  }
  // out is not touched here, so callers load it beforehand with the value to keep.
  if (count == 0) return false;
  // The values 1, 2, 3 and 10 give (1 + 10 + 2.5) / 3 = 4.5. With three values the formula equals
  // their plain mean.
  out = count <= 2 ? sum / float(count) : (mn + mx + (sum - mn - mx) / float(count - 2)) / 3.0f;
  return true;
}

constexpr int kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kEdges[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// fn(x, y) over the diamond step's points of step s, then (square) the
// square step's; fn returns false to stop.
template <class Fn>
bool DiamondPoints(int n, int s, Fn&& fn) {
  // The points are the centres of squares of side s: for n = 17, s = 8 they lie at 4 and 12 on
  // both axes.
  const int h = s / 2;
  for (int y = h; y < n; y += s)
    for (int x = h; x < n; x += s)
      if (!fn(x, y)) return false;
  return true;
}
template <class Fn>
bool SquarePoints(int n, int s, Fn&& fn) {
  // The points are the midpoints of the squares' sides. For n = 17, s = 8, rows 0, 8 and 16 hold x
  // = 4 and 12, and rows 4 and 12 hold x = 0, 8 and 16.
  const int h = s / 2;
  for (int y = 0; y < n; y += h)
    for (int x = (y % s == 0) ? h : 0; x < n; x += s)
      if (!fn(x, y)) return false;
  return true;
}

// The fixed modes call no random function, so the mode also shifts which random numbers the later
// points receive.
float CentreValue(int mode, float altRange) {
  switch (mode) {
    case -2: return -altRange;
    case -1: return -altRange * RandUnit();
    case 0: return altRange * RandSigned() * 0.66f;
    case 1: return altRange * RandUnit();
    case 2: return altRange;
    case 3: return altRange * 0.66f;
    default: return 0.0f;  // 10, and every other mode
  }
}

void ZeroBorder(CLattice& lat) {
  const int n = lat.Side();
  for (int i = 0; i < n; ++i) lat.At(i, 0) = lat.At(i, n - 1) = lat.At(0, i) = lat.At(n - 1, i) = 0.0f;
}

// The last column from the first, then the last row from the first.
void CopyEdges(CLattice& lat) {
  // The order matters for the last corner: it takes the value of (n - 1, 0), which the first loop
  // has just set from (0, 0). All four corners end up equal.
  const int n = lat.Side();
  for (int y = 0; y < n; ++y) lat.At(n - 1, y) = lat.At(0, y);
  for (int x = 0; x < n; ++x) lat.At(x, n - 1) = lat.At(x, 0);
}

// The levels of the plain fractal on a fresh lattice of side 2^p + 1; gen
// (or null) reports progress, throttles and takes an abort at the start of
// the next level.
void PlainLevels(CLattice& lat, int p, float r, bool wrapFlag, CCalcRun* gen) {
  const int n = lat.Side();
  // A wrapping lattice keeps the corners that Init left, which are not drawn at random.
  if (!wrapFlag) {
    lat.At(0, 0) = RandSigned();
    lat.At(0, n - 1) = RandSigned();
    lat.At(n - 1, 0) = RandSigned();
    lat.At(n - 1, n - 1) = RandSigned();
  }
  for (int k = 0; k < p && !(gen && gen->Aborted()); ++k) {
    // For p = 4 the steps are 16, 8, 4 and 2. With r = 0.5 the displacement d goes 1, 0.5, 0.25,
    // 0.125, so a smaller r gives smoother terrain.
    const int s = 1 << (p - k);
    const float d = float(std::pow(double(r), double(k)));
    auto point = [&](const int(*offsets)[2]) {
      return [&, offsets](int x, int y) {
        if (gen) {
          gen->Unit();  // an abort takes effect at the next level
          gen->Throttle(32768);
        }
        float e = lat.At(x, y);
        Estimate(lat, offsets, x, y, s / 2, e);
        lat.At(x, y) = e + RandSigned() * d;
        return true;
      };
    };
    DiamondPoints(n, s, point(kCorners));
    SquarePoints(n, s, point(kEdges));
    // Repeated at every level so that the next one interpolates from matching edges. The last row
    // and column then repeat the first, and leaving them out of the map gives a seamless tile.
    if (wrapFlag) CopyEdges(lat);
  }
}

// The lattice's pixels 0 .. side-1 into a freshly initialised output.
template <class Fn>
void CopyOut(CLattice& lat, CMapWrap& out, Fn&& value) {
  // The output is one pixel smaller per side than the lattice, so the last row and column are
  // never read.
  out.ForEachSpan<float>(out.GetRect(), [&](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = value(lat.At(x + i, y));
  });
}

}  // namespace

bool calc_HF_DiamondSquare(CMapWrap* map, int p, float r, float altRange, bool wrapFlag, bool showProgress) {
  CCalcRun run("CMapGroup::HF_DiamondSquare", CCalcRun::kSepOld);
  if (!run.FetchGroup("cannot get map group")) return false;
  if (!map) return run.Fail("invalid map handle");
  if (map->IsInit()) return run.Fail("map already initialised");
  if (!(r >= 0.01f && r <= 0.99f)) return run.Fail("R outside 0.01 -> 0.99 range");
  if (p < 4 || p > 13) {
    // The side is worked out for the message only, and the test keeps the shift valid: p = 14
    // reports 16384, while a negative p reports 0.
    const int side = p >= 0 && p < 31 ? 1 << p : 0;
    return run.FailF("size too big (%d x %d)\n - Must be within 16 x 16 -> 8192 x 8192 range", side, side);
  }
  const int n = (1 << p) + 1;
  CLattice lat;
  if (!lat.Init(n)) {
    ReportError("calc_HF_DiamondSquare error\r\nCannot initialise working heightfield");
    return false;
  }
  // The checks above report under the map group's name; from here on, progress, busy flag and
  // abort belong to this second run.
  CCalcRun gen("calc_HF_DiamondSquare", CCalcRun::kSepOld);
  gen.FetchGroup(nullptr);
  if (!gen.TakeBusy(map, "map is busy")) return false;
  if (showProgress) gen.OpenProgress("Generating fractal", true, true);
  // Close to the real work: each lattice point except the four corners is computed once.
  gen.BeginUnits(int64_t(n) * n, showProgress ? ECalcPoll::Report : ECalcPoll::Abort);
  PlainLevels(lat, p, r, wrapFlag, &gen);
  const bool aborted = gen.Aborted();
  float mn = 0.0f, mx = 0.0f;
  lat.Range(mn, mx);
  // After an abort the lattice is not needed any more, so its memory is returned before the output
  // map is allocated.
  if (aborted) lat.Free();
  const int side = 1 << p;
  if (!map->InitMap(side, side, MAPTYPE_HF, 1.0f, wrapFlag)) {
    ReportError("calc_HF_DiamondSquare error\r\nCannot initialise output heightfield");
    return false;
  }
  if (aborted) return false;  // initialised and empty
  // The heights are stretched to 0 .. altRange: with mn = -2, mx = 3 and altRange = 100, a value
  // of 0.5 becomes 100 * 2.5 / 5 = 50. The extremes are those of the whole lattice and may lie in
  // the row or column that is not copied. A range of 0 would divide by zero, hence the test below.
  const float range = mx - mn;
  bool stopped = false;
  map->ForEachSpan<float>(map->GetRect(), [&](int x, int y, float* px, int count) {
    // An abort ends the copy after this row.
    stopped = gen.AbortFlag();
    for (int i = 0; i < count; ++i) px[i] = range == 0.0f ? 0.0f : altRange * (lat.At(x + i, y) - mn) / range;
    return !stopped;
  });
  return !stopped;
}

bool calc_HF_DiamondSquareR(CMapWrap* map, int p, float r, float altRange, int centreMode) {
  CCalcRun run("calc_HF_DiamondSquareR", CCalcRun::kSepOld);
  if (!map) return run.Fail("invalid map handle");
  if (map->IsInit()) return run.Fail("map already initialised");
  if (!(r >= 0.01f && r <= 0.99f)) return run.Fail("R outside 0.01 -> 0.99 range");
  if (p < 4 || p > 12) return run.Fail("size outside 16 x 16 -> 4096 x 4096 range");
  const int n = (1 << p) + 1, m = (n - 1) / 2;
  // Half the side, the radius at which the displacement has faded to nothing.
  const float r0 = float(1 << (p - 1));
  CLattice lat;
  if (!lat.Init(n)) return run.Fail("cannot initialise working heightfield");
  for (int f = 1;; ++f) {
    // f counts from 1, so the first step is the whole side, and the loop ends after step 2.
    const int s = 1 << (p - f + 1);
    if (s <= 1) break;
    const float d = float(std::pow(double(r), double(f - 1)));
    auto point = [&](const int(*offsets)[2]) {
      return [&, offsets](int x, int y) {
        float e = lat.At(x, y);
        Estimate(lat, offsets, x, y, s / 2, e);
        const float dist = float(std::sqrt(double((x - m) * (x - m) + (y - m) * (y - m))));
        // The displacement falls linearly with the distance from the centre. For p = 4, r0 is 8
        // and point (8, 4) at distance 4 gets half of it. From r0 outwards the plain estimate is
        // kept and no random number is drawn.
        lat.At(x, y) = r0 > dist ? e + RandSigned() * altRange * d * (1.0f - dist / r0) : e;
        return true;
      };
    };
    if (f == 1) {
      // The first level has a single centre point, which centreMode sets directly instead of
      // estimating it from the corners.
      lat.At(s / 2, s / 2) = CentreValue(centreMode, altRange);
    } else {
      DiamondPoints(n, s, point(kCorners));
    }
    SquarePoints(n, s, point(kEdges));
    // Done at every level, so that the next one interpolates towards a border of 0 and the terrain
    // sinks to it.
    ZeroBorder(lat);
  }
  ZeroBorder(lat);
  const int side = 1 << p;
  if (!map->InitMap(side, side, MAPTYPE_HF, 1.0f, false)) {
    ReportError("CMapGroup::HF_DiamondSquareB error\r\n - cannot initialise output heightfield");
    return false;
  }
  CopyOut(lat, *map, [](float v) { return v; });
  return true;
}

namespace {

// The grown lattice of side 2^p + 1 (messages under run).
bool GrowR2(CCalcRun& run, CLattice& lat, int p, float r, float altRange, int centreMode, int edgeMode) {
  CLattice swap;
  for (int g = 1; g <= p; ++g) {
    const int n = (1 << g) + 1;
    if (g == 1) {
      if (!lat.Init(3)) return run.Fail("cannot initialise FracMap to new size");
    } else {
      const int old = lat.Side();
      // Init on lat discards its contents, so the old generation is parked in swap while lat
      // grows.
      if (!swap.Init(old)) return run.Fail("cannot initialise swap map");
      for (int y = 0; y < old; ++y)
        for (int x = 0; x < old; ++x) swap.At(x, y) = lat.At(x, y);
      if (!lat.Init(n)) return run.Fail("cannot initialise FracMap to new size");
      // Old points move to the even coordinates, (1, 1) to (2, 2), and leave a gap of one between
      // them for the new points.
      for (int y = 0; y < old; ++y)
        for (int x = 0; x < old; ++x) lat.At(2 * x, 2 * y) = swap.At(x, y);
      swap.Free();
    }
    const float rr = float(n - 1) * 0.5f;
    const int m = (n - 1) / 2;
    const float d = float(std::pow(double(r), double(g - 1)));
    auto displace = [&](int x, int y, float e) {
      // Drawing before the distance test makes the number of draws depend on the lattice size
      // alone, not on which points lie inside the radius.
      const int seed = Rand();  // drawn for every point
      const float dist = float(std::sqrt(double((x - m) * (x - m) + (y - m) * (y - m))));
      if (!(rr > dist)) return e;
      return e + CPerlinGen::IntNoise(x, y, seed) * altRange * d * (1.0f - dist / rr);
    };
    if (g == 1) {
      // centreMode counts only with edgeMode 0. Modes 1 and 2 draw the four corners and the centre
      // at random instead, and other modes leave the points as Init made them.
      if (edgeMode == 0) {
        lat.At(1, 1) = CentreValue(centreMode, altRange);
      } else if (edgeMode == 1 || edgeMode == 2) {
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 3; ++x)
            if ((x + y) % 2 == 0) lat.At(x, y) = altRange * RandSigned();
      }
    } else {
      // Odd x and odd y: the centre of four old points. These always lie inside the lattice, so no
      // test is needed.
      for (int y = 1; y < n; y += 2)
        for (int x = 1; x < n; x += 2) {
          const float e =
              (lat.At(x - 1, y - 1) + lat.At(x - 1, y + 1) + lat.At(x + 1, y - 1) + lat.At(x + 1, y + 1)) * 0.25f;
          lat.At(x, y) = displace(x, y, e);
        }
    }
    // The points with x + y odd, starting at x = 1 in row 0 and x = 0 in row 1. Their neighbours
    // are old points and the centres filled just above, so this loop has to come second.
    for (int y = 0; y < n; ++y)
      for (int x = (y + 1) % 2; x < n; x += 2) {
        float sum = 0.0f;
        int count = 0;
        for (const auto& o : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{1, 0}, std::pair{0, 1}}) {
          if (!lat.Inside(x + o.first, y + o.second)) continue;
          sum += lat.At(x + o.first, y + o.second);
          ++count;
        }
        lat.At(x, y) = displace(x, y, count ? sum / float(count) : 0.0f);
      }
    // Applied in every generation, since the next one interpolates from the border. Mode 0 pins it
    // to 0, mode 2 makes opposite edges equal, and other modes let it run free.
    if (edgeMode == 0) ZeroBorder(lat);
    if (edgeMode == 2) CopyEdges(lat);
  }
  return true;
}

}  // namespace

bool calc_HF_DiamondSquareR2(CMapWrap* map, int p, float r, float altRange, int centreMode, int edgeMode) {
  CCalcRun run("calc_HF_DiamondSquareR2", CCalcRun::kSepOld);
  if (!map) return run.Fail("invalid map handle");
  if (map->IsInit()) return run.Fail("map already initialised");
  if (!(r >= 0.01f && r <= 0.99f)) return run.Fail("R outside 0.01 -> 0.99 range");
  if (p < 4 || p > 10) return run.Fail("size outside 16 x 16 -> 1024 x 1024 range");
  CLattice lat;
  // The lattice is finished before the output is made, so a failure here leaves the caller's map
  // uninitialised. GrowR2 has already reported it.
  if (!GrowR2(run, lat, p, r, altRange, centreMode, edgeMode)) return false;
  const int side = 1 << p;
  if (!map->InitMap(side, side, MAPTYPE_HF, 1.0f, false)) return run.Fail("cannot initialise output heightfield");
  CopyOut(lat, *map, [](float v) { return v; });
  return true;
}

namespace {
void Export(CLattice& lat, std::vector<float>& out) {
  const int n = lat.Side();
  // Row by row, with the last row and column included: p = 4 gives 17 * 17 = 289 values.
  out.resize(size_t(n) * size_t(n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) out[size_t(y) * size_t(n) + size_t(x)] = lat.At(x, y);
}
}  // namespace

bool DiamondSquareLattice(int p, float r, bool wrapFlag, std::vector<float>& lattice) {
  CLattice lat;
  // The range test comes first, so the shift is only done with a valid p. On failure the caller's
  // vector is left as it was.
  if (p < 1 || p > 13 || !lat.Init((1 << p) + 1)) return false;
  // Without a run there is no progress, throttle or abort. The values are exported as generated,
  // not stretched to an altitude range.
  PlainLevels(lat, p, r, wrapFlag, nullptr);
  Export(lat, lattice);
  return true;
}

bool DiamondSquareR2Lattice(int p, float r, float altRange, int centreMode, int edgeMode, std::vector<float>& lattice) {
  CCalcRun run("calc_HF_DiamondSquareR2", CCalcRun::kSepOld);
  CLattice lat;
  // Smaller lattices than in the map function are accepted, from p = 1. A p out of range fails
  // without a message, while failures inside GrowR2 are reported through run.
  if (p < 1 || p > 10 || !GrowR2(run, lat, p, r, altRange, centreMode, edgeMode)) return false;
  Export(lat, lattice);
  return true;
}

}  // namespace vorn
