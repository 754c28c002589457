#pragma once
// The generation chain of the chain benchmarks on a Perlin project: job 2
// (the heightfield), the design map sub-sampled from it, and job 9 with the
// combined water step, the attributes, normals, light (no shadows) and
// texture maps, each step a job 9 of its own. Flat maps or mosaics of
// 512-pixel tiles in raw tile files beside a saved project.
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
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

namespace vorn::bench {

constexpr int kChainTile = 512;

// The chain's steps, in order: job 2, the design map, then the job 9 steps
// of kChainAuto.
constexpr int kChainStepCount = 7;
inline const char* const kChainSteps[kChainStepCount] = {"job 2 (Perlin HF)", "DM sub-sample 64", "job 9 FloodAll",
                                                         "job 9 GenAM",       "job 9 GenTN",      "job 9 GenLM",
                                                         "job 9 GenTX"};
inline const char* const kChainAuto[kChainStepCount - 2] = {"FloodAll", "GenAM", "GenTN", "GenLM", "GenTX"};
constexpr int kChainFloodStep = 2;
// The maps the chain leaves.
constexpr int kChainMapCount = 6;
inline const char* const kChainMaps[kChainMapCount] = {"HF", "WM", "AM", "TN", "LM", "TX"};

// A project with raw tile formats for every mosaic map of the chain and the
// calculations it runs registered.
struct SChainWorld : SBenchWorld {
  bool ok = false;

  explicit SChainWorld(const std::string& name) : SBenchWorld(name, "rawt", RawTileDriver(), true) {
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
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double PeakMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}
// The process's peak resident memory since its start, in MiB (ru_maxrss,
// which no reset touches).
inline double ProcessPeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// lakes: the water step also floods the lakes the design map asks for
// (the wizard's lakes value, 25).
inline void ChainSettings(CMapGroup* g, int side, bool mosaic, bool lakes = false) {
  g->SetSetting("HF.Algorithm", std::string("Perlin"));
  g->SetSetting("HF.nx", int32_t(side));
  g->SetSetting("HF.ny", int32_t(side));
  g->SetSetting("HF.Perlin.FeatureScale", 0.5f);
  g->SetSetting("HF.Perlin.nOctaves", int32_t(8));
  g->SetSetting("HF.Perlin.MeanAlt", 20.0f);
  g->SetSetting("HF.Perlin.AltRange", 400.0f);
  g->SetSetting("HF.Perlin.Persistence", 0.5f);
  g->SetSetting("HF.MosaicFlag", mosaic);
  g->SetSetting("HF.MosaicSize", int32_t(kChainTile));
  g->SetSetting("HF.HorizScale", 10.0f);
  g->SetSetting("DM.Climate", std::string("Temperate"));
  if (lakes) g->SetSetting("DM.Lakes", int32_t(25));
  g->SetSetting("WM.FloodAll.ClearFlag", true);
  g->SetSetting("WM.FloodAll.WplaneFlag", true);
  g->SetSetting("WM.FloodAll.WplaneType", int32_t(10));
  g->SetSetting("WM.FloodAll.WplaneLevel", 0.0f);
  g->SetSetting("WM.FloodAll.SeaFlag", true);
  g->SetSetting("WM.FloodAll.LakesFlag", lakes);
  g->SetSetting("WM.FloodAll.WtableFlag", false);
  g->SetSetting("AM.AM_in_HF", int32_t(1));
  for (const char* flag : {"AM.MosaicFlag", "TN.MosaicFlag", "LM.MosaicFlag", "TX.MosaicFlag"})
    g->SetSetting(flag, mosaic);
  g->SetSetting("TX.MosaicSize", int32_t(kChainTile));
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
inline bool AutoStep(CMapGroup* g, const char* step) {
  CVar* var = nullptr;
  if (!g->GetSettingsList()->GetOrCreateEx(VarID_varlist, "temp-no-save.AutoCalc", &var)) return false;
  var->As<CVarList>()->Create(VarID_bool, step);
  return g->RunCalc(kJobAutoComplete);
}

// Step i of kChainSteps.
inline bool RunChainStep(CMapGroup* g, int i) {
  if (i == 0) return g->RunCalc(kJobGenHF);
  if (i == 1) return DM_CreateFromHF_SubSample(*g, 64);
  return AutoStep(g, kChainAuto[i - 2]);
}

// The maps of an earlier run go first, so that their memory is not counted.
inline void FreeChainMaps() {
  for (const char* name : {"HF", "DM", "WM", "AM", "TN", "LM", "TX", "SH", "AM-image"}) {
    CMapWrap* map = nullptr;
    if (GetMap(name, &map) && map && map->IsInit()) map->FreeMap(true);
  }
}

// The project saved in <root>/<dir>, so that mosaics get their folders.
inline void SaveChainProject(CMapGroup* g, const std::string& root, const std::string& dir) {
  std::filesystem::create_directories(root + "/" + dir + "/HF");
  g->SetProjectPath((root + "/" + dir + "/chain.proj").c_str());
  g->SaveProjectFile();
}

// FNV-1a over a map's pixels in row order, flat or mosaic; of the water
// map only types and levels (water-body numbers may differ).
inline uint64_t MapDigest(const char* name) {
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

// A step's wall time, the CPU time of all the process's threads in it, its
// own peak resident memory (VmHWM after a reset) and the process's peak
// after it.
struct SStep {
  double seconds = 0, cpuSeconds = 0, peakMiB = 0, processPeakMiB = 0;
  bool ok = false;
};

inline SStep Measure(const std::function<bool()>& fn) {
  SStep s;
  ResetPeak();
  s.cpuSeconds = CpuSeconds([&] { s.seconds = Seconds([&] { s.ok = fn(); }); }, CLOCK_PROCESS_CPUTIME_ID);
  s.peakMiB = PeakMiB();
  s.processPeakMiB = ProcessPeakMiB();
  return s;
}

}  // namespace vorn::bench
