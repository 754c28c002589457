#include "app/ui/GuiHostUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vorn {

void CGuiHostUi::PumpWhileWaiting() {
  QCoreApplication* app = QCoreApplication::instance();
  // Only the GUI thread may run its events; another waiting thread just waits.
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool CGuiHostUi::ForceShutdown() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  QMetaObject::invokeMethod(
      app, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
  return true;
}

}  // namespace vorn
