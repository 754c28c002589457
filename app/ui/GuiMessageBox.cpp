/*
 * Turns message box requests with Windows-style ids and flags into QMessageBox calls and
 * translates the clicked button back. Hook decides where a request is answered: on the spot when
 * it comes from the GUI thread, by a blocking call from a worker, or with the default answer and a
 * line on stderr when no GUI is accepting. Installing and removing the hook switch that acceptance
 * on and off.
 */
#include "app/ui/GuiMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "platform/MsgBox.h"

namespace vorn {

namespace {
// Atomic because workers read it in Hook while another thread may be switching it.
std::atomic<bool> g_accepting{false};

struct SButton {
  int id;
  QMessageBox::StandardButton button;
};
// Searched in both directions, so an id or a button may appear only once.
constexpr SButton kButtons[] = {
    {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
    {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
    {IDNO, QMessageBox::No},
};

QMessageBox::StandardButton ToQt(int id) {
  for (const SButton& b : kButtons)
    if (b.id == id) return b.button;
  return QMessageBox::NoButton;
}

// 0 means no known button; ShowGuiMessageBox then chooses a fallback.
int FromQt(int button) {
  for (const SButton& b : kButtons)
    if (b.button == button) return b.id;
  return 0;
}

QMessageBox::Icon IconOf(uint32_t style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int Hook(const char* text, const char* caption, uint32_t style) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !g_accepting.load()) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return GetDefaultAnswer(style);
  }
  if (QThread::currentThread() == app->thread()) return ShowGuiMessageBox(text, caption, style);
  // Copies: the caller's buffers stay valid while it waits, but be plain.
  const QString qtext = QString::fromUtf8(text);
  const QString qcaption = QString::fromUtf8(caption);
  int answer = GetDefaultAnswer(style);
  // The blocking connection would deadlock if used on the GUI thread itself, which is why that
  // case returned earlier. As this thread waits, the lambda can use its locals by reference.
  const bool carried = QMetaObject::invokeMethod(
      app, [&]() { return ShowGuiMessageBox(qtext.toUtf8().constData(), qcaption.toUtf8().constData(), style); },
      Qt::BlockingQueuedConnection, &answer);
  return carried ? answer : GetDefaultAnswer(style);
}
}  // namespace

int ShowGuiMessageBox(const char* text, const char* caption, uint32_t style) {
  // A widget still holding the mouse (a drag's grab) would take the clicks
  // on the box's buttons and its close button: the box takes the mouse.
  if (QWidget* holder = QWidget::mouseGrabber()) holder->releaseMouse();
  QMessageBox box(IconOf(style), QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  // Room for three ids, so GetMessageBoxButtons must not fill in more.
  int ids[3];
  const int count = GetMessageBoxButtons(style, ids);
  const int defaultId = GetDefaultAnswer(style);
  for (int i = 0; i < count; ++i) {
    QPushButton* button = box.addButton(ToQt(ids[i]));
    if (ids[i] == defaultId) box.setDefaultButton(button);
  }
  // Closing the window answers like the original: Cancel when there is one,
  // else the only button.
  for (int i = 0; i < count; ++i)
    if (ids[i] == IDCANCEL || count == 1) box.setEscapeButton(box.button(ToQt(ids[i])));
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  const int answer = clicked ? FromQt(box.standardButton(clicked)) : 0;
  // Without a recognised click, a box with one button answers with that button, for example IDOK,
  // and a box with several answers IDCANCEL.
  return answer ? answer : (count == 1 ? ids[0] : IDCANCEL);
}

// The flag goes up before the hook is set, so the first request to arrive already finds the GUI
// accepting.
void InstallGuiMessageBoxHook() {
  g_accepting.store(true);
  SetMessageBoxHook(&Hook);
}

// The flag goes down first, so a request that enters Hook from then on takes the default answer
// instead of waiting. A hook that someone else has set since stays in place.
void RemoveGuiMessageBoxHook() {
  g_accepting.store(false);
  if (GetMessageBoxHook() == &Hook) SetMessageBoxHook(nullptr);
}

}  // namespace vorn
