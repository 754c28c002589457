// Generation steps beside their peers, on one core, measured in the same run
// (best of three alternating rounds, printed at the end; read them from an
// optimised build). Tiles are raw files in a temporary folder.
// - The seam fix (FixMosaicSeams) and its undo on a 4096 x 4096
//   heightfield mosaic of 512 x 512 tiles beside CopyMosaic of the same map
//   (aim: each within 2x the copy).
// - The Perlin heightfield step at 4096 x 4096, flat and as a mosaic of
//   512 x 512 tiles written beside the project (aim: the mosaic within 1.5x
//   the flat map).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/steps/GenSteps.h"
#include "core/Utils.h"
#include "maps/FileConfig.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace {

using namespace vorn;

constexpr int kSide = 4096;
constexpr int kTile = 512;
constexpr int kTiles = (kSide / kTile) * (kSide / kTile);

using SWorld = vorn::bench::SBenchWorld;

// The application with its project, saved under the world's folder, and the
// raw tile format as the heightfield's active format.
struct SSteps {
  SWorld world{"BenchSteps", "rawt", vorn::bench::RawTileDriver(), true};
  CMapGroup* group = nullptr;
  std::string dir;
  bool ok = false;

  SSteps() {
    group = GetMapGroup();
    dir = world.root + "/proj";
    std::filesystem::create_directories(dir + "/HF");
    ok = world.projectReady && group && world.format && group->InitGroup() &&
         group->SetProjectPath((dir + "/terrain.proj").c_str()) && SetActiveFormatFor("HF", MAPTYPE_HF, "rawt");
    SetStepSeedHook([] { return 1234u; });
    if (!ok) return;
    group->SetSetting("HF.Algorithm", std::string("Perlin"));
    group->SetSetting("HF.nx", int32_t(kSide));
    group->SetSetting("HF.ny", int32_t(kSide));
    group->SetSetting("HF.Perlin.FeatureScale", 0.5f);
    group->SetSetting("HF.Perlin.nOctaves", int32_t(6));
    group->SetSetting("HF.Perlin.MeanAlt", 100.0f);
    group->SetSetting("HF.Perlin.AltRange", 800.0f);
    group->SetSetting("HF.Perlin.Persistence", 0.5f);
    group->SetSetting("HF.MosaicSize", int32_t(kTile));
    group->SetSetting("HF.HorizScale", 10.0f);
  }
};

SSteps& Steps() {
  static SSteps steps;
  return steps;
}

// ---- Seams ------------------------------------------------------------------

// A mosaic whose tiles all stay in the cache, filled with a slope and
// saved once, so that every run reads and writes the same tiles.
struct SSeamMaps {
  CMapWrap map;
  bool ok = false;
  SSeamMaps() {
    SSteps& s = Steps();
    ok = s.ok && map.InitMosaic(kSide, kSide, kTile, MAPTYPE_HF, "Seams", (s.dir + "/Seams/Seams.mmf").c_str(),
                                s.world.format, 10.0f, false, true) &&
         map.SetMosaicCacheSize(kTiles);
    if (!ok) return;
    map.ForEachSpan<float>(map.GetRect(), [](int x, int y, float* p, int n) {
      for (int i = 0; i < n; ++i) p[i] = float((x + i) % 700) * 0.5f + float(y % 300);
    });
    ok = map.SaveMosaic(false);
  }
};

SSeamMaps& Seams() {
  static SSeamMaps maps;
  return maps;
}

void RunFix() { FixMosaicSeams(&Seams().map); }
void RunUndo() { FixMosaicSeamsUndo(&Seams().map); }
void RunCopy() {
  CMapWrap copy;
  CopyMosaic(copy, &Seams().map, (Steps().dir + "/Copy/Copy.mmf").c_str());
}

// ---- Perlin -----------------------------------------------------------------

void RunPerlin(bool mosaic) {
  SSteps& s = Steps();
  s.group->SetSetting("HF.MosaicFlag", mosaic);
  if (!HF_GenMap(*s.group)) std::printf("the Perlin step failed\n");
}
void RunPerlinFlat() { RunPerlin(false); }
void RunPerlinMosaic() { RunPerlin(true); }

void BM_SeamFix(benchmark::State& state) {
  for (auto _ : state) RunFix();
}
void BM_SeamFixUndo(benchmark::State& state) {
  for (auto _ : state) RunUndo();
}
void BM_CopyMosaic(benchmark::State& state) {
  for (auto _ : state) RunCopy();
}
void BM_PerlinStepFlat(benchmark::State& state) {
  for (auto _ : state) RunPerlinFlat();
}
void BM_PerlinStepMosaic(benchmark::State& state) {
  for (auto _ : state) RunPerlinMosaic();
}
BENCHMARK(BM_SeamFix)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SeamFixUndo)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyMosaic)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PerlinStepFlat)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PerlinStepMosaic)->Unit(benchmark::kMillisecond)->Iterations(2);

// Best of three alternating rounds of each side.
void PrintComparison() {
  if (!Steps().ok || !Seams().ok) {
    std::printf("cannot set up the project and its maps\n");
    return;
  }
  const double big = 1e30;
  double fix = big, undo = big, copy = big;
  for (int round = 0; round < 3; ++round) {
    fix = std::min(fix, bench::Seconds(RunFix));
    undo = std::min(undo, bench::Seconds(RunUndo));
    copy = std::min(copy, bench::Seconds(RunCopy));
  }
  std::printf("\nSeam fix on a %d x %d heightfield mosaic of %d x %d tiles (best of 3)\n", kSide, kSide, kTile, kTile);
  std::printf("FixMosaicSeams       %8.0f ms   %.2fx CopyMosaic (aim <= 2)\n", fix * 1e3, fix / copy);
  std::printf("FixMosaicSeamsUndo   %8.0f ms   %.2fx CopyMosaic (aim <= 2)\n", undo * 1e3, undo / copy);
  std::printf("CopyMosaic           %8.0f ms\n", copy * 1e3);

  double flat = big, tiled = big;
  for (int round = 0; round < 3; ++round) {
    flat = std::min(flat, bench::Seconds(RunPerlinFlat));
    tiled = std::min(tiled, bench::Seconds(RunPerlinMosaic));
  }
  std::printf("\nPerlin heightfield step %d x %d (best of 3)\n", kSide, kSide);
  std::printf("flat                 %8.0f ms\n", flat * 1e3);
  std::printf("mosaic, %d tiles    %8.0f ms   %.2fx flat (aim <= 1.5)\n", kTile, tiled * 1e3, tiled / flat);
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, PrintComparison); }
