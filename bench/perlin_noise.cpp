// CPerlinGen::GetValue over a 512² grid with seven octaves, against the
// bare work it stands for measured in the same run: per octave four lattice
// hashes and two cosines, written out inline. The counter "vs_bare" is the
// ratio of the two: what GetValue adds to that work (it allocates nothing;
// its per-octave factors are the rest). Read it from an optimised build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "project/PerlinGen.h"

namespace {

constexpr int kSide = 512;
constexpr int kOctaves = 6;                // octaves 0..6
constexpr float kFrequency = 1.0f / 64.0f;  // octave 6 has one cell per pixel

float Hash(int x, int y) {
  uint32_t n = uint32_t(x) + 57u * uint32_t(y);
  n = (n << 13) ^ n;
  const uint32_t t = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return float(1.0 - double(t) / 1073741824.0);
}

float BareValue(int x, int y) {
  float sum = 0.0f, a = 1.0f, f = kFrequency;
  for (int i = 0; i <= kOctaves; ++i, a *= 0.5f, f *= 2.0f) {
    const double px = double(f * float(x)), py = double(f * float(y));
    const int ix = int(px), iy = int(py);
    const double wx = 0.5 + 0.5 * std::cos(3.14159 * (px - ix));
    const double wy = 0.5 + 0.5 * std::cos(3.14159 * (py - iy));
    const double r0 = wx * Hash(ix, iy) + (1 - wx) * Hash(ix + 1, iy);
    const double r1 = wx * Hash(ix, iy + 1) + (1 - wx) * Hash(ix + 1, iy + 1);
    sum += a * float(wy * r0 + (1 - wy) * r1);
  }
  return sum;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_BareOctaves(benchmark::State& state) {
  for (auto _ : state) {
    float acc = 0.0f;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) acc += BareValue(x, y);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_PerlinGenGetValue(benchmark::State& state) {
  vorn::CPerlinGen gen;
  gen.Init(kFrequency, kOctaves, 0.5f, 1.0f, 0);
  double bare = 0.0, perlin = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t0 = std::chrono::steady_clock::now();
    float acc = 0.0f;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) acc += BareValue(x, y);
    benchmark::DoNotOptimize(acc);
    bare += Seconds(std::chrono::steady_clock::now() - t0);
    state.ResumeTiming();
    t0 = std::chrono::steady_clock::now();
    acc = 0.0f;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) acc += gen.GetValue(x, y);
    benchmark::DoNotOptimize(acc);
    perlin += Seconds(std::chrono::steady_clock::now() - t0);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  state.counters["vs_bare"] = bare > 0.0 ? perlin / bare : 0.0;
}

BENCHMARK(BM_BareOctaves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerlinGenGetValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
