#pragma once
// Helpers of Strata's codec tests: a private folder per test, test rasters,
// raw file access and GDAL reads of what Strata wrote.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "StrataCodecs.h"

namespace strata {

// A heightfield of the given size whose altitudes run from lo to hi over
// a smooth pattern that reaches both ends.
std::vector<float> MakeHeights(int w, int h, float lo, float hi);
// Pseudo-random bytes (a fixed sequence per seed).
std::vector<uint8_t> MakeBytes(size_t n, uint32_t seed);
SRasterDesc Desc(int w, int h, int mapType, float scale = 10.0f, bool wrap = false);
// The rows of a w-wide raster in reverse order: a map's pixels as GDAL's
// rows (GDAL's row 0 is the northern one, the map's the southern one).
template <class T>
std::vector<T> RowsReversed(const std::vector<T>& px, int w) {
  std::vector<T> out;
  out.reserve(px.size());
  for (size_t end = px.size(); end >= size_t(w) && w > 0; end -= size_t(w))
    out.insert(out.end(), px.begin() + std::ptrdiff_t(end - size_t(w)), px.begin() + std::ptrdiff_t(end));
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Checks err == "<reason> '<path>'"; a '*' in the reason stands for any
// text (GDAL's own words).
void ExpectReason(const std::string& err, const std::string& reason, const std::string& path);

// Every file name in a folder.
std::vector<std::string> FolderEntries(const std::string& dir);

// What GDAL itself reads from a file: band 1 as doubles with the band's
// offset and scale applied.
struct SGdalRead {
  bool ok = false;
  int width = 0, height = 0, bands = 0;
  double scale = 1.0;  // the band's scale: one stored step
  std::vector<double> values;
};
SGdalRead GdalReadBand1(const std::string& path);

// A test with a folder of its own below the test program's private HOME.
class StrataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  const std::string& Dir() const { return m_dir; }

 private:
  std::string m_dir;
};

}  // namespace strata
