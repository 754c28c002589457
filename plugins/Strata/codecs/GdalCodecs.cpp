#include "GdalCodecs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include "RasterFile.h"
#include "plugins/api/QevApi.h"

namespace strata {

namespace {

// Catches GDAL's messages of one call on this thread and keeps the first
// failure's text.
class CGdalErrors {
 public:
  CGdalErrors() { CPLPushErrorHandlerEx(&CGdalErrors::Handler, this); }
  ~CGdalErrors() { CPLPopErrorHandler(); }
  CGdalErrors(const CGdalErrors&) = delete;
  CGdalErrors& operator=(const CGdalErrors&) = delete;

  bool Failed() const { return m_failed; }
  // " (GDAL: <text>)" or empty.
  std::string Detail() const { return m_text.empty() ? std::string() : " (GDAL: " + m_text + ")"; }

 private:
  static void CPL_STDCALL Handler(CPLErr cls, CPLErrorNum, const char* msg) {
    auto* self = static_cast<CGdalErrors*>(CPLGetErrorHandlerUserData());
    if (!self || cls < CE_Failure) return;
    if (!self->m_failed && msg) self->m_text = msg;
    self->m_failed = true;
  }
  bool m_failed = false;
  std::string m_text;
};

struct SDatasetCloser {
  void operator()(void* ds) const {
    if (ds) GDALClose(ds);
  }
};
using CDataset = std::unique_ptr<void, SDatasetCloser>;

// How a format stores its pixels, for the most a file of a given size can
// hold.
enum class EStore { Raw, Rle, Tiff, Deflate, Bmp, Jpeg };

// One GDAL-backed format.
struct SGdalFormat {
  const char* driver;
  EStore store;
  // Map types a file of this format can be saved from, 0-terminated.
  int saveTypes[8];
  const char* const* createOptions;
  bool georeferenced;  // writes the horizontal scale as a geotransform
  bool viaMemory;      // the driver does not report failed writes
};

std::atomic<unsigned> g_memSerial{0};

const char* const kTifOptions[] = {"COMPRESS=DEFLATE", nullptr};
const char* const kJpgOptions[] = {"QUALITY=90", nullptr};

// Channels and element type of the pixel kinds GDAL files hold.
struct SChannels {
  int count;
  GDALDataType type;
};
bool ChannelsOf(int mapType, SChannels& c) {
  switch (mapType) {
    case QEV_MAPTYPE_BYTE: c = {1, GDT_Byte}; return true;
    case QEV_MAPTYPE_WORD: c = {1, GDT_UInt16}; return true;
    case QEV_MAPTYPE_RGB: c = {3, GDT_Byte}; return true;
    case QEV_MAPTYPE_RGBA: c = {4, GDT_Byte}; return true;
    case QEV_MAPTYPE_HF: c = {1, GDT_Float32}; return true;
    case QEV_MAPTYPE_TN: c = {3, GDT_Byte}; return true;  // normals stored as bytes + 128
    default: return false;
  }
}

std::string TypeText(int mapType) { return "map type " + std::to_string(mapType); }

// ---- Reading -----------------------------------------------------------

// GDAL's row 0 is the northern one, the map's the southern one: rows are
// swapped in place after a read.
void FlipRows(uint8_t* px, int h, size_t rowBytes) {
  std::vector<uint8_t> tmp(rowBytes);
  for (int a = 0, b = h - 1; a < b; ++a, --b) {
    uint8_t* ra = px + size_t(a) * rowBytes;
    uint8_t* rb = px + size_t(b) * rowBytes;
    std::memcpy(tmp.data(), ra, rowBytes);
    std::memcpy(ra, rb, rowBytes);
    std::memcpy(rb, tmp.data(), rowBytes);
  }
}

// Largest output per input byte of the compressions a GeoTIFF may use (JPEG:
// one bit per 8 x 8 block, chroma subsampled); one unknown to this table
// gets a generous bound of its own.
uint64_t TiffRatio(const char* compression) {
  if (!compression || !*compression) return 1;
  const struct {
    const char* name;
    uint64_t ratio;
  } rows[] = {
      {"PACKBITS", 64}, {"DEFLATE", kMaxInflateRatio}, {"ZIP", kMaxInflateRatio}, {"LZW", 4096}, {"JPEG", 2048}};
  for (const auto& r : rows)
    if (EQUAL(compression, r.name)) return r.ratio;
  return 65536;
}

// The pixel data offset, bits per pixel and compression of a BMP file's
// header (the Windows header; the OS/2 one has no compression field).
bool BmpHeader(const char* path, uint64_t& dataAt, int& bits, bool& compressed) {
  uint8_t h[34] = {};
  VSILFILE* fp = VSIFOpenL(path, "rb");
  if (!fp) return false;
  const size_t got = VSIFReadL(h, 1, sizeof h, fp);
  VSIFCloseL(fp);
  if (got < 26) return false;
  dataAt = GetLE<uint32_t>(h + 10);
  const uint32_t infoSize = GetLE<uint32_t>(h + 14);
  if (infoSize == 12) {
    bits = GetLE<uint16_t>(h + 24);
    compressed = false;
    return true;
  }
  if (got < 34) return false;
  bits = GetLE<uint16_t>(h + 28);
  const uint32_t compression = GetLE<uint32_t>(h + 30);
  compressed = compression == 1 || compression == 2;  // RLE8, RLE4
  return true;
}

// Refuses a header that claims more pixels than the file can hold, before
// anything is allocated: uncompressed data must lie in the file, compressed
// data within the file's size times its codec's largest ratio.
bool CheckFileHolds(const SGdalFormat& f, GDALDatasetH ds, const char* path, int64_t w, int64_t h, int bands,
                    std::string& err) {
  VSIStatBufL st;
  if (VSIStatL(path, &st) != 0) return Fail(err, "cannot open file", path);
  const uint64_t fileSize = uint64_t(st.st_size);
  GDALRasterBandH b1 = GDALGetRasterBand(ds, 1);
  const char* nbits = GDALGetMetadataItem(b1, "NBITS", "IMAGE_STRUCTURE");
  const uint64_t sampleBits = nbits && std::atoi(nbits) > 0
                                  ? uint64_t(std::atoi(nbits))
                                  : uint64_t(GDALGetDataTypeSizeBits(GDALGetRasterDataType(b1)));
  uint64_t rowBits = uint64_t(w) * uint64_t(std::max(bands, 1)) * std::max<uint64_t>(sampleBits, 1);
  uint64_t headerBytes = 0, ratio = 1;
  bool lying = false;
  switch (f.store) {
    case EStore::Raw: headerBytes = std::strcmp(f.driver, "BT") == 0 ? 256 : 0; break;
    case EStore::Rle:  // at most 128 pixels in a packet of a count and one pixel
      ratio = 128;
      break;
    case EStore::Tiff: ratio = TiffRatio(GDALGetMetadataItem(ds, "COMPRESSION", "IMAGE_STRUCTURE")); break;
    case EStore::Deflate: ratio = kMaxInflateRatio; break;
    case EStore::Bmp: {
      int bits = 0;
      bool compressed = false;
      if (!BmpHeader(path, headerBytes, bits, compressed)) return Fail(err, "cannot read the header of file", path);
      // Rows are padded to four bytes; an RLE run packs at most 255 pixels
      // into two bytes.
      rowBits = (uint64_t(w) * uint64_t(std::max(bits, 1)) + 31) / 32 * 32;
      if (compressed) {
        headerBytes = 0;
        ratio = 128;
      }
      break;
    }
    case EStore::Jpeg:
      // Huffman codes at least one bit per 8 x 8 block of each component:
      // at most 512 pixels per byte.
      lying = double(w) * double(h) > double(fileSize) * 512.0;
      break;
  }
  if (f.store != EStore::Jpeg) {
    // In double: a file of many bands could take the bit count past 64 bits.
    const double dataBytes = double(rowBits) * double(h) / 8.0;
    const uint64_t room = fileSize > headerBytes ? fileSize - headerBytes : 0;
    lying = dataBytes / double(ratio) > double(room);
  }
  if (lying) return Fail(err, "map size in header does not match the data in file", path);
  return true;
}

// A stored value times a file's scale plus its offset, kept within float
// range (a cast of a larger double would be undefined).
float ScaledValue(double v, double scale, double offset) {
  const double d = v * scale + offset;
  constexpr double kMax = std::numeric_limits<float>::max();
  return std::isnan(d) ? float(d) : float(std::clamp(d, -kMax, kMax));
}

bool ReadHeightfield(GDALDatasetH ds, int w, int h, int bands, float* dst, const char* path, std::string& err,
                     CGdalErrors& errs) {
  GDALRasterBandH b1 = GDALGetRasterBand(ds, 1);
  if (GDALDataTypeIsComplex(GDALGetRasterDataType(b1)))
    return Fail(err, "complex pixels cannot be read as altitudes in file", path);
  if (bands >= 3) {
    // A colour image: the grey value is the mean of its first three bands.
    std::vector<float> row(size_t(w) * 3);
    int map[3] = {1, 2, 3};
    for (int y = 0; y < h; ++y) {
      if (GDALDatasetRasterIO(ds, GF_Read, 0, y, w, 1, row.data(), w, 1, GDT_Float32, 3, map, 12, 0, 4) != CE_None)
        return Fail(err, "cannot read the pixels of file" + errs.Detail(), path);
      float* out = dst + size_t(y) * w;
      for (int x = 0; x < w; ++x)
        out[x] = (row[size_t(x) * 3] + row[size_t(x) * 3 + 1] + row[size_t(x) * 3 + 2]) / 3.0f;
    }
    return true;
  }
  // Stored values first; the band's offset and scale are asked for after
  // the read (asked before it, GDAL touches much more fresh memory).
  if (GDALRasterIO(b1, GF_Read, 0, 0, w, h, dst, w, h, GDT_Float32, 0, 0) != CE_None)
    return Fail(err, "cannot read the pixels of file" + errs.Detail(), path);
  int hasOffset = 0, hasScale = 0;
  const double offset = GDALGetRasterOffset(b1, &hasOffset);
  const double scale = GDALGetRasterScale(b1, &hasScale);
  if (!((hasOffset && offset != 0.0) || (hasScale && scale != 1.0))) return true;
  const GDALDataType type = GDALGetRasterDataType(b1);
  const size_t n = size_t(w) * size_t(h);
  if (type == GDT_Byte || type == GDT_UInt16 || type == GDT_Int16) {
    // Exact in float: scale in place.
    for (size_t i = 0; i < n; ++i) dst[i] = ScaledValue(dst[i], scale, offset);
    return true;
  }
  // Wider values again in double, so that 32-bit integers keep their
  // precision up to the last rounding.
  std::vector<double> row(w);
  for (int y = 0; y < h; ++y) {
    if (GDALRasterIO(b1, GF_Read, 0, y, w, 1, row.data(), w, 1, GDT_Float64, 0, 0) != CE_None)
      return Fail(err, "cannot read the pixels of file" + errs.Detail(), path);
    float* out = dst + size_t(y) * w;
    for (int x = 0; x < w; ++x) out[x] = ScaledValue(row[x], scale, offset);
  }
  return true;
}

bool ReadChannels(GDALDatasetH ds, int w, int h, int bands, int mapType, const SChannels& c, uint8_t* dst,
                  const char* path, std::string& err, CGdalErrors& errs) {
  // Which file band feeds each channel: grey fills the colour channels, a
  // grey image's second band is its alpha; a missing alpha is opaque.
  int map[4] = {1, 2, 3, 4};
  int read = c.count;
  if (bands == 1) {
    map[0] = map[1] = map[2] = 1;
    read = std::min(c.count, 3);
  } else if (bands == 2) {
    map[0] = map[1] = map[2] = 1;
    map[3] = 2;
  } else if (bands < c.count) {
    read = bands;  // RGB into RGBA
  }
  const int es = GDALGetDataTypeSizeBytes(c.type);
  const GDALDataType srcType = GDALGetRasterDataType(GDALGetRasterBand(ds, 1));
  const bool narrow16 = c.type == GDT_Byte && (srcType == GDT_UInt16 || srcType == GDT_Int16);
  const size_t px = size_t(w) * size_t(h);
  if (narrow16) {
    // 16-bit images into byte maps keep their high byte.
    std::vector<uint16_t> wide(px * c.count);
    if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, w, h, wide.data(), w, h, GDT_UInt16, read, map, 2 * c.count,
                            GSpacing(2) * c.count * w, 2) != CE_None)
      return Fail(err, "cannot read the pixels of file" + errs.Detail(), path);
    for (size_t i = 0; i < px * c.count; ++i) dst[i] = uint8_t(wide[i] >> 8);
  } else if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, w, h, dst, w, h, c.type, read, map, es * c.count,
                                 GSpacing(es) * c.count * w, es) != CE_None) {
    return Fail(err, "cannot read the pixels of file" + errs.Detail(), path);
  }
  if (read < c.count)  // opaque alpha
    for (size_t i = 0; i < px; ++i) dst[i * 4 + 3] = 255;
  if (mapType == QEV_MAPTYPE_TN)  // normals: byte b holds the component b - 128
    for (size_t i = 0; i < px * 3; ++i) dst[i] = uint8_t(dst[i] - 128);
  return true;
}

