// A read-modify-write walk over every pixel of a heightfield mosaic whose
// tile cache holds an eighth of its tiles, next to the same walk over a flat
// layer of the same size and a plain sequential read of the tile files, all
// measured in this run. The mosaic walk includes its tile loads and saves;
// "vs_flat" is its time over the flat walk's (aim: within 3x), "vs_flat_cpu"
// the same for processor time.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/formats/FormatDriver.h"

namespace {

using namespace vorn;

constexpr int kSide = 4096;
constexpr int kTile = 256;
constexpr int kTiles = (kSide / kTile) * (kSide / kTile);
constexpr int kCache = kTiles / 8;

// Raw tile files: the tile buffer as it is.
bool LoadRawTile(QevHVar, QevHTile tile, const char* name, QevHVar) {
  MosaicTile* t = static_cast<MosaicTile*>(tile);
  CSubMap* buf = nullptr;
  if (!t->mosaic->GetTileHandleXY(t->x, t->y, &buf)) return false;
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  const size_t n = size_t(buf->GetPixelCount()) * size_t(buf->GetPixelSize());
  const bool ok = std::fread(buf->GetDataPtr(), 1, n, f) == n;
  std::fclose(f);
  return ok;
}

bool SaveRawTile(QevHVar, QevHTile tile, const char* name, QevHVar) {
  MosaicTile* t = static_cast<MosaicTile*>(tile);
  CSubMap* buf = nullptr;
  if (!t->mosaic->GetTileHandleXY(t->x, t->y, &buf)) return false;
  // Overwrite in place: a truncating rewrite makes the file system flush
  // on close, which would time the disk rather than the mosaic.
  FILE* f = std::fopen(name, "r+b");
  if (!f) f = std::fopen(name, "wb");
  if (!f) return false;
  const size_t n = size_t(buf->GetPixelCount()) * size_t(buf->GetPixelSize());
  const bool ok = std::fwrite(buf->GetDataPtr(), 1, n, f) == n;
  return (std::fclose(f) == 0) && ok;
}

struct SWorld {
  std::string root;
  std::unique_ptr<CVornApp> app;
  CVar* format = nullptr;

  SWorld() {
    char tmpl[] = "/tmp/vorn_mosaic_walk_XXXXXX";
    root = mkdtemp(tmpl) ? tmpl : "/tmp";
    SVornAppFolders folders;
    folders.userDir = root + "/user";
    folders.logDir = root + "/user/logs";
    folders.tempRoot = root + "/temp";
    app = std::make_unique<CVornApp>(folders);
    app->InitInstance();
    RegisterMapVarTypes();
    SFormatDriver raw;
    raw.LoadTileFile = &LoadRawTile;
    raw.SaveTileFile = &SaveRawTile;
    RegisterFormatDriver("BenchRaw", raw);
    std::lock_guard<std::recursive_mutex> lock(app->GetSettingsLock());
    if (app->AppVarList.GetOrCreateEx(VarID_FileConfig, "Formats.Generic maps.HF.RAWT", &format)) {
      CFileConfig* cfg = format->As<CFileConfig>();
      cfg->FileExt = "rawt";
      cfg->IsPluginFormat = true;
      cfg->PluginName = "BenchRaw";
    }
  }
  ~SWorld() {
    app->ExitInstance();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

double g_flatPass = 0.0;     // seconds per flat pass, measured first
double g_flatPassCpu = 0.0;  // processor seconds per flat pass

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

SWorld& World() {
  static SWorld world;
  return world;
}

void Walk(CMapWrap& map) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float v;
      map.GetPixel(x, y, &v);
      v += 1.0f;
      map.SetPixel(x, y, &v);
    }
  benchmark::ClobberMemory();
}

void BM_FlatWalk(benchmark::State& state) {
  CMapWrap map;
  if (!map.InitMap(kSide, kSide, MAPTYPE_HF, 1.0f, false)) {
    state.SkipWithError("cannot initialise the flat layer");
    return;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  for (auto _ : state) Walk(map);
  g_flatPass = Seconds(std::chrono::steady_clock::now() - t0) / double(state.iterations());
  g_flatPassCpu = (CpuSeconds() - c0) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_MosaicWalk(benchmark::State& state) {
  SWorld& w = World();
  CMapWrap map;
  if (!map.InitMosaic(kSide, kSide, kTile, MAPTYPE_HF, "Walk", (w.root + "/walk/Walk").c_str(), w.format, 1.0f, false,
                      false) ||
      !map.SetMosaicCacheSize(kCache)) {
    state.SkipWithError("cannot initialise the mosaic");
    return;
  }
  Walk(map);  // every tile on disk once, so each pass loads and saves
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  for (auto _ : state) Walk(map);
  const double pass = Seconds(std::chrono::steady_clock::now() - t0) / double(state.iterations());
  const double passCpu = (CpuSeconds() - c0) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  // Wall time includes waiting for the tile writes; processor time does not.
  if (g_flatPass > 0) state.counters["vs_flat"] = pass / g_flatPass;
  if (g_flatPassCpu > 0) state.counters["vs_flat_cpu"] = passCpu / g_flatPassCpu;
  state.counters["cache_tiles"] = kCache;
  state.counters["tiles"] = kTiles;
  map.FreeMap(true);
}

void BM_TileFileRead(benchmark::State& state) {
  SWorld& w = World();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(w.root + "/walk"))
    if (e.path().extension() == ".rawt") names.push_back(e.path().string());
  if (names.size() != size_t(kTiles)) {
    state.SkipWithError("run BM_MosaicWalk first: tile files missing");
    return;
  }
  std::vector<char> buf(size_t(kTile) * kTile * 4);
  for (auto _ : state) {
    for (const std::string& n : names) {
      FILE* f = std::fopen(n.c_str(), "rb");
      if (!f) continue;
      benchmark::DoNotOptimize(std::fread(buf.data(), 1, buf.size(), f));
      std::fclose(f);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

BENCHMARK(BM_FlatWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MosaicWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TileFileRead)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
