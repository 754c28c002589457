// Small files whose headers claim 30000 x 30000 pixels are refused before
// anything of that size is allocated, and JPEGs cut short are refused. The
// refusals run under an allocation limit: under a sanitizer, any single
// allocation above 1 GiB while the limit is armed aborts the program.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>

#include <cpl_string.h>
#include <gdal.h>
#include <zlib.h>

#include "GdalCodecs.h"
#include "StrataTestUtil.h"

// Declared weak, so the program links without a sanitizer too; the address is then null, which
// CAllocationLimit tests before the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace strata {
namespace {

// The claimed 900 million pixels take 3.6 GB as floats and 2.7 GB as RGB bytes, both above this
// limit, while ordinary work stays far below it.
constexpr size_t kLimit = size_t(1) << 30;
// Atomic because the hook runs on whichever thread allocates. Relaxed order is enough, as the flag
// guards no other data.
std::atomic<bool> g_armed{false};

void OnMalloc(const volatile void*, size_t size) {
  if (size > kLimit && g_armed.load(std::memory_order_relaxed)) {
    // A static text and a bare write, because anything that allocates here would enter the hook
    // again.
    static const char msg[] = "allocation above 1 GiB while the limit is armed\n";
    (void)!::write(2, msg, sizeof msg - 1);
    // The hook cannot refuse an allocation, so ending the program is its way to report one.
    std::abort();
  }
}
void OnFree(const volatile void*) {}

// Arms the limit for a scope; installed once per process.
class CAllocationLimit {
 public:
  CAllocationLimit() {
    // A static local, so the hooks are installed by the first object only; each further call would
    // add another pair. From then on g_armed alone switches the limit on and off.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
    m_active = installed;
    g_armed = true;
  }
  // Disarms outright instead of restoring an earlier state, so these objects must not be nested.
  ~CAllocationLimit() { g_armed = false; }
  bool Active() const { return m_active; }

 private:
  bool m_active = false;
};

void PutBE16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = uint8_t(v >> 8);
  f[at + 1] = uint8_t(v);
}
void PutBE32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  // Highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
  for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i));
}
// Copies the value in the host's own byte order, so it is little-endian only on a little-endian
// machine.
void PutLE32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }
// Where a tag starts in a file; 0 (and a failure when required) if nowhere.
size_t Find(const std::vector<uint8_t>& f, const char* tag, bool required = true) {
  // The tag ends at its first zero byte, so MakeJpg's array is searched for as two bytes.
  const size_t n = std::strlen(tag);
  for (size_t i = 0; i + n <= f.size(); ++i)
    if (std::memcmp(f.data() + i, tag, n) == 0) return i;
  if (required) ADD_FAILURE() << "no " << tag << " in the file";
  return 0;
}

// Below 32768, so it fits the 16-bit fields of JPEG and Terragen even when they are signed.
constexpr uint32_t kClaim = 30000;

// A small picture written by GDAL, 16 x 16, grey or RGB.
void WriteSmall(const std::string& path, const char* driver, int bands, GDALDataType type,
                const char* const* options = nullptr) {
  InitGdal();
  const int side = 16;
  GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", side, side, bands, type, nullptr);
  ASSERT_NE(mem, nullptr);
  double gt[6] = {0.0, 10.0, 0.0, 0.0, 0.0, -10.0};
  GDALSetGeoTransform(mem, gt);
  std::vector<float> v(size_t(side) * side * bands);
  // Stays below 200, so the values survive the conversion to bytes.
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(i % 200);
  // Spacings of 0 mean tightly packed, one band after the other. GDAL converts the floats to the
  // dataset's type.
  ASSERT_EQ(
      GDALDatasetRasterIO(mem, GF_Write, 0, 0, side, side, v.data(), side, side, GDT_Float32, bands, nullptr, 0, 0, 0),
      CE_None);
  GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE, const_cast<char**>(options),
                                    nullptr, nullptr);
  ASSERT_NE(out, nullptr) << CPLGetLastErrorMsg();
  GDALClose(out);
  GDALClose(mem);
}