bool LoadGdal(const SGdalFormat& f, const char* path, int mapType, SRasterDesc& out, std::vector<uint8_t>& pixels,
              std::string& err) {
  SChannels c{};
  if (!ChannelsOf(mapType, c))
    return Fail(err, std::string(f.driver) + " files cannot be loaded as " + TypeText(mapType) + ":", path);
  InitGdal();
  CGdalErrors errs;
  const char* const drivers[] = {f.driver, nullptr};
  const char* const noSiblings[] = {nullptr};  // no folder scan beside a tile
  CDataset ds(
      GDALOpenEx(path, GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, drivers, nullptr, noSiblings));
  if (!ds) return Fail(err, "cannot open file" + errs.Detail(), path);
  const int w = GDALGetRasterXSize(ds.get()), h = GDALGetRasterYSize(ds.get());
  const int bands = GDALGetRasterCount(ds.get());
  if (bands < 1) return Fail(err, "no raster band in file", path);
  const int pixelSize = PixelSizeOf(mapType);
  if (!CheckRasterSize(w, h, pixelSize, path, err)) return false;
  if (!CheckFileHolds(f, ds.get(), path, w, h, bands, err)) return false;
  std::vector<uint8_t> px;
  try {
    px.resize(size_t(w) * size_t(h) * size_t(pixelSize));
  } catch (...) {
    return Fail(err, "not enough memory to load file", path);
  }
  const bool ok = mapType == QEV_MAPTYPE_HF
                      ? ReadHeightfield(ds.get(), w, h, bands, reinterpret_cast<float*>(px.data()), path, err, errs)
                      : ReadChannels(ds.get(), w, h, bands, mapType, c, px.data(), path, err, errs);
  if (!ok) return false;
  FlipRows(px.data(), h, size_t(w) * size_t(pixelSize));
  out = SRasterDesc{};
  out.width = w;
  out.height = h;
  out.mapType = mapType;
  out.pixelSize = pixelSize;
  double gt[6];
  if (GDALGetGeoTransform(ds.get(), gt) == CE_None && std::isfinite(gt[1])) out.horizScale = float(std::fabs(gt[1]));
  pixels.swap(px);
  return true;
}

