/*
 * Shows the variables of the settings tree as rows of a tree widget and lets a double click edit
 * one of them. Refresh drops the rows and builds them again: CollectItems walks AppVarList under
 * the tree's lock, and AddItems copies labels and variable addresses into rows. An address in a
 * row can outlive its variable, so the double-click handler collects the items anew and compares
 * before it uses one. The m_shown flag gates Refresh and HideWnd.
 */
#include "app/ui/MemoryViewDlg.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/MemoryViewRules.h"

namespace vorn {

namespace {
// Item data role under which a row keeps its variable's address as an integer. A row without a
// variable leaves it unset, which ItemVar turns into null.
constexpr int kVarRole = Qt::UserRole + 1;
// The explorer's own menu; its items call the window directly.
enum : int { ID_MEMVIEW_REFRESH = 32927, ID_MEMVIEW_EXIT = 32926 };
}  // namespace

CMemoryViewDlg::CMemoryViewDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MemoryView172"));
  setWindowTitle(QStringLiteral("Vorn Memory Explorer"));
  resize(420, 480);
  m_menu = new QMenuBar(this);
  QAction* refresh = m_menu->addAction(QStringLiteral("&Refresh"));
  QAction* exit = m_menu->addAction(QStringLiteral("&Exit"));
  refresh->setData(ID_MEMVIEW_REFRESH);
  exit->setData(ID_MEMVIEW_EXIT);
  connect(refresh, &QAction::triggered, this, &CMemoryViewDlg::Refresh);
  connect(exit, &QAction::triggered, this, &CMemoryViewDlg::HideWnd);
  m_tree = new QTreeWidget(this);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // The selection stays visible while the tree has no focus.
  QPalette pal = m_tree->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  m_tree->setPalette(pal);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { OnNMDblclkMemoryTree(item); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(m_menu);
  layout->addWidget(m_tree);
}

void CMemoryViewDlg::ShowWnd() {
  m_created = true;
  show();
  raise();
  // Set before the call below, because Refresh returns at once while the flag is false.
  m_shown = true;
  Refresh();
}

void CMemoryViewDlg::HideWnd() {
  if (!m_shown) return;
  hide();
  m_shown = false;
}

void CMemoryViewDlg::closeEvent(QCloseEvent* event) {
  m_shown = false;
  event->accept();
}

// Makes the row first, then its children depth first with the row as their parent. A null parent
// gives a top-level row.
void CMemoryViewDlg::AddItems(const SMemItem& item, QTreeWidgetItem* parent) {
  auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
  row->setText(0, QString::fromStdString(item.label));
  if (item.var) row->setData(0, kVarRole, QVariant::fromValue(reinterpret_cast<quintptr>(item.var)));
  for (const SMemItem& child : item.children) AddItems(child, row);
}

std::vector<SMemItem> CMemoryViewDlg::CollectItems(bool quiet) {
  std::vector<SMemItem> items;
  if (CSettingsTree* tree = GetSettingsTree()) {
    // Held while the list is walked and released before the items are handed back.
    CSettingsTree::CLock lock(*tree);
    for (CVar* var : tree->AppVarList) {
      if (quiet)
        AddVarToListQuietly(var, items);
      else
        AddVarToList(var, items);
    }
  }
  return items;
}

void CMemoryViewDlg::Refresh() {
  if (!m_shown) return;
  m_tree->clear();
  for (const SMemItem& item : CollectItems(false)) AddItems(item, nullptr);
}

CVar* CMemoryViewDlg::ItemVar(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  const QVariant v = item->data(0, kVarRole);
  return v.isValid() ? reinterpret_cast<CVar*>(v.value<quintptr>()) : nullptr;
}

void CMemoryViewDlg::OnNMDblclkMemoryTree(QTreeWidgetItem* item) {
  CVar* var = ItemVar(item);
  if (!var) return;
  // The rows show the moment of the last refresh: a variable deleted since
  // must not be touched. Such a row is refreshed instead of edited.
  if (!MemItemsHold(CollectItems(true), var)) {
    // Refresh deletes all rows, item among them, so nothing may use item after this call.
    Refresh();
    return;
  }
  // A list is left to the tree widget, which by default expands or collapses a row on a double
  // click.
  if (var->GetType() == VarID_varlist) return;
  std::string label;
  // The type is checked before the editor opens.
  if (!MemItemLabelAfterEdit(var, label)) return;
  if (!CHostUiCall().Dialogs().VarUI_EditVar(var, nullptr, nullptr)) return;
  // Worked out a second time, since the label from the check above was made before the edit.
  MemItemLabelAfterEdit(var, label);
  item->setText(0, QString::fromStdString(label));
}

}  // namespace vorn
