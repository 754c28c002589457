#include "support/core/ReportCapture.h"

namespace vorn {

CReportCapture::CReportCapture() : m_previous(GetReportSink()) { SetReportSink(this); }
CReportCapture::~CReportCapture() { SetReportSink(m_previous); }

std::string CReportCapture::AllErrors() const {
  std::string all;
  for (const auto& e : m_errors) all += e + "\n";
  return all;
}

void CReportCapture::Clear() {
  m_errors.clear();
  m_logs.clear();
  m_notes.clear();
  m_queries.clear();
}

void CReportCapture::WriteLogStr(const char* text) { m_logs.emplace_back(text ? text : ""); }
void CReportCapture::ReportError(const char* text) { m_errors.emplace_back(text ? text : ""); }
void CReportCapture::Notify(const char* text, unsigned) { m_notes.emplace_back(text ? text : ""); }
int CReportCapture::Query(const char* text, unsigned, int defaultAnswer) {
  m_queries.emplace_back(text ? text : "");
  return m_answer < 0 ? defaultAnswer : m_answer;
}
void CReportCapture::WriteFileToLog(const char* path) { m_logs.emplace_back(path ? path : ""); }

}  // namespace vorn
