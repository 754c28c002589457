// A read-modify-write walk (+1) over every pixel of a 4096² heightfield
// mosaic of 256² tiles stored as raw tile files, all measured in this run:
// - printed first: the span walk (CMapWrap::ForEachSpan) with a tile cache of
//   an eighth of the tiles, so that every pass loads and saves every tile,
//   against the raw read and rewrite of the same tile files (aim: at most
//   3x);
// - the span walk with every tile cached against the span walk over a flat
//   layer of the same size (aim: at most 2x);
// - for reference, the per-pixel walks (GetPixel / SetPixel) over both.
// - a 4096² water map of 512² tiles, every tile modified: its save, then the
//   rewrite of its stored tiles on a new unified scale, with the tiles
//   written side by side on the worker pool against in turn on the calling
//   thread.
// The figures are medians of alternating rounds; the benchmark rows follow.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "maps/formats/FormatDriver.h"
#include "project/calcthread/WorkerPool.h"

namespace {

using namespace vorn;

constexpr int kSide = 4096;
constexpr int kTile = 256;
constexpr int kTiles = (kSide / kTile) * (kSide / kTile);
constexpr int kCache = kTiles / 8;
constexpr int kRounds = 5;

using SWorld = vorn::bench::SBenchWorld;

SWorld& World() {
  static SWorld world("BenchRaw", "rawt", vorn::bench::RawTileDriver(), false);
  return world;
}

void PixelWalk(CMapWrap& map) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float v;
      map.GetPixel(x, y, &v);
      v += 1.0f;
      map.SetPixel(x, y, &v);
    }
  benchmark::ClobberMemory();
}

void SpanWalk(CMapWrap& map) {
  map.ForEachSpan<float>(map.GetRect(), [](int, int, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] += 1.0f;
  });
  benchmark::ClobberMemory();
}

// What the cache does to a tile in one pass, without the cache: read the
// file, write it back in place.
void RawReadRewrite(const std::vector<std::string>& names) {
  std::vector<char> buf(size_t(kTile) * kTile * 4);
  for (const std::string& n : names) {
    if (FILE* f = std::fopen(n.c_str(), "rb")) {
      benchmark::DoNotOptimize(std::fread(buf.data(), 1, buf.size(), f));
      std::fclose(f);
    }
    if (FILE* f = std::fopen(n.c_str(), "r+b")) {
      benchmark::DoNotOptimize(std::fwrite(buf.data(), 1, buf.size(), f));
      std::fclose(f);
    }
  }
  benchmark::ClobberMemory();
}

// The layers of the comparison, made once: a flat layer, a mosaic with a
// cache of an eighth of its tiles and one that caches every tile.
struct SLayers {
  CMapWrap flat, small, full;
  std::vector<std::string> tileFiles;
  bool ok = false;
  SLayers() {
    SWorld& w = World();
    ok = flat.InitMap(kSide, kSide, MAPTYPE_HF, 1.0f, false) &&
         small.InitMosaic(kSide, kSide, kTile, MAPTYPE_HF, "Walk", (w.root + "/walk/Walk").c_str(), w.format, 1.0f,
                          false, false) &&
         small.SetMosaicCacheSize(kCache) &&
         full.InitMosaic(kSide, kSide, kTile, MAPTYPE_HF, "Full", (w.root + "/full/Full").c_str(), w.format, 1.0f,
                         false, false) &&
         full.SetMosaicCacheSize(kTiles);
    if (!ok) return;
    // Every tile on disk once, so that each pass over the small cache loads
    // and saves every tile; every page of the others in memory.
    SpanWalk(flat);
    SpanWalk(small);
    SpanWalk(full);
    ok = small.SaveMosaic(false);
    for (const auto& e : std::filesystem::directory_iterator(w.root + "/walk"))
      if (e.path().extension() == ".rawt") tileFiles.push_back(e.path().string());
    ok = ok && tileFiles.size() == size_t(kTiles);
  }
};

SLayers& Layers() {
  static SLayers layers;
  return layers;
}

void PrintSaves();

void PrintComparison() {
  using vorn::bench::Median;
  using vorn::bench::Seconds;
  SLayers& l = Layers();
  if (!l.ok) {
    std::printf("cannot set up the layers\n");
    return;
  }
  std::vector<double> raw, small, flat, full, pixelSmall, pixelFlat;
  for (int round = 0; round < kRounds; ++round) {
    raw.push_back(Seconds([&] { RawReadRewrite(l.tileFiles); }));
    small.push_back(Seconds([&] { SpanWalk(l.small); }));
    flat.push_back(Seconds([&] { SpanWalk(l.flat); }));
    full.push_back(Seconds([&] { SpanWalk(l.full); }));
    pixelSmall.push_back(Seconds([&] { PixelWalk(l.small); }));
    pixelFlat.push_back(Seconds([&] { PixelWalk(l.flat); }));
  }
  const double r = Median(raw), s = Median(small), f = Median(flat), u = Median(full);
  const double ps = Median(pixelSmall), pf = Median(pixelFlat);
  std::printf("%d x %d heightfield, %d x %d tiles of %d², +1 on every pixel (median of %d alternating rounds)\n", kSide,
              kSide, kSide / kTile, kSide / kTile, kTile, kRounds);
  std::printf("raw read and rewrite of the %d tile files  %8.1f ms\n", kTiles, r * 1e3);
  std::printf("mosaic span walk, cache of %d tiles        %8.1f ms   %.2fx the raw files (aim: <= 3x)\n", kCache,
              s * 1e3, s / r);
  std::printf("flat span walk                             %8.1f ms\n", f * 1e3);
  std::printf("mosaic span walk, every tile cached        %8.1f ms   %.2fx the flat span walk (aim: <= 2x)\n", u * 1e3,
              u / f);
  std::printf("per-pixel walk, mosaic, cache of %d tiles  %8.1f ms   %.2fx the raw files\n", kCache, ps * 1e3, ps / r);
  std::printf("per-pixel walk, flat                       %8.1f ms   %.2fx the flat span walk\n\n", pf * 1e3, pf / f);
  PrintSaves();
}

