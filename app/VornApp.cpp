#include "app/VornApp.h"

#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/ResourceApp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "platform/Folders.h"
#include "platform/MsgBox.h"
#include "platform/Time.h"

namespace vorn {

namespace {
std::atomic<CVornApp*> g_app{nullptr};

constexpr int kLogAttempts = 50;
constexpr uint32_t kLogRetryMs = 100;

std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Writes all of text to fd; false on a short write that cannot be finished.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Takes an advisory lock on fd, retrying for a while; another instance holds
// it only while it reads and rewrites a few lines.
bool LockFile(int fd) {
  for (int attempt = 0; attempt < kLogAttempts; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    SleepMs(kLogRetryMs);
  }
  return false;
}

// The session ids of sid.dat: repeated "%d " scans until one fails.
std::vector<std::string> ParseSidList(const std::string& text) {
  std::vector<std::string> names;
  const char* p = text.c_str();
  int value = 0, used = 0;
  while (std::sscanf(p, "%d %n", &value, &used) == 1) {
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
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
  return WriteAll(fd, text) && ::fsync(fd) == 0;
}

// sid.dat opened and locked for the life of the object.
class CSidFile {
 public:
  explicit CSidFile(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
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
  bool Rewrite() { return m_fd >= 0 && RewriteFd(m_fd, m_names); }

 private:
  int m_fd = -1;
  bool m_locked = false;
  std::vector<std::string> m_names;
};

// Hardware lines of the start-up log: processors, memory, system.
void LogHardwareReport() {
  WriteLogStr("Hardware report follows:");
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model;
  int index = -1;
  auto flush = [&](const std::string& mhz) {
    if (index >= 0 && index < 8 && !model.empty())
      WriteLogStr(StrFormat("CPU%d: %s", index, model.c_str()) + (mhz.empty() ? "" : " (" + mhz + " MHz)"));
  };
  std::string mhz;
  while (std::getline(cpuinfo, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (key == "processor") {
      flush(mhz);
      index = std::atoi(value.c_str());
      model.clear();
      mhz.clear();
    } else if (key == "model name") {
      model = value;
    } else if (key == "cpu MHz") {
      mhz = StrFormat("%d", static_cast<int>(std::atof(value.c_str())));
    }
  }
  flush(mhz);
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    WriteLogStr(StrFormat("RAM: %dMb (phys)", static_cast<int>((static_cast<int64_t>(pages) * pageSize) >> 20)));
  utsname name{};
  if (uname(&name) == 0)
    WriteLogStr(StrFormat("Operating system: %s %s %s", name.sysname, name.release, name.machine));
}

// True when path lies strictly beneath root, after resolving links.
bool IsStrictlyBeneath(const std::string& path, const std::string& root) {
  if (root.empty() || path.empty()) return false;
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  auto r = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // trailing separator of the root
    if (pi == p.end() || *pi != *ri) return false;
  }
  return pi != p.end() && !pi->empty();
}
}  // namespace

CVornApp* GetVornApp() { return g_app.load(); }

CVornApp::CVornApp(const SVornAppFolders& folders)
    : m_programDir(TrimSlash(folders.programDir.empty() ? GetProgramFolder() : folders.programDir)),
      m_userDir(TrimSlash(folders.userDir.empty() ? GetUserFolder(GetVersionStr4()) : folders.userDir)),
      m_logDir(TrimSlash(folders.logDir.empty() ? GetLogFolder(m_userDir) : folders.logDir)),
      m_tempRoot(TrimSlash(folders.tempRoot.empty() ? GetTempRootFolder() : folders.tempRoot)) {
  m_startTick = GetTickCount();
  g_app.store(this);
  SetReportSink(this);
}

CVornApp::~CVornApp() {
  if (m_initialised) ExitInstance();
  if (GetReportSink() == this) SetReportSink(nullptr);
  CVornApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

bool CVornApp::InitInstance(bool withSettings) {
  m_startTick = GetTickCount();
  m_shuttingDown.store(false);
  if (!CreateDir(m_userDir)) {
    Notify(StrFormat("Cannot create working directory '%s'.\r\n\r\nVorn will now exit.", m_userDir.c_str()).c_str(),
           MB_OK | MB_ICONERROR);
    return false;
  }
  if (!CreateDir(m_logDir)) {
    Notify(StrFormat("Cannot create log directory '%s'.\r\n\r\nVorn will now exit.", m_logDir.c_str()).c_str(),
           MB_OK | MB_ICONERROR);
    return false;
  }
  if (!InitLogFile()) return false;
  WriteLogStr("Initialising application");
  WriteLogStr(StrFormat("Version: %s", GetVersionStr().c_str()));
  WriteLogStr(StrFormat("Execution dir is '%s'", m_programDir.c_str()));
  WriteLogStr(StrFormat("Userland dir is '%s'", m_userDir.c_str()));
  LogHardwareReport();
  // The paths file may move the temporary root, so it comes first.
  if (withSettings) LoadPathsIni();
  // A folder that cannot be made shows up when it is first used.
  CreateDir(m_tempRoot);
  WriteLogStr(StrFormat("Temporary dir is '%s'", m_tempRoot.c_str()));
  GetSID();
  WriteLogStr("Seeding random number generator");
  SeedRand(static_cast<uint32_t>(std::time(nullptr)));
  if (withSettings) {
    RegisterMapVarTypes();
    if (!InitProjectObject()) return false;
    InitResources();
    LoadSettings();
    m_settingsLoaded = true;
  }
  m_initialised = true;
  return true;
}

void CVornApp::ExitInstance() {
  m_shuttingDown.store(true);
  if (!m_initialised) return;
  m_initialised = false;
  if (CMapGroup* group = m_mapGroup.load()) {
    WriteLogStr("CVornApp::ExitInstance - releasing project");
    group->FreeGroup(true);
  }
  if (m_settingsLoaded) {
    SaveSettings();
    m_settingsLoaded = false;
  }
  if (m_mapGroup.load()) {
    WriteLogStr("CVornApp::ExitInstance - deleting map group");
    FreeProjectObject();
  }
  int sid;
  {
    CCritLock guard(m_sidLock);
    sid = m_sid;
  }
  if (m_deleteTempOnExit && sid >= 0) {
    const std::string session = StrFormat("%s/%d", m_tempRoot.c_str(), sid);
    // Only a folder beneath the temporary root is ever removed here.
    if (IsDirectory(session) && IsStrictlyBeneath(session, m_tempRoot)) DeleteDir(session);
  }
  ReleaseSID();
  WriteLogStr("Vorn session ended");
}

std::string CVornApp::GetLogPath() const { return m_logDir + "/log.txt"; }

bool CVornApp::GetTempDir(std::string& out, bool session) {
  out = session ? StrFormat("%s/%d", m_tempRoot.c_str(), GetSID()) : m_tempRoot;
  return CreateDir(out);
}

std::string CVornApp::GetTempDir(bool session) {
  std::string out;
  GetTempDir(out, session);
  return out;
}

void CVornApp::SetTempRoot(const std::string& root) {
  if (!root.empty()) m_tempRoot = TrimSlash(root);
}

bool CVornApp::InitLogFile() {
  const std::string path = GetLogPath();
  bool created = false;
  {
    CCritLock guard(m_logLock);
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::string date, time;
      GetDateStr(date);
      GetTimeStr(time);
      created = std::fprintf(f, "Vorn session commenced at %s on %s\n\n\n", time.c_str(), date.c_str()) > 0;
      created = (std::fclose(f) == 0) && created;
    }
    m_logReady.store(created);
  }
  if (!created)
    Notify(StrFormat("CVornApp::InitLogFile error:\r\n\r\nCannot create the log file at '%s'.\r\n\r\nVorn will now exit.",
                     path.c_str())
               .c_str(),
           MB_OK | MB_ICONERROR);
  return created;
}

void CVornApp::WriteLogStr(const char* text) {
  if (!text || !*text) return;
  if (!m_logReady.load()) return;  // before the log exists entries are lost
  std::string line;
  for (const char* p = text; *p; ++p)
    if (*p != '\r') line += *p;
  line += '\n';
  if (!WriteLogLine(line))
    // Shown after the log lock is released: the GUI thread may itself be
    // waiting for that lock while it would show this box.
    ShowMessageBoxNoLog("CVornApp::WriteLogStr error: cannot initialise error log file", "Vorn",
                        MB_OK | MB_ICONERROR);
}

bool CVornApp::WriteLogLine(const std::string& line) {
  CCritLock guard(m_logLock);
  const std::string path = GetLogPath();
  for (int attempt = 0; attempt < kLogAttempts; ++attempt) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Exclusive against another instance writing at the same moment.
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        bool ok = WriteAll(fd, line);
        flock(fd, LOCK_UN);
        ::close(fd);
        if (ok) return true;
      } else {
        ::close(fd);
      }
    }
    SleepMs(kLogRetryMs);
  }
  return false;
}

