// The heightfield calculations beside their peers, on one core (the worker
// pool fixed at one worker), measured in the same run (best of three
// alternating rounds, printed at the end; read them from an optimised
// build); the pooled ones (Perlin, clamp) again on all cores beside it:
// - calc_HF_Perlin on a flat 4096 x 4096 map with six octaves beside the
//   Perlin module of libnoise (Debian's libnoise-dev) filling the same map
//   (aim: at least twice as fast);
// - calc_HF_ClampMap and calc_HF_CurvFilter on a flat 4096 x 4096 map and on
//   a mosaic of 512 x 512 tiles (all in the tile cache) beside the same rule
//   written as a loop over a plain float array (aim: flat within 2x);
// - calc_HF_ErodeThermal at 1024 x 1024 beside a plain-array pass of the same
//   rule (aim: within 2x);
// - calc_HF_ErodeChannel at 1024 x 1024: pixels per second per level.
// The plain loops are checked against the calculations' results.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchCores.h"
#include "bench/BenchTerrain.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "calc/heightfield/HFChannel.h"
#include "calc/heightfield/HFFilters.h"
#include "calc/heightfield/HFPerlin.h"
#include "calc/heightfield/HFRange.h"
#include "calc/heightfield/HFThermal.h"
#include "core/Utils.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/PerlinGen.h"

#ifdef VORN_HAVE_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

using namespace vorn;

constexpr int kSide = 4096;
constexpr int kTile = 512;
// Erosion runs on a sixteenth of the pixels of the other maps. Like kSide it is a multiple of 32,
// which the plain loops need: they visit whole cells of 32.
constexpr int kErosionSide = 1024;
constexpr float kFeatureScale = 1.0f;
constexpr int kOctaves = 5;  // the generator sums octaves 0 .. 5: six

// ---- The world: an application with its project, a tile format -----------

using SWorld = vorn::bench::SBenchWorld;

SWorld& World() {
  static SWorld world("BenchNoIo", "noio", bench::NoTileIoDriver(), true);
  return world;
}

using bench::Terrain;
void FillMap(CMapWrap& m) { bench::FillTerrain(m); }
std::vector<float> Plain(int side) {
  std::vector<float> v(size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) v[size_t(y) * side + x] = Terrain(x, y);
  return v;
}
// Copies the map into one row-major array, laid out like Plain(), so that a flat map, a mosaic and
// a plain result can be compared with ==.
std::vector<float> Pixels(CMapWrap& m) {
  std::vector<float> v(size_t(m.GetWidth()) * m.GetHeight());
  m.CopyRect(m.GetRect(), v.data());
  return v;
}

// The two large maps that the runs share. The calculations change them in place, so their contents
// depend on what ran last.
struct SMaps {
  CMapWrap flat, mosaic;
  SMaps() {
    // The world has to exist before the mosaic asks for its root and format. As its static is
    // complete before that of Maps(), it is also destroyed after the maps.
    World();
    flat.InitMap(kSide, kSide, MAPTYPE_HF, 1.0f, false);
    const std::string master = World().root + "/tiles/T.mmf";
    mosaic.InitMosaic(kSide, kSide, kTile, MAPTYPE_HF, "T", master.c_str(), World().format, 1.0f, false, false);
    // 8 x 8 = 64 tiles, and room for 68, so no tile has to leave the cache during a run and the
    // timing leaves out tile traffic.
    mosaic.SetMosaicCacheSize((kSide / kTile) * (kSide / kTile) + 4);
    FillMap(flat);
    FillMap(mosaic);
  }
};
SMaps& Maps() {
  static SMaps maps;
  return maps;
}

// ---- Plain-array versions of the rules --------------------------------------

void PlainClamp(std::vector<float>& v, float lo, float hi) {
  // Starting from the first element means that the array must not be empty.
  float mn = v[0], mx = v[0];
  for (float f : v) mn = std::min(mn, f), mx = std::max(mx, f);
  const float span = hi - lo, old = mx - mn;
  // A linear stretch, not a cut-off: the lowest height goes to lo, the highest to hi. With heights
  // -100 .. 300 and limits -50 .. 50, a height of 100 becomes -50 + 100 * 200 / 400 = 0. The
  // heights must not all be equal, as old is the divisor. The result is compared bit for bit, so
  // the order of the operations matters.
  for (float& f : v) f = lo + span * (f - mn) / old;
}

