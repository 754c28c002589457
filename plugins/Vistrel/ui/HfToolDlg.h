#pragma once
// The heightfield tools' dialog: a small modeless window ("Heightfield
// tools") listing the thirteen tools; choosing one tells CHfTool_dlg.
#include <QDialog>

#include "plugins/Vistrel/VistrelHfTool.h"

class QListWidget;

namespace vorn::vistrel {

class CHfToolDialog : public QDialog {
 public:
  CHfToolDialog(CHfTool_dlg& tool, QWidget* parent);

  void SetCurrent(int tool);

  QListWidget* List() const { return m_list; }

 protected:
  // OK and the close box hide the tools (and leave mouse mode 2).
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CHfTool_dlg& m_tool;
  QListWidget* m_list = nullptr;
  bool m_setting = false;
};

// Makes the dialog for the tools (with the render window as its parent when
// it has widgets).
void InstallHfToolDialog();

}  // namespace vorn::vistrel
