// The per-pixel host calls of a plug-in: the bound entry called directly
// (the baseline), through its CExtAPI wrapper, and through CqMap, in one
// run. The wrappers should cost one test and no allocation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/api/CqVar.h"

namespace vorn {
namespace {

// A one-map host: 256 × 256 float pixels behind map.GetPixel/SetPixel.
struct SPixelHost {
  int id = 0;
  int mapVar = 0;
  std::vector<float> pixels = std::vector<float>(256 * 256, 1.5f);
};
SPixelHost g_host;

bool GetPixel(QevHVar, QevHVar hMap, int32_t x, int32_t y, void* dest) {
  if (hMap != &g_host.mapVar || !dest || x < 0 || y < 0 || x >= 256 || y >= 256) return false;
  std::memcpy(dest, &g_host.pixels[size_t(y) * 256 + size_t(x)], sizeof(float));
  return true;
}
bool SetPixel(QevHVar, QevHVar hMap, int32_t x, int32_t y, const void* src) {
  if (hMap != &g_host.mapVar || !src || x < 0 || y < 0 || x >= 256 || y >= 256) return false;
  std::memcpy(&g_host.pixels[size_t(y) * 256 + size_t(x)], src, sizeof(float));
  return true;
}
bool ReportError(QevHVar, const char*) { return true; }

QevProc Lookup(QevHVar, const char* name) {
  const std::string n = name;
  if (n == "map.GetPixel") return reinterpret_cast<QevProc>(static_cast<QevApiProc_map_GetPixel>(&GetPixel));
  if (n == "map.SetPixel") return reinterpret_cast<QevProc>(static_cast<QevApiProc_map_SetPixel>(&SetPixel));
  if (n == "app.ReportError") return reinterpret_cast<QevProc>(static_cast<QevApiProc_app_ReportError>(&ReportError));
  return nullptr;
}

void Bind() {
  static const bool bound = g_ExtAPI.InitAPI(&Lookup, &g_host.id);
  benchmark::DoNotOptimize(bound);
}

// The bound entry, called as a plug-in would call a raw pointer.
QevApiProc_map_GetPixel volatile g_rawGet = &GetPixel;
QevApiProc_map_SetPixel volatile g_rawSet = &SetPixel;

void BM_DirectEntry(benchmark::State& state) {
  Bind();
  float v = 0, sum = 0;
  int32_t i = 0;
  for (auto _ : state) {
    g_rawGet(&g_host.id, &g_host.mapVar, i & 255, (i >> 8) & 255, &v);
    sum += v;
    g_rawSet(&g_host.id, &g_host.mapVar, i & 255, (i >> 8) & 255, &sum);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DirectEntry);

void BM_ExtAPIWrapper(benchmark::State& state) {
  Bind();
  float v = 0, sum = 0;
  int32_t i = 0;
  for (auto _ : state) {
    g_ExtAPI.map_GetPixel(&g_host.mapVar, i & 255, (i >> 8) & 255, &v);
    sum += v;
    g_ExtAPI.map_SetPixel(&g_host.mapVar, i & 255, (i >> 8) & 255, &sum);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ExtAPIWrapper);

void BM_CqMapPixel(benchmark::State& state) {
  Bind();
  CqMap map;  // no temporaries here: the new variable is refused quietly
  map.Attach(&g_host.mapVar);
  float v = 0, sum = 0;
  int32_t i = 0;
  for (auto _ : state) {
    map.GetPixel(i & 255, (i >> 8) & 255, &v);
    sum += v;
    map.SetPixel(i & 255, (i >> 8) & 255, &sum);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CqMapPixel);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
