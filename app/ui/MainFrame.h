#pragma once
// The main window. The full shell (menus, tool bar, commands) is built on
// this frame; for now it carries the title, an empty menu bar and a status bar.
#include <QMainWindow>

namespace vorn {

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  // Sets "%s - Vorn" from the document title.
  void SetDocTitle(const QString& docTitle);
};

}  // namespace vorn