// ---- Writing -----------------------------------------------------------

// A MEM dataset whose bands point into an interleaved buffer, its last row
// first: GDAL's row 0 is the northern one, the map's the southern one.
CDataset MemDataset(int w, int h, const SChannels& c, const void* data) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  CDataset ds(mem ? GDALCreate(mem, "", w, h, 0, c.type, nullptr) : nullptr);
  if (!ds) return ds;
  const int es = GDALGetDataTypeSizeBytes(c.type);
  const long long rowBytes = (long long)es * c.count * w;
  const uint8_t* lastRow = static_cast<const uint8_t*>(data) + size_t(h - 1) * size_t(rowBytes);
  for (int b = 0; b < c.count; ++b) {
    char ptr[64], pixOff[32], lineOff[32];
    std::snprintf(ptr, sizeof ptr, "DATAPOINTER=%p", static_cast<const void*>(lastRow + size_t(b) * es));
    std::snprintf(pixOff, sizeof pixOff, "PIXELOFFSET=%d", es * c.count);
    std::snprintf(lineOff, sizeof lineOff, "LINEOFFSET=%lld", -rowBytes);
    const char* opts[] = {ptr, pixOff, lineOff, nullptr};
    if (GDALAddBand(ds.get(), c.type, const_cast<char**>(opts)) != CE_None) return CDataset();
  }
  return ds;
}

