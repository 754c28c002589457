/*
 * Runs a wizard as a list of panes of which at most one is active, apart from the window that
 * displays it. Start creates an empty program, the Next and Prev handlers move m_active through
 * the list, and after the last pane the panes write their statements into the program in list
 * order. Any other end goes through Abandon, which deletes the program. Pane sizes are kept in
 * dialog units and turned into pixels for the layout, which either jumps to a new size or is
 * animated. Steps that call into panes mostly run under Guarded, so an exception ends the wizard
 * with Cancel instead of leaving the dialog.
 */
#include "wizard/WizardDlg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/WindowSettings.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillEngine.h"
#include "platform/MsgBox.h"
#include "wizard/WizardPresets.h"

namespace vorn {

namespace {
// Not owned. While it is null, DoModal returns IDCANCEL without running anything.
std::atomic<IWizardRunner*> g_runner{nullptr};
constexpr int kWizardsClass = 1;
}  // namespace

void SetWizardRunner(IWizardRunner* runner) { g_runner.store(runner); }
IWizardRunner* GetWizardRunner() { return g_runner.load(); }

// No window exists yet, so the banner is read for 96 dpi here and again in Start with the window's
// own value. An animation flag missing from the settings is written back with its default, so that
// the entry exists afterwards.
CWizardDlg::CWizardDlg() {
  RegisterWizardPaneTypes();
  ReadBannerSettings(96);
  GetWndSetting("Animation.DeltaTime", VarID_int, &m_animInterval);
  GetWndSetting("Animation.StepCount", VarID_int, &m_animStepCount);
  if (CSettingsTree* tree = GetSettingsTree()) {
    if (!tree->GetAppValueT("Local.UI.Wizards.Animation", m_animate))
      tree->SetAppValueT("Local.UI.Wizards.Animation", m_animate);
  }
}

CWizardDlg::~CWizardDlg() {
  // Cleared first, so that nothing called while the panes are hidden reaches the window any more.
  m_wnd = nullptr;
  m_presets.reset();
  // The panes' windows go first: they may still refer to the wizard.
  for (int i = 0; i < GetPaneCount(); ++i)
    if (CWizardPane* pane = GetPane(i); pane && pane->IsShown()) pane->HidePane();
  m_paneList.DeleteAll();
}

// ---- Window settings ----

bool CWizardDlg::GetWndSettingDPI(const char* key, VarTypeID type, void* value, bool dlu) {
  // Dialog units do not depend on the resolution, so those sizes go under dpi -1; pixel values use
  // the window's dpi, or that of the stored metrics when there is no window.
  CSettingsTree* tree = GetSettingsTree();
  const int dpi = dlu ? -1 : (m_wnd ? m_wnd->GetMetrics().dpi : m_metrics.dpi);
  return tree && tree->GetWndSetting(kWizardsClass, dpi, key, type, value, true, !dlu);
}

bool CWizardDlg::GetWndSetting(const char* key, VarTypeID type, void* value) {
  CSettingsTree* tree = GetSettingsTree();
  return tree && tree->GetWndSetting(kWizardsClass, 0, key, type, value, true, false);
}

bool CWizardDlg::SetWndSettingDPI(const char* key, VarTypeID type, const void* value, bool dlu) {
  CSettingsTree* tree = GetSettingsTree();
  const int dpi = dlu ? -1 : (m_wnd ? m_wnd->GetMetrics().dpi : m_metrics.dpi);
  return tree && tree->SetWndSetting(kWizardsClass, dpi, key, type, value);
}

void CWizardDlg::ReadBannerSettings(int dpi) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  SBanner& b = m_banner;
  // Two kinds of entry: pixel measures are looked up for the given dpi, while names, flags,
  // weights and colours use dpi 0.
  auto perDpi = [&](const char* key, int& v) { tree->GetWndSetting(kWizardsClass, dpi, key, VarID_int, &v, true, true); };
  auto plain = [&](const char* key, VarTypeID type, void* v) {
    tree->GetWndSetting(kWizardsClass, 0, key, type, v, true, false);
  };
  perDpi("Banner.Height", b.height);
  plain("Banner.Font.Name", VarID_string, &b.fontName);
  perDpi("Banner.Font.Height", b.fontHeight);
  perDpi("Banner.Font.Width", b.fontWidth);
  plain("Banner.Font.Italic", VarID_bool, &b.italic);
  plain("Banner.Font.Weight", VarID_int, &b.fontWeight);
  plain("Banner.Shadow.DoShadow", VarID_bool, &b.doShadow);
  perDpi("Banner.Shadow.Offset.X", b.shadowX);
  perDpi("Banner.Shadow.Offset.Y", b.shadowY);
  plain("Banner.Colours.Text", VarID_colour, b.text);
  plain("Banner.Colours.Bgnd", VarID_colour, b.bgnd);
  plain("Banner.Colours.Shadow", VarID_colour, b.shadow);
}

