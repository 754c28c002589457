#pragma once
// "Script Manager": the script list with "<< new script >>" first, and
// Create/Load, Edit, Remove, Up, Dn, Scan folder, OK and Cancel beside it.
// It works on a copy of the list (app/commands/ScriptManagerModel.h, which
// decides every button's state and action); OK writes the copy back,
// Cancel and the close box leave the list as it was. The size is kept in
// "ScriptManager.WndSize.cx"/".cy"; the layout follows the other
// "ScriptManager." settings.
#include <QDialog>

#include "app/commands/ResourceCommands.h"
#include "app/commands/ScriptManagerModel.h"

class QListWidget;
class QPushButton;

namespace vorn {

class CScriptManager_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CScriptManager_dlg(QWidget* parent = nullptr);

  // Copies the list, fills the rows, sets the states; exec() runs it first.
  void OnInitDialog();
  int exec() override;
  void accept() override;
  void reject() override;

  CScriptManagerModel& Model() { return m_model; }
  QListWidget* List() const { return m_list; }
  QPushButton* CreateButton() const { return m_create; }
  QPushButton* EditButton() const { return m_edit; }
  QPushButton* RemoveButton() const { return m_remove; }
  QPushButton* UpButton() const { return m_up; }
  QPushButton* DnButton() const { return m_dn; }
  QPushButton* ScanButton() const { return m_scan; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }

  // The layout values, read by the constructor.
  struct SLayout {
    int wndCx = 300, wndCy = 300;
    int minCx = 300, minCy = 300;
    int buttonCx = 75, buttonCy = 25;
    int margin = 10, padding = 8;
  };
  const SLayout& Layout() const { return m_layout; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Refill();
  void SetButtonStates();
  void PlaceControls();
  void StoreSize();

  CScriptManagerModel m_model;
  SLayout m_layout;
  QListWidget* m_list;
  QPushButton *m_create, *m_edit, *m_remove, *m_up, *m_dn, *m_scan, *m_ok, *m_cancel;
  bool m_filling = false;
};

// The hooks of the frame's resource commands that need the GUI: the script
// manager over the frame.
SResourceCmdHooks ResourceCmdGuiHooks(QWidget* frame);

// For the screenshot script: "ScriptManager" over sample scripts, or
// "ClimatesMenu", the Resources menu open at its numbered climates.
void ShowResourcesForScreenshot(const std::string& name, QWidget* frame);

}  // namespace vorn
