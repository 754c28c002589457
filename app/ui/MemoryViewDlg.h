#pragma once
// "Vorn Memory Explorer": the whole settings tree as labelled rows
// (dialogs/MemoryViewRules.h) with "&Refresh" and "&Exit"; a double click on
// a simple value edits it through the dialog host's variable editor and
// relabels the row. The tree shows the moment of the last refresh. GUI
// thread only.
#include <QDialog>
#include <vector>

class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn {

class CVar;
struct SMemItem;

class CMemoryViewDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMemoryViewDlg(QWidget* parent);

  bool IsShown() const { return m_created && m_shown; }
  // Shows the window (made on first use) and fills the tree.
  void ShowWnd();
  void Refresh();
  void HideWnd();
  void OnNMDblclkMemoryTree(QTreeWidgetItem* item);

  QTreeWidget* Tree() const { return m_tree; }
  // The variable a row describes, null when none.
  static CVar* ItemVar(const QTreeWidgetItem* item);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddItems(const SMemItem& item, QTreeWidgetItem* parent);
  // The settings tree's items of this moment (quiet: without reports).
  static std::vector<SMemItem> CollectItems(bool quiet);

  QMenuBar* m_menu;
  QTreeWidget* m_tree;
  bool m_created = false;
  bool m_shown = false;
};

}  // namespace vorn
