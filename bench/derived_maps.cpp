// The derived maps beside their peers, measured in the same run (medians
// of alternating rounds, printed at the end; read them from an optimised
// build). One 4096 x 4096 smooth-hills heightfield at 10 m a pixel:
// - the normals map (calc_TN_GenMap) beside GDAL's slope, and the light map
//   without shadows (calc_LM_GenMap) beside GDAL's hillshade, both through
//   GDALDEMProcessing on MEM datasets; every run uses one core (GDAL's DEM
//   processing is single-threaded; the worker pool is fixed at one worker),
//   so rates are per core (aim: at least 1.5x GDAL's rate); beside them the
//   same runs on all cores, their wall time against GDAL's;
// - the shadow cast of the light map (sun at 315 / 30 degrees), printed
//   beside the light map.
// The texture map (five land types of display colours, lit by a light map)
// at 2048 x 2048 flat and with every map a mosaic of 512 x 512 tiles in raw
// tile files (aim: the mosaic within 1.5x the flat map).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchCores.h"
#include "bench/BenchGdal.h"
#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/derived/AttributeCodes.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/TileRunner.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/ResourceLibrary.h"

namespace {

using namespace vorn;

constexpr int kSide = 4096;
constexpr int kTexSide = 2048;
constexpr int kTile = 512;
constexpr float kScale = 10.0f;
constexpr int kLandTypes = 5;

// ---- The world: an application with a saved project and raw tiles --------

struct SWorld : bench::SBenchWorld {
  bool ok = false;
  CMapGroup* group = nullptr;
  std::string projDir;

