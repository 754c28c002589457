#include "project/PerlinGen.h"
#include "tests/support/core/Fnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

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

// ---- Today's values, pinned ----
// Terrain made before depends on every bit of the noise. The values below
// were taken from the generator before it was made fast: an FNV-1a digest
// of the bit patterns of about 10^6 values in a fixed order, and every
// 4001st value itself, so that a change shows where it starts.

struct SPerlinSet {
  float frequency;
  int octaves;
  float persistence, amplitude;
  int seed;
  int x0, y0;  // origin of the grid
};
// Six octaves at 1/64 as the map generator uses them, and settings around it:
// octaves past the lattice, no octave, a frequency above one, negative and
// far-off origins.
const SPerlinSet kPerlinSets[] = {
    {1.0f / 64.0f, 6, 0.5f, 1.0f, 0, 0, 0},
    {0.01f, 3, 0.6f, 100.0f, 1234, -200, -150},
    {0.37f, 10, 0.9f, 2.5f, -77, 1000000, -3},
    {1.0f, 0, 1.0f, 1.0f, 5, -7, 7},
    {1.0f / 4096.0f, 12, 0.45f, 1000.0f, 99991, 2147483000, -2147483000},
    {0.003f, 8, 0.55f, 0.7f, 2147483647, 123456, 654321},
    {0.0625f, 5, 1.3f, 3.0f, -2147483647 - 1, -5000, 5000},
    {1.5f, 4, 0.5f, 1.0f, 1, 0, 0},
};
constexpr int kPerlinSide = 354;  // 8 sets of 354 x 354: 1,002,528 points
constexpr int kPerlinSampleEvery = 4001;

// Calls fn(value) for every point in a fixed order, point by point or by
// rows.
template <class Fn>
void ForEachPerlinValue(bool byRows, Fn fn) {
  std::vector<float> row(kPerlinSide);
  for (const SPerlinSet& s : kPerlinSets) {
    CPerlinGen g;
    g.Init(s.frequency, s.octaves, s.persistence, s.amplitude, s.seed);
    for (int j = 0; j < kPerlinSide; ++j) {
      const int y = int(unsigned(s.y0) + unsigned(j));
      if (byRows) {
        g.FillRow(s.x0, y, kPerlinSide, row.data());
        for (float v : row) fn(v);
      } else {
        for (int i = 0; i < kPerlinSide; ++i) fn(g.GetValue(int(unsigned(s.x0) + unsigned(i)), y));
      }
    }
  }
}

