// The Pomerane64 recipe through the plug-in against the same passes called
// directly, and the mosaic twin Pomerane64M beside it.
//
// The program's start-up with Quenta.qev and Pomerane.qev loaded from the
// build's Extensions folder; the recipe is called by its registered name, as
// the heightfield step calls it. The peer runs the recipe's preparation
// (heightfield from the design map's altitudes) and its 20 passes directly
// on the project's maps. Aims: the flat recipe within 1.1x the direct
// sequence (the plug-in's own cost is its preparation and 42 one-line
// commands), the mosaic recipe within 3x the flat one.
//
// The design map is 16² (-> 1024²) unless VORN_POMERANE_DM_SIDE says
// otherwise (128 gives the 8192² heightfield of the full measurement). The
// closing table is the median of alternating rounds, in the thread's CPU
// time: the machine is shared, and the recipe runs on the calling thread.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/VornApp.h"
#include "bench/BenchTiming.h"
#include "calc/heightfield/HFChannel.h"
#include "calc/heightfield/HFFileOverlay.h"
#include "calc/heightfield/HFInflate.h"
#include "calc/heightfield/HFPeakPass.h"
#include "calc/heightfield/HFPlateauTerrace.h"
#include "calc/heightfield/HFThermal.h"
#include "calc/heightfield/HFVolcano.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtManager.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"

namespace {

using namespace vorn;

constexpr int kRounds = 3;
constexpr int kTileSize = 512;

int DMSide() {
  const char* side = std::getenv("VORN_POMERANE_DM_SIDE");
  const int n = side ? std::atoi(side) : 0;
  return n > 0 ? n : 16;
}

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

using vorn::bench::CpuSeconds;

// The program with its project, Quenta and Pomerane, in a temporary folder.
struct SProgram {
  std::string root;
  std::unique_ptr<CVornApp> app;
  CMapGroup* group = nullptr;
  bool ok = false;
  std::string why;  // the step that failed