// GeoTIFF: a sparse file of the claimed size, written by GDAL itself (no
// strip holds data); one strip so that the file stays small.
void MakeSparseTif(const std::string& path, const char* compress) {
  InitGdal();
  const char* opts[] = {"SPARSE_OK=TRUE", "BLOCKYSIZE=30000", compress, nullptr};
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), int(kClaim), int(kClaim), 1, GDT_Byte,
                               const_cast<char**>(opts));
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  GDALClose(ds);
}

void MakeTif(const std::string& path) { MakeSparseTif(path, "COMPRESS=NONE"); }
void MakeDeflateTif(const std::string& path) { MakeSparseTif(path, "COMPRESS=DEFLATE"); }

void MakePng(const std::string& path) {
  WriteSmall(path, "PNG", 3, GDT_Byte);
  std::vector<uint8_t> f = ReadBytes(path);
  // IHDR: length, type, width, height, ..., then the CRC of type and data.
  const size_t ihdr = Find(f, "IHDR");
  // ihdr is the offset of the chunk's type, not of its length field: the width follows 4 bytes on
  // and the height 8.
  PutBE32(f, ihdr + 4, kClaim);
  PutBE32(f, ihdr + 8, kClaim);
  // The CRC covers the 4 bytes of type and 13 of data, and follows them at 17. Left stale, it
  // would get the file rejected as damaged before the claimed size mattered.
  PutBE32(f, ihdr + 17, uint32_t(crc32(0L, f.data() + ihdr, 17)));
  WriteBytes(path, f);
}

void MakeBmp(const std::string& path) {
  WriteSmall(path, "BMP", 3, GDT_Byte);
  std::vector<uint8_t> f = ReadBytes(path);
  PutLE32(f, 18, kClaim);
  PutLE32(f, 22, kClaim);
  WriteBytes(path, f);
}

void MakeJpg(const std::string& path) {
  WriteSmall(path, "JPEG", 3, GDT_Byte);
  std::vector<uint8_t> f = ReadBytes(path);
  // SOF0: marker, length, precision, height, width.
  const char sof[] = {char(0xFF), char(0xC0), 0};
  const size_t at = Find(f, sof);
  // Marker, length and precision take 2 + 2 + 1 bytes, so the height is at 5 and the width behind
  // it at 7.
  PutBE16(f, at + 5, uint16_t(kClaim));
  PutBE16(f, at + 7, uint16_t(kClaim));
  WriteBytes(path, f);
}

void MakeBt(const std::string& path) {
  WriteSmall(path, "BT", 1, GDT_Float32);
  std::vector<uint8_t> f = ReadBytes(path);
  PutLE32(f, 10, kClaim);  // columns
  PutLE32(f, 14, kClaim);  // rows
  WriteBytes(path, f);
}

void MakeTer(const std::string& path) {
  const char* span[] = {"MINUSERPIXELVALUE=0", "MAXUSERPIXELVALUE=1000", nullptr};
  WriteSmall(path, "Terragen", 1, GDT_Float32, span);
  std::vector<uint8_t> f = ReadBytes(path);
  // Chunks "SIZE" (side - 1), and for oblong maps "XPTS" and "YPTS", 16-bit
  // each.
  const uint16_t side = uint16_t(kClaim);
  const uint16_t size = uint16_t(kClaim - 1);
  std::memcpy(f.data() + Find(f, "SIZE") + 4, &size, 2);
  for (const char* tag : {"XPTS", "YPTS"}) {
    // A square picture may come without these chunks, so a missing one is no failure; 0 then means
    // there is nothing to patch.
    const size_t at = Find(f, tag, false);
    if (at) std::memcpy(f.data() + at + 4, &side, 2);
  }
  WriteBytes(path, f);
}

// One case: make writes the whole file, and the extension and map type select how it is loaded.
// The same picture can serve both as heightfield and as texture.
struct SLying {
  const char* name;
  const char* file;
  int mapType;
  std::function<void(const std::string&)> make;
};

std::string Name(const ::testing::TestParamInfo<SLying>& info) { return info.param.name; }

class LyingHeaderTest : public StrataTest, public ::testing::WithParamInterface<SLying> {};

