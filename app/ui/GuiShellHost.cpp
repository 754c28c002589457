/*
 * Carries the shell's requests to the document, the desktop and the application. Document calls do
 * nothing while the rooms hold no document. Requests whose result matters wait through OnGui,
 * while the beep and the forced close are only queued and return at once.
 */
#include "app/ui/GuiShellHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include "app/VornApp.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/ProgressDlgView.h"
#include "app/ui/VornDoc.h"
#include "dialogs/ui/CommonCtrlWnd.h"
#include "dialogs/ui/SmallDialogs.h"

namespace vorn {

CGuiShellHost::CGuiShellHost(SGuiRooms& rooms) : m_rooms(rooms) {}
CGuiShellHost::~CGuiShellHost() = default;

bool CGuiShellHost::HasDocument() const { return m_rooms.doc != nullptr; }

void CGuiShellHost::SetPathName(const std::string& path, bool addToMRU) {
  if (m_rooms.doc) m_rooms.doc->SetPathName(path, addToMRU);
}

void CGuiShellHost::SetTitle(const std::string& title) {
  if (m_rooms.doc) m_rooms.doc->SetTitle(title);
}

void CGuiShellHost::ResetToNew() {
  if (m_rooms.doc) m_rooms.doc->OnNewDocument();
}

namespace {
// The application logs the request and keeps the restart's file; the
// windows close on the GUI thread, the main frame with its questions.
bool QueueForcedClose(bool restart, const std::string& fileName) {
  // Runs on the caller's thread before the close is queued, so the application knows about the
  // restart and its file before a window starts closing.
  if (CVornApp* vorn = GetVornApp()) vorn->PrepareForcedClose(restart, fileName);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Queued even from the GUI thread, so the windows close from the event loop and not underneath
  // the caller. The true that follows means the close was requested, not that it has happened.
  QMetaObject::invokeMethod(
      app, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
  return true;
}
}  // namespace

// One call handles pending events under a limit of 10 ms, so a waiting caller has to repeat it
// until its wait is over.
void CGuiShellHost::PumpWhileWaiting() {
  // Only the GUI thread may run its events; another waiting thread just waits.
  if (OnGuiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool CGuiShellHost::ForceShutdown() { return QueueForcedClose(false, {}); }

bool CGuiShellHost::ForceRestart(const std::string& fileName) { return QueueForcedClose(true, fileName); }

// The result tells whether the box could be run, not how it was closed.
bool CGuiShellHost::OnAppAbout() {
  return OnGui([this] {
    CVornApp* app = GetVornApp();
    // Without the application object, the folder of the executable takes the place of the program
    // folder from the settings.
    CAboutDlg dlg(app ? app->Settings().GetProgramDir() : QCoreApplication::applicationDirPath().toStdString(),
                  m_rooms.main.data());
    dlg.exec();
  });
}

void CGuiShellHost::InfoBeep() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

// The returned pointer refers to this object's member and must not be used after it. An icon that
// is still null is asked for again on the next call.
void* CGuiShellHost::GetAppIcon() {
  if (m_icon.isNull()) m_icon = QApplication::windowIcon();
  return &m_icon;
}

// Strict parsing makes a malformed address an invalid QUrl, which the desktop service refuses, so
// the answer is false.
bool CGuiShellHost::OpenUrl(const std::string& url) {
  bool ok = false;
  OnGui([&] { ok = QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); });
  return ok;
}

bool CGuiShellHost::OpenDocument(const std::string& path) {
  bool ok = false;
  // fromLocalFile treats the text as a path, so a name such as "plan#2.pdf" isn't cut at the "#"
  // as it would be in a URL.
  OnGui([&] { ok = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))); });
  return ok;
}

std::unique_ptr<IProgressDlgView> CGuiShellHost::CreateProgressDlgView(CCalcProgress_dlg& dlg) {
  return std::make_unique<CProgressDlgView>(dlg, m_rooms.main.data());
}

std::unique_ptr<ICommonCtrlView> CGuiShellHost::CreateCommonCtrlView(CCommonCtrl& ctrl) {
  return CreateCommonCtrlWnd(ctrl);
}

}  // namespace vorn
