/*
 * Counts pauses as one level under a mutex and makes a frame and a pause take turns. BeginFrame
 * raises the level; EndFrame drops it again and adds the requests and waiters that arrived
 * meanwhile, so a pause asked during a frame takes hold the moment the frame ends. SetPause from
 * another thread blocks on the condition variable until then, while the frame's own thread only
 * leaves a flag.
 */
#include "plugins/Vistrel/VistrelPause.h"

namespace vorn::vistrel {

CvPauseGate::EResult CvPauseGate::SetPause(bool pause) {
  std::unique_lock lock(m_mutex);
  m_menuPaused = false;
  if (!pause) {
    if (m_level <= 0) return EResult::kNotPaused;
    --m_level;
    return EResult::kOk;
  }
  if (!m_inFrame) {
    ++m_level;
    return EResult::kOk;
  }
  if (m_frameThread == std::this_thread::get_id()) {
    m_request = true;
    return EResult::kOk;
  }
  // The frame counts this waiter into the level as it ends.
  const unsigned long serial = m_frameSerial;
  ++m_waiters;
  // Tests the serial, not m_inFrame: another frame may have begun before this thread wakes.
  if (m_frameEnded.wait_for(lock, m_wait, [&] { return m_frameSerial != serial; })) return EResult::kOk;
  --m_waiters;
  return EResult::kTimedOut;
}

bool CvPauseGate::BeginFrame(bool evenIfPaused) {
  std::lock_guard lock(m_mutex);
  if (m_inFrame || (m_level > 0 && !evenIfPaused)) return false;
  m_inFrame = true;
  m_frameThread = std::this_thread::get_id();
  ++m_level;
  return true;
}

bool CvPauseGate::EndFrame() {
  bool paused = false;
  {
    std::lock_guard lock(m_mutex);
    if (!m_inFrame) return false;
    if (m_request) ++m_level;
    m_level += m_waiters;
    paused = m_request || m_waiters > 0;
    m_request = false;
    m_waiters = 0;
    // From level 0, a frame with two waiters goes 1, 3, 2.
    --m_level;
    m_inFrame = false;
    m_frameThread = {};
    ++m_frameSerial;
  }
  m_frameEnded.notify_all();
  return paused;
}

void CvPauseGate::RequestPause() {
  std::lock_guard lock(m_mutex);
  if (m_inFrame)
    m_request = true;
  else
    ++m_level;
}

void CvPauseGate::MenuEnter() {
  // SetPause clears the menu flag, so the flag is set afterwards.
  SetPause(true);
  std::lock_guard lock(m_mutex);
  m_menuPaused = true;
}

bool CvPauseGate::MenuLeave() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_menuPaused) return false;
  }
  return SetPause(false) == EResult::kOk;
}

bool CvPauseGate::IsPaused() const {
  std::lock_guard lock(m_mutex);
  return m_level > 0;
}

int CvPauseGate::Level() const {
  std::lock_guard lock(m_mutex);
  return m_level;
}

bool CvPauseGate::FrameInProgress() const {
  std::lock_guard lock(m_mutex);
  return m_inFrame;
}

int CvPauseGate::Waiters() const {
  std::lock_guard lock(m_mutex);
  return m_waiters;
}

}  // namespace vorn::vistrel
