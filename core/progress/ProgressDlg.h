#pragma once
// CCalcProgress_dlg: the simple progress window (a bar, an optional Cancel
// button) that loaders, exporters, mosaic saves, map operations and plug-ins
// (variables of type 600, "progbox") drive directly from their own loop.
// This class is the window's model: it keeps the count, maximum, title,
// caption and cancelled flag and decides when the window repaints. What is
// drawn goes to an IProgressDlgView that the GUI makes for it
// (IShellHost::CreateProgressDlgView, core/hostui/HostUi.h). Without a view (tests,
// non-interactive runs) the window is headless: it counts as shown and is
// never cancelled.
//
// Threads: the view is touched only on its own thread (IsViewThread). A
// worker may drive the model while the window belongs to the GUI: off the
// view's thread the calls only store the numbers, title and shown state and
// never run a message loop; the view reads them (GetProgress, GetTitle ...)
// on its own timer. Counts, the shown and cancelled marks and the texts may
// be written and read from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/TypeIds.h"

namespace vorn {

// Option bits of CCalcProgress_dlg::Show.
enum : int {
  PROGDLG_PERCENT = 1,  // percentage in the caption
  PROGDLG_MARQUEE = 2,  // marquee bar
  PROGDLG_CANCEL = 4,   // Cancel button, pumps its own messages
};

class CCalcProgress_dlg;

// What the real window does; every call but IsViewThread comes from the
// view's own thread.
class IProgressDlgView {
 public:
  virtual ~IProgressDlgView() = default;
  // Whether the calling thread is the one the window lives on.
  virtual bool IsViewThread() const = 0;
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

  // False while the application shuts down; true for a window already
  // shown (nothing changes then).
  bool Show(int options = 0);
  void Hide();
  bool IsShown() const { return m_shown.load(); }
  void SetTitle(const std::string& title);
  void SetProgressMax(int64_t maximum) { m_max.store(maximum); }
  // Stores the count; false when cancelled or not shown: the caller stops.
  // Repaints at most once per kRepaintMs, on the view's thread only.
  bool SetProgress(int64_t count);
  bool Update();
  // The Cancel button.
  void Cancel() { m_cancelled.store(true); }

  bool IsCancelled() const { return m_cancelled.load(); }
  std::string GetTitle() const;
  std::string GetCaption() const;
  int64_t GetProgress() const { return m_count.load(); }
  int64_t GetProgressMax() const { return m_max.load(); }
  int GetOptions() const { return m_options.load(); }
  int GetPercent() const;
  int GetUpdateCount() const { return m_updates.load(); }

  // The millisecond clock of the repaint throttle (tests); null restores
  // the tick count.
  void SetClockForTest(uint32_t (*now)()) { m_clock.store(now); }

 private:
  // Whether the calling thread may touch the view (true without a view).
  bool OnViewThread() const { return !m_view || m_view->IsViewThread(); }
  uint32_t Now() const;

  std::unique_ptr<IProgressDlgView> m_view;  // made by the first Show
  std::once_flag m_created;
  std::atomic<bool> m_shown{false};
  std::atomic<bool> m_cancelled{false};
  std::atomic<int> m_options{0};
  mutable std::mutex m_textLock;  // guards the two texts (a leaf)
  std::string m_title = "Progress";
  std::string m_caption;
  std::atomic<int64_t> m_count{0};
  std::atomic<int64_t> m_max{1};
  std::atomic<uint32_t> m_lastUpdate{0};
  std::atomic<bool> m_everUpdated{false};
  std::atomic<int> m_updates{0};
  std::atomic<uint32_t (*)()> m_clock{nullptr};
};

template <>
struct VarTypeOf<CCalcProgress_dlg> {
  static constexpr VarTypeID value = VarID_progbox;
};

// Registers type 600 ("progbox": create and destroy only) with the variable
// factory. Idempotent; done on its own when the program holds this code.
bool RegisterProgressDlgVarType();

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
