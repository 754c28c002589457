/*
 * Turns report text into appends to log.txt and decides which reports also reach the event log or
 * a message box. WriteLogStr is the common way in: it drops text until InitLogFile has set the
 * ready flag, cleans it, and has WriteLogLine append it under both the thread lock and the file
 * lock. ReportError, Notify and Query add their own framing first. InitLogFile therefore has to
 * succeed before anything reaches the disk.
 */
#include "core/log/AppLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "platform/MsgBox.h"
#include "platform/Time.h"

namespace vorn {

namespace {
constexpr int kLogAttempts = 50;
constexpr uint32_t kLogRetryMs = 100;

}  // namespace

CAppLog::CAppLog(std::string logDir) : m_logDir(std::move(logDir)) {}

bool CAppLog::InitLogFile() {
  const std::string path = GetLogPath();
  bool created = false;
  {
    std::lock_guard guard(m_logLock);
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::string date, time;
      GetDateStr(date);
      GetTimeStr(time);
      created = std::fprintf(f, "Vorn session commenced at %s on %s\n\n\n", time.c_str(), date.c_str()) > 0;
      // Buffered text may only fail to reach the disk at fclose, so its result counts too. It
      // stands first in the condition so that the file is closed even after a failed fprintf.
      created = (std::fclose(f) == 0) && created;
    }
    m_logReady.store(created);
  }
  // The ready flag is false here, so Notify's log line is dropped and only the box, if
  // interactive, tells the user.
  if (!created)
    Notify(
        StrFormat("CVornApp::InitLogFile error:\r\n\r\nCannot create the log file at '%s'.\r\n\r\nVorn will now exit.",
                  path.c_str())
            .c_str(),
        MB_OK | MB_ICONERROR);
  return created;
}

void CAppLog::WriteLogStr(const char* text) {
  if (!text || !*text) return;
  if (!m_logReady.load()) return;  // before the log exists entries are lost
  std::string line;
  // Drops carriage returns and ends the entry with one newline: "a\r\nb" is stored as "a\nb\n".
  for (const char* p = text; *p; ++p)
    if (*p != '\r') line += *p;
  line += '\n';
  if (!WriteLogLine(line))
    // Shown after the log lock is released: the GUI thread may itself be
    // waiting for that lock while it would show this box.
    ShowMessageBoxNoLog("CVornApp::WriteLogStr error: cannot initialise error log file", "Vorn", MB_OK | MB_ICONERROR);
}

bool CAppLog::WriteLogLine(const std::string& line) {
  std::lock_guard guard(m_logLock);
  const std::string path = GetLogPath();
  // LOCK_NB keeps each try from blocking, so the wait is bounded: 50 sleeps of 100 ms, about 5
  // seconds. Other threads that log wait on m_logLock meanwhile.
  for (int attempt = 0; attempt < kLogAttempts; ++attempt) {
    // O_APPEND places the write at the current end even if another instance has lengthened the
    // file since.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Exclusive against another instance writing at the same moment.
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        bool ok = WriteAllToFd(fd, line);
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

void CAppLog::ReportError(const char* text) {
  if (!text || !*text) return;
  WriteLogStr(StrFormat("\n%s\n", text).c_str());
  // Runs whether or not the log file is ready, so early errors still reach the event log.
  m_eventLog.AddText(StrFormat("%s\r\n\r\n", text));
}

void CAppLog::Notify(const char* text, unsigned style) {
  WriteLogStr(StrFormat("Notification: '%s', style = %d", text ? text : "", static_cast<int>(style)).c_str());
  if (m_interactive.load() == 1) ShowMessageBox(text ? text : "", "Vorn", style);
}

int CAppLog::Query(const char* text, unsigned style, int defaultAnswer) {
  // Any flag value other than 1 takes the default answer unasked. The line is logged afterwards
  // because it includes the answer.
  int answer = m_interactive.load() == 1 ? ShowMessageBox(text ? text : "", "Vorn", style) : defaultAnswer;
  const char* suffix;
  switch (answer) {
    case IDOK: suffix = " returned IDOK"; break;
    case IDCANCEL: suffix = " returned IDCANCEL"; break;
    case IDYES: suffix = " returned IDYES"; break;
    case IDNO: suffix = " returned IDNO"; break;
    default: suffix = " returned unknown value"; break;
  }
  WriteLogStr((StrFormat("Query: '%s'", text ? text : "") + suffix).c_str());
  return answer;
}

void CAppLog::WriteFileToLog(const char* path) {
  const std::string name = path ? path : "";
  try {
    std::ifstream in(name, std::ios::binary);
    // A directory can be opened for reading without an error on POSIX systems, so it is tested for
    // separately.
    if (name.empty() || !in || IsDirectory(name)) {
      WriteLogStr(StrFormat("CVornApp::WriteFileToLog error:\r\n - could not open file '%s'", name.c_str()).c_str());
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    WriteLogStr(StrFormat("Contents of '%s' follow:", name.c_str()).c_str());
    WriteLogStr(text.str().c_str());
  } catch (...) {
    ReportError(
        StrFormat("CVornApp::WriteFileToLog error:\r\n - exception encountered when logging file '%s'", name.c_str())
            .c_str());
  }
}

}  // namespace vorn
