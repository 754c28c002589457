/*
 * Connects a slider and a timer to a throttle controller that exists from the first successful
 * show. ShowWnd creates and opens the controller and starts the timer; each tick runs it and
 * copies its figures into the bar and edits. CloseWnd stops the timer and closes the controller
 * but keeps the object, so the target is remembered for the next show.
 */
#include "app/ui/CpuThrottleDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "core/Report.h"

namespace vorn {

CCpuThrottle_dlg::CCpuThrottle_dlg(std::function<IThrottleTarget*()> project, std::function<int()> load,
                                   QWidget* parent)
    : QDialog(parent), m_project(std::move(project)), m_load(std::move(load)) {
  setObjectName(QStringLiteral("CpuThrottle187"));
  setWindowTitle(QStringLiteral("Throttle CPU usage"));
  m_loadBar = new QProgressBar(this);
  m_loadBar->setOrientation(Qt::Vertical);
  m_loadBar->setRange(0, 100);
  m_loadBar->setValue(0);
  m_loadBar->setTextVisible(false);
  m_slider = new QSlider(Qt::Vertical, this);
  m_slider->setRange(0, 100);
  m_slider->setTickInterval(10);
  m_slider->setTickPosition(QSlider::TicksBothSides);
  // With tracking off, value() does not follow the drag, which is why the release handler reads
  // sliderPosition().
  m_slider->setTracking(false);
  auto edit = [this]() {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setMaximumWidth(50);
    return e;
  };
  m_loadEdit = edit();
  m_targetEdit = edit();
  m_delayEdit = edit();
  m_periodEdit = edit();
  m_stop = new QPushButton(QStringLiteral("Stop"), this);
  m_stop->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("CPU"), this), 0, 0, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Set"), this), 0, 1, Qt::AlignHCenter);
  grid->addWidget(m_loadBar, 1, 0, 4, 1, Qt::AlignHCenter);
  grid->addWidget(m_slider, 1, 1, 4, 1, Qt::AlignHCenter);
  grid->addWidget(m_loadEdit, 5, 0);
  grid->addWidget(m_targetEdit, 5, 1);
  grid->addWidget(new QLabel(QStringLiteral("Delay"), this), 1, 2);
  grid->addWidget(m_delayEdit, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Period"), this), 2, 2);
  grid->addWidget(m_periodEdit, 2, 3);
  grid->addWidget(new QLabel(QStringLiteral("cycles"), this), 2, 4);
  grid->addWidget(m_stop, 5, 2, 1, 3);
  grid->setRowStretch(3, 1);

  connect(m_slider, &QSlider::sliderReleased, this, &CCpuThrottle_dlg::OnReleasedCaptureSlider);
  connect(m_stop, &QPushButton::clicked, this, &CCpuThrottle_dlg::CloseWnd);
  m_timer.setInterval(CCpuThrottle::kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CCpuThrottle_dlg::OnTimer);
}

CCpuThrottle_dlg::~CCpuThrottle_dlg() { m_timer.stop(); }

void CCpuThrottle_dlg::ShowWnd() {
  if (!IsShown()) {
    // Calling an empty std::function throws, so a missing getter is treated like a missing
    // project.
    IThrottleTarget* project = m_project ? m_project() : nullptr;
    if (!project) {
      ReportError("CCpuThrottle_dlg::ShowWnd error:\r\n - could not retrieve group handle");
      CloseWnd();
      return;
    }
    // The project may differ from the last show, so a new controller is made and the old target
    // carried over. The first show starts at 100.
    const int target = m_throttle ? m_throttle->GetTargetLoad() : 100;
    m_throttle = std::make_unique<CCpuThrottle>(project, m_load);
    m_throttle->SetTargetLoad(target);
    m_throttle->Open();
    // The scale is reversed: a target of 30 puts the slider at 70, and releasing it at 70 gives
    // 100 - 70 = 30 again.
    m_slider->setValue(100 - target);
    m_timer.start();
    RefreshEdits();
  }
  show();
  raise();
}

void CCpuThrottle_dlg::CloseWnd() {
  // IsShown also covers a controller that was not created yet, so closing twice or after a failed
  // show just hides the window.
  if (IsShown()) {
    m_timer.stop();
    m_throttle->Close();
  }
  hide();
}

void CCpuThrottle_dlg::OnTimer() {
  if (!IsShown()) return;
  m_throttle->OnTimer();
  m_loadBar->setValue(m_throttle->GetMeasuredLoad());
  RefreshEdits();
}

void CCpuThrottle_dlg::OnReleasedCaptureSlider() {
  // Without a controller there is nothing to set, and RefreshEdits returns early as well.
  if (m_throttle) m_throttle->SetTargetLoad(100 - m_slider->sliderPosition());
  RefreshEdits();
}

void CCpuThrottle_dlg::RefreshEdits() {
  if (!m_throttle) return;
  // Delay and period are read from one copy, so the two edits show a matching pair.
  const SThrottle t = m_throttle->GetThrottle();
  m_loadEdit->setText(QString::number(m_throttle->GetMeasuredLoad()));
  m_targetEdit->setText(QString::number(m_throttle->GetTargetLoad()));
  m_delayEdit->setText(QString::number(t.delay));
  m_periodEdit->setText(QString::number(t.period));
}

void CCpuThrottle_dlg::closeEvent(QCloseEvent* event) {
  // Closing goes through CloseWnd because hiding alone would leave the timer and the throttle
  // running.
  CloseWnd();
  event->accept();
}

}  // namespace vorn
