#pragma once
// The diagnostic windows of the program and the calculation progress
// window, owned in one place by the GUI's window services: the event log
// (made at start-up step 3, attached to the application's event-log sink),
// the memory explorer, the RAM chart and the CPU throttle (step 17), and the
// progress window installed on the project once the frame is shown. It
// answers the frame's diagnostic commands (app/commands/DiagCommands.h).
#include <QPointer>
#include <memory>
#include <string>

#include "app/commands/DiagCommands.h"

class QWidget;

namespace vorn {

class CCalcProgress_dlg3;
class CCpuThrottle_dlg;
class CEventLogSink;
class CLogView;
class CMainFrame;
class CMemoryViewDlg;
class CRamChart_dlg;

class CDiagWindows : public IDiagWindows {
 public:
  // The event log attaches to sink (may be null).
  explicit CDiagWindows(CEventLogSink* sink);
  // Removes the progress window from the project and detaches the log first.
  ~CDiagWindows() override;

  // Start-up step 14: the frame's commands and its share of the view tick.
  void AttachFrame(CMainFrame& frame);
  // Step 17: the explorer, chart and throttle objects (none shown).
  void CreateWindows(QWidget* frame);
  // Once the frame is shown and the project exists.
  void InstallProgressWnd(QWidget* frame);

  CLogView* GetLogView() const { return m_log.get(); }
  CCpuThrottle_dlg* GetThrottle() const;
  CCalcProgress_dlg3* GetProgressWnd() const;

  // IDiagWindows
  bool HasLogView() const override { return m_log != nullptr; }
  bool IsLogShown() const override;
  void ShowLog() override;
  void HideLog() override;
  bool IsExplorerShown() const override;
  void ShowExplorer() override;
  bool IsRamChartShown() const override;
  void ShowRamChart() override;
  void HideRamChart() override;
  bool IsThrottleShown() const override;
  void ShowThrottle() override;
  void CloseThrottle() override;

 private:
  void RemoveProgressWnd();

  std::unique_ptr<CLogView> m_log;
  QPointer<CMemoryViewDlg> m_memory;
  QPointer<CRamChart_dlg> m_ramChart;
  QPointer<CCpuThrottle_dlg> m_throttle;
  QPointer<CCalcProgress_dlg3> m_progress;
};

// Opens a sample of a window for the screenshot script; false for a name it
// does not know.
bool ShowDiagWindowForScreenshot(const std::string& name, QWidget* frame);

}  // namespace vorn
