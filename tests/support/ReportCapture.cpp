/*
 * Stands in as the report sink and keeps log lines, errors and notices for tests to look at. The
 * constructor remembers the sink it replaces and the destructor puts it back, so nested captures
 * must end in reverse order of creation. The lists are guarded by one mutex, and with forwarding
 * on each report also goes to the previous sink.
 */
#include "support/ReportCapture.h"

namespace vorn {

namespace {
// The callers hold the lock while this runs. An empty part matches as soon as there is one entry.
bool AnyContains(const std::vector<std::string>& v, const std::string& part) {
  for (const std::string& s : v)
    if (s.find(part) != std::string::npos) return true;
  return false;
}
}  // namespace

CReportCapture::CReportCapture(bool forward) : m_previous(GetReportSink()), m_forward(forward) {
  SetReportSink(this);
}

CReportCapture::~CReportCapture() { SetReportSink(m_previous); }

// Returns a copy made under the lock, so the caller can walk through it while other threads
// report.
std::vector<std::string> CReportCapture::Errors() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_errors;
}
std::vector<std::string> CReportCapture::LogLines() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_log;
}
std::vector<std::string> CReportCapture::Notices() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_notices;
}
bool CReportCapture::HasError(const std::string& part) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return AnyContains(m_errors, part);
}
bool CReportCapture::HasLog(const std::string& part) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return AnyContains(m_log, part);
}
void CReportCapture::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_errors.clear();
  m_log.clear();
  m_notices.clear();
}

void CReportCapture::WriteLogStr(const char* text) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.emplace_back(text ? text : "");
  }
  // Forwarded after the lock is released: a previous sink that called back into this object would
  // otherwise block on the mutex.
  if (m_forward && m_previous) m_previous->WriteLogStr(text);
}
void CReportCapture::ReportError(const char* text) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_errors.emplace_back(text ? text : "");
  }
  if (m_forward && m_previous) m_previous->ReportError(text);
}
void CReportCapture::Notify(const char* text, unsigned style) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_notices.emplace_back(text ? text : "");
  }
  if (m_forward && m_previous) m_previous->Notify(text, style);
}
// Questions are not recorded. Without forwarding, the default answer is returned at once.
int CReportCapture::Query(const char* text, unsigned style, int defaultAnswer) {
  return (m_forward && m_previous) ? m_previous->Query(text, style, defaultAnswer) : defaultAnswer;
}
void CReportCapture::WriteFileToLog(const char* path) {
  if (m_forward && m_previous) m_previous->WriteFileToLog(path);
}

}  // namespace vorn
