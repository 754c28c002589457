// The attributes and mask maps, each beside its peer measured in this run:
// - the attributes map of a 2048² heightfield (one climate, five land types)
//   as a mosaic of 512² tiles beside the same map flat (aim: the mosaic
//   within 1.5x the flat map);
// - one mask map (land-type weights, altitude and slope rules) over a 4096²
//   project beside GDAL's slope of the same DEM (GDALDEMProcessing on MEM
//   datasets), both on one core (the worker pool fixed at one worker; aim:
//   within 2x GDAL), and the mask map again on all cores beside it.
// Tiles stay in the cache: the tile format is never read. The table follows
// the benchmark rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCores.h"
#include "bench/BenchGdal.h"
#include "bench/BenchTerrain.h"
#include "bench/BenchClimate.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/derived/AttributeCodes.h"
#include "calc/derived/AttributeMap.h"
#include "calc/derived/MaskGen.h"
#include "calc/derived/MaskMaps.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/ResourceLibrary.h"

namespace {

using namespace vorn;

constexpr int kAMSide = 2048;
constexpr int kAMTile = 512;
constexpr int kMaskSide = 4096;

struct SWorld : vorn::bench::SBenchWorld {
  CVar* amFormat = nullptr;
  bool ok = false;
  SWorld() : SBenchWorld("derived_maps", "noio", bench::NoTileIoDriver(), true) {
    amFormat = AddTileFormat("AM", "noio");
    ok = projectReady && format && amFormat && app->InitResources() && bench::MakeBenchClimate();
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

using bench::FillTerrain;

// ---- Attributes map: the tile loop of calc_AM_GenMap over given maps ------

struct SAMMaps {
  CMapWrap hfFlat, amFlat, hfMosaic, amMosaic;
  SAMMaps() {
    SWorld& w = World();
    hfFlat.InitMap(kAMSide, kAMSide, MAPTYPE_HF, 10.0f, false);
    amFlat.InitMap(kAMSide, kAMSide, MAPTYPE_AM, 10.0f, false);
    const int tiles = (kAMSide / kAMTile) * (kAMSide / kAMTile) + 4;
    hfMosaic.InitMosaic(kAMSide, kAMSide, kAMTile, MAPTYPE_HF, "HF", (w.root + "/hf/HF.mmf").c_str(), w.format, 10.0f,
                        false, false);
    amMosaic.InitMosaic(kAMSide, kAMSide, kAMTile, MAPTYPE_AM, "AM", (w.root + "/am/AM.mmf").c_str(), w.amFormat, 10.0f,
                        false, false);
    hfMosaic.SetMosaicCacheSize(tiles);
    amMosaic.SetMosaicCacheSize(tiles);
    FillTerrain(hfFlat);
    FillTerrain(hfMosaic);
  }
};
SAMMaps& AMMaps() {
  static SAMMaps maps;
  return maps;
}

bool RunAM(CMapWrap& am, CMapWrap& hf) {
  CMapGroup* group = GetMapGroup();
  const int W = am.GetWidth(), H = am.GetHeight();
  const bool mosaic = am.GetMosaicFlag();
  const int tile = mosaic ? am.GetMosaicTileSize() : std::max(W, H);
  const int tilesX = mosaic ? am.GetMosaicTilesX() : 1, tilesY = mosaic ? am.GetMosaicTilesY() : 1;
  const int b = AM_BlockSide(W, H, tile);
  const int bx = (W + b - 1) / b, by = (H + b - 1) / b;
  int64_t count = 0;
  int32_t throttle = 0;
  bool ok = true;
  for (int ty = 0; ty < tilesY && ok; ++ty)
    for (int tx = 0; tx < tilesX && ok; ++tx)
      ok = calc_AM_GenTile(&am, nullptr, &hf, nullptr, nullptr, tx, ty, tile, b, bx, by, group, &count,
                           int64_t(bx) * by, &throttle, 256, nullptr);
  return ok;
}

std::vector<uint16_t> Codes(CMapWrap& m) {
  std::vector<uint16_t> v(size_t(m.GetWidth()) * m.GetHeight());
  m.CopyRect(m.GetRect(), v.data());
  return v;
}

void BM_AttributesFlat(benchmark::State& state) {
  SAMMaps& m = AMMaps();
  for (auto _ : state) benchmark::DoNotOptimize(RunAM(m.amFlat, m.hfFlat));
}
void BM_AttributesMosaic(benchmark::State& state) {
  SAMMaps& m = AMMaps();
  for (auto _ : state) benchmark::DoNotOptimize(RunAM(m.amMosaic, m.hfMosaic));
}
BENCHMARK(BM_AttributesFlat)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AttributesMosaic)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Mask map over the project beside GDAL's slope --------------------------

struct SMaskProject {
  std::vector<float> dem;
  CVar mapVar;
  CVarList jobs;
  bool ok = false;
  SMaskProject() {
    if (!World().ok || !mapVar.Create(VarID_map, "Mask")) return;
    CMapGroup* group = GetMapGroup();
    CMapWrap *hf = nullptr, *wm = nullptr, *am = nullptr;
    if (!GetMap("HF", &hf) || !GetMap("WM", &wm) || !GetMap("AM", &am)) return;
    for (CMapWrap* m : {hf, wm, am})
      if (m->IsInit()) m->FreeMap(false);
    if (!hf->InitMap(kMaskSide, kMaskSide, MAPTYPE_HF, 10.0f, false) ||
        !wm->InitMap(kMaskSide, kMaskSide, MAPTYPE_WM, 10.0f, false) ||
        !am->InitMap(kMaskSide, kMaskSide, MAPTYPE_AM, 10.0f, false))
      return;
    FillTerrain(*hf);
    dem.resize(size_t(kMaskSide) * kMaskSide);
    hf->CopyRect(hf->GetRect(), dem.data());
    wm->ForEachSpan<WMpxl>(wm->GetRect(), [](int, int, WMpxl* p, int n) {
      for (int i = 0; i < n; ++i) p[i].Level = -1000.0f;
    });
    // Land types 1..5 in bands of 64 rows.
    am->ForEachSpan<uint16_t>(
        am->GetRect(), [](int, int y, uint16_t* p, int n) { std::fill(p, p + n, uint16_t((1 + (y / 64) % 5) << 8)); });
    group->SetSetting("AM.AM_in_HF", int32_t(1));
    CVarList* job = nullptr;
    CMaskGen* def = nullptr;
    if (!jobs.CreateData(VarID_varlist, "", &job) || !job->CreateData(VarID_MaskGen, "MaskGen", &def)) return;
    CVarList* entry = nullptr;
    def->m_LandTypeParams.CreateData(VarID_varlist, "", &entry);
    entry->AddValueT<std::string>("CliName", "");
    entry->AddValueT<std::string>("TypeName", "o");  // Forest, Rock, Snow
    entry->AddValueT("Param", 0.8f);
    entry->AddValueT("Flags", uint32_t(0));
    def->m_AltRange = {true, true, -20.0f, 80.0f, 10.0f, 10.0f, 1.0f};
    def->m_GradRange = {true, false, 0.2f, 0.0f, 0.3f, 0.0f, 0.5f};
    CVar* target = &mapVar;
    ok = job->AddValue(VarID_hvar, "hMap", &target);
  }
};
SMaskProject& MaskProject() {
  static SMaskProject p;
  return p;
}

bool RunMask() { return calc_MaskGen_ProcessList(&MaskProject().jobs); }

// GDAL's slope (degrees, Horn's kernel) of the DEM, MEM to MEM.
bool RunGdalSlope() {
  bench::CGdalDem dem(MaskProject().dem.data(), kMaskSide, 10);
  return dem.Run("slope", {});
}

void BM_MaskMap(benchmark::State& state) {
  MaskProject();
  for (auto _ : state) benchmark::DoNotOptimize(RunMask());
}
void BM_GdalSlope(benchmark::State& state) {
  MaskProject();
  for (auto _ : state) benchmark::DoNotOptimize(RunGdalSlope());
}
BENCHMARK(BM_MaskMap)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GdalSlope)->Unit(benchmark::kMillisecond)->Iterations(2);

// Best of three alternating rounds of each side.
void PrintComparison() {
  if (!World().ok) {
    std::printf("cannot set up the project\n");
    return;
  }
  const double big = 1e30;
  double flat = big, tiled = big;
  bool amOk = true;
  for (int round = 0; round < 3; ++round) {
    flat = std::min(flat, bench::Seconds([&] { amOk = RunAM(AMMaps().amFlat, AMMaps().hfFlat) && amOk; }));
    tiled = std::min(tiled, bench::Seconds([&] { amOk = RunAM(AMMaps().amMosaic, AMMaps().hfMosaic) && amOk; }));
  }
  const bool same = Codes(AMMaps().amFlat) == Codes(AMMaps().amMosaic);
  std::printf("\nAttributes map %d x %d, one climate of five land types (best of 3); %s; results %s\n", kAMSide,
              kAMSide, amOk ? "runs succeeded" : "a run FAILED", same ? "identical" : "DIFFER");
  std::printf("flat map                %8.1f ms\n", flat * 1e3);
  std::printf("mosaic of %d tiles     %8.1f ms   %.2fx the flat map (aim <= 1.5)\n", kAMTile, tiled * 1e3,
              tiled / flat);

  double mask = big, maskAll = big, gdal = big;
  bool maskOk = MaskProject().ok, gdalOk = true;
  for (int round = 0; round < 3 && maskOk; ++round) {
    {
      CPoolSizeScope oneCore(1);
      mask = std::min(mask, bench::Seconds([&] { maskOk = RunMask() && maskOk; }));
    }
    maskAll = std::min(maskAll, bench::Seconds([&] { maskOk = RunMask() && maskOk; }));
    gdal = std::min(gdal, bench::Seconds([&] { gdalOk = RunGdalSlope() && gdalOk; }));
  }
  std::printf("\nOne mask map over %d x %d, one core each, then the mask map on all cores (best of 3)\n", kMaskSide,
              kMaskSide);
  if (!maskOk || !gdalOk) {
    std::printf("a run FAILED (mask map %s, GDAL %s)\n", maskOk ? "ok" : "failed", gdalOk ? "ok" : "failed");
    return;
  }
  std::printf("calc_MaskGen_ProcessList  %8.1f ms   %.2fx GDAL's slope per core (aim <= 2)\n", mask * 1e3, mask / gdal);
  std::printf("  on %2d cores             %8.1f ms   %.2fx GDAL's slope\n", bench::AllCores(), maskAll * 1e3,
              maskAll / gdal);
  std::printf("GDALDEMProcessing slope   %8.1f ms\n", gdal * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  // The maps' set-up stays out of the first timed iteration.
  return vorn::bench::RunWithComparison(
      argc, argv,
      +[] {
        AMMaps();
        MaskProject();
      },
      PrintComparison);
}