void MinMaxOf(const float* px, size_t n, float& mn, float& mx) {
  mn = std::numeric_limits<float>::infinity();
  mx = -mn;
  for (size_t i = 0; i < n; ++i)
    if (std::isfinite(px[i])) {
      mn = std::min(mn, px[i]);
      mx = std::max(mx, px[i]);
    }
  if (mn > mx) mn = mx = 0.0f;
}

// The altitude range a scaled format stores: the given one (a mosaic's
// global range), else the pixels'; a level map spans 1 m.
void ScaleRange(const SRasterDesc& desc, const float* px, float& mn, float& mx) {
  if (desc.hasRange && std::isfinite(desc.minAlt) && std::isfinite(desc.maxAlt) && desc.minAlt <= desc.maxAlt) {
    mn = desc.minAlt;
    mx = desc.maxAlt;
  } else {
    MinMaxOf(px, size_t(desc.width) * size_t(desc.height), mn, mx);
  }
  if (!(mx > mn)) mx = std::max(mn + 1.0f, std::nextafter(mn, std::numeric_limits<float>::infinity()));
}

bool SaveGdal(const SGdalFormat& f, const char* path, const SRasterDesc& desc, const void* pixels, std::string& err) {
  if (!CheckSaveDesc(desc, pixels, path, err)) return false;
  const int* t = f.saveTypes;
  while (*t && *t != desc.mapType) ++t;
  if (!*t) return Fail(err, std::string(f.driver) + " files cannot hold " + TypeText(desc.mapType) + ":", path);
  SChannels c{};
  ChannelsOf(desc.mapType, c);
  const size_t n = size_t(desc.width) * size_t(desc.height);
  const float* hf = static_cast<const float*>(pixels);
  std::vector<uint8_t> converted;
  const void* data = pixels;
  char minOpt[64] = "", maxOpt[64] = "";
  const char* terOptions[] = {minOpt, maxOpt, nullptr};
  const char* const* options = f.createOptions;
  try {
    if (desc.mapType == QEV_MAPTYPE_TN) {  // normals as bytes + 128
      converted.resize(n * 3);
      const uint8_t* src = static_cast<const uint8_t*>(pixels);
      for (size_t i = 0; i < n * 3; ++i) converted[i] = uint8_t(src[i] + 128);
      data = converted.data();
    } else if (desc.mapType == QEV_MAPTYPE_HF && std::strcmp(f.driver, "PNG") == 0) {
      // 16-bit grey over the map's range.
      float mn, mx;
      ScaleRange(desc, hf, mn, mx);
      converted.resize(n * 2);
      uint16_t* dst = reinterpret_cast<uint16_t*>(converted.data());
      const double k = 65535.0 / (double(mx) - double(mn));
      for (size_t i = 0; i < n; ++i) {
        const double g = std::isnan(hf[i]) ? 0.0 : (double(hf[i]) - mn) * k;
        dst[i] = uint16_t(std::lround(std::clamp(g, 0.0, 65535.0)));
      }
      c = {1, GDT_UInt16};
      data = converted.data();
    } else if (desc.mapType == QEV_MAPTYPE_HF && std::strcmp(f.driver, "Terragen") == 0) {
      // 16-bit over the map's range: altitudes outside it are clamped.
      float mn, mx;
      ScaleRange(desc, hf, mn, mx);
      converted.resize(n * 4);
      float* dst = reinterpret_cast<float*>(converted.data());
      for (size_t i = 0; i < n; ++i) dst[i] = std::isnan(hf[i]) ? mn : std::clamp(hf[i], mn, mx);
      std::snprintf(minOpt, sizeof minOpt, "MINUSERPIXELVALUE=%.9g", double(mn));
      std::snprintf(maxOpt, sizeof maxOpt, "MAXUSERPIXELVALUE=%.9g", double(mx));
      options = terOptions;
      data = converted.data();
    }
  } catch (...) {
    return Fail(err, "not enough memory to save file", path);
  }
  InitGdal();
  CGdalErrors errs;
  GDALDriverH drv = GDALGetDriverByName(f.driver);
  if (!drv) return Fail(err, std::string("GDAL has no ") + f.driver + " driver to write", path);
  CDataset mem = MemDataset(desc.width, desc.height, c, data);
  if (!mem) return Fail(err, "cannot prepare the pixels of file" + errs.Detail(), path);
  if (f.georeferenced && desc.horizScale > 0.0f) {
    double gt[6] = {0.0, double(desc.horizScale), 0.0, 0.0, 0.0, -double(desc.horizScale)};
    GDALSetGeoTransform(mem.get(), gt);
  }
  CReplacingFile file(path);
  // A driver that does not report failed writes writes into memory, and
  // Strata writes the file.
  std::string memDir;
  struct SMemCleanup {
    const std::string& dir;
    ~SMemCleanup() {
      if (!dir.empty()) VSIRmdirRecursive(dir.c_str());
    }
  } cleanup{memDir};
  std::string target = file.TempPath();
  if (f.viaMemory) {
    memDir = "/vsimem/strata-" + std::to_string(g_memSerial.fetch_add(1));
    const char* slash = std::strrchr(path, '/');
    target = memDir + "/" + (slash ? slash + 1 : path);
  }
  {
    CDataset outDs(
        GDALCreateCopy(drv, target.c_str(), mem.get(), FALSE, const_cast<char**>(options), nullptr, nullptr));
    if (!outDs) return Fail(err, "cannot write file" + errs.Detail(), path);
  }  // closed here: the last writes and their errors happen now
  if (errs.Failed()) return Fail(err, "cannot write file" + errs.Detail(), path);
  if (!f.viaMemory) return file.Commit(err);
  vsi_l_offset size = 0;
  const GByte* bytes = VSIGetMemFileBuffer(target.c_str(), &size, FALSE);
  if (!bytes || size == 0) return Fail(err, "cannot write file", path);
  return file.WriteAndCommit(bytes, size_t(size), err);
}

