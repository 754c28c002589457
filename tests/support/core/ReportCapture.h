#pragma once
// Records what the code under test reports, for tests that check the exact
// messages. Installs itself as the report sink for its lifetime and puts back
// the sink that was there before. Workers of a pooled pass write into it
// beside each other: each record is taken under its lock.
//
//   CReportCapture rep;
//   EXPECT_FALSE(list.FindItemA(""));
//   EXPECT_EQ(rep.Errors(), Msgs({"CVarList::FindItemA error\r\n - Zero length item name"}));
#include <mutex>
#include <string>
#include <vector>

#include "core/Report.h"

namespace vorn {

using Msgs = std::vector<std::string>;

class CReportCapture : public CReportSink {
 public:
  CReportCapture();
  ~CReportCapture() override;
  CReportCapture(const CReportCapture&) = delete;
  CReportCapture& operator=(const CReportCapture&) = delete;

  const Msgs& Errors() const { return m_errors; }
  const Msgs& Logs() const { return m_logs; }
  const Msgs& Notes() const { return m_notes; }
  const Msgs& Queries() const { return m_queries; }
  // Every error joined, for "contains" checks.
  std::string AllErrors() const;
  void Clear();
  // Answer given to QueryUser; -1 (default) answers with the caller's default.
  void SetAnswer(int answer) { m_answer = answer; }

  void WriteLogStr(const char* text) override;
  void ReportError(const char* text) override;
  void Notify(const char* text, unsigned style) override;
  int Query(const char* text, unsigned style, int defaultAnswer) override;
  void WriteFileToLog(const char* path) override;

 private:
  CReportSink* m_previous;
  mutable std::mutex m_lock;
  Msgs m_errors, m_logs, m_notes, m_queries;
  int m_answer = -1;
};

}  // namespace vorn
