/*
 * Draws the model's chart into an off-screen image, which paintEvent then only copies, so
 * uncovering the window needs no new drawing. A timer tick or a resize makes a new image, the
 * resize from the samples the model already has. The m_shown flag gates drawing, status text and
 * painting, so Show sets it before the timer starts.
 */
#include "app/ui/RamChartDlg.h"

#include <QCloseEvent>
#include <QPainter>

#include "app/ui/MainFrame.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

namespace {
constexpr int kDialogClass = 2;
constexpr int kStatusH = 22;

// Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor ToQColor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void DrawLines(QPainter& p, const std::vector<SChartLine>& lines) {
  for (const SChartLine& l : lines) {
    p.setPen(QPen(ToQColor(l.colour), 1));
    p.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
}
}  // namespace

QImage DrawRamChartImage(const CRamChartModel& model, int w, int h, const QFont& font) {
  // One pixel extra each way keeps lines at x = w and y = h inside the image. The lower bound of 1
  // keeps the size valid for a negative input: w = -5 would give -4 and becomes 1.
  QImage image(std::max(1, w + 1), std::max(1, h + 1), QImage::Format_RGB32);
  image.fill(Qt::black);
  const SChartDrawing d = model.BuildChart(w, h);
  QPainter p(&image);
  // Later drawing covers earlier drawing, so the grid goes first, then the labels, and the curves
  // end up on top.
  DrawLines(p, d.vGrid);
  DrawLines(p, d.hGrid);
  p.setFont(font);
  // drawText expects the baseline, so the ascent is added to the label's y: 10 with an ascent of
  // 12 draws at 22.
  p.setPen(ToQColor(kChartLabelColour));
  for (const SChartLabel& label : d.labels)
    p.drawText(QPoint(label.x, label.y + QFontMetrics(font).ascent()), QString::fromStdString(label.text));
  DrawLines(p, d.app);
  DrawLines(p, d.paged);
  DrawLines(p, d.maps);
  return image;
}

CRamChart_dlg::CRamChart_dlg(std::function<SRamReadings()> reader, QWidget* parent)
    : QDialog(parent), m_model(std::move(reader)) {
  setObjectName(QStringLiteral("RamChart184"));
  setWindowTitle(QStringLiteral("RAM chart"));
  resize(400, 220);
  m_status = new CReadOnlyEdit(this);
  m_status->setObjectName(QStringLiteral("Status1195"));
  m_status->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_status->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_status->setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(&m_timer, &QTimer::timeout, this, &CRamChart_dlg::OnTimer);
  LayoutControls();
}

void CRamChart_dlg::Show() {
  if (m_shown) return;
  // The model's own refresh time is the starting value and stays in force when there is no
  // settings tree.
  int refresh = m_model.GetRefreshMs();
  if (CSettingsTree* tree = GetSettingsTree())
    tree->GetWndSetting(kDialogClass, 0, "RamChart.RefreshTime", VarID_int, &refresh, true, false);
  show();
  setWindowIcon(CMainFrame::AppIcon());
  m_shown = true;
  m_model.Start(refresh);
  // A refresh time of 0 or less keeps the timer from spinning; ticks would
  // change nothing anyway.
  m_timer.start(std::max(refresh, 1));
}

void CRamChart_dlg::Hide() {
  if (!m_shown) return;
  m_timer.stop();
  m_shown = false;
  hide();
  m_model.Stop();
}

void CRamChart_dlg::OnTimer() {
  TakeSample();
  DrawChart();
  UpdateStatusText();
}

void CRamChart_dlg::LayoutControls() {
  m_status->setGeometry(0, height() - kStatusH, width(), kStatusH);
  // One pixel row stays free above the status line. At height 220 the status line starts at 198
  // and the chart covers rows 0 to 196.
  m_chart = QRect(0, 0, width(), height() - kStatusH - 1);
}

void CRamChart_dlg::DrawChart() {
  if (!m_shown) return;
  LayoutControls();
  m_image = DrawRamChartImage(m_model, m_chart.width(), m_chart.height(), font());
  update(m_chart);
}

void CRamChart_dlg::UpdateStatusText() {
  const QString text = QString::fromStdString(m_model.GetStatusText());
  // Equal text is not set again, because setPlainText would reset the cursor and any selection.
  if (m_shown && m_status->toPlainText() != text) m_status->setPlainText(text);
}

void CRamChart_dlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (!m_shown || m_image.isNull()) return;
  QPainter p(this);
  // The image is one pixel wider and higher than m_chart; the source rectangle leaves that extra
  // column and row out.
  p.drawImage(QPoint(0, 0), m_image, QRect(0, 0, m_chart.width(), m_chart.height()));
}

void CRamChart_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Skipped only when both sides are below 100, so 90 by 300 is still laid out and drawn.
  if (event->size().width() < 100 && event->size().height() < 100) return;
  LayoutControls();
  DrawChart();
}

void CRamChart_dlg::closeEvent(QCloseEvent* event) {
  // The close request only hides the window, and Hide also stops the timer and the model.
  event->ignore();
  Hide();
}

}  // namespace vorn
