// The whole generation chain as mosaics of 512-pixel tiles, on one core
// beside all the machine's cores, measured in this run: job 2 (the Perlin
// heightfield), the design map sub-sampled from it, and job 9 with the water
// step (plane, sea and the lakes the design map asks for), the attributes,
// normals, light (no shadows) and texture maps, each step a job 9 of its own
// (the chain of bench/water_chain.cpp, with lakes). Sides 4096², 8192² and
// 16384²; VORN_CHAIN_SIDES picks a list, e.g. "4096" or "4096,8192".
//
// Per step: wall time with the pool at 1 worker and at the machine's cores
// (CWorkerPool::DefaultSize, or VORN_POOL_SIZE), the speed-up, the step's
// own peak resident memory (VmHWM after a reset through clear_refs; it
// counts what the allocator kept from earlier steps) and the process's
// peak after the step (ru_maxrss: the greatest since the program began, so
// at a side after a larger one it shows the larger one). The CPU time of
// the process's threads in each step beside its wall time shows how many
// cores the step kept busy, which a busy machine's wall times hide; the
// 1-core step's CPU time beside it, what the split costs. Then the whole
// chain and the chain without the flood step. Each chain runs from fresh
// maps and an empty project folder. Where both run, the all-cores chain runs
// once first to warm the process's memory (its flood step and total are
// printed as the cold run): the first chain of a process pays for fresh
// pages from the kernel, above all in the flood step, and would otherwise
// count them against whichever chain ran first. Then the 1-core chain, then
// the all-cores chain again. One core at a side above VORN_CHAIN_ONE_CORE_MAX_SIDE
// (8192 by default) is skipped: it would take hours at 16384². When both
// ran, their maps are compared (a difference is printed).
//
// Cache budget, 2 GiB over all the mosaic maps, given to each map by name
// through "Local.MosaicCache.ProjectMaps.<map>" in MB (the project's own
// per-map budget; a map keeps at least 32 tiles). The maps that stay
// through the chain share it by their bytes per pixel (HF 4, WM 8, AM 2,
// TN 3, LM 3, TX 3: 23 bytes, 2048/23 MiB a byte), so each caches the same
// share of its tiles (all of them up to 8192², about a third at 16384²).
// The flood's temporary maps, the test water map (8 bytes) and the lake
// mask (one byte per 8 x 8 pixels), are freed before the attributes map is
// made: they take the share of AM, TN, LM and TX (AuxWM 712 MiB, LakeMask
// 8 MiB, together below those four's 979).
//
// Then the lake step beside a priority-flood fill of the same heightfield
// (the peer of bench/water_flood.cpp), both on one core: the water map is
// flooded again with plane and sea only, then the lake step alone is timed
// (its water is checked against the chain's), then the fill of the
// heightfield read whole into memory; time and cost per pixel of each.
//
// The engine's floods in the lake step (WM_FloodTotals) are printed beside
// it: the probes and trials the trees left to the engine, their number and
// time. VORN_CHAIN_ENGINE_LAKES=1 times the lake step once more with the
// trees off (CLakeFloods::SetPixelLimit(0)), every flood by the engine, its
// water checked against the trees'.
//
// Aims: every parallel step >= 4x faster on 8 cores than on 1; the chain
// at 4096² >= 2x and without the flood step >= 4x; at 16384² the chain
// within 10 minutes on 8 cores with peak resident memory <= 2.5 GiB; the
// lake step within 1.5x of the fill, its cost per pixel at 16384² within
// 1.3x of 4096²'s. Printed as tables; no benchmark rows follow.
//
// VORN_CHAIN_LAKES_ONLY=1 runs only what the lake step needs (job 2 and
// the design map, on the pool) and then the lake step beside the fill, its
// water printed as a digest to hold against another build's.
// VORN_CHAIN_LAKES_POOL=n runs that lake step on a pool of n workers (its
// mip-map, mask and window trees; 1 by default), the fill still on one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchChain.h"
#include "bench/BenchPriorityFill.h"
#include "bench/BenchTiming.h"
#include "calc/steps/GenSteps.h"
#include "calc/water/FloodTotals.h"
#include "calc/water/LakeFloods.h"
#include "calc/water/WaterCalc.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"

