// Tiles of one mosaic saved and loaded on several threads at once, in
// Strata's own formats and through GDAL, with failing loads among them:
// every thread gets its own pixels back and its own messages.
#include <atomic>
#include <cmath>
#include <cstring>
#include <latch>
#include <thread>

#include "StrataTestUtil.h"

namespace strata {
namespace {

constexpr int kTile = 256;
constexpr int kThreads = 4;
constexpr int kTilesPerThread = 3;

struct STileFormat {
  const char* ext;
  int mapType;
  double tolerance;  // altitudes; records are compared exactly
};
const STileFormat kFormats[] = {
    {"tif", 20, 0.0}, {"hfz", 20, 0.005}, {"ter", 20, 4000.0 / 65535.0 * 1.05 + 1e-4},
    {"smf", 10, 0.0}, {"wmf", 50, 0.0},   {"png", 3, 0.0},
};

// One tile's save, load and check; false with a note on any difference.
bool TileRoundTrip(const std::string& dir, int tx, int ty, const STileFormat& f, std::string& note) {
  SRasterDesc desc = Desc(kTile, kTile, f.mapType, 5.0f);
  desc.hasRange = true;  // the mosaic's global range
  desc.minAlt = -1000.0f;
  desc.maxAlt = 3000.0f;
  std::vector<uint8_t> px;
  if (f.mapType == 20) {
    const std::vector<float> h = MakeHeights(kTile, kTile, float(-500 + 10 * tx), float(2000 - 10 * ty));
    px.assign(reinterpret_cast<const uint8_t*>(h.data()), reinterpret_cast<const uint8_t*>(h.data() + h.size()));
  } else {
    px = MakeBytes(size_t(kTile) * kTile * desc.pixelSize, uint32_t(tx * 100 + ty));
  }
  const std::string path = dir + "/hf_x" + std::to_string(tx) + "y" + std::to_string(ty) + "." + f.ext;
  std::string err;
  if (!SaveRaster(path.c_str(), nullptr, desc, px.data(), SCodecOptions{}, err)) return (note = err), false;
  SRasterDesc got;
  std::vector<uint8_t> back;
  if (!LoadRaster(path.c_str(), nullptr, f.mapType, SCodecOptions{}, got, back, err)) return (note = err), false;
  if (back.size() != px.size()) return (note = "size " + path), false;
  if (f.mapType != 20) return back == px || ((note = "pixels " + path), false);
  const float* a = reinterpret_cast<const float*>(px.data());
  const float* b = reinterpret_cast<const float*>(back.data());
  for (size_t i = 0; i < size_t(kTile) * kTile; ++i)
    if (std::fabs(double(a[i]) - b[i]) > f.tolerance) return (note = "altitude " + path), false;
  return true;
}

TEST_F(StrataTest, ParallelTileLoadsAndSavesKeepTheirPixelsAndMessages) {
  WriteBytes(Path("broken.tif"), std::vector<uint8_t>(64, 'x'));
  std::latch start(kThreads + 1);
  std::atomic<int> failures{0};
  std::vector<std::string> notes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kTilesPerThread; ++i)
        for (const STileFormat& f : kFormats)
          if (!TileRoundTrip(Dir(), t, i, f, notes[t])) {
            ++failures;
            return;
          }
    });
  // Failing loads meanwhile, on this thread: GDAL's message is this call's.
  start.arrive_and_wait();
  int wrongMessages = 0;
  for (int i = 0; i < 20; ++i) {
    SRasterDesc got;
    std::vector<uint8_t> px;
    std::string err;
    const std::string path = Path("broken.tif");
    if (LoadRaster(path.c_str(), nullptr, 20, SCodecOptions{}, got, px, err) ||
        err.rfind("cannot open file (GDAL: ", 0) != 0 || err.find("broken.tif") == err.rfind("broken.tif"))
      ++wrongMessages;
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0) << notes[0] << notes[1] << notes[2] << notes[3];
  EXPECT_EQ(wrongMessages, 0);
}

}  // namespace
}  // namespace strata
