// The water steps on 1024², 2048² and 4096² value-noise heightfields (the
// sides VORN_WATER_BENCH_SIDES lists, e.g. "1024,4096,16384"), all measured
// in this run:
// - the plane flood at 0 m (WM_FloodPlane) beside a priority-flood
//   depression fill of the same field written here (aim: within 2x of it,
//   growth no worse than n log n), on all cores and, in the same round, on
//   one worker (its water must be the same);
// - the lake step (WM_FloodLakes) with a design map of 64-pixel
//   cells asking for lakes everywhere, beside the same fill;
// - the water table's time per iteration;
// - the peak resident memory during the lake step, beside the resident
//   memory before it (the maps and the fill's field).
// VORN_WATER_BENCH_LAKES_ONLY=1 leaves out the plane flood and the water
// table (large sides).
// The test water map and the lake mask are mosaics in raw tile files of a
// temporary folder. Each figure is the median of VORN_WATER_BENCH_ROUNDS
// rounds (3 by default), the steps and the fill alternating; the lake step's
// water is printed as a digest, so that a faster search can be checked
// against the old one at these sizes. Printed as a table after the rows.
//
// Rows: BM_EngineProbes/<side>/<mosaic> times the flooding engine alone on
// test-only lake floods with a pixel limit, the probes of the lake step:
// seeds on a 61-pixel grid, 3 m above the ground, limited to 20000 pixels,
// over sea below 0 m; flat maps or mosaics of 512² tiles (all cached). The
// floods' counts are printed as a digest, to hold against another build's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "bench/BenchCores.h"
#include "bench/BenchPriorityFill.h"
#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/water/WaterCalc.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "maps/formats/FormatDriver.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"
#include "tests/support/core/Fnv.h"
#include "tests/support/maps/ValueNoiseField.h"

namespace {

using namespace vorn;

struct SWorld : vorn::bench::SBenchWorld {
  bool ok = false;
  // Tile formats of the probes' mosaics.
  CVar *hfTiles = nullptr, *wmTiles = nullptr, *auxTiles = nullptr;

