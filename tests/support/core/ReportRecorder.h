/*
 * Puts a recording sink in front of the installed one: log lines, errors and notices are stored
 * first, then forwarded if there is an earlier sink. Questions stop here and are answered from the
 * queue, while a file sent to the log is forwarded without a record. One mutex guards the lists
 * and the queue, and the readers return copies, so a test can look while workers still report.
 * Nested recorders must end in reverse order, since each restores the sink it found.
 */
#pragma once
// Records every report made while it lives (log lines, errors, notices,
// questions) and passes them on to the sink that was installed before it
// (the application of a CAppFixture, say). Questions take queued answers,
// else their default. Thread-safe: workers report through it too.
//
//   CAppFixture fx;  CReportRecorder rec;  ...  EXPECT_TRUE(rec.HasError("Invalid command ID (5000)"));
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/Report.h"

namespace vorn {

using Msgs = std::vector<std::string>;

class CReportRecorder : public CReportSink {
 public:
  CReportRecorder() : m_prev(GetReportSink()) { SetReportSink(this); }
  ~CReportRecorder() override { SetReportSink(m_prev); }
  CReportRecorder(const CReportRecorder&) = delete;
  CReportRecorder& operator=(const CReportRecorder&) = delete;

  void WriteLogStr(const char* text) override {
    // Add has released the lock before the earlier sink is called, so that sink can report through
    // this recorder again without a deadlock.
    Add(m_logs, text);
    if (m_prev) m_prev->WriteLogStr(text);
  }
  void ReportError(const char* text) override {
    Add(m_errors, text);
    if (m_prev) m_prev->ReportError(text);
  }
  void Notify(const char* text, unsigned style) override {
    {
      // The lock ends with this block because Add takes it again, and std::mutex is not recursive.
      std::lock_guard lock(m_lock);
      m_noteStyles.push_back(style);
    }
    Add(m_notes, text);
    if (m_prev) m_prev->Notify(text, style);
  }
  int Query(const char* text, unsigned style, int defaultAnswer) override {
    // Must come before the lock below, which Add takes for itself.
    Add(m_queries, text);
    std::lock_guard lock(m_lock);
    m_queryStyles.push_back(style);
    // With 6 and 7 queued, three questions get 6, 7 and then their own default.
    if (m_answers.empty()) return defaultAnswer;
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  void WriteFileToLog(const char* path) override {
    if (m_prev) m_prev->WriteFileToLog(path);
  }

  void QueueAnswer(int answer) {
    std::lock_guard lock(m_lock);
    m_answers.push_back(answer);
  }

  std::vector<std::string> Logs() const { return Copy(m_logs); }
  std::vector<std::string> Errors() const { return Copy(m_errors); }
  std::vector<std::string> Notes() const { return Copy(m_notes); }
  std::vector<std::string> Queries() const { return Copy(m_queries); }
  std::vector<unsigned> NoteStyles() const {
    std::lock_guard lock(m_lock);
    return m_noteStyles;
  }
  std::vector<unsigned> QueryStyles() const {
    std::lock_guard lock(m_lock);
    return m_queryStyles;
  }

  // Entries containing the text.
  int CountLogs(const std::string& part) const { return Count(m_logs, part); }
  int CountErrors(const std::string& part) const { return Count(m_errors, part); }
  int CountNotes(const std::string& part) const { return Count(m_notes, part); }
  bool HasLog(const std::string& part) const { return CountLogs(part) > 0; }
  bool HasError(const std::string& part) const { return CountErrors(part) > 0; }
  bool HasNote(const std::string& part) const { return CountNotes(part) > 0; }
  // Queued answers stay, so a test can queue them first and clear the records afterwards.
  void Clear() {
    std::lock_guard lock(m_lock);
    m_logs.clear();
    m_errors.clear();
    m_notes.clear();
    m_queries.clear();
    m_noteStyles.clear();
    m_queryStyles.clear();
  }

 private:
  void Add(std::vector<std::string>& to, const char* text) {
    std::lock_guard lock(m_lock);
    // A null text is kept as an empty entry, so the number of entries still matches the number of
    // calls.
    to.emplace_back(text ? text : "");
  }
  std::vector<std::string> Copy(const std::vector<std::string>& from) const {
    std::lock_guard lock(m_lock);
    return from;
  }
  // Counts entries, not occurrences: an entry holding the text twice counts once, and an empty
  // text matches every entry.
  int Count(const std::vector<std::string>& in, const std::string& part) const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(
        std::count_if(in.begin(), in.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
  }

  CReportSink* m_prev;
  mutable std::mutex m_lock;
  std::vector<std::string> m_logs, m_errors, m_notes, m_queries;
  std::vector<unsigned> m_noteStyles, m_queryStyles;
  std::deque<int> m_answers;
};

}  // namespace vorn
