#pragma once
// CPerlinGen: the program's deterministic 2-D value noise. An integer
// lattice hash, smoothed by cosine interpolation and summed over octaves.
// The lattice arithmetic is done in unsigned 32 bits, so it wraps the same
// way on every machine and never overflows a signed type: the same settings
// and seed give the same value everywhere.
//
// A generator is a plain value: each calculation builds its own; no shared
// state, no lock.
#include <cstdint>

namespace vorn {

class CPerlinGen {
 public:
  CPerlinGen() = default;
  virtual ~CPerlinGen() = default;

  // Stores the settings; no checks (the octave count is held as a float).
  void Init(float frequency, int octaves, float persistence, float amplitude, int seed);

  // Lattice hash in (-1, 1].
  static float IntNoise(int x, int y, int seed);
  float Noise(int x, int y) const { return IntNoise(x, y, m_seed); }
  // Cosine-smoothed value between the four lattice points around (x, y).
  float InterpolatedNoise(double x, double y) const;
  // Sum over the octaves at a map pixel, times the amplitude.
  float GetValue(int x, int y) const;

  float GetFrequency() const { return m_frequency; }
  float GetOctaves() const { return m_octaves; }
  float GetPersistence() const { return m_persistence; }
  float GetAmplitude() const { return m_amplitude; }
  int GetSeed() const { return m_seed; }

 private:
  float m_frequency = 0.0f;
  float m_octaves = 0.0f;
  float m_persistence = 0.0f;
  float m_amplitude = 0.0f;
  int m_seed = 0;
};

}  // namespace vorn