// The curvature smoothing of calc_HF_CurvFilter (one outer pass, cells of
// 32, no mask, a map that does not wrap) over a plain array.
void PlainCurvFilter(std::vector<float>& v, int side, int passes, float threshold) {
  const int c = 32;
  auto at = [&](int x, int y) -> float& { return v[size_t(y) * side + x]; };
  // Each cell finishes all its passes before the next one starts. Pixels on a cell's left and
  // upper border therefore read smoothed neighbours, those on the right and lower border untouched
  // ones; another cell order would give other results.
  for (int cy = 0; cy < side / c; ++cy)
    for (int cx = 0; cx < side / c; ++cx)
      for (int p = 0; p < passes; ++p) {
        int64_t smoothed = 0;
        // A pass visits one colour of a checkerboard: even x + y in pass 0, odd in pass 1. The
        // four neighbours of a visited pixel have the other colour, so changing pixels in place
        // does not disturb the rest of the pass.
        for (int y = cy * c; y < cy * c + c; ++y)
          for (int x = cx * c + ((y + p) & 1); x < cx * c + c; x += 2) {
            const float h = at(x, y);
            // At the map's edge a neighbour is missing. Its height is set to 0 but is kept out of
            // both the curvature and the mean by these flags.
            const bool hl = x > 0, hr = x<side - 1, hu = y> 0, hd = y < side - 1;
            const float l = hl ? at(x - 1, y) : 0, r = hr ? at(x + 1, y) : 0;
            const float u = hu ? at(x, y - 1) : 0, d = hd ? at(x, y + 1) : 0;
            // The curvature is the change of slope across the pixel: l = 8, h = 10, r = 9 gives (9
            // - 10) - (10 - 8) = -3, which passes a threshold of 0.5. A direction lacking a
            // neighbour counts as 0, so corners stay as they are. With a threshold of 0 or less
            // every visited pixel is smoothed.
            if (threshold > 0) {
              const float mx = hl && hr ? ((r - h) - (h - l)) : 0.0f;
              const float my = hu && hd ? ((d - h) - (h - u)) : 0.0f;
              if (!(std::max(std::fabs(mx), std::fabs(my)) > threshold)) continue;
            }
            float sum = 0;
            int n = 0;
            if (hl) sum += l, ++n;
            if (hr) sum += r, ++n;
            if (hu) sum += u, ++n;
            if (hd) sum += d, ++n;
            // The mean of the pixel and the neighbours it has: five values inside, four on an
            // edge, three in a corner. Heights 10 with neighbours 8, 9, 10 and 10 give 47 / 5 =
            // 9.4.
            at(x, y) = (h + sum) / float(n + 1);
            ++smoothed;
          }
        // A pass without any change ends the cell, although the next pass would look at the other
        // colour.
        if (smoothed == 0) break;
      }
}