// clang-format off
const uint32_t kPinnedSamples[] = {
    0xbf0f265b, 0x3d8429bd, 0xbde28b49, 0x3edb83a0, 0xbe8424b0, 0xbeecaf10, 0x3e66450d, 0xbd0b822f,
    0xbf31f27d, 0xbe674bf1, 0xbece4a41, 0xbec1e0de, 0x3e51ab2f, 0xbf273506, 0xbefa244d, 0xbe53f498,
    0xbe26abe5, 0xbf1c7858, 0xbdf11ead, 0x3d83b873, 0x3f0ebb35, 0xbec0310c, 0x3e276902, 0xbee26a1d,
    0xbd43641d, 0xbf47b8e1, 0xbed7b7e2, 0xbeaa044e, 0xbf372f47, 0xbebc4df2, 0xbe70db30, 0x3f58c738,
    0xc1a0f01c, 0xc250f68b, 0x41e7eed9, 0x41186410, 0x4203c5e8, 0x42758f5e, 0x427b7cb8, 0x41da912c,
    0x429ff733, 0x426ea6ca, 0x423e62e4, 0xc230f911, 0x41bf0356, 0x4238af51, 0xc20cbdeb, 0x4143f617,
    0x42e1bed2, 0x42933251, 0x425c5322, 0x42de9262, 0x42dbe2eb, 0x423a6f79, 0x42b4cd66, 0x42e95f88,
    0x42f368db, 0x42ba5317, 0x42df1558, 0x4266e71a, 0x41182ed0, 0x419784c6, 0x3ff658d8, 0x3f371920,
    0x3ef0f91f, 0xbfeabbcd, 0xbf8bf19a, 0x3e5b458c, 0x3f737092, 0xbef8e91a, 0x3eac9bcb, 0xbe469fb6,
    0xbeb86d7c, 0xbee4e850, 0x3f6c0e1c, 0xbeed823a, 0x3f61ab5c, 0xbe8d802e, 0xbf35a03f, 0xbf30fb5d,
    0xbecefad6, 0x3f40f834, 0x3f510d18, 0xbf8512de, 0x3f955878, 0xbe3cfa39, 0xbf81d67d, 0xbfa846bb,
    0x3f6b9c27, 0x3f816243, 0xbe0c5516, 0xc0192079, 0xbf7cf5e4, 0x405fdc89, 0xbf720d52, 0xbf089c7d,
    0x3ea05c3b, 0xbd86775c, 0x3ee8e2d3, 0xbdacc009, 0x3f6c4bf2, 0x3f4c827c, 0x3f469099, 0x3f2e651f,
    0xbf57476e, 0x3f6604eb, 0xbe058642, 0x3e3bce02, 0x3d7e4ca3, 0xbf0cced1, 0x3f121b20, 0xbed94fe3,
    0x3e5125ae, 0xbf00aeba, 0x3f77b88e, 0x3e897b30, 0xbccb06d8, 0xbf448fdf, 0x3ede5f17, 0xbeaf1e27,
    0x3f3ce69c, 0xbd7c4e39, 0x3d7a8e63, 0xbf58a42a, 0xbe92d3bd, 0x3f7c5f09, 0x429b7f3a, 0x4259f385,
    0x420fea6d, 0x41e88537, 0x4259f385, 0xc0f93a52, 0xc0f93a52, 0x4247b53d, 0x41bb73ee, 0xc0f93a52,
    0x4247b53d, 0x41bb73ee, 0xc0f93a52, 0x4247b53d, 0x41bb73ee, 0xc0f93a52, 0xc2216185, 0xc0dd456b,
    0xc0dd456b, 0xc2216185, 0x4215b60c, 0xc0dd456b, 0xc2216185, 0x4215b60c, 0xc0dd456b, 0xc2216185,
    0xc24bbd60, 0xc10ac01a, 0xc10ac01a, 0xc250696f, 0x41ac4596, 0x3e5cccf6, 0x3ed2d728, 0x3ee16c4a,
    0x3e53cab4, 0x3ec4fd29, 0x3e86c28c, 0x3e21aa88, 0x3e8794cd, 0x3e730e82, 0xbd805bdc, 0x3ea744e2,
    0x3ea6519e, 0xbe0c8bf4, 0x3e2dfa41, 0x3ec5c5ed, 0xbe02bf79, 0xbdb0cf95, 0x3edfc434, 0xbd3556b1,
    0xbebd6300, 0x3e00c370, 0x3e065615, 0xbf194424, 0xbdc11520, 0x3e9e3eb7, 0xbf2c137f, 0xbe30808a,
    0x3e1e4713, 0xbe7ef064, 0xbea34616, 0xbda1ee47, 0xc0b82fb0, 0xc0899d42, 0x41315f23, 0x40ae1996,
    0x412f13f8, 0x41319adc, 0xbf82f630, 0xbf7059b8, 0x40c35c85, 0xc07148b8, 0x40e4d014, 0x4119b38e,
    0xc130abb6, 0xc0dbb78e, 0xc0120878, 0x3fd41750, 0xc13c58ac, 0x404ac6dd, 0x3ec96234, 0x40708df8,
    0x4032341e, 0x3f6512d7, 0x40c0395d, 0xc0f5bf10, 0x3fbe9ee5, 0x4125ea58, 0xc10da680, 0xc078e9f6,
    0x416babad, 0xbf9d87b2, 0x3fc9a5dc, 0x4001a13a, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000,
};
// clang-format on
constexpr uint64_t kPinnedDigest = 0xb9339c2ba0f1fc82ull;
constexpr long kPinnedCount = 1002528;

