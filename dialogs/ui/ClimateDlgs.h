#pragma once
// The climate manager (a private copy of the application's climate list,
// committed by OK or Go!) and the climate editor (a private copy of one
// climate, copied back by OK). The decisions live in
// dialogs/resources/ClimateRules.h; these windows show and forward.
#include <QDialog>
#include <memory>
#include <string>

#include "core/VarList.h"
#include "dialogs/ui/FieldForm.h"
#include "project/resources/Climate.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn {

class CClimate;
class CShellLinkCtrl;

class CClimateManager_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CClimateManager_dlg(QWidget* parent = nullptr);
  ~CClimateManager_dlg() override;

  void FillList();
  void UpdateButtons();
  void Layout();
  void SaveWindowSize();
  bool Apply();

  void OnNewCopy();
  void OnEdit();
  void OnRemove();
  void OnMove(int delta);
  void OnBnClickedLoadButton();
  void OnScanFolder();
  void OnGo();
  void accept() override;
  void reject() override;

  CVarList& Working() { return m_working; }
  QListWidget* List() const { return m_list; }
  QComboBox* CalcCombo() const { return m_calc; }
  QPushButton* NewCopyButton() const { return m_newCopy; }
  QPushButton* EditButton() const { return m_edit; }
  QPushButton* RemoveButton() const { return m_remove; }
  QPushButton* UpButton() const { return m_up; }
  QPushButton* DnButton() const { return m_dn; }
  QPushButton* GoButton() const { return m_go; }
  QPushButton* OkButton() const { return m_ok; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Appends a climate read from a file (material dependencies resolved).
  bool AppendFromFile(const std::string& path);

  CVarList m_working;
  QListWidget* m_list;
  QComboBox* m_calc;
  QPushButton *m_newCopy, *m_load, *m_edit, *m_remove, *m_up, *m_dn, *m_scan, *m_go, *m_ok, *m_cancel;
  int m_wndCx = 350, m_wndCy = 300, m_minCx = 350, m_minCy = 300;
  int m_margin = 10, m_padding = 8, m_buttonCx = 75, m_buttonCy = 25, m_comboCx = 100, m_comboCy = 100;
  bool m_saved = false;
};

class CClimateEditor_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CClimateEditor_dlg(QWidget* parent = nullptr);
  ~CClimateEditor_dlg() override;

  bool AttachCli(CClimate* climate);
  // true: controls into the working climate; false: the other way.
  void UpdateFields(bool read);
  void FillLandTypes();
  void UpdateButtons();

  void OnBnClickedBrowseButton();
  void OnDisplayColour();
  void OnGlobalParams();
  void OnAuthorsNotes();
  void OnAddCopy();
  void OnEditLandType();
  void OnRename();
  void OnEnable();
  void OnDelete();
  void OnMove(int delta);
  void OnSave();
  void accept() override;

  QListWidget* List() const { return m_list; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* FileEdit() const { return m_file; }
  QPushButton* AddCopyButton() const { return m_addCopy; }
  QPushButton* EditButton() const { return m_edit; }
  QPushButton* EnableButton() const { return m_enable; }
  QPushButton* DeleteButton() const { return m_delete; }
  const CFieldForm<CClimate>& Form() const { return m_form; }

 private:
  // The name prompt until the name is free or cancelled; false on Cancel.
  bool AskLandTypeName(const std::string& title, std::string& name, int skip, bool withEntry0);

  CClimate* m_attached = nullptr;
  std::unique_ptr<CClimate> m_work;
  QLineEdit *m_name, *m_file, *m_author;
  QListWidget* m_list;
  QPushButton *m_browse, *m_colour, *m_params, *m_notes;
  QPushButton *m_addCopy, *m_edit, *m_rename, *m_enable, *m_delete, *m_up, *m_dn, *m_save, *m_ok, *m_cancel;
  CShellLinkCtrl* m_help = nullptr;
  // The controls by the climate's rows.
  CFieldForm<CClimate> m_form{ClimateFields()};
};

}  // namespace vorn
