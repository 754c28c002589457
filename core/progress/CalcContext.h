#pragma once
// ICalcContext: what a calculation or a map operation needs of the project
// it runs for: the progress bar and its title, the stages, the abort flag,
// the CPU throttle and the project's folder. The project (CMapGroup)
// implements it and the application installs it (SetCalcContext); a test
// installs a stub. Map operations and calculations ask GetCalcContext()
// instead of reaching for the project, and report "cannot get map group"
// (their text) when none is installed.
//
// Storage: one process-wide pointer (not owned).
// Threads: the calls come from the calculation thread or the UI thread;
// implementations keep their counters atomic (CMapGroup does). Install and
// remove the context while no calculation runs.
#include <cstdint>
#include <string>

namespace vorn {

class ICalcContext {
 public:
  virtual ~ICalcContext() = default;

  // ---- Progress ----
  // Opens the progress window in its stages mode; false while aborted.
  virtual bool StartCalcProgress(const std::string& title, bool showProgBar, bool estimateTime) = 0;
  virtual void SetCalcTitle(const std::string& title) = 0;
  virtual bool ResetCalcProgress() = 0;
  // False while the abort flag is set: the caller stops.
  virtual bool SetCalcProgress(int64_t count, int64_t maximum) = 0;

  // ---- Stages ----
  virtual bool AddCalcStage(const char* name) = 0;
  virtual bool AdvanceCalcStage() = 0;

  // ---- Abort and throttle ----
  virtual bool IsAbortSet() const = 0;
  // The loop rule of the CPU throttle (project/calcthread/Throttle.h): call
  // once per block of work; it sleeps when the period says so.
  virtual bool ThrottleWork(int32_t blockSize, int32_t* counter) const = 0;

  // ---- The project's folder ----
  // The project file's path, "" while untitled.
  virtual std::string GetProjectPath() const = 0;
  bool HasProjectPath() const { return !GetProjectPath().empty(); }
};

// The installed context (null removes it); null when none is installed.
void SetCalcContext(ICalcContext* context);
ICalcContext* GetCalcContext();

}  // namespace vorn