void CVornApp::ReportError(const char* text) {
  if (!text || !*text) return;
  WriteLogStr(StrFormat("\n%s\n", text));
  m_eventLog.AddText(StrFormat("%s\r\n\r\n", text));
}

void CVornApp::Notify(const char* text, unsigned style) {
  WriteLogStr(StrFormat("Notification: '%s', style = %d", text ? text : "", static_cast<int>(style)));
  if (m_interactive.load() == 1) ShowMessageBox(text ? text : "", "Vorn", style);
}

int CVornApp::Query(const char* text, unsigned style, int defaultAnswer) {
  int answer = m_interactive.load() == 1 ? ShowMessageBox(text ? text : "", "Vorn", style) : defaultAnswer;
  const char* suffix;
  switch (answer) {
    case IDOK: suffix = " returned IDOK"; break;
    case IDCANCEL: suffix = " returned IDCANCEL"; break;
    case IDYES: suffix = " returned IDYES"; break;
    case IDNO: suffix = " returned IDNO"; break;
    default: suffix = " returned unknown value"; break;
  }
  WriteLogStr(StrFormat("Query: '%s'", text ? text : "") + suffix);
  return answer;
}

void CVornApp::WriteFileToLog(const char* path) {
  const std::string name = path ? path : "";
  try {
    std::ifstream in(name, std::ios::binary);
    if (name.empty() || !in || IsDirectory(name)) {
      WriteLogStr(StrFormat("CVornApp::WriteFileToLog error:\r\n - could not open file '%s'", name.c_str()));
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    WriteLogStr(StrFormat("Contents of '%s' follow:", name.c_str()));
    WriteLogStr(text.str());
  } catch (...) {
    ReportError(StrFormat("CVornApp::WriteFileToLog error:\r\n - exception encountered when logging file '%s'",
                          name.c_str()));
  }
}

int CVornApp::GetSID() {
  CCritLock guard(m_sidLock);
  if (m_sid >= 0) return m_sid;
  CreateDir(m_tempRoot);
  const std::string path = m_tempRoot + "/sid.dat";
  CSidFile file(path);
  std::vector<std::string>& names = file.Names();
  int id = 1;
  for (;; ++id) {
    const std::string name = StrFormat("%d", id);
    bool used = false;
    for (const std::string& n : names) used = used || n == name;
    if (!used) break;
  }
  names.push_back(StrFormat("%d", id));
  m_sid = id;
  if (!file.Rewrite()) ReportError(StrFormat("CVornApp::GetSID error:\r\n - cannot write SID file '%s'", path.c_str()));
  WriteLogStr(StrFormat("Session ID is %d", id));
  return id;
}

void CVornApp::ReleaseSID() {
  CCritLock guard(m_sidLock);
  if (m_sid < 0) return;
  CSidFile file(m_tempRoot + "/sid.dat");
  std::vector<std::string>& names = file.Names();
  const std::string name = StrFormat("%d", m_sid);
  for (auto it = names.begin(); it != names.end(); ++it) {
    if (*it != name) continue;
    names.erase(it);
    if (!file.Rewrite()) ReportError("CVornApp::GetSID error:\r\n - cannot write SID file");
    WriteLogStr(StrFormat("Session ID %d released", m_sid));
    return;
  }
  ReportError("CVornApp::ReleaseSID error:\r\n - SID is not in file");
}

}  // namespace vorn