const SGdalFormat kTif{
    "GTiff",     EStore::Tiff, {QEV_MAPTYPE_BYTE, QEV_MAPTYPE_WORD, QEV_MAPTYPE_RGB, QEV_MAPTYPE_RGBA, QEV_MAPTYPE_HF},
    kTifOptions, true,         false};
const SGdalFormat kBt{"BT", EStore::Raw, {QEV_MAPTYPE_HF}, nullptr, true, false};
const SGdalFormat kTer{"Terragen", EStore::Raw, {QEV_MAPTYPE_HF}, nullptr, true, true};
const SGdalFormat kPng{
    "PNG",
    EStore::Deflate,
    {QEV_MAPTYPE_BYTE, QEV_MAPTYPE_WORD, QEV_MAPTYPE_RGB, QEV_MAPTYPE_RGBA, QEV_MAPTYPE_HF, QEV_MAPTYPE_TN},
    nullptr,
    false,
    false};
const SGdalFormat kBmp{"BMP", EStore::Bmp, {QEV_MAPTYPE_BYTE, QEV_MAPTYPE_RGB}, nullptr, false, false};
const SGdalFormat kJpg{"JPEG", EStore::Jpeg, {QEV_MAPTYPE_BYTE, QEV_MAPTYPE_RGB}, kJpgOptions, false, false};
const SGdalFormat kTga{"TGA", EStore::Rle, {0}, nullptr, false, false};