// Loads the pane's size in dialog units from the entries named after its settings key. A pane
// without a key is reported and keeps the size it has.
bool CWizardDlg::GetPaneAreaSetting(CWizardPane* pane) {
  if (!pane) return ReportError("CWizardDlg::GetPaneAreaSetting error:\r\n - Invalid pane handle"), false;
  if (pane->m_settingsKey.empty())
    return ReportError("CWizardDlg::GetPaneAreaSetting error:\r\n - Invalid settings key string"), false;
  GetWndSettingDPI(StrFormat("Panes.%s.cx", pane->m_settingsKey.c_str()).c_str(), VarID_int, &pane->m_paneCx, true);
  GetWndSettingDPI(StrFormat("Panes.%s.cy", pane->m_settingsKey.c_str()).c_str(), VarID_int, &pane->m_paneCy, true);
  return true;
}

bool CWizardDlg::SetPaneAreaSetting(CWizardPane* pane, int cx, int cy) {
  if (!pane) return ReportError("CWizardDlg::SetPaneAreaSetting error:\r\n - Invalid pane handle"), false;
  // Stored before the key is checked: a pane without a key still keeps the new size in memory,
  // although nothing is saved and false is returned.
  pane->m_paneCx = cx;
  pane->m_paneCy = cy;
  if (pane->m_settingsKey.empty())
    return ReportError("CWizardDlg::SetPaneAreaSetting error:\r\n - Invalid settings key string"), false;
  SetWndSettingDPI(StrFormat("Panes.%s.cx", pane->m_settingsKey.c_str()).c_str(), VarID_int, &cx, true);
  SetWndSettingDPI(StrFormat("Panes.%s.cy", pane->m_settingsKey.c_str()).c_str(), VarID_int, &cy, true);
  return true;
}

// ---- Panes ----

bool CWizardDlg::Guarded(const char* what, const std::function<void()>& op) {
  try {
    op();
    return true;
  } catch (...) {
    ReportError(StrFormat("CWizardDlg::%s error:\r\n - function has thrown an exception", what));
    End(IDCANCEL);
    return false;
  }
}

int CWizardDlg::GetPaneCount() const { return m_paneList.GetCount(); }

// An index outside the list gives null, so callers may pass m_active while it is -1, or the -1 of
// a failed search. The cast relies on InsertPane being what fills the list, with pane variables.
CWizardPane* CWizardDlg::GetPane(int index) const {
  CVar* var = index >= 0 && index < GetPaneCount() ? m_paneList.At(index) : nullptr;
  return var ? static_cast<CWizardPane*>(var->GetDataPtr()) : nullptr;
}

int CWizardDlg::GetPaneType(int index) const {
  CVar* var = index >= 0 && index < GetPaneCount() ? m_paneList.At(index) : nullptr;
  return var ? var->GetType() : 0;
}

int CWizardDlg::FindPaneByType(int type) const {
  for (int i = 0; i < GetPaneCount(); ++i)
    if (GetPaneType(i) == type) return i;
  return -1;
}

bool CWizardDlg::GetPaneByType(int type, CWizardPane** out) const {
  CWizardPane* pane = GetPane(FindPaneByType(type));
  if (!pane) return false;
  if (out) *out = pane;
  return true;
}

// The second condition rules out the state before a pane is active: with m_active at -1 the next
// index is 0, and the answer is false even if pane 0 has that type.
bool CWizardDlg::IsNextPaneType(int type) const { return GetPaneType(m_active + 1) == type && m_active + 1 > 0; }

bool CWizardDlg::GetActivePane(CWizardPane** out) const {
  CWizardPane* pane = GetPane(m_active);
  if (!pane) return false;
  if (out) *out = pane;
  return true;
}

