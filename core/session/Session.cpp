/*
 * Gives each running instance a small number of its own and a temporary folder named after it.
 * GetSID reads sid.dat under a file lock, takes the lowest free id and writes the list back;
 * ReleaseSID removes the id again, and DeleteSessionFolder removes the folder. GetTempDir calls
 * GetSID when asked for the session's folder, so the root should be set before that. CSidFile
 * holds the file lock from reading to rewriting, so that instances do not pick the same id.
 */
#include "core/session/Session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "platform/Time.h"

namespace vorn {

namespace {
std::atomic<CSession*> g_session{nullptr};

constexpr int kLockAttempts = 50;
constexpr uint32_t kLockRetryMs = 100;

// "/tmp//" becomes "/tmp", while a lone "/" stays as it is.
std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Takes an advisory lock on fd, retrying for a while; another instance holds
// it only while it reads and rewrites a few lines.
bool LockFile(int fd) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // Only a busy lock or an interrupting signal is worth another try; other errors end the wait
    // at once. The tries add up to about 5 seconds.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    SleepMs(kLockRetryMs);
  }
  return false;
}

// The session ids of sid.dat: repeated "%d " scans until one fails.
std::vector<std::string> ParseSidList(const std::string& text) {
  std::vector<std::string> names;
  const char* p = text.c_str();
  int value = 0, used = 0;
  // %n gives the length consumed and is not counted in the result, so 1 means a number was read.
  // "1\n3\n" yields "1" and "3"; the first text that is not a number ends the list.
  while (std::sscanf(p, "%d %n", &value, &used) == 1) {
    // Printing the number anew gives it one spelling, so "007" matches the id "7" when names are
    // compared as text.
    names.push_back(StrFormat("%d", value));
    p += used;
  }
  return names;
}

std::string ReadFd(int fd) {
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

bool RewriteFd(int fd, const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  // Truncating does not move the file offset, which ReadFd left at the old end. Without the seek
  // the new text would follow a run of zero bytes.
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
  return WriteAllToFd(fd, text) && ::fsync(fd) == 0;
}

// sid.dat opened and locked for the life of the object.
class CSidFile {
 public:
  explicit CSidFile(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
      // Locked before reading, so that the list reflects what the previous holder wrote.
      m_locked = LockFile(m_fd);
      m_names = ParseSidList(ReadFd(m_fd));
    } else {
      // Perhaps readable though not writable: the ids in use still count.
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      m_names = ParseSidList(text.str());
    }
  }
  ~CSidFile() {
    if (m_fd < 0) return;
    if (m_locked) flock(m_fd, LOCK_UN);
    ::close(m_fd);
  }
  std::vector<std::string>& Names() { return m_names; }
  // Fails when the file could only be read; the names then serve just to avoid ids in use.
  bool Rewrite() { return m_fd >= 0 && RewriteFd(m_fd, m_names); }

 private:
  int m_fd = -1;
  bool m_locked = false;
  std::vector<std::string> m_names;
};
}  // namespace

void SetSession(CSession* session) { g_session.store(session); }
CSession* GetSession() { return g_session.load(); }

CSession::CSession(std::string tempRoot) : m_tempRoot(TrimSlash(std::move(tempRoot))) {
  m_startTick.store(GetTickCount());
}

bool CSession::GetTempDir(std::string& out, bool session) {
  // Asking for the session's folder allocates the id if there is none yet.
  out = session ? StrFormat("%s/%d", GetTempRoot().c_str(), GetSID()) : GetTempRoot();
  return CreateDir(out);
}

std::string CSession::GetTempDir(bool session) {
  std::string out;
  GetTempDir(out, session);
  return out;
}

void CSession::SetTempRoot(const std::string& root) {
  std::lock_guard guard(m_lock);
  if (!root.empty()) m_tempRoot = TrimSlash(root);
}

std::string CSession::GetTempRoot() const {
  std::lock_guard guard(m_lock);
  return m_tempRoot;
}

int CSession::GetSID() {
  std::lock_guard guard(m_lock);
  // -1 means no id yet; once allocated, the id is returned without touching the file.
  if (m_sid >= 0) return m_sid;
  CreateDir(m_tempRoot);
  const std::string path = m_tempRoot + "/sid.dat";
  CSidFile file(path);
  std::vector<std::string>& names = file.Names();
  int id = 1;
  // Finds the lowest free id from 1 upwards: with 1, 2 and 4 in use it stops at 3.
  for (;; ++id) {
    const std::string name = StrFormat("%d", id);
    bool used = false;
    for (const std::string& n : names) used = used || n == name;
    if (!used) break;
  }
  names.push_back(StrFormat("%d", id));
  // Set before the rewrite, so a failed write is reported but the id still holds for this run.
  m_sid = id;
  if (!file.Rewrite()) ReportError(StrFormat("CVornApp::GetSID error:\r\n - cannot write SID file '%s'", path.c_str()));
  WriteLogStr(StrFormat("Session ID is %d", id));
  return id;
}

void CSession::ReleaseSID() {
  std::lock_guard guard(m_lock);
  if (m_sid < 0) return;
  CSidFile file(m_tempRoot + "/sid.dat");
  std::vector<std::string>& names = file.Names();
  const std::string name = StrFormat("%d", m_sid);
  for (auto it = names.begin(); it != names.end(); ++it) {
    if (*it != name) continue;
    // Erasing invalidates the iterator, so this branch returns instead of going on with the loop.
    names.erase(it);
    if (!file.Rewrite()) ReportError("CVornApp::GetSID error:\r\n - cannot write SID file");
    WriteLogStr(StrFormat("Session ID %d released", m_sid));
    return;
  }
  ReportError("CVornApp::ReleaseSID error:\r\n - SID is not in file");
}

void CSession::DeleteSessionFolder() {
  std::string session, root;
  {
    std::lock_guard guard(m_lock);
    // Without an id there is nothing to delete, and none is allocated just for this.
    if (m_sid < 0) return;
    root = m_tempRoot;
    session = StrFormat("%s/%d", root.c_str(), m_sid);
  }
  // Only a folder beneath the temporary root is ever removed here.
  if (IsDirectory(session) && IsPathBeneath(session, root, true)) DeleteDir(session);
}

}  // namespace vorn
