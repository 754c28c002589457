#include "app/ui/VornGuiApp.h"

#include <QApplication>
#include <QTimer>
#include <clocale>

#include "app/ui/GuiHostUi.h"
#include "app/ui/GuiMessageBox.h"
#include "app/ui/MainFrame.h"

namespace vorn {

int RunVornGui(int& argc, char** argv, const SVornRunOptions& options) {
  CVornApp app(options.folders);
  QApplication qapp(argc, argv);
  // Qt took the locale from the environment; numbers are read and written
  // in the C locale everywhere in Vorn.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Vorn"));
  QApplication::setOrganizationName(QStringLiteral("Quillworks"));
  InstallGuiMessageBoxHook();
  CGuiHostUi hostUi;
  SetHostUi(&hostUi);
  app.SetInteractive(1);
  if (!app.InitInstance(true)) {
    SetHostUi(nullptr);
    RemoveGuiMessageBoxHook();
    return 1;
  }
  int rc = 0;
  {
    CMainFrame frame;
    frame.show();
    if (options.onShown) options.onShown(frame);
    if (options.quitAfterMs >= 0) QTimer::singleShot(options.quitAfterMs, &frame, [&frame]() { frame.close(); });
    rc = qapp.exec();
  }
  app.WriteLogStr("Main window closed");
  // No box may wait on the GUI thread from here on.
  app.SetInteractive(0);
  RemoveGuiMessageBoxHook();
  app.ExitInstance();
  SetHostUi(nullptr);
  return rc;
}

}  // namespace vorn
