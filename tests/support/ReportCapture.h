#pragma once
// Records every report made while it lives (errors, log lines, notices), so
// tests can check the exact message chain. Installs itself as the report
// sink and puts the previous sink back when destroyed; with forward set it
// also passes everything on to that sink (an application's log).
#include <mutex>
#include <string>
#include <vector>

#include "core/Report.h"

namespace vorn {

class CReportCapture : public CReportSink {
 public:
  explicit CReportCapture(bool forward = false);
  ~CReportCapture() override;
  CReportCapture(const CReportCapture&) = delete;
  CReportCapture& operator=(const CReportCapture&) = delete;

  std::vector<std::string> Errors() const;
  std::vector<std::string> LogLines() const;
  std::vector<std::string> Notices() const;
  // Whether any error (or log line) contains the text.
  bool HasError(const std::string& part) const;
  bool HasLog(const std::string& part) const;
  void Clear();

  void WriteLogStr(const char* text) override;
  void ReportError(const char* text) override;
  void Notify(const char* text, unsigned style) override;
  int Query(const char* text, unsigned style, int defaultAnswer) override;
  void WriteFileToLog(const char* path) override;

 private:
  CReportSink* m_previous;
  bool m_forward;
  mutable std::mutex m_lock;
  std::vector<std::string> m_errors, m_log, m_notices;
};

}  // namespace vorn