// Thermal erosion over a plain array: cycles levels everywhere (the cycles
// form's uniform mask), cells of 32, scale 1, a map that does not wrap.
void PlainThermal(std::vector<float>& v, int side, int cycles, int maxLength, float loss, float threshold) {
  // The eight directions row by row. The order is part of the rule: the comparisons below are
  // strict, so of equally steep neighbours the first listed wins.
  static const int nx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, ny[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static const bool diag[8] = {true, false, true, false, false, true, false, true};
  const float s2 = std::sqrt(2.0f);
  const int e = 32, cells = side / e;
  // One byte per cell, so cycles must not exceed 255.
  const std::vector<uint8_t> mask(size_t(cells) * cells, uint8_t(cycles));
  // A negative coordinate turns into a huge unsigned number, so one comparison covers both ends of
  // the range.
  auto inside = [&](int x, int y) { return unsigned(x) < unsigned(side) && unsigned(y) < unsigned(side); };
  auto at = [&](int x, int y) -> float& { return v[size_t(y) * side + x]; };
  // The mask interpolated between cells: x = 40 gives fx = 1.25, a quarter of the way from cell 1
  // to cell 2. The last column and row have no further cell and use their own value. With the
  // uniform mask the result equals cycles everywhere, so the level test below skips no pixel; the
  // work is done so that the pass costs what the rule costs.
  auto level = [&](int x, int y) {
    const double fx = double(x) / e, fy = double(y) / e;
    const int x0 = int(fx), y0 = int(fy);
    const double ax = fx - x0, ay = fy - y0;
    auto m = [&](int i, int j) { return double(mask[size_t(j) * cells + i]); };
    const bool hr = x0 + 1 < cells, hl = y0 + 1 < cells;
    const double up = hr ? (1 - ax) * m(x0, y0) + ax * m(x0 + 1, y0) : m(x0, y0);
    if (!hl) return float(up);
    const double lo = hr ? (1 - ax) * m(x0, y0 + 1) + ax * m(x0 + 1, y0 + 1) : m(x0, y0 + 1);
    return float((1 - ay) * up + ay * lo);
  };
  for (int lvl = 0; lvl < cycles; ++lvl) {
    int64_t moved = 0;
    for (int cy = 0; cy < cells; ++cy)
      for (int cx = 0; cx < cells; ++cx)
        for (int y = cy * e; y < cy * e + e; ++y)
          for (int x = cx * e; x < cx * e + e; ++x) {
            if (level(x, y) < float(lvl)) continue;
            const float h = at(x, y);
            int win = -1;
            float best = 0;
            for (int i = 0; i < 8; ++i) {
              if (!inside(x + nx[i], y + ny[i])) continue;
              float d = h - at(x + nx[i], y + ny[i]);
              // A diagonal neighbour is sqrt(2) pixels away, so its drop is divided by that to
              // compare slopes.
              if (diag[i]) d /= s2;
              if (d > 0 && (win < 0 || d > best)) win = i, best = d;
            }
            if (win < 0) continue;
            // Half of the slope above the threshold, scaled by loss: a best of 2.3 with threshold
            // 0.3 and loss 0.5 moves 2.0 * 0.5 * 0.5 = 0.5.
            const float amount = std::max(0.0f, best - threshold) * 0.5f * loss;
            // Slopes at or below the threshold move nothing and must not count as moved, or the
            // early end of the levels would not be reached.
            if (amount == 0) continue;
            at(x, y) -= amount;
            int px = x, py = y, qx = x + nx[win], qy = y + ny[win], dir = win;
            // The material starts on the steepest neighbour and goes on downhill for up to
            // maxLength more steps; with 4 it comes to rest at most five steps from its source.
            for (int k = 0; k < maxLength; ++k) {
              const float c = at(qx, qy);
              int next = -1;
              float low = 0;
              for (int i = 0; i < 8; ++i) {
                const int ax = qx + nx[i], ay = qy + ny[i];
                // A step may neither repeat the last direction nor return to the pixel it came
                // from.
                if (i == dir || (ax == px && ay == py) || !inside(ax, ay)) continue;
                float d = at(ax, ay) - c;
                if (diag[i]) d /= s2;
                if (d < 0 && (next < 0 || d < low)) next = i, low = d;
              }
              // No lower pixel is left to go to, so the material stays here.
              if (next < 0) break;
              px = qx, py = qy, qx += nx[next], qy += ny[next], dir = next;
            }
            // All of it lands in one place, so the sum of the heights is kept apart from rounding.
            // Pixels visited later already see the new heights.
            at(qx, qy) += amount;
            ++moved;
          }
    // With the uniform mask the next level would visit the same unchanged heights, so it could not
    // move anything either.
    if (moved == 0) break;
  }
}

// ---- The measured work ------------------------------------------------------

void RunPerlin() {
  // The noise stays in the shared flat map; whoever needs the terrain has to fill it again.
  CMapWrap& m = Maps().flat;
  calc_HF_Perlin(&m, kFeatureScale, kOctaves, 0.5f, 0.0f, 100.0f, 3, false);
}

#ifdef VORN_HAVE_LIBNOISE
std::vector<float>& NoiseOut() {
  // Allocated on the first call and then reused, so only the first round's time includes the
  // allocation.
  static std::vector<float> out(size_t(kSide) * kSide);
  return out;
}
void RunLibnoise() {
  noise::module::Perlin perlin;
  // The lowest octave spans the whole map in one period, 1 / 4096 per pixel at a feature scale of
  // 1.
  perlin.SetFrequency(1.0 / (double(kSide) * kFeatureScale));
  // kOctaves is the index of the last octave, libnoise wants their number: 6.
  perlin.SetOctaveCount(kOctaves + 1);
  perlin.SetPersistence(0.5);
  perlin.SetSeed(3);
  float* out = NoiseOut().data();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) out[size_t(y) * kSide + x] = float(perlin.GetValue(x, y, 0.0));
  benchmark::DoNotOptimize(out);
}
#endif

