#pragma once
// Answers the next modal dialog of a type from a timer, while the test's
// own call runs that dialog's event loop:
//   AnswerModal<QFileDialog>([](QFileDialog& d) { d.selectFile(p); d.accept(); });
//   host.ChooseFile(...);
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vorn {

template <class Dialog>
void AnswerModal(std::function<void(Dialog&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(*d);
  });
  timer->start();
}

}  // namespace vorn