// Creates a variable of the pane's type and puts it into the list at index. Until AddAt succeeds
// the variable is owned here, so a failure frees it and leaves the list alone. The append flag
// only selects the error text.
CWizardPane* CWizardDlg::InsertPane(int index, int type, bool append) {
  auto fail = [](const char* why) {
    ReportErrorF("CWizardDlg::AddPane error:\r\n - %s", why);
    return nullptr;
  };
  auto var = std::make_unique<CVar>();
  if (!var->Create(type, nullptr, nullptr)) return fail(append ? "Cannot create new pane" : "Cannot create pane");
  if (!var->GetDataPtr()) return fail(append ? "Cannot get pane var data" : "Cannot create pane");
  CWizardPane* pane = static_cast<CWizardPane*>(var->GetDataPtr());
  if (!m_paneList.AddAt(index, var.get())) return fail("Cannot add new pane");
  var.release();  // the list owns it
  return pane;
}

// Empties the list and starts it again with one pane. The old pane is hidden while m_active still
// finds it, and the new one is not shown until SelectPanes runs.
CWizardPane* CWizardDlg::SetFirstPane(int type) {
  HideActivePane();
  m_active = -1;
  m_paneList.DeleteAll();
  return AddPane(type);
}

CWizardPane* CWizardDlg::AddPane(int type, CWizardPane** out) {
  CWizardPane* pane = nullptr;
  Guarded("AddPane", [&] {
    pane = InsertPane(GetPaneCount(), type, true);
    if (!pane) return;
    // OnAdded runs only for callers that pass out, and the pointer is stored first, so they can
    // already use it during that call.
    if (out) {
      *out = pane;
      pane->OnAdded();
    }
    FormatButtons();
  });
  return pane;
}

CWizardPane* CWizardDlg::AddNextPane(int type) {
  CWizardPane* pane = nullptr;
  Guarded("AddNextPane", [&] {
    // The new pane goes directly behind the active one and m_active stays valid: with pane 1 of 0
    // to 2 active, it becomes pane 2 and the old pane 2 moves to 3. With no active pane it goes to
    // the front.
    pane = InsertPane(std::clamp(m_active + 1, 0, GetPaneCount()), type, false);
    FormatButtons();
    if (pane) pane->OnAdded();
  });
  return pane;
}

void CWizardDlg::KillPane(int index) {
  Guarded("KillPane", [&] {
    if (index < 0 || index >= GetPaneCount()) return;
    if (index == m_active) HideActivePane();
    m_paneList.DeleteItemI(index);
    // Removing a pane behind the active one needs no correction. Otherwise the index drops by one:
    // killing active pane 2 shows pane 1, and killing active pane 0 leaves none active. m_active
    // is -1 before SelectPanes because the old index no longer fits the shortened list and must
    // not be used for hiding.
    if (m_active >= index) {
      const int to = m_active - 1;
      m_active = -1;
      if (m_running && to >= 0) SelectPanes(to);
      else m_active = to;
    }
    FormatButtons();
  });
}

void CWizardDlg::KillNextPaneIf(int type) {
  Guarded("KillNextPaneIf", [&] {
    if (m_active + 1 < GetPaneCount() && GetPaneType(m_active + 1) == type) m_paneList.DeleteItemI(m_active + 1);
    FormatButtons();
  });
}

void CWizardDlg::KillSubsequentPanes() {
  Guarded("KillSubsequentPanes", [&] {
    // From the back, so that a deletion does not shift the panes still to be deleted. With no
    // active pane this empties the list.
    for (int i = GetPaneCount() - 1; i > m_active; --i) m_paneList.DeleteItemI(i);
    FormatButtons();
  });
}

// ---- The run ----

int CWizardDlg::DoModal() {
  IWizardRunner* runner = g_runner.load();
  return runner ? runner->RunModal(*this) : IDCANCEL;
}

