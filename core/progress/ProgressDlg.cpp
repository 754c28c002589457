/*
 * Models a progress window whose numbers may come from a worker while drawing stays on the view's
 * thread. Show makes the view once and resets the run's state, SetProgress stores the count and
 * throttles repaints, and Update pumps messages and then pushes the caption and bar position to
 * the view. A false result from SetProgress or Update tells the calling loop to stop.
 */
#include "core/progress/ProgressDlg.h"

#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "core/session/Session.h"
#include "platform/Time.h"

namespace vorn {

namespace {
bool AppShuttingDown() {
  CSession* session = GetSession();
  // With no session installed the program counts as running, so the window can still be shown.
  return session && session->IsShuttingDown();
}
}  // namespace

CCalcProgress_dlg::CCalcProgress_dlg() = default;
CCalcProgress_dlg::~CCalcProgress_dlg() { Hide(); }

uint32_t CCalcProgress_dlg::Now() const {
  uint32_t (*clock)() = m_clock.load();
  return clock ? clock() : GetTickCount();
}

bool CCalcProgress_dlg::Show(int options) {
  if (AppShuttingDown()) return false;
  if (m_shown.load()) return true;
  // The view is made once even if threads race here, and it is kept across Hide and later Shows.
  std::call_once(m_created, [this] { m_view = CHostUiCall().Shell().CreateProgressDlgView(*this); });
  // A Cancel left over from the previous run must not stop this one, so the marks are reset before
  // the window counts as shown.
  m_cancelled.store(false);
  m_options.store(options);
  m_everUpdated.store(false);
  m_lastUpdate.store(0);
  {
    std::lock_guard lock(m_textLock);
    m_caption = m_title;
  }
  // Published last: whoever sees the window shown sees the view made.
  if (m_shown.exchange(true)) return true;
  if (m_view && m_view->IsViewThread()) m_view->ShowView(options);
  return true;
}

void CCalcProgress_dlg::Hide() {
  if (!m_shown.exchange(false)) return;
  if (m_view && m_view->IsViewThread()) m_view->HideView();
}

void CCalcProgress_dlg::SetTitle(const std::string& title) {
  {
    std::lock_guard lock(m_textLock);
    m_title = title;
  }
  // Lets the next SetProgress on the view's thread repaint at once instead of holding back the new
  // title.
  m_everUpdated.store(false);
}

std::string CCalcProgress_dlg::GetTitle() const {
  std::lock_guard lock(m_textLock);
  return m_title;
}

std::string CCalcProgress_dlg::GetCaption() const {
  std::lock_guard lock(m_textLock);
  return m_caption;
}

int CCalcProgress_dlg::GetPercent() const {
  const int64_t max = m_max.load();
  return max > 0 ? int(double(m_count.load()) * 100.0 / double(max)) : 0;
}

bool CCalcProgress_dlg::SetProgress(int64_t count) {
  m_count.store(count);
  if (!m_shown.load() || m_cancelled.load()) return false;
  // A worker's numbers wait for the view's own timer.
  if (!OnViewThread()) return true;
  const uint32_t now = Now();
  // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFF00 to 0x00000100 gives 512
  // ms, which is past 301, so it repaints.
  if (m_everUpdated.load() && uint32_t(now - m_lastUpdate.load()) < kRepaintMs) return true;
  m_lastUpdate.store(now);
  m_everUpdated.store(true);
  return Update();
}

bool CCalcProgress_dlg::Update() {
  if (!m_shown.load() || m_cancelled.load()) return false;
  if (!OnViewThread()) return true;
  const int options = m_options.load();
  if (m_view) m_view->PumpMessages((options & PROGDLG_CANCEL) != 0);
  // The pumping above can run Cancel, so the mark is read again before anything is drawn.
  if (m_cancelled.load()) return false;
  const int64_t max = m_max.load();
  const double percent = max > 0 ? double(m_count.load()) * 100.0 / double(max) : 0.0;
  std::string caption;
  {
    std::lock_guard lock(m_textLock);
    // The caption rounds while the bar position is cut off: 2 of 3 shows "67%" with the bar at 66.
    m_caption = (options & PROGDLG_PERCENT) ? StrFormat("%s - %.0f%%", m_title.c_str(), percent) : m_title;
    caption = m_caption;
  }
  m_updates.fetch_add(1);
  if (m_view) {
    m_view->SetBarPos(int(percent));
    m_view->SetCaption(caption);
  }
  return true;
}

bool RegisterProgressDlgVarType() {
  // The local static registers on the first call only; later calls return that first result.
  static const bool registered = VARFAC_RegisterType(VarID_progbox, "progbox", VarTypeHooksFor<CCalcProgress_dlg>());
  return registered;
}

namespace {
// Registered as soon as the program holds the progress window, so that a
// plug-in's var.Create of type 600 finds it.
const bool g_progressTypeRegistered = RegisterProgressDlgVarType();
}  // namespace

}  // namespace vorn
