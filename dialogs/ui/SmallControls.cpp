/*
 * Paints and drives the small widgets that dialogs share, and wraps the folder chooser. The link
 * label keeps a text rectangle measured from its font; painting, hover and clicks all work from
 * that rectangle, so a new text or size marks it for measuring again. The button paints itself
 * entirely from stored colours and a frame code, while the read-only edit sends its colours
 * through a palette. A link label needs Create before Show or SetPos, because both refuse to work
 * until it has a dialog.
 */
#include "dialogs/ui/SmallControls.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "dialogs/SmallDialogRules.h"

namespace vorn {

// ---- CShellLinkCtrl ----

CShellLinkCtrl::CShellLinkCtrl() {
  // Without tracking, Qt sends move events only while a button is held, and the hover colour would
  // not follow the pointer.
  setMouseTracking(true);
  setObjectName(QStringLiteral("ShellLinkCtrl"));
}

bool CShellLinkCtrl::Create(QWidget* dialog, const std::string& text, const std::string& target) {
  if (m_created || !dialog) return false;
  m_parent = dialog;
  setParent(dialog);
  setGeometry(0, 0, 20, 20);
  QWidget::hide();
  // Set before SetText, which measures the text and resizes the label only when m_created is true.
  m_created = true;
  SetText(text);
  SetTarget(target);
  return true;
}

bool CShellLinkCtrl::Show() {
  if (m_shown) return true;
  if (!m_created) return false;
  QWidget::show();
  m_shown = true;
  return true;
}

bool CShellLinkCtrl::Hide() {
  if (m_shown) QWidget::hide();
  m_shown = false;
  return true;
}

bool CShellLinkCtrl::SetPos(int x, int y, int flags) {
  if (!m_parent) return false;
  int px = 0, py = 0;
  DLUToPixels(m_parent, x, y, px, py);
  // The offset becomes the gap between the far edges: with a parent 200 high, a label 16 high and
  // py 10, y is 200 - 16 - 10 = 174. Both sizes are read now, so the parent and the label must
  // have their final size before this call.
  if (flags & kFromBottom) py = m_parent->height() - height() - py;
  if (flags & kFromRight) px = m_parent->width() - width() - px;
  move(px, py);
  return true;
}

void CShellLinkCtrl::SetTarget(const std::string& target) {
  m_target = target;
  // An empty target turns the label into plain text: no underline, no link colour and no action on
  // a click.
  m_linkLook = !target.empty();
  update();
}

void CShellLinkCtrl::SetText(const std::string& text) {
  m_text = text;
  // Stays set when the text can't be measured here (not created yet, or a fixed size); paintEvent
  // then does the measuring.
  m_measure = true;
  if (m_autoSize && m_created) {
    const QFontMetrics fm(LinkFont());
    const QSize s = fm.size(Qt::TextSingleLine, QString::fromStdString(m_text));
    m_textRect = QRect(0, 0, s.width(), s.height());
    resize(s);
    m_measure = false;
  }
  repaint();
}

void CShellLinkCtrl::SetSize(int width, int height) {
  m_measure = true;
  // From here on the given size holds: later texts no longer resize the label, and paintEvent
  // elides what does not fit.
  m_autoSize = false;
  resize(width, height);
  if (m_shown) repaint();
}

QFont CShellLinkCtrl::LinkFont() const {
  QFont f = m_parent ? m_parent->font() : font();
  f.setUnderline(m_linkLook);
  return f;
}

bool CShellLinkCtrl::HitTest(const QPoint& p) const {
  // Tests the text rectangle, not the widget, so the empty part of a label wider than its text
  // neither lights up nor opens the target. A hidden label is never hit.
  return m_shown && p.x() >= 0 && p.x() <= m_textRect.width() && p.y() >= 0 && p.y() <= m_textRect.height();
}

void CShellLinkCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFont f = LinkFont();
  painter.setFont(f);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  QColor colour = palette().color(QPalette::ButtonText);
  if (m_linkLook) colour = QColor(m_hover ? kHoverColour : kLinkColour);
  if (m_measure) {
    // Cleared before the resize below, so the paint that the resize causes does not measure again.
    m_measure = false;
    const QSize s = QFontMetrics(f).size(Qt::TextSingleLine, QString::fromStdString(m_text));
    m_textRect = QRect(0, 0, s.width(), s.height());
    if (m_autoSize && size() != s) resize(s);
  }
  if (m_text.empty()) return;
  painter.setPen(colour);
  const QRect r = m_textRect.intersected(rect());
  // The spare pixel keeps a text that fits exactly from being elided. A text 60 wide in a label 40
  // wide is cut to at most 41.
  const QString shown = QFontMetrics(f).elidedText(QString::fromStdString(m_text), Qt::ElideRight, r.width() + 1);
  painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CShellLinkCtrl::mouseMoveEvent(QMouseEvent* event) {
  const bool hover = HitTest(event->position().toPoint());
  // Repaints only when the state flips, not on each pixel the pointer moves.
  if (hover != m_hover) {
    m_hover = hover;
    repaint();
  }
}

void CShellLinkCtrl::leaveEvent(QEvent*) {
  if (m_hover) {
    m_hover = false;
    repaint();
  }
}

void CShellLinkCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release, so dragging off the text before letting go cancels the click.
  if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()) && !m_target.empty())
    OpenShellTarget(m_target);
}

// ---- CClrButton ----

