/*
 * Lets the user set a heightfield's altitude range through linked fields and a plot, with the
 * rules kept in the model. A typed value goes to the model, which then supplies the text of the
 * other fields and the scene to repaint. Attach the map before exec, since exec computes a missing
 * histogram and sizes the plot. Average, percentage and range can be edited only while the model
 * has a histogram. On OK the model's limits are copied to m_minAlt and m_maxAlt for the caller.
 */
#include "dialogs/ui/SetVertScale_HF_dlg.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/MapUtilDialogs.h"
#include "dialogs/ui/SmallDialogs.h"

namespace vorn {

namespace {

// The height sets the pixel size, while the width only decides on condensing. Both sizes used
// below pass that test: 7 * 2 = 14 is under 17, and 6 * 2 = 12 is under 14.
QFont LabelFont(int height, int width) {
  QFont f;
  if (QFontDatabase::families().contains(QStringLiteral("Arial Narrow"))) {
    f.setFamily(QStringLiteral("Arial Narrow"));
  } else {
    f.setFamily(QStringLiteral("Sans"));
    f.setStretch(QFont::Condensed);
  }
  f.setPixelSize(height);
  f.setWeight(QFont::Light);
  // The width asked for is about half the height: a condensed face.
  if (width * 2 < height + 2) f.setStretch(QFont::Condensed);
  return f;
}

QPen PenOf(EPlotPen pen) {
  switch (pen) {
    case EPlotPen::Grid: return QPen(QColor(180, 180, 180), 1);
    case EPlotPen::Black: return QPen(Qt::black, 1);
    case EPlotPen::Green: return QPen(QColor(0, 255, 0), 1);
    case EPlotPen::DotGrey: return QPen(QColor(180, 180, 180), 1, Qt::DotLine);
    case EPlotPen::DotRed: return QPen(QColor(255, 0, 0), 1, Qt::DotLine);
    case EPlotPen::Blue: return QPen(QColor(0, 0, 255), 1);
    case EPlotPen::Diagonal: return QPen(QColor(200, 200, 200), 1);
  }
  // Reached only by a value outside the enumerators; it still yields a visible pen.
  return QPen(Qt::black);
}

// Text that is no number reads as 0; a leading number is taken.
float ReadField(const QString& text) { return std::strtof(text.toStdString().c_str(), nullptr); }

}  // namespace

// The plot keeps a reference, so the model must outlive every paint.
CVertScalePlot::CVertScalePlot(CVertScaleModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
  setCursor(Qt::PointingHandCursor);
}

void CVertScalePlot::Paint(QPainter& p, const SPlotScene& scene) {
  // Lines go first so that the labels lie on top of them.
  for (const SPlotLine& l : scene.lines) {
    p.setPen(PenOf(l.pen));
    p.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
  for (const SPlotText& t : scene.texts) {
    const bool big = t.kind == EPlotText::Title || t.kind == EPlotText::Invite;
    p.setFont(big ? LabelFont(15, 7) : LabelFont(12, 6));
    QColor c = Qt::black;
    if (t.kind == EPlotText::AvgLabel || t.kind == EPlotText::Invite) c = QColor(255, 0, 0);
    if (t.kind == EPlotText::SeaLabel) c = QColor(0, 0, 255);
    p.setPen(c);
    const QString s = QString::fromStdString(t.text);
    // Measured after setFont, because the centring below needs the width in the label's own font.
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(s);
    switch (t.kind) {
      // drawText expects the baseline. Adding the ascent makes t.y the top edge of the average
      // label and the title, while the default case takes t.y as the baseline itself. All but the
      // title are centred on t.x.
      case EPlotText::AvgLabel: p.drawText(t.x - w / 2, t.y + fm.ascent(), s); break;
      case EPlotText::Title: p.drawText(t.x, t.y + fm.ascent(), s); break;
      default: p.drawText(t.x - w / 2, t.y, s); break;
    }
  }
}

QImage CVertScalePlot::Render(CVertScaleModel& model, int w, int h) {
  // The image is one pixel larger each way than the size given to Plot. paintEvent keeps the same
  // relation by asking for width() - 1, so a widget 174 pixels wide plots at 173.
  QImage img(w + 1, h + 1, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  Paint(p, model.Plot(w, h));
  return img;
}

void CVertScalePlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  Paint(p, m_model.Plot(width() - 1, height() - 1));
}

void CVertScalePlot::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the plot cancels the click, as with a push button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

CSetVertScale_HF_dlg::CSetVertScale_HF_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Change heightfield vertical range"));
  auto* box = new QHBoxLayout(this);
  auto* form = new QFormLayout;
  // The order must follow EField, because the loop index serves as both label index and field.
  static const char* const kLabels[kFields] = {"Min. alt. (m)", "Max. alt. (m)", "Average altitude (m)",
                                               "% above sea-level", "Altitude range (m)"};
  for (int f = 0; f < kFields; ++f) {
    m_edits[f] = new QLineEdit;
    m_edits[f]->setMaximumWidth(80);
    form->addRow(QString::fromLatin1(kLabels[f]), m_edits[f]);
    connect(m_edits[f], &QLineEdit::textEdited, this, [this, f] { Edited(EField(f)); });
  }
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addStretch();
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  left->addLayout(buttons);
  box->addLayout(left);
  auto* group = new QGroupBox(QStringLiteral("Histogram operations"));
  auto* gl = new QVBoxLayout(group);
  m_plot = new CVertScalePlot(m_model);
  gl->addWidget(m_plot);
  box->addWidget(group);
  // The first click without a histogram computes it, and later clicks switch the display mode.
  // Fields and plot are refreshed in both cases.
  connect(m_plot, &CVertScalePlot::Clicked, this, [this] {
    if (m_model.HasHistogram())
      m_model.ToggleMode();
    else
      CalcHistogram();
    WriteFields(kFields);
    m_plot->update();
  });
}

bool CSetVertScale_HF_dlg::CalcHistogram() {
  const bool ok = m_model.CalcHistogram();
  // Follows the model's state, not the result of this call. Minimum and maximum stay editable
  // without a histogram.
  for (EField f : {kAvg, kPct, kRange}) m_edits[f]->setReadOnly(!m_model.HasHistogram());
  WriteFields(kFields);
  return ok;
}

// Returns 1 for OK and 2 for anything else, unlike QDialog's 0 for a rejected dialog, so callers
// must compare with 1 and not test for non-zero.
int CSetVertScale_HF_dlg::exec() {
  int x0 = 8, y0 = 8, cx = 173, cy = 61;
  ReadDlgSetting("VertScale.Plot.x0", x0, true);
  ReadDlgSetting("VertScale.Plot.y0", y0, true);
  ReadDlgSetting("VertScale.Plot.cx", cx, true);
  ReadDlgSetting("VertScale.Plot.cy", cy, true);
  int w = 0, h = 0;
  DLUToPixels(this, cx, cy, w, h);
  // The plot is at least 21 pixels each way, however small the stored settings are; the extra
  // pixel is the one paintEvent takes off again.
  m_plot->setFixedSize(std::max(w, 20) + 1, std::max(h, 20) + 1);
  // A histogram the model already has is kept, so the read-only state is set again below for that
  // case.
  if (!m_model.HasHistogram()) CalcHistogram();
  for (EField f : {kAvg, kPct, kRange}) m_edits[f]->setReadOnly(!m_model.HasHistogram());
  WriteFields(kFields);
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

// The texts are listed in EField order. kFields matches no index, so passing it rewrites every
// field.
void CSetVertScale_HF_dlg::WriteFields(EField skip) {
  const std::string texts[kFields] = {m_model.MinText(), m_model.MaxText(), m_model.AverageText(),
                                      m_model.PercentText(), m_model.RangeText()};
  for (int f = 0; f < kFields; ++f)
    if (f != skip) m_edits[f]->setText(QString::fromStdString(texts[f]));
}

void CSetVertScale_HF_dlg::Edited(EField f) {
  const float v = ReadField(m_edits[f]->text());
  // strtof turns the typed word "nan" into NaN; dropping it here keeps it out of the model and the
  // other fields.
  if (std::isnan(v)) return;
  switch (f) {
    case kMin: m_model.SetMin(v); break;
    case kMax: m_model.SetMax(v); break;
    case kAvg: m_model.SetAverage(v); break;
    case kRange: m_model.SetRange(v); break;
    case kPct:
      // Without a histogram the percentage is ignored, and nothing is rewritten or repainted.
      if (!m_model.HasHistogram()) return;
      // WriteFields below skips the field being edited, so when SetPercent returns true the
      // model's percentage is put there directly, in whole numbers: 37.6 shows as 38.
      if (m_model.SetPercent(v)) {
        m_edits[kPct]->setText(QString::asprintf("%.0f", m_model.Percent()));
      }
      break;
    default: return;
  }
  // The edited field keeps what is typed; rewrites do not run the rules
  // again (textEdited comes from the user only).
  WriteFields(f);
  m_plot->update();
}

void CSetVertScale_HF_dlg::accept() {
  // Copied before the dialog closes, so the values are ready when exec returns 1. Cancel leaves
  // both members as they were.
  m_minAlt = m_model.Min();
  m_maxAlt = m_model.Max();
  QDialog::accept();
}

}  // namespace vorn
