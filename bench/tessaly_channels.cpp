// Tessaly's SplitColours then MergeColours of an RGBA map, flat and as a
// mosaic of 512² tiles (every tile cached), against the same split and
// merge written here as a loop over the host's layer (CMapWrap::GetPixel /
// SetPixel), measured in alternating rounds of this run. Aim: within 2x of
// the loop. Sides 512 and 4096; VORN_BENCH_QUICK=1 runs 512 only (CI).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "core/VarList.h"
#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/formats/FormatDriver.h"
#include "plugins/Tessaly/Tessaly.h"
#include "plugins/api/ExtAPI.h"

namespace {

using namespace vorn;

// Runs one split and merge in two ways over the same set of maps, once through Tessaly's exported
// functions and once pixel by pixel. A single SWorld sets up the host and binds Tessaly's API
// table to it, and each SMaps then creates and fills the maps for one side and kind. CallTessaly
// packs pointers to those maps into an argument list as a host call would. The work is timed twice
// over, by the rows that AddRows registers and by the table of PrintComparison, each with maps of
// its own.
constexpr int kTile = 512;
constexpr int kRounds = 3;

// Tiles stay cached; a tile file is neither read nor written.
bool NoTileFile(QevHVar, QevHTile, const char*, QevHVar) { return true; }

SFormatDriver NoTileFiles() {
  SFormatDriver none;
  none.LoadTileFile = &NoTileFile;
  none.SaveTileFile = &NoTileFile;
  return none;
}

struct SWorld : vorn::bench::SBenchWorld {
  CVar id;
  // Indexed by map type, with only the byte and RGBA entries filled. A type added to the loop
  // below must be less than 5.
  CVar* format[5] = {};

  SWorld() : SBenchWorld("tessaly_bench", NoTileFiles(), false) {
    // Comes before id is created, since id is a variable of this type.
    RegisterExtDllVarType();
    for (int type : {MAPTYPE_BYTE, MAPTYPE_RGBA}) {
      std::string typeName;
      GetMapTypeName(type, typeName);
      format[type] = AddTileFormat(typeName, "none");
    }
    // Tessaly's code bound in-process, as the loader binds the plug-in.
    id.Create(VarID_ExtDLL, "Tessaly");
    static_cast<CExtDLL*>(id.GetDataPtr())->SetPluginName("Tessaly");
    // Tessaly's API entries are looked up by name through this function, which gives null for a
    // null handle. The handle is the address of id, a member and not a local, so it stays valid as
    // long as the world does.
    g_ExtAPI.InitAPI([](QevHVar hID, const char* name) { return hID ? HostApiFind(name) : nullptr; }, &id);
  }
};

// Built on first use. The SMaps constructor calls it, so the API is bound before a Tessaly
// function can be run on the maps.
SWorld& World() {
  static SWorld world;
  return world;
}

// The maps of one side and kind: the source, its four channels, the merge.
struct SMaps {
  CVar source, parts[4], merged;
  // Stays false unless every map was set up; callers check it before they use the maps.
  bool ok = false;

  SMaps(int side, bool mosaic) {
    SWorld& w = World();
    source.Create(VarID_map, "Source");
    merged.Create(VarID_map, "Merged");
    // Used by mosaics only. Side 512 gives a folder ending in "/512m", so mosaics of different
    // sides keep separate paths.
    const std::string dir = w.root + "/" + std::to_string(side) + (mosaic ? "m" : "f");
    auto init = [&](CVar& var, int type, const char* name) {
      CMapWrap* map = var.As<CMapWrap>();
      if (!mosaic) return map->InitMap(side, side, type, 1.0f, false);
      // Tiles per side rounded up, then squared: 4096 gives 8 * 8 = 64 and 512 gives 1.
      const int tiles = ((side + kTile - 1) / kTile) * ((side + kTile - 1) / kTile);
      return map->InitMosaic(side, side, kTile, type, name, (dir + "/" + name).c_str(), w.format[type], 1.0f, false,
                             false) &&
             map->SetMosaicCacheSize(std::max(tiles, 2));
    };
    ok = init(source, MAPTYPE_RGBA, "Source") && init(merged, MAPTYPE_RGBA, "Merged");
    for (int k = 0; k < 4; ++k) {
      parts[k].Create(VarID_map, ("Part" + std::to_string(k)).c_str());
      // After a failure the remaining parts are still created as variables but no longer
      // initialised.
      ok = ok && init(parts[k], MAPTYPE_BYTE, ("Part" + std::to_string(k)).c_str());
    }
    CMapWrap* src = source.As<CMapWrap>();
    // Testing ok in the loop condition skips the fill when a map could not be set up.
    for (int y = 0; ok && y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Each channel gets its own pattern, cut to 8 bits: x = 300, y = 5 gives 44, 5, 41 and 49.
        const uint8_t px[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(x + y)};
        src->SetPixel(x, y, px);
      }
  }
};

// The order of maps is the order of the arguments: the RGBA map comes first, then the four
// channels, for the split and the merge alike. Flags follows the maps. An outputType of 0 leaves
// the last argument out.
bool CallTessaly(bool (*fn)(QevHVar, QevHVar), std::initializer_list<CVar*> maps, int32_t outputType) {
  CVar args, rval;
  args.Create(VarID_varlist, "args");
  rval.Create(VarID_bool, "rval");
  CVarList* list = args.As<CVarList>();
  for (CVar* map : maps) {
    CVar* item = nullptr;
    list->Create(VarID_hvar, nullptr, &item);
    // SetValue2 takes the address of the value, and the value here is the CVar pointer itself,
    // hence the address of map.
    item->SetValue2(VarID_hvar, &map);
  }
  CVar* item = nullptr;
  const uint32_t flags = 0;
  list->Create(VarID_uint, "Flags", &item);
  item->SetValue2(VarID_uint, &flags);
  if (outputType) {
    list->Create(VarID_mapid, "OutputMapType", &item);
    item->SetValue2(VarID_mapid, &outputType);
  }
  bool result = false;
  // Succeeds only if the function returns true, its result can be read as a bool and that bool is
  // true.
  return fn(&rval, &args) && rval.Get(result) && result;
}

bool TessalySplitMerge(SMaps& m) {
  // The merge reads the channels that the split has just written, so it is not run when the split
  // fails.
  return CallTessaly(&ExtSplitColours, {&m.source, &m.parts[0], &m.parts[1], &m.parts[2], &m.parts[3]}, 0) &&
         CallTessaly(&ExtMergeColours, {&m.merged, &m.parts[0], &m.parts[1], &m.parts[2], &m.parts[3]}, MAPTYPE_RGBA);
}

// The same work as a loop over the host's layer.
bool LayerSplitMerge(SMaps& m) {
  CMapWrap* src = m.source.As<CMapWrap>();
  CMapWrap* out = m.merged.As<CMapWrap>();
  CMapWrap* parts[4];
  for (int k = 0; k < 4; ++k) parts[k] = m.parts[k].As<CMapWrap>();
  const int side = src->GetWidth();
  // Gathered with &= and not tested in the loops, so a failed pixel does not cut the work short.
  bool ok = true;
  uint8_t px[4];
  // Split pass: byte k of the RGBA pixel goes to part k. It is kept apart from the merge pass
  // below, so that the channels are written and read back in full, as in the two Tessaly calls.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      ok &= src->GetPixel(x, y, px);
      for (int k = 0; k < 4; ++k) ok &= parts[k]->SetPixel(x, y, &px[k]);
    }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      for (int k = 0; k < 4; ++k) ok &= parts[k]->GetPixel(x, y, &px[k]);
      ok &= out->SetPixel(x, y, px);
    }
  // Makes the compiler treat the written pixels as used, so the stores are not optimised away.
  benchmark::ClobberMemory();
  return ok;
}

