/*
 * Loads read a whole regular file into memory, and saves go through a temporary file that is
 * renamed over the target only after a successful sync, so a failed save leaves the old target in
 * place. CReplacingFile fixes the temporary name on construction; then either WriteAndCommit fills
 * that file, or another writer fills TempPath() and Commit follows. Errors reach the caller as a
 * message set by Fail.
 */
#include "RasterFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace strata {

namespace {

// Keeps temporary names apart within one process, across threads too; the process id in the name
// does so between processes.
std::atomic<unsigned> g_tempSerial{0};

// write may accept fewer bytes than offered: if it takes 4 of 10, the next round offers the last
// 6. A return of 0 counts as failure, so the loop cannot spin.
bool WriteAllFd(int fd, const uint8_t* p, size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// fsync acts on the file rather than on one descriptor's writes, so a fresh read-only descriptor
// will do.
bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

}  // namespace

bool Fail(std::string& err, const std::string& reason, const char* path) {
  err = reason + " '" + (path ? path : "") + "'";
  return false;
}

bool CheckRasterSize(int64_t width, int64_t height, int pixelSize, const char* path, std::string& err) {
  // Each factor is bounded before the products, so nothing overflows.
  if (width < 1 || height < 1 || width > kMaxMapPixels || height > kMaxMapPixels || width * height > kMaxMapPixels ||
      pixelSize < 1 || width * height * pixelSize > kMaxMapBytes) {
    return Fail(err, "map size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range in file",
                path);
  }
  return true;
}

bool CheckSaveDesc(const SRasterDesc& desc, const void* pixels, const char* path, std::string& err) {
  if (!path || !*path) return Fail(err, "no file name given for", path);
  // The map type dictates the pixel size, so a mismatch is refused before the byte count is
  // derived from it.
  if (desc.pixelSize < 1 || desc.pixelSize != PixelSizeOf(desc.mapType))
    return Fail(err, "invalid map type " + std::to_string(desc.mapType) + " for", path);
  if (!CheckRasterSize(desc.width, desc.height, desc.pixelSize, path, err)) return false;
  if (!pixels) return Fail(err, "no pixels to save to", path);
  return true;
}

bool ReadWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& out, std::string& err) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(err, "cannot open file", path);
  struct stat st {};
  // A directory can be opened read-only too, hence the type check before st_size is used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(err, "not a regular file", path);
  }
  if (uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    return Fail(err, "file too large", path);
  }
  std::vector<uint8_t> data(size_t(st.st_size));
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // An early end of file and a read error both stop here; the count check below rejects either.
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got != data.size()) return Fail(err, "cannot read file", path);
  out.swap(data);
  return true;
}

CReplacingFile::CReplacingFile(const char* target) : m_target(target ? target : "") {
  // The extension is everything after the first dot of the file name.
  const size_t slash = m_target.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  // Starting at the name skips dots in directories: "a.b/map" has no extension, so the tag goes
  // last.
  const size_t dot = m_target.find('.', nameAt);
  std::string tag = "~";
  tag += std::to_string(::getpid());
  tag += '-';
  tag += std::to_string(g_tempSerial.fetch_add(1));
  if (dot == std::string::npos)
    m_temp = m_target + tag;
  else
    m_temp = m_target.substr(0, dot) + tag + m_target.substr(dot);
}

CReplacingFile::~CReplacingFile() {
  if (!m_committed) ::unlink(m_temp.c_str());
}

bool CReplacingFile::WriteAndCommit(const void* data, size_t size, std::string& err) {
  const int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(err, "cannot create file", m_target.c_str());
  bool ok = WriteAllFd(fd, static_cast<const uint8_t*>(data), size);
  ok = ok && ::fsync(fd) == 0;
  // close comes first in the expression so that it also runs after a failed write or sync.
  ok = (::close(fd) == 0) && ok;
  if (!ok) return Fail(err, std::string("cannot write file (") + std::strerror(errno) + ")", m_target.c_str());
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return Fail(err, "cannot replace file", m_target.c_str());
  // Stops the destructor from unlinking the temporary path, which the rename has used up.
  m_committed = true;
  return true;
}

bool CReplacingFile::Commit(std::string& err) {
  if (!SyncFile(m_temp)) return Fail(err, "cannot write file", m_target.c_str());
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return Fail(err, "cannot replace file", m_target.c_str());
  m_committed = true;
  return true;
}

}  // namespace strata