TEST_P(LyingHeaderTest, IsRefusedWithoutAllocatingTheClaim) {
  const SLying& c = GetParam();
  const std::string path = Path(c.file);
  c.make(path);
  // An ASSERT inside make returns only from the helper, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_LT(bytes.size(), 8192u);
  // GDAL itself takes the header at its word.
  InitGdal();
  // Shows that GDAL accepts the forged header. The refusal below is therefore Strata's own and not
  // a file that GDAL fails to open.
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  EXPECT_EQ(GDALGetRasterXSize(ds), int(kClaim));
  EXPECT_EQ(GDALGetRasterYSize(ds), int(kClaim));
  GDALClose(ds);

  const std::vector<uint8_t> old = MakeBytes(321, 5);
  std::vector<uint8_t> mine = old;
  SRasterDesc got;
  got.width = 17;
  std::string err;
  {
    // The limit covers the load alone; making the file and opening it in GDAL happen outside.
    // Without a sanitizer the reason and the untouched pixels are still checked.
    const CAllocationLimit limit;
    if (!limit.Active()) std::fprintf(stderr, "no sanitizer: the allocation limit is not enforced\n");
    EXPECT_FALSE(LoadRaster(path.c_str(), nullptr, c.mapType, SCodecOptions{}, got, mine, err));
  }
  ExpectReason(err, "map size in header does not match the data in file", path);
  EXPECT_TRUE(mine == old) << "the caller's pixels changed";
  EXPECT_EQ(got.width, 17);
}

INSTANTIATE_TEST_SUITE_P(Claims30000, LyingHeaderTest,
                         ::testing::Values(SLying{"Tif", "lie.tif", 20, MakeTif},
                                           SLying{"DeflateTif", "lie2.tif", 20, MakeDeflateTif},
                                           SLying{"Png", "lie.png", 20, MakePng},
                                           SLying{"PngTexture", "lie.png", 3, MakePng},
                                           SLying{"Bmp", "lie.bmp", 3, MakeBmp}, SLying{"Jpg", "lie.jpg", 20, MakeJpg},
                                           SLying{"JpgTexture", "lie.jpg", 3, MakeJpg},
                                           SLying{"Bt", "lie.bt", 20, MakeBt}, SLying{"Ter", "lie.ter", 20, MakeTer}),
                         Name);

// A JPEG cut short: the decoder's warning fails the load, with GDAL's words
// for the cause.
TEST_F(StrataTest, JpegCutShortIsRefused) {
  const int w = 256, h = 192;
  std::vector<uint8_t> rgb = MakeBytes(size_t(w) * h * 3, 3);
  const std::string whole = Path("whole.jpg");
  std::string err;
  ASSERT_TRUE(SaveRaster(whole.c_str(), nullptr, Desc(w, h, 3), rgb.data(), SCodecOptions{}, err)) << err;
  const std::vector<uint8_t> bytes = ReadBytes(whole);
  SRasterDesc got;
  std::vector<uint8_t> px;
  // The whole file has to load first, so that the failures below can be put down to the cut.
  ASSERT_TRUE(LoadRaster(whole.c_str(), nullptr, 3, SCodecOptions{}, got, px, err)) << err;
  for (double part : {0.25, 0.5, 0.75, 0.95}) {
    SCOPED_TRACE(part);
    const std::string path = Path("cut.jpg");
    // Rounds down to whole bytes. At 0.95 only the last twentieth is missing, so most of the
    // picture could still be decoded, and the load must fail all the same.
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(double(bytes.size()) * part)));
    const std::vector<uint8_t> old = MakeBytes(99, 1);
    std::vector<uint8_t> mine = old;
    // Heightfield and texture loads must both refuse the file and leave the old 99 bytes in place.
    for (int type : {3, 20}) {
      EXPECT_FALSE(LoadRaster(path.c_str(), nullptr, type, SCodecOptions{}, got, mine, err));
      ExpectReason(err, "cannot read the pixels of file (GDAL: *)", path);
      EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos) << err;
      EXPECT_TRUE(mine == old);
    }
  }
}

}  // namespace
}  // namespace strata
