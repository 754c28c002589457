#pragma once
// The windows of the map-layer commands (app/commands/MapLayerCommands.h):
// the layer picker over CSelectVarDlg and the crop area over
// CMapCoords_dlg. CGuiCommandDialogs answers the commands' dialogs with
// them, on the GUI thread.
#include <string>
#include <vector>

class QWidget;

namespace vorn {

// The map-coordinates dialog with a caption and help page, the layer's size
// as limits and the area; true on OK with the area as checked by the dialog.
bool RunMapCoordsDialog(QWidget* parent, const std::string& caption, const std::string& helpPage, int width,
                        int height, int& x1, int& x2, int& y1, int& y2);

}  // namespace vorn
