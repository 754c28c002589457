#pragma once
// CFullDisk: while it lives, writes past a few bytes fail, as on a full
// disk (RLIMIT_FSIZE, SIGXFSZ ignored). Reports do not reach the log
// meanwhile (the log file could not be written either); the errors are
// kept for the test.
//
//   { CFullDisk full(64); ASSERT_TRUE(full.Ok()); EXPECT_FALSE(Save(...)); EXPECT_FALSE(full.Errors().empty()); }
#include <sys/resource.h>

#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include "core/Report.h"

namespace vorn {

class CFullDisk : public CReportSink {
 public:
  explicit CFullDisk(rlim_t bytes) : m_prevSink(GetReportSink()) {
    SetReportSink(this);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit small = m_old;
    small.rlim_cur = bytes;
    m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~CFullDisk() override {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
    SetReportSink(m_prevSink);
  }
  CFullDisk(const CFullDisk&) = delete;
  CFullDisk& operator=(const CFullDisk&) = delete;

  bool Ok() const { return m_ok; }
  std::vector<std::string> Errors() const {
    std::lock_guard lock(m_lock);
    return m_errors;
  }

  void WriteLogStr(const char*) override {}
  void ReportError(const char* text) override {
    std::lock_guard lock(m_lock);
    m_errors.emplace_back(text ? text : "");
  }
  void Notify(const char*, unsigned) override {}
  int Query(const char*, unsigned, int defaultAnswer) override { return defaultAnswer; }
  void WriteFileToLog(const char*) override {}

 private:
  CReportSink* m_prevSink;
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_ok = false;
  mutable std::mutex m_lock;
  std::vector<std::string> m_errors;
};

}  // namespace vorn
