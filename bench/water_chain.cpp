// The generation chain on a 4096² Perlin project, once flat and once as a
// mosaic project saved first, measured in this run: job 2 (the heightfield),
// the design map sub-sampled from it, and job 9 with the combined water step
// (plane and sea), the attributes, normals, light (no shadows) and texture
// maps, each step a job 9 of its own. The mosaic maps keep a fixed cache
// budget below their size: the heightfield a quarter of its tiles from the
// design map on, every other map 16 MB (at least 32 tiles, half of a 4096²
// map of 512² tiles). Each step prints its time and its peak resident
// memory; aim: the mosaic project within 1.5x of the flat one. The maps of
// the two runs are compared, and a difference is printed. Printed as a
// table; no benchmark rows follow.
//
// VORN_WATER_CHAIN_SIDE sets another side (a quick look on a busy machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchChain.h"
#include "bench/BenchTiming.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace {

using namespace vorn;
using namespace vorn::bench;

constexpr int kTile = kChainTile;

void PrintComparison() {
  SChainWorld world("water_chain");
  CMapGroup* g = GetMapGroup();
  if (!world.ok || !g || !g->InitGroup()) {
    std::printf("cannot set up the project\n");
    return;
  }
  SetStepSeedHook([] { return 4242u; });
  const char* env = std::getenv("VORN_WATER_CHAIN_SIDE");
  const int side = env ? std::atoi(env) : 4096;
  const int tiles = ((side + kTile - 1) / kTile) * ((side + kTile - 1) / kTile);
  const int budget = std::max(2, tiles / 4);
  const auto& kSteps = kChainSteps;
  const auto& kMaps = kChainMaps;
  constexpr int kStepCount = kChainStepCount, kMapCount = kChainMapCount;
  SStep steps[2][kStepCount];
  uint64_t digests[2][kMapCount] = {};
  int cached[kMapCount] = {};
  for (int m = 0; m < 2; ++m) {
    const bool mosaic = m == 1;
    if (mosaic) {
      // The flat run's maps go first, so that its memory is not counted.
      FreeChainMaps();
      SaveChainProject(g, world.root, "chain");
      if (CSettingsTree* tree = GetSettingsTree())
        tree->SetAppValueT<int64_t>("Local.MosaicCache.GenericMaps.Default", int64_t(16));
    }
    ChainSettings(g, side, mosaic);
    steps[m][0] = Measure([&] { return RunChainStep(g, 0); });
    CMapWrap* hf = nullptr;
    GetMap("HF", &hf);
    if (mosaic && hf && hf->GetMosaicFlag()) hf->SetMosaicCacheSize(budget);
    for (int i = 1; i < kStepCount; ++i) steps[m][i] = Measure([&] { return RunChainStep(g, i); });
    for (int i = 0; i < kMapCount; ++i) {
      digests[m][i] = MapDigest(kMaps[i]);
      CMapWrap* map = nullptr;
      if (mosaic && GetMap(kMaps[i], &map) && map) cached[i] = map->GetMosaicCacheSize();
    }
  }
  SetStepSeedHook({});
  std::printf("generation chain on a %d² Perlin project; mosaic: tiles of %d (%d a map), cached tiles:", side, kTile,
              tiles);
  for (int i = 0; i < kMapCount; ++i) std::printf(" %s %d", kMaps[i], cached[i]);
  std::printf("\n");
  std::printf("%-20s %10s %10s %10s %10s %8s\n", "step", "flat ms", "flat MiB", "mosaic ms", "mosaic MiB", "x flat");
  double flatTotal = 0, mosaicTotal = 0;
  for (int i = 0; i < kStepCount; ++i) {
    const SStep &f = steps[0][i], &s = steps[1][i];
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %8.2f%s\n", kSteps[i], f.seconds * 1e3, f.peakMiB, s.seconds * 1e3,
                s.peakMiB, s.seconds / f.seconds, f.ok && s.ok ? "" : "  (a step failed)");
    flatTotal += f.seconds;
    mosaicTotal += s.seconds;
  }
  std::printf("%-20s %10.1f %10s %10.1f %10s %8.2f  (aim: mosaic within 1.5x of flat)\n", "whole chain",
              flatTotal * 1e3, "", mosaicTotal * 1e3, "", mosaicTotal / flatTotal);
  std::printf("maps flat vs mosaic:");
  for (int i = 0; i < kMapCount; ++i)
    std::printf(" %s %s", kMaps[i], digests[0][i] != 0 && digests[0][i] == digests[1][i] ? "same" : "DIFFERENT");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, &PrintComparison); }
