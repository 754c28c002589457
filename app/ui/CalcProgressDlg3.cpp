/*
 * Draws snapshots of the progress model into widgets and passes the user's input back to the
 * model. Calls from other threads change the model and queue Sync, which runs on the window's own
 * thread; the timer ticks the model and calls Sync as well. Sync compares the new snapshot with
 * m_drawn, the one last drawn, to decide whether to lay out, show, hide or refill the stage list.
 * Grid pictures take a further step: DrawGrid renders into m_gridImage and paintEvent puts that
 * image on the window.
 */
#include "app/ui/CalcProgressDlg3.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include "app/ui/DiagBeep.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

namespace {
constexpr int kDialogClass = 2;
const SCalcProgressMetrics kMetrics;

// The 100 ms default also replaces a stored 0 or negative value, since a zero-interval QTimer
// would fire continuously.
int ReadTimerInterval() {
  int ms = 100;
  if (CSettingsTree* tree = GetSettingsTree())
    tree->GetWndSetting(kDialogClass, 0, "Progress.TimerInterval", VarID_int, &ms, true, false);
  return ms > 0 ? ms : 100;
}

bool ReadDrawGrid() {
  bool on = true;
  if (CSettingsTree* tree = GetSettingsTree()) {
    // A value that cannot be read is written back as true, so the setting then exists in the tree
    // for the user to change.
    if (!tree->GetAppValueT("Local.UI.Dialogs.Progress.DrawGrid", on)) {
      on = true;
      tree->SetAppValueT("Local.UI.Dialogs.Progress.DrawGrid", on);
    }
  }
  return on;
}

// The low byte is red: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
}  // namespace

CCalcProgress_dlg3::CCalcProgress_dlg3(CCalcProgressModel& model, IProgressGridSource* grid, QWidget* frame)
    : QDialog(frame, Qt::Tool | Qt::WindowStaysOnTopHint), m_model(model), m_grid(grid), m_frame(frame) {
  setObjectName(QStringLiteral("CalcProgress185"));
  setWindowTitle(QStringLiteral("Calculation progress..."));
  // The window must not take the keyboard focus from the frame when a calculation starts.
  setAttribute(Qt::WA_ShowWithoutActivating);
  m_list = new QListWidget(this);
  m_list->setEnabled(false);
  m_list->setFont(QApplication::font());
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_edit = new QLineEdit(this);
  m_edit->setReadOnly(true);
  m_edit->setFont(QApplication::font());
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Otherwise Enter in the dialog could press Cancel.
  m_cancel->setAutoDefault(false);
  connect(m_cancel, &QPushButton::clicked, this, &CCalcProgress_dlg3::OnCancel);
  connect(&m_timer, &QTimer::timeout, this, &CCalcProgress_dlg3::OnTimer);
  m_drawn.visible = false;
  m_drawn.mode = 0;  // nothing laid out yet
  LayoutControls();
}

CCalcProgress_dlg3::~CCalcProgress_dlg3() { m_timer.stop(); }

void CCalcProgress_dlg3::Post() {
  // Queued even when called on the GUI thread, so callers return before anything is drawn. Sync
  // reads the model when it runs, so several queued calls all draw the latest state rather than
  // replaying old ones.
  QMetaObject::invokeMethod(this, &CCalcProgress_dlg3::Sync, Qt::QueuedConnection);
}

void CCalcProgress_dlg3::ShowWanted() {
  m_model.ShowWanted();
  Post();
}

void CCalcProgress_dlg3::SyncHereOrPost() {
  // Widgets may be touched on the GUI thread only; there the window is up to date on return,
  // elsewhere the update is queued.
  if (QThread::currentThread() == thread())
    Sync();
  else
    Post();
}

void CCalcProgress_dlg3::Hide() {
  m_model.Hide();
  SyncHereOrPost();
}

void CCalcProgress_dlg3::ShowNoActivate() {
  m_model.ShowNoActivate();
  SyncHereOrPost();
}

// m_frame is a QPointer, so a destroyed frame reads as null and counts as not minimised.
bool CCalcProgress_dlg3::FrameMinimised() const { return m_frame && m_frame->isMinimized(); }