  SWorld() : SBenchWorld("water_flood", vorn::bench::RawTileDriver(), true) {
    auxTiles = AddTileFormat("AuxWM", "rawt");
    ok = projectReady && auxTiles && AddTileFormat("BYTE", "png");
    hfTiles = AddTileFormat("HF", "rawt");
    wmTiles = AddTileFormat("WM", "rawt");
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

// Value noise in four octaves, about -60 .. 60 m.
float Terrain(int x, int y) { return ValueNoiseTerrain(x, y, 4, 1.0f / 128); }

// The peer: priority-flood depression fill from the map's edge.
using vorn::bench::PriorityFill;

void Setup(CMapGroup* g, int n, std::vector<float>& h) {
  CMapWrap *hf = nullptr, *wm = nullptr, *dm = nullptr;
  GetMap("HF", &hf);
  GetMap("WM", &wm);
  GetMap("DM", &dm);
  for (CMapWrap* m : {hf, wm, dm})
    if (m->IsInit()) m->FreeMap(true);
  hf->InitMap(n, n, MAPTYPE_HF, 10.0f, false);
  h.resize(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      h[size_t(y) * n + x] = Terrain(x, y);
      hf->SetPixel(x, y, &h[size_t(y) * n + x]);
    }
  dm->InitMap(n / 64, n / 64, MAPTYPE_DM, 640.0f, false);
  DMpxl cell{};
  cell.Lakes = 128;
  for (int y = 0; y < n / 64; ++y)
    for (int x = 0; x < n / 64; ++x) dm->SetPixel(x, y, &cell);
  g->SetSetting("WM.Wtable.nIter", int32_t(1));
}

// A "Key: n kB" line of /proc/self/status, in MiB.
double StatusMiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.compare(0, k.size(), k) == 0) return std::atof(line.c_str() + k.size()) / 1024.0;
  return -1;
}

// Sets the peak resident memory back to the resident memory now.
void ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

// FNV-1a over the water map's types, levels and body numbers.
uint64_t WaterDigest(CMapWrap* wm) {
  uint64_t h = kFnvBasisShort;
  wm->ForEachSpan<const WMpxl>(wm->GetRect(),
                               [&](int, int, const WMpxl* p, int n) { h = Fnv1a(h, p, size_t(n) * sizeof *p); });
  return h;
}

// The engine's lake probes over the same maps (see the header).
void BM_EngineProbes(benchmark::State& state) {
  SWorld& w = World();
  CMapGroup* g = GetMapGroup();
  const int n = int(state.range(0));
  const bool mosaic = state.range(1) != 0;
  CMapWrap hf, wm, aux;
  bool made = w.ok && g;
  if (made && mosaic) {
    made = w.hfTiles && w.wmTiles;
    const std::string dir = w.root + "/probes_" + std::to_string(n);
    made = made &&
           hf.InitMosaic(n, n, 512, MAPTYPE_HF, "ProbeHF", (dir + "/hf/HF.mmf").c_str(), w.hfTiles, 10.0f, false,
                         false) &&
           wm.InitMosaic(n, n, 512, MAPTYPE_WM, "ProbeWM", (dir + "/wm/WM.mmf").c_str(), w.wmTiles, 10.0f, false,
                         false) &&
           aux.InitMosaic(n, n, 512, MAPTYPE_AuxWM, "ProbeAux", (dir + "/aux/Aux.mmf").c_str(), w.auxTiles, 10.0f,
                          false, false);
  } else if (made) {
    made = hf.InitMap(n, n, MAPTYPE_HF, 10.0f, false) && wm.InitMap(n, n, MAPTYPE_WM, 10.0f, false) &&
           aux.InitMap(n, n, MAPTYPE_AuxWM, 10.0f, false);
  }
  if (!made) {
    state.SkipWithError("cannot make the maps");
    return;
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float h = Terrain(x, y);
      hf.SetPixel(x, y, &h);
      WMpxl sea{};
      if (h < 0) sea.Type = WM_TYPE_OCEAN, sea.WaterID = 1;
      wm.SetPixel(x, y, &sea);
      const AuxWMpxl none{};
      aux.SetPixel(x, y, &none);
    }
  std::vector<std::pair<int, int>> seeds;
  for (int y = 30; y < n; y += 61)
    for (int x = 30; x < n; x += 61)
      if (Terrain(x, y) > 0) seeds.emplace_back(x, y);
  uint64_t digest = 0;
  for (auto _ : state) {
    digest = kFnvBasisShort;
    for (const auto& [x, y] : seeds) {
      const float level = Terrain(x, y) + 3.0f;
      const int64_t r =
          WM_FloodLake(*g, &hf, &wm, &aux, x, y, level, 2, 20000, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
      digest = Fnv1a(digest, &r, sizeof r);
    }
  }
  state.counters["probes"] = double(seeds.size());
  char label[32];
  std::snprintf(label, sizeof label, "counts %016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(label);
  for (CMapWrap* m : {&hf, &wm, &aux}) {
    if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
    m->FreeMap(true);
  }
}
BENCHMARK(BM_EngineProbes)->Args({2048, 0})->Args({2048, 1})->Unit(benchmark::kMillisecond)->MinTime(1.0);

void PrintComparison() {
  using vorn::bench::Seconds;
  SWorld& w = World();
  CMapGroup* g = GetMapGroup();
  if (!w.ok || !g) {
    std::printf("cannot set up the project\n");
    return;
  }
  std::printf("value-noise heightfield, 10 m pixels; peer: priority-flood depression fill (8 neighbours)\n");
  const char* roundsEnv = std::getenv("VORN_WATER_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsEnv ? std::atoi(roundsEnv) : 3);
  std::printf("medians of %d rounds\n", rounds);
  const bool lakesOnly = std::getenv("VORN_WATER_BENCH_LAKES_ONLY") != nullptr;
  char planeHead[32];
  std::snprintf(planeHead, sizeof planeHead, "plane %dc ms", vorn::bench::AllCores());
  std::printf("%6s %12s %12s %12s %8s %8s %12s %8s %10s %14s %14s %14s  %s\n", "side", "fill ms", "plane 1c ms",
              planeHead, "speed-up", "x fill", "lakes ms", "x fill", "ns/px", "wtable ms/it", "lakes peak MiB",
              "before MiB", "lakes water digest");
  double firstPlane = 0, firstFill = 0, firstLakes = 0;
  // VORN_WATER_BENCH_MAX caps the side (a quick look on a busy machine).
  const char* cap = std::getenv("VORN_WATER_BENCH_MAX");
  const int maxSide = cap ? std::atoi(cap) : 1 << 30;
  std::vector<int> sides = {1024, 2048, 4096};
  if (const char* list = std::getenv("VORN_WATER_BENCH_SIDES")) {
    sides.clear();
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (std::atoi(item.c_str()) >= 64) sides.push_back(std::atoi(item.c_str()));
  }
  double firstPixels = 0;
  for (int n : sides) {
    if (n > maxSide) break;
    std::vector<float> h;
    Setup(g, n, h);
    std::vector<double> fills, planes, planesOne, lakesRuns, tables;
    bool planeSame = true;
    double peak = 0, before = 0;
    uint64_t digest = 0;
    for (int r = 0; r < rounds; ++r) {
      double sum = 0;
      fills.push_back(Seconds([&] { sum = PriorityFill(h, n); }));
      benchmark::DoNotOptimize(sum);
      CMapWrap* wm = nullptr;
      GetMap("WM", &wm);
      if (wm->IsInit()) wm->FreeMap(true);
      if (!lakesOnly) {
        uint64_t one = 0;
        {
          CPoolSizeScope pool(1);
          planesOne.push_back(Seconds([&] { WM_FloodPlane(*g, 10, 0.0f); }));
          one = WaterDigest(wm);
          wm->FreeMap(true);
        }
        planes.push_back(Seconds([&] { WM_FloodPlane(*g, 10, 0.0f); }));
        planeSame = planeSame && WaterDigest(wm) == one;
        wm->FreeMap(true);
      }
      before = std::max(before, StatusMiB("VmRSS"));
      ResetPeak();
      lakesRuns.push_back(Seconds([&] { WM_FloodLakes(*g); }));
      peak = std::max(peak, StatusMiB("VmHWM"));
      digest = WaterDigest(wm);
      if (!lakesOnly) tables.push_back(Seconds([&] { FloodWaterTable(*g); }));
      wm->FreeMap(true);
    }
    using vorn::bench::Median;
    const double fill = Median(fills), plane = lakesOnly ? 0 : Median(planes), lakes = Median(lakesRuns),
                 table = lakesOnly ? 0 : Median(tables), planeOne = lakesOnly ? 0 : Median(planesOne);
    std::printf("%6d %12.1f %12.1f %12.1f %7.2fx %8.2f %12.1f %8.2f %10.1f %14.1f %14.0f %14.0f  %016llx%s\n", n,
                fill * 1e3, planeOne * 1e3, plane * 1e3, plane > 0 ? planeOne / plane : 0.0, plane / fill, lakes * 1e3,
                lakes / fill, lakes * 1e9 / (double(n) * n), table * 1e3, peak, before,
                static_cast<unsigned long long>(digest), planeSame ? "" : "  plane water DIFFERENT on 1 worker");
    if (firstPixels == 0) {
      firstPixels = double(n) * n;
      firstPlane = plane;
      firstFill = fill;
      firstLakes = lakes;
    } else {
      const double k = double(n) * n / firstPixels;
      std::printf(
          "       growth from %d²: plane %.2fx, lakes %.2fx, fill %.2fx, n log n %.2fx, pixels %.0fx (aim: within 2x of "
          "the fill, growth no worse than n log n)\n",
          int(std::lround(std::sqrt(firstPixels))), firstPlane > 0 ? plane / firstPlane : 0.0, lakes / firstLakes,
          fill / firstFill, k * std::log2(double(n) * n) / std::log2(firstPixels), k);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, &PrintComparison); }