namespace {

using namespace vorn;
using namespace vorn::bench;

constexpr int64_t kBudgetMiB = 2048;
constexpr int kStayingBytes = 23;  // bytes per pixel of the maps the chain leaves
constexpr int kLakeMaskMiB = 8;

std::vector<int> Sides() {
  std::vector<int> sides;
  const char* env = std::getenv("VORN_CHAIN_SIDES");
  const std::string list = env && *env ? env : "4096,8192,16384";
  size_t at = 0;
  while (at <= list.size()) {
    const size_t comma = std::min(list.find(',', at), list.size());
    const int side = std::atoi(list.substr(at, comma - at).c_str());
    if (side >= 256) sides.push_back(side);
    at = comma + 1;
  }
  return sides;
}

int OneCoreMaxSide() {
  const char* env = std::getenv("VORN_CHAIN_ONE_CORE_MAX_SIDE");
  return env && *env ? std::atoi(env) : 8192;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The maps' cache budgets in MiB (see the header).
struct SBudget {
  const char* map;
  int64_t mib;
};
std::vector<SBudget> Budgets() {
  std::vector<SBudget> out;
  for (const auto& [map, bytes] : {std::pair{"HF", 4}, {"WM", 8}, {"AM", 2}, {"TN", 3}, {"LM", 3}, {"TX", 3}})
    out.push_back({map, kBudgetMiB * bytes / kStayingBytes});
  // Gone before AM, TN, LM and TX are made, and within their share.
  out.push_back({"AuxWM", kBudgetMiB * int64_t(sizeof(AuxWMpxl)) / kStayingBytes});
  out.push_back({"LakeMask", kLakeMaskMiB});
  return out;
}

void SetBudgets() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  for (const SBudget& b : Budgets())
    tree->SetAppValueT<int64_t>((std::string("Local.MosaicCache.ProjectMaps.") + b.map).c_str(), b.mib);
}

// The heightfield in row order.
std::vector<float> ReadHF(int side) {
  std::vector<float> h;
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !hf || !hf->IsInit() || hf->GetWidth() != side || hf->GetHeight() != side) return h;
  h.resize(size_t(side) * size_t(side));
  for (int y = 0; y < side; ++y) hf->CopyRect({0, y, side, 1}, &h[size_t(y) * size_t(side)]);
  return h;
}

struct SRun {
  bool ran = false, ok = true;
  SStep steps[kChainStepCount];
  uint64_t digests[kChainMapCount] = {};
};

// Fresh maps and an empty project folder for a chain at the side.
void StartChain(SChainWorld& world, CMapGroup* g, int side) {
  FreeChainMaps();
  const std::string dir = "chain_" + std::to_string(side);
  std::error_code ec;
  std::filesystem::remove_all(world.root + "/" + dir, ec);
  SaveChainProject(g, world.root, dir);
  ChainSettings(g, side, true, true);
}

void RunChain(SChainWorld& world, CMapGroup* g, int side, int pool, SRun& run) {
  StartChain(world, g, side);
  run.ran = true;
  {
    CPoolSizeScope scope(pool);
    for (int i = 0; i < kChainStepCount && run.ok; ++i) {
      run.steps[i] = Measure([&] { return RunChainStep(g, i); });
      run.ok = run.steps[i].ok;
    }
  }
  for (int i = 0; i < kChainMapCount && run.ok; ++i) run.digests[i] = MapDigest(kChainMaps[i]);
}

