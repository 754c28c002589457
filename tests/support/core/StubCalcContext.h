#pragma once
// A calculation context for tests of map operations and calculations: it
// keeps what they report (progress, title, stages) and answers abort,
// throttle and the project's path as the test sets them. Installed for its
// lifetime (the earlier context comes back at the end).
//
//   CStubCalcContext ctx;             // GetCalcContext() == &ctx
//   ctx.AbortCalc();                  // the next progress report stops the run
//   ctx.AbortAtProgress(3);           // the report of count 3 (or more) stops it
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/progress/CalcContext.h"

namespace vorn {

class CStubCalcContext : public ICalcContext {
 public:
  CStubCalcContext() : m_previous(GetCalcContext()) { SetCalcContext(this); }
  ~CStubCalcContext() override {
    if (GetCalcContext() == this) SetCalcContext(m_previous);
  }
  CStubCalcContext(const CStubCalcContext&) = delete;
  CStubCalcContext& operator=(const CStubCalcContext&) = delete;

  bool StartCalcProgress(const std::string& title, bool, bool) override {
    if (m_abort.load()) return false;
    SetCalcTitle(title);
    ++m_starts;
    return true;
  }
  void SetCalcTitle(const std::string& title) override {
    std::lock_guard lock(m_lock);
    m_title = title;
  }
  bool ResetCalcProgress() override { return true; }
  bool SetCalcProgress(int64_t count, int64_t maximum) override {
    const int64_t at = m_abortAt.load();
    if (at >= 0 && count >= at) m_abort.store(true);
    if (m_abort.load()) return false;
    m_count.store(count);
    m_max.store(maximum);
    return true;
  }
  bool AddCalcStage(const char* name) override {
    std::lock_guard lock(m_lock);
    m_stages.emplace_back(name ? name : "", false);
    return true;
  }
  bool AdvanceCalcStage() override {
    std::lock_guard lock(m_lock);
    for (auto& stage : m_stages)
      if (!stage.second) {
        stage.second = true;
        break;
      }
    return true;
  }
  bool IsAbortSet() const override { return m_abort.load(); }
  bool ThrottleWork(int32_t, int32_t*) const override { return true; }
  std::string GetProjectPath() const override {
    std::lock_guard lock(m_lock);
    return m_projectPath;
  }

  // ---- What the test sets and reads ----
  void AbortCalc() { m_abort.store(true); }
  // Aborts from the first progress report whose count reaches count.
  void AbortAtProgress(int64_t count) { m_abortAt.store(count); }
  void ClearAbort() { m_abort.store(false); }
  void SetProjectPath(const std::string& path) {
    std::lock_guard lock(m_lock);
    m_projectPath = path;
  }
  int64_t GetProgressCount() const { return m_count.load(); }
  int64_t GetProgressMax() const { return m_max.load(); }
  int StartCount() const { return m_starts.load(); }
  std::string GetCalcTitle() const {
    std::lock_guard lock(m_lock);
    return m_title;
  }
  std::vector<std::pair<std::string, bool>> GetCalcStages() const {
    std::lock_guard lock(m_lock);
    return m_stages;
  }

 private:
  ICalcContext* m_previous;
  mutable std::mutex m_lock;  // guards the strings and the stages
  std::string m_title;
  std::string m_projectPath;
  std::vector<std::pair<std::string, bool>> m_stages;
  std::atomic<bool> m_abort{false};
  std::atomic<int64_t> m_abortAt{-1};  // -1: no count aborts
  std::atomic<int64_t> m_count{0};
  std::atomic<int64_t> m_max{0};
  std::atomic<int> m_starts{0};
};

}  // namespace vorn