  SWorld() : SBenchWorld("derived_maps", bench::RawTileDriver(), true) {
    group = GetMapGroup();
    if (!projectReady || !group) {
      Fail("no project");
      return;
    }
    for (const char* type : {"HF", "AM", "RGB", "TN", "BYTE"})
      if (!AddTileFormat(type, "rawt")) {
        Fail("no tile format");
        return;
      }
    // Calculations a started application has registered; names there stay.
    RegisterTileRunnerFunctions();
    RegisterTNCalcFunctions();
    RegisterLMCalcFunctions();
    RegisterTXCalcFunctions();
    projDir = root + "/proj";
    if (!group->SetProjectPath((projDir + "/Bench.proj").c_str())) {
      Fail("no project path");
      return;
    }
    if (!AddLandTypes()) {
      Fail("no land types");
      return;
    }
    ok = true;
    const struct {
      const char* name;
      float value;
    } floats[] = {{"LM.Azim", 315.0f}, {"LM.Elev", 45.0f}, {"LM.SunAmbRatio", 0.7f}, {"LM.Brightness", 1.0f}};
    for (const auto& f : floats) ok = ok && group->SetSetting(f.name, f.value);
    ok = ok && group->SetSetting("LM.ShadowFlag", false) && group->SetSetting("LM.UseWM", false) &&
         group->SetSetting("LM.Sun", ColourRGB{255, 250, 230}) &&
         group->SetSetting("LM.Amb", ColourRGB{150, 170, 255}) && group->SetSetting("TX.UseLM", true) &&
         group->SetSetting("TX.UseTX", false) && group->SetSetting("TX.UseStrata", false) &&
         group->SetSetting("TX.TX_in_HF", int32_t(1)) && group->SetSetting("TX.MosaicSize", int32_t(kTile));
    if (!ok) Fail("no settings");
  }
  void Fail(const char* why) {
    ok = false;
    std::fprintf(stderr, "derived_maps: %s\n", why);
  }
  // One climate of five land types in the project.
  bool AddLandTypes() {
    // A headless start makes no resource library of its own.
    CResourceLibrary* lib = app->InitResources() ? GetResourceLibrary() : nullptr;
    CClimate* c = nullptr;
    if (!lib || !lib->CreateLists() || !lib->CreateClimate(&c) || !c) return false;
    c->m_Name = "Bench";
    for (int i = 0; i < kLandTypes; ++i) c->AddLandType("Land" + std::to_string(i));
    climate = group->GetClimateCount();
    if (!group->AddClimate(lib->GetClimateCount() - 1)) return false;
    for (int i = 0; i < kLandTypes; ++i) {
      CLandType* lt = nullptr;
      if (!calc_AM_GetLandType(Code(i), &lt) || !lt) return false;
      lt->m_DisplayCol = {uint8_t(40 + 50 * i), uint8_t(200 - 30 * i), uint8_t(90 + 20 * (i % 3))};
    }
    return true;
  }
  uint16_t Code(int landType) const { return uint16_t(climate | landType << 8); }
  int climate = 0;
};

SWorld& World() {
  static SWorld world;
  return world;
}

CMapWrap* Map(const char* name) {
  CMapWrap* m = nullptr;
  return GetMap(name, &m) ? m : nullptr;
}

void Free(const char* name) {
  CMapWrap* m = Map(name);
  if (!m || !m->IsInit()) return;
  if (m->GetMosaicFlag()) m->DiscardMosaicTiles();
  m->FreeMap(false);
}

// Smooth hills: a few sine waves, about -150 .. 150 m.
float Hills(int x, int y) {
  const float fx = float(x), fy = float(y);
  return 80.0f * std::sin(fx / 311.0f) * std::cos(fy / 257.0f) + 45.0f * std::sin((fx + fy) / 97.0f) +
         20.0f * std::cos((fx - 2 * fy) / 43.0f);
}

void FillHF(CMapWrap& m) {
  m.ForEachSpan<float>(m.GetRect(), [](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = Hills(x + i, y);
  });
}

// The project's heightfield, flat or a mosaic beside the project file.
bool MakeHF(int side, bool mosaic) {
  for (const char* name : {"TX", "LM", "SpecLM", "SH", "TN", "AM", "HF"}) Free(name);
  CMapWrap* hf = Map("HF");
  if (!hf) return false;
  const std::string master = World().projDir + "/HF/Bench_HF.mmf";
  const bool made = mosaic ? hf->InitMosaic(side, side, kTile, MAPTYPE_HF, "HF", master.c_str(),
                                            GetDefaultFormat(nullptr, MAPTYPE_HF), kScale, false, true)
                           : hf->InitMap(side, side, MAPTYPE_HF, kScale, false);
  if (!made) return false;
  FillHF(*hf);
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  return true;
}

// ---- GDAL's DEM processing on an in-memory copy -------------------------

struct SGdal {
  std::vector<float> h;
  bench::CGdalDem dem;
  SGdal() : h(HillsDem()), dem(h.data(), kSide, kScale) {}
  static std::vector<float> HillsDem() {
    std::vector<float> h(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) h[size_t(y) * kSide + x] = Hills(x, y);
    return h;
  }
  bool Slope() { return dem.Run("slope", {"-compute_edges"}); }
  bool Hillshade() { return dem.Run("hillshade", {"-compute_edges", "-az", "315", "-alt", "45"}); }
};

SGdal& Gdal() {
  static SGdal gdal;
  return gdal;
}

// ---- The runs ----------------------------------------------------------------

bool Normals() { return calc_TN_GenMap(); }

bool Light(bool shadows) {
  CMapGroup* g = World().group;
  g->SetSetting("LM.ShadowFlag", shadows);
  g->SetSetting("LM.RecalcShadowFlag", shadows);
  g->SetSetting("LM.Elev", shadows ? 30.0f : 45.0f);
  return calc_LM_GenMap();
}

// The texture's inputs at kTexSide: land types in broad patches, a light
// map of the hills; every map a mosaic of the heightfield's tiling or flat.
bool TextureInputs(bool mosaic) {
  CMapGroup* g = World().group;
  if (!MakeHF(kTexSide, mosaic) || !g->SetSetting("TX.MosaicFlag", mosaic)) return false;
  if (!g->AutoInitAM() || !g->AutoInitLM()) return false;
  CMapWrap *am = Map("AM"), *lm = Map("LM");
  for (int y = 0; y < kTexSide; ++y)
    for (int x = 0; x < kTexSide; ++x) {
      const float v = std::sin(x / 61.0f) + std::cos(y / 53.0f) + 0.5f * std::sin((x + y) / 17.0f);
      const uint16_t code = World().Code(std::clamp(int((v + 2.5f) / 5.0f * kLandTypes), 0, kLandTypes - 1));
      const uint8_t l = uint8_t(std::clamp(128.0f + Hills(x, y), 0.0f, 255.0f));
      const ColourRGB c{l, l, uint8_t(l / 2 + 60)};
      if (!am->SetPixel(x, y, &code) || !lm->SetPixel(x, y, &c)) return false;
    }
  for (CMapWrap* m : {am, lm}) m->SetMapFlag(MAPFLAG_IsReady, true);
  return true;
}

bool Texture() { return calc_TX_GenMapAA(); }

// ---- Benchmark rows (one iteration each; the table below compares) -----

template <bool (*Prepare)(), bool (*Work)()>
void BM_Step(benchmark::State& state) {
  if (!World().ok || !Prepare()) {
    state.SkipWithError("cannot set up the project");
    return;
  }
  for (auto _ : state)
    if (!Work()) state.SkipWithError("the calculation failed");
}

bool FlatDEM() { return MakeHF(kSide, false) && Normals(); }
bool FlatDEMOnly() { return MakeHF(kSide, false); }
bool GdalReady() { return Gdal().dem.Ready(); }
bool LightNoShadows() { return Light(false); }
bool LightShadows() { return Light(true); }
bool TexFlat() { return TextureInputs(false); }
bool TexMosaic() { return TextureInputs(true); }

BENCHMARK(BM_Step<FlatDEMOnly, Normals>)->Name("NormalsMap/4096")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Step<GdalReady, +[] { return Gdal().Slope(); }>)
    ->Name("GDALSlope/4096")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Step<FlatDEM, LightNoShadows>)->Name("LightMap/4096")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Step<GdalReady, +[] { return Gdal().Hillshade(); }>)
    ->Name("GDALHillshade/4096")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Step<FlatDEM, LightShadows>)
    ->Name("LightMapWithShadows/4096")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Step<TexFlat, Texture>)->Name("TextureFlat/2048")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Step<TexMosaic, Texture>)->Name("TextureMosaic512/2048")->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The table: medians of alternating rounds ------------------------------

