/*
 * Puts a Qt dialog around the wizard model, which keeps the rules while the dialog only draws,
 * measures and forwards. Clicks, timer ticks and user resizes go to the model, and the model
 * answers through the IWizardWnd calls, which place the controls, set the buttons or end the
 * dialog. Since both sides can change the size, m_applying and m_applied tell the model's own
 * resizes from the user's. A runner object creates the dialog for each modal run and takes the
 * result from the model, not from Qt.
 */
#include "wizard/ui/WizardDlgWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"
#include "platform/MsgBox.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {

namespace {

QColor Colour(const unsigned char rgb[3]) { return QColor(rgb[0], rgb[1], rgb[2]); }
QRect Rect(const SWizardRect& r) { return QRect(r.x, r.y, r.cx, r.cy); }

}  // namespace

// ---- CWizardPresetsBarWnd ----

CWizardPresetsBarWnd::CWizardPresetsBarWnd(CWizardPresetsDlg& bar, QWidget* parent)
    : QWidget(parent),
      m_bar(bar),
      m_label(new QLineEdit(this)),
      m_combo(new QComboBox(this)),
      m_save(new QPushButton(QStringLiteral("Save"), this)),
      m_load(new QPushButton(QStringLiteral("Load"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete"), this)) {
  setObjectName(QStringLiteral("WizardPresetsBar"));
  m_label->setReadOnly(true);
  m_label->setFrame(false);
  m_label->setFocusPolicy(Qt::NoFocus);
  m_label->setText(QString::fromStdString(m_bar.m_labelText));
  m_label->setCursorPosition(0);
  // The edit's own margins beside the text (2 pixels each side).
  m_bar.m_labelTextWidth = m_label->fontMetrics().horizontalAdvance(m_label->text()) + 6;
  for (QPushButton* b : {m_save, m_load, m_delete}) b->setAutoDefault(false);
  // This signal also fires when code changes the combo, and Refresh rebuilds it. Without the
  // m_filling test, filling the list would select presets by itself and call back into Refresh.
  connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_filling) return;
    m_bar.Select(index);
    Refresh();
  });
  connect(m_save, &QPushButton::clicked, this, [this] {
    m_bar.OnSave();
    Refresh();
  });
  connect(m_load, &QPushButton::clicked, this, [this] {
    m_bar.OnLoad();
    Refresh();
  });
  connect(m_delete, &QPushButton::clicked, this, [this] {
    m_bar.OnDelete();
    Refresh();
  });
  Refresh();
}

void CWizardPresetsBarWnd::Refresh() {
  // Clearing, adding the first entry and setting the index can each emit a change, so the flag
  // covers all three.
  m_filling = true;
  m_combo->clear();
  for (const std::string& entry : m_bar.GetEntries()) m_combo->addItem(QString::fromStdString(entry));
  m_combo->setCurrentIndex(m_bar.GetSelected());
  m_filling = false;
  m_save->setText(QString::fromStdString(m_bar.GetSaveCaption()));
  m_load->setEnabled(m_bar.IsLoadEnabled());
  m_delete->setEnabled(m_bar.IsDeleteEnabled());
}

void CWizardPresetsBarWnd::Arrange(int x, int y, int width) {
  const CWizardPresetsDlg::SLayout& l = m_bar.ArrangeBar(x, y, width);
  setGeometry(Rect(l.bar));
  m_label->setVisible(l.labelShown);
  if (l.labelShown) m_label->setGeometry(Rect(l.label));
  // The combo's height is its own; 200 is the height of its drop-down.
  m_combo->setGeometry(l.combo.x, l.combo.y, l.combo.cx, m_combo->sizeHint().height());
  m_save->setGeometry(Rect(l.save));
  m_load->setGeometry(Rect(l.load));
  m_delete->setGeometry(Rect(l.del));
  // A child created after its parent is on screen stays hidden until it is shown explicitly.
  show();
}

// ---- CWizardDlgWnd ----

