/*
 * Shows a variable list as a tree in which entries can be toggled, edited or deleted. The model
 * builds plain items, which the dialog mirrors as tree items that each carry a pointer to their
 * variable; a click or key finds the variable through it, changes it and updates the row. A list
 * must be attached before exec(). OK commits the model unless m_noCommit is set, Cancel does not,
 * and both store the window size for RunVarListTree to save.
 */
#include "dialogs/ui/VarListTree_dlg.h"

#include <QEvent>
#include <algorithm>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/WindowSettings.h"
#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/ui/VarEditorUi.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {
// Holds the variable's address as a number. The tree does not own the variable, so a row must not
// outlive it.
constexpr int kVarRole = Qt::UserRole;
constexpr int kDisplayOnlyRole = Qt::UserRole + 1;
constexpr int kDialogClass = 2;

void Place(QWidget* w, const SDlgRect& r) { w->setGeometry(r.x, r.y, r.w, r.h); }

// Copies an item with its whole subtree. The caller must add the result to a tree or a parent
// item, which then owns it.
QTreeWidgetItem* MakeItem(const SVarTreeItem& from) {
  auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(from.label)));
  item->setData(0, kVarRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(from.var)));
  item->setData(0, kDisplayOnlyRole, from.displayOnly);
  for (const SVarTreeItem& child : from.children) item->addChild(MakeItem(child));
  return item;
}

// A separate pass, since Qt ignores setExpanded on an item that is not yet in a tree. It walks
// both trees by position, so their children must be in the same order.
void ApplyExpansion(QTreeWidgetItem* item, const SVarTreeItem& from) {
  item->setExpanded(from.expanded);
  for (int i = 0; i < item->childCount() && i < int(from.children.size()); ++i)
    ApplyExpansion(item->child(i), from.children[size_t(i)]);
}

bool IsDisplayOnly(const QTreeWidgetItem* item) { return item && item->data(0, kDisplayOnlyRole).toBool(); }
}  // namespace

CVarListTree_dlg::CVarListTree_dlg(QWidget* parent) : QDialog(parent) {
  ReadDlgSetting("StdDlg.Buttons.cx", m_metrics.buttonW);
  ReadDlgSetting("StdDlg.Buttons.cy", m_metrics.buttonH);
  ReadDlgSetting("StdDlg.Margin", m_metrics.margin);
  ReadDlgSetting("StdDlg.Spacing", m_metrics.spacing);
  m_tree = new QTreeWidget(this);
  m_tree->setHeaderHidden(true);
  // Lets the dialog see the Delete key while the tree has the focus.
  m_tree->installEventFilter(this);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &CVarListTree_dlg::accept);
  connect(m_cancel, &QPushButton::clicked, this, &CVarListTree_dlg::reject);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClick(item); });
}

bool CVarListTree_dlg::AttachList(CVarList* list) { return m_model.AttachList(list); }

CVar* CVarListTree_dlg::ItemVar(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<CVar*>(item->data(0, kVarRole).value<quintptr>()) : nullptr;
}

int CVarListTree_dlg::exec() {
  if (!m_model.IsAttached()) {
    ShowNotification("CVarListTree_dlg::OnInitDialog error:\r\n - no list attached!", MB_OK | MB_ICONERROR);
    // Keeps result() in line with the returned 2, as done() is not run on this path.
    setResult(2);
    return 2;
  }
  setWindowTitle(QString::fromStdString(m_title));
  if (CVornApp* app = GetVornApp())
    if (const CStdFont* f = app->GetStdFont(nullptr); f && f->Native()) m_tree->setFont(*static_cast<QFont*>(f->Native()));
  if (auto* icon = static_cast<QIcon*>(CHostUiCall().Shell().GetAppIcon())) setWindowIcon(*icon);
  BuildTree();
  setMinimumSize(m_minWidth, m_minHeight);
  // A stored size below the minimum is raised to it: width 100 with a minimum of 250 opens at 250.
  resize(std::max(m_width, m_minWidth), std::max(m_height, m_minHeight));
  Layout();
  return QDialog::exec();
}

