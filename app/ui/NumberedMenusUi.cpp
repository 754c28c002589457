// The frame's numbered menus: the entries worked out by
// app/commands/NumberedMenus.h put into the menu bar.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/commands/CommandRouter.h"
#include "app/ui/MainFrame.h"

namespace vorn {

QMenu* CMainFrame::GetNumberedMenu(ENumberedMenu which) const {
  const SNumberedMenuSpec& spec = GetNumberedMenuSpec(which);
  QMenu* menu = GetTopMenu(spec.topPos);
  if (!menu || spec.subPos < 0) return menu;
  const QList<QAction*> items = menu->actions();
  return spec.subPos < items.size() ? items[spec.subPos]->menu() : nullptr;
}

void CMainFrame::RebuildNumberedMenu(ENumberedMenu which) {
  QMenu* menu = GetNumberedMenu(which);
  if (!menu) return;
  const SNumberedMenuSpec& spec = GetNumberedMenuSpec(which);
  // Everything from the first removable position on; separators and
  // overflow items belong to the menu, numbered items to the frame.
  QList<QAction*> items = menu->actions();
  for (qsizetype i = spec.firstRemovable; i < items.size(); ++i) {
    menu->removeAction(items[i]);
    if (items[i]->parent() == menu) delete items[i];
  }
  const std::vector<SNumberedMenuItem> entries = ReadNumberedMenu(which);
  if (entries.empty()) return;
  for (const SNumberedMenuItem& entry : entries) {
    if (entry.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* shared = GetAction(entry.id);
    if (entry.id == spec.overflowId && shared && menu->actions().contains(shared)) {
      // The overflow shares its id with the manager's item, whose action
      // sits in the fixed entries: a second action that follows its state.
      auto* more = new QAction(QString::fromUtf8(entry.text.c_str()), menu);
      more->setData(entry.id);
      more->setEnabled(shared->isEnabled());
      connect(shared, &QAction::changed, more, [more, shared]() { more->setEnabled(shared->isEnabled()); });
      connect(more, &QAction::triggered, this, [this, id = entry.id]() { RunCommand(id); });
      menu->addAction(more);
      continue;
    }
    QAction* action = ActionFor(entry.id, entry.text.c_str());
    action->setText(QString::fromUtf8(entry.text.c_str()));
    menu->addAction(action);
  }
  menuBar()->update();
}

void CMainFrame::OnUpdateClimateMenu() {
  RunGuarded("CMainFrame", "OnUpdateClimateMenu", [this]() { RebuildNumberedMenu(ENumberedMenu::kClimates); });
}

void CMainFrame::OnUpdateMaterialMenu() {
  RunGuarded("CMainFrame", "OnUpdateMaterialMenu", [this]() { RebuildNumberedMenu(ENumberedMenu::kMaterials); });
}

void CMainFrame::OnUpdateScriptMenu() {
  RunGuarded("CMainFrame", "OnUpdateScriptMenu", [this]() { RebuildNumberedMenu(ENumberedMenu::kScripts); });
}

}  // namespace vorn
