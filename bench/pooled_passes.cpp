// The passes on the worker pool, one worker beside all the machine's cores
// in the same run (medians of rounds of the two back to back, printed at
// the end; read them from an optimised build): the Perlin heightfield, the normals map and
// the light map (without and with shadows, the shadow cast included), the
// attributes map, the texture map (lit by the light map) and the alpha maps
// of its five land types (the survey of the attributes map, one thread,
// and the blended maps), flat and as mosaics of 512-pixel tiles in raw tile
// files.
// Side: 4096 (VORN_BENCH_SIDE overrides it, e.g. 8192). Aims: every pooled
// step at least 4x faster on 8 cores than on 1, at least 1.7x on 2.
// To look at a few steps: VORN_BENCH_STEPS (comma-separated words of the
// steps' names, e.g. "Perlin,normals"; the unnamed steps before the last
// named one run once untimed, so that each step finds its input),
// VORN_BENCH_LAYOUT ("flat", "mosaic" or "small") and VORN_BENCH_ROUNDS
// (default 3).
// The small-cache case ("small"): the mosaic heightfield read through a
// cache of VORN_BENCH_CACHE tiles (default a quarter of its tiles, as in
// bench_water_chain; 64 for the 16384² case), the other mosaics through
// 16 MB (32 tiles of 512²): the design map's sub-sample, normals, light
// and attributes at 1 worker and at all cores. Aim: all cores no slower
// than one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClimate.h"
#include "bench/BenchPoolRounds.h"
#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/derived/AlphaMaps.h"
#include "calc/derived/AttributeMap.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/heightfield/HFPerlin.h"
#include "calc/steps/GenSteps.h"
#include "core/ReportList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/TileRunner.h"
#include "project/calcthread/WorkerPool.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/TexLayer.h"

namespace {

using namespace vorn;

constexpr int kTile = 512;
constexpr float kScale = 10.0f;

int Side() { return bench::SideFromEnv(4096); }

// A material of one texture layer for each land type: one alpha map each.
bool MaterialPerLandType() {
  CResourceLibrary* lib = GetResourceLibrary();
  CClimate* c = nullptr;
  if (!lib || !lib->GetClimate(lib->GetClimateCount() - 1, &c) || !c) return false;
  for (int i = 0; i < c->GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    CMaterial* mtl = nullptr;
    if (!c->GetLandType(i, &lt) || !lt) continue;
    if (!lib->CreateMaterial(&mtl) || !mtl) return false;
    mtl->m_Name = lt->m_Name + " material";
    CTexLayer* layer = mtl->AddLayer();
    layer->m_BlendMode = TEXBLEND_ADD;
    layer->m_TexFileName = lt->m_Name + ".bmp";
    lt->m_MaterialName = mtl->m_Name;
  }
  return true;
}

struct SWorld : bench::SBenchWorld {
  bool ok = false;
  CMapGroup* group = nullptr;
  std::string projDir;