void PrintSide(int side, int cores, const SRun& all, const SRun& one, const std::string& loadBefore) {
  const int tilesSide = (side + kChainTile - 1) / kChainTile;
  std::printf(
      "\nchain at %d² as mosaics of %d² tiles (%d a map); pool 1 beside %d workers; load average %s (before)"
      ", %s (after)\n",
      side, kChainTile, tilesSide * tilesSide, cores, loadBefore.c_str(), LoadAverage().c_str());
  std::printf("cached tiles after the chain:");
  for (const char* name : kChainMaps) {
    CMapWrap* map = nullptr;
    if (GetMap(name, &map) && map && map->IsInit() && map->GetMosaicFlag())
      std::printf(" %s %d", name, map->GetMosaicCacheSize());
  }
  std::printf("\n");
  char allHead[32];
  std::snprintf(allHead, sizeof allHead, "%d cores ms", cores);
  std::printf(
      "cpu: CPU time of all the process's threads in the step (1c: on 1 core); step peak: resident high-water "
      "mark during the step (VmHWM); process peak: ru_maxrss after the all-cores step, the greatest since the "
      "program began\n");
  std::printf("%-22s %11s %12s %9s %10s %10s %8s %14s %12s %12s\n", "step", "1 core ms", allHead, "speed-up",
              "1c cpu ms", "cpu ms", "cpu/wall", "step peak MiB", "1-core peak", "process peak");
  auto row = [&](const char* name, const SStep& o, const SStep& a) {
    char oneCol[32] = "skipped", ratio[32] = "skipped", oneCpu[32] = "skipped", onePeakCol[32] = "skipped";
    if (one.ran) {
      std::snprintf(oneCol, sizeof oneCol, "%.0f", o.seconds * 1e3);
      std::snprintf(ratio, sizeof ratio, "%.2fx", o.seconds / a.seconds);
      std::snprintf(oneCpu, sizeof oneCpu, "%.0f", o.cpuSeconds * 1e3);
      std::snprintf(onePeakCol, sizeof onePeakCol, "%.0f", o.peakMiB);
    }
    std::printf("%-22s %11s %12.0f %9s %10s %10.0f %8.2f %14.0f %12s %12.0f\n", name, oneCol, a.seconds * 1e3, ratio,
                oneCpu, a.cpuSeconds * 1e3, a.cpuSeconds / a.seconds, a.peakMiB, onePeakCol, a.processPeakMiB);
  };
  SStep oneTotal, allTotal, oneNoFlood, allNoFlood;
  auto add = [](SStep& sum, const SStep& s) {
    sum.seconds += s.seconds;
    sum.cpuSeconds += s.cpuSeconds;
    sum.peakMiB = std::max(sum.peakMiB, s.peakMiB);
    sum.processPeakMiB = std::max(sum.processPeakMiB, s.processPeakMiB);
  };
  for (int i = 0; i < kChainStepCount; ++i) {
    const SStep &a = all.steps[i], &o = one.steps[i];
    row(kChainSteps[i], o, a);
    add(oneTotal, o), add(allTotal, a);
    if (i != kChainFloodStep) add(oneNoFlood, o), add(allNoFlood, a);
  }
  row("whole chain", oneTotal, allTotal);
  row("chain without flood", oneNoFlood, allNoFlood);
  std::printf(
      "aims: each pooled step >= 4x on 8 cores; chain at 4096² >= 2x, without the flood >= 4x; "
      "16384² on 8 cores <= 10 min, peak <= 2560 MiB\n");
  if (!all.ok || (one.ran && !one.ok)) std::printf("a step failed: the rows after it are empty\n");
  if (one.ran && all.ok && one.ok) {
    std::printf("maps 1 core vs %d cores:", cores);
    for (int i = 0; i < kChainMapCount; ++i)
      std::printf(" %s %s", kChainMaps[i],
                  all.digests[i] != 0 && all.digests[i] == one.digests[i] ? "same" : "DIFFERENT");
    std::printf("\n");
  }
  std::fflush(stdout);
}

// The lake step on one core (VORN_CHAIN_LAKES_POOL: on that many workers)
// from the water of plane and sea (not timed), and the engine's floods in
// it.
SStep LakeStepAlone(CMapGroup* g, SFloodTotals& engine) {
  SStep lakes;
  g->SetSetting("WM.FloodAll.LakesFlag", false);
  const bool ready = AutoStep(g, "FloodAll");
  g->SetSetting("WM.FloodAll.LakesFlag", true);
  WM_ResetFloodTotals();
  if (ready) {
    // VORN_CHAIN_LAKES_POOL: the lake step's own pool size (else 1).
    const char* pool = std::getenv("VORN_CHAIN_LAKES_POOL");
    CPoolSizeScope lakePool(pool ? std::max(1, std::atoi(pool)) : 1);
    lakes = Measure([&] { return WM_FloodLakes(*g); });
  }
  engine = WM_FloodTotals();
  return lakes;
}

