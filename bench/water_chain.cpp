// The generation chain on a 4096² Perlin project, once flat and once as a
// mosaic project saved first, measured in this run: job 2 (the heightfield),
// the design map sub-sampled from it, and job 9 with the combined water step
// (plane and sea). The mosaic heightfield keeps a fixed cache budget of a
// quarter of its tiles (below the map's size) from the water step on. Each
// step prints its time and its peak resident memory; aim: the mosaic project
// within 1.5x of the flat one. Printed as a table; no benchmark rows follow.
//
// VORN_WATER_CHAIN_SIDE sets another side (a quick look on a busy machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/steps/GenSteps.h"
#include "calc/water/WaterCalc.h"
#include "core/VarList.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace {

using namespace vorn;

constexpr int kTile = 512;

struct SWorld : vorn::bench::SBenchWorld {
  bool ok = false;

  SWorld() : SBenchWorld("water_chain", "rawt", vorn::bench::RawTileDriver(), true) {
    ok = projectReady && format && AddTileFormat("AuxWM", "rawt") && AddTileFormat("BYTE", "png") &&
         AddTileFormat("WM", "rawt") && RegisterGenStepFunctions() && RegisterWaterFunctions();
  }
};

// Peak resident memory since the last reset, in MiB (VmHWM; reset by
// writing 5 to clear_refs).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void Settings(CMapGroup* g, int side, bool mosaic) {
  g->SetSetting("HF.Algorithm", std::string("Perlin"));
  g->SetSetting("HF.nx", int32_t(side));
  g->SetSetting("HF.ny", int32_t(side));
  g->SetSetting("HF.Perlin.FeatureScale", 0.5f);
  g->SetSetting("HF.Perlin.nOctaves", int32_t(8));
  g->SetSetting("HF.Perlin.MeanAlt", 20.0f);
  g->SetSetting("HF.Perlin.AltRange", 400.0f);
  g->SetSetting("HF.Perlin.Persistence", 0.5f);
  g->SetSetting("HF.MosaicFlag", mosaic);
  g->SetSetting("HF.MosaicSize", int32_t(kTile));
  g->SetSetting("HF.HorizScale", 10.0f);
  g->SetSetting("DM.Climate", std::string("Temperate"));
  g->SetSetting("WM.FloodAll.ClearFlag", true);
  g->SetSetting("WM.FloodAll.WplaneFlag", true);
  g->SetSetting("WM.FloodAll.WplaneType", int32_t(10));
  g->SetSetting("WM.FloodAll.WplaneLevel", 0.0f);
  g->SetSetting("WM.FloodAll.SeaFlag", true);
  g->SetSetting("WM.FloodAll.LakesFlag", false);
  g->SetSetting("WM.FloodAll.WtableFlag", false);
}

struct SStep {
  double seconds = 0, peakMiB = 0;
  bool ok = false;
};

SStep Measure(const std::function<bool()>& fn) {
  SStep s;
  ResetPeak();
  s.seconds = vorn::bench::Seconds([&] { s.ok = fn(); });
  s.peakMiB = PeakMiB();
  return s;
}

void PrintComparison() {
  SWorld world;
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
  static const char* const kSteps[] = {"job 2 (Perlin HF)", "DM sub-sample 64", "job 9 (FloodAll)"};
  SStep steps[2][3];
  for (int m = 0; m < 2; ++m) {
    const bool mosaic = m == 1;
    if (mosaic) {
      const std::string dir = world.root + "/chain";
      std::filesystem::create_directories(dir + "/HF");
      g->SetProjectPath((dir + "/chain.proj").c_str());
      g->SaveProjectFile();
    }
    Settings(g, side, mosaic);
    steps[m][0] = Measure([&] { return g->RunCalc(kJobGenHF); });
    CMapWrap* hf = nullptr;
    GetMap("HF", &hf);
    if (mosaic && hf && hf->GetMosaicFlag()) hf->SetMosaicCacheSize(budget);
    steps[m][1] = Measure([&] { return g->DM_CreateFromHF_SubSample(64); });
    steps[m][2] = Measure([&] {
      CVar* var = nullptr;
      if (!g->GetSettingsList()->GetOrCreateEx(VarID_varlist, "temp-no-save.AutoCalc", &var)) return false;
      var->As<CVarList>()->Create(VarID_bool, "FloodAll");
      return g->RunCalc(kJobAutoComplete);
    });
  }
  SetStepSeedHook({});
  std::printf("generation chain on a %d² Perlin project; mosaic: tiles of %d, cache budget %d of %d tiles\n", side,
              kTile, budget, tiles);
  std::printf("%-20s %10s %10s %10s %10s %8s\n", "step", "flat ms", "flat MiB", "mosaic ms", "mosaic MiB", "x flat");
  double flatTotal = 0, mosaicTotal = 0;
  for (int i = 0; i < 3; ++i) {
    const SStep &f = steps[0][i], &s = steps[1][i];
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %8.2f%s\n", kSteps[i], f.seconds * 1e3, f.peakMiB, s.seconds * 1e3,
                s.peakMiB, s.seconds / f.seconds, f.ok && s.ok ? "" : "  (a step failed)");
    flatTotal += f.seconds;
    mosaicTotal += s.seconds;
  }
  std::printf("%-20s %10.1f %10s %10.1f %10s %8.2f  (aim: mosaic within 1.5x of flat)\n", "whole chain",
              flatTotal * 1e3, "", mosaicTotal * 1e3, "", mosaicTotal / flatTotal);
  std::printf("not measured yet: GenAM, GenTN, GenLM and GenTX (jobs 4-7 are not in the program)\n");
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, &PrintComparison); }
