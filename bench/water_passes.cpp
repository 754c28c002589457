// The water table's sweeps, inflation's turns and the design map's
// sub-sample on the worker pool, one worker beside all the machine's cores
// in the same run (medians of alternating rounds, printed at the end; read
// them from an optimised build). The water table: one iteration with
// salinity over a Perlin heightfield whose ground below 0 m is sea, flat
// and as mosaics of 512-pixel tiles in raw tile files. Inflation: a flat
// heightfield of side / 8 inflated by three levels. The sub-sample: the
// design map of side / 2 (at most 2048) from the heightfield, its layers
// included. Side: 4096 (VORN_BENCH_SIDE overrides it).
// Aims: every pooled step at least 4x faster on 8 cores than on 1, at
// least 1.7x on 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchPoolRounds.h"
#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/heightfield/HFInflate.h"
#include "calc/heightfield/HFPerlin.h"
#include "calc/steps/GenSteps.h"
#include "calc/water/WaterCalc.h"
#include "core/Utils.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"

namespace {

using namespace vorn;

constexpr int kTile = 512;
constexpr float kScale = 10.0f;

int Side() { return bench::SideFromEnv(4096); }

struct SWorld : bench::SBenchWorld {
  bool ok = false;
  CMapGroup* group = nullptr;
  std::string projDir;

  SWorld() : SBenchWorld("water_passes", bench::RawTileDriver(), true) {
    group = GetMapGroup();
    if (!projectReady || !group) return;
    for (const char* type : {"HF", "WM", "AuxWM"})
      if (!AddTileFormat(type, "rawt")) return;
    projDir = root + "/proj";
    ok = group->InitGroup() && group->SetProjectPath((projDir + "/Bench.proj").c_str()) &&
         group->SetSetting("WM.Wtable.nIter", int32_t(1)) &&
         group->SetSetting("WM.Wtable.ClearWtableBeforeCalc", true) &&
         group->SetSetting("WM.Wtable.Salin.EnableFlag", true) && group->SetSetting("DM.Climate", std::string("nowhere"));
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

CMapWrap* Map(const char* name) {
  CMapWrap* m = nullptr;
  return GetOrCreateMap(name, &m) ? m : nullptr;
}

void FreeMaps() {
  for (const char* name : {"WS", "AuxWM", "WM", "DM", "HF"}) {
    CMapWrap* m = Map(name);
    if (!m || !m->IsInit()) continue;
    if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
}

// The project's Perlin heightfield (flat or a mosaic), its water map with
// the ground below 0 m as sea of one body.
bool MakeProject(bool mosaic) {
  FreeMaps();
  CMapWrap* hf = Map("HF");
  const int side = Side();
  const std::string master = World().projDir + "/HF/Bench_HF.mmf";
  if (!hf || !(mosaic ? hf->InitMosaic(side, side, kTile, MAPTYPE_HF, "HF", master.c_str(),
                                       GetDefaultFormat(nullptr, MAPTYPE_HF), kScale, false, true)
                      : hf->InitMap(side, side, MAPTYPE_HF, kScale, false)))
    return false;
  if (!calc_HF_Perlin(hf, 0.5f, 8, 0.5f, 20.0f, 300.0f, 7, false)) return false;
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  CMapWrap* wm = Map("WM");
  if (!World().group->AutoInitWM()) return false;
  CWaterBody* body = nullptr;
  if (!mxWBL_AddWB(wm, &body) || !body) return false;
  body->Type = WM_TYPE_OCEAN;
  const uint16_t id = uint16_t(body->WaterID);
  return wm->ForEachSpanFrom<const float, WMpxl>(*hf, hf->GetRect(), 0, 0,
                                                  [&](int, int, const float* h, WMpxl* w, int n) {
                                                    for (int i = 0; i < n; ++i)
                                                      if (h[i] < 0.0f) w[i] = {id, WM_TYPE_OCEAN, 0, 0.0f};
                                                  });
}

bool WaterTable() { return FloodWaterTable(*World().group); }

bool Inflate() {
  const int seeds = Side() / 8;
  CMapWrap hf, dm;
  if (!hf.InitMap(seeds, seeds, MAPTYPE_HF, 80.0f, false) || !dm.InitMap(seeds / 4, seeds / 4, MAPTYPE_DM, 1.0f, false))
    return false;
  hf.ForEachSpan<float>(hf.GetRect(), [](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = float(((x + i) * 37 + y * 11) % 23) * 10.0f;
  });
  dm.ForEachSpan<DMpxl>(dm.GetRect(), [](int x, int y, DMpxl* p, int n) {
    for (int i = 0; i < n; ++i) p[i].Frac = uint8_t((x + i) * 13 + y * 29);
  });
  SeedRand(4242);
  return calc_HF_Inflate(&hf, &dm, 3, 1.5f) && hf.GetWidth() == seeds * 8;
}

bool SubSample() { return DM_CreateFromHF_SubSample(*World().group, std::max(2, Side() / 2048)); }

// One row so that --benchmark_filter finds the program; the table is the
// measurement.
void BM_WaterPassesAllCores(benchmark::State& state) {
  if (!World().ok || !MakeProject(false)) {
    state.SkipWithError("cannot set up the project");
    return;
  }
  for (auto _ : state)
    if (!WaterTable()) state.SkipWithError("a step failed");
}
BENCHMARK(BM_WaterPassesAllCores)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintComparison() {
  constexpr int kRounds = 3;
  if (!World().ok) {
    std::printf("cannot set up the project\n");
    return;
  }
  const int cores = CWorkerPool::DefaultSize();
  const int side = Side();
  std::vector<bench::SPoolStep> steps = {
      {"water table", &WaterTable},
      {"inflation (3 levels)", &Inflate, true},
      {"design map sub-sample", &SubSample, true},
  };
  std::printf("\nWater and design-map passes at %d x %d, 1 worker beside %d (the machine's cores, or\n"
              "VORN_POOL_SIZE); wall-clock medians of %d alternating rounds\n",
              side, side, cores, kRounds);
  for (bool mosaic : {false, true})
    // The sub-sample takes the heightfield's settings: a fresh project each time.
    if (bench::TimePoolRounds(steps, mosaic, cores, kRounds, [mosaic] { return MakeProject(mosaic); }))
      bench::PrintPoolTable(steps, mosaic, nullptr);
  FreeMaps();
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, &PrintComparison); }
