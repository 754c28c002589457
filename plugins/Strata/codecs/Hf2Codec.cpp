#include "Hf2Codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "RasterFile.h"
#include "ZStream.h"
#include "plugins/api/QevApi.h"

namespace strata {

namespace {

constexpr size_t kHeaderSize = 28;
constexpr int64_t kMaxValue = 0x7FFFFFFE;  // largest quantised value of a tile
// zlib level of HFZ: on HF2 streams level 4 is about three times as fast as
// level 6 for a file about 1 % larger.
constexpr int kHfzLevel = 4;

// ---- Writing -----------------------------------------------------------

// Step and offset of one tile, on one lattice for every tile and every save:
// the step is the largest power of two not above the precision (coarser only
// where the tile's span needs it), the offset a multiple of it. Lattice
// altitudes are exact floats, so they read back within step / 2 and a tile
// that is loaded, partly changed and saved again keeps its other altitudes
// bit for bit instead of rounding them a second time on a shifted grid.
void TileScale(float mn, float mx, float precision, double& scale, double& offset) {
  int e = 0;
  std::frexp(double(precision), &e);
  scale = std::max(std::ldexp(1.0, e - 1), double(std::numeric_limits<float>::min()));
  offset = std::floor(double(mn) / scale) * scale;
  while ((double(mx) - offset) / scale > double(kMaxValue)) {
    scale *= 2.0;
    offset = std::floor(double(mn) / scale) * scale;
  }
}

void EncodeTile(const float* px, int width, int x0, int tw, int hfRow0, int th, float precision,
                std::vector<int64_t>& line, std::vector<uint8_t>& out) {
  // HF2 lines run south to north, as map rows do: line 0 is map row 0.
  auto rowOf = [&](int hfRow) { return px + size_t(hfRow) * size_t(width) + x0; };
  float mn = std::numeric_limits<float>::infinity(), mx = -mn;
  for (int j = 0; j < th; ++j) {
    const float* r = rowOf(hfRow0 + j);
    for (int i = 0; i < tw; ++i)
      if (std::isfinite(r[i])) {
        mn = std::min(mn, r[i]);
        mx = std::max(mx, r[i]);
      }
  }
  if (mn > mx) mn = mx = 0.0f;  // no finite altitude at all
  double scale, offset;
  TileScale(mn, mx, precision, scale, offset);
  AppendLE<float>(out, float(scale));
  AppendLE<float>(out, float(offset));
  const double inv = 1.0 / scale;
  const int64_t top = std::min<int64_t>(kMaxValue, int64_t(std::ceil((double(mx) - offset) * inv)));
  for (int j = 0; j < th; ++j) {
    const float* r = rowOf(hfRow0 + j);
    int64_t maxDiff = 0;
    for (int i = 0; i < tw; ++i) {
      const double v = double(r[i]);
      int64_t q = 0;
      if (std::isnan(v))
        q = 0;
      else
        q = std::clamp<int64_t>(std::llround(std::clamp((v - offset) * inv, -1.0, double(top) + 1)), 0, top);
      line[i] = q;
      if (i > 0) maxDiff = std::max(maxDiff, std::abs(q - line[i - 1]));
    }
    const uint8_t depth = maxDiff <= 127 ? 1 : maxDiff <= 32767 ? 2 : 4;
    out.push_back(depth);
    AppendLE<int32_t>(out, int32_t(line[0]));
    const size_t at = out.size();
    out.resize(at + size_t(tw - 1) * depth);
    uint8_t* d = out.data() + at;
    for (int i = 1; i < tw; ++i, d += depth) {
      const int64_t diff = line[i] - line[i - 1];
      if (depth == 1) {
        *d = uint8_t(int8_t(diff));
      } else if (depth == 2) {
        const int16_t v = int16_t(diff);
        std::memcpy(d, &v, 2);
      } else {
        const int32_t v = int32_t(diff);
        std::memcpy(d, &v, 4);
      }
    }
  }
}

bool EncodeHf2(const SRasterDesc& desc, const float* px, float precision, std::vector<uint8_t>& out) {
  const int ts = kHf2TileSize;
  out.clear();
  out.reserve(size_t(desc.width) * size_t(desc.height) * 11 / 10 + 4096);
  out.insert(out.end(), {'H', 'F', '2', 0});
  AppendLE<uint16_t>(out, 0);
  AppendLE<uint32_t>(out, uint32_t(desc.width));
  AppendLE<uint32_t>(out, uint32_t(desc.height));
  AppendLE<uint16_t>(out, uint16_t(ts));
  AppendLE<float>(out, precision);
  AppendLE<float>(out, desc.horizScale);
  AppendLE<uint32_t>(out, 0);  // no extended header
  std::vector<int64_t> line(ts);
  for (int y0 = 0; y0 < desc.height; y0 += ts)
    for (int x0 = 0; x0 < desc.width; x0 += ts)
      EncodeTile(px, desc.width, x0, std::min(ts, desc.width - x0), y0, std::min(ts, desc.height - y0), precision, line,
                 out);
  return true;
}

bool SaveHf2Impl(const char* path, const SRasterDesc& desc, const void* pixels, const SCodecOptions& opt, bool gzip,
                 std::string& err) {
  if (!CheckSaveDesc(desc, pixels, path, err)) return false;
  if (desc.mapType != QEV_MAPTYPE_HF)
    return Fail(err, "HF2 files hold heightfields only, not map type " + std::to_string(desc.mapType) + ", in", path);
  if (!(opt.precision > 0.0f) || !std::isfinite(opt.precision)) return Fail(err, "invalid precision option for", path);
  std::vector<uint8_t> hf2;
  try {
    EncodeHf2(desc, static_cast<const float*>(pixels), opt.precision, hf2);
  } catch (...) {
    return Fail(err, "not enough memory to save file", path);
  }
  CReplacingFile out(path);
  if (!gzip) return out.WriteAndCommit(hf2.data(), hf2.size(), err);
  std::vector<uint8_t> gz;
  if (!DeflateBuffer(hf2.data(), hf2.size(), kHfzLevel, true, gz)) return Fail(err, "cannot compress file", path);
  return out.WriteAndCommit(gz.data(), gz.size(), err);
}

// ---- Reading -----------------------------------------------------------

// Bytes of an HF2 stream, from memory or inflated on demand. Take gives a
// pointer to the next n bytes, valid until the next call.
class CHf2Bytes {
 public:
  CHf2Bytes(const uint8_t* data, size_t size, bool gzip) : m_data(data), m_size(size) {
    if (gzip) m_inflater = std::make_unique<CInflater>(data, size, true);
  }
  const uint8_t* Take(size_t n) {
    if (!m_inflater) {
      if (n > m_size - m_pos) return nullptr;
      const uint8_t* p = m_data + m_pos;
      m_pos += n;
      return p;
    }
    if (m_end - m_pos < n) {
      // Move the rest to the front and inflate behind it.
      if (m_end > m_pos) std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
      m_end -= m_pos;
      m_pos = 0;
      if (m_buf.size() < n + kRefill) m_buf.resize(n + kRefill);
      while (m_end < n) {
        const size_t got = m_inflater->ReadSome(m_buf.data() + m_end, m_buf.size() - m_end);
        if (got == 0) return nullptr;
        m_end += got;
      }
    }
    const uint8_t* p = m_buf.data() + m_pos;
    m_pos += n;
    return p;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      const size_t part = size_t(std::min<uint64_t>(n, kRefill));
      if (!Take(part)) return false;
      n -= part;
    }
    return true;
  }
  bool AtEnd() {
    if (!m_inflater) return m_pos == m_size;
    return m_pos == m_end && m_inflater->AtEnd();
  }
  bool Corrupt() const { return m_inflater && m_inflater->Corrupt(); }

