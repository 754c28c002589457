// Mosaic master files (.mmf) on any bytes, through a tile format of the
// target's own. A master file the reader takes must write, read back and
// write again to the same text (tile states aside: each load probes the
// first stored tile, whose file is mostly missing here).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "core/Var.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/formats/FormatDriver.h"
#include "support/FuzzSupport.h"

using namespace vorn;

namespace {

constexpr const char* kPlugin = "FuzzTiles";
constexpr int kMosaicTypes[] = {1, 2, 3, 4, 10, 20, 30, 40, 41, 50};
// A mosaic within the map limits may still need more memory or time than a
// fuzz run has: the reader's checks run on every input, the load only below
// these. Each input loads and writes the master twice, a state line a tile:
// a grid of 150 000 one-pixel tiles takes seconds under the sanitizers.
constexpr int64_t kTileBytesBudget = int64_t(256) << 20;
constexpr int64_t kTileCountBudget = 1 << 14;

struct SWorld {
  std::unique_ptr<CVornApp> app;
  std::string dir;
};

SWorld& World() {
  static SWorld w;
  return w;
}

// Tile files hold the tile's bytes as they are; a short file fills what it has.
bool LoadTile(QevHVar, QevHTile hTile, const char* fileName, QevHVar) {
  auto* tile = static_cast<MosaicTile*>(hTile);
  CSubMap* buffer = nullptr;
  if (!tile || !tile->mosaic || !tile->mosaic->GetTileHandleXY(tile->x, tile->y, &buffer)) return false;
  std::ifstream in(fileName, std::ios::binary);
  const size_t bytes = size_t(buffer->GetWidth()) * size_t(buffer->GetHeight()) * size_t(buffer->GetPixelSize());
  in.read(static_cast<char*>(buffer->GetDataPtr()), std::streamsize(bytes));
  return in.gcount() > 0;
}

bool SaveTile(QevHVar, QevHTile hTile, const char* fileName, QevHVar) {
  auto* tile = static_cast<MosaicTile*>(hTile);
  CSubMap* buffer = nullptr;
  if (!tile || !tile->mosaic || !tile->mosaic->GetTileHandleXY(tile->x, tile->y, &buffer)) return false;
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(buffer->GetDataPtr()),
            std::streamsize(size_t(buffer->GetWidth()) * size_t(buffer->GetHeight()) * size_t(buffer->GetPixelSize())));
  return bool(out);
}

std::string WithoutTileStates(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#TileState:", 0) != 0) out += line + "\n";
  return out;
}

// Writes the layer's master file under another name.
bool WriteMasterAs(CMapWrap& map, const std::string& path) {
  CMosaicMap* mosaic = nullptr;
  return map.GetMosaicMap(&mosaic) && mosaic &&
         mosaic->SaveMosaicMasterEx(path.c_str(), map.GetMapName().c_str(), map.GetFormat());
}

}  // namespace

void VornFuzzInit() {
  SWorld& w = World();
  w.app = MakeFuzzApp();
  w.dir = FuzzScratchDir() + "/mmf";
  std::filesystem::create_directories(w.dir);
  SFormatDriver driver;
  driver.LoadTileFile = &LoadTile;
  driver.SaveTileFile = &SaveTile;
  RegisterFormatDriver(kPlugin, driver);
  for (int type : kMosaicTypes) {
    std::string typeName;
    if (!GetMapTypeName(type, typeName)) continue;
    CVar* var = nullptr;
    const std::string path = "Formats.Generic maps." + typeName + "." + MakeFormatKey("tfm", nullptr);
    CSettingsTree::CLock lock(w.app->Settings());
    if (!w.app->AppVarList.GetOrCreateEx(VarID_FileConfig, path, &var)) continue;
    CFileConfig* fc = var->As<CFileConfig>();
    fc->FileExt = "tfm";
    fc->FullName = "Fuzz tiles";
    fc->Flags = FFF_ALL;
    fc->IsPluginFormat = true;
    fc->PluginName = kPlugin;
  }
  // One tile file for the stem every input is read under.
  std::ofstream tile(w.dir + "/input_x0y0.tfm", std::ios::binary);
  for (int i = 0; i < 64; ++i) tile.put(char(i * 7));
}

// Master files written by the program's own writer, one per mosaic type,
// with names with and without blanks, states, seams and unified scales.
void VornFuzzSeeds(FuzzSeeds& seeds) {
  VornFuzzInit();
  SWorld& w = World();
  int n = 0;
  for (int type : kMosaicTypes) {
    CMapWrap map;
    const std::string name = n % 2 ? "Big map" : "HF";
    const std::string master = w.dir + "/seed" + std::to_string(n);
    CVar* format = GetFormatByExt(nullptr, type, "tfm");
    if (!format || !map.InitMosaic(40 + n, 30, 16, type, name.c_str(), master.c_str(), format, 2.5f, n % 3 == 0, false))
      continue;
    std::vector<uint8_t> px(size_t(map.GetPixelSize()), uint8_t(n + 1));
    map.SetPixel(20, 3, px.data());
    map.SetMapFlag(MAPFLAG_SeamFixFlag, n % 4 == 1);
    CMosaicMap* mosaic = nullptr;
    if (map.GetMosaicMap(&mosaic) && mosaic) {
      mosaic->SaveTile(1);
      if (n % 2 == 0) mosaic->SetGlobalMinMax(-12.5f, 880.25f);
      mosaic->SaveMosaicMaster();
    }
    seeds.emplace_back("seed" + std::to_string(n) + ".mmf", FuzzReadFile(master + ".mmf"));
    map.DiscardMosaicTiles();
    ++n;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SWorld& w = World();
  const std::string input = w.dir + "/input.mmf";
  FuzzWriteFile(input, std::string(reinterpret_cast<const char*>(data), size));
  SMosaicMasterInfo info;
  if (!ReadMosaicMasterFile(input.c_str(), info)) return 0;
  const int64_t tileBytes = int64_t(info.tileSize) * info.tileSize * PixelMemSizeOf(info.mapType);
  const int64_t tiles = (int64_t(info.width) + info.tileSize - 1) / info.tileSize *
                        ((int64_t(info.height) + info.tileSize - 1) / info.tileSize);
  if (tileBytes > kTileBytesBudget || tiles > kTileCountBudget) return 0;
  CMapWrap map;
  if (!map.LoadMosaic(input.c_str())) return 0;
  VORN_FUZZ_CHECK(map.GetWidth() == info.width && map.GetHeight() == info.height);
  // The first and the last pixel: a tile each.
  std::vector<uint8_t> px(size_t(map.GetPixelSize()));
  VORN_FUZZ_CHECK(map.GetPixel(0, 0, px.data()));
  VORN_FUZZ_CHECK(map.GetPixel(map.GetWidth() - 1, map.GetHeight() - 1, px.data()));
  const std::string first = w.dir + "/first.mmf", second = w.dir + "/second.mmf";
  VORN_FUZZ_CHECK(WriteMasterAs(map, first));
  CMapWrap again;
  VORN_FUZZ_CHECK(again.LoadMosaic(first.c_str()));
  VORN_FUZZ_CHECK(WriteMasterAs(again, second));
  VORN_FUZZ_CHECK(WithoutTileStates(FuzzReadFile(first)) == WithoutTileStates(FuzzReadFile(second)));
  // Nothing is written back: the next input starts from the same files.
  map.DiscardMosaicTiles();
  again.DiscardMosaicTiles();
  return 0;
}