void PrintEngineFloods(const SFloodTotals& e) {
  std::printf("%-22s probes %lld in %.0f ms (%.3f ms each), trials %lld in %.0f ms, direct %lld in %.0f ms\n",
              "  by the engine", static_cast<long long>(e.floods[kFloodTestOnly]), e.seconds[kFloodTestOnly] * 1e3,
              e.floods[kFloodTestOnly] > 0 ? e.seconds[kFloodTestOnly] * 1e3 / double(e.floods[kFloodTestOnly]) : 0.0,
              static_cast<long long>(e.floods[kFloodTestCommit]), e.seconds[kFloodTestCommit] * 1e3,
              static_cast<long long>(e.floods[kFloodDirect]), e.seconds[kFloodDirect] * 1e3);
}

// The lake step beside the priority-flood fill, both on one core.
// chainWM 0: no chain ran; the water's digest is printed instead.
void PrintLakesBesideFill(CMapGroup* g, int side, uint64_t chainWM) {
  const double pixels = double(side) * double(side);
  SStep lakes, fill, engineLakes;
  SFloodTotals engine, engineOnly;
  uint64_t water = 0, engineWater = 0;
  const bool engineRun = std::getenv("VORN_CHAIN_ENGINE_LAKES") != nullptr;
  CLakeFloods::ResetTotals();
  {
    CPoolSizeScope scope(1);
    lakes = LakeStepAlone(g, engine);
    water = lakes.ok ? MapDigest("WM") : 0;
    std::vector<float> h = ReadHF(side);
    if (!h.empty()) {
      double sum = 0;
      fill = Measure([&] {
        sum = PriorityFill(std::move(h), side);
        return true;
      });
      benchmark::DoNotOptimize(sum);
    }
    if (engineRun) {
      const int64_t treeLimit = CLakeFloods::PixelLimit();
      CLakeFloods::SetPixelLimit(0);
      engineLakes = LakeStepAlone(g, engineOnly);
      CLakeFloods::SetPixelLimit(treeLimit);
      engineWater = engineLakes.ok ? MapDigest("WM") : 0;
    }
  }
  std::printf("lake step beside a priority-flood fill of the same %d² heightfield (8 neighbours), both on 1 core\n",
              side);
  std::printf("%-22s %12s %10s %14s\n", "", "ms", "ns/pixel", "step peak MiB");
  if (lakes.ok && chainWM == 0)
    std::printf("%-22s %12.0f %10.1f %14.0f   water %016llx\n", "lake step", lakes.seconds * 1e3,
                lakes.seconds * 1e9 / pixels, lakes.peakMiB, static_cast<unsigned long long>(water));
  else if (lakes.ok)
    std::printf("%-22s %12.0f %10.1f %14.0f   water %s\n", "lake step", lakes.seconds * 1e3,
                lakes.seconds * 1e9 / pixels, lakes.peakMiB,
                water != 0 && water == chainWM ? "as in the chain" : "DIFFERENT from the chain's");
  else
    std::printf("%-22s %12s\n", "lake step", "failed");
  if (lakes.ok) PrintEngineFloods(engine);
  const CLakeFloods::SStats trees = CLakeFloods::Totals();
  std::printf(
      "lake step's trees: %lld windows (%lld with the wider margin); by the engine %lld probes (%lld for the window's "
      "edge), %lld trials; "
      "%lld probes answered by the engine's flood in the seed's tile; %lld windows made ahead (%lld of them read "
      "their water again), %lld thrown away; "
      "%.0f ms on the step's thread making windows or waiting for them\n",
      static_cast<long long>(trees.windows), static_cast<long long>(trees.windowsWide),
      static_cast<long long>(trees.probesByEngine), static_cast<long long>(trees.probesAtEdge),
      static_cast<long long>(trees.trialsAtEdge), static_cast<long long>(trees.probesFirstTile),
      static_cast<long long>(trees.windowsAhead), static_cast<long long>(trees.aheadReread),
      static_cast<long long>(trees.aheadDropped), double(trees.windowNs) / 1e6);
  if (fill.ok)
    std::printf("%-22s %12.0f %10.1f %14.0f\n", "priority-flood fill", fill.seconds * 1e3, fill.seconds * 1e9 / pixels,
                fill.peakMiB);
  if (engineRun && engineLakes.ok) {
    std::printf("%-22s %12.0f %10.1f %14.0f   water %s\n", "lake step, no trees", engineLakes.seconds * 1e3,
                engineLakes.seconds * 1e9 / pixels, engineLakes.peakMiB,
                engineWater != 0 && engineWater == water ? "as with the trees" : "DIFFERENT from the trees'");
    PrintEngineFloods(engineOnly);
  } else if (engineRun) {
    std::printf("%-22s %12s\n", "lake step, no trees", "failed");
  }
  if (lakes.ok && fill.ok)
    std::printf("lake step %.2fx the fill (aim <= 1.5x; cost per pixel at 16384² within 1.3x of 4096²'s)\n",
                lakes.seconds / fill.seconds);
  std::fflush(stdout);
}

