/*
 * Collects reports in four lists, one per kind, while the object is the installed sink. Writers,
 * AllErrors and Clear share one mutex. The destructor puts back the sink found at construction, so
 * nested captures must end in reverse order.
 */
#include "support/core/ReportCapture.h"

namespace vorn {

CReportCapture::CReportCapture() : m_previous(GetReportSink()) { SetReportSink(this); }
CReportCapture::~CReportCapture() { SetReportSink(m_previous); }

std::string CReportCapture::AllErrors() const {
  std::lock_guard<std::mutex> hold(m_lock);
  std::string all;
  // Each error ends with a newline, the last one too: "a" and "b" give "a\nb\n".
  for (const auto& e : m_errors) all += e + "\n";
  return all;
}

void CReportCapture::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_errors.clear();
  m_logs.clear();
  m_notes.clear();
  m_queries.clear();
}

void CReportCapture::WriteLogStr(const char* text) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_logs.emplace_back(text ? text : "");
}
void CReportCapture::ReportError(const char* text) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_errors.emplace_back(text ? text : "");
}
void CReportCapture::Notify(const char* text, unsigned) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_notes.emplace_back(text ? text : "");
}
int CReportCapture::Query(const char* text, unsigned, int defaultAnswer) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_queries.emplace_back(text ? text : "");
  // Any negative m_answer means the caller's default; 0 is a real answer.
  return m_answer < 0 ? defaultAnswer : m_answer;
}
void CReportCapture::WriteFileToLog(const char* path) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_logs.emplace_back(path ? path : "");
}

}  // namespace vorn
