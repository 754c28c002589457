// Design-map inflation and the peak pass, flat and as a mosaic.
//
// Inflation: a 512² heightfield inflated by 3 levels to 4096², flat and as a
// mosaic of 512² tiles, beside a plain-array diamond-square of the same size
// written here (aim: flat within 2x the plain array, mosaic within 1.5x
// flat). Peak pass at s = 64, flat and mosaic (aim: mosaic within 1.5x
// flat). The closing table is the median of alternating rounds of one run,
// in the thread's CPU time on one worker (the pool fixed at size 1, so the
// thread's time is the whole run's): the machine is shared, and wall time
// there measures the neighbours as much as the code. Beside it the flat
// inflation on all cores, in wall time against the plain array's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "bench/BenchCores.h"
#include "bench/BenchRawTiles.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/heightfield/HFInflate.h"
#include "calc/heightfield/HFPeakPass.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "maps/formats/FormatDriver.h"

namespace {

using namespace vorn;

constexpr int kSeed = 512;
constexpr int kLevels = 3;
constexpr int kSide = kSeed << kLevels;  // 4096
constexpr int kTile = 512;
constexpr int kPeakSide = 2048;  // with a 32² design map: s = 64
constexpr int kPeakDM = 32;
constexpr int kRounds = 3;

struct SWorld : vorn::bench::SBenchWorld {
  bool ok = false;

