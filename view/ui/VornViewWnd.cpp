#include "view/ui/VornViewWnd.h"

#include <QKeyEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPointer>

#include "core/Report.h"
#include "dialogs/ui/SmallDialogs.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

QRgb ToQRgb(ViewColour colour) { return qRgb(ColourR(colour), ColourG(colour), ColourB(colour)); }

QImage BufferToImage(const CViewBuffer& buffer) {
  std::lock_guard lock(buffer.Lock());
  const int w = buffer.Width(), h = buffer.Height();
  if (w <= 0 || h <= 0) return {};
  QImage image(w, h, QImage::Format_RGB32);
  const std::vector<uint32_t>& px = buffer.Pixels();
  for (int by = 0; by < h; ++by) {
    // Buffer row 0 is the lowest map row: the bottom of the picture.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - by));
    const uint32_t* src = px.data() + size_t(by) * w;
    for (int bx = 0; bx < w; ++bx) line[bx] = ToQRgb(src[bx]);
  }
  return image;
}

QString ViewMessageText(const CVornView& view, CMapGroup* group) {
  if (view.IsLoading()) {
    const std::string text = view.GetScrText();
    return text.empty() ? QStringLiteral("Initialising, please wait...") : QString::fromStdString(text);
  }
  if (!group || !group->IsProjectInit()) return QStringLiteral("Ready");
  const bool rendering = view.IsRendering();
  if (group->IsBusy() && !rendering) {
    std::string title = group->GetCalcTitle();
    std::string text = title.empty() ? std::string("Calculating ...") : title + " ...";
    const int64_t count = group->GetProgressCount(), total = group->GetProgressMax();
    if (total > count) text += StrFormat(" %.0f%%", double(count) * 100.0 / double(total));
    return QString::fromStdString(text);
  }
  if (view.IsPaused()) return QStringLiteral("[ Paused ]");
  if (!view.MapDisplayIsOK()) return QStringLiteral("No map to display");
  return {};
}

CVornViewWnd::CVornViewWnd(QWidget* parent) : QWidget(parent), m_view(std::make_shared<CVornView>()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, &CVornViewWnd::OnTick);
  m_timer.start();
  m_moveTimer.setSingleShot(true);
  connect(&m_moveTimer, &QTimer::timeout, this, [this] {
    RunTimerStep([this] {
      m_moved = false;
      repaint();
    });
  });
  m_updateTimer.setSingleShot(true);
  m_updateTimer.setInterval(1000);
  connect(&m_updateTimer, &QTimer::timeout, this, [this] {
    RunTimerStep([this] {
      if (m_updateCheckHook) m_updateCheckHook();
    });
  });
}

CVornViewWnd::~CVornViewWnd() {
  m_timer.stop();
  m_moveTimer.stop();
  m_updateTimer.stop();
}

void CVornViewWnd::RunTimerStep(const std::function<void()>& step) {
  // A box shown by a step runs the event loop, which may fire a timer again.
  if (m_inTick) return;
  m_inTick = true;
  try {
    step();
  } catch (...) {
    ReportError("CVornView::OnTimer exception");
  }
  m_inTick = false;
}

void CVornViewWnd::OnTick() {
  RunTimerStep([this] {
    if (m_tickHook) m_tickHook();
    if (m_view->ProcessMailbox()) update();
  });
}

void CVornViewWnd::StartMoveTimer() {
  // A plug-in's window over the view repaints itself.
  if (m_view->GetChildWnd()) return;
  m_moved = true;
  m_moveTimer.start(m_view->GetActiveMapName().empty() ? 1000 : 100);
}

void CVornViewWnd::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  StartMoveTimer();
}

void CVornViewWnd::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_updateCheckStarted) return;
  m_updateCheckStarted = true;
  m_updateTimer.start();
}

void CVornViewWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A plug-in's window over the view takes the whole area.
  // The handle is only compared, never followed: it may be stale.
  if (void* handle = m_view->GetChildWnd())
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (static_cast<void*>(child) == handle) child->setGeometry(rect());
  m_view->SetClientSize(width(), height());
  if (m_view->MapDisplayIsOK()) m_view->PrepareBuffer(false);
  StartMoveTimer();
}

void CVornViewWnd::paintEvent(QPaintEvent*) {
  try {
    m_view->NoteDrawPass(CVornView::NowMs());
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const QString text = ViewMessageText(*m_view, GetMapGroup());
    if (!text.isEmpty()) {
      painter.setPen(Qt::black);
      painter.drawText(rect(), Qt::AlignCenter, text);
      return;
    }
    CVornView& view = *m_view;
    if (!view.PrepareDrawPass()) return;
    std::lock_guard lock(view.Buffer().Lock());
    const QImage image = BufferToImage(view.Buffer());
    if (image.isNull()) return;
    const SBufferPlan& plan = view.Buffer().Plan();
    const int right = plan.x1 + image.width() * plan.step, top = plan.y1 + image.height() * plan.step;
    const QRectF target(QPointF(view.MapToScreenX(plan.x1), view.MapToScreenY(top)),
                        QPointF(view.MapToScreenX(right), view.MapToScreenY(plan.y1)));
    painter.drawImage(target, image);
    view.Buffer().changed = false;
    view.Buffer().painted = true;
  } catch (...) {
    ReportError("CVornView::OnDraw exception");
  }
}

void CVornViewWnd::InitStatusBar() {
  if (!m_statusSink) return;
  for (int pane : {kPaneMouseMode, kPaneMouseValue, kPaneMouseXY}) m_statusSink(pane, std::string());
  // Info/drag until the mouse tools choose another mode.
  m_statusSink(kPaneMouseMode, MouseModeStatusText(0));
}

void CVornViewWnd::keyPressEvent(QKeyEvent* event) {
  // '1'..'9': the n-th ready map that is not busy.
  const int key = event->key();
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    std::vector<std::string> names = ReadyMapNames();
    const size_t n = size_t(key - Qt::Key_1);
    if (n < names.size()) m_view->Mailbox().PostShowMap(names[n], false, false);
    return;
  }
  QWidget::keyPressEvent(event);
}

PaletteChooser ChoosePaletteDlg(QWidget* parent) {
  QPointer<QWidget> owner(parent);
  return [owner](const std::vector<std::string>& names, int preselected, int& picked) {
    return PickOneRow(owner.data(), "Select palette", names, preselected, "PaletteSel.cx", "PaletteSel.cy", picked);
  };
}

}  // namespace vorn