// Resets the state of an earlier run; a result of 0 is what lets End act again. The window may be
// null, in which case the stored metrics serve. When no program can be created the panes are still
// shown, and the missing program takes effect in CommitAndQuit.
void CWizardDlg::Start(IWizardWnd* wnd) {
  m_wnd = wnd;
  m_active = -1;
  m_result = 0;
  if (CSettingsTree* tree = GetSettingsTree()) {
    if (!tree->GetAppValueT("Local.UI.Wizards.AllowResize", m_allowResize))
      tree->SetAppValueT("Local.UI.Wizards.AllowResize", m_allowResize);
  }
  ReadBannerSettings(m_wnd ? m_wnd->GetMetrics().dpi : m_metrics.dpi);
  m_program = nullptr;
  CQuillEngine* engine = GetQuillEngine();
  // A program left from an earlier run of this wizard goes first (one
  // still queued on the calculation thread is set aside by the engine).
  if (engine) engine->DeleteProgram(m_progName.c_str());
  if (!engine || !engine->CreateProgram(m_progName.c_str(), &m_program)) {
    m_program = nullptr;
    ReportError("CWizardDlg::OnInitDialog error:\r\n - cannot create wizard program");
  }
  if (GetPaneCount() == 0) ReportError("CWizardDlg::OnInitDialog error:\r\n - PaneList is empty");
  m_nextEnabled = true;
  // Must precede SelectPanes, since FormatButtons does nothing while the wizard is not running.
  m_running = true;
  // The first pane is laid out at once: there is no previous pane size to animate from. The user's
  // setting is put back afterwards.
  const bool animate = m_animate;
  m_animate = false;
  SelectPanes(0);
  m_animate = animate;
}

bool CWizardDlg::SelectPanes(int index) {
  return Guarded("SelectPanes", [&] {
    // Hiding goes by m_active, so it has to happen before the index changes.
    if (m_active >= 0) HideActivePane();
    m_active = index;
    ShowActivePane();
    FormatButtons();
  });
}

void CWizardDlg::ShowActivePane() {
  Guarded("ShowActivePane", [&] {
    CWizardPane* pane = GetPane(m_active);
    if (!pane) return;
    WriteLogStr(StrFormat("Showing wizard pane '%s'", pane->m_title.c_str()));
    // Marks the pane as changing until its layout is final: cleared just below without animation,
    // otherwise by StopAnim.
    pane->m_inTransition = true;
    pane->ShowPane(this);
    // Read after ShowPane, so a saved size replaces one the pane sets while it is being shown.
    GetPaneAreaSetting(pane);
    if (m_animate && m_wnd) {
      StartAnim();
    } else {
      pane->m_inTransition = false;
      PaneAreaPixels(*pane, m_areaCx, m_areaCy);
      FormatWindow(true);
    }
  });
}

void CWizardDlg::HideActivePane() {
  Guarded("HideActivePane", [&] {
    if (CWizardPane* pane = GetPane(m_active); pane && pane->IsShown()) pane->HidePane();
    // The bar was opened with this pane's preset list, so it goes with the pane; ShowPresets makes
    // a new one for the next.
    HidePresets();
  });
}

void CWizardDlg::OnNextButton() {
  Guarded("OnNextButton", [&] {
    // Without panes the button reads "Close" and ends with OK, with nothing to commit.
    if (GetPaneCount() == 0) {
      m_running = false;
      End(IDOK);
      return;
    }
    if (!m_nextEnabled) return;
    CWizardPane* pane = GetPane(m_active);
    // The pane can refuse by returning false. The pane count is read only afterwards, so panes
    // that OnNext adds or removes decide whether this is still the last one.
    if (pane && !pane->OnNext()) return;
    if (m_active < GetPaneCount() - 1) {
      SelectPanes(m_active + 1);
    } else {
      m_running = false;
      CommitAndQuit();
    }
  });
}

void CWizardDlg::OnPrevButton() {
  Guarded("OnPrevButton", [&] {
    if (m_active <= 0) return;
    // Unlike OnNext, this cannot hold the user back.
    if (CWizardPane* pane = GetPane(m_active)) pane->OnPrev();
    SelectPanes(m_active - 1);
  });
}

void CWizardDlg::CommitAndQuit() {
  if (!m_program) {
    // Without a program the panes have nothing to write into: the wizard
    // ends as Cancel does (the start reported it).
    End(IDCANCEL);
    return;
  }
  const bool ok = Guarded("CommitAndQuit", [&] {
    HideActivePane();
    // The panes write in list order, and one finishes its three steps before the next begins. If
    // one throws, the guard cancels the wizard, which deletes the partly written program, and ok
    // stays false.
    for (int i = 0; i < GetPaneCount(); ++i) {
      CWizardPane* pane = GetPane(i);
      if (!pane) continue;
      // A pane that has not been shown may not know its wizard yet, but needs it to commit.
      if (!pane->GetWizard(nullptr)) pane->m_wizard = this;
      pane->PreCommit();
      pane->Commit();
      pane->PostCommit();
    }
  });
  if (ok) End(IDOK);
}

