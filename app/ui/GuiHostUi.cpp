#include "app/ui/GuiHostUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include "app/VornApp.h"
#include "core/WindowSettings.h"
#include "view/ui/VornViewWnd.h"

namespace vorn {

namespace {

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

QString ToQtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parentheses: a description that
    // shows its patterns already ("All files (*.*)") keeps only them.
    if (desc.endsWith(QLatin1Char(')')) && desc.contains(QLatin1Char('(')))
      entries << desc.left(desc.lastIndexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") +
                     patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    else
      entries << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

void CGuiHostUi::PumpWhileWaiting() {
  // Only the GUI thread may run its events; another waiting thread just waits.
  if (OnGuiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool CGuiHostUi::ForceShutdown() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  QMetaObject::invokeMethod(
      app, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
  return true;
}

void CGuiHostUi::InfoBeep() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void* CGuiHostUi::GetAppIcon() {
  if (m_icon.isNull()) m_icon = QApplication::windowIcon();
  return &m_icon;
}

void* CGuiHostUi::GetStdFontHandle(const std::string& name) {
  CVornApp* app = GetVornApp();
  const CStdFont* font = app ? app->GetStdFont(name.c_str()) : nullptr;
  if (font && font->Native()) return font->Native();
  m_systemFont = QApplication::font();
  return &m_systemFont;
}

bool CGuiHostUi::ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                            const std::string& defExt, std::string& chosen) {
  chosen.clear();
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto run = [&] {
    QFileDialog dialog(m_main.data(), QString::fromStdString(title), QString::fromStdString(initial),
                       ToQtFileFilter(filter));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!defExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(defExt));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first().toStdString();
  };
  if (OnGuiThread())
    run();
  else
    QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
  return !chosen.empty();
}

void CGuiHostUi::SetViewWnd(CVornViewWnd* wnd) { m_viewHost.SetView(wnd ? wnd->View() : nullptr); }

}  // namespace vorn
