/*
 * Stores a map as a 64-byte checksummed header followed by one zlib stream of packed pixel
 * records, and reads it back. Saving compresses first, then fills in the header and hands the
 * finished bytes to CReplacingFile in one call. Loading checks the header fields before it
 * allocates the pixel buffer, and touches the caller's description and pixels only after the last
 * check. Both codecs at the end share one pair of functions, so a reader tells files apart by the
 * map type in the header, not by the extension.
 */
#include "SmfCodec.h"

#include <bit>
#include <cstring>

#include "RasterFile.h"
#include "ZStream.h"

namespace strata {

// Pixel records go to disk as raw memory, so a big-endian build would write files that break the
// layout.
static_assert(std::endian::native == std::endian::little,
              "records and headers are stored in the machine's little-endian order");

namespace {

// zlib takes lengths as uInt, so the buffer is fed in pieces of at most 1 GiB with the running CRC
// carried along; 2.5 GiB takes three calls.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    const uInt part = uInt(n > 0x40000000 ? 0x40000000 : n);
    crc = crc32(crc, p, part);
    p += part;
    n -= part;
  }
  return uint32_t(crc);
}

bool SaveContainer(const char* path, const SRasterDesc& desc, const void* pixels, std::string& err) {
  if (!CheckSaveDesc(desc, pixels, path, err)) return false;
  const size_t bytes = size_t(desc.width) * size_t(desc.height) * size_t(desc.pixelSize);
  std::vector<uint8_t> file;
  if (!DeflateBuffer(pixels, bytes, Z_DEFAULT_COMPRESSION, false, file))
    return Fail(err, "cannot compress the pixels of", path);
  // The insert may move the buffer, so h is taken after it. The zero fill also sets the reserved
  // bytes 30-31 and 52-59, which nothing below writes.
  file.insert(file.begin(), kSmfHeaderSize, 0);
  uint8_t* h = file.data();
  std::memcpy(h, kSmfMagic, 4);
  PutLE<uint16_t>(h + 4, kSmfVersion);
  PutLE<uint16_t>(h + 6, kSmfHeaderSize);
  PutLE<int32_t>(h + 8, desc.mapType);
  PutLE<uint32_t>(h + 12, uint32_t(desc.width));
  PutLE<uint32_t>(h + 16, uint32_t(desc.height));
  PutLE<uint32_t>(h + 20, uint32_t(desc.pixelSize));
  PutLE<float>(h + 24, desc.horizScale);
  h[28] = desc.wrap ? 1 : 0;
  h[29] = desc.hasRange ? 1 : 0;
  PutLE<float>(h + 32, desc.hasRange ? desc.minAlt : 0.0f);
  PutLE<float>(h + 36, desc.hasRange ? desc.maxAlt : 0.0f);
  PutLE<uint64_t>(h + 40, uint64_t(file.size() - kSmfHeaderSize));
  PutLE<uint32_t>(h + 48, Crc32(static_cast<const uint8_t*>(pixels), bytes));
  // Must come last: it covers bytes 0-59, the pixel CRC at 48 included.
  PutLE<uint32_t>(h + 60, Crc32(h, 60));
  CReplacingFile out(path);
  return out.WriteAndCommit(file.data(), file.size(), err);
}

bool LoadContainer(const char* path, int mapType, SRasterDesc& out, std::vector<uint8_t>& pixels, std::string& err) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, uint64_t(kSmfHeaderSize) + 2 * uint64_t(kMaxMapBytes), file, err)) return false;
  if (file.size() < kSmfHeaderSize) return Fail(err, "truncated file", path);
  const uint8_t* h = file.data();
  if (std::memcmp(h, kSmfMagic, 4) != 0) return Fail(err, "not a Strata map file", path);
  if (GetLE<uint32_t>(h + 60) != Crc32(h, 60)) return Fail(err, "header checksum mismatch in file", path);
  const uint16_t version = GetLE<uint16_t>(h + 4);
  const uint16_t headerSize = GetLE<uint16_t>(h + 6);
  if (version < 1 || version > kSmfVersion)
    return Fail(err, "unsupported version " + std::to_string(version) + " of file", path);
  // A larger header is accepted and skipped. The upper bound also keeps the subtraction for
  // present from wrapping below zero.
  if (headerSize < kSmfHeaderSize || headerSize > file.size()) return Fail(err, "truncated file", path);
  const int32_t fileType = GetLE<int32_t>(h + 8);
  if (fileType != mapType)
    return Fail(err,
                "map type " + std::to_string(fileType) + " in file where " + std::to_string(mapType) + " was asked for",
                path);
  // Read unsigned and widened, so a side of 2^31 or more stays positive and reaches the size check
  // as it is.
  const int64_t width = GetLE<uint32_t>(h + 12);
  const int64_t height = GetLE<uint32_t>(h + 16);
  const int64_t pixelSize = GetLE<uint32_t>(h + 20);
  if (pixelSize != PixelSizeOf(mapType))
    return Fail(err, "pixel size " + std::to_string(pixelSize) + " does not fit the map type in file", path);
  if (!CheckRasterSize(width, height, int(pixelSize), path, err)) return false;
  const uint64_t payload = GetLE<uint64_t>(h + 40);
  const uint64_t present = file.size() - headerSize;
  if (payload > present) return Fail(err, "truncated file", path);
  if (payload < present) return Fail(err, "unexpected data after the pixels in file", path);
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(pixelSize);
  // Refuses a header that claims more pixels than the payload could unpack to, before that much
  // memory is requested.
  if (bytes > payload * kMaxInflateRatio + 64)
    return Fail(err, "map size in header does not match the data in file", path);

  std::vector<uint8_t> px;
  try {
    px.resize(size_t(bytes));
  } catch (...) {
    return Fail(err, "not enough memory to load file", path);
  }
  CInflater inflater(h + headerSize, size_t(payload), false);
  if (!inflater.Read(px.data(), px.size()))
    return Fail(
        err,
        inflater.Corrupt() ? "corrupt pixel data in file" : "decompressed size does not match the map size in file",
        path);
  // Read has shown that there are enough bytes; this shows that there are no more.
  if (!inflater.AtEnd()) return Fail(err, "decompressed size does not match the map size in file", path);
  if (GetLE<uint32_t>(h + 48) != Crc32(px.data(), px.size())) return Fail(err, "pixel checksum mismatch in file", path);

  out = SRasterDesc{};
  out.width = int(width);
  out.height = int(height);
  out.mapType = mapType;
  out.pixelSize = int(pixelSize);
  out.horizScale = GetLE<float>(h + 24);
  out.wrap = h[28] != 0;
  out.hasRange = h[29] != 0;
  out.minAlt = GetLE<float>(h + 32);
  out.maxAlt = GetLE<float>(h + 36);
  pixels.swap(px);
  return true;
}

bool LoadSmf(const char* path, int mapType, const SCodecOptions&, SRasterDesc& out, std::vector<uint8_t>& pixels,
             std::string& err) {
  return LoadContainer(path, mapType, out, pixels, err);
}
bool SaveSmf(const char* path, const SRasterDesc& desc, const void* pixels, const SCodecOptions&, std::string& err) {
  return SaveContainer(path, desc, pixels, err);
}

}  // namespace

const SCodec kCodecSmf{"smf", true, true, &LoadSmf, &SaveSmf};
const SCodec kCodecWmf{"wmf", true, true, &LoadSmf, &SaveSmf};

}  // namespace strata
