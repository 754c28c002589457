/*
 * Keeps the log text and its flags under one mutex, and works out the button layout and the copy
 * rule as plain functions. Adding or clearing text sets the changed flag; the timer's take reads
 * and resets both flags in one locked step, so an addition falls either into that take or into the
 * next.
 */
#include "dialogs/LogViewRules.h"

#include "core/Report.h"
#include "platform/MsgBox.h"

namespace vorn {

void CLogViewStore::AddText(const std::string& text) {
  std::lock_guard lock(m_lock);
  m_text += text;
  if (!m_shown && m_popUpOnNew) m_popUpPending = true;
  m_textChanged = true;
}

CLogViewStore::STake CLogViewStore::TakeForTimer() {
  std::lock_guard lock(m_lock);
  STake t;
  t.popUp = m_popUpPending;
  t.changed = m_textChanged;
  m_popUpPending = false;
  m_textChanged = false;
  // The timer shows the window for a pop-up: a report arriving before it
  // is shown must not ask again.
  if (t.popUp) m_shown = true;
  // The text is copied out just when it changed, so an idle timer tick costs no copy.
  if (t.changed) t.text = m_text;
  return t;
}

void CLogViewStore::Clear() {
  std::lock_guard lock(m_lock);
  m_text = kLogClearedText;
  m_textChanged = true;
}

std::string CLogViewStore::GetText() const {
  std::lock_guard lock(m_lock);
  return m_text;
}

void CLogViewStore::SetShown(bool shown) {
  std::lock_guard lock(m_lock);
  m_shown = shown;
}

// Affects later additions; a pop-up already pending stays pending.
void CLogViewStore::SetPopUp(bool on) {
  std::lock_guard lock(m_lock);
  m_popUpOnNew = on;
}

SLogViewLayout LayoutLogView(const SLogViewButtons& b, int w, int h) {
  SLogViewLayout l;
  const bool any = b.close || b.clear || b.copy;
  // With h 300 and a button present the edit is 260 high and the buttons span y 268 to 290.
  l.edit = {0, 0, w, any ? h - 40 : h};
  int x = 10;
  l.clearVisible = b.clear;
  if (b.clear) {
    l.clear = {10, h - 32, 70, 22};
    // 10 + 70 plus a gap of 8; without Clear, Copy moves left to x 10.
    x = 88;
  }
  l.copyVisible = b.copy;
  if (b.copy) l.copy = {x, h - 32, 70, 22};
  l.closeVisible = b.close;
  if (b.close) l.close = {w - 80, h - 32, 70, 22};
  return l;
}

bool CopyLogText(const std::string& text, const std::function<void(const std::string&)>& put) {
  if (text.empty()) {
    ShowNotification(kNothingToCopyText, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  put(text);
  return true;
}

}  // namespace vorn
