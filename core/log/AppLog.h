#pragma once
// CAppLog: the program's log file (log.txt in the log folder) and the event
// log, and the report routing over them: a log line goes to the file, an
// error to the file and the event log, a notice to the file and (when the
// program is interactive) a message box, a question to a box or its default
// answer and then to the file. The application object holds one and
// reports through it; CHeadlessHost installs one as the report sink.
//
// Storage: log.txt, rewritten at InitLogFile and appended one whole line at
// a time (an advisory lock keeps lines of two instances apart); the event
// log's text in memory (core/log/EventLog.h).
// Threads: any thread. The interactive flag and the ready flag are atomics.
// Lock order: the log's lock is taken after the session's lock and the
// settings tree's lock; the event log's lock is never taken under it, and
// no message box is shown under it.
#include <atomic>
#include <mutex>
#include <string>

#include "core/Report.h"
#include "core/log/EventLog.h"

namespace vorn {

class CAppLog : public CReportSink {
 public:
  explicit CAppLog(std::string logDir);

  // Creates log.txt with its header line; false (after the notice) when it
  // cannot be made. Before that every log line is dropped.
  bool InitLogFile();
  std::string GetLogPath() const { return m_logDir + "/log.txt"; }
  const std::string& GetLogDir() const { return m_logDir; }

  // 1: message boxes may be shown. Starts at 0 (tests, scripts); the
  // program sets 1 once its GUI can show boxes.
  int GetInteractive() const { return m_interactive.load(); }
  void SetInteractive(int value) { m_interactive.store(value); }

  // Errors kept for the event-log window.
  CEventLogSink& GetEventLog() { return m_eventLog; }

  void WriteLogStr(const char* text) override;
  void ReportError(const char* text) override;
  void Notify(const char* text, unsigned style) override;
  int Query(const char* text, unsigned style, int defaultAnswer) override;
  void WriteFileToLog(const char* path) override;

 private:
  // Appends one line under the log lock, retrying 50 times 100 ms apart.
  bool WriteLogLine(const std::string& line);

  const std::string m_logDir;
  std::atomic<int> m_interactive{0};
  std::atomic<bool> m_logReady{false};  // log.txt created by InitLogFile
  std::recursive_mutex m_logLock;
  CEventLogSink m_eventLog;
};

}  // namespace vorn