  SProgram() {
    std::string tmpl = "/tmp/vorn_pomerane_XXXXXX";
    root = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    SVornAppFolders folders;
    folders.programDir = ProgramFolder();
    folders.userDir = root + "/user";
    folders.logDir = root + "/user/logs";
    folders.tempRoot = root + "/temp";
    app = std::make_unique<CVornApp>(folders);
    auto step = [&](bool done, const char* what) {
      if (!done && why.empty()) why = what;
      return done;
    };
    if (!step(app->InitInstance(true), "start-up")) return;
    for (const char* name : {"Quenta", "Pomerane"})
      if (!step(Install(name) && GetExtManager() && GetExtManager()->LoadDLL(name), name)) return;
    group = GetMapGroup();
    std::error_code ec;
    std::filesystem::create_directories(root + "/projects", ec);
    ok = step(group && group->InitGroup(), "project") &&
         step(Set("HF.HorizScale", 1.0f) && Set("HF.MosaicSize", int32_t(kTileSize)), "settings") &&
         step(MakeDM(DMSide()), "design map") &&
         step(group->SaveGroupAs((root + "/projects/World.proj").c_str()), "saving the project");
  }
  ~SProgram() {
    app->ExitInstance();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  SProgram(const SProgram&) = delete;
  SProgram& operator=(const SProgram&) = delete;

  static bool Install(const std::string& name) {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* info = GetSettingsTree()->GetList("Extensions.DllInfo", true);
    CVarList* entry = nullptr;
    if (!info || !info->GetOrCreateData(VarID_varlist, name.c_str(), &entry) || !entry) return false;
    const std::string path = std::string(VORN_EXT_DIR) + "/" + name + ".qev";
    const bool yes = true;
    return entry->SetItemValueA("FileName", VarID_string, &path) &&
           entry->SetItemValueA("EnableFlag", VarID_bool, &yes);
  }
  template <class T>
  bool Set(const char* name, T value) {
    const VarTypeID type = std::is_same_v<T, bool> ? VarID_bool : std::is_same_v<T, float> ? VarID_float : VarID_int;
    return group->GetSettingsList()->SetItemValueA(name, type, &value);
  }
  static CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    GetOrCreateMap(name, &map);
    return map;
  }
  // Hills and valleys, rough everywhere, eroded everywhere (every thermal
  // row runs), a peak byte that the peak pass uses.
  static bool MakeDM(int side) {
    CMapWrap* dm = Map("DM");
    if (!dm || !dm->InitMap(side, side, MAPTYPE_DM, 64.0f, false)) return false;
    const bool ok = dm->ForEachSpan<DMpxl>(dm->GetRect(), [](int x0, int y, DMpxl* p, int n) {
      for (int t = 0; t < n; ++t) {
        const int x = x0 + t;
        p[t].Alt = int16_t(200 + 150 * ((x * 7 + y * 3) % 11) - 50 * ((x + 2 * y) % 5));
        p[t].Frac = uint8_t(96 + (x * 13 + y * 5) % 96);
        p[t].Erosion = uint8_t(1 + (x + y) % 4);
        p[t].Peak = uint8_t((x * y) % 7 == 0 ? 120 : 0);
      }
    });
    dm->SetMapFlag(MAPFLAG_IsReady, true);
    return ok;
  }
  // The project's heightfield gone, so no run asks to overwrite it.
  static void DropHF() {
    CMapWrap* hf = Map("HF");
    if (hf && hf->IsInit()) hf->FreeMap(false);
  }
  bool Recipe(const char* name, bool mosaic) {
    DropHF();
    if (!Set("HF.MosaicFlag", mosaic)) return false;
    CVar rval;
    rval.Create(VarID_bool, "rval");
    bool value = false;
    const bool done = CQevRegistry::CallByName((std::string("calc.HF.") + name).c_str(), nullptr, &rval);
    rval.Get(value);
    return done && value;
  }
};

SProgram& Program() {
  static SProgram program;
  return program;
}

// Pomerane64's preparation and rows, called directly.
bool DirectSequence() {
  SProgram::DropHF();
  CMapWrap* dm = SProgram::Map("DM");
  CMapWrap* hf = SProgram::Map("HF");
  if (!dm || !hf || !hf->InitMap(dm->GetWidth(), dm->GetHeight(), MAPTYPE_HF, dm->GetHorizScale(), false)) return false;
  if (!hf->ForEachSpanFrom<const DMpxl, float>(*dm, dm->GetRect(), 0, 0, [](int, int, const DMpxl* s, float* d, int n) {
        for (int t = 0; t < n; ++t) d[t] = float(s[t].Alt);
      }))
    return false;
  const float grad = float(std::atan(0.34906585));
  const float decay = 0.2f;
  return calc_HF_Inflate(hf, dm, 1, 1.0f) && calc_HF_PeakPass(hf, dm) && calc_HF_Inflate(hf, dm, 1, 1.0f) &&
         calc_HF_ChannelPass(hf, dm, 10, 0, 1, 20, 0.01f, decay, true) &&
         calc_HF_ThermalPass(hf, dm, 5, 0, 3, 0.05f, grad) && calc_HF_Inflate(hf, dm, 1, 1.0f) &&
         calc_HF_ChannelPass(hf, dm, 10, 0, 1, 10, 0.02f, decay, true) &&
         calc_HF_ThermalPass(hf, dm, 5, 0, 3, 0.05f, grad) && calc_HF_Inflate(hf, dm, 1, 0.75f) &&
         calc_HF_ChannelPass(hf, dm, 5, -1, 1, 10, 0.02f, decay, true) &&
         calc_HF_ThermalPass(hf, dm, 1, -1, 10, 0.05f, grad) && calc_HF_Inflate(hf, dm, 1, 0.5f) &&
         calc_HF_MountainPass(hf, dm) && calc_HF_VolcanoPass(hf, dm) &&
         calc_HF_ChannelPass(hf, dm, 5, -1, 2, 10, 0.02f, decay, true) && calc_HF_Inflate(hf, dm, 1, 0.5f) &&
         calc_HF_PlateauPass(hf, dm) && calc_HF_TerracePass(hf, dm) &&
         calc_HF_ChannelPass(hf, dm, 2, -2, 2, 5, 0.1f, decay, false) && calc_HF_FileOverlayPass(hf, dm);
}

bool Pomerane64() { return Program().Recipe("Pomerane64", false); }
bool Pomerane64M() { return Program().Recipe("Pomerane64M", true); }

void PrintComparison() {
  using vorn::bench::Median;
  if (!Program().ok) {
    std::printf("cannot start the program with Quenta and Pomerane: %s failed\n", Program().why.c_str());
    return;
  }
  std::vector<double> d, f, m;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    d.push_back(CpuSeconds([&] { ok = DirectSequence() && ok; }));
    f.push_back(CpuSeconds([&] { ok = Pomerane64() && ok; }));
    m.push_back(CpuSeconds([&] { ok = Pomerane64M() && ok; }));
  }
  SProgram::DropHF();
  if (!ok) std::printf("a run failed\n");
  const double D = Median(d), F = Median(f), M = Median(m);
  const int side = DMSide();
  std::printf("Pomerane64 on a %d² design map (-> %d²), CPU time, median of %d alternating rounds\n", side, side * 64,
              kRounds);
  std::printf("the 20 passes called directly        %9.1f ms\n", D * 1e3);
  std::printf("calc.HF.Pomerane64 (plug-in)         %9.1f ms   %.2fx direct (aim: <= 1.1x)\n", F * 1e3, F / D);
  std::printf("calc.HF.Pomerane64M, %d² tiles      %9.1f ms   %.2fx Pomerane64 (aim: <= 3x)\n\n", kTileSize, M * 1e3,
              M / F);
}

void AddRow(const char* name, bool (*run)()) {
  benchmark::RegisterBenchmark(name,
                               [run](benchmark::State& state) {
                                 if (!Program().ok) return state.SkipWithError("no program");
                                 for (auto _ : state)
                                   if (!run()) return state.SkipWithError("the run failed");
                                 SProgram::DropHF();
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
}

}  // namespace

int main(int argc, char** argv) {
  SeedRand(1);
  AddRow("BM_Pomerane64Direct", &DirectSequence);
  AddRow("BM_Pomerane64", &Pomerane64);
  AddRow("BM_Pomerane64M", &Pomerane64M);
  return vorn::bench::RunWithComparison(argc, argv, PrintComparison, nullptr);
}