void CCalcProgress_dlg3::OnTimer() {
  // The model is told the nominal interval, not the time measured since the last tick.
  m_model.Tick(m_interval);
  Sync();
}

// Runs at each change from hidden to shown, so altered settings take effect at the next showing.
// Centring happens once; after that the window stays where the user moved it.
void CCalcProgress_dlg3::ShowFirst() {
  m_interval = ReadTimerInterval();
  m_model.SetDrawGrid(ReadDrawGrid());
  m_gridImage = QImage();
  show();
  raise();
  if (!m_centred && m_frame) {
    m_centred = true;
    move(m_frame->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  m_timer.start(m_interval);
}

void CCalcProgress_dlg3::Sync() {
  CCalcProgressModel::SState st = m_model.GetState();
  // Not shown over a minimised frame; the wanted mark stays for the restore.
  if (st.visible && FrameMinimised()) {
    m_model.Hide();
    st.visible = false;
  }
  if (!st.visible) {
    if (isVisible()) {
      // With the timer stopped, no more ticks come while hidden; a posted or direct Sync has to
      // bring the window back.
      m_timer.stop();
      hide();
    }
    m_drawn.visible = false;
    return;
  }
  // This comparison, and the copy of the old stages below, must come before m_drawn is
  // overwritten.
  const bool layoutChanged = !m_laidOut || st.mode != m_drawn.mode || st.showProgBar != m_drawn.showProgBar ||
                             st.estimateTime != m_drawn.estimateTime;
  const bool first = !isVisible();
  const std::vector<std::pair<std::string, bool>> oldStages = m_drawn.stages;
  m_drawn = st;
  if (layoutChanged) LayoutControls();
  if (first) ShowFirst();
  setWindowTitle(QString::fromStdString(st.caption));
  if (st.mode == kModeStages) {
    // Refilling is skipped while the stage names are unchanged. The row count is checked too,
    // because stages recorded in m_drawn during another mode were not put into the list.
    bool same = oldStages.size() == st.stages.size() && m_list->count() == int(st.stages.size());
    for (size_t i = 0; same && i < st.stages.size(); ++i) same = oldStages[i].first == st.stages[i].first;
    if (!same) {
      m_list->clear();
      for (const auto& stage : st.stages) m_list->addItem(QString::fromStdString(stage.first));
    }
    m_list->setCurrentRow(st.currentStage);
  }
  if (st.marquee) {
    // An empty range 0 to 0 makes QProgressBar show its busy animation.
    m_bar->setRange(0, 0);
  } else {
    m_bar->setRange(0, st.bar.rangeMax);
    m_bar->setValue(st.bar.pos);
  }
  m_edit->setText(QString::fromStdString(st.timeText));
  m_cancel->setText(QString::fromStdString(st.cancelText));
  if (st.mode == kModeGrid && st.gridDue) DrawGrid();
}

void CCalcProgress_dlg3::LayoutControls() {
  const SCalcProgressMetrics& m = kMetrics;
  const int mode = m_drawn.mode ? m_drawn.mode : kModeBar;
  // The first pass uses the current window size. If it or the grid asks for another size, the
  // window is resized and the layout is computed again, so that the controls fit the final size.
  SCalcProgressLayout l = LayoutCalcProgress(mode, m_drawn.showProgBar, m_drawn.estimateTime, width(), height(), m);
  if (mode == kModeGrid && !m_gridImage.isNull()) {
    // The grid asks for its area; the window grows around it.
    const SGridPlacement p = PlaceProgressGrid(l.gridBorder, m_gridLayout);
    if (p.growW || p.growH) {
      l.clientW = width() + p.growW;
      l.clientH = height() + p.growH;
    }
  }
  if (l.resizable) {
    // Out of a fixed size: the maximum goes first, or the minimum would be
    // clipped by it.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(l.minW, l.minH);
  }
  if (l.clientW > 0 && l.clientH > 0) {
    if (l.resizable)
      resize(l.clientW, l.clientH);
    else
      setFixedSize(l.clientW, l.clientH);
    l = LayoutCalcProgress(mode, m_drawn.showProgBar, m_drawn.estimateTime, l.clientW, l.clientH, m);
  } else if (!l.resizable) {
    // No size was asked for, so a fixed-size mode freezes the window at its present size.
    setFixedSize(size());
  }
  m_list->setVisible(l.listVisible);
  if (l.listVisible) m_list->setGeometry(l.list.x, l.list.y, l.list.w, l.list.h);
  m_bar->setVisible(l.barVisible);
  if (l.barVisible) m_bar->setGeometry(l.bar.x, l.bar.y, l.bar.w, l.bar.h);
  m_edit->setVisible(l.editVisible);
  if (l.editVisible) m_edit->setGeometry(l.edit.x, l.edit.y, l.edit.w, l.edit.h);
  m_cancel->setGeometry(l.cancel.x, l.cancel.y, l.cancel.w, l.cancel.h);
  // A null border tells paintEvent that there is no grid to draw.
  m_gridBorder = l.gridVisible ? QRect(l.gridBorder.x, l.gridBorder.y, l.gridBorder.w, l.gridBorder.h) : QRect();
  if (l.gridVisible && !m_gridImage.isNull()) {
    const SGridPlacement p = PlaceProgressGrid(l.gridBorder, m_gridLayout);
    m_gridTarget = QRect(p.target.x, p.target.y, p.target.w, p.target.h);
  }
  m_laidOut = true;
  update();
}

void CCalcProgress_dlg3::DrawGrid() {
  if (!m_grid) return;
  SProgressGridPicture picture;
  switch (RenderProgressGrid(*m_grid, m_drawn.paletteMode, &picture)) {
    case EGridDraw::kBusy:
      // The previous picture stays on screen until a later Sync finds the source free.
      return;
    case EGridDraw::kFailed:
      m_gridImage = QImage();
      // The job goes on; the window shows the stage list instead.
      m_model.SetMode(kModeStages);
      Sync();
      return;
    case EGridDraw::kDrawn:
      break;
  }
  const SGridLayout& g = picture.layout;
  QImage image(g.pictureW, g.pictureH, QImage::Format_RGB32);
  for (int y = 0; y < g.pictureH; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Pixels are stored row by row: in a picture 10 wide, x=2, y=1 is index 12.
    for (int x = 0; x < g.pictureW; ++x) row[x] = ToQColor(picture.pixels[size_t(y) * g.pictureW + x]).rgb();
  }
  // The area is compared before m_gridLayout is replaced. LayoutControls reads both the new image
  // and the new layout, so it must run after the assignments; a picture for an unchanged area
  // needs just a repaint.
  const bool sizeChanged = m_gridImage.isNull() || m_gridLayout.areaW != g.areaW || m_gridLayout.areaH != g.areaH;
  m_gridImage = image;
  m_gridLayout = g;
  if (sizeChanged) LayoutControls();
  update();
}

void CCalcProgress_dlg3::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (m_drawn.mode != kModeGrid || m_gridBorder.isNull()) return;
  QPainter p(this);
  p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
  p.drawRect(m_gridBorder);
  if (m_drawn.gridDue && !m_gridImage.isNull() && !m_gridTarget.isNull()) p.drawImage(m_gridTarget, m_gridImage);
}

void CCalcProgress_dlg3::mouseDoubleClickEvent(QMouseEvent*) {
  m_model.ToggleMode();
  Sync();
}

void CCalcProgress_dlg3::keyPressEvent(QKeyEvent* event) {
  // QDialog would close on Escape; it is sent through the two-step cancel instead.
  if (event->key() == Qt::Key_Escape) {
    OnCancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CCalcProgress_dlg3::closeEvent(QCloseEvent* event) {
  // The close box counts as a Cancel press. The window stays until the model's state says it is
  // hidden.
  event->ignore();
  OnCancel();
}

void CCalcProgress_dlg3::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // In the other modes the window size follows from the layout, so a resize needs no new one.
  if (m_laidOut && m_drawn.mode == kModeStages) LayoutControls();
}

void CCalcProgress_dlg3::OnCancel() {
  if (!m_model.PressCancel()) {
    // The first press asks to be sure: a beep and a flash.
    DiagBeep();
    QApplication::alert(this);
  }
  // Synced after either press, so the button text and state chosen by the model appear at once.
  Sync();
}

}  // namespace vorn
