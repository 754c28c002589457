#pragma once
// Collects what the code under test reports, for exact message checks.
// Installs itself as the report sink for its lifetime and puts the previous
// sink back afterwards (an application fixture may be underneath).
#include <string>
#include <vector>

#include "core/Report.h"

namespace vorn {

class CReportCapture : public CReportSink {
 public:
  CReportCapture() : m_previous(GetReportSink()) { SetReportSink(this); }
  ~CReportCapture() override { SetReportSink(m_previous); }
  CReportCapture(const CReportCapture&) = delete;
  CReportCapture& operator=(const CReportCapture&) = delete;

  void WriteLogStr(const char* text) override { logs.emplace_back(text ? text : ""); }
  void ReportError(const char* text) override { errors.emplace_back(text ? text : ""); }
  void Notify(const char* text, unsigned style) override {
    notices.emplace_back(text ? text : "");
    noticeStyles.push_back(style);
  }
  int Query(const char* text, unsigned, int defaultAnswer) override {
    notices.emplace_back(text ? text : "");
    return defaultAnswer;
  }
  void WriteFileToLog(const char* path) override { filesLogged.emplace_back(path ? path : ""); }

  bool HasError(const std::string& text) const { return Has(errors, text); }
  bool HasLog(const std::string& text) const { return Has(logs, text); }
  bool HasNotice(const std::string& text) const { return Has(notices, text); }
  // Any error that contains the fragment.
  bool ErrorContains(const std::string& fragment) const {
    for (const auto& e : errors)
      if (e.find(fragment) != std::string::npos) return true;
    return false;
  }
  void Clear() {
    logs.clear();
    errors.clear();
    notices.clear();
    noticeStyles.clear();
    filesLogged.clear();
  }

  std::vector<std::string> logs, errors, notices, filesLogged;
  std::vector<unsigned> noticeStyles;

 private:
  static bool Has(const std::vector<std::string>& v, const std::string& text) {
    for (const auto& e : v)
      if (e == text) return true;
    return false;
  }
  CReportSink* m_previous;
};

}  // namespace vorn
