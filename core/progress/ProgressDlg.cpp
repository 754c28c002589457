#include "core/progress/ProgressDlg.h"

#include "core/StrFormat.h"
#include "core/session/Session.h"
#include "core/ui/HostUi.h"
#include "platform/Time.h"

namespace vorn {

namespace {
bool AppShuttingDown() {
  CSession* session = GetSession();
  return session && session->IsShuttingDown();
}
}  // namespace

CCalcProgress_dlg::CCalcProgress_dlg() = default;
CCalcProgress_dlg::~CCalcProgress_dlg() { Hide(); }

bool CCalcProgress_dlg::Show(int options) {
  if (AppShuttingDown()) return false;
  if (m_shown) return true;
  m_cancelled = false;
  if (!m_created) {
    m_view = CHostUiCall()->CreateProgressDlgView(*this);
    m_created = true;
  }
  m_options = options;
  m_everUpdated = false;
  m_lastUpdate = 0;
  m_shown = true;
  m_caption = m_title;
  if (m_view) m_view->ShowView(options);
  return true;
}

void CCalcProgress_dlg::Hide() {
  if (!m_shown) return;
  m_shown = false;
  if (m_view) m_view->HideView();
}

void CCalcProgress_dlg::SetTitle(const std::string& title) {
  m_title = title;
  m_everUpdated = false;
}

int CCalcProgress_dlg::GetPercent() const { return m_max > 0 ? int(double(m_count) * 100.0 / double(m_max)) : 0; }

bool CCalcProgress_dlg::SetProgress(int64_t count) {
  if (!m_shown) return false;
  m_count = count;
  const uint32_t now = GetTickCount();
  if (m_everUpdated && uint32_t(now - m_lastUpdate) < kRepaintMs) return true;
  m_lastUpdate = now;
  m_everUpdated = true;
  return Update();
}

bool CCalcProgress_dlg::Update() {
  if (!m_shown || m_cancelled) return false;
  if (m_view) m_view->PumpMessages((m_options & PROGDLG_CANCEL) != 0);
  if (m_cancelled) return false;
  const double percent = m_max > 0 ? double(m_count) * 100.0 / double(m_max) : 0.0;
  m_caption = (m_options & PROGDLG_PERCENT) ? StrFormat("%s - %.0f%%", m_title.c_str(), percent) : m_title;
  ++m_updates;
  if (m_view) {
    m_view->SetBarPos(int(percent));
    m_view->SetCaption(m_caption);
  }
  return true;
}

}  // namespace vorn
