// The map view's display buffer rebuilt for a 1024² map at base zoom (one
// buffer pixel per map pixel, the render job run on this thread): a
// heightfield with gradient colouring and contour lines, a design map with
// every layer of its scheme on, and a water map shaded by its heightfield
// with the water table and salinity shown. Beside each, a plain loop over
// the same pixels (a grey ramp of the altitude, or the water type, into a
// plain buffer), measured in this run. The closing table gives the medians
// of alternating rounds and the ratio of each rebuild to its plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTerrain.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/Scheme.h"
#include "project/resources/SchemeFile.h"
#include "view/VornView.h"

namespace {

using namespace vorn;

constexpr int kSide = 1024;
constexpr int kRounds = 7;

// A small fixed hash: the layer bytes of the design map.
uint8_t Hash8(int x, int y, int salt) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return uint8_t(h >> 24);
}

struct SWorld : bench::SBenchWorld {
  bool ok = false;
  bool climate = false;
  CMapWrap* hf = nullptr;
  CMapWrap* dm = nullptr;
  CMapWrap* wm = nullptr;
  CMapWrap* ws = nullptr;
  std::shared_ptr<CVornView> view;
  // The same pixels as plain arrays.
  std::vector<float> hfPlain, wsPlain;
  std::vector<DMpxl> dmPlain;
  std::vector<WMpxl> wmPlain;
  std::vector<uint32_t> out = std::vector<uint32_t>(size_t(kSide) * kSide);

  SWorld() : SBenchWorld("view_render", "noio", bench::NoTileIoDriver(), true) {
    ok = projectReady && app->InitResources() && Schemes() && MakeMaps();
    climate = ok && AddClimate();
    if (!ok) return;
    view = std::make_shared<CVornView>();
    view->SetClientSize(kSide, kSide);
    view->SetJobStarter([v = view.get()] { return v->RedrawBufferThreadProc(); });
    view->hfInWm = true, view->waterTable = true, view->salinity = true;
    EveryDMLayer();
  }

  bool Schemes() {
    CSettingsTree* tree = GetSettingsTree();
    if (!tree) return false;
    CSettingsTree::CLock lock(*tree);
    if (!tree->AppVarList.FindData<CVarList>("Display.Schemes.HF")) {
      CVarList* display = nullptr;
      if (!tree->AppVarList.GetOrCreateDataEx(VarID_varlist, "Display", &display) || !display ||
          !MakeDefaultSchemes(*display))
        return false;
    }
    CSchemeHF* hfScheme = tree->AppVarList.FindData<CSchemeHF>("Display.Schemes.HF.Default Scheme");
    if (!hfScheme) return false;
    hfScheme->m_ShowContours = true;
    hfScheme->m_GradientColouring = true;
    return true;
  }

  // One climate in the project: the design map's climate layer needs it.
  bool AddClimate() {
    CResourceLibrary* lib = GetResourceLibrary();
    CClimate* c = nullptr;
    if (!lib || !lib->CreateLists() || !lib->CreateClimate(&c) || !c) return false;
    c->m_Name = "Bench";
    c->m_DisplayCol = {90, 160, 60};
    return GetMapGroup() && GetMapGroup()->AddClimate("Bench");
  }

  // Every layer of the first design-map scheme, and the special features.
  void EveryDMLayer() {
    CSettingsTree* tree = GetSettingsTree();
    CSettingsTree::CLock lock(*tree);
    CVarList* list = tree->AppVarList.FindData<CVarList>("Display.Schemes.DM");
    std::string first;
    if (!list || !list->GetItemNameI(0, first)) return;
    CSchemeDM* s = list->FindData<CSchemeDM>(first.c_str());
    if (!s) return;
    const struct {
      int slot, id, r, g, b;
    } layers[] = {{0, 2, 200, 200, 200}, {1, 1, 0, 60, 160}, {3, 2, 120, 40, 0}, {4, 2, 0, 90, 40},
                  {5, 3, 80, 60, 40},    {6, 2, 50, 20, 0},  {7, 2, 0, 40, 200}, {8, climate ? 41 : 0, 0, 0, 0},
                  {9, 1, 0, 0, 0},       {11, 40, 0, 0, 0},  {12, 40, 0, 0, 0},  {13, 40, 0, 0, 0},
                  {14, 40, 0, 0, 0}};
    for (const auto& l : layers) {
      SSchemeLayer& layer = s->m_Layers[l.slot];
      layer.schemeId = l.id, layer.r = l.r, layer.g = l.g, layer.b = l.b;
    }
    view->SetSchemeDM(first);
  }