void PrintComparison() {
  SChainWorld world("chain_cores");
  CMapGroup* g = GetMapGroup();
  if (!world.ok || !g || !g->InitGroup()) {
    std::printf("cannot set up the project\n");
    return;
  }
  SetStepSeedHook([] { return 4242u; });
  SetBudgets();
  // VORN_LAKE_WINDOW_MARGIN: the lake step's window margin (else an eighth of a tile).
  if (const char* margin = std::getenv("VORN_LAKE_WINDOW_MARGIN")) CLakeFloods::SetWindow(0, std::atoi(margin));
  const int cores = CWorkerPool::DefaultSize();
  const int oneCoreMax = OneCoreMaxSide();
  std::printf("whole chain on 1 core and on %d (of %u hardware threads); cache budget %lld MiB:", cores,
              std::thread::hardware_concurrency(), static_cast<long long>(kBudgetMiB));
  for (const SBudget& b : Budgets()) std::printf(" %s %lld", b.map, static_cast<long long>(b.mib));
  std::printf("\n1 core skipped above %d² (VORN_CHAIN_ONE_CORE_MAX_SIDE)\n", oneCoreMax);
  std::fflush(stdout);
  const bool lakesOnly = std::getenv("VORN_CHAIN_LAKES_ONLY") != nullptr;
  for (int side : Sides()) {
    const std::string load = LoadAverage();
    if (lakesOnly) {
      // The heightfield and design map on the pool, then the lake step.
      SRun all;
      StartChain(world, g, side);
      for (int i = 0; i < 2 && (i == 0 || all.steps[i - 1].ok); ++i)
        all.steps[i] = Measure([&] { return RunChainStep(g, i); });
      std::printf("\nlake step alone at %d²: load average %s (before); job 2 %.0f ms, design map %.0f ms\n", side,
                  load.c_str(), all.steps[0].seconds * 1e3, all.steps[1].seconds * 1e3);
      if (all.steps[1].ok) PrintLakesBesideFill(g, side, 0);
      std::printf("load average %s (after)\n", LoadAverage().c_str());
      FreeChainMaps();
      std::error_code ec;
      std::filesystem::remove_all(world.root + "/chain_" + std::to_string(side), ec);
      continue;
    }
    SRun all, one;
    RunChain(world, g, side, cores, all);
    if (all.ok && side <= oneCoreMax) {
      const SStep& flood = all.steps[kChainFloodStep];
      double total = 0;
      for (const SStep& s : all.steps) total += s.seconds;
      std::printf("\ncold all-cores chain at %d² (first in this process, not in the table): %.0f ms, its flood step %.0f ms "
                  "(cpu %.0f ms)\n",
                  side, total * 1e3, flood.seconds * 1e3, flood.cpuSeconds * 1e3);
      RunChain(world, g, side, 1, one);
      if (one.ok) {
        all = SRun{};
        RunChain(world, g, side, cores, all);
      }
    }
    const uint64_t chainWM = all.digests[1];
    PrintSide(side, cores, all, one, load);
    if (all.ok) PrintLakesBesideFill(g, side, one.ran && one.ok ? one.digests[1] : chainWM);
    FreeChainMaps();
    std::error_code ec;
    std::filesystem::remove_all(world.root + "/chain_" + std::to_string(side), ec);
  }
  SetStepSeedHook({});
}

}  // namespace

int main(int argc, char** argv) { return RunWithComparison(argc, argv, nullptr, &PrintComparison); }
