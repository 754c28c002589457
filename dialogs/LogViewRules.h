#pragma once
// The event log's store and rules without a window. Reports arrive from any
// thread (AddText: one locked append, no window touched); the window's
// timer takes what changed on the GUI thread. The layout of the three
// buttons and the texts of "Clear log" and "Copy text" are decided here;
// app/ui/LogView.h places and shows them.
//
// Lock order: the event-log sink's lock (core/log/EventLog.h, whose listener
// calls AddText), then this store's lock; nothing else is taken under it.
#include <functional>
#include <mutex>
#include <string>

#include "dialogs/SmallDialogRules.h"

namespace vorn {

class CLogViewStore {
 public:
  // Appends; marks the text changed and, while the window is hidden and
  // pop-ups are on, a pop-up pending.
  void AddText(const std::string& text);
  // What the timer does with the flags: both consumed at once; a pop-up
  // counts the window as shown from here on.
  struct STake {
    bool popUp = false;
    bool changed = false;
    std::string text;  // the whole text when changed
  };
  STake TakeForTimer();
  // "Log cleared\r\n"; the text counts as changed.
  void Clear();
  std::string GetText() const;
  void SetShown(bool shown);
  void SetPopUp(bool on);

 private:
  mutable std::mutex m_lock;  // guards every field
  std::string m_text;
  bool m_shown = false;
  bool m_popUpOnNew = true;
  bool m_popUpPending = false;
  bool m_textChanged = false;
};

inline constexpr const char* kLogClearedText = "Log cleared\r\n";
inline constexpr const char* kNothingToCopyText = "Nothing to copy";

struct SLogViewButtons {
  bool close = true, clear = true, copy = true;
};
struct SLogViewLayout {
  SDlgRect edit, clear, copy, close;
  bool clearVisible = false, copyVisible = false, closeVisible = false;
};
// W and H: the client size.
SLogViewLayout LayoutLogView(const SLogViewButtons& buttons, int w, int h);

// "Copy text": nothing copied from an empty log ("Nothing to copy" as an
// information notice, the clipboard untouched); else the text goes to put.
// True when copied.
bool CopyLogText(const std::string& text, const std::function<void(const std::string&)>& put);

}  // namespace vorn
