#pragma once
// The event log's store. Reported errors arrive here from any thread; the
// event-log window (GUI) attaches a listener and receives what arrived before
// it existed, then every later text. Without a window the texts are kept.
#include <functional>
#include <mutex>
#include <string>

namespace vorn {

class CEventLogSink {
 public:
  using Listener = std::function<void(const std::string&)>;

  // Appends text as it stands (callers add their own line ends).
  void AddText(const std::string& text);
  // Hands the kept text to the listener at once, then every later text; the
  // listener runs on the reporting thread, under this sink's lock, so it
  // must only queue the text (for example into a window's own mailbox).
  void Attach(Listener listener);
  void Detach();
  bool IsAttached() const;
  // Text kept while no listener is attached.
  std::string GetPending() const;
  void Clear();

 private:
  mutable std::mutex m_lock;  // leaf lock: nothing is locked under it
  std::string m_pending;
  Listener m_listener;
};

}  // namespace vorn
