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

  // Installs the map view once made; null removes it, before it goes.
  // The view's role is answered by it, headless before and after.
  void SetViewWnd(CVornViewWnd* wnd);
  bool HasView() const override { return m_viewHost.HasView(); }
  bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) override {
    return m_viewHost.ShowMap(mapName, baseZoom, openEditor);
  }
  void RefreshMap(const std::string& mapName) override { m_viewHost.RefreshMap(mapName); }
  void RedrawMap(bool redrawBuffer) override { m_viewHost.RedrawMap(redrawBuffer); }
  void FlagMapRedrawRegion(int x1, int y1, int x2, int y2, bool progress) override {
    m_viewHost.FlagMapRedrawRegion(x1, y1, x2, y2, progress);
  }
  int GetDisplayMode() override { return m_viewHost.GetDisplayMode(); }
  bool GetActiveMapName(std::string& mapName) override { return m_viewHost.GetActiveMapName(mapName); }
  bool RedrawBufferThreadProc() override { return m_viewHost.RedrawBufferThreadProc(); }
  void EnableDraw(bool enable) override { m_viewHost.EnableDraw(enable); }
  void SetLoadingFlag(bool loading) override { m_viewHost.SetLoadingFlag(loading); }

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