CWizardDlgWnd::CWizardDlgWnd(CWizardDlg& wizard, QWidget* parent)
    : QDialog(parent),
      m_wizard(wizard),
      m_prev(new QPushButton(QStringLiteral("<< Prev."), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_next(new QPushButton(QStringLiteral("Next >>"), this)),
      m_help(new CShellLinkCtrl()) {
  setObjectName(QStringLiteral("WizardDlg"));
  setWindowTitle(QStringLiteral("Vorn Wizard"));
  if (parent) setWindowIcon(parent->windowIcon());
  // Enter never ends a pane: no button is a default button.
  for (QPushButton* b : {m_prev, m_cancel, m_next}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->resize(CWizardDlg::kButtonCx, CWizardDlg::kButtonCy);
  }
  m_help->Create(this, "On-line help", "");
  // The buttons change nothing here themselves. The model decides what a click means and calls
  // back into this window.
  connect(m_next, &QPushButton::clicked, this, [this] { m_wizard.OnNextButton(); });
  connect(m_prev, &QPushButton::clicked, this, [this] { m_wizard.OnPrevButton(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  m_timer.setSingleShot(false);
  connect(&m_timer, &QTimer::timeout, this, [this] { m_wizard.OnAnimTick(); });

  // A provisional size, so that the model has a real window to measure. Start may call any of the
  // IWizardWnd methods, which is why the buttons, the link and the timer are set up before it.
  resize(320, 220);
  m_wizard.Start(this);
  // Centred over the main window, size unchanged.
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
    const QRect r = main->frameGeometry();
    move(r.center().x() - std::max(width(), 1) / 2, r.center().y() - std::max(height(), 1) / 2);
  }
  if (!m_wizard.m_allowResize) setFixedSize(size());
  UpdateButtons();
}

CWizardDlgWnd::~CWizardDlgWnd() {
  // The model is only referenced and outlives this window, so the order matters: stop the ticks,
  // abandon a wizard still running while its window is attached, take down the presets bar and the
  // panes, and detach last.
  m_timer.stop();
  if (m_wizard.IsRunning()) m_wizard.Abandon();
  // The panes' windows are our children: they go before we do.
  m_wizard.HidePresets();
  for (int i = 0; i < m_wizard.GetPaneCount(); ++i)
    if (CWizardPane* pane = m_wizard.GetPane(i); pane && pane->IsShown()) pane->HidePane();
  m_wizard.Detach();
}

QFont CWizardDlgWnd::BannerFont() const {
  const CWizardDlg::SBanner& b = m_wizard.m_banner;
  QFont font(QString::fromStdString(b.fontName));
  font.setStyleHint(QFont::Serif);
  // Qt refuses a pixel size of zero or less, hence the minimum of 1. The weight is held between
  // 100 and 900 in the same way.
  font.setPixelSize(std::max(1, b.fontHeight));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(b.fontWeight, 100, 900)));
  font.setItalic(b.italic);
  return font;
}

SWizardMetrics CWizardDlgWnd::GetMetrics() {
  SWizardMetrics m;
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  // The frame is what the title bar and borders add to the client area. It can be zero while the
  // window has not been shown yet.
  m.frameCx = std::max(0, frame.width() - client.width());
  m.frameCy = std::max(0, frame.height() - client.height());
  m.left = frame.left();
  m.top = frame.top();
  float avg = 0;
  int h = 0;
  // The host's figures are used only if both are positive. Otherwise the average is the width of
  // the 52 upper and lower case letters divided by 52.
  if (CHostUiCall().Metrics().GetFontMetrics(this, avg, h) && avg > 0 && h > 0) {
    m.avgCharWidth = avg;
    m.fontHeight = h;
  } else {
    const QFontMetricsF fm(font());
    m.avgCharWidth = static_cast<float>(
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
    m.fontHeight = static_cast<int>(fm.height());
  }
  m.dpi = static_cast<int>(logicalDpiX());
  m.helpLinkCx = m_help->width();
  return m;
}

void CWizardDlgWnd::ApplyLayout(const SWizardLayout& l, bool redraw) {
  m_applying = true;
  // The layout gives whole window sizes while Qt's size() is the client area, so the frame is
  // taken off before comparing. A 400 wide window with a 16 wide frame needs a 384 wide client.
  if (l.resizeWindow || size() != QSize(l.windowCx - GetMetrics().frameCx, l.windowCy - GetMetrics().frameCy)) {
    const SWizardMetrics m = GetMetrics();
    const QSize client(l.windowCx - m.frameCx, l.windowCy - m.frameCy);
    // Remembered because the resize event may come after m_applying is false again; resizeEvent
    // then knows the size as ours.
    m_applied = client;
    if (!m_wizard.m_allowResize || m_wizard.IsAnimating()) setFixedSize(client);
    else {
      // An earlier setFixedSize leaves its limits behind, and they would clamp the resize below
      // unless lifted first.
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      resize(client);
    }
  }
  m_next->setGeometry(Rect(l.next));
  m_cancel->setGeometry(Rect(l.cancel));
  m_prev->setGeometry(Rect(l.prev));
  m_help->move(l.helpX, l.helpY);
  if (m_presetsWnd && l.presetsShown) m_presetsWnd->Arrange(l.presets.x, l.presets.y, l.presets.cx);
  m_applying = false;
  // Without a full redraw only the banner strip is repainted.
  if (redraw) update();
  else update(0, 0, width(), m_wizard.m_banner.height);
}

void CWizardDlgWnd::MoveWindow(int left, int top, int cx, int cy) {
  m_applying = true;
  const SWizardMetrics m = GetMetrics();
  m_applied = QSize(std::max(1, cx - m.frameCx), std::max(1, cy - m.frameCy));
  // The size is fixed even for a resizable wizard, so the user cannot drag the edges between
  // animation steps. StopAnimTimer lifts the limits again.
  setFixedSize(m_applied);
  move(left, top);
  m_applying = false;
}

void CWizardDlgWnd::UpdateButtons() {
  const bool running = m_wizard.IsRunning();
  m_next->setText(QString::fromStdString(m_wizard.GetNextCaption()));
  // With no panes at all the button stays enabled whatever IsNextEnabled says.
  m_next->setEnabled(m_wizard.GetPaneCount() == 0 || m_wizard.IsNextEnabled());
  m_prev->setVisible(running && m_wizard.IsPrevVisible());
  const std::string link = m_wizard.GetHelpLink();
  m_help->SetTarget(link);
  if (running && !link.empty())
    m_help->Show();
  else
    m_help->Hide();
  update(0, 0, width(), m_wizard.m_banner.height);
}

// An interval of 0 would make Qt fire the timer on every pass of the event loop.
void CWizardDlgWnd::StartAnimTimer(int intervalMs) { m_timer.start(std::max(1, intervalMs)); }

void CWizardDlgWnd::StopAnimTimer() {
  m_timer.stop();
  // A wizard that may not be resized keeps the fixed size from its last step.
  if (!m_wizard.m_allowResize) return;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void CWizardDlgWnd::EndDialog(int result) {
  // Ending can be asked for twice, as when reject abandons the wizard and then ends the dialog
  // itself. Only the first call counts.
  if (m_ending) return;
  m_ending = true;
  m_timer.stop();
  QDialog::done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void CWizardDlgWnd::ShowPresetsBar(CWizardPresetsDlg* bar) {
  if (!bar) return;
  if (!m_presetsWnd) m_presetsWnd = new CWizardPresetsBarWnd(*bar, this);
  m_presetsWnd->Refresh();
  m_presetsWnd->show();
}

void CWizardDlgWnd::HidePresetsBar() {
  // Deleted later rather than at once, since the call may come from a click handler of the bar
  // itself. Clearing the pointer lets the next ShowPresetsBar build a new one.
  if (m_presetsWnd) m_presetsWnd->deleteLater();
  if (m_presetsWnd) m_presetsWnd->hide();
  m_presetsWnd = nullptr;
}

void CWizardDlgWnd::reject() {
  // Cancel, Escape: the model deletes the program and ends the dialog.
  if (m_wizard.GetResult() == 0) m_wizard.Abandon();
  if (!m_ending) EndDialog(IDCANCEL);
}

void CWizardDlgWnd::closeEvent(QCloseEvent* event) {
  // The close box takes the same path as Cancel.
  reject();
  event->accept();
}

void CWizardDlgWnd::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Sizes we set arrive late when the window was hidden: only the user's count.
  if (m_applying || !m_wizard.IsRunning() || event->size() == m_applied) return;
  // The frame is added back because the model counts in whole window sizes, the reverse of
  // ApplyLayout.
  const SWizardMetrics m = GetMetrics();
  m_wizard.OnUserResize(event->size().width() + m.frameCx, event->size().height() + m.frameCy);
}

void CWizardDlgWnd::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  const CWizardDlg::SBanner& b = m_wizard.m_banner;
  // A negative banner height means no banner is drawn.
  if (!m_wizard.IsRunning() || b.height < 0) return;
  QPainter p(this);
  const int areaCx = width();
  p.fillRect(QRect(0, 0, areaCx, b.height), Colour(b.bgnd));
  p.setFont(BannerFont());
  // Centres the font's height in the banner, then goes up by the descent to reach the baseline.
  // Height 40, font 20 and descent 4 give 40 - 10 - 4 = 26.
  const int baseline = b.height - (b.height - b.fontHeight) / 2 - p.fontMetrics().descent();
  auto text = [&](const std::string& s, bool right, const QColor& colour, int dx, int dy) {
    const QString t = QString::fromStdString(s);
    // Both texts keep 10 pixels from their edge. A counter 50 wide in a 400 wide window starts at
    // 340.
    const int x = right ? areaCx - 10 - p.fontMetrics().horizontalAdvance(t) : 10;
    p.setPen(colour);
    p.drawText(x + dx, baseline + dy, t);
  };
  for (const auto& [s, right] : {std::pair{m_wizard.GetBannerTitle(), false}, std::pair{m_wizard.GetBannerCounter(), true}}) {
    if (s.empty()) continue;
    // The shadow goes first so that the text lies over it.
    if (b.doShadow) text(s, right, Colour(b.shadow), b.shadowX, b.shadowY);
    text(s, right, Colour(b.text), 0, 0);
  }
}

// ---- The runner ----

namespace {

class CGuiWizardRunner : public IWizardRunner {
 public:
  int RunModal(CWizardDlg& wizard) override {
    QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
    CWizardDlgWnd wnd(wizard, parent);
    // The constructor starts the wizard, which may end there and then. Running exec after that
    // would open a dialog that is already over.
    if (wizard.GetResult() != 0) return wizard.GetResult();  // ended while starting
    wnd.exec();
    return wizard.GetResult() == IDOK ? IDOK : IDCANCEL;
  }
  // Turns null by itself when the widget is destroyed, and RunModal then falls back to the active
  // window.
  QPointer<QWidget> m_parent;
};

CGuiWizardRunner& Runner() {
  static CGuiWizardRunner runner;
  return runner;
}

void Beep() { QApplication::beep(); }

}  // namespace

void InstallWizardWindows(QWidget* parent) {
  Runner().m_parent = parent;
  SetWizardRunner(&Runner());
  SetWizardBeep(&Beep);
  RegisterWizardPaneWindows();
}

void UninstallWizardWindows() {
  // A runner someone else has set since is left in place.
  if (GetWizardRunner() == &Runner()) SetWizardRunner(nullptr);
  SetWizardBeep(nullptr);
  Runner().m_parent = nullptr;
}

}  // namespace vorn