// One load and one save function per format, for the codec table.
template <const SGdalFormat& F>
bool Load(const char* path, int mapType, const SCodecOptions&, SRasterDesc& out, std::vector<uint8_t>& px,
          std::string& err) {
  return LoadGdal(F, path, mapType, out, px, err);
}
template <const SGdalFormat& F>
bool Save(const char* path, const SRasterDesc& desc, const void* px, const SCodecOptions&, std::string& err) {
  return SaveGdal(F, path, desc, px, err);
}

}  // namespace

void InitGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    // A JPEG cut short is a failure, not a picture the decoder filled up.
    CPLSetConfigOption("GDAL_ERROR_ON_LIBJPEG_WARNING", "TRUE");
  });
}

const SCodec kCodecTif{"tif", true, false, &Load<kTif>, &Save<kTif>};
const SCodec kCodecBt{"bt", true, false, &Load<kBt>, &Save<kBt>};
const SCodec kCodecTer{"ter", true, false, &Load<kTer>, &Save<kTer>};
const SCodec kCodecPng{"png", false, false, &Load<kPng>, &Save<kPng>};
const SCodec kCodecBmp{"bmp", false, false, &Load<kBmp>, &Save<kBmp>};
const SCodec kCodecJpg{"jpg", false, false, &Load<kJpg>, &Save<kJpg>};
const SCodec kCodecTga{"tga", false, false, &Load<kTga>, nullptr};

}  // namespace strata
