#pragma once
// What the GUI's roles of the window services (app/ui/GuiHostUi.h) share:
// the main window the dialogs belong to, and the frame, document and
// diagnostic windows the start-up makes and the shutdown deletes; and the
// carrying of a call to the GUI thread.
//
// Threads: the rooms are set and emptied on the GUI thread (the window
// steps run there); the roles read them on it too, through OnGui.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <memory>

namespace vorn {

class CDiagWindows;
class CMainFrame;
class CVornDoc;

struct SGuiRooms {
  SGuiRooms();
  ~SGuiRooms();
  SGuiRooms(const SGuiRooms&) = delete;
  SGuiRooms& operator=(const SGuiRooms&) = delete;

  // The diagnostic windows, made on first use over the application's event
  // log.
  CDiagWindows* Diag();

  // The main window the handles and dialogs belong to (null: none yet).
  QPointer<QWidget> main;
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<CVornDoc> doc;
  // Last: goes first, before the frame it hangs on.
  std::unique_ptr<CDiagWindows> diag;
};

inline bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Runs a dialog on the GUI thread; a call from another thread waits for it.
// False without an application object (nothing run).
template <class Fn>
bool OnGui(Fn&& run) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (OnGuiThread())
    run();
  else
    QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
  return true;
}

}  // namespace vorn
