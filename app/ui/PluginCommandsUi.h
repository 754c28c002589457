#pragma once
// The window side of the plug-in commands: the Karrow pop-up at the cursor,
// the Extension Manager window, and the rows of the families that need them
// (app/commands/PluginCommands.h, ExtensionMenus.h, ExtManagerModel.h)
// registered on the frame's router in one call.
#include <vector>

#include "app/commands/PluginCommands.h"

class QMenu;
class QPoint;
class QWidget;

namespace vorn {

class CMainFrame;

// The Karrow pop-up owned by the frame, one item per exporter (none: an
// empty pop-up); at pos, or at the cursor when pos is null. Returns the
// command chosen, 0 when it closed without a choice.
int ShowKarrowPopup(QWidget* owner, const std::vector<SKarrowExporter>& items, const QPoint* pos = nullptr);
// Fills menu with the Karrow items (for the pop-up and its screenshot).
void FillKarrowMenu(QMenu& menu, const std::vector<SKarrowExporter>& items);

// The Extension Manager window, modal over parent; true when it changed
// the plug-in list.
bool RunExtManagerDlg(QWidget* parent);

void RegisterPluginFrameCommands(CMainFrame& frame);

}  // namespace vorn
