// The map view's display buffer rebuilt as job 3001 does it (run on this
// thread, its rows and its mip-maps' blocks on the worker pool):
// - a 1024² map at base zoom (one buffer pixel per map pixel): a heightfield
//   with gradient colouring and contour lines, a design map with every
//   layer of its scheme on, and a water map shaded by its heightfield with
//   the water table and salinity shown;
// - a mosaic heightfield of 16384² (VORN_VIEW_MOSAIC_SIDE=4096 or 65536 for
//   another; tiles of 1024, all in the cache) shown whole: the buffer
//   capped at "Local.UI.View.Buffer.MaxSize" (1024), so a 1024² buffer at
//   step 16 sampled from the mip-map of skip 16; its rebuild with the
//   mip-maps made beforehand, and the first making of the mip-maps as the
//   render job does it, beside a plain read of the same pixels on 1 and 8
//   plain threads (the memory traffic's own gain on this machine).
// Each at 1 and at 8 workers, beside a plain loop over the same pixels (a
// grey ramp of the altitude, or the water type, into a plain buffer) on
// one thread, measured in this run: the ratio to the plain loop is given
// per core (1 worker) and on all cores (8 workers). The closing table gives
// the medians of alternating rounds, the machine's cores and its load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTerrain.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/Scheme.h"
#include "project/resources/SchemeFile.h"
#include "view/VornView.h"

namespace {

using namespace vorn;

constexpr int kSide = 1024;
constexpr int kRounds = 7;
constexpr int kMosaicTile = 1024;
constexpr int kWorkers = 8;

// The buffer's step must be a mip-map's skip (a power of 4): 4096, 16384
// or 65536.
int MosaicSide() {
  const char* env = std::getenv("VORN_VIEW_MOSAIC_SIDE");
  const int side = env ? std::atoi(env) : 0;
  return side == 4096 || side == 65536 ? side : 16384;
}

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

  // The mosaic (made at first use), and its mip-map of the buffer's step
  // as a plain array.
  CMapWrap* mosaic = nullptr;
  std::vector<float> mipPlain;
  std::vector<uint32_t> mipOut;

  // A cheap terrain: the fill of a 16384² mosaic should not outlast the
  // measurements.
  static float MosaicTerrain(int x, int y) {
    return float((x * 7 ^ y * 13) & 1023) * 0.25f + float(x % 4096) * 0.1f - float(y % 2048) * 0.05f;
  }
  bool MakeMosaic() {
    if (mosaic) return mosaic->IsInit();
    const int side = MosaicSide();
    if (!GetOrCreateMap("HM", &mosaic) || !mosaic ||
        !mosaic->InitMosaic(side, side, kMosaicTile, MAPTYPE_HF, "HM", (root + "/hm/HM.mmf").c_str(), format, 10.0f,
                            false, false))
      return false;
    const int tiles = side / kMosaicTile;
    mosaic->SetMosaicCacheSize(tiles * tiles + 4);
    if (!mosaic->ForEachSpan<float>(mosaic->GetRect(), [](int x, int y, float* p, int n) {
          for (int i = 0; i < n; ++i) p[i] = MosaicTerrain(x + i, y);
        }))
      return false;
    mosaic->SetMapFlag(MAPFLAG_IsReady, true);
    return MakeMips() && MipPlain();
  }
  // The mip-maps as the render job makes them at base zoom.
  bool MakeMips() {
    mxMip_FreeMipMaps(mosaic);
    const int first = FirstMipStep(MAPTYPE_HF);
    return mxMip_GenMipMaps(mosaic, first, CoarsestMipStep(mosaic->GetWidth(), mosaic->GetHeight(), first), 512,
                            true, RunMipBlocks);
  }
  bool MipPlain() {
    CMapWrap* mip = nullptr;
    if (!mxMip_GetMipMap(mosaic, MosaicSide() / kSide, &mip) || !mip || mip->GetWidth() != kSide) return false;
    mipPlain.resize(size_t(kSide) * kSide);
    mipOut.resize(mipPlain.size());
    return mip->CopyRect(mip->GetRect(), mipPlain.data());
  }