  SWorld() : SBenchWorld("hf_inflate", "rawt", vorn::bench::RawTileDriver(), true) {
    if (format) {
      std::lock_guard<std::recursive_mutex> lock(app->Settings().GetLock());
      format->As<CFileConfig>()->Flags = FFF_ALL;
    }
    ok = format && projectReady;
    SeedRand(1);
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

using vorn::bench::CpuSeconds;

float Seed(int x, int y) { return 300.0f * std::sin(0.05f * float(x)) * std::cos(0.03f * float(y)); }

void FillSeeds(CMapWrap& m) {
  m.ForEachSpan<float>(m.GetRect(), [](int x, int y, float* p, int n) {
    for (int t = 0; t < n; ++t) p[t] = Seed(x + t, y);
  });
}

bool MakeDM(CMapWrap& dm, int side, uint8_t frac, uint8_t peak) {
  if (!dm.InitMap(side, side, MAPTYPE_DM, 1.0f, false)) return false;
  return dm.ForEachSpan<DMpxl>(dm.GetRect(), [&](int, int, DMpxl* p, int n) {
    for (int t = 0; t < n; ++t) {
      p[t].Frac = frac;
      p[t].Peak = peak;
    }
  });
}

// The peer: the same doubling on a plain array (square lattice, near
// neighbours only, one random draw per point).
void PlainDiamondSquare(std::vector<float>& a) {
  a.assign(size_t(kSide) * kSide, 0.0f);
  for (int y = 0; y < kSeed; ++y)
    for (int x = 0; x < kSeed; ++x) a[size_t(y << kLevels) * kSide + size_t(x << kLevels)] = Seed(x, y);
  auto at = [&](int x, int y) -> float& { return a[size_t(y) * kSide + size_t(x)]; };
  for (int S = 1 << kLevels; S >= 2; S /= 2) {
    const int h = S / 2;
    for (int y = h; y < kSide; y += S)
      for (int x = h; x < kSide; x += S) {
        float sum = 0.0f;
        int n = 0;
        const int dx[4] = {-h, -h, h, h}, dy[4] = {-h, h, -h, h};
        for (int k = 0; k < 4; ++k) {
          const int sx = x + dx[k], sy = y + dy[k];
          if (sx >= 0 && sx < kSide && sy >= 0 && sy < kSide) sum += at(sx, sy), ++n;
        }
        at(x, y) = sum / float(n) + 10.0f * RandSigned();
      }
    for (int y = 0; y < kSide; y += h)
      for (int x = ((y / h) % 2 == 0) ? h : 0; x < kSide; x += S) {
        float sum = 0.0f;
        int n = 0;
        const int dx[4] = {-h, h, 0, 0}, dy[4] = {0, 0, -h, h};
        for (int k = 0; k < 4; ++k) {
          const int sx = x + dx[k], sy = y + dy[k];
          if (sx >= 0 && sx < kSide && sy >= 0 && sy < kSide) sum += at(sx, sy), ++n;
        }
        at(x, y) = sum / float(n) + 10.0f * RandSigned();
      }
  }
  benchmark::DoNotOptimize(a.data());
}

bool InflateFlat() {
  CMapWrap hf, dm;
  if (!hf.InitMap(kSeed, kSeed, MAPTYPE_HF, 64.0f, false) || !MakeDM(dm, kSeed, 128, 0)) return false;
  FillSeeds(hf);
  return calc_HF_Inflate(&hf, &dm, kLevels, 1.0f);
}

// The result stays in the tile cache (64 tiles of 1 MB fit the default
// budget) until dest is freed; freeing a mosaic saves every tile, which the
// comparison times apart.
bool InflateMosaicInto(CMapWrap& dest) {
  SWorld& w = World();
  CMapWrap src, dm;
  if (!src.InitMap(kSeed, kSeed, MAPTYPE_HF, 64.0f, false) || !MakeDM(dm, kSeed, 128, 0)) return false;
  FillSeeds(src);
  const std::string master = w.root + "/inflate/Inflated.mmf";
  return calc_HF_InflateMosaic(&src, &dest, master.c_str(), "Inflated", kTile, w.format, &dm, kLevels, 1.0f);
}

bool InflateMosaic() {
  CMapWrap dest;
  const bool ok = InflateMosaicInto(dest);
  if (dest.IsInit()) dest.FreeMap(false);
  return ok;
}

// The peak pass's heightfields, made once.
struct SPeakMaps {
  CMapWrap flat, mosaic, dm;
  bool ok = false;
  SPeakMaps() {
    SWorld& w = World();
    ok = w.ok && flat.InitMap(kPeakSide, kPeakSide, MAPTYPE_HF, 10.0f, false) &&
         mosaic.InitMosaic(kPeakSide, kPeakSide, kTile, MAPTYPE_HF, "Peaks", (w.root + "/peaks/Peaks").c_str(),
                           w.format, 10.0f, false, false) &&
         MakeDM(dm, kPeakDM, 0, 128);
    if (ok) {
      FillSeeds(flat);
      FillSeeds(mosaic);
    }
  }
};

SPeakMaps& PeakMaps() {
  static SPeakMaps maps;
  return maps;
}

void PrintComparison() {
  using vorn::bench::Median;
  if (!World().ok || !PeakMaps().ok) {
    std::printf("cannot set up the project\n");
    return;
  }
  std::vector<float> plain;
  std::vector<double> p, pw, f, fw, m, ms, pf, pm;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    {
      vorn::CPoolSizeScope oneCore(1);
      p.push_back(CpuSeconds([&] { PlainDiamondSquare(plain); }));
      f.push_back(CpuSeconds([&] { ok = InflateFlat() && ok; }));
      CMapWrap dest;
      m.push_back(CpuSeconds([&] { ok = InflateMosaicInto(dest) && ok; }));
      ms.push_back(CpuSeconds([&] { dest.FreeMap(false); }));
      pf.push_back(CpuSeconds([&] { ok = calc_HF_PeakPass(&PeakMaps().flat, &PeakMaps().dm) && ok; }));
      pm.push_back(CpuSeconds([&] { ok = calc_HF_PeakPass(&PeakMaps().mosaic, &PeakMaps().dm) && ok; }));
    }
    pw.push_back(vorn::bench::Seconds([&] { PlainDiamondSquare(plain); }));
    fw.push_back(vorn::bench::Seconds([&] { ok = InflateFlat() && ok; }));
  }
  if (!ok) std::printf("a calculation failed\n");
  const double P = Median(p), F = Median(f), M = Median(m), MS = Median(ms), PF = Median(pf), PM = Median(pm);
  const double PW = Median(pw), FW = Median(fw);
  std::printf("inflation %d² -> %d² (%d levels), CPU time, median of %d alternating rounds\n", kSeed, kSide, kLevels,
              kRounds);
  std::printf("plain-array diamond-square            %8.1f ms\n", P * 1e3);
  std::printf("calc_HF_Inflate, flat                 %8.1f ms   %.2fx the plain array per core (aim: <= 2x)\n",
              F * 1e3, F / P);
  std::printf("  on %2d cores, wall                    %8.1f ms   %.2fx the plain array's wall (%.1f ms)\n",
              vorn::bench::AllCores(), FW * 1e3, FW / PW, PW * 1e3);
  std::printf("calc_HF_InflateMosaic, %d² tiles     %8.1f ms   %.2fx flat (aim: <= 1.5x)\n", kTile, M * 1e3, M / F);
  std::printf("  then freeing it (saves its tiles)    %8.1f ms   with it %.2fx flat\n", MS * 1e3, (M + MS) / F);
  std::printf("peak pass %d² at s = 64, flat       %8.1f ms\n", kPeakSide, PF * 1e3);
  std::printf("peak pass %d² at s = 64, mosaic     %8.1f ms   %.2fx flat (aim: <= 1.5x)\n\n", kPeakSide, PM * 1e3,
              PM / PF);
}

void AddRow(const char* name, bool (*run)()) {
  benchmark::RegisterBenchmark(name,
                               [run](benchmark::State& state) {
                                 if (!World().ok || !PeakMaps().ok) return state.SkipWithError("no project");
                                 for (auto _ : state)
                                   if (!run()) return state.SkipWithError("the calculation failed");
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
}

}  // namespace

int main(int argc, char** argv) {
  AddRow("BM_PlainDiamondSquare", [] {
    std::vector<float> a;
    PlainDiamondSquare(a);
    return true;
  });
  AddRow("BM_InflateFlat", &InflateFlat);
  AddRow("BM_InflateMosaic", &InflateMosaic);
  AddRow("BM_PeakPassFlat", [] { return calc_HF_PeakPass(&PeakMaps().flat, &PeakMaps().dm); });
  AddRow("BM_PeakPassMosaic", [] { return calc_HF_PeakPass(&PeakMaps().mosaic, &PeakMaps().dm); });
  return vorn::bench::RunWithComparison(argc, argv, PrintComparison, nullptr);
}