  bool MakeMaps() {
    auto make = [](const char* name, int type, CMapWrap*& map) {
      if (!GetOrCreateMap(name, &map) || !map || !map->InitMap(kSide, kSide, type, 10.0f, false)) return false;
      map->SetMapFlag(MAPFLAG_IsReady, true);
      return true;
    };
    if (!make("HF", MAPTYPE_HF, hf) || !make("DM", MAPTYPE_DM, dm) || !make("WM", MAPTYPE_WM, wm) ||
        !make("WS", MAPTYPE_HF, ws))
      return false;
    bench::FillTerrain(*hf);
    hfPlain.resize(size_t(kSide) * kSide);
    wsPlain.resize(hfPlain.size());
    dmPlain.resize(hfPlain.size());
    wmPlain.resize(hfPlain.size());
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const size_t i = size_t(y) * kSide + x;
        hf->GetPixel(x, y, &hfPlain[i]);
        wsPlain[i] = float(Hash8(x, y, 9)) / 8.0f;
        ws->SetPixel(x, y, &wsPlain[i]);
        DMpxl d{};
        d.Alt = int16_t(hfPlain[i]);
        d.Peak = Hash8(x, y, 1), d.Frac = Hash8(x, y, 2), d.Cliffs = Hash8(x, y, 3);
        d.Erosion = Hash8(x, y, 4) % 20, d.Lakes = Hash8(x, y, 5), d.Climate = 0;
        // A sprinkle of mountains, plateaus, volcanoes and craters.
        const uint8_t special = Hash8(x, y, 6);
        d.SpecialType = special < 8 ? uint8_t(2 + special % 5) : 0;
        d.SpecialParam = 1;
        dmPlain[i] = d;
        dm->SetPixel(x, y, &d);
        WMpxl w{};
        // Water below 0, dry above.
        w.Type = hfPlain[i] < 0.0f ? uint8_t(1 + Hash8(x, y, 7) % 3) : 0;
        w.WaterID = w.Type ? 1 : 0;
        w.Level = w.Type ? 0.0f : hfPlain[i];
        wmPlain[i] = w;
        wm->SetPixel(x, y, &w);
      }
    return true;
  }

  // One rebuild of the buffer of a map, as the view does when it is shown.
  bool Rebuild(const char* name) {
    if (view->GetActiveMapName() != name && !view->ActivateMap(name, true)) return false;
    view->PrepareBuffer(true);
    benchmark::ClobberMemory();
    return view->Buffer().valid.load() && view->Buffer().Width() == kSide;
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

// ---- The plain loops: the same pixels into a plain buffer ------------------

std::pair<float, float> Range(const std::vector<float>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return {*lo, *hi};
}

void PlainHF(SWorld& w) {
  const auto [lo, hi] = Range(w.hfPlain);
  const float scale = hi > lo ? 255.0f / (hi - lo) : 0.0f;
  for (size_t i = 0; i < w.hfPlain.size(); ++i) {
    const uint32_t g = uint32_t(std::clamp(int((w.hfPlain[i] - lo) * scale), 0, 255));
    w.out[i] = g | g << 8 | g << 16;
  }
  benchmark::ClobberMemory();
}

void PlainDM(SWorld& w) {
  int lo = 32767, hi = -32768;
  for (const DMpxl& d : w.dmPlain) lo = std::min(lo, int(d.Alt)), hi = std::max(hi, int(d.Alt));
  const float scale = hi > lo ? 255.0f / float(hi - lo) : 0.0f;
  for (size_t i = 0; i < w.dmPlain.size(); ++i) {
    const uint32_t g = uint32_t(std::clamp(int(float(w.dmPlain[i].Alt - lo) * scale), 0, 255));
    w.out[i] = g | g << 8 | g << 16;
  }
  benchmark::ClobberMemory();
}

void PlainWM(SWorld& w) {
  const auto [lo, hi] = Range(w.hfPlain);
  const float scale = hi > lo ? 255.0f / (hi - lo) : 0.0f;
  for (size_t i = 0; i < w.wmPlain.size(); ++i) {
    const WMpxl& p = w.wmPlain[i];
    if (p.Type) {
      const uint32_t s = uint32_t(std::clamp(int(w.wsPlain[i]), 0, 255));
      w.out[i] = s | (s / 2) << 8 | 255u << 16;
    } else {
      const uint32_t g = uint32_t(std::clamp(int((w.hfPlain[i] - lo) * scale), 0, 255));
      w.out[i] = g | g << 8 | g << 16;
    }
  }
  benchmark::ClobberMemory();
}

struct SCase {
  const char* map;
  const char* what;
  void (*plain)(SWorld&);
};
const SCase kCases[] = {{"HF", "heightfield, gradient and contours", &PlainHF},
                        {"DM", "design map, every layer", &PlainDM},
                        {"WM", "water map with HF and WS", &PlainWM}};

void AddRows() {
  for (const SCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_ViewRebuild/") + c.map).c_str(), [c](benchmark::State& state) {
      SWorld& w = World();
      if (!w.ok) {
        state.SkipWithError("no project");
        return;
      }
      for (auto _ : state)
        if (!w.Rebuild(c.map)) {
          state.SkipWithError("the rebuild failed");
          return;
        }
      state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_PlainLoop/") + c.map).c_str(), [c](benchmark::State& state) {
      SWorld& w = World();
      for (auto _ : state) c.plain(w);
      state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
    })->Unit(benchmark::kMillisecond);
  }
}

void PrintComparison() {
  using bench::Median;
  using bench::Seconds;
  SWorld& w = World();
  if (!w.ok) {
    std::printf("\nno project: nothing measured\n");
    return;
  }
  std::printf("\n%d x %d display buffer rebuilt at base zoom (median of %d alternating rounds)%s\n", kSide, kSide,
              kRounds, w.climate ? "" : "; no climate, the design map's climate layer off");
  for (const SCase& c : kCases) {
    std::vector<double> rebuild, plain;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
      rebuild.push_back(Seconds([&] { ok = w.Rebuild(c.map) && ok; }));
      plain.push_back(Seconds([&] { c.plain(w); }));
    }
    const double r = Median(rebuild), p = Median(plain);
    std::printf("%-36s rebuild %8.2f ms   plain loop %7.2f ms   %6.1fx%s\n", c.what, r * 1e3, p * 1e3, r / p,
                ok ? "" : "   (a rebuild failed)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  AddRows();
  return vorn::bench::RunWithComparison(argc, argv, nullptr, PrintComparison);
}