// A water map's save and new unified scale, side by side on the pool and in
// turn, alternating.
void PrintSaves() {
  using vorn::bench::Median;
  using vorn::bench::Seconds;
  constexpr int kWaterTile = 512, kWaterTiles = (kSide / kWaterTile) * (kSide / kWaterTile);
  SWorld& w = World();
  CVar* format = w.AddTileFormat("WM", "rawt");
  CMapWrap wm;
  if (!format ||
      !wm.InitMosaic(kSide, kSide, kWaterTile, MAPTYPE_WM, "Water", (w.root + "/water/Water").c_str(), format, 1.0f,
                     false, false) ||
      !wm.SetMosaicCacheSize(kWaterTiles)) {
    std::printf("cannot set up the water map\n");
    return;
  }
  CMosaicMap* mosaic = nullptr;
  if (!wm.GetMosaicMap(&mosaic) || !mosaic) return;
  std::vector<double> save[2], unify[2];
  bool ok = true;
  for (int round = 0; round < 2 * kRounds && ok; ++round) {
    const int pooled = round % 2 == 0 ? 1 : 0;
    ShareWorkerPoolWithMosaics(pooled != 0);
    ok = wm.ForEachSpan<WMpxl>(wm.GetRect(), [round](int x, int y, WMpxl* p, int n) {
      for (int i = 0; i < n; ++i) p[i] = WMpxl{uint16_t(1 + round), 1, 0, float(x + i + y + round)};
    });
    save[pooled].push_back(Seconds([&] { ok = ok && wm.SaveMosaic(true); }));
    unify[pooled].push_back(Seconds([&] { ok = ok && mosaic->WM_UnifyMosaicScale(0.0f, float(100 + round)); }));
  }
  ShareWorkerPoolWithMosaics(false);
  if (!ok) {
    std::printf("the water map's save failed\n");
    return;
  }
  const int workers = CWorkerPool::Shared().Size();
  std::printf("%d x %d water map, %d tiles of %d², every tile modified (median of %d rounds each, alternating)\n",
              kSide, kSide, kWaterTiles, kWaterTile, kRounds);
  std::printf("save, in turn                              %8.1f ms\n", Median(save[0]) * 1e3);
  std::printf("save, side by side on %2d workers           %8.1f ms   %.2fx faster\n", workers, Median(save[1]) * 1e3,
              Median(save[0]) / Median(save[1]));
  std::printf("new unified scale, in turn                 %8.1f ms\n", Median(unify[0]) * 1e3);
  std::printf("new unified scale, side by side on %2d      %8.1f ms   %.2fx faster\n\n", workers,
              Median(unify[1]) * 1e3, Median(unify[0]) / Median(unify[1]));
  wm.FreeMap(false);
}

// One benchmark row: a pass over the whole map or the tile files.
void AddRow(const char* name, void (*pass)(SLayers&), int iterations) {
  benchmark::RegisterBenchmark(name,
                               [pass](benchmark::State& state) {
                                 SLayers& l = Layers();
                                 if (!l.ok) return state.SkipWithError("cannot set up the layers");
                                 for (auto _ : state) pass(l);
                                 state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
}

}  // namespace

int main(int argc, char** argv) {
  AddRow(
      "BM_RawTileFilesReadRewrite", [](SLayers& l) { RawReadRewrite(l.tileFiles); }, 5);
  AddRow(
      "BM_MosaicSpanWalkCacheEighth", [](SLayers& l) { SpanWalk(l.small); }, 5);
  AddRow(
      "BM_FlatSpanWalk", [](SLayers& l) { SpanWalk(l.flat); }, 5);
  AddRow(
      "BM_MosaicSpanWalkAllCached", [](SLayers& l) { SpanWalk(l.full); }, 5);
  AddRow(
      "BM_MosaicPixelWalkCacheEighth", [](SLayers& l) { PixelWalk(l.small); }, 3);
  AddRow(
      "BM_FlatPixelWalk", [](SLayers& l) { PixelWalk(l.flat); }, 3);
  return vorn::bench::RunWithComparison(argc, argv, PrintComparison, nullptr);
}
