// A 4096 x 4096 noise map with six octaves, on one core: CPerlinGen by rows
// (FillRow, as whole-map callers use it) and point by point (GetValue),
// beside the Perlin module of libnoise (Debian's libnoise-dev) filling the
// same map with six octaves, measured in the same run. The closing lines
// print the ratios. Read them from an optimised build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/BenchTiming.h"
#include "project/PerlinGen.h"

#ifdef VORN_HAVE_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

constexpr int kSide = 4096;
constexpr int kOctaves = 6;
constexpr float kFrequency = 1.0f / 256.0f;  // the finest octave: 8 pixels a cell
constexpr float kOddFrequency = 0.0037f;     // not a power of two: no repeats along a row

std::vector<float>& Map() {
  static std::vector<float> map(size_t(kSide) * kSide);
  return map;
}

vorn::CPerlinGen Generator(float frequency) {
  vorn::CPerlinGen gen;
  gen.Init(frequency, kOctaves - 1, 0.5f, 1.0f, 0);  // octaves 0 .. count
  return gen;
}

void FillRows(float frequency) {
  const vorn::CPerlinGen gen = Generator(frequency);
  float* map = Map().data();
  for (int y = 0; y < kSide; ++y) gen.FillRow(0, y, kSide, map + size_t(y) * kSide);
  benchmark::DoNotOptimize(map);
}

void FillPoints() {
  const vorn::CPerlinGen gen = Generator(kFrequency);
  float* map = Map().data();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) map[size_t(y) * kSide + size_t(x)] = gen.GetValue(x, y);
  benchmark::DoNotOptimize(map);
}

#ifdef VORN_HAVE_LIBNOISE
void FillLibnoise() {
  noise::module::Perlin perlin;
  perlin.SetFrequency(kFrequency);
  perlin.SetOctaveCount(kOctaves);
  perlin.SetPersistence(0.5);
  perlin.SetSeed(0);
  float* map = Map().data();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) map[size_t(y) * kSide + size_t(x)] = float(perlin.GetValue(x, y, 0.0));
  benchmark::DoNotOptimize(map);
}
#endif

void BM_PerlinFillRow(benchmark::State& state) {
  for (auto _ : state) FillRows(kFrequency);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
void BM_PerlinFillRowOddFrequency(benchmark::State& state) {
  for (auto _ : state) FillRows(kOddFrequency);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
void BM_PerlinGetValue(benchmark::State& state) {
  for (auto _ : state) FillPoints();
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_PerlinFillRow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerlinFillRowOddFrequency)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerlinGetValue)->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef VORN_HAVE_LIBNOISE
void BM_BaselineLibnoisePerlin(benchmark::State& state) {
  for (auto _ : state) FillLibnoise();
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_BaselineLibnoisePerlin)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

using vorn::bench::Seconds;

// Best of three alternating rounds, so that both sides see the same machine.
void PrintComparison() {
  double rows = 1e30, odd = 1e30, points = 1e30, base = 1e30;
  for (int round = 0; round < 3; ++round) {
    rows = std::min(rows, Seconds([] { FillRows(kFrequency); }));
    odd = std::min(odd, Seconds([] { FillRows(kOddFrequency); }));
    points = std::min(points, Seconds(FillPoints));
#ifdef VORN_HAVE_LIBNOISE
    base = std::min(base, Seconds(FillLibnoise));
#endif
  }
  std::printf("\n%d x %d map, %d octaves, one core (best of 3 alternating rounds)\n", kSide, kSide, kOctaves);
  std::printf("CPerlinGen::FillRow                  %8.0f ms\n", rows * 1e3);
  std::printf("CPerlinGen::FillRow, frequency %.4f %8.0f ms\n", double(kOddFrequency), odd * 1e3);
  std::printf("CPerlinGen::GetValue                 %8.0f ms\n", points * 1e3);
#ifdef VORN_HAVE_LIBNOISE
  std::printf("Baseline libnoise Perlin             %8.0f ms\n", base * 1e3);
  std::printf("libnoise / FillRow: %.2fx   libnoise / FillRow (odd frequency): %.2fx   libnoise / GetValue: %.2fx\n",
              base / rows, base / odd, base / points);
#else
  std::printf("Baseline libnoise Perlin: not built (libnoise not found)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, PrintComparison); }
