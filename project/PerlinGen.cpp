#include "project/PerlinGen.h"

#include <cmath>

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

float CPerlinGen::InterpolatedNoise(double x, double y) const {
  // Truncation toward zero, also for negative points (the lattice has always
  // been addressed that way; terrain generated before depends on it).
  const int ix = int(x), iy = int(y);
  const double fx = x - ix, fy = y - iy;
  const double wx = 0.5 + 0.5 * std::cos(3.14159 * fx);
  const double wy = 0.5 + 0.5 * std::cos(3.14159 * fy);
  const double r0 = wx * Noise(ix, iy) + (1.0 - wx) * Noise(ix + 1, iy);
  const double r1 = wx * Noise(ix, iy + 1) + (1.0 - wx) * Noise(ix + 1, iy + 1);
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
