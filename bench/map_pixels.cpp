// A full read-modify-write pass over a flat 4096² heightfield through
// CMapWrap::GetPixel / SetPixel, against the same pass over a plain float
// array measured in the same run. The counter "vs_plain" is the ratio of
// the two; the layer's pass should stay within 3x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace {

constexpr int kSide = 4096;

// The baseline: the same visit order and per-pixel work, no layer. Kept
// scalar, as the layer's accessors move one pixel per call by design; the
// vectorised form is measured beside it for reference.
__attribute__((optimize("no-tree-vectorize"))) void PlainPass(std::vector<float>& a) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float v = a[size_t(y) * kSide + x];
      v += 1.0f;
      a[size_t(y) * kSide + x] = v;
    }
  benchmark::ClobberMemory();
}

void MapPass(vorn::CMapWrap& map) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float v = 0.0f;
      map.GetPixel(x, y, &v);
      v += 1.0f;
      map.SetPixel(x, y, &v);
    }
  benchmark::ClobberMemory();
}

void VectorisedPass(std::vector<float>& a) {
  for (float& v : a) v += 1.0f;
  benchmark::ClobberMemory();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PlainFloatArray(benchmark::State& state) {
  std::vector<float> a(size_t(kSide) * kSide, 0.0f);
  for (auto _ : state) PlainPass(a);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_PlainFloatArrayVectorised(benchmark::State& state) {
  std::vector<float> a(size_t(kSide) * kSide, 0.0f);
  for (auto _ : state) VectorisedPass(a);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_MapWrapFlatHF(benchmark::State& state) {
  vorn::CMapWrap map;
  if (!map.InitMap(kSide, kSide, vorn::MAPTYPE_HF, 1.0f, false)) {
    state.SkipWithError("cannot initialise the heightfield");
    return;
  }
  std::vector<float> a(size_t(kSide) * kSide, 0.0f);
  // One untimed pass first: both arrays then have their pages in memory.
  MapPass(map);
  double plain = 0.0, layer = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t0 = std::chrono::steady_clock::now();
    PlainPass(a);
    plain += Seconds(std::chrono::steady_clock::now() - t0);
    state.ResumeTiming();
    t0 = std::chrono::steady_clock::now();
    MapPass(map);
    layer += Seconds(std::chrono::steady_clock::now() - t0);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  state.counters["vs_plain"] = plain > 0.0 ? layer / plain : 0.0;
}

BENCHMARK(BM_PlainFloatArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFloatArrayVectorised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWrapFlatHF)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
