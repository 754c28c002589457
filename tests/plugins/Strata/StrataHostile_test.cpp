// Bad files and full disks: each load fails with "<reason> '<file>'" and
// leaves the caller's pixels as they were; sizes are refused before any
// allocation; a failed save leaves the old file whole.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>

#include "RasterFile.h"
#include "SmfCodec.h"
#include "StrataTestUtil.h"
#include "ZStream.h"

namespace strata {
namespace {

// Copies bytes because a field need not be aligned: the HF2 width starts at offset 6. Callers name
// T, since it sets how many bytes are overwritten, and the field has to lie inside the buffer.
template <class T>
void Poke(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// The inner call with a null buffer returns zlib's starting value for a CRC.
uint32_t Crc(const uint8_t* p, size_t n) { return uint32_t(crc32(crc32(0L, Z_NULL, 0), p, uInt(n))); }

// smf/wmf: the header's own checksum after an edit.
void FixHeaderCrc(std::vector<uint8_t>& f) { Poke<uint32_t>(f, 60, Crc(f.data(), 60)); }

// Replaces the zlib payload of an smf/wmf file by the compressed pixels.
void Repack(std::vector<uint8_t>& f, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> z;
  ASSERT_TRUE(DeflateBuffer(pixels.data(), pixels.size(), 6, false, z));
  // Keeps the header and drops the old payload, then appends the new one. The header still holds
  // the checksum of the old pixels, which is what SmfPixelFlip relies on.
  f.resize(kSmfHeaderSize);
  f.insert(f.end(), z.begin(), z.end());
  // The payload's length lies within the 60 bytes that the header checksum covers, so it has to be
  // written before FixHeaderCrc runs.
  Poke<uint64_t>(f, 40, z.size());
  FixHeaderCrc(f);
}

std::vector<uint8_t> Gunzip(const std::vector<uint8_t>& gz) {
  std::vector<uint8_t> out, chunk(1 << 16);
  // True selects a gzip stream; the smf and wmf payload is read with false, as a bare zlib stream.
  CInflater in(gz.data(), gz.size(), true);
  // ReadSome may hand over less than a full chunk, so only a return of 0 ends the loop.
  for (size_t n; (n = in.ReadSome(chunk.data(), chunk.size())) > 0;)
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  return out;
}
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> gz;
  EXPECT_TRUE(DeflateBuffer(raw.data(), raw.size(), 6, true, gz));
  return gz;
}

// HF2: the offset of the first line header (header, no extended header,
// then the first tile's scale and offset).
constexpr size_t kHf2FirstLine = 28 + 8;

// One row of the table below: save a good map of this type, spoil its bytes, and expect this
// reason from the load.
struct SHostile {
  const char* name;
  const char* ext;
  int mapType;
  // Turns a good file into a bad one.
  std::function<void(std::vector<uint8_t>&)> spoil;
  const char* reason;
};

// Makes the case names part of the test names. gtest wants them unique and made of letters, digits
// and underscores.
std::string Name(const ::testing::TestParamInfo<SHostile>& info) { return info.param.name; }

class HostileFileTest : public StrataTest, public ::testing::WithParamInterface<SHostile> {};

TEST_P(HostileFileTest, LoadFailsWithTheReasonAndKeepsThePixels) {
  const SHostile& c = GetParam();
  // The spoilers depend on this size: SmfSize(301, 200), SmfSize(300, 100) and Hf2Size(300, 201)
  // lie by a little against 300 x 200, and SmfPixelFlip sizes its first buffer from it. Change
  // them together.
  const int w = 300, h = 200;
  SRasterDesc desc = Desc(w, h, c.mapType);
  std::vector<uint8_t> pixels;
  // Map type 20 holds one float per pixel and gets real altitudes; the other types get arbitrary
  // bytes, pixelSize of them per pixel.
  if (c.mapType == 20) {
    const std::vector<float> heights = MakeHeights(w, h, -500.0f, 2000.0f);
    pixels.assign(reinterpret_cast<const uint8_t*>(heights.data()),
                  reinterpret_cast<const uint8_t*>(heights.data()) + heights.size() * 4);
  } else {
    pixels = MakeBytes(size_t(w) * h * desc.pixelSize, 7);
  }
  const std::string path = Path(std::string("bad.") + c.ext);
  std::string err;
  ASSERT_TRUE(SaveRaster(path.c_str(), nullptr, desc, pixels.data(), SCodecOptions{}, err)) << err;
  std::vector<uint8_t> file = ReadBytes(path);
  c.spoil(file);
  WriteBytes(path, file);

  // 1234 bytes is not the size of a 300 x 200 map, so even a bare resize of the caller's vector
  // would show.
  const std::vector<uint8_t> old = MakeBytes(1234, 99);
  std::vector<uint8_t> mine = old;
  SRasterDesc got;
  // A marker: a failed load must leave the descriptor alone as well as the pixels.
  got.width = 17;
  EXPECT_FALSE(LoadRaster(path.c_str(), nullptr, c.mapType, SCodecOptions{}, got, mine, err));
  ExpectReason(err, c.reason, path);
  EXPECT_TRUE(mine == old) << "the caller's pixels changed";
  EXPECT_EQ(got.width, 17);
}

auto Truncate(size_t keep) {
  // The length is captured by value because the lambda runs long after this function has returned.
  // The minimum keeps a shorter file as it is; resize alone would pad it with zeros.
  return [keep](std::vector<uint8_t>& f) { f.resize(std::min(f.size(), keep)); };
}
auto Halve() {
  return [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); };
}
// smf/wmf: the header claims another size, its own checksum made right.
auto SmfSize(uint32_t w, uint32_t h) {
  return [w, h](std::vector<uint8_t>& f) {
    Poke<uint32_t>(f, 12, w);
    Poke<uint32_t>(f, 16, h);
    FixHeaderCrc(f);
  };
}
// smf/wmf: one pixel bit flipped, the payload a valid zlib stream again.
auto SmfPixelFlip() {
  return [](std::vector<uint8_t>& f) {
    // Room for 16 bytes a pixel, a first guess only: the loop below goes on reading, so the real
    // pixel size need not be known here.
    std::vector<uint8_t> px(300 * 200 * 16);
    CInflater in(f.data() + kSmfHeaderSize, f.size() - kSmfHeaderSize, false);
    // Shrinks the buffer to what was really read, so that the next block is appended without a
    // gap.
    px.resize(in.ReadSome(px.data(), px.size()));
    while (true) {
      const size_t at = px.size();
      px.resize(at + 65536);
      const size_t n = in.ReadSome(px.data() + at, 65536);
      px.resize(at + n);
      if (n == 0) break;
    }
    // A third of the way in, so the flip hits pixel data. Repack then renews the compression and
    // the header checksum but not the pixel checksum, which leaves that as the one check able to
    // notice.
    px[px.size() / 3] ^= 0x10;
    Repack(f, px);
  };
}
auto FlipByte(size_t fromEnd) {
  // Counts from the end, 1 being the last byte. With 2 it hits the Adler-32 that closes a zlib
  // payload ending with the file; with 6 it hits the CRC in gzip's eight closing bytes, since the
  // last four hold the length.
  return [fromEnd](std::vector<uint8_t>& f) { f[f.size() - fromEnd] ^= 0x40; };
}
auto Hf2Size(uint32_t w, uint32_t h) {
  return [w, h](std::vector<uint8_t>& f) {
    // Unlike the smf header, nothing has to be recomputed after this edit.
    Poke<uint32_t>(f, 6, w);
    Poke<uint32_t>(f, 10, h);
  };
}
auto Hf2Depth3() {
  // Overwrites the depth byte of the first line; the tile scale and offset in front of it stay
  // valid, so the reader gets as far as the line.
  return [](std::vector<uint8_t>& f) { f[kHf2FirstLine] = 3; };
}
// HFZ: the same edits inside the compressed stream.
auto InGzip(std::function<void(std::vector<uint8_t>&)> edit) {
  return [edit](std::vector<uint8_t>& f) {
    // The edit is made on the unpacked bytes and packed again, so gzip's own checksum is right and
    // the load fails on the HF2 content, not on the compression.
    std::vector<uint8_t> raw = Gunzip(f);
    edit(raw);
    f = Gzip(raw);
  };
}

// Each row has to reach one particular check, so its spoiler repairs whatever would fail earlier.
// 0x80000000 is 2147483648, one more than a signed 32-bit integer holds, and the message must
// print it as a positive number. The depths 0 and 20 in the cases one row off are other data read
// as line headers, so they hang on the generated heights and the default precision.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        SHostile{"SmfTruncated", "smf", 10, Halve(), "truncated file"},
        SHostile{"SmfHeaderOnlyPart", "smf", 10, Truncate(40), "truncated file"},
        SHostile{"SmfSizeLying", "smf", 10, SmfSize(301, 200), "decompressed size does not match the map size in file"},
        SHostile{"SmfSizeLyingBeyondTheData", "smf", 40, SmfSize(30000, 30000),
                 "map size in header does not match the data in file"},
        SHostile{"SmfHuge", "smf", 10, SmfSize(0x80000000u, 0x80000000u),
                 "map size 2147483648x2147483648 is out of range in file"},
        SHostile{"SmfPixelBitFlip", "smf", 10, SmfPixelFlip(), "pixel checksum mismatch in file"},
        SHostile{"SmfStreamBitFlip", "smf", 40, FlipByte(2), "corrupt pixel data in file"},
        SHostile{"SmfHeaderBitFlip", "smf", 10, [](std::vector<uint8_t>& f) { f[24] ^= 1; },
                 "header checksum mismatch in file"},
        SHostile{"SmfOtherMapType", "smf", 30,
                 [](std::vector<uint8_t>& f) {
                   Poke<int32_t>(f, 8, 10);
                   // Without this the load would stop at the header checksum and never compare the
                   // map types.
                   FixHeaderCrc(f);
                 },
                 "map type 10 in file where 30 was asked for"},
        SHostile{"WmfTruncated", "wmf", 50, Halve(), "truncated file"},
        SHostile{"WmfSizeLying", "wmf", 50, SmfSize(300, 100), "decompressed size does not match the map size in file"},
        SHostile{"WmfPixelBitFlip", "wmf", 50, SmfPixelFlip(), "pixel checksum mismatch in file"},
        SHostile{"WmfHuge", "wmf", 50, SmfSize(0x80000000u, 0x80000000u),
                 "map size 2147483648x2147483648 is out of range in file"},
        SHostile{"Hf2Truncated", "hf2", 20, Halve(), "truncated file"},
        SHostile{"Hf2HeaderOnlyPart", "hf2", 20, Truncate(20), "truncated file"},
        SHostile{"Hf2SizeLying", "hf2", 20, Hf2Size(300, 201), "invalid line byte depth 0 in file"},
        SHostile{"Hf2SizeLyingFar", "hf2", 20, Hf2Size(30000, 30000), "truncated file"},
        SHostile{"Hf2Huge", "hf2", 20, Hf2Size(0x80000000u, 0x80000000u),
                 "map size 2147483648x2147483648 is out of range in file"},
        SHostile{"Hf2ByteDepth3", "hf2", 20, Hf2Depth3(), "invalid line byte depth 3 in file"},
        SHostile{"Hf2NanTileScale", "hf2", 20, [](std::vector<uint8_t>& f) { Poke<float>(f, 28, NAN); },
                 "invalid tile scale in file"},
        SHostile{"Hf2Trailing", "hf2", 20, [](std::vector<uint8_t>& f) { f.push_back(0); },
                 "unexpected data after the pixels in file"},
        SHostile{"HfzTruncated", "hfz", 20, Halve(), "truncated file"},
        SHostile{"HfzSizeLying", "hfz", 20, InGzip(Hf2Size(300, 201)), "invalid line byte depth 0 in file"},
        SHostile{"HfzSizeLyingShort", "hfz", 20, InGzip(Hf2Size(300, 199)), "invalid line byte depth 20 in file"},
        SHostile{"HfzSizeLyingFar", "hfz", 20, InGzip(Hf2Size(30000, 30000)),
                 "map size in header does not match the data in file"},
        SHostile{"HfzHuge", "hfz", 20, InGzip(Hf2Size(0x80000000u, 0x80000000u)),
                 "map size 2147483648x2147483648 is out of range in file"},
        SHostile{"HfzBitFlip", "hfz", 20, FlipByte(6), "corrupt compressed data in file"},
        SHostile{"HfzByteDepth3", "hf2.gz", 20, InGzip(Hf2Depth3()), "invalid line byte depth 3 in file"},
        SHostile{"TifTruncated", "tif", 20, Truncate(300), "cannot read the pixels of file (GDAL: *)"},
        SHostile{"TifGarbage", "tif", 20, [](std::vector<uint8_t>& f) { f.assign(100, 'x'); },
                 "cannot open file (GDAL: *)"},
        SHostile{"TifEmpty", "tif", 20, Truncate(0), "cannot open file (GDAL: *)"},
        SHostile{"PngTruncated", "png", 3, Halve(), "cannot read the pixels of file (GDAL: *)"},
        SHostile{"TerTruncated", "ter", 20, Truncate(60), "map size in header does not match the data in file"}),
    Name);

}  // namespace
}  // namespace strata

