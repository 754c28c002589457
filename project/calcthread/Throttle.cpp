/*
 * Feedback control of how long working loops sleep. CCpuThrottle averages load readings over
 * several timer ticks, ThrottleRule corrects the previous delay and period from that mean, and
 * SetThrottle passes them to the project. ThrottleWork is the loop's side, counting work units and
 * sleeping when enough have passed.
 */
#include "project/calcthread/Throttle.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/Report.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

SThrottle ThrottleRule(bool busy, int target, int load, SThrottle cur) {
  SThrottle s = cur;
  if (!busy || target == 100) {
    s.period = 1;
    s.delay = 0;
  } else if (target == 0) {
    s.delay = 200;
  } else if (load != target) {
    // A zero delay could never grow by multiplication.
    if (s.delay == 0) s.delay = 1;
    int32_t d;
    if (load == 100) {
      d = s.delay * 2;
    } else if (load == 0) {
      d = 0;
    } else {
      // The quotient in single precision, the rest as the rule was written.
      float q = static_cast<float>(load) / static_cast<float>(target);
      // Only 80 percent of the correction is applied, to damp swings: load 60 at target 30 turns a
      // delay of 50 into 90, not 100.
      d = static_cast<int32_t>((q * 0.8 + 0.2) * s.delay);
    }
    // Sleep per period, kept while the period changes: d = 120 at period 4 gives 30, so period 3
    // gets a delay of 90.
    float r = static_cast<float>(d) / static_cast<float>(std::max(1, s.period));
    if (d > 100 && s.period > 1) {
      s.period -= 1;
    } else if (d <= 5 && s.period < 10 && load <= target) {
      s.period += 1;
    }
    s.delay = static_cast<int32_t>(static_cast<float>(s.period) * r);
    if (s.delay == 0) s.delay = 1;
    if (s.delay > 200) s.delay = 200;
  }
  s.period = std::clamp(s.period, 1, 10);
  s.delay = std::max(s.delay, 0);
  return s;
}

CCpuThrottle::CCpuThrottle(IThrottleTarget* target, std::function<int()> load)
    : m_project(target), m_load(std::move(load)) {
  if (!m_load) m_load = [] { return perfmon_GetCurCPU(); };
}

void CCpuThrottle::Open() {
  if (m_shown) return;
  WriteLogStr("Showing CPU throttle dialog");
  m_shown = true;
  m_sampleCount = 0;
  m_loadSum = 0;
  m_loadMissingReported = false;
}

void CCpuThrottle::Close() {
  if (!m_shown) return;
  WriteLogStr("Closing CPU throttle dialog");
  m_shown = false;
  m_state = SThrottle{};
  if (m_project) m_project->SetThrottle(0, 1);
}

void CCpuThrottle::SetTargetLoad(int target) { m_targetLoad = std::clamp(target, 0, 100); }

bool CCpuThrottle::OnTimer() {
  if (!m_shown) return false;
  int load = m_load();
  if (load < 0) {
    // Without the performance plug-in every tick would say so; once is enough.
    if (!m_loadMissingReported) WriteLogStr("CCpuThrottle_dlg::OnTimer error:\r\n - cannot get CPU from Kestrow.");
    m_loadMissingReported = true;
    // A failed reading counts as zero load and lowers the mean.
    load = 0;
  }
  // Every tick's reading is counted, and the mean divides by the readings
  // actually taken.
  m_loadSum += load;
  ++m_sampleCount;
  if (m_sampleCount < kSamplesPerStep) return false;
  m_measured = static_cast<int>(m_loadSum / m_sampleCount);
  m_sampleCount = 0;
  m_loadSum = 0;
  // Without a project the rule sees an idle state and switches throttling off.
  bool busy = m_project && m_project->IsBusy();
  m_state = ThrottleRule(busy, m_targetLoad, m_measured, m_state);
  if (m_project) m_project->SetThrottle(m_state.delay, m_state.period);
  return true;
}

bool ThrottleWork(int32_t delay, int32_t period, int32_t blockSize, int32_t* counter) {
  if (delay == 0 || !counter) return false;
  int32_t before = (*counter)++;
  // With period 2 and blockSize 10, calls 1 to 20 return at once and call 21 sleeps.
  if (before < period * blockSize) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  *counter = 0;
  return true;
}

}  // namespace vorn