// The limits here, and the passes and threshold in RunCurv, must match those given to the plain
// loops in PrintComparison, or the results differ.
void RunClamp(CMapWrap& m) { calc_HF_ClampMap(&m, -50.0f, 50.0f, false); }
void RunCurv(CMapWrap& m) { calc_HF_CurvFilter(&m, 1, 2, 0.5f, 0, nullptr, nullptr, nullptr); }

void BM_Perlin(benchmark::State& state) {
  for (auto _ : state) RunPerlin();
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
void BM_ClampFlat(benchmark::State& state) {
  // The map is not filled again between iterations; each one works on the heights the last one
  // left.
  for (auto _ : state) RunClamp(Maps().flat);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
void BM_ClampMosaic(benchmark::State& state) {
  for (auto _ : state) RunClamp(Maps().mosaic);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
void BM_CurvFilterFlat(benchmark::State& state) {
  for (auto _ : state) RunCurv(Maps().flat);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
void BM_CurvFilterMosaic(benchmark::State& state) {
  for (auto _ : state) RunCurv(Maps().mosaic);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
// Fixed iteration counts keep these slow rows short. They leave the worker pool at its size; the
// one-core figures come from the table.
BENCHMARK(BM_Perlin)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ClampFlat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClampMosaic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurvFilterFlat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurvFilterMosaic)->Unit(benchmark::kMillisecond)->Iterations(3);

// Best of three alternating rounds of each side.
void PrintComparison() {
  const double big = 1e30;
  // Perlin.
  double perlin = big, perlinAll = big, libnoise = big;
  for (int round = 0; round < 3; ++round) {
    {
      // The block ends this scope before the run on all cores below.
      CPoolSizeScope oneCore(1);
      perlin = std::min(perlin, bench::Seconds(RunPerlin));
    }
    perlinAll = std::min(perlinAll, bench::Seconds(RunPerlin));
#ifdef VORN_HAVE_LIBNOISE
    libnoise = std::min(libnoise, bench::Seconds(RunLibnoise));
#endif
  }
  std::printf("\nPerlin field %d x %d, %d octaves, one core (best of 3)\n", kSide, kSide, kOctaves + 1);
  std::printf("calc_HF_Perlin                 %8.0f ms   on %d cores %8.0f ms\n", perlin * 1e3, bench::AllCores(),
              perlinAll * 1e3);
#ifdef VORN_HAVE_LIBNOISE
  // Here the peer's time is divided by that of calc_HF_Perlin, so larger is better: 800 ms against
  // 200 ms prints 4.00x. The ratios further down are the other way round.
  std::printf("libnoise Perlin module         %8.0f ms   libnoise / calc_HF_Perlin: %.2fx per core (aim >= 2), %.2fx on %d cores\n",
              libnoise * 1e3, libnoise / perlin, libnoise / perlinAll, bench::AllCores());
#else
  std::printf("libnoise Perlin module: not built (libnoise not found)\n");
#endif

  // Clamp and curvature filter: the maps are filled again before each run.
  auto compare = [&](const char* what, const std::function<void(CMapWrap&)>& calc,
                     const std::function<void(std::vector<float>&)>& plain) {
    // [0]: one worker, [1]: all cores.
    double flat[2] = {big, big}, tiled[2] = {big, big}, array = big;
    bool same = true;
    for (int round = 0; round < 3; ++round) {
      // The plain loop turns v into the reference that both maps have to reproduce, with one
      // worker and with all.
      std::vector<float> v = Plain(kSide);
      array = std::min(array, bench::Seconds([&] { plain(v); }));
      for (int all = 0; all < 2; ++all) {
        CPoolSizeScope pool(all ? bench::AllCores() : 1);
        // The calculations work in place, so both maps get the terrain back before each run,
        // outside the timed calls.
        FillMap(Maps().flat);
        FillMap(Maps().mosaic);
        flat[all] = std::min(flat[all], bench::Seconds([&] { calc(Maps().flat); }));
        tiled[all] = std::min(tiled[all], bench::Seconds([&] { calc(Maps().mosaic); }));
        // Exact float equality, without a tolerance. One mismatch in any round keeps same false.
        same = same && Pixels(Maps().flat) == v && Pixels(Maps().mosaic) == v;
      }
    }
    std::printf("\n%s on %d x %d (best of 3; one core, then %d cores); results %s\n", what, kSide, kSide,
                bench::AllCores(), same ? "identical" : "DIFFER from the plain loop");
    std::printf("flat map            %8.1f ms   %.2fx the plain array (aim <= 2); on all cores %8.1f ms, %.2fx\n",
                flat[0] * 1e3, flat[0] / array, flat[1] * 1e3, flat[1] / array);
    std::printf("mosaic, %d tiles  %8.1f ms   %.2fx the plain array;           on all cores %8.1f ms, %.2fx\n", kTile,
                tiled[0] * 1e3, tiled[0] / array, tiled[1] * 1e3, tiled[1] / array);
    std::printf("plain float array   %8.1f ms\n", array * 1e3);
  };
  compare("calc_HF_ClampMap -50..50", RunClamp, [](std::vector<float>& v) { PlainClamp(v, -50.0f, 50.0f); });
  compare("calc_HF_CurvFilter (1 x 2 passes, threshold 0.5)", RunCurv,
          [](std::vector<float>& v) { PlainCurvFilter(v, kSide, 2, 0.5f); });

  // Thermal erosion.
  double thermal = big, thermalPlain = big;
  bool same = true;
  for (int round = 0; round < 3; ++round) {
    // A new map each round, as erosion changes its heights; set-up and filling are not timed.
    CMapWrap m;
    m.InitMap(kErosionSide, kErosionSide, MAPTYPE_HF, 1.0f, false);
    FillMap(m);
    std::vector<float> v = Plain(kErosionSide);
    thermal = std::min(thermal, bench::Seconds([&] { calc_HF_ErodeThermal(&m, 3, 4, 0.5f, 0.3f, false); }));
    thermalPlain = std::min(thermalPlain, bench::Seconds([&] { PlainThermal(v, kErosionSide, 3, 4, 0.5f, 0.3f); }));
    same = same && Pixels(m) == v;
  }
  std::printf("\nThermal erosion %d x %d, 3 levels (best of 3); results %s\n", kErosionSide, kErosionSide,
              same ? "identical" : "DIFFER from the plain pass");
  std::printf("calc_HF_ErodeThermal  %8.1f ms   %.2fx the plain pass (aim <= 2)\n", thermal * 1e3,
              thermal / thermalPlain);
  std::printf("plain float array     %8.1f ms\n", thermalPlain * 1e3);

  // Channel erosion.
  const int levels = 3;
  double channel = big;
  for (int round = 0; round < 3; ++round) {
    CMapWrap m;
    m.InitMap(kErosionSide, kErosionSide, MAPTYPE_HF, 1.0f, false);
    FillMap(m);
    // Seeded again in each round, so that the rounds do not go on from each other's random
    // sequence.
    SeedRand(5);
    channel =
        std::min(channel, bench::Seconds([&] { calc_HF_ErodeChannel(&m, levels, 2, 20, 0.2f, 0.0f, true, false); }));
  }
  std::printf("\nChannel erosion %d x %d, %d levels (cells of 32, 256 drops of up to 20 steps a cell)\n", kErosionSide,
              kErosionSide, levels);
  // Pixels times levels over the time: 1024 * 1024 * 3 in 0.1 s would print 31.5.
  std::printf("calc_HF_ErodeChannel  %8.1f ms   %.1f Mpixels per second per level\n", channel * 1e3,
              double(kErosionSide) * kErosionSide * levels / channel / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  // The maps' set-up stays out of the first timed iteration.
  return vorn::bench::RunWithComparison(
      argc, argv, +[] { Maps(); }, PrintComparison);
}
