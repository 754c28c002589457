/*
 * Hooks the plug-in commands' windows up to the frame's router and rebuilds the frame's extension
 * menus. The registered hooks hold the frame by pointer, so they may run only while it exists.
 * UpdateExtensionMenu takes the old entries out, reads the current ones, and has AddMenuList turn
 * their node tree into actions and nested sub-menus.
 */
#include "app/ui/PluginCommandsUi.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

#include "app/commands/ExtManagerModel.h"
#include "app/commands/ExtensionMenus.h"
#include "app/ui/ExtManager_dlg.h"
#include "app/ui/MainFrame.h"
#include "core/Report.h"
#include "platform/MsgBox.h"

namespace vorn {

// Each action carries its exporter's command id as data, from which ShowKarrowPopup reads the
// choice back.
void FillKarrowMenu(QMenu& menu, const std::vector<SKarrowExporter>& items) {
  for (const SKarrowExporter& e : items) menu.addAction(QString::fromUtf8(e.caption))->setData(e.id);
}

int ShowKarrowPopup(QWidget* owner, const std::vector<SKarrowExporter>& items, const QPoint* pos) {
  // Destroyed when it closes, with whatever it held.
  QMenu menu(owner);
  menu.setObjectName(QStringLiteral("KarrowPopup"));
  FillKarrowMenu(menu, items);
  // The chosen action belongs to menu, so its id is read before menu goes out of scope.
  QAction* chosen = menu.exec(pos ? *pos : QCursor::pos());
  return chosen ? chosen->data().toInt() : 0;
}

bool RunExtManagerDlg(QWidget* parent) {
  CExtManager_dlg dlg(parent);
  dlg.exec();
  // The answer comes from the dialog's own change flag and not from the result of exec, so it does
  // not depend on how the window was closed.
  return dlg.Changed();
}

void RegisterPluginFrameCommands(CMainFrame& frame) {
  CMainFrame* f = &frame;
  SPluginCmdHooks hooks;
  hooks.karrowPopup = [f](const std::vector<SKarrowExporter>& items) { return ShowKarrowPopup(f, items); };
  RegisterPluginCommands(frame.GetRouter(), std::move(hooks));
  RegisterExtensionCommands(frame.GetRouter());
  RegisterExtensionManagerCommand(frame.GetRouter(), [f] { return RunExtManagerDlg(f); });
}

// ---- The extension menus of the frame ----

void CMainFrame::UpdateExtensionMenu() {
  try {
    QMenu* extensions = GetTopMenu(kMenuExtensions);
    if (!extensions) return;
    // Only the first item ("Extension manager...") stays.
    const QList<QAction*> items = extensions->actions();
    // items is a copy of the menu's list, so the removals do not shift the indexes.
    for (qsizetype i = 1; i < items.size(); ++i) {
      extensions->removeAction(items[i]);
      // Separators and sub-menu entries belong to this menu and are deleted. Plain entries come
      // from ActionFor and are only taken out.
      if (items[i]->isSeparator() || items[i]->menu()) delete items[i];
    }
    const SExtMenus menus = ReadExtensionMenus();
    if (menus.extensions.empty()) return;
    extensions->addSeparator();
    AddMenuList(extensions, menus.extensions);
    QMenu* file = GetTopMenu(kMenuFile);
    auto fileSub = [file](int pos) -> QMenu* {
      const QList<QAction*> fileItems = file ? file->actions() : QList<QAction*>{};
      return pos < fileItems.size() ? fileItems[pos]->menu() : nullptr;
    };
    for (const auto& [pos, list] :
         {std::pair{int(kFileImportPos), &menus.fileImport}, std::pair{int(kFileExportPos), &menus.fileExport}}) {
      QMenu* sub = fileSub(pos);
      if (list->empty() || !sub) continue;
      sub->addSeparator();
      AddMenuList(sub, *list);
    }
  } catch (...) {
    ShowNotification("CMainFrame::UpdateExtensionMenu exception", MB_ICONERROR);
    throw;
  }
}

void CMainFrame::AddMenuList(QMenu* menu, const std::vector<SExtMenuNode>& nodes) {
  if (nodes.empty()) return;
  try {
    for (const SExtMenuNode& node : nodes) {
      if (node.IsPopup()) {
        QMenu* sub = menu->addMenu(QString::fromStdString(node.caption));
        // Opening the new sub-menu updates its own items. The connection ends when sub is
        // destroyed, so the captured pointer is valid whenever the lambda runs.
        connect(sub, &QMenu::aboutToShow, this, [this, sub]() { UpdateMenuItems(sub); });
        AddMenuList(sub, node.items);
      } else {
        menu->addAction(ActionFor(node.id, node.caption.c_str()));
      }
    }
    menuBar()->update();
  } catch (...) {
    // An exception from a nested list is reported at each level it passes through, then once more
    // by UpdateExtensionMenu.
    ShowNotification("CMainFrame::AddMenuList exception", MB_ICONERROR);
    throw;
  }
}

}  // namespace vorn
