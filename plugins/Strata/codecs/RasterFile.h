#pragma once
// File helpers shared by Strata's codecs: messages, the size checks against
// the host's limits, whole-file reads and the replacing save (a temporary
// file beside the target, renamed over it once complete).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "StrataCodecs.h"

namespace strata {

// deflate never packs more than 1032 bytes of output into one input byte: a
// header claiming more than that of a compressed payload is lying.
inline constexpr uint64_t kMaxInflateRatio = 1032;

// Little-endian fields of file headers (the machine is little-endian).
template <class T>
T GetLE(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void PutLE(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
template <class T>
void AppendLE(std::vector<uint8_t>& out, T v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

// err = "<reason> '<path>'"; always false, so that codecs can return it.
bool Fail(std::string& err, const std::string& reason, const char* path);

// Checks sides and byte count of a raster against the host's limits in 64
// bits; false with the message "map size %lldx%lld exceeds ...".
bool CheckRasterSize(int64_t width, int64_t height, int pixelSize, const char* path, std::string& err);
// Checks a raster description handed to a save.
bool CheckSaveDesc(const SRasterDesc& desc, const void* pixels, const char* path, std::string& err);

// Reads a whole file; refuses files larger than maxBytes.
bool ReadWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& out, std::string& err);

// A temporary file beside a target, keeping the target's extension
// ("dir/map.hf2.gz" -> "dir/map~<pid>-<n>.hf2.gz"). Removed on destruction
// unless committed; Commit renames it over the target.
class CReplacingFile {
 public:
  explicit CReplacingFile(const char* target);
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  const std::string& TempPath() const { return m_temp; }
  // Writes bytes to the temporary file, syncs it and renames it over the
  // target.
  bool WriteAndCommit(const void* data, size_t size, std::string& err);
  // For a temporary file written by someone else (GDAL): syncs it and
  // renames it over the target.
  bool Commit(std::string& err);

 private:
  std::string m_target;
  std::string m_temp;
  bool m_committed = false;
};

}  // namespace strata
