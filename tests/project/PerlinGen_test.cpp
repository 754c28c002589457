#include "project/PerlinGen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace vorn {
namespace {

struct IntNoiseCase {
  int x, y, seed;
  float expected;
};

// Exact reference values; the large and negative ones exercise the 32-bit
// wrap-around of the hash.
TEST(PerlinGen, IntNoiseReferenceValuesAreExact) {
  const IntNoiseCase cases[] = {
      {0, 0, 0, -0.28179097f},
      {1, 0, 0, -0.22637305f},
      {0, 1, 0, 0.20434399f},
      {57, 0, 0, 0.20434399f},
      {0, 0, 57, 0.20434399f},
      {-1, -1, 0, -0.97398311f},
      {123456, -98765, 42, 0.24085064f},
      {INT_MAX, INT_MAX, INT_MAX, 0.66880816f},
      {INT_MIN, 0, -7, 0.018403124f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPerlinGen::IntNoise(c.x, c.y, c.seed), c.expected) << c.x << "," << c.y << "," << c.seed;
}

TEST(PerlinGen, NoiseUsesTheGeneratorSeed) {
  CPerlinGen g;
  g.Init(0.5f, 2, 0.5f, 1.0f, 57);
  EXPECT_EQ(g.Noise(0, 0), 0.20434399f);
  EXPECT_EQ(g.GetOctaves(), 2.0f);
}

TEST(PerlinGen, InterpolatedNoiseAtLatticePointsIsTheLatticeValue) {
  CPerlinGen g;
  EXPECT_EQ(g.InterpolatedNoise(0.0, 0.0), -0.28179097f);
  EXPECT_EQ(g.InterpolatedNoise(1.0, 0.0), -0.22637305f);
}

TEST(PerlinGen, NegativeCoordinatesTruncateTowardZero) {
  CPerlinGen g;
  // -0.5 gives the cell 0 with fx = -0.5, not the cell -1.
  const double wx = 0.5 + 0.5 * std::cos(3.14159 * -0.5);
  const double r0 = wx * g.Noise(0, 0) + (1 - wx) * g.Noise(1, 0);
  EXPECT_EQ(g.InterpolatedNoise(-0.5, 0.0), float(r0));
}

// The lattice wraps modulo 2^32 like its hash: the cell after INT_MAX is
// INT_MIN, and points past the int range are defined.
TEST(PerlinGen, LatticeWrapsAtTheIntRange) {
  CPerlinGen g;
  const double wx = 0.5 + 0.5 * std::cos(3.14159 * 0.5);
  const double next = wx * g.Noise(INT_MAX, 0) + (1 - wx) * g.Noise(INT_MIN, 0);
  EXPECT_EQ(g.InterpolatedNoise(2147483647.5, 0.0), float(next));
  struct Case {
    double x, y, sameX, sameY;
  };
  const Case cases[] = {
      {4294967296.0 + 3.25, 5.5, 3.25, 5.5},
      {-4294967296.0 - 7.0, 1.0, -7.0, 1.0},
      {0.75, 3.0 * 4294967296.0 + 2.0, 0.75, 2.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.InterpolatedNoise(c.x, c.y), g.InterpolatedNoise(c.sameX, c.sameY)) << c.x << "," << c.y;
  // Frequency 1 at the last pixel of the int range.
  g.Init(1.0f, 0, 1.0f, 1.0f, 0);
  const float v = g.GetValue(INT_MAX, INT_MIN);
  EXPECT_TRUE(v > -1.0f && v <= 1.0f) << v;
}

TEST(PerlinGen, OctaveLoop) {
  CPerlinGen g;
  // Frequency 1: octave 1 would have f = 2 > 1, so only octave 0 counts.
  g.Init(1.0f, 5, 0.5f, 2.0f, 0);
  EXPECT_EQ(g.GetValue(3, 4), 2.0f * g.Noise(3, 4));

  // Frequency 0.01 and octave count 3: four terms.
  g.Init(0.01f, 3, 0.5f, 1.5f, 11);
  float sum = 0;
  for (int i = 0; i <= 3; ++i) {
    const float f = float(1 << i) * 0.01f;
    const float a = std::pow(0.5f, float(i));
    sum += a * g.InterpolatedNoise(double(f * 37.0f), double(f * 91.0f));
  }
  EXPECT_EQ(g.GetValue(37, 91), 1.5f * sum);

  // Octave count -1: no octave at all.
  g.Init(0.01f, -1, 0.5f, 1.0f, 0);
  for (int x : {0, 5, -9}) EXPECT_EQ(g.GetValue(x, 2 * x), 0.0f);
}

TEST(PerlinGen, SameSettingsSameValues) {
  CPerlinGen a, b;
  a.Init(0.03f, 4, 0.6f, 100.0f, 1234);
  b.Init(0.03f, 4, 0.6f, 100.0f, 1234);
  for (int y = -20; y < 20; y += 7)
    for (int x = -20; x < 20; x += 3) EXPECT_EQ(a.GetValue(x, y), b.GetValue(x, y));
}

}  // namespace
}  // namespace vorn
