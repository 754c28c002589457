#pragma once
// CPerlinGen: the program's deterministic 2-D value noise. An integer
// lattice hash, smoothed by cosine interpolation and summed over octaves.
// The lattice arithmetic is done in unsigned 32 bits, so it wraps the same
// way on every machine and never overflows a signed type: the same settings
// and seed give the same value everywhere.
//
// A generator is a plain value: each calculation builds its own; no shared
// state, no lock. Init works out the octaves' frequencies and weights once;
// GetValue serves single points, FillRow whole rows (a whole map: one call
// per row) with the same values, bit for bit.
#include <cstdint>
#include <vector>

namespace vorn {

class CPerlinGen {
 public:
  CPerlinGen() = default;
  virtual ~CPerlinGen() = default;

  // Stores the settings (the octave count is held as a float) and works out
  // the octaves that count: those up to the octave count whose frequency is
  // at most one cell per pixel. A frequency of 0 or less (or not a number)
  // never reaches that bound; then at most kMaxOctaves + 1 octaves count.
  void Init(float frequency, int octaves, float persistence, float amplitude, int seed);
  static constexpr int kMaxOctaves = 4096;

  // Lattice hash in (-1, 1].
  static float IntNoise(int x, int y, int seed);
  float Noise(int x, int y) const { return IntNoise(x, y, m_seed); }
  // Cosine-smoothed value between the four lattice points around (x, y).
  float InterpolatedNoise(double x, double y) const;
  // Sum over the octaves at a map pixel, times the amplitude.
  float GetValue(int x, int y) const;
  // GetValue(x0 + i, y) into out[i] for i < count (x wraps like an int
  // sum in 32 bits). Faster per pixel: the row's weights are shared.
  void FillRow(int x0, int y, int count, float* out) const;

  float GetOctaves() const { return m_octaves; }

 private:
  struct SOctave {
    float frequency;  // lattice cells per pixel
    float weight;     // persistence to the octave's power
  };

  float m_frequency = 0.0f;
  float m_octaves = 0.0f;
  float m_persistence = 0.0f;
  float m_amplitude = 0.0f;
  int m_seed = 0;
  std::vector<SOctave> m_octaveList;
};

}  // namespace vorn
