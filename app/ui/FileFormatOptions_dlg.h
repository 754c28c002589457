#pragma once
// The modal dialog "Map file formats": a tree over a working copy of the
// settings tree's "Formats" list (project maps and generic map types, their
// formats below them), "Use format", "Make default" and "Options..." on the
// selected format, its summary in a white read-only box, and the "On-line
// help" link. What it decides lives in app/commands/FileFormatOptions.h;
// the widget shows and forwards. Cancel frees the copy; after OK the owner
// takes it (TakeFormats).
#include <QDialog>
#include <QStringList>
#include <memory>

#include "app/commands/FileFormatOptions.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn {

class CReadOnlyEdit;
class CShellLinkCtrl;
class CVar;

class CFileFormatOptions_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CFileFormatOptions_dlg(QWidget* parent = nullptr);
  ~CFileFormatOptions_dlg() override;

  // Makes the working copy and fills the controls; exec() runs it first.
  void OnInitDialog();
  int exec() override;
  // A tree item for the variable under parent (null: the top level), and
  // below it the items of a list.
  void AddVarToList(CVar* var, QTreeWidgetItem* parent);
  void SelectCurrent();
  void DefaultCurrent();
  // "Options..." and a double click: the option editor on the current format.
  void EditCurrentOptions();
  void CloseActivePane();
  void FreeFormats();
  // The edited copy after OK; null after Cancel.
  std::unique_ptr<CVar> TakeFormats();

  void accept() override;
  void reject() override;

  // The item at a path of names from the top level, null when none.
  QTreeWidgetItem* FindItem(const QStringList& path) const;
  QTreeWidget* Tree() const { return m_tree; }
  QPushButton* UseButton() const { return m_use; }
  QPushButton* DefaultButton() const { return m_default; }
  QPushButton* OptionsButton() const { return m_options; }
  CReadOnlyEdit* Description() const { return m_description; }
  CShellLinkCtrl* HelpLink() const { return m_link; }
  const CFileFormatOptions& Model() const { return m_model; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Refresh();
  static CVar* VarOf(const QTreeWidgetItem* item);

  CFileFormatOptions m_model;
  QTreeWidget* m_tree;
  QPushButton* m_use;
  QPushButton* m_default;
  QPushButton* m_options;
  CReadOnlyEdit* m_description;
  CShellLinkCtrl* m_link;
};

}  // namespace vorn