// Wall and process CPU seconds of the rounds of one run: the machine is
// shared, and the process clock also counts any helper thread of either side.
struct STimes {
  std::vector<double> wall, cpu;
  template <class Fn>
  void Add(Fn fn) {
    double c = 0;
    wall.push_back(bench::Seconds([&] { c = bench::CpuSeconds(fn, CLOCK_PROCESS_CPUTIME_ID); }));
    cpu.push_back(c);
  }
  double Wall() const { return bench::Median(wall); }
  double Cpu() const { return bench::Median(cpu); }
};

void PrintComparison() {
  constexpr int kRounds = 7;
  if (!World().ok || !Gdal().dem.Ready()) {
    std::printf("cannot set up the project or GDAL's dataset\n");
    return;
  }
  const double px = double(kSide) * kSide;
  STimes tn, slope, lm, shade, lmShadowed;
  // The same runs on all cores (wall time).
  STimes tnAll, lmAll;
  std::vector<double> cast, lighting;
  bool ok = MakeHF(kSide, false);
  // From the second round on the normals and light maps are made again
  // over their predecessors, as when a user re-lights a terrain.
  for (int round = 0; round < kRounds && ok; ++round) {
    {
      CPoolSizeScope oneCore(1);
      tn.Add([&] { ok = ok && Normals(); });
      slope.Add([&] { ok = ok && Gdal().Slope(); });
      lm.Add([&] { ok = ok && Light(false); });
      shade.Add([&] { ok = ok && Gdal().Hillshade(); });
      lmShadowed.Add([&] { ok = ok && Light(true); });
      float castSeconds = 0;
      if (World().group->GetSetting("CalcTimers.LM.CastShadows", castSeconds)) cast.push_back(castSeconds);
      float lightSeconds = 0;
      if (World().group->GetSetting("CalcTimers.LM.CalcLighting", lightSeconds)) lighting.push_back(lightSeconds);
    }
    tnAll.Add([&] { ok = ok && Normals(); });
    lmAll.Add([&] { ok = ok && Light(false); });
  }
  if (!ok) {
    std::printf("a normals, light or GDAL run failed\n");
    return;
  }
  auto rate = [&](double s) { return px / s / 1e6; };
  std::printf(
      "\nSmooth hills %d x %d at %.0f m, one core each (one worker; medians of %d alternating rounds;\n"
      "CPU time of the process, wall time beside it; then Vorn's run on all cores against GDAL's wall time)\n",
      kSide, kSide, kScale, kRounds);
  auto row = [&](const char* name, const STimes& t, const STimes* peer, const char* peerName, const STimes* all) {
    std::printf("%-27s %8.0f ms CPU %7.1f Mpx/s  (wall %5.0f ms)", name, t.Cpu() * 1e3, rate(t.Cpu()), t.Wall() * 1e3);
    if (peer)
      std::printf("   %.2fx %s's rate (aim >= 1.5; wall %.2fx)", peer->Cpu() / t.Cpu(), peerName,
                  peer->Wall() / t.Wall());
    if (peer && all)
      std::printf("; on %d cores %5.0f ms wall, %.2fx", bench::AllCores(), all->Wall() * 1e3,
                  peer->Wall() / all->Wall());
    std::printf("\n");
  };
  row("calc_TN_GenMap", tn, &slope, "GDAL slope", &tnAll);
  row("GDAL slope", slope, nullptr, nullptr, nullptr);
  row("calc_LM_GenMap, no shadows", lm, &shade, "GDAL hillshade", &lmAll);
  row("GDAL hillshade", shade, nullptr, nullptr, nullptr);
  std::printf(
      "calc_LM_GenMap, shadows    %8.0f ms CPU   of which the shadow cast %.0f ms and the shadowed lighting pass %.0f "
      "ms "
      "wall (sun 315 / 30 degrees)\n",
      lmShadowed.Cpu() * 1e3, cast.empty() ? -1.0 : bench::Median(cast) * 1e3,
      lighting.empty() ? -1.0 : bench::Median(lighting) * 1e3);

  STimes flat, tiled;
  for (int round = 0; round < kRounds && ok; ++round) {
    ok = TextureInputs(false);
    flat.Add([&] { ok = ok && Texture(); });
    ok = ok && TextureInputs(true);
    tiled.Add([&] { ok = ok && Texture(); });
  }
  if (!ok) {
    std::printf("a texture run failed\n");
    return;
  }
  std::printf("\nTexture map %d x %d, %d land types, lit (medians of %d alternating rounds)\n", kTexSide, kTexSide,
              kLandTypes, kRounds);
  std::printf("flat maps                  %8.0f ms CPU  (wall %5.0f ms)\n", flat.Cpu() * 1e3, flat.Wall() * 1e3);
  std::printf("mosaics of %d tiles       %8.0f ms CPU  (wall %5.0f ms)   %.2fx the flat run (aim <= 1.5; wall %.2fx)\n",
              kTile, tiled.Cpu() * 1e3, tiled.Wall() * 1e3, tiled.Cpu() / flat.Cpu(), tiled.Wall() / flat.Wall());
  for (const char* name : {"TX", "LM", "SpecLM", "SH", "TN", "AM", "HF"}) Free(name);
}

}  // namespace

int main(int argc, char** argv) {
  // The world and GDAL's dataset stay out of the first timed row.
  return vorn::bench::RunWithComparison(
      argc, argv,
      +[] {
        World();
        Gdal();
      },
      PrintComparison);
}