  SWorld() : SBenchWorld("pooled_passes", bench::RawTileDriver(), true) {
    group = GetMapGroup();
    if (!projectReady || !group) return;
    for (const char* type : {"HF", "RGB", "TN", "BYTE", "AM"})
      if (!AddTileFormat(type, "rawt")) return;
    if (!AddTileFormat("BYTE", "bmp")) return;  // the alpha maps' format
    RegisterTileRunnerFunctions();
    RegisterTNCalcFunctions();
    RegisterLMCalcFunctions();
    RegisterTXCalcFunctions();
    if (!app->InitResources() || !bench::MakeBenchClimate() || !MaterialPerLandType()) return;
    projDir = root + "/proj";
    // An initialised project, as the design map's sub-sample asks.
    ok = group->InitGroup() && group->SetProjectPath((projDir + "/Bench.proj").c_str()) &&
         group->SetSetting("LM.Azim", 315.0f) && group->SetSetting("LM.Elev", 30.0f) &&
         group->SetSetting("LM.SunAmbRatio", 0.7f) && group->SetSetting("LM.Brightness", 1.0f) &&
         group->SetSetting("LM.UseWM", false) && group->SetSetting("LM.Sun", ColourRGB{255, 250, 230}) &&
         group->SetSetting("LM.Amb", ColourRGB{150, 170, 255}) && group->SetSetting("TX.UseLM", true) &&
         group->SetSetting("TX.UseTX", false) && group->SetSetting("TX.UseStrata", false) &&
         group->SetSetting("TX.TX_in_HF", int32_t(1)) && group->SetSetting("TX.MosaicSize", int32_t(kTile));
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

CMapWrap* Map(const char* name) {
  CMapWrap* m = nullptr;
  return GetMap(name, &m) ? m : nullptr;
}

// The project's heightfield, flat or a mosaic beside the project file.
bool MakeHF(bool mosaic) {
  for (const char* name : {"Alpha_1", "Alpha_2", "Alpha_3", "Alpha_4", "Alpha_5", "Alpha_6", "TX", "AM", "LM", "SpecLM",
                           "SH", "TN", "HF"}) {
    CMapWrap* m = Map(name);
    if (!m || !m->IsInit()) continue;
    if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
  CMapWrap* hf = Map("HF");
  const int side = Side();
  const std::string master = World().projDir + "/HF/Bench_HF.mmf";
  const bool made = hf && (mosaic ? hf->InitMosaic(side, side, kTile, MAPTYPE_HF, "HF", master.c_str(),
                                                   GetDefaultFormat(nullptr, MAPTYPE_HF), kScale, false, true)
                                  : hf->InitMap(side, side, MAPTYPE_HF, kScale, false));
  return made && World().group->SetSetting("LM.MosaicFlag", mosaic) &&
         World().group->SetSetting("TX.MosaicFlag", mosaic);
}

bool Perlin() {
  CMapWrap* hf = Map("HF");
  const bool ok = calc_HF_Perlin(hf, 0.5f, 8, 0.5f, 0.0f, 400.0f, 7, true);
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  return ok;
}
bool Normals() { return calc_TN_GenMap(); }
bool SubSample() {
  World().group->SetSetting("DM.Climate", std::string("Bench"));
  CReportList errors;
  const bool ok = DM_CreateFromHF_SubSample(*World().group, 64);
  for (const std::string& e : errors.Items()) std::printf("%s\n", e.c_str());
  return ok;
}
bool Light(bool shadows) {
  World().group->SetSetting("LM.ShadowFlag", shadows);
  World().group->SetSetting("LM.RecalcShadowFlag", shadows);
  return calc_LM_GenMap();
}
bool Attributes() { return calc_AM_GenMap(); }
bool Texture() { return calc_TX_GenMapAA(); }
bool Alpha() { return calc_Alpha_GenLayerList() && calc_Alpha_GenMaps(); }

// The machine's own share at the moment: arithmetic alone (no memory, no
// map) in as many items as a Perlin run, on the same pool. Its speed-up is
// what the cores gave this run; on a loaded host it falls well below their
// count, and the passes' with it.
volatile double g_sink = 0;
bool Arithmetic() {
  SPoolPass pass;
  pass.count = 128;
  return CWorkerPool::Shared().Run(pass, [](CPoolItem& item) {
    double a = 1.0 + item.Index();
    for (int i = 0; i < 2000000; ++i) a = a * 1.0000001 + std::sqrt(double(i & 1023));
    g_sink = g_sink + a;
    return true;
  }) == EPoolEnd::kDone;
}

// One row so that --benchmark_filter finds the program; the table is the
// measurement.
void BM_ChainAllCores(benchmark::State& state) {
  if (!World().ok || !MakeHF(false)) {
    state.SkipWithError("cannot set up the project");
    return;
  }
  for (auto _ : state)
    if (!Perlin() || !Normals() || !Light(false)) state.SkipWithError("a step failed");
}
BENCHMARK(BM_ChainAllCores)->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<std::string> Words(const char* env) {
  std::vector<std::string> words;
  const char* text = std::getenv(env);
  std::string word;
  for (const char* c = text ? text : ""; ; ++c) {
    if (*c == ',' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return words;
}

// The steps VORN_BENCH_STEPS names (all without it); the others before
// the last named one run once untimed per layout.
void ChooseSteps(std::vector<bench::SPoolStep>& steps, std::vector<bench::SPoolStep>& before) {
  const std::vector<std::string> words = Words("VORN_BENCH_STEPS");
  if (words.empty()) return;
  std::vector<bench::SPoolStep> chosen, skipped;
  for (bench::SPoolStep& s : steps) {
    bool named = false;
    for (const std::string& w : words) named = named || std::string(s.name).find(w) != std::string::npos;
    if (named) {
      before.insert(before.end(), skipped.begin(), skipped.end());
      skipped.clear();
      chosen.push_back(s);
    } else {
      skipped.push_back(s);
    }
  }
  steps = chosen;
}

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// The pooled steps reading a mosaic heightfield through a small cache.
void SmallCache(int cores, int rounds) {
  const int tiles = ((Side() + kTile - 1) / kTile) * ((Side() + kTile - 1) / kTile);
  const char* env = std::getenv("VORN_BENCH_CACHE");
  const int cache = env && std::atoi(env) > 0 ? std::atoi(env) : std::max(2, tiles / 4);
  CSettingsTree* tree = GetSettingsTree();
  if (tree) tree->SetAppValueT<int64_t>("Local.MosaicCache.GenericMaps.Default", int64_t(16));
  std::vector<bench::SPoolStep> steps = {
      {"DM sub-sample 64", &SubSample},
      {"normals map", &Normals},
      {"light map, no shadows", [] { return Light(false); }},
      {"attributes map", &Attributes},
  };
  std::vector<bench::SPoolStep> before;
  ChooseSteps(steps, before);
  CMapWrap* hf = Map("HF");
  bool ready = MakeHF(true) && Perlin() && hf->SetMosaicCacheSize(cache);
  for (bench::SPoolStep& s : before) ready = ready && s.run();
  char title[160];
  std::snprintf(title, sizeof title, "Mosaic, 512-pixel tiles, heightfield cache %d of %d tiles (others 16 MB)", cache,
                tiles);
  if (ready && bench::TimePoolRounds(steps, true, cores, rounds)) bench::PrintPoolTable(steps, true, nullptr, title);
  if (tree) tree->DeleteAppVar("Local.MosaicCache.GenericMaps.Default");
}

void PrintComparison() {
  const char* roundsEnv = std::getenv("VORN_BENCH_ROUNDS");
  const int kRounds = roundsEnv && std::atoi(roundsEnv) > 0 ? std::atoi(roundsEnv) : 3;
  const char* layoutEnv = std::getenv("VORN_BENCH_LAYOUT");
  const std::string layout = layoutEnv ? layoutEnv : "";
  if (!World().ok) {
    std::printf("cannot set up the project\n");
    return;
  }
  const int cores = CWorkerPool::DefaultSize();
  const int side = Side();
  std::vector<bench::SPoolStep> steps = {
      {"Perlin heightfield", &Perlin},
      {"normals map", &Normals},
      {"light map, no shadows", [] { return Light(false); }},
      {"light map, shadows", [] { return Light(true); }},
      {"attributes map", &Attributes},
      {"texture map", &Texture},
      {"alpha maps", &Alpha},
  };
  std::vector<bench::SPoolStep> before;
  ChooseSteps(steps, before);
  std::printf("\nPooled passes at %d x %d, 1 worker beside %d (the machine's cores, or VORN_POOL_SIZE);\n"
              "wall-clock medians of at least %d rounds of the two back to back (short steps more)\n",
              side, side, cores, kRounds);
  for (bool mosaic : {false, true}) {
    if (!layout.empty() && layout != (mosaic ? "mosaic" : "flat")) continue;
    bool ready = MakeHF(mosaic);
    for (bench::SPoolStep& s : before) ready = ready && s.run();
    if (ready && bench::TimePoolRounds(steps, mosaic, cores, kRounds))
      bench::PrintPoolTable(steps, mosaic, "the steps");
  }
  if (layout.empty() || layout == "small") SmallCache(cores, kRounds);
  std::vector<bench::SPoolStep> machine = {{"arithmetic alone", &Arithmetic}};
  if (bench::TimePoolRounds(machine, false, cores, kRounds)) {
    bench::PrintPoolTable(machine, false, nullptr, "The cores' own share this run (no map, no memory)");
  }
  std::printf("peak resident memory %.0f MiB\n", PeakMiB());
}

}  // namespace

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, &PrintComparison); }