namespace strata {
namespace {

// Writes past a few bytes fail, as on a full disk.
class CFullDisk {
 public:
  explicit CFullDisk(rlim_t bytes) {
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. When the signal
    // is ignored the write returns an error instead, as it does on a full disk.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without special rights.
    rlimit small = m_old;
    small.rlim_cur = bytes;
    // A constructor cannot use ASSERT, so the result is kept for the test to check through Ok().
    m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~CFullDisk() {
    // The limit goes back first, so there is no moment with a small limit and a signal that would
    // end the process.
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  bool Ok() const { return m_ok; }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_ok = false;
};

struct SFullDisk {
  const char* ext;
  int mapType;
};

class FullDiskTest : public StrataTest, public ::testing::WithParamInterface<SFullDisk> {};

TEST_P(FullDiskTest, FailedSaveLeavesTheOldFileWhole) {
  const SFullDisk& c = GetParam();
  const SRasterDesc desc = Desc(260, 130, c.mapType);
  std::vector<uint8_t> first, second;
  if (c.mapType == 20) {
    // Two different maps, so the check at the end can tell old content from new.
    const std::vector<float> a = MakeHeights(260, 130, -50.0f, 80.0f), b = MakeHeights(260, 130, 0.0f, 900.0f);
    first.assign(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(a.data() + a.size()));
    second.assign(reinterpret_cast<const uint8_t*>(b.data()), reinterpret_cast<const uint8_t*>(b.data() + b.size()));
  } else {
    first = MakeBytes(size_t(260) * 130 * desc.pixelSize, 1);
    second = MakeBytes(first.size(), 2);
  }
  const std::string path = Path(std::string("map.") + c.ext);
  std::string err;
  ASSERT_TRUE(SaveRaster(path.c_str(), nullptr, desc, first.data(), SCodecOptions{}, err)) << err;
  const std::vector<uint8_t> before = ReadBytes(path);
  // Starts as true, so only a save that reports failure can pass. It is declared outside the block
  // because the limit holds for the whole process: the checks, which may print to a redirected
  // file, have to run after it is lifted.
  bool saved = true;
  {
    // 64 bytes let the save begin its file but not finish it.
    CFullDisk full(64);
    ASSERT_TRUE(full.Ok());
    saved = SaveRaster(path.c_str(), nullptr, desc, second.data(), SCodecOptions{}, err);
  }
  EXPECT_FALSE(saved);
  // Only the two ends of the message are fixed, which leaves room for a cause in between.
  EXPECT_TRUE(err.starts_with("cannot write file")) << err;
  EXPECT_TRUE(err.ends_with(" '" + path + "'")) << err;
  EXPECT_TRUE(ReadBytes(path) == before) << "the old file changed";
  // The map is the only entry left, so the failed save has also removed its temporary file.
  EXPECT_EQ(FolderEntries(Dir()), std::vector<std::string>{std::string("map.") + c.ext});
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDiskTest,
                         ::testing::Values(SFullDisk{"smf", 10}, SFullDisk{"wmf", 50}, SFullDisk{"hf2", 20},
                                           SFullDisk{"hfz", 20}, SFullDisk{"tif", 20}, SFullDisk{"bt", 20},
                                           SFullDisk{"ter", 20}, SFullDisk{"png", 3}, SFullDisk{"bmp", 3},
                                           SFullDisk{"jpg", 3}),
                         [](const ::testing::TestParamInfo<SFullDisk>& i) {
                           // Gives names such as smf_10.
                           return std::string(i.param.ext) + "_" + std::to_string(i.param.mapType);
                         });

TEST_F(StrataTest, SavesReplaceTheOldFileThroughATemporaryOneWithTheSameExtension) {
  // The temporary name keeps everything after the first dot of the name.
  CReplacingFile f(Path("map.hf2.gz").c_str());
  const std::string tmp = f.TempPath();
  // The temporary file lies in the same folder, because a rename can only replace a file within
  // one file system.
  EXPECT_TRUE(tmp.starts_with(Path("map~"))) << tmp;
  EXPECT_TRUE(tmp.ends_with(".hf2.gz")) << tmp;
  // The search starts behind the folder and its slash, so dots in the folder's name do not count.
  // The first dot found must be the one that opens .hf2.gz, 7 characters from the end; the unique
  // part therefore holds no dot.
  EXPECT_EQ(tmp.find('.', Dir().size() + 1), tmp.size() - 7) << tmp;
  std::string err;
  // The old file is written after the temporary name was chosen and differs in length from the new
  // content, so leftovers of it would show.
  WriteBytes(Path("map.hf2.gz"), {1, 2, 3});
  ASSERT_TRUE(f.WriteAndCommit("abcd", 4, err)) << err;
  EXPECT_EQ(ReadBytes(Path("map.hf2.gz")), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(FolderEntries(Dir()), std::vector<std::string>{"map.hf2.gz"});
}

TEST_F(StrataTest, MissingFilesAndUnknownFormatsAreRefused) {
  struct SCase {
    const char* name;
    int mapType;
    const char* reason;
  };
  // None of these files exists. The last three must still be refused for their format, so the
  // format is looked up before the file is opened. An unknown extension gives an empty format
  // name, while smf is known but does not hold map type 20.
  const SCase cases[] = {
      {"none.smf", 10, "cannot open file"},
      {"none.hfz", 20, "cannot open file"},
      {"none.tif", 20, "cannot open file (GDAL: *)"},
      {"map.xyz", 20, "no format '' to load map type 20 from"},
      {"map.smf", 20, "no format 'smf' to load map type 20 from"},
      {"map.tga", 1, "no format 'tga' to load map type 1 from"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SRasterDesc got;
    std::vector<uint8_t> px;
    std::string err;
    const std::string path = Path(c.name);
    EXPECT_FALSE(LoadRaster(path.c_str(), nullptr, c.mapType, SCodecOptions{}, got, px, err));
    ExpectReason(err, c.reason, path);
  }
}

TEST_F(StrataTest, SavesRefuseWhatTheFormatCannotHold) {
  // Enough for a 64 x 64 map of 10 bytes a pixel, but far too little for the 65536 x 65536 case,
  // which therefore has to be refused before a pixel is read.
  const std::vector<uint8_t> px(64 * 64 * 10);
  struct SCase {
    const char* name;
    SRasterDesc desc;
    const char* reason;
  };
  SRasterDesc wrongSize = Desc(64, 64, 20);
  wrongSize.pixelSize = 3;
  // 65536 x 65536 is 2^32 pixels, a count that wraps to 0 in 32 bits.
  SRasterDesc huge = Desc(0x10000, 0x10000, 1);
  const SCase cases[] = {
      {"dm.tif", Desc(64, 64, 10), "no format 'tif' to save map type 10 to"},
      {"hf.tga", Desc(64, 64, 3), "no format 'tga' to save map type 3 to"},
      {"hf.hf2", wrongSize, "invalid map type 20 for"},
      {"b.png", huge, "map size 65536x65536 is out of range in file"},
      {"z.smf", Desc(0, 64, 10), "map size 0x64 is out of range in file"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::string path = Path(c.name);
    EXPECT_FALSE(SaveRaster(path.c_str(), nullptr, c.desc, px.data(), SCodecOptions{}, err));
    ExpectReason(err, c.reason, path);
  }
  // The refusals come without leaving even an empty or temporary file.
  EXPECT_TRUE(FolderEntries(Dir()).empty());
}

TEST_F(StrataTest, Hf2TileOfHugeScaleStaysWithinFloatRange) {
  std::string err;
  const std::vector<float> heights = MakeHeights(40, 30, 0.0f, 100.0f);
  const std::string path = Path("huge.hf2");
  ASSERT_TRUE(SaveRaster(path.c_str(), nullptr, Desc(40, 30, 20), heights.data(), SCodecOptions{}, err)) << err;
  std::vector<uint8_t> f = ReadBytes(path);
  // Offset 28 is the scale of the first tile. A float ends near 3.4e38, so a stored value of 4
  // already gives 4e38, which is too much.
  Poke<float>(f, 28, 1e38f);
  WriteBytes(path, f);
  SRasterDesc got;
  std::vector<uint8_t> px;
  ASSERT_TRUE(LoadRaster(path.c_str(), nullptr, 20, SCodecOptions{}, got, px, err)) << err;
  const float* v = reinterpret_cast<const float*>(px.data());
  // Values beyond the range are clamped to the largest float. An infinity would compare greater
  // and fail here.
  EXPECT_EQ(*std::max_element(v, v + 40 * 30), std::numeric_limits<float>::max());
}

TEST_F(StrataTest, Hf2KeepsACoarserPrecision) {
  const std::vector<float> heights = MakeHeights(300, 257, -9000.0f, 9000.0f);
  SCodecOptions opt;
  opt.precision = 0.5f;
  std::string err;
  const std::string path = Path("coarse.hfz");
  ASSERT_TRUE(SaveRaster(path.c_str(), nullptr, Desc(300, 257, 20), heights.data(), opt, err)) << err;
  SRasterDesc got;
  std::vector<uint8_t> px;
  ASSERT_TRUE(LoadRaster(path.c_str(), nullptr, 20, opt, got, px, err)) << err;
  const float* v = reinterpret_cast<const float*>(px.data());
  double worst = 0.0;
  for (size_t i = 0; i < heights.size(); ++i) worst = std::max(worst, std::fabs(double(v[i]) - heights[i]));
  // Rounding to the nearest multiple of 0.5 is off by 0.25 at most.
  EXPECT_LE(worst, 0.25);
  EXPECT_GT(worst, 0.1);  // the option took effect
}

}  // namespace
}  // namespace strata