 private:
  static constexpr size_t kRefill = size_t(1) << 18;
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  size_t m_end = 0;
  std::unique_ptr<CInflater> m_inflater;
  std::vector<uint8_t> m_buf;
};

// An altitude kept within float range: a hostile tile's values and scale
// could leave it, and the cast of a larger double would be undefined.
inline float Altitude(int64_t v, double scale, double offset) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return float(std::clamp(double(v) * scale + offset, -kMax, kMax));
}

template <class D>
void DecodeDiffs(const uint8_t* d, int n, int64_t v, double scale, double offset, float* out) {
  for (int i = 0; i < n; ++i) {
    D diff;
    std::memcpy(&diff, d + size_t(i) * sizeof(D), sizeof(D));
    v += diff;
    out[i] = Altitude(v, scale, offset);
  }
}

bool LoadHf2Impl(const char* path, int mapType, SRasterDesc& out, std::vector<uint8_t>& pixels, bool gzip,
                 std::string& err) {
  if (mapType != QEV_MAPTYPE_HF)
    return Fail(err, "HF2 files hold heightfields only, not map type " + std::to_string(mapType) + ", in", path);
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, 3 * uint64_t(kMaxMapBytes), file, err)) return false;
  CHf2Bytes in(file.data(), file.size(), gzip);
  auto truncated = [&] { return Fail(err, in.Corrupt() ? "corrupt compressed data in file" : "truncated file", path); };
  const uint8_t* h = in.Take(kHeaderSize);
  if (!h) return truncated();
  if (std::memcmp(h, "HF2\0", 4) != 0) return Fail(err, "not an HF2 file", path);
  const uint16_t version = GetLE<uint16_t>(h + 4);
  if (version != 0) return Fail(err, "unsupported HF2 version " + std::to_string(version) + " in file", path);
  const int64_t width = GetLE<uint32_t>(h + 6);
  const int64_t height = GetLE<uint32_t>(h + 10);
  const int64_t ts = GetLE<uint16_t>(h + 14);
  const float horizScale = GetLE<float>(h + 20);
  const uint64_t extLength = GetLE<uint32_t>(h + 24);
  if (ts < 1) return Fail(err, "invalid tile size 0 in file", path);
  if (!CheckRasterSize(width, height, 4, path, err)) return false;

  // The least a stream of this size can hold: tile headers, line headers
  // and one byte per difference. Checked before the pixels are allocated.
  const int64_t tilesX = (width + ts - 1) / ts, tilesY = (height + ts - 1) / ts;
  const uint64_t least = kHeaderSize + extLength + uint64_t(tilesX * tilesY) * 8 + uint64_t(height * tilesX) * 5 +
                         uint64_t(width * height - height * tilesX);
  const uint64_t most = gzip ? uint64_t(file.size()) * kMaxInflateRatio + 64 : uint64_t(file.size());
  if (least > most)
    return Fail(err, gzip ? "map size in header does not match the data in file" : "truncated file", path);
  if (!in.Skip(extLength)) return truncated();

  std::vector<uint8_t> px;
  try {
    px.resize(size_t(width * height) * 4);
  } catch (...) {
    return Fail(err, "not enough memory to load file", path);
  }
  float* dst = reinterpret_cast<float*>(px.data());
  for (int64_t y0 = 0; y0 < height; y0 += ts)
    for (int64_t x0 = 0; x0 < width; x0 += ts) {
      const int tw = int(std::min(ts, width - x0)), th = int(std::min(ts, height - y0));
      const uint8_t* t = in.Take(8);
      if (!t) return truncated();
      const double scale = GetLE<float>(t), offset = GetLE<float>(t + 4);
      if (!std::isfinite(scale) || !std::isfinite(offset)) return Fail(err, "invalid tile scale in file", path);
      for (int j = 0; j < th; ++j) {
        const uint8_t* l = in.Take(5);
        if (!l) return truncated();
        const int depth = l[0];
        if (depth != 1 && depth != 2 && depth != 4)
          return Fail(err, "invalid line byte depth " + std::to_string(depth) + " in file", path);
        const int64_t first = GetLE<int32_t>(l + 1);
        const uint8_t* d = in.Take(size_t(tw - 1) * size_t(depth));
        if (!d) return truncated();
        float* row = dst + size_t(y0 + j) * size_t(width) + size_t(x0);
        row[0] = Altitude(first, scale, offset);
        if (depth == 1)
          DecodeDiffs<int8_t>(d, tw - 1, first, scale, offset, row + 1);
        else if (depth == 2)
          DecodeDiffs<int16_t>(d, tw - 1, first, scale, offset, row + 1);
        else
          DecodeDiffs<int32_t>(d, tw - 1, first, scale, offset, row + 1);
      }
    }
  if (!in.AtEnd())
    return Fail(err, in.Corrupt() ? "corrupt compressed data in file" : "unexpected data after the pixels in file",
                path);

  out = SRasterDesc{};
  out.width = int(width);
  out.height = int(height);
  out.mapType = QEV_MAPTYPE_HF;
  out.pixelSize = 4;
  out.horizScale = horizScale;
  pixels.swap(px);
  return true;
}

bool LoadHf2(const char* path, int mapType, const SCodecOptions&, SRasterDesc& out, std::vector<uint8_t>& px,
             std::string& err) {
  return LoadHf2Impl(path, mapType, out, px, false, err);
}
bool LoadHfz(const char* path, int mapType, const SCodecOptions&, SRasterDesc& out, std::vector<uint8_t>& px,
             std::string& err) {
  return LoadHf2Impl(path, mapType, out, px, true, err);
}
bool SaveHf2(const char* path, const SRasterDesc& desc, const void* px, const SCodecOptions& opt, std::string& err) {
  return SaveHf2Impl(path, desc, px, opt, false, err);
}
bool SaveHfz(const char* path, const SRasterDesc& desc, const void* px, const SCodecOptions& opt, std::string& err) {
  return SaveHf2Impl(path, desc, px, opt, true, err);
}

}  // namespace

const SCodec kCodecHf2{"hf2", true, false, &LoadHf2, &SaveHf2};
const SCodec kCodecHfz{"hfz", true, false, &LoadHfz, &SaveHfz};

}  // namespace strata