// StopAnim and HideActivePane find the pane through m_active, so the index is reset only after
// them. A result End has already set is kept.
void CWizardDlg::Abandon() {
  StopAnim();
  HideActivePane();
  if (CQuillEngine* engine = GetQuillEngine()) engine->DeleteProgram(m_progName.c_str());
  m_program = nullptr;
  m_running = false;
  m_active = -1;
  if (m_result == 0) m_result = IDCANCEL;
  if (m_wnd) m_wnd->EndDialog(IDCANCEL);
}

void CWizardDlg::End(int result) {
  // The first result wins. Because m_result is set before Abandon is called, an exception while
  // that hides the pane comes back here through Guarded and stops, instead of recursing.
  if (m_result != 0) return;
  if (result != IDOK) {
    // Ending with Cancel leaves no program behind.
    m_result = result;
    Abandon();
    return;
  }
  // With OK the program is left in the engine, unlike the Cancel path.
  StopAnim();
  m_running = false;
  m_result = result;
  if (m_wnd) m_wnd->EndDialog(result);
}

// Besides updating the button, the flag is checked in OnNextButton, so a press arriving by another
// route is ignored too.
void CWizardDlg::EnableNext(bool enable) {
  m_nextEnabled = enable;
  FormatButtons();
}

// ---- Buttons and banner ----

std::string CWizardDlg::GetNextCaption() const {
  // The captions follow the branches of OnNextButton: close, go on, or commit.
  if (GetPaneCount() == 0) return "Close";
  return m_active < GetPaneCount() - 1 ? "Next >>" : "OK";
}

std::string CWizardDlg::GetHelpLink() const {
  CWizardPane* pane = GetPane(m_active);
  return pane ? pane->m_helpLink : std::string();
}

std::string CWizardDlg::GetBannerTitle() const {
  CWizardPane* pane = GetPane(m_active);
  return pane ? pane->m_title : std::string();
}

// Counts from 1: the second of three panes gives "(2/3)". A single pane needs no counter.
std::string CWizardDlg::GetBannerCounter() const {
  if (GetPaneCount() <= 1) return {};
  return StrFormat("(%d/%d)", m_active + 1, GetPaneCount());
}

void CWizardDlg::FormatButtons() {
  if (!m_running) return;
  Guarded("FormatButtons", [&] {
    if (m_wnd) m_wnd->UpdateButtons();
  });
}

// ---- Layout ----

void CWizardDlg::DluToPixels(int dluW, int dluH, int& w, int& h) const {
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  DLUToPixelsFromMetrics(m.avgCharWidth, m.fontHeight, dluW, dluH, w, h);
}

void CWizardDlg::PaneAreaPixels(const CWizardPane& pane, int& w, int& h) const {
  DluToPixels(pane.m_paneCx, pane.m_paneCy, w, h);
  // Prev sits 240 pixels left of the area's right edge; the link, shown
  // for a pane with a help page, at 8.
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  // A link 60 pixels wide needs 240 + 8 + 60 + 8 = 316, so an area of 300 is widened to 316 and
  // one of 400 stays.
  if (!pane.m_helpLink.empty() && m.helpLinkCx > 0) w = std::max(w, 240 + 8 + m.helpLinkCx + 8);
}

void CWizardDlg::PixelsToDlu(int w, int h, int& dluW, int& dluH) const {
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  PixelsToDLUFromMetrics(m.avgCharWidth, m.fontHeight, w, h, dluW, dluH);
}

// Not a mere query: it opens the bar if the active pane has presets. The 2 extra pixels are the
// gap above the bar, which PlaceInArea takes off again; 0 means no bar.
int CWizardDlg::PresetsHeight() {
  CWizardPane* pane = GetPane(m_active);
  CVarList* list = nullptr;
  if (pane && pane->m_hasPresets && pane->GetPresetList(&list) && ShowPresets()) return m_presets->m_barHeight + 2;
  return 0;
}

// Stacks banner, pane, presets bar and buttons from the top. With an area of 400 by 300, a banner
// of 60 and a presets height of 26, the pane starts at y 60, the bar at 362 with height 24, and
// the buttons at 391. Prev, Cancel and Next stand at x 160, 240 and 320.
void CWizardDlg::PlaceInArea(int areaCx, int areaCy, int presetsHeight, SWizardLayout& out) const {
  const int banner = m_banner.height;
  out.areaCx = areaCx;
  out.areaCy = areaCy;
  out.pane = {0, banner, areaCx, areaCy};
  out.presetsShown = presetsHeight > 0;
  out.presets = {0, areaCy + banner + 2, areaCx, presetsHeight > 0 ? presetsHeight - 2 : 0};
  const int y = areaCy + presetsHeight + banner + 5;
  out.next = {areaCx - 80, y, kButtonCx, kButtonCy};
  out.cancel = {areaCx - 160, y, kButtonCx, kButtonCy};
  out.prev = {areaCx - 240, y, kButtonCx, kButtonCy};
  out.helpX = 8;
  out.helpY = y + 3;
}

