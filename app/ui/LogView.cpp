/*
 * Shows the collected event-log text in a window that is made on demand and afterwards only
 * hidden. Text from the sink goes into m_store alone; UpdateFromTimer takes it out on the GUI
 * thread, pops the window up when the store asks for it and passes changed text to the edit.
 * m_shown and the store's own flag change together in ShowWnd and HideWnd, so the window's close
 * paths go through the owner.
 */
#include "app/ui/LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "app/ui/DiagBeep.h"
#include "app/ui/MainFrame.h"
#include "core/log/EventLog.h"
#include "core/session/Session.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

namespace {
bool ShuttingDown() {
  CSession* session = GetSession();
  return session && session->IsShuttingDown();
}

// The edit shows lines as the text holds them, without the carriage returns.
QString ForEdit(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.remove(QLatin1Char('\r'));
  return s;
}
}  // namespace

CLogView::CLogView(CEventLogSink* sink, QWidget* parent) : m_sink(sink), m_parent(parent) {
  if (m_sink) m_sink->Attach([this](const std::string& text) { AddText(text); });
}

CLogView::~CLogView() {
  if (m_sink) m_sink->Detach();
  // The parent may have deleted the window already; the QPointer is then null and delete does
  // nothing.
  delete m_wnd.data();
}

void CLogView::SetParentWnd(QWidget* parent) {
  m_parent = parent;
  // Without the flags argument setParent would clear the window type and embed the dialog in the
  // parent.
  if (m_wnd && m_wnd->parentWidget() != parent) m_wnd->setParent(parent, m_wnd->windowFlags());
}

void CLogView::CreateWnd() {
  if (m_wnd) return;
  m_wnd = new CLogViewWnd(*this, m_parent.data());
  m_wnd->setWindowIcon(CMainFrame::AppIcon());
  m_wnd->hide();
}

CReadOnlyEdit* CLogView::Edit() const { return m_wnd ? m_wnd->m_edit : nullptr; }

void CLogView::ShowWnd() {
  CreateWnd();
  m_wnd->show();
  // A resize event sent by show still finds m_shown false and lays nothing out; LayoutControls
  // works only after this line.
  m_shown = true;
  m_store.SetShown(true);
  m_wnd->setWindowTitle(QStringLiteral("Event log"));
  LayoutControls();
}

void CLogView::HideWnd() {
  if (!m_shown) return;
  m_wnd->hide();
  m_shown = false;
  m_store.SetShown(false);
}

void CLogView::SetButtons(const SLogViewButtons& buttons) {
  m_buttons = buttons;
  LayoutControls();
}

void CLogView::LayoutControls() {
  if (!m_shown || !m_wnd || ShuttingDown()) return;
  const SLogViewLayout l = LayoutLogView(m_buttons, m_wnd->width(), m_wnd->height());
  m_wnd->m_edit->setGeometry(l.edit.x, l.edit.y, l.edit.w, l.edit.h);
  auto place = [](QPushButton* b, bool visible, const SDlgRect& r) {
    b->setVisible(visible);
    if (visible) b->setGeometry(r.x, r.y, r.w, r.h);
  };
  place(m_wnd->m_clear, l.clearVisible, l.clear);
  place(m_wnd->m_copy, l.copyVisible, l.copy);
  place(m_wnd->m_close, l.closeVisible, l.close);
  m_wnd->update();
}

// Example: with "ab" shown, "abcd" inserts just "cd", while "xy" or a shorter text replaces
// everything. m_shownText keeps the carriage returns that the edit lacks, so it compares directly
// with the store's text.
void CLogView::SetEditText(const std::string& text) {
  CReadOnlyEdit* edit = Edit();
  if (!edit) return;
  // Reports only ever append: add what is new, unless the text was cleared.
  if (!m_shownText.empty() && text.size() >= m_shownText.size() && text.compare(0, m_shownText.size(), m_shownText) == 0) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ForEdit(text.substr(m_shownText.size())));
  } else {
    edit->setPlainText(ForEdit(text));
  }
  m_shownText = text;
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

void CLogView::UpdateFromTimer() {
  CLogViewStore::STake take = m_store.TakeForTimer();
  if (take.popUp) {
    ShowWnd();
    DiagBeep();
  }
  if (take.changed) {
    // A change need not pop the window up, and SetEditText drops its text when there is no edit,
    // so the hidden window is made first.
    CreateWnd();
    SetEditText(take.text);
  }
}

void CLogView::OnClearLog() {
  m_store.Clear();
  if (m_shown) SetEditText(m_store.GetText());
}

void CLogView::OnCopyText() {
  CopyLogText(m_store.GetText(), [](const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
  });
}

CLogViewWnd::CLogViewWnd(CLogView& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {
  setObjectName(QStringLiteral("LogView169"));
  // A log that popped up does not keep the program running once the main
  // window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Event log"));
  setModal(false);
  resize(480, 320);
  m_edit = new CReadOnlyEdit(this);
  m_edit->SetTextColour(QColor(0, 0, 180));
  m_edit->SetBkColour(QColor(255, 255, 255));
  m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_clear = new QPushButton(QStringLiteral("Clear log"), this);
  m_copy = new QPushButton(QStringLiteral("Copy text"), this);
  // In a dialog a push button is auto-default, so Enter could otherwise press one of these.
  for (QPushButton* b : {m_close, m_clear, m_copy}) b->setAutoDefault(false);
  connect(m_close, &QPushButton::clicked, this, [this] { m_owner.HideWnd(); });
  connect(m_clear, &QPushButton::clicked, this, [this] { m_owner.OnClearLog(); });
  connect(m_copy, &QPushButton::clicked, this, [this] { m_owner.OnCopyText(); });
}

void CLogViewWnd::closeEvent(QCloseEvent* event) {
  // Refusing the event keeps QDialog from closing on its own; HideWnd then hides the window and
  // updates both shown flags.
  event->ignore();
  m_owner.HideWnd();
}

void CLogViewWnd::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  m_owner.LayoutControls();
}

void CLogViewWnd::keyPressEvent(QKeyEvent* event) {
  // Escape hides the window as its close box does.
  if (event->key() == Qt::Key_Escape) {
    // QDialog would answer Escape with reject, hiding the window while m_shown stayed true.
    m_owner.HideWnd();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vorn