std::vector<int> Sides() {
  const char* quick = std::getenv("VORN_BENCH_QUICK");
  // Unset, empty and "0" all mean the full run; other values give 512 only.
  if (quick && *quick && std::strcmp(quick, "0") != 0) return {512};
  return {512, 4096};
}

void PrintComparison() {
  using vorn::bench::Median;
  using vorn::bench::Seconds;
  std::printf("SplitColours then MergeColours of an RGBA map (median of %d alternating rounds)\n", kRounds);
  for (int side : Sides())
    for (bool mosaic : {false, true}) {
      // Set up outside the timed calls and freed at the end of each pass, so the maps of only one
      // case are held at a time.
      SMaps maps(side, mosaic);
      if (!maps.ok) {
        std::printf("%d², %s: cannot set up the maps\n", side, mosaic ? "mosaic" : "flat");
        continue;
      }
      std::vector<double> tessaly, layer;
      bool ok = true;
      for (int round = 0; round < kRounds; ++round) {
        // Both ways run on the same maps in every round, so a change in the machine's load tends
        // to touch both.
        tessaly.push_back(Seconds([&] { ok &= TessalySplitMerge(maps); }));
        layer.push_back(Seconds([&] { ok &= LayerSplitMerge(maps); }));
      }
      const double t = Median(tessaly), l = Median(layer);
      // A failure in any round marks the row, but its times are still printed. 30 ms against 20 ms
      // shows as 1.50x.
      std::printf("%4d², %-28s Tessaly %8.1f ms   layer loop %8.1f ms   %.2fx the loop (aim: <= 2x)%s\n", side,
                  mosaic ? "mosaic of 512² tiles" : "flat", t * 1e3, l * 1e3, t / l, ok ? "" : "  FAILED");
    }
  std::printf("\n");
}

// Registers eight rows for two sides, or four when only 512 is run, with names such as
// "BM_TessalySplitMerge/mosaic/512".
void AddRows() {
  for (int side : Sides())
    for (bool mosaic : {false, true})
      for (bool viaTessaly : {true, false}) {
        const std::string name = std::string(viaTessaly ? "BM_TessalySplitMerge/" : "BM_LayerLoopSplitMerge/") +
                                 (mosaic ? "mosaic/" : "flat/") + std::to_string(side);
        // The captures are by value because the lambda runs after these loops have ended. The
        // iteration count is fixed, at 2 for side 4096 and 10 for 512.
        benchmark::RegisterBenchmark(name.c_str(),
                                     [side, mosaic, viaTessaly](benchmark::State& state) {
                                       // Made before the timed loop, so creating and filling the
                                       // maps is not counted.
                                       SMaps maps(side, mosaic);
                                       if (!maps.ok) return state.SkipWithError("cannot set up the maps");
                                       for (auto _ : state)
                                         if (!(viaTessaly ? TessalySplitMerge(maps) : LayerSplitMerge(maps)))
                                           return state.SkipWithError("split or merge failed");
                                       // An item is one pixel of the map, put through both split
                                       // and merge.
                                       state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(side > 1024 ? 2 : 10);
      }
}

}  // namespace

int main(int argc, char** argv) {
  // The rows must be registered before the benchmarks are run.
  AddRows();
  return vorn::bench::RunWithComparison(argc, argv, PrintComparison, nullptr);
}
