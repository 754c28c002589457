/*
 * Builds repeatable test rasters, moves raw bytes to and from disk, and gives each test a folder
 * that lives from SetUp to TearDown. GdalReadBand1 reads a saved file through GDAL alone, so a
 * test can judge a codec's output without that codec's own loader. The rasters depend only on
 * their arguments, so a failure repeats.
 */
#include "StrataTestUtil.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gdal.h>

#include "GdalCodecs.h"

namespace strata {

std::vector<float> MakeHeights(int w, int h, float lo, float hi) {
  std::vector<float> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A slope from corner to corner with ripples; ends exactly at lo and hi.
      const double t = (double(x) + double(y)) / double(w + h - 2);
      // The last sine fades the ripple out at both corners, where t is 0 and 1, so lo and hi are
      // still reached.
      const double ripple = 0.05 * std::sin(x * 0.37) * std::sin(y * 0.23) * std::sin(t * M_PI);
      px[size_t(y) * w + x] = float(lo + (hi - lo) * std::clamp(t + ripple, 0.0, 1.0));
    }
  return px;
}

std::vector<uint8_t> MakeBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  uint32_t x = seed;
  for (auto& v : b) {
    // Unsigned arithmetic wraps modulo 2^32. Seed 1 gives x = 2745024, and its bits 16 to 23 make
    // the first byte 41.
    x = x * 214013u + 2531011u;
    v = uint8_t(x >> 16);
  }
  return b;
}

SRasterDesc Desc(int w, int h, int mapType, float scale, bool wrap) {
  SRasterDesc d;
  d.width = w;
  d.height = h;
  d.mapType = mapType;
  d.pixelSize = PixelSizeOf(mapType);
  d.horizScale = scale;
  d.wrap = wrap;
  return d;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ExpectReason(const std::string& err, const std::string& reason, const std::string& path) {
  const std::string want = reason + " '" + path + "'";
  // Only the first star is a wildcard: the text before it must start err, and the text after it,
  // quoted path included, must end err.
  const size_t star = want.find('*');
  if (star == std::string::npos) {
    EXPECT_EQ(err, want);
    return;
  }
  EXPECT_EQ(err.substr(0, star), want.substr(0, star)) << err;
  EXPECT_TRUE(err.ends_with(want.substr(star + 1))) << err;
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

SGdalRead GdalReadBand1(const std::string& path) {
  InitGdal();
  SGdalRead r;
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  // A failed open returns with ok false and no values.
  if (!ds) return r;
  r.width = GDALGetRasterXSize(ds);
  r.height = GDALGetRasterYSize(ds);
  r.bands = GDALGetRasterCount(ds);
  GDALRasterBandH b = GDALGetRasterBand(ds, 1);
  int hasOffset = 0, hasScale = 0;
  const double offset = GDALGetRasterOffset(b, &hasOffset), scale = GDALGetRasterScale(b, &hasScale);
  if (hasScale) r.scale = scale;
  r.values.resize(size_t(r.width) * r.height);
  r.ok = GDALRasterIO(b, GF_Read, 0, 0, r.width, r.height, r.values.data(), r.width, r.height, GDT_Float64, 0, 0) ==
         CE_None;
  // RasterIO delivers stored numbers unscaled: a stored 100 with scale 0.5 and offset 10 becomes
  // 60.
  for (double& v : r.values) v = v * (hasScale ? scale : 1.0) + (hasOffset ? offset : 0.0);
  GDALClose(ds);
  return r;
}

void StrataTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have slashes in their names, which would otherwise nest folders:
  // Formats/RoundTripTest becomes Formats_RoundTripTest.
  for (char& c : name)
    if (c == '/') c = '_';
  m_dir = std::string(std::getenv("HOME")) + "/strata/" + name;
  std::filesystem::create_directories(m_dir);
}

void StrataTest::TearDown() {
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

}  // namespace strata
