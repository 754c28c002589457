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
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/MaskGen.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/steps/GenSteps.h"
#include "calc/water/WaterCalc.h"
#include "core/VarList.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/calcthread/TileRunner.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "tests/support/core/Fnv.h"

namespace {

using namespace vorn;

constexpr int kTile = 512;

struct SWorld : vorn::bench::SBenchWorld {
  bool ok = false;

  SWorld() : SBenchWorld("water_chain", "rawt", vorn::bench::RawTileDriver(), true) {
    ok = projectReady && format && AddTileFormat("AuxWM", "rawt") && AddTileFormat("BYTE", "png") &&
         AddTileFormat("WM", "rawt") && AddTileFormat("AM", "rawt") && AddTileFormat("TN", "rawt") &&
         AddTileFormat("RGB", "rawt") && RegisterGenStepFunctions() && RegisterWaterFunctions() &&
         RegisterTileRunnerFunctions() && RegisterTNCalcFunctions() && RegisterLMCalcFunctions() &&
         RegisterTXCalcFunctions() && AddClimate();
  }
  // "Temperate" in the library, of two land types: job 9 gives it to the
  // project before the attributes map.
  bool AddClimate() {
    CResourceLibrary* lib = app->InitResources() ? GetResourceLibrary() : nullptr;
    CClimate* c = nullptr;
    if (!lib || !lib->CreateLists() || !InstallMaskGen(lib) || !lib->CreateClimate(&c) || !c) return false;
    c->m_Name = "Temperate";
    return c->AddLandType("Grass") && c->AddLandType("Rock");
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
  g->SetSetting("AM.AM_in_HF", int32_t(1));
  for (const char* flag : {"AM.MosaicFlag", "TN.MosaicFlag", "LM.MosaicFlag", "TX.MosaicFlag"})
    g->SetSetting(flag, mosaic);
  g->SetSetting("TX.MosaicSize", int32_t(kTile));
  g->SetSetting("LM.Azim", 315.0f);
  g->SetSetting("LM.Elev", 35.0f);
  g->SetSetting("LM.ShadowFlag", false);
  g->SetSetting("LM.UseWM", false);
  g->SetSetting("LM.SunAmbRatio", 0.6f);
  g->SetSetting("LM.Brightness", 1.0f);
  g->SetSetting("LM.Sun", ColourRGB{255, 250, 230});
  g->SetSetting("LM.Amb", ColourRGB{150, 170, 255});
  g->SetSetting("TX.UseLM", true);
  g->SetSetting("TX.UseTX", false);
  g->SetSetting("TX.UseStrata", false);
  g->SetSetting("TX.TX_in_HF", int32_t(1));
}

// One step of job 9.
bool AutoStep(CMapGroup* g, const char* step) {
  CVar* var = nullptr;
  if (!g->GetSettingsList()->GetOrCreateEx(VarID_varlist, "temp-no-save.AutoCalc", &var)) return false;
  var->As<CVarList>()->Create(VarID_bool, step);
  return g->RunCalc(kJobAutoComplete);
}

// FNV-1a over a map's pixels in row order, flat or mosaic; of the water
// map only types and levels (water-body numbers may differ).
uint64_t MapDigest(const char* name) {
  CMapWrap* m = nullptr;
  if (!GetMap(name, &m) || !m || !m->IsInit()) return 0;
  const size_t size = size_t(m->GetPixelSize());
  std::vector<std::byte> row(size * size_t(m->GetWidth()));
  uint64_t h = kFnvBasisShort;
  for (int y = 0; y < m->GetHeight(); ++y) {
    m->CopyRect({0, y, m->GetWidth(), 1}, row.data());
    if (m->IsInitAs(MAPTYPE_WM))
      for (size_t i = 0; i < row.size(); i += sizeof(WMpxl)) {
        WMpxl px{};
        std::memcpy(&px, &row[i], sizeof px);
        px.WaterID = 0;
        std::memcpy(&row[i], &px, sizeof px);
      }
    h = Fnv1a(h, row.data(), row.size());
  }
  return h;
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
  static const char* const kSteps[] = {"job 2 (Perlin HF)", "DM sub-sample 64", "job 9 FloodAll", "job 9 GenAM",
                                       "job 9 GenTN",       "job 9 GenLM",      "job 9 GenTX"};
  static const char* const kAuto[] = {"FloodAll", "GenAM", "GenTN", "GenLM", "GenTX"};
  static const char* const kMaps[] = {"HF", "WM", "AM", "TN", "LM", "TX"};
  constexpr int kStepCount = 7, kMapCount = 6;
  SStep steps[2][kStepCount];
  uint64_t digests[2][kMapCount] = {};
  int cached[kMapCount] = {};
  for (int m = 0; m < 2; ++m) {
    const bool mosaic = m == 1;
    if (mosaic) {
      // The flat run's maps go first, so that its memory is not counted.
      for (const char* name : {"HF", "DM", "WM", "AM", "TN", "LM", "TX", "SH", "AM-image"}) {
        CMapWrap* map = nullptr;
        if (GetMap(name, &map) && map && map->IsInit()) map->FreeMap(true);
      }
      const std::string dir = world.root + "/chain";
      std::filesystem::create_directories(dir + "/HF");
      g->SetProjectPath((dir + "/chain.proj").c_str());
      g->SaveProjectFile();
      if (CSettingsTree* tree = GetSettingsTree())
        tree->SetAppValueT<int64_t>("Local.MosaicCache.GenericMaps.Default", int64_t(16));
    }
    Settings(g, side, mosaic);
    steps[m][0] = Measure([&] { return g->RunCalc(kJobGenHF); });
    CMapWrap* hf = nullptr;
    GetMap("HF", &hf);
    if (mosaic && hf && hf->GetMosaicFlag()) hf->SetMosaicCacheSize(budget);
    steps[m][1] = Measure([&] { return DM_CreateFromHF_SubSample(*g, 64); });
    for (int i = 0; i < 5; ++i) steps[m][2 + i] = Measure([&] { return AutoStep(g, kAuto[i]); });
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