void CVarListTree_dlg::BuildTree() {
  // The flags are public and may change until exec(), so they are handed to the model just before
  // it builds.
  m_model.m_showValues = m_showValues;
  m_model.m_showTypes = m_showTypes;
  m_model.m_expandLists = m_expandLists;
  m_tree->clear();
  const std::vector<SVarTreeItem> items = m_model.Build();
  for (const SVarTreeItem& from : items) m_tree->addTopLevelItem(MakeItem(from));
  // The tree was cleared and filled in the order of items, so position i is the same entry in
  // both.
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i) ApplyExpansion(m_tree->topLevelItem(i), items[size_t(i)]);
  m_tree->setRootIsDecorated(m_model.HasRootLines());
  m_tree->viewport()->update();
}

void CVarListTree_dlg::OnDoubleClick(QTreeWidgetItem* item) {
  CVar* var = ItemVar(item);
  // Display-only rows can be neither changed here nor deleted in OnDeleteKey.
  if (!var || IsDisplayOnly(item)) return;
  switch (m_model.DoubleClickAction(var)) {
    case EVarTreeClick::kNothing: return;
    case EVarTreeClick::kToggle:
      // A toggle or an edit that reports false leaves the label as it is.
      if (!CVarListTreeModel::ToggleBool(var)) return;
      break;
    case EVarTreeClick::kEdit:
      if (!EditVarWithGui(this, var, nullptr, nullptr)) return;
      break;
  }
  item->setText(0, QString::fromStdString(m_model.Label(var)));
}

void CVarListTree_dlg::OnDeleteKey() {
  QTreeWidgetItem* item = m_tree->currentItem();
  CVar* var = ItemVar(item);
  if (!var || IsDisplayOnly(item)) return;
  if (QueryUser(VarTreeDeleteQuestion(var), MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return;
  // Removes the row together with its children before the variable is cleared, so that no row
  // still refers to what ClearDeleted changes.
  delete item;
  CVarListTreeModel::ClearDeleted(var);
}

bool CVarListTree_dlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tree && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDeleteKey();
    // Reports the key as handled, which keeps it from the tree itself.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CVarListTree_dlg::Layout() {
  const SVarTreeLayout l = LayoutVarListTree(width() + 1, height(), m_metrics);
  Place(m_ok, l.ok);
  Place(m_cancel, l.cancel);
  Place(m_tree, l.tree);
}

void CVarListTree_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

void CVarListTree_dlg::End(int result) {
  // The size it opens with next time (resize() takes this size too).
  m_width = width();
  m_height = height();
  QDialog::done(result);
}

void CVarListTree_dlg::accept() {
  // A failed update was reported by the list; the dialog still ends with OK.
  if (!m_noCommit) m_model.Commit();
  End(1);
}

// Leaves out the commit. Escape and the close box end here too, as does the Cancel button.
void CVarListTree_dlg::reject() { End(2); }

bool RunVarListTree(QWidget* parent, CVarList* list, const std::string& title, const SVarListTreeOptions& options) {
  CVarListTree_dlg dlg(parent);
  dlg.m_title = title;
  dlg.m_showValues = options.showValues;
  dlg.m_showTypes = options.showTypes;
  dlg.m_expandLists = options.expandLists;
  dlg.m_noCommit = options.noCommit;
  dlg.m_minWidth = options.minCx;
  dlg.m_minHeight = options.minCy;
  // Without a settings key app stays null, which skips both the reading and the saving of the
  // size.
  CVornApp* app = options.settingsKey.empty() ? nullptr : GetVornApp();
  const int dpi = GetWndDPI(parent);
  // A key "Tree" would give the settings "Tree.cx" and "Tree.cy".
  const std::string cx = options.settingsKey + ".cx", cy = options.settingsKey + ".cy";
  if (app) {
    app->GetWndSetting(kDialogClass, dpi, cx.c_str(), VarID_int, &dlg.m_width, true, true);
    app->GetWndSetting(kDialogClass, dpi, cy.c_str(), VarID_int, &dlg.m_height, true, true);
  }
  // If attaching fails, the dialog is not shown and no size is saved.
  if (!dlg.AttachList(list)) return false;
  const int rc = dlg.exec();
  // Saved after Cancel as well, since End has put the last size into the fields by then.
  if (app) {
    app->SetWndSetting(kDialogClass, dpi, cx.c_str(), VarID_int, &dlg.m_width);
    app->SetWndSetting(kDialogClass, dpi, cy.c_str(), VarID_int, &dlg.m_height);
  }
  return rc == 1;
}

}  // namespace vorn
