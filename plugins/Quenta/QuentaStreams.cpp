/*
 * Opens files for scripts and hands out a number cast to a pointer instead of the FILE* itself.
 * Open parses the mode, opens and locks the file, and stores the stream under a fresh id. Find and
 * Close look the id up, so an id that is not in this table gives null or false rather than a bad
 * access.
 */
#include "plugins/Quenta/QuentaStreams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace vorn::quenta {

namespace {

// Process-wide, so that a handle of one thread's run is never another's.
std::atomic<uintptr_t> g_nextId{1};

struct SOpenMode {
  int flags = 0;
  int lock = LOCK_SH;
  bool truncate = false;
  std::string fdopenMode;
};

// "w+b" gives O_RDWR | O_CREAT, truncation, an exclusive lock and the fdopen mode "w+"; b and t
// are accepted and dropped.
bool ParseMode(const std::string& mode, SOpenMode& out) {
  if (mode.empty()) return false;
  bool plus = false;
  for (size_t i = 1; i < mode.size(); ++i) {
    if (mode[i] == '+')
      plus = true;
    else if (mode[i] != 'b' && mode[i] != 't')
      return false;
  }
  const int access = plus ? O_RDWR : O_WRONLY;
  switch (mode[0]) {
    case 'r': out.flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w':
      out.flags = access | O_CREAT;
      out.truncate = true;
      break;
    case 'a': out.flags = access | O_CREAT | O_APPEND; break;
    default: return false;
  }
  out.lock = (mode[0] == 'r' && !plus) ? LOCK_SH : LOCK_EX;
  out.fdopenMode = std::string(1, mode[0]) + (plus ? "+" : "");
  return true;
}

FILE* OpenLocked(const std::string& path, const SOpenMode& mode) {
  // O_TRUNC is left out on purpose: it would empty the file before the lock is held. ftruncate
  // does it afterwards, and LOCK_NB makes a busy file fail at once.
  const int fd = ::open(path.c_str(), mode.flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  FILE* stream = nullptr;
  if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) && ::flock(fd, mode.lock | LOCK_NB) == 0 &&
      (!mode.truncate || ::ftruncate(fd, 0) == 0))
    stream = ::fdopen(fd, mode.fdopenMode.c_str());
  // fdopen takes over the descriptor only on success; otherwise it is closed here, which also
  // releases the lock.
  if (!stream) ::close(fd);
  return stream;
}

}  // namespace

void* CqStreamTable::Open(const std::string& path, const std::string& mode) {
  SOpenMode parsed;
  if (path.empty() || !ParseMode(mode, parsed)) return nullptr;
  FILE* stream = OpenLocked(path, parsed);
  if (!stream) return nullptr;
  const uintptr_t id = g_nextId.fetch_add(1);
  m_streams.emplace(id, stream);
  return reinterpret_cast<void*>(id);
}

FILE* CqStreamTable::Find(const void* handle) const {
  const auto it = m_streams.find(reinterpret_cast<uintptr_t>(handle));
  return it == m_streams.end() ? nullptr : it->second;
}

bool CqStreamTable::Close(const void* handle) {
  const auto it = m_streams.find(reinterpret_cast<uintptr_t>(handle));
  if (it == m_streams.end()) return false;
  FILE* stream = it->second;
  m_streams.erase(it);
  return std::fclose(stream) == 0;
}

void CqStreamTable::CloseAll() {
  for (auto& [id, stream] : m_streams) std::fclose(stream);
  m_streams.clear();
}

}  // namespace vorn::quenta
