#include "project/PerlinGen.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

// The helpers have internal linkage so that they inline into the loops
// (the core library is position-independent code).

float Hash(int x, int y, int seed) {
  // Two's-complement wrap-around, done where it is defined: in uint32_t.
  uint32_t n = uint32_t(x) + 57u * uint32_t(y) + uint32_t(seed);
  n = (n << 13) ^ n;
  const uint32_t t = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return float(1.0 - double(t) / 1073741824.0);
}

// Lattice cell of a coordinate, truncated toward zero (also for negative
// points: the lattice has always been addressed that way and terrain made
// before depends on it), with its fraction. The cell is taken modulo 2^32
// like every lattice sum, so a point past the int range and the cell after
// INT_MAX are defined; inside the range it is the plain truncation.
struct SLattice {
  uint32_t cell = 0;
  double frac = 0.0;
};
inline SLattice LatticeOf(double v) {
  const double t = std::trunc(v);
  if (!std::isfinite(t)) return {};
  if (t >= double(INT32_MIN) && t <= double(INT32_MAX)) return {uint32_t(int32_t(t)), v - t};
  return {uint32_t(int64_t(std::fmod(t, 4294967296.0))), v - t};
}

// Weight of the lower lattice point.
inline double Weight(double frac) { return 0.5 + 0.5 * std::cos(3.14159 * frac); }

// The four lattice values of a cell.
struct SCell {
  float n00, n10, n01, n11;
};
inline SCell CellAt(uint32_t cx, uint32_t cy, int seed) {
  // The next cell wraps in unsigned arithmetic; back to int modulo 2^32.
  const int x0 = int(cx), x1 = int(cx + 1u), y0 = int(cy), y1 = int(cy + 1u);
  return {Hash(x0, y0, seed), Hash(x1, y0, seed), Hash(x0, y1, seed), Hash(x1, y1, seed)};
}

inline float Blend(const SCell& c, double wx, double wy) {
  const double r0 = wx * c.n00 + (1.0 - wx) * c.n10;
  const double r1 = wx * c.n01 + (1.0 - wx) * c.n11;
  return float(wy * r0 + (1.0 - wy) * r1);
}

inline float Interpolated(double x, double y, int seed) {
  const SLattice lx = LatticeOf(x), ly = LatticeOf(y);
  return Blend(CellAt(lx.cell, ly.cell, seed), Weight(lx.frac), Weight(ly.frac));
}

// Weights already worked out along one row, by the fraction's bits: with a
// frequency of a power of two the fractions of a row repeat with the cell.
class CWeightMemo {
 public:
  void Clear() {
    for (Entry& e : m_entries) e.key = kEmpty;
  }
  double Get(double frac) {
    const uint64_t key = std::bit_cast<uint64_t>(frac);
    Entry& e = m_entries[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
    if (e.key != key) {
      e.key = key;
      e.weight = Weight(frac);
    }
    return e.weight;
  }

 private:
  static constexpr int kBits = 9;
  // Not the bits of any fraction: those lie in (-1, 1).
  static constexpr uint64_t kEmpty = 0x7FF8000000000001ull;
  struct Entry {
    uint64_t key;
    double weight;
  };
  Entry m_entries[1 << kBits];
};

}  // namespace

void CPerlinGen::Init(float frequency, int octaves, float persistence, float amplitude, int seed) {
  m_frequency = frequency;
  m_octaves = float(octaves);
  m_persistence = persistence;
  m_amplitude = amplitude;
  m_seed = seed;
  // The terms exactly as the per-point sum has always formed them.
  m_octaveList.clear();
  for (int i = 0; float(i) <= m_octaves && i <= kMaxOctaves; ++i) {
    const float f = float(std::ldexp(1.0, i)) * m_frequency;
    const float a = float(std::pow(double(m_persistence), double(i)));
    // Octaves finer than one lattice cell per pixel add only aliasing.
    if (f > 1.0f) break;
    m_octaveList.push_back({f, a});
  }
}

float CPerlinGen::IntNoise(int x, int y, int seed) { return Hash(x, y, seed); }

float CPerlinGen::InterpolatedNoise(double x, double y) const { return Interpolated(x, y, m_seed); }

float CPerlinGen::GetValue(int x, int y) const {
  float sum = 0.0f;
  for (const SOctave& o : m_octaveList)
    sum += o.weight * Interpolated(double(o.frequency * float(x)), double(o.frequency * float(y)), m_seed);
  return m_amplitude * sum;
}

void CPerlinGen::FillRow(int x0, int y, int count, float* out) const {
  if (count <= 0 || !out) return;
  std::memset(out, 0, sizeof(float) * size_t(count));
  CWeightMemo memo;
  for (const SOctave& o : m_octaveList) {
    const SLattice ly = LatticeOf(double(o.frequency * float(y)));
    const double wy = Weight(ly.frac);
    memo.Clear();
    bool haveCell = false;
    uint32_t cellX = 0;
    SCell cell{};
    for (int i = 0; i < count; ++i) {
      const int x = int(uint32_t(x0) + uint32_t(i));
      const SLattice lx = LatticeOf(double(o.frequency * float(x)));
      if (!haveCell || lx.cell != cellX) {
        cell = CellAt(lx.cell, ly.cell, m_seed);
        cellX = lx.cell;
        haveCell = true;
      }
      out[i] += o.weight * Blend(cell, memo.Get(lx.frac), wy);
    }
  }
  for (int i = 0; i < count; ++i) out[i] = m_amplitude * out[i];
}

}  // namespace vorn
