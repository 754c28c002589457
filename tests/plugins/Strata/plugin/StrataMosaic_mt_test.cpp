// Parallel tile loads and saves of one mosaic through Strata.qev: threads
// on different tiles of a mosaic whose cache is smaller than any thread's
// share, so the tiles keep going out to Strata's files and back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

float Value(int x, int y, int round) { return float((x * 7 + y * 13 + round * 31) % 4001) - 500.0f; }

TEST(StrataMosaicMtTest, ParallelTileLoadsAndSavesKeepTheirPixels) {
  CLoaderHost host;
  CReportRecorder rec;
  host.Install("Strata", std::string(VORN_EXT_DIR) + "/Strata.qev");
  ASSERT_TRUE(host.Manager().LoadDLL("Strata"));
  const struct {
    int type;
    const char* list;
    const char* ext;
    float tolerance;  // HFZ: Precision / 2, however often a tile goes out and back
  } rows[] = {{MAPTYPE_HF, "Heightfield", "tif", 0.0f},
              {MAPTYPE_HF, "Heightfield", "bt", 0.0f},
              {MAPTYPE_HF, "Heightfield", "hfz", 0.005f},
              {MAPTYPE_BYTE, nullptr, "png", 0.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ext);
    CVar* format = GetFormatByExt(row.list, row.list ? 0 : row.type, row.ext);
    ASSERT_NE(format, nullptr);
    constexpr int kTile = 32, kTilesX = 8, kTilesY = 2, kThreads = 4, kRounds = 2;
    const std::string dir = host.Root() + "/mt_" + row.ext;
    std::filesystem::create_directories(dir);
    CMapWrap m;
    ASSERT_TRUE(m.InitMosaic(kTile * kTilesX, kTile * kTilesY, kTile, row.type, "Shared", (dir + "/Shared.mmf").c_str(),
                             format, 1.0f, false, false));
    ASSERT_TRUE(m.SetMosaicCacheSize(3));
    // Bytes keep their values modulo 256.
    const auto expected = [&](int x, int y, int round) {
      const float v = Value(x, y, round);
      return row.type == MAPTYPE_BYTE ? float(uint8_t(int(v + 500.0f))) : v;
    };
    std::atomic<int> failures{0};
    // Tile by tile, so that each round stores and reads every tile of the
    // thread's share once while the other threads do the same.
    const auto work = [&](int first) {
      const int share = kTilesX / kThreads;
      for (int round = 0; round < kRounds; ++round)
        for (int pass = 0; pass < 2; ++pass)
          for (int ty = 0; ty < kTilesY; ++ty)
            for (int tx = first; tx < first + share; ++tx)
              for (int y = ty * kTile; y < (ty + 1) * kTile; ++y)
                for (int x = tx * kTile; x < (tx + 1) * kTile; ++x) {
                  float v = expected(x, y, round);
                  uint8_t b = uint8_t(v);
                  void* px = row.type == MAPTYPE_BYTE ? static_cast<void*>(&b) : &v;
                  if (pass == 0) {
                    if (!m.SetPixel(x, y, px)) ++failures;
                    continue;
                  }
                  if (!m.GetPixel(x, y, px)) ++failures;
                  if (!(std::fabs((row.type == MAPTYPE_BYTE ? float(b) : v) - expected(x, y, round)) <= row.tolerance))
                    ++failures;
                }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t * (kTilesX / kThreads));
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(rec.HasError("Strata::")) << (rec.Errors().empty() ? "" : rec.Errors()[0]);
    ASSERT_TRUE(m.FreeMap(false));
  }
}

}  // namespace
}  // namespace vorn
