#pragma once
// The windows' side of the window services (core/hostui/HostUi.h): every
// role the headless layers ask of the GUI, in one object. Installed once by
// the program's run (SetHostUi) after the QApplication exists and removed
// before it goes. The map view answers the view's role once installed
// (SetViewWnd); what the GUI does not show yet (the document, the progress
// windows) keeps its headless answer.
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "core/hostui/HostUi.h"
#include "view/VornViewHost.h"

namespace vorn {

class CVornViewWnd;

// "desc|pattern|desc|pattern|" (patterns split by ';') in Qt's form:
// "desc (pattern pattern);;desc (pattern)". A description without a
// pattern is left out.
QString ToQtFileFilter(const std::string& filter);

class CGuiHostUi : public CHeadlessUi {
 public:
  // The GUI thread answers the message boxes a worker handed to it while
  // another thread waits for that worker.
  void PumpWhileWaiting() override;
  // Closes the main windows on the GUI thread (queued from any thread);
  // closing the main window runs the orderly exit.
  bool ForceShutdown() override;
  // QApplication::beep on the GUI thread (queued from any thread).
  void InfoBeep() override;

  // The view's role: answered by the installed map view, headless before.
  IViewHost* View() override { return &m_viewHost; }
  // Installs the map view once made; null removes it, before it goes.
  void SetViewWnd(CVornViewWnd* wnd);

  // The main window the handles and dialogs belong to (null: none yet).
  void SetMainWindow(QWidget* window) { m_main = window; }
  // The QWidget of the main window, the program's QIcon, and the QFont of a
  // standard font (the settings' font, or the application's font where the
  // settings ask for the system's); all owned by the GUI.
  void* GetMainHWND() override { return m_main.data(); }
  void* GetAppIcon() override;
  void* GetStdFontHandle(const std::string& name) override;
  // The open or save dialog of Qt over the main window, run on the GUI
  // thread (a call from another thread waits for it).
  bool ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override;

 private:
  CVornViewHost m_viewHost;
  QPointer<QWidget> m_main;
  QIcon m_icon;
  QFont m_systemFont;
};

}  // namespace vorn