struct SPinCheck {
  uint64_t digest = kFnvBasisShort;
  long count = 0;
  int wrongSamples = 0;
  long firstWrong = -1;
  void operator()(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    digest = Fnv1a(digest, &bits, sizeof bits);
    if (count % kPerlinSampleEvery == 0) {
      const size_t i = size_t(count / kPerlinSampleEvery);
      if (i >= std::size(kPinnedSamples) || kPinnedSamples[i] != bits) {
        if (firstWrong < 0) firstWrong = count;
        ++wrongSamples;
      }
    }
    ++count;
  }
};

TEST(PerlinGen, ValuesArePinnedBitForBit) {
  for (bool byRows : {false, true}) {
    SCOPED_TRACE(byRows ? "FillRow" : "GetValue");
    SPinCheck check;
    ForEachPerlinValue(byRows, std::ref(check));
    EXPECT_EQ(check.count, kPinnedCount);
    EXPECT_EQ(check.wrongSamples, 0) << "first differing value: #" << check.firstWrong;
    EXPECT_EQ(check.digest, kPinnedDigest);
  }
}

// A row across the int range and a few lengths, against single points.
TEST(PerlinGen, FillRowIsGetValue) {
  CPerlinGen g;
  g.Init(0.013f, 7, 0.5f, 10.0f, 3);
  struct Case {
    int x0, y, count;
  };
  const Case cases[] = {{0, 0, 1}, {-5, -3, 11}, {INT_MAX - 4, 9, 10}, {INT_MIN, INT_MAX, 3}, {100, 7, 0}};
  for (const Case& c : cases) {
    std::vector<float> row(size_t(c.count) + 1, 42.0f);
    g.FillRow(c.x0, c.y, c.count, row.data());
    for (int i = 0; i < c.count; ++i)
      EXPECT_EQ(std::bit_cast<uint32_t>(row[size_t(i)]),
                std::bit_cast<uint32_t>(g.GetValue(int(unsigned(c.x0) + unsigned(i)), c.y)))
          << c.x0 << "+" << i << "," << c.y;
    EXPECT_EQ(row[size_t(c.count)], 42.0f);  // nothing past the row
  }
}

// A frequency that never passes one cell per pixel used to sum every octave
// up to the count, so a count near INT_MAX did not end. The octaves are now
// bounded; below the bound the sum is as it was.
TEST(PerlinGen, OctavesAreBoundedWithoutAPositiveFrequency) {
  for (float frequency : {0.0f, -0.25f, std::nanf("")}) {
    SCOPED_TRACE(frequency);
    CPerlinGen g;
    g.Init(frequency, 3, 0.5f, 1.5f, 11);
    float sum = 0;
    for (int i = 0; i <= 3; ++i) {
      const float f = float(1 << i) * frequency;
      sum += std::pow(0.5f, float(i)) * g.InterpolatedNoise(double(f * 37.0f), double(f * 91.0f));
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(g.GetValue(37, 91)), std::bit_cast<uint32_t>(1.5f * sum));

    CPerlinGen bounded, huge;
    bounded.Init(frequency, CPerlinGen::kMaxOctaves, 0.5f, 1.5f, 11);
    huge.Init(frequency, INT_MAX, 0.5f, 1.5f, 11);
    float row[4];
    huge.FillRow(-2, 5, 4, row);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(huge.GetValue(i - 2, 5)), std::bit_cast<uint32_t>(bounded.GetValue(i - 2, 5)));
      EXPECT_EQ(std::bit_cast<uint32_t>(row[i]), std::bit_cast<uint32_t>(bounded.GetValue(i - 2, 5)));
    }
  }
}

}  // namespace
}  // namespace vorn
