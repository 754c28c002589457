/*
 * Draws a progress model's state in a small window that lives on the GUI thread, even when the
 * model is driven from another one. The view and the window share a link: the window uses the
 * model only under the link's lock, and the view's destructor clears the pointer under the same
 * lock, so later polls and clicks find null. State reaches the window in two ways, by direct calls
 * through the view and by a timer that copies it from the model.
 */
#include "app/ui/ProgressDlgView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include "core/StrFormat.h"
#include "dialogs/ProgressWndRules.h"

namespace vorn {

namespace {
// Also false while no application object exists.
bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Made on the GUI thread, recorded in the link.
CProgressDlgWnd* MakeWnd(const std::shared_ptr<SProgressDlgLink>& link) {
  std::lock_guard lock(link->lock);
  // Window() can run before the creation queued by the view's constructor; whichever comes second
  // finds wnd set and keeps it. The lock is not recursive, so the window's constructor must not
  // take it.
  if (!link->wnd) link->wnd = new CProgressDlgWnd(link);
  return link->wnd;
}
}  // namespace

CProgressDlgWnd::CProgressDlgWnd(std::shared_ptr<SProgressDlgLink> link)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_link(std::move(link)) {
  setObjectName(QStringLiteral("ProgressDlg135"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Closing the last ordinary window may end the application even if this box is still up.
  setAttribute(Qt::WA_QuitOnClose, false);
  m_bar = new QProgressBar(this);
  m_bar->setRange(0, 100);
  m_bar->setTextVisible(false);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("Cancel1218"));
  connect(m_cancel, &QPushButton::clicked, this, &CProgressDlgWnd::OnCancel);
  m_poll.setInterval(kPollMs);
  connect(&m_poll, &QTimer::timeout, this, &CProgressDlgWnd::Poll);
  m_poll.start();
}

void CProgressDlgWnd::ShowFor(int options) {
  m_options = options;
  // Dialog units from the font, as a dialog resource would be measured.
  const QFontMetrics fm(font());
  // A dialog unit is a quarter of the average character width and an eighth of the height. A font
  // 8 wide and 16 high gives 2.0 pixels per unit both ways.
  const double duX = fm.averageCharWidth() / 4.0, duY = fm.height() / 8.0;
  const SSimpleProgressLayout l = LayoutSimpleProgress(options, duX, duY);
  setFixedSize(l.clientW, l.clientH);
  m_bar->setGeometry(l.bar.x, l.bar.y, l.bar.w, l.bar.h);
  m_cancel->setVisible(l.cancelVisible);
  if (l.cancelVisible) m_cancel->setGeometry(l.cancel.x, l.cancel.y, l.cancel.w, l.cancel.h);
  // A range of 0 to 0 makes QProgressBar show its busy animation. SetBarPos recognises such a bar
  // by its maximum of 0 and leaves it alone.
  if (options & PROGDLG_MARQUEE)
    m_bar->setRange(0, 0);
  else
    m_bar->setRange(0, 100);
  QWidget* over = m_link->centreOn.data();
  // Without a widget to centre on, the free area of the screen serves. If that is not valid
  // either, the window stays where it is.
  const QRect area = over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
  // Modality is fixed while hidden; only a box with Cancel takes the input.
  if (isVisible()) hide();
  setWindowModality((options & PROGDLG_CANCEL) ? Qt::ApplicationModal : Qt::NonModal);
  show();
}

void CProgressDlgWnd::HideBox() {
  if (isVisible()) hide();
}

void CProgressDlgWnd::SetBarPos(int percent) {
  if (m_bar->maximum() > 0) m_bar->setValue(std::clamp(percent, 0, 100));
}

void CProgressDlgWnd::SetCaption(const QString& caption) { setWindowTitle(caption); }

void CProgressDlgWnd::Poll() {
  bool shown = false;
  int percent = 0, options = 0;
  std::string caption;
  {
    // The state is copied out under the lock and the widget is changed after its release, so no
    // widget call runs inside a lock that has to stay a leaf.
    std::lock_guard lock(m_link->lock);
    CCalcProgress_dlg* dlg = m_link->dlg;
    if (!dlg) return;
    shown = dlg->IsShown();
    percent = dlg->GetPercent();
    options = dlg->GetOptions();
    const int64_t max = dlg->GetProgressMax();
    // A maximum of 0 or less counts as 0 percent and avoids the division. Progress 1 of 3 gives
    // 33.33, which the caption shows as 33%.
    const double exact = max > 0 ? double(dlg->GetProgress()) * 100.0 / double(max) : 0.0;
    caption = (options & PROGDLG_PERCENT) ? StrFormat("%s - %.0f%%", dlg->GetTitle().c_str(), exact)
                                           : dlg->GetTitle();
  }
  // The layout is done only on the change from hidden to shown, so options altered while the box
  // is up do not reach it through the poll.
  if (shown && !isVisible()) ShowFor(options);
  if (!shown && isVisible()) HideBox();
  if (!shown) return;
  SetBarPos(percent);
  SetCaption(QString::fromStdString(caption));
}

void CProgressDlgWnd::OnCancel() {
  // Held across Cancel, so the view's destructor has to wait and the model cannot be detached in
  // the middle of the call. Nothing that Cancel runs may take this lock again.
  std::lock_guard lock(m_link->lock);
  if (m_link->dlg) m_link->dlg->Cancel();
}

void CProgressDlgWnd::closeEvent(QCloseEvent* event) {
  // The box goes with its owner's operation, not with a close request.
  event->ignore();
}

void CProgressDlgWnd::keyPressEvent(QKeyEvent* event) {
  // Escape would reject the dialog; with Cancel it cancels, else nothing.
  if (event->key() == Qt::Key_Escape) {
    if (m_options & PROGDLG_CANCEL) OnCancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

CProgressDlgView::CProgressDlgView(CCalcProgress_dlg& dlg, QWidget* parent)
    : m_link(std::make_shared<SProgressDlgLink>()) {
  m_link->dlg = &dlg;
  m_link->centreOn = parent;
  // On a worker the creation is queued to the application's thread. The lambda holds its own
  // reference to the link, so the link is still there when it runs.
  if (OnGuiThread())
    MakeWnd(m_link);
  else if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [link = m_link] { MakeWnd(link); }, Qt::QueuedConnection);
}

CProgressDlgView::~CProgressDlgView() {
  CProgressDlgWnd* wnd = nullptr;
  {
    // A Poll or Cancel already inside the lock finishes first, and the next one finds no model.
    std::lock_guard lock(m_link->lock);
    m_link->dlg = nullptr;
    wnd = m_link->wnd;
    m_link->wnd = nullptr;
  }
  if (!wnd) return;
  // A widget may be destroyed only on its own thread; deleteLater hands the deletion to that
  // thread's event loop.
  if (OnGuiThread())
    delete wnd;
  else
    wnd->deleteLater();
}

bool CProgressDlgView::IsViewThread() const { return OnGuiThread(); }

// A missing widget is made on the calling thread, so this call and the view calls built on it
// belong on the GUI thread. IsViewThread tells a caller whether it is there.
CProgressDlgWnd* CProgressDlgView::Window() { return MakeWnd(m_link); }

void CProgressDlgView::ShowView(int options) { Window()->ShowFor(options); }

void CProgressDlgView::HideView() { Window()->HideBox(); }

void CProgressDlgView::SetCaption(const std::string& caption) {
  Window()->SetCaption(QString::fromStdString(caption));
}

void CProgressDlgView::SetBarPos(int percent) { Window()->SetBarPos(percent); }

void CProgressDlgView::PumpMessages(bool dispatch) {
  CProgressDlgWnd* wnd = Window();
  // Event processing stops after about 10 ms, so the caller soon gets back to its work. The
  // repaint below draws the bar without running other pending events.
  if (dispatch)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  else
    wnd->Bar()->repaint();
}

}  // namespace vorn
