#pragma once
// A reproducible value-noise terrain for water fixtures and benchmarks:
// octaves of bilinear hash noise, the first of 40 m amplitude and the given
// frequency (cycles per pixel), each next one half as high and twice as
// fine. Header only, so that the benchmarks share it.
#include <cmath>
#include <cstdint>

namespace vorn {

inline float ValueNoiseHash(int x, int y) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffff) / 65535.0f * 2.0f - 1.0f;
}

inline float ValueNoise(float x, float y) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const float fx = x - float(ix), fy = y - float(iy);
  const float a = ValueNoiseHash(ix, iy), b = ValueNoiseHash(ix + 1, iy), c = ValueNoiseHash(ix, iy + 1),
              d = ValueNoiseHash(ix + 1, iy + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

inline float ValueNoiseTerrain(int x, int y, int octaves, float frequency) {
  float v = 0, amp = 40, freq = frequency;
  for (int o = 0; o < octaves; ++o, amp *= 0.5f, freq *= 2) v += amp * ValueNoise(float(x) * freq, float(y) * freq);
  return v;
}

}  // namespace vorn
