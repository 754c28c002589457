// Every saving format of the table, saved and loaded again: exact where the
// format is lossless, within Precision/2 in the HF2 family, within one
// 16-bit step of the range in TER.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "StrataTestUtil.h"

namespace strata {
namespace {

enum class ECompare { Exact, HalfPrecision, OneStep };

struct SRoundTrip {
  const char* ext;
  int mapType;
  ECompare compare;
};

std::string Name(const ::testing::TestParamInfo<SRoundTrip>& info) {
  std::string n = std::string(info.param.ext) + "_" + std::to_string(info.param.mapType);
  for (char& c : n)
    if (c == '.') c = '_';
  return n;
}

class RoundTripTest : public StrataTest, public ::testing::WithParamInterface<SRoundTrip> {};

TEST_P(RoundTripTest, SavedFileLoadsBackAsSaved) {
  const SRoundTrip& c = GetParam();
  const bool hf = c.mapType == 20;
  // The heightfield of the issue; small odd sizes for the records.
  const int w = hf ? 1025 : 301, h = hf ? 1025 : 203;
  SRasterDesc desc = Desc(w, h, c.mapType, 12.5f, true);
  std::vector<uint8_t> pixels;
  if (hf) {
    const std::vector<float> heights = MakeHeights(w, h, -500.0f, 2000.0f);
    pixels.resize(heights.size() * 4);
    std::memcpy(pixels.data(), heights.data(), pixels.size());
  } else {
    pixels = MakeBytes(size_t(w) * h * desc.pixelSize, uint32_t(c.mapType));
  }
  const std::string path = Path(std::string("map.") + c.ext);
  SCodecOptions opt;
  std::string err;
  ASSERT_TRUE(SaveRaster(path.c_str(), nullptr, desc, pixels.data(), opt, err)) << err;

  SRasterDesc got;
  std::vector<uint8_t> back;
  ASSERT_TRUE(LoadRaster(path.c_str(), nullptr, c.mapType, opt, got, back, err)) << err;
  EXPECT_EQ(got.width, w);
  EXPECT_EQ(got.height, h);
  EXPECT_EQ(got.mapType, c.mapType);
  EXPECT_EQ(got.pixelSize, desc.pixelSize);
  const SCodec* codec = FindCodec(c.mapType, c.ext);
  ASSERT_NE(codec, nullptr);
  if (codec->keepsScale) {
    EXPECT_EQ(got.horizScale, 12.5f);
  }
  if (codec->keepsWrap) {
    EXPECT_TRUE(got.wrap);
  }
  ASSERT_EQ(back.size(), pixels.size());

  if (c.compare == ECompare::Exact) {
    EXPECT_TRUE(back == pixels) << "pixels differ";
    return;
  }
  const float* want = reinterpret_cast<const float*>(pixels.data());
  const float* have = reinterpret_cast<const float*>(back.data());
  // TER: one stored step, as GDAL reports it (a little over span / 65535),
  // plus the float rounding of the result.
  const double tol = c.compare == ECompare::HalfPrecision ? opt.precision / 2.0 : GdalReadBand1(path).scale + 1e-4;
  if (c.compare == ECompare::OneStep) {
    EXPECT_LE(tol, 1.05 * 2500.0 / 65535.0 + 1e-4);
  }
  double worst = 0.0;
  for (size_t i = 0; i < size_t(w) * h; ++i) worst = std::max(worst, std::fabs(double(have[i]) - want[i]));
  EXPECT_LE(worst, tol);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTripTest,
    ::testing::Values(SRoundTrip{"tif", 20, ECompare::Exact}, SRoundTrip{"bt", 20, ECompare::Exact},
                      SRoundTrip{"hf2", 20, ECompare::HalfPrecision}, SRoundTrip{"hfz", 20, ECompare::HalfPrecision},
                      SRoundTrip{"hf2.gz", 20, ECompare::HalfPrecision}, SRoundTrip{"ter", 20, ECompare::OneStep},
                      SRoundTrip{"smf", 10, ECompare::Exact}, SRoundTrip{"smf", 30, ECompare::Exact},
                      SRoundTrip{"smf", 40, ECompare::Exact}, SRoundTrip{"smf", 41, ECompare::Exact},
                      SRoundTrip{"smf", 52, ECompare::Exact}, SRoundTrip{"wmf", 50, ECompare::Exact},
                      SRoundTrip{"png", 30, ECompare::Exact}, SRoundTrip{"png", 1, ECompare::Exact},
                      SRoundTrip{"png", 2, ECompare::Exact}, SRoundTrip{"png", 3, ECompare::Exact},
                      SRoundTrip{"png", 4, ECompare::Exact}, SRoundTrip{"bmp", 1, ECompare::Exact},
                      SRoundTrip{"bmp", 3, ECompare::Exact}, SRoundTrip{"tif", 2, ECompare::Exact},
                      SRoundTrip{"tif", 3, ECompare::Exact}, SRoundTrip{"tif", 4, ECompare::Exact}),
    Name);

// A mosaic tile is loaded, partly changed and saved again many times. The
// altitudes left alone must keep what the first save gave them, even when
// the change moves the tile's range: rounding them again on a shifted grid
// made them drift past Precision / 2.
TEST_F(StrataTest, Hf2ResaveKeepsUnchangedAltitudes) {
  const int w = 300, h = 257;
  const std::vector<float> heights = MakeHeights(w, h, -500.0f, 2000.0f);
  const SCodecOptions opt;
  std::string err;
  for (const char* ext : {"hf2", "hfz"}) {
    SCOPED_TRACE(ext);
    const std::string path = Path(std::string("resave.") + ext);
    auto roundTrip = [&](const std::vector<float>& in) {
      SRasterDesc got;
      std::vector<uint8_t> px;
      EXPECT_TRUE(SaveRaster(path.c_str(), nullptr, Desc(w, h, 20), in.data(), opt, err)) << err;
      EXPECT_TRUE(LoadRaster(path.c_str(), nullptr, 20, opt, got, px, err)) << err;
      std::vector<float> out(size_t(w) * h);
      if (px.size() == out.size() * 4) std::memcpy(out.data(), px.data(), px.size());
      return out;
    };
    const std::vector<float> first = roundTrip(heights);
    std::vector<float> current = first;
    // Each edit widens or narrows the range of every tile it touches.
    const float edits[] = {3000.123f, -900.877f, 1.0e-3f, 2047.999f, -4095.5f};
    for (size_t k = 0; k < std::size(edits); ++k) {
      for (int y = 0; y < h; y += 7) current[size_t(y) * w + (k * 37) % w] = edits[k];
      current = roundTrip(current);
    }
    double worst = 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
      const bool edited = (i / w) % 7 == 0 && [&] {
        for (size_t k = 0; k < std::size(edits); ++k)
          if (i % w == (k * 37) % w) return true;
        return false;
      }();
      if (edited) continue;
      if (std::memcmp(&current[i], &first[i], 4) != 0) ++changed;
      worst = std::max(worst, std::fabs(double(current[i]) - heights[i]));
    }
    EXPECT_EQ(changed, 0u);
    EXPECT_LE(worst, opt.precision / 2.0);
  }
}

}  // namespace
}  // namespace strata
