#pragma once
// CSession: what belongs to one run of the program: the session id (kept in
// "<temporary root>/sid.dat" with the ids of the other running instances),
// the temporary root and the session's folder "<root>/<sid>", the counter of
// unique ids, the start tick and the shutting-down flag. The application
// object holds one and installs it (SetSession); lower layers reach it
// through GetSession(), which is null when none is installed.
//
// Storage: the root path and the id in the object; sid.dat on disk, read
// and rewritten under an advisory lock on the file.
// Threads: any thread. The counter and the flag are atomics; the id and the
// root are guarded by the session lock.
// Lock order: the session lock before the log's lock (GetSID logs while
// holding it); the settings tree's lock may be held when a session call is
// made, never the other way round.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace vorn {

class CSession {
 public:
  explicit CSession(std::string tempRoot);
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  // Root (session false) or the session's subfolder "<root>/<sid>" (true);
  // the folder is created with its parents. The text is given even when the
  // folder could not be created.
  bool GetTempDir(std::string& out, bool session);
  std::string GetTempDir(bool session);
  // The settings set the root from Paths.Vorn.TempDir before the id is
  // allocated; an empty root is ignored.
  void SetTempRoot(const std::string& root);
  std::string GetTempRoot() const;

  // The id: allocated on first call under an advisory lock on sid.dat.
  int GetSID();
  // Takes the id out of sid.dat again (shutdown).
  void ReleaseSID();
  // Deletes the session's folder when it lies beneath the temporary root
  // (links resolved); nothing else is ever removed.
  void DeleteSessionFolder();

  int GetNextUID() { return m_nextUID.fetch_add(1); }
  uint32_t GetStartTick() const { return m_startTick.load(); }
  void SetStartTick(uint32_t tick) { m_startTick.store(tick); }
  bool IsShuttingDown() const { return m_shuttingDown.load(); }
  void SetShuttingDown(bool on) { m_shuttingDown.store(on); }

 private:
  mutable std::recursive_mutex m_lock;  // guards m_tempRoot and m_sid
  std::string m_tempRoot;
  int m_sid = -1;
  std::atomic<int> m_nextUID{0};
  std::atomic<uint32_t> m_startTick{0};
  std::atomic<bool> m_shuttingDown{false};
};

// The installed session (null removes it); null when none is installed.
void SetSession(CSession* session);
CSession* GetSession();

}  // namespace vorn