CClrButton::CClrButton(QWidget* parent) : QPushButton(parent) {
  const QPalette& pal = palette();
  m_text = pal.color(QPalette::ButtonText);
  m_face = m_disabledFace = pal.color(QPalette::Button);
  m_light3d = pal.color(QPalette::Midlight);
  m_highlight = pal.color(QPalette::Light);
  m_shadow = pal.color(QPalette::Mid);
  m_darkShadow = pal.color(QPalette::Shadow);
}

void CClrButton::SetColours(QColor text, QColor face) {
  m_text = text;
  m_face = face;
  // Goes back to the palette's face, dropping a disabled face given earlier through SetColoursEx.
  m_disabledFace = palette().color(QPalette::Button);
  update();
}

void CClrButton::SetColoursEx(QColor text, QColor face, QColor disabledFace) {
  m_text = text;
  m_face = face;
  m_disabledFace = disabledFace;
  update();
}

// Replaces the style's drawing completely: face first, then frame, label and focus mark, each over
// the one before.
void CClrButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // R as left, top, right, bottom with right and bottom exclusive.
  int l = 0, t = 0, r = width(), b = height();
  const QRect focusRect(4, 4, width() - 8, height() - 8);
  p.fillRect(rect(), isEnabled() ? m_face : m_disabledFace);
  const int code = ClrButtonFrameCode(isDown(), hasFocus(), isDefault());
  // Draws a one-pixel frame just inside l, t, r, b. The bottom and right strips come last, so the
  // top right and bottom left corners take their colour.
  auto edges = [&](const QColor& topLeft, const QColor& bottomRight) {
    p.fillRect(l, t, r - l, 1, topLeft);
    p.fillRect(l, t, 1, b - t, topLeft);
    p.fillRect(l, b - 1, r - l, 1, bottomRight);
    p.fillRect(r - 1, t, 1, b - t, bottomRight);
  };
  // Moves the bounds one pixel inwards, which is how the frames nest. For an 80 pixel wide button
  // with code 6, the outline spans 0 to 80, the outer edge 1 to 79 and the inner edge 2 to 78.
  auto shrink = [&] { ++l, ++t, --r, --b; };
  if (code & 4) {
    edges(Qt::black, Qt::black);
    shrink();
  }
  if (code & 2) {
    edges(m_highlight, m_darkShadow);
    shrink();
    edges(m_light3d, m_shadow);
  }
  if (code & 1) {
    edges(m_darkShadow, m_darkShadow);
    shrink();
    edges(m_shadow, m_shadow);
  }
  const QString label = text().left(512);
  if (!label.isEmpty()) {
    // At rest the label sits one pixel up and left; a pressed button uses the full rectangle, so
    // its label seems to sink.
    const QRect normal = rect().translated(-1, -1);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (!isEnabled()) {
      // A white copy with a grey one over it, shifted by one pixel, gives the engraved look of a
      // disabled label.
      p.setPen(QColor(255, 255, 255));
      p.drawText(rect(), flags, label);
      p.setPen(QColor(128, 128, 128));
      p.drawText(normal, flags, label);
    } else {
      p.setPen(m_text);
      p.drawText(isDown() ? rect() : normal, flags, label);
    }
  }
  if (hasFocus()) {
    QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
    p.setPen(pen);
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, hence
    // the -1 to stay within focusRect.
    p.drawRect(focusRect.adjusted(0, 0, -1, -1));
  }
}

// ---- CReadOnlyEdit ----

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  ApplyColours();
}

void CReadOnlyEdit::SetBkColour(QColor colour) {
  m_bk = colour;
  ApplyColours();
}

void CReadOnlyEdit::SetTextColour(QColor colour) {
  m_text = colour;
  ApplyColours();
}

bool CReadOnlyEdit::EnableColours(bool enable) {
  const bool prev = m_ownColours;
  m_ownColours = enable;
  if (prev != enable) ApplyColours();
  return prev;
}

void CReadOnlyEdit::ApplyColours() {
  // Starts afresh from the parent's palette each time, so colours set earlier vanish once own
  // colours are off.
  QPalette pal = parentWidget() ? parentWidget()->palette() : QPalette();
  if (m_ownColours) {
    pal.setColor(QPalette::Text, m_text);
    // Until a background is given, m_bk is invalid and the parent's stays.
    if (m_bk.isValid()) pal.setColor(QPalette::Base, m_bk);
  }
  setPalette(pal);
  viewport()->update();
}

// ---- BrowseForFolder ----

bool BrowseForFolder(QWidget* owner, const char* start, char* buffer, int length) {
  if (!buffer || length < 260) return false;
  // Reads no more than 518 bytes of start. Null and empty both mean the current folder.
  QString from = (start && *start) ? QString::fromUtf8(start, qsizetype(strnlen(start, 518))) : QDir::currentPath();
  // A missing folder would leave the dialog in the last folder it showed:
  // its nearest existing parent instead.
  for (QString parent; !QFileInfo(from).isDir() && (parent = QFileInfo(from).path()) != from;) from = parent;
  QFileDialog dialog(owner);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setDirectory(from);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QByteArray path = dialog.selectedFiles().first().toUtf8();
  if (path.isEmpty()) return false;
  // Zeroing everything and copying at most length - 1 bytes keeps the result terminated; a longer
  // UTF-8 path is cut. On failure the buffer is left untouched.
  memset(buffer, 0, size_t(length));
  memcpy(buffer, path.constData(), std::min<size_t>(size_t(path.size()), size_t(length - 1)));
  return true;
}

}  // namespace vorn
