#pragma once
// CCalcProgress_dlg: the simple progress window (a bar, an optional Cancel
// button) that loaders, exporters, mosaic saves and map operations drive
// directly from their own loop. This class is the window's model: it keeps
// the count, maximum, title, caption and cancelled flag and decides when
// the window repaints. What is drawn goes to an IProgressDlgView that the
// GUI makes for it (IHostUi::CreateProgressDlgView, core/ui/HostUi.h).
// Without a view (tests, non-interactive runs) the window is headless: it
// counts as shown and is never cancelled.
//
// Threads: one owner thread per window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vorn {

// Option bits of CCalcProgress_dlg::Show.
enum : int {
  PROGDLG_PERCENT = 1,  // percentage in the caption
  PROGDLG_MARQUEE = 2,  // marquee bar
  PROGDLG_CANCEL = 4,   // Cancel button, pumps its own messages
};

class CCalcProgress_dlg;

// What the real window does; every call comes from the owner's thread.
class IProgressDlgView {
 public:
  virtual ~IProgressDlgView() = default;
  virtual void ShowView(int options) = 0;
  virtual void HideView() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetBarPos(int percent) = 0;
  // Runs pending window messages; with dispatch the Cancel button may call
  // CCalcProgress_dlg::Cancel from here.
  virtual void PumpMessages(bool dispatch) = 0;
};

class CCalcProgress_dlg {
 public:
  static constexpr uint32_t kRepaintMs = 301;

  CCalcProgress_dlg();
  ~CCalcProgress_dlg();
  CCalcProgress_dlg(const CCalcProgress_dlg&) = delete;
  CCalcProgress_dlg& operator=(const CCalcProgress_dlg&) = delete;

  // False while the application shuts down.
  bool Show(int options = 0);
  void Hide();
  bool IsShown() const { return m_shown; }
  void SetTitle(const std::string& title);
  void SetProgressMax(int64_t maximum) { m_max = maximum; }
  // False when cancelled or not shown: the caller stops.
  bool SetProgress(int64_t count);
  bool Update();
  // The Cancel button.
  void Cancel() { m_cancelled = true; }

  bool IsCancelled() const { return m_cancelled; }
  const std::string& GetTitle() const { return m_title; }
  const std::string& GetCaption() const { return m_caption; }
  int64_t GetProgress() const { return m_count; }
  int64_t GetProgressMax() const { return m_max; }
  int GetOptions() const { return m_options; }
  int GetPercent() const;
  int GetUpdateCount() const { return m_updates; }

 private:
  std::unique_ptr<IProgressDlgView> m_view;
  bool m_created = false;
  bool m_shown = false;
  bool m_cancelled = false;
  int m_options = 0;
  std::string m_title = "Progress";
  std::string m_caption;
  int64_t m_count = 0;
  int64_t m_max = 1;
  uint32_t m_lastUpdate = 0;
  bool m_everUpdated = false;
  int m_updates = 0;
};

// Shows a window for one scope and hides it on every path.
class CProgressDlgScope {
 public:
  CProgressDlgScope(CCalcProgress_dlg& dlg, const std::string& title, int64_t maximum, int options = 0) : m_dlg(dlg) {
    m_dlg.SetTitle(title);
    m_dlg.SetProgressMax(maximum);
    m_dlg.Show(options);
  }
  ~CProgressDlgScope() { m_dlg.Hide(); }
  CProgressDlgScope(const CProgressDlgScope&) = delete;
  CProgressDlgScope& operator=(const CProgressDlgScope&) = delete;

 private:
  CCalcProgress_dlg& m_dlg;
};

}  // namespace vorn
