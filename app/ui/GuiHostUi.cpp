#include "app/ui/GuiHostUi.h"

#include <QCoreApplication>
#include <QThread>

namespace vorn {

void CGuiHostUi::PumpWhileWaiting() {
  QCoreApplication* app = QCoreApplication::instance();
  // Only the GUI thread may run its events; another waiting thread just waits.
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace vorn
