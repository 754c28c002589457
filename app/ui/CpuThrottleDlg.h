#pragma once
// "Throttle CPU usage": the window over the throttle controller
// (project/calcthread/Throttle.h). A vertical bar shows the measured load,
// a vertical slider sets the target (position = 100 - target, read when
// released), four read-only edits show load, target, delay and period.
// A 50 ms timer runs the controller; "Stop" and the close box close the
// window, which switches the throttle off. GUI thread only.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "project/calcthread/Throttle.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

namespace vorn {

class CCpuThrottle_dlg : public QDialog {
  Q_OBJECT
 public:
  // project: where the throttle goes, asked for at each show (null: none);
  // load: the processor load reader (default: the performance bridge).
  CCpuThrottle_dlg(std::function<IThrottleTarget*()> project, std::function<int()> load, QWidget* parent);
  ~CCpuThrottle_dlg() override;

  void ShowWnd();
  void CloseWnd();
  bool IsShown() const { return m_throttle && m_throttle->IsShown(); }
  void OnTimer();
  // The slider's release.
  void OnReleasedCaptureSlider();

  QSlider* Slider() const { return m_slider; }
  QProgressBar* LoadBar() const { return m_loadBar; }
  QLineEdit* LoadEdit() const { return m_loadEdit; }
  QLineEdit* TargetEdit() const { return m_targetEdit; }
  QLineEdit* DelayEdit() const { return m_delayEdit; }
  QLineEdit* PeriodEdit() const { return m_periodEdit; }
  QPushButton* StopButton() const { return m_stop; }
  CCpuThrottle* Controller() const { return m_throttle.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RefreshEdits();

  std::function<IThrottleTarget*()> m_project;
  std::function<int()> m_load;
  std::unique_ptr<CCpuThrottle> m_throttle;
  QTimer m_timer;
  QProgressBar* m_loadBar;
  QSlider* m_slider;
  QLineEdit *m_loadEdit, *m_targetEdit, *m_delayEdit, *m_periodEdit;
  QPushButton* m_stop;
};

}  // namespace vorn