  // One rebuild of the buffer of a map, as the view does when it is shown.
  bool Rebuild(const char* name) {
    if (view->GetActiveMapName() != name && !view->ActivateMap(name, true)) return false;
    view->PrepareBuffer(true);
    benchmark::ClobberMemory();
    return view->Buffer().valid.load() && view->Buffer().Width() == kSide && view->Buffer().Height() == kSide;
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

void PlainMip(SWorld& w) {
  const auto [lo, hi] = Range(w.mipPlain);
  const float scale = hi > lo ? 255.0f / (hi - lo) : 0.0f;
  for (size_t i = 0; i < w.mipPlain.size(); ++i) {
    const uint32_t g = uint32_t(std::clamp(int((w.mipPlain[i] - lo) * scale), 0, 255));
    w.mipOut[i] = g | g << 8 | g << 16;
  }
  benchmark::ClobberMemory();
}

// The mip-maps' own peer: every pixel of the mosaic read once and summed,
// in bands of rows on `threads` plain threads (the memory traffic the
// first making cannot go below; its gain on 8 threads is the machine's).
double PlainMosaicRead(SWorld& w, int threads) {
  CMapWrap* m = w.mosaic;
  const int h = m->GetHeight();
  std::vector<double> sums(size_t(threads), 0.0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      const int y1 = int(int64_t(h) * t / threads), y2 = int(int64_t(h) * (t + 1) / threads);
      double sum = 0;
      m->ForEachSpan<const float>({0, y1, m->GetWidth(), y2 - y1}, [&](int, int, const float* p, int n) {
        float row = 0;
        for (int i = 0; i < n; ++i) row += p[i];
        sum += row;
      });
      sums[size_t(t)] = sum;
    });
  for (std::thread& t : pool) t.join();
  double all = 0;
  for (double v : sums) all += v;
  benchmark::DoNotOptimize(all);
  return all;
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

// Cores of the machine and its load over the last minute.
void PrintMachine() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("machine: %u cores, load %.1f (shared: the all-cores figures carry the neighbours' share)\n",
              std::thread::hardware_concurrency(), load);
}

struct STimes {
  double one = 0, all = 0;  // medians at 1 and at kWorkers workers
  bool ok = true;
};

// rounds of fn at 1 worker, then at kWorkers, alternating; peer (if any)
// after each pair, timed on its own: its median in peerMedian.
STimes TimeWorkers(int rounds, const std::function<bool()>& fn, const std::function<void()>& peer = {},
                   double* peerMedian = nullptr) {
  std::vector<double> one, all, peers;
  STimes t;
  for (int round = 0; round < rounds; ++round) {
    for (int workers : {1, kWorkers}) {
      vorn::CPoolSizeScope pool(workers);
      // The pool's threads are made before the clock starts, as the
      // program's are long before a render.
      vorn::CWorkerPool::Shared();
      (workers == 1 ? one : all).push_back(bench::Seconds([&] { t.ok = fn() && t.ok; }));
    }
    if (peer) peers.push_back(bench::Seconds(peer));
  }
  t.one = bench::Median(one), t.all = bench::Median(all);
  if (peerMedian) *peerMedian = peers.empty() ? 0 : bench::Median(peers);
  return t;
}

void PrintRow(const char* what, const STimes& t, double plain) {
  std::printf("%-40s %9.2f ms %9.2f ms %6.2fx", what, t.one * 1e3, t.all * 1e3, t.one / t.all);
  if (plain > 0)
    std::printf("  %8.2f ms %8.1fx %8.1fx", plain * 1e3, t.one / plain, t.all / plain);
  std::printf("%s\n", t.ok ? "" : "   (a run failed)");
}

void PrintHeader() {
  std::printf("%-40s %12s %12s %7s  %11s %9s %9s\n", "", "1 worker", "8 workers", "gain", "plain loop",
              "per core", "8 workers");
}

void PrintComparison() {
  using bench::Seconds;
  SWorld& w = World();
  if (!w.ok) {
    std::printf("\nno project: nothing measured\n");
    return;
  }
  std::printf("\n");
  PrintMachine();
  std::printf("\n%d x %d display buffer rebuilt at base zoom (medians of %d alternating rounds; the ratio to the "
              "plain loop on one thread, per core and on all cores)%s\n",
              kSide, kSide, kRounds, w.climate ? "" : "; no climate, the design map's climate layer off");
  PrintHeader();
  double flatHF[2] = {0, 0};
  for (const SCase& c : kCases) {
    double plain = 0;
    const STimes t = TimeWorkers(kRounds, [&] { return w.Rebuild(c.map); }, [&] { c.plain(w); }, &plain);
    PrintRow(c.what, t, plain);
    if (c.map == kCases[0].map) flatHF[0] = t.one, flatHF[1] = t.all;
  }

  const int side = MosaicSide();
  const double made = Seconds([&] { w.MakeMosaic(); });
  if (!w.mosaic || !w.mosaic->IsInit() || w.mipPlain.empty()) {
    std::printf("\n%d² mosaic: could not be made\n", side);
    return;
  }
  std::printf("\n%d² mosaic heightfield (tiles of %d, all in the cache; made in %.1f s) shown whole: a %d² buffer "
              "at step %d from its mip-map (medians of alternating rounds)\n",
              side, kMosaicTile, made, kSide, side / kSide);
  PrintHeader();
  double plain = 0;
  const STimes rebuild = TimeWorkers(
      kRounds,
      [&] {
        return w.Rebuild("HM") && w.view->Buffer().Plan().step == side / kSide &&
               w.view->Buffer().mipLevel.load() == side / kSide;
      },
      [&] { PlainMip(w); }, &plain);
  PrintRow("rebuild, mip-maps made beforehand", rebuild, plain);
  const STimes mips = TimeWorkers(3, [&] { return w.MakeMips(); });
  PrintRow("first mip-map making", mips, 0);
  // The plain read alternating with itself on 1 and on 8 threads.
  std::vector<double> readOne, readAll;
  for (int round = 0; round < 3; ++round) {
    readOne.push_back(Seconds([&] { PlainMosaicRead(w, 1); }));
    readAll.push_back(Seconds([&] { PlainMosaicRead(w, kWorkers); }));
  }
  STimes read;
  read.one = bench::Median(readOne), read.all = bench::Median(readAll);
  PrintRow("plain read of its pixels (threads)", read, 0);
  std::printf(
      "\naims: mosaic rebuild on 8 workers %.1f ms (<= 50 ms); first mip-map making %.2fx on 8 (>= 4x; "
      "the plain read of the same pixels gains %.2fx); 1024² flat heightfield rebuild %.2fx on 8 (>= 4x)\n",
      rebuild.all * 1e3, mips.one / mips.all, read.one / read.all, flatHF[0] / flatHF[1]);
}

}  // namespace

int main(int argc, char** argv) {
  AddRows();
  return vorn::bench::RunWithComparison(argc, argv, nullptr, PrintComparison);
}
