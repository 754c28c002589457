#include "app/ui/VornGuiApp.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <memory>

#include "app/ui/GuiHostUi.h"
#include "app/ui/GuiMessageBox.h"
#include "app/ui/MainFrame.h"
#include "view/ViewCommands.h"
#include "view/ui/VornViewWnd.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "extensions/registry/QevFunc.h"
#include "platform/QuitSignals.h"

namespace vorn {

namespace {

// The event handlers' boundary: an exception that leaves a handler is
// reported and ends there; when the user chose to end the program over it
// (a plug-in function that threw, answered No) the exit is orderly.
class CVornQApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ReportError("CVornApp::notify error:\r\n - exception thrown by an event handler");
      if (TakeUserExitRequest()) {
        if (CVornApp* app = GetVornApp()) app->ForceShutdown();
      }
      return false;
    }
  }
};

}  // namespace

std::unique_ptr<QApplication> CreateVornQApplication(int& argc, char** argv) {
  return std::make_unique<CVornQApplication>(argc, argv);
}

int RunVornGui(int& argc, char** argv, const SVornRunOptions& options) {
  CVornApp app(options.folders);
  std::unique_ptr<QApplication> ownQApp;
  if (!QApplication::instance()) ownQApp = CreateVornQApplication(argc, argv);
  // Qt took the locale from the environment; numbers are read and written
  // in the C locale everywhere in Vorn.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Vorn"));
  QApplication::setOrganizationName(QStringLiteral("Quillworks"));
  QApplication::setWindowIcon(CMainFrame::AppIcon());
  InstallGuiMessageBoxHook();
  CGuiHostUi hostUi;
  SetHostUi(&hostUi);
  app.SetInteractive(1);
  // SIGTERM and SIGINT end the program as closing its window does, without
  // questions; the signal's byte arrives here through the event loop.
  std::unique_ptr<QSocketNotifier> quitSignal;
  CMainFrame* mainFrame = nullptr;
  if (CQuitSignals::Install()) {
    quitSignal = std::make_unique<QSocketNotifier>(CQuitSignals::ReadFd(), QSocketNotifier::Read);
    QObject::connect(quitSignal.get(), &QSocketNotifier::activated, [&app, &quitSignal, &mainFrame]() {
      quitSignal->setEnabled(false);
      app.WriteLogStr(StrFormat("Signal %d received: closing", CQuitSignals::Take()));
      app.SetInteractive(0);
      // No questions and no save: the frame's close skips them.
      if (mainFrame) mainFrame->CloseWithoutQuestions();
      QApplication::closeAllWindows();
      QApplication::quit();
    });
  }
  auto endSignals = [&quitSignal]() {
    quitSignal.reset();
    CQuitSignals::Uninstall();
  };
  if (!app.InitInstance(true)) {
    endSignals();
    SetHostUi(nullptr);
    RemoveGuiMessageBoxHook();
    return 1;
  }
  int rc = 0;
  {
    CMainFrame frame;
    mainFrame = &frame;
    // The map view at the frame's centre; it runs the frame's timer share.
    auto* view = new CVornViewWnd(&frame);
    view->SetTickHook([&frame]() { frame.OnViewTick(); });
    frame.setCentralWidget(view);
    RegisterViewCommands(frame.GetRouter(), view->View());
    view->SetStatusSink([&frame](int pane, const std::string& text) { frame.SetStatusPaneText(pane, text); });
    view->InitStatusBar();
    hostUi.SetViewWnd(view);
    hostUi.SetMainWindow(&frame);
    frame.show();
    if (options.onShown) options.onShown(frame);
    if (options.quitAfterMs >= 0) QTimer::singleShot(options.quitAfterMs, &frame, [&frame]() { frame.close(); });
    rc = QApplication::exec();
    hostUi.SetViewWnd(nullptr);
    hostUi.SetMainWindow(nullptr);
    frame.GetRouter().ClearOwner(ECmdOwner::kView);
    mainFrame = nullptr;
  }
  app.WriteLogStr("Main window closed");
  // No box may wait on the GUI thread from here on.
  app.SetInteractive(0);
  RemoveGuiMessageBoxHook();
  app.ExitInstance();
  endSignals();
  SetHostUi(nullptr);
  return rc;
}

}  // namespace vorn
