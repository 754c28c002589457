#pragma once
// The GUI's shell role of the window services (IShellHost): the document
// (CVornDoc, while the start-up's window steps keep one), the main window's
// handle and the program's icon, the About box, the forced close and
// restart, the beep, the desktop's browser and document viewer, the drawn
// side of the headless layers' windows, the walk-through guide's pages and
// the text prompt.
#include <QIcon>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/GuiRooms.h"
#include "core/hostui/HostUi.h"

namespace vorn {

class CTextEdit_dlg;

class CGuiShellHost : public IShellHost {
 public:
  explicit CGuiShellHost(SGuiRooms& rooms);
  ~CGuiShellHost() override;
  CGuiShellHost(const CGuiShellHost&) = delete;
  CGuiShellHost& operator=(const CGuiShellHost&) = delete;

  // The document's part, answered by CVornDoc while it exists.
  bool HasDocument() const override;
  void SetPathName(const std::string& path, bool addToMRU) override;
  void SetTitle(const std::string& title) override;
  void ResetToNew() override;

  // The QWidget of the main window and the program's QIcon (the GUI's).
  void* GetMainHWND() override { return m_rooms.main.data(); }
  void* GetAppIcon() override;
  // The About box, modal over the main window (GUI thread).
  bool OnAppAbout() override;
  // Closes the main windows on the GUI thread (queued from any thread);
  // closing the main window runs the orderly exit, with its questions. The
  // application logs the request once; a restart starts the program again
  // after the exit.
  bool ForceShutdown() override;
  bool ForceRestart(const std::string& fileName) override;
  // QApplication::beep on the GUI thread (queued from any thread).
  void InfoBeep() override;
  // The desktop's browser and document viewer (QDesktopServices).
  bool OpenUrl(const std::string& url) override;
  bool OpenDocument(const std::string& path) override;

  // The simple progress window's drawn side (app/ui/ProgressDlgView.h) and
  // the windows of the run-time controls (dialogs/ui/CommonCtrlWnd.h); none
  // off the GUI thread.
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg& dlg) override;
  std::unique_ptr<ICommonCtrlView> CreateCommonCtrlView(CCommonCtrl& ctrl) override;
  // The GUI thread answers the message boxes a worker handed to it while
  // another thread waits for that worker.
  void PumpWhileWaiting() override;

  // The Help menu's windows (GuiShellHostHelp.cpp): the guide's pages go to
  // CWthruGuide; the text prompt runs CTextEdit_dlg modally on the GUI
  // thread (a worker waits; none opens while the application shuts down).
  void ShowWthru(int page) override;
  ETextPromptAnswer ShowTextPrompt(STextPrompt& prompt) override;
  void CloseTextPrompts() override;
  // The prompts open now (GUI thread).
  int OpenTextPromptCount() const { return int(m_prompts.size()); }

 private:
  SGuiRooms& m_rooms;
  std::vector<QPointer<CTextEdit_dlg>> m_prompts;
  QIcon m_icon;
};

}  // namespace vorn
