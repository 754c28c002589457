// A full read-modify-write pass (+1) over a flat 4096² heightfield: the plain
// float array as a scalar loop and as the compiler's vectorised loop, beside
// the layer's span walk (CMapWrap::ForEachSpan) and its per-pixel calls
// (GetPixel / SetPixel), all measured in this run. The closing table gives
// the medians of alternating rounds and the ratios: span pass / vectorised
// plain loop (aim: at most 1.3), per-pixel calls / scalar plain loop (for
// reference; the per-pixel calls are for single points).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/BenchTiming.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRounds = 7;

// The baseline: the same visit order and per-pixel work, no layer, kept
// scalar.
__attribute__((optimize("no-tree-vectorize"))) void PlainPass(std::vector<float>& a) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float v = a[size_t(y) * kSide + x];
      v += 1.0f;
      a[size_t(y) * kSide + x] = v;
    }
  benchmark::ClobberMemory();
}

void VectorisedPass(std::vector<float>& a) {
  for (float& v : a) v += 1.0f;
  benchmark::ClobberMemory();
}

void SpanPass(vorn::CMapWrap& map) {
  map.ForEachSpan<float>(map.GetRect(), [](int, int, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] += 1.0f;
  });
  benchmark::ClobberMemory();
}

void PixelPass(vorn::CMapWrap& map) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float v = 0.0f;
      map.GetPixel(x, y, &v);
      v += 1.0f;
      map.SetPixel(x, y, &v);
    }
  benchmark::ClobberMemory();
}

struct SPasses {
  std::vector<float> plain = std::vector<float>(size_t(kSide) * kSide, 0.0f);
  vorn::CMapWrap map;
  SPasses() {
    if (!map.InitMap(kSide, kSide, vorn::MAPTYPE_HF, 1.0f, false)) std::fprintf(stderr, "cannot initialise the map\n");
    // One untimed pass each: the pages are in memory.
    VectorisedPass(plain);
    SpanPass(map);
  }
};

SPasses& Passes() {
  static SPasses passes;
  return passes;
}

// One benchmark row: a pass over the whole array or map.
void AddRow(const char* name, void (*pass)(SPasses&)) {
  benchmark::RegisterBenchmark(name, [pass](benchmark::State& state) {
    SPasses& p = Passes();
    for (auto _ : state) pass(p);
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  })->Unit(benchmark::kMillisecond);
}

void PrintComparison() {
  using vorn::bench::Median;
  using vorn::bench::Seconds;
  SPasses& p = Passes();
  std::vector<double> scalar, vectorised, spans, pixels;
  for (int round = 0; round < kRounds; ++round) {
    scalar.push_back(Seconds([&] { PlainPass(p.plain); }));
    vectorised.push_back(Seconds([&] { VectorisedPass(p.plain); }));
    spans.push_back(Seconds([&] { SpanPass(p.map); }));
    pixels.push_back(Seconds([&] { PixelPass(p.map); }));
  }
  const double s = Median(scalar), v = Median(vectorised), sp = Median(spans), px = Median(pixels);
  std::printf("\n%d x %d heightfield, +1 on every pixel (median of %d alternating rounds)\n", kSide, kSide, kRounds);
  std::printf("plain loop, scalar            %8.2f ms\n", s * 1e3);
  std::printf("plain loop, vectorised        %8.2f ms\n", v * 1e3);
  std::printf("CMapWrap::ForEachSpan         %8.2f ms   %.2fx the vectorised loop (aim: <= 1.3x)\n", sp * 1e3, sp / v);
  std::printf("CMapWrap::GetPixel/SetPixel   %8.2f ms   %.2fx the scalar loop (single points only)\n", px * 1e3,
              px / s);
}

}  // namespace

int main(int argc, char** argv) {
  AddRow("BM_PlainFloatArray", [](SPasses& p) { PlainPass(p.plain); });
  AddRow("BM_PlainFloatArrayVectorised", [](SPasses& p) { VectorisedPass(p.plain); });
  AddRow("BM_MapWrapFlatSpans", [](SPasses& p) { SpanPass(p.map); });
  AddRow("BM_MapWrapFlatPixelCalls", [](SPasses& p) { PixelPass(p.map); });
  return vorn::bench::RunWithComparison(argc, argv, nullptr, PrintComparison);
}
