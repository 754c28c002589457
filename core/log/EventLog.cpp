/*
 * Keeps reported text until a listener is attached, then passes new text straight to it. AddText
 * and Attach share one lock, so no text slips between the backlog and the live stream, and the
 * order holds.
 */
#include "core/log/EventLog.h"

#include <utility>

namespace vorn {

void CEventLogSink::AddText(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_listener)
    m_listener(text);
  else
    m_pending += text;
}

void CEventLogSink::Attach(Listener listener) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_listener = std::move(listener);
  if (m_listener && !m_pending.empty()) {
    m_listener(m_pending);
    m_pending.clear();
  }
}

void CEventLogSink::Detach() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Later texts collect in m_pending again until the next Attach.
  m_listener = nullptr;
}

bool CEventLogSink::IsAttached() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<bool>(m_listener);
}

std::string CEventLogSink::GetPending() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_pending;
}

void CEventLogSink::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pending.clear();
}

}  // namespace vorn
