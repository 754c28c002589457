#pragma once
// CPU throttle: the feedback rule that turns a measured processor load and a
// target load into the project's throttle delay (ms) and period (work blocks),
// the controller state the throttle window runs on its 50 ms timer, and the
// sleep rule long loops follow. The window itself belongs to the GUI.
#include <atomic>
#include <cstdint>
#include <functional>

namespace vorn {

struct SThrottle {
  int32_t delay = 0;   // ms to sleep, 0 = off (0..200)
  int32_t period = 1;  // throttle periods of work blocks between sleeps (1..10)
  bool operator==(const SThrottle&) const = default;
};

// One controller step. busy: a job runs; target and load in percent.
SThrottle ThrottleRule(bool busy, int target, int load, SThrottle current);

// Where the throttle values go (the project) and where the load comes from.
class IThrottleTarget {
 public:
  virtual ~IThrottleTarget() = default;
  virtual bool IsBusy() const = 0;
  virtual void SetThrottle(int32_t delay, int32_t period) = 0;
};

// The controller of the throttle window: samples the load every tick, and
// every kSamplesPerStep ticks runs the rule and writes the result.
class CCpuThrottle {
 public:
  static constexpr int kTimerMs = 50;
  static constexpr int kSamplesPerStep = 10;

  // load: percent, or negative when it cannot be had (performance plug-in
  // missing); defaults to perfmon_GetCurCPU.
  explicit CCpuThrottle(IThrottleTarget* target, std::function<int()> load = {});

  void Open();   // "Showing CPU throttle dialog"
  void Close();  // "Closing CPU throttle dialog"; writes delay 0, period 1
  bool IsShown() const { return m_shown; }
  // Slider: the target load, 0..100.
  void SetTargetLoad(int target);
  int GetTargetLoad() const { return m_targetLoad; }
  // One timer tick; true when this tick ran the rule.
  bool OnTimer();

  int GetMeasuredLoad() const { return m_measured; }
  SThrottle GetThrottle() const { return m_state; }

 private:
  IThrottleTarget* m_project;
  std::function<int()> m_load;
  bool m_shown = false;
  bool m_loadMissingReported = false;
  int m_targetLoad = 100;
  int m_measured = 0;
  int m_sampleCount = 0;
  int64_t m_loadSum = 0;
  SThrottle m_state;
};

// The sleep rule of long loops: while the delay is not 0, each unit of work
// counts, and once the count before the increment has reached period x
// blockSize the loop sleeps for the delay and starts counting again.
// Returns true when it slept.
bool ThrottleWork(int32_t delay, int32_t period, int32_t blockSize, int32_t* counter);

}  // namespace vorn