// With resize, the area comes from the pane's size and the window is fitted around it; without,
// the area already set is kept and only its contents are placed.
bool CWizardDlg::FormatWindow(bool resize) {
  CWizardPane* pane = GetPane(m_active);
  if (!pane) return ReportError("CWizardDlg::FormatWindow error:\r\n - cannot get active pane"), false;
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  if (resize) PaneAreaPixels(*pane, m_areaCx, m_areaCy);
  const int presets = PresetsHeight();
  SWizardLayout layout;
  PlaceInArea(m_areaCx, m_areaCy, presets, layout);
  layout.windowCx = m_windowCx;
  layout.windowCy = m_windowCy;
  if (resize) {
    const int cx = m.frameCx + m_areaCx;
    // The 10 pixels are 5 above the button row and 5 below it. OnUserResize and FormatWindowAnim
    // subtract the same sum, so the three must change together.
    const int cy = m.frameCy + m_areaCy + kButtonCy + m_banner.height + presets + 10;
    if (cx != m_windowCx || cy != m_windowCy) {
      m_windowCx = layout.windowCx = cx;
      m_windowCy = layout.windowCy = cy;
      layout.resizeWindow = true;
    }
  }
  m_layout = layout;
  pane->SetPaneSize(layout.pane.x, layout.pane.y, layout.pane.cx, layout.pane.cy);
  if (m_wnd) m_wnd->ApplyLayout(layout, true);
  pane->FocusPane();
  return true;
}

void CWizardDlg::OnUserResize(int windowCx, int windowCy) {
  if (m_animating || !m_allowResize || !GetPane(m_active)) return;
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  m_windowCx = windowCx;
  m_windowCy = windowCy;
  // Looks only at a bar already open; PresetsHeight could open one in the middle of a resize.
  const int presets = m_presets && m_presets->IsShown() ? m_presets->m_barHeight + 2 : 0;
  m_areaCx = windowCx - m.frameCx;
  m_areaCy = windowCy - m.frameCy - kButtonCy - m_banner.height - presets - 10;
  int dluW = 0, dluH = 0;
  PixelsToDlu(m_areaCx, m_areaCy, dluW, dluH);
  // Saved in dialog units, so the pane opens at this size next time. The following FormatWindow
  // leaves the area alone, which spares the window the rounding of a conversion back to pixels.
  SetPaneAreaSetting(GetPane(m_active), dluW, dluH);
  FormatWindow(false);
}

void CWizardDlg::StartAnim() {
  CWizardPane* pane = GetPane(m_active);
  if (!pane) return;
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  int areaCx = 0, areaCy = 0;
  PaneAreaPixels(*pane, areaCx, areaCy);
  const int presets = PresetsHeight();
  // At least one step, so the division below is defined.
  const float steps = static_cast<float>(std::max(1, m_animStepCount));
  // Four groups of three floats, starting at 0, 3, 6 and 9.
  float* a = m_anim;  // width, height, left, top: current, target, step
  a[0] = static_cast<float>(m_windowCx);
  a[1] = static_cast<float>(m.frameCx + areaCx);
  a[3] = static_cast<float>(m_windowCy);
  a[4] = static_cast<float>(m.frameCy + areaCy + kButtonCy + m_banner.height + presets + 10);
  a[6] = static_cast<float>(m.left);
  a[7] = a[6] - (a[1] - a[0]) * 0.5f;
  // Half the growth goes to the left, which keeps the window centred: from 400 to 500 pixels wide,
  // left moves from 200 to 150. With 10 steps that is 10 and -5 per tick.
  a[9] = static_cast<float>(m.top);
  a[10] = a[9] - (a[4] - a[3]) * 0.5f;
  for (int i = 0; i < 12; i += 3) a[i + 2] = (a[i + 1] - a[i]) / steps;
  m_animSteps = 0;
  pane->m_inTransition = true;
  m_animating = true;
  if (m_wnd) m_wnd->StartAnimTimer(m_animInterval);
}

