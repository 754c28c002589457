#pragma once
// The variable-list tree editor: a modal dialog that shows a list as a tree
// (one item per variable, lists and script objects as branches), edits a
// variable on a double click, deletes one with the Delete key, and writes
// the changes back to the list only on OK. What it decides lives in
// dialogs/vareditor/VarListTree.h; this is the window.
//
// Callers set the fields, attach the list, run exec() (1 OK, 2 Cancel) and
// read the size back; GUI thread only.
#include <QDialog>
#include <string>

#include "core/hostui/HostUi.h"
#include "dialogs/vareditor/VarListTree.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn {

class CVarListTree_dlg : public QDialog {
  Q_OBJECT
 public:
  // Reads the layout settings "StdDlg.Buttons.cx", "StdDlg.Buttons.cy",
  // "StdDlg.Margin" and "StdDlg.Spacing".
  explicit CVarListTree_dlg(QWidget* parent = nullptr);

  std::string m_title;
  bool m_showValues = true;
  bool m_showTypes = true;
  bool m_noCommit = false;
  bool m_expandLists = true;
  // Size when opened; set to the window's size whenever the dialog ends.
  int m_width = 400, m_height = 250;
  int m_minWidth = 400, m_minHeight = 250;
  SVarTreeMetrics m_metrics;

  bool AttachList(CVarList* list);
  // Without a list: the notice "CVarListTree_dlg::OnInitDialog error:\r\n
  // - no list attached!" and Cancel, nothing shown.
  int exec() override;
  void accept() override;
  void reject() override;

  QTreeWidget* Tree() const { return m_tree; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }
  const CVarListTreeModel& Model() const { return m_model; }
  // The variable an item shows (null: none).
  static CVar* ItemVar(const QTreeWidgetItem* item);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTree();
  void OnDoubleClick(QTreeWidgetItem* item);
  void OnDeleteKey();
  void Layout();
  void End(int result);

  CVarListTreeModel m_model;
  QTreeWidget* m_tree;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

// The tree editor as the dialog host's EditVarListTree offers it: title,
// options (a settings key keeps the window's size in the dialog window
// settings "<key>.cx" and "<key>.cy"). True on OK.
bool RunVarListTree(QWidget* parent, CVarList* list, const std::string& title, const SVarListTreeOptions& options);

}  // namespace vorn
