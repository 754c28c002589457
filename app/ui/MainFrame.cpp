#include "app/ui/MainFrame.h"

#include <QMenuBar>
#include <QStatusBar>

namespace vorn {

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  menuBar();
  statusBar()->showMessage(tr("Ready"));
  resize(1024, 768);
  SetDocTitle(QStringLiteral("Untitled"));
}

void CMainFrame::SetDocTitle(const QString& docTitle) { setWindowTitle(docTitle + QStringLiteral(" - Vorn")); }

}  // namespace vorn
