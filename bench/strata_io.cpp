// Saving and loading a 4096² heightfield through Strata's codecs beside
// GDAL's own writer (GDALTranslate of the same in-memory dataset) and
// reader, measured in the same iteration. Counters: MB/s per core of each
// (pixel megabytes over process CPU seconds), and "vs_gdal", Strata's wall
// time over GDAL's. Aims: TIF within 1.2x GDAL's time, HFZ at least GDAL's
// rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "GdalCodecs.h"
#include "StrataCodecs.h"

namespace {

// Times a save or load step of Strata and of GDAL in turn over one set of generated heights. The
// fixture is built once and holds the heights twice: as a float vector for Strata and as a GDAL
// in-memory dataset. BM_Save and BM_Load wrap each side's step in a lambda and pass both to
// RunPair, which adds up wall and CPU seconds for each side and hands the sums to Report. BM_Load
// writes its own files first, so it does not depend on BM_Save having run.
constexpr int kSide = 4096;
// Size of the raw float pixels, 4096 * 4096 * 4 / 1e6 = 67.1 MB. The rates count these and not the
// compressed bytes in the file.
constexpr double kMegabytes = double(kSide) * kSide * 4 / 1e6;

// Both in seconds. It serves as a point in time, a difference and a running sum.
struct SClock {
  double wall, cpu;
};
// The CPU clock covers all threads of the process, so a codec that spreads its work over threads
// is charged for each of them.
SClock Now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
          double(ts.tv_sec) + ts.tv_nsec * 1e-9};
}
SClock Since(const SClock& t0) {
  const SClock t = Now();
  return {t.wall - t0.wall, t.cpu - t0.cpu};
}

struct SFixture {
  std::string dir;
  std::vector<float> heights;
  GDALDatasetH mem = nullptr;
  SFixture() {
    // The process id keeps two runs at the same time out of each other's files.
    dir = (std::filesystem::temp_directory_path() / ("strata-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    heights.resize(size_t(kSide) * kSide);
    // Long waves between -500 and 2000 with a ripple of up to 3 either way on top.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        heights[size_t(y) * kSide + x] =
            float(750.0 + 1250.0 * std::sin(x * 0.0021) * std::cos(y * 0.0017) + 3.0 * std::sin(x * 0.3 + y * 0.2));
    // Must come before the driver lookup below, which finds only registered drivers.
    strata::InitGdal();
    mem = GDALCreate(GDALGetDriverByName("MEM"), "", kSide, kSide, 1, GDT_Float32, nullptr);
    // Pixels 10 wide, rows running downwards; the 10 agrees with horizScale in Desc.
    double gt[6] = {0, 10, 0, 0, 0, -10};
    GDALSetGeoTransform(mem, gt);
    if (GDALRasterIO(GDALGetRasterBand(mem, 1), GF_Write, 0, 0, kSide, kSide, heights.data(), kSide, kSide, GDT_Float32,
                     0, 0) != CE_None)
      std::abort();
  }
  // Runs at program exit, as the fixture is a static; the saved files go with the directory.
  ~SFixture() {
    GDALClose(mem);
    std::filesystem::remove_all(dir);
  }
};
// Built on the first call. Both benchmarks call it for their paths before RunPair starts a clock,
// so the set-up is not in the timings.
SFixture& Fx() {
  static SFixture fx;
  return fx;
}

bool GdalSave(const std::string& path, const char* format, const char* option) {
  const char* argv[] = {"-of", format, "-co", option, nullptr};
  GDALTranslateOptions* o = GDALTranslateOptionsNew(const_cast<char**>(argv), nullptr);
  int usageError = 0;
  GDALDatasetH out = GDALTranslate(path.c_str(), Fx().mem, o, &usageError);
  GDALTranslateOptionsFree(o);
  if (!out) return false;
  // Closing flushes what GDAL still holds to the file, so the whole write falls inside the timed
  // step.
  GDALClose(out);
  return true;
}

// Into a new buffer, as a load into a new map: both loads pay for fresh pages.
bool GdalLoad(const std::string& path) {
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) return false;
  std::vector<float> px(size_t(kSide) * kSide);
  const bool ok = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, kSide, kSide, px.data(), kSide, kSide,
                               GDT_Float32, 0, 0) == CE_None;
  GDALClose(ds);
  return ok;
}