// Also serves when no animation runs. It leaves the window at its current size; the final layout
// is up to the caller.
void CWizardDlg::StopAnim() {
  if (m_wnd) m_wnd->StopAnimTimer();
  m_animating = false;
  if (CWizardPane* pane = GetPane(m_active)) pane->m_inTransition = false;
}

void CWizardDlg::OnAnimTick() {
  // A tick that arrives after the animation was stopped only stops the timer again.
  if (!m_animating) {
    StopAnim();
    return;
  }
  bool advanced = false;
  for (int i = 0; i < 12; i += 3) {
    float* a = m_anim + i;
    if (a[2] != 0.f && a[0] != a[1]) {
      a[0] += a[2];
      advanced = true;
    }
  }
  ++m_animSteps;
  // Float steps may miss the target by a little, so the step count is what bounds the run. With 10
  // steps, ticks 1 to 9 draw in between and the tenth lays the window out from the pane's size,
  // free of accumulated rounding.
  if (!advanced || m_animSteps >= m_animStepCount) {
    StopAnim();
    FormatWindow(true);
  } else {
    FormatWindowAnim();
  }
}

// Works backwards compared with FormatWindow: the window's size is given by the animation and the
// pane area is what remains. The window is moved directly, and the pane gets no focus until the
// final layout.
void CWizardDlg::FormatWindowAnim() {
  CWizardPane* pane = GetPane(m_active);
  if (!pane) return ReportError("CWizardDlg::FormatWindowAnim error:\r\n - cannot get active pane");
  const SWizardMetrics m = m_wnd ? m_wnd->GetMetrics() : m_metrics;
  const int cx = static_cast<int>(std::lround(m_anim[0]));
  const int cy = static_cast<int>(std::lround(m_anim[3]));
  if (m_wnd)
    m_wnd->MoveWindow(static_cast<int>(std::lround(m_anim[6])), static_cast<int>(std::lround(m_anim[9])), cx, cy);
  m_windowCx = cx;
  m_windowCy = cy;
  const int presets = m_presets && m_presets->IsShown() ? m_presets->m_barHeight + 2 : 0;
  m_areaCx = cx - m.frameCx;
  m_areaCy = cy - m.frameCy - m_banner.height - presets - kButtonCy - 10;
  SWizardLayout layout;
  PlaceInArea(m_areaCx, m_areaCy, presets, layout);
  layout.windowCx = cx;
  layout.windowCy = cy;
  m_layout = layout;
  pane->SetPaneSize(layout.pane.x, layout.pane.y, layout.pane.cx, layout.pane.cy);
  if (m_wnd) m_wnd->ApplyLayout(layout, false);
}

// ---- Presets ----

bool CWizardDlg::SavePreset(const std::string& name) {
  // Presets belong to the active pane; without one, this and the two calls below return false.
  CWizardPane* pane = GetPane(m_active);
  return pane && pane->SavePreset(name);
}

bool CWizardDlg::LoadPreset(const std::string& name) {
  CWizardPane* pane = GetPane(m_active);
  return pane && pane->LoadPreset(name);
}

bool CWizardDlg::DeletePreset(const std::string& name) {
  CWizardPane* pane = GetPane(m_active);
  return pane && pane->DeletePreset(name);
}

bool CWizardDlg::ShowPresets() {
  bool shown = false;
  Guarded("ShowPresets", [&] {
    // Repeated calls keep the open bar, which matters because PresetsHeight comes through here on
    // each layout.
    if (m_presets && m_presets->IsShown()) {
      shown = true;
      return;
    }
    CWizardPane* pane = GetPane(m_active);
    CVarList* list = nullptr;
    if (!pane || !pane->m_hasPresets || !pane->GetPresetList(&list)) return;
    if (!m_presets) m_presets = std::make_unique<CWizardPresetsDlg>();
    m_presets->ShowBar(this, list);
    if (m_wnd) m_wnd->ShowPresetsBar(m_presets.get());
    shown = true;
  });
  return shown;
}

void CWizardDlg::HidePresets() {
  Guarded("HidePresets", [&] {
    if (!m_presets) return;
    // The window was given a plain pointer to the bar, so it must let go before the bar is
    // destroyed.
    if (m_wnd) m_wnd->HidePresetsBar();
    m_presets->HideBar();
    m_presets.reset();
  });
}

}  // namespace vorn
