#include "project/PerlinGen.h"

#include <cmath>
#include <cstdint>

namespace vorn {

void CPerlinGen::Init(float frequency, int octaves, float persistence, float amplitude,
                      int seed) {
  m_frequency = frequency;
  m_octaves = float(octaves);
  m_persistence = persistence;
  m_amplitude = amplitude;
  m_seed = seed;
}

float CPerlinGen::IntNoise(int x, int y, int seed) {
  // Two's-complement wrap-around, done where it is defined: in uint32_t.
  uint32_t n = uint32_t(x) + 57u * uint32_t(y) + uint32_t(seed);
  n = (n << 13) ^ n;
  const uint32_t t = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return float(1.0 - double(t) / 1073741824.0);
}

namespace {

// Lattice cell of a coordinate, truncated toward zero (also for negative
// points: the lattice has always been addressed that way and terrain made
// before depends on it), with its fraction. The cell is taken modulo 2^32
// like every lattice sum, so a point past the int range and the cell after
// INT_MAX are defined; inside the range it is the plain truncation.
struct SLattice {
  uint32_t cell = 0;
  double frac = 0.0;
};
SLattice LatticeOf(double v) {
  const double t = std::trunc(v);
  if (!std::isfinite(t)) return {};
  if (t >= double(INT32_MIN) && t <= double(INT32_MAX)) return {uint32_t(int32_t(t)), v - t};
  return {uint32_t(int64_t(std::fmod(t, 4294967296.0))), v - t};
}

}  // namespace

float CPerlinGen::InterpolatedNoise(double x, double y) const {
  const SLattice lx = LatticeOf(x), ly = LatticeOf(y);
  // The next cell wraps in unsigned arithmetic; back to int modulo 2^32.
  const int x0 = int(lx.cell), x1 = int(lx.cell + 1u);
  const int y0 = int(ly.cell), y1 = int(ly.cell + 1u);
  const double wx = 0.5 + 0.5 * std::cos(3.14159 * lx.frac);
  const double wy = 0.5 + 0.5 * std::cos(3.14159 * ly.frac);
  const double r0 = wx * Noise(x0, y0) + (1.0 - wx) * Noise(x1, y0);
  const double r1 = wx * Noise(x0, y1) + (1.0 - wx) * Noise(x1, y1);
  return float(wy * r0 + (1.0 - wy) * r1);
}

float CPerlinGen::GetValue(int x, int y) const {
  float sum = 0.0f;
  // 64-bit index: an octave count near INT_MAX must not overflow it.
  for (int64_t i = 0; float(i) <= m_octaves; ++i) {
    const float f = float(std::ldexp(1.0, int(i > 4096 ? 4096 : i))) * m_frequency;
    const float a = float(std::pow(double(m_persistence), double(i)));
    // Octaves finer than one lattice cell per pixel add only aliasing.
    if (f > 1.0f) break;
    sum += a * InterpolatedNoise(double(f * float(x)), double(f * float(y)));
  }
  return m_amplitude * sum;
}

}  // namespace vorn