// Describes the fixture's heights to Strata's writer: 4 bytes per pixel is one float, and BM_Load
// asks for the same map type, 20.
strata::SRasterDesc Desc() {
  strata::SRasterDesc d;
  d.width = d.height = kSide;
  d.mapType = 20;
  d.pixelSize = 4;
  d.horizScale = 10.0f;
  return d;
}

// One file type as both sides know it: the extension names the files and is passed to Strata's
// codecs, the other two are GDAL's driver name and creation option.
struct SPeer {
  const char* ext;
  const char* gdalFormat;
  const char* gdalOption;
};
const SPeer kTif{"tif", "GTiff", "COMPRESS=DEFLATE"};
const SPeer kHfz{"hfz", "HF2", "COMPRESS=YES"};

// Both sides ran once per iteration, so one n serves both. With 6 iterations and 4 CPU seconds the
// rate is 67.1 * 6 / 4 = 100.7 MB/s. A vs_gdal below 1 means Strata took less time.
void Report(benchmark::State& state, const SClock& strata, const SClock& gdal) {
  const double n = double(state.iterations());
  state.counters["strata_MB/s/core"] = kMegabytes * n / strata.cpu;
  state.counters["gdal_MB/s/core"] = kMegabytes * n / gdal.cpu;
  state.counters["vs_gdal"] = strata.wall / gdal.wall;
}

// Runs Strata's and GDAL's step once per iteration, taking turns at going
// first, and reports both; a failing step ends the benchmark with its
// message.
template <class TStrata, class TGdal>
void RunPair(benchmark::State& state, TStrata strataStep, TGdal gdalStep) {
  SClock s{0, 0}, g{0, 0};
  bool strataFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      // With strataFirst true, turn 0 is Strata and turn 1 GDAL; with false the order is reversed.
      const bool strataNow = (turn == 0) == strataFirst;
      std::string err;
      const SClock t = Now();
      if (strataNow ? !strataStep(err) : !gdalStep()) {
        state.SkipWithError(strataNow ? err.c_str() : "GDAL failed");
        // Leaves before Report, so no rates come from incomplete sums.
        return;
      }
      const SClock d = Since(t);
      SClock& sum = strataNow ? s : g;
      sum = {sum.wall + d.wall, sum.cpu + d.cpu};
    }
    strataFirst = !strataFirst;
  }
  Report(state, s, g);
}

bool StrataSave(const std::string& path, const SPeer* peer, std::string& err) {
  return strata::SaveRaster(path.c_str(), peer->ext, Desc(), Fx().heights.data(), strata::SCodecOptions{}, err);
}

void BM_Save(benchmark::State& state, const SPeer* peer) {
  const std::string ours = Fx().dir + "/strata." + peer->ext, theirs = Fx().dir + "/gdal." + peer->ext;
  RunPair(
      state, [&](std::string& err) { return StrataSave(ours, peer, err); },
      [&] { return GdalSave(theirs, peer->gdalFormat, peer->gdalOption); });
  // The sizes are those of the last iteration's files. The check comes first because file_size
  // throws on a missing file.
  if (std::filesystem::exists(ours) && std::filesystem::exists(theirs)) {
    state.counters["strata_file_MB"] = double(std::filesystem::file_size(ours)) / 1e6;
    state.counters["gdal_file_MB"] = double(std::filesystem::file_size(theirs)) / 1e6;
  }
}

void BM_Load(benchmark::State& state, const SPeer* peer) {
  const std::string ours = Fx().dir + "/strata." + peer->ext, theirs = Fx().dir + "/gdal." + peer->ext;
  std::string err;
  // Written outside the timed loop. Each side then loads the file it wrote itself.
  if (!StrataSave(ours, peer, err) || !GdalSave(theirs, peer->gdalFormat, peer->gdalOption)) {
    state.SkipWithError("cannot write the files to load");
    return;
  }
  RunPair(
      state,
      [&](std::string& e) {
        // New on each call, to match the fresh buffer in GdalLoad.
        strata::SRasterDesc desc;
        std::vector<uint8_t> px;
        return strata::LoadRaster(ours.c_str(), peer->ext, 20, strata::SCodecOptions{}, desc, px, e);
      },
      [&] { return GdalLoad(theirs); });
}

// The count is fixed and even, so each side goes first in three of the six iterations.
BENCHMARK_CAPTURE(BM_Save, tif, &kTif)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_Load, tif, &kTif)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_Save, hfz, &kHfz)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_Load, hfz, &kHfz)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
