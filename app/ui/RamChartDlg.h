#pragma once
// "RAM chart": plots the RAM chart model (dialogs/RamChartModel.h) into an
// image above a 22-pixel status line. The timer runs at "RamChart.RefreshTime"
// (read at each show); each tick samples, draws and updates the status
// text. Hiding stops the timer and drops the history. GUI thread only.
#include <QDialog>
#include <QImage>
#include <QTimer>

#include "dialogs/RamChartModel.h"

namespace vorn {

class CReadOnlyEdit;

// The model's lines painted into a w x h image (black background).
QImage DrawRamChartImage(const CRamChartModel& model, int w, int h, const QFont& font);

class CRamChart_dlg : public QDialog {
  Q_OBJECT
 public:
  CRamChart_dlg(std::function<SRamReadings()> reader, QWidget* parent);

  bool IsShown() const { return m_shown; }
  void Show();
  void Hide();
  void OnTimer();
  void TakeSample() { m_model.TakeSample(); }
  void DrawChart();
  void UpdateStatusText();
  void LayoutControls();

  const CRamChartModel& Model() const { return m_model; }
  CReadOnlyEdit* StatusEdit() const { return m_status; }
  int TimerIntervalMs() const { return m_timer.interval(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CRamChartModel m_model;
  QTimer m_timer;
  CReadOnlyEdit* m_status;
  QRect m_chart;
  QImage m_image;
  bool m_shown = false;
};

}  // namespace vorn
