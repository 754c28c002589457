#include "app/ui/MapLayerDialogs.h"

#include "dialogs/ui/SmallDialogs.h"

namespace vorn {

bool RunMapLayerPicker(QWidget* parent, const std::string& title, const std::vector<std::string>& rows,
                       bool multiple, std::vector<bool>& selected, int& cx, int& cy) {
  CSelectVarDlg dlg(parent);
  dlg.m_title = title;
  dlg.m_multiple = multiple;
  for (size_t i = 0; i < rows.size(); ++i) dlg.AddItem(rows[i], i < selected.size() && selected[i]);
  if (cx > 0 && cy > 0) {
    dlg.m_width = cx;
    dlg.m_height = cy;
  }
  const int rc = dlg.exec();
  cx = dlg.m_width;
  cy = dlg.m_height;
  if (rc != 1) return false;
  selected.assign(rows.size(), false);
  for (int i = dlg.GetNextSelected(0); i >= 0 && size_t(i) < rows.size(); i = dlg.GetNextSelected(i + 1))
    selected[size_t(i)] = true;
  return true;
}

bool RunMapCoordsDialog(QWidget* parent, const std::string& caption, const std::string& helpPage, int width,
                        int height, int& x1, int& x2, int& y1, int& y2) {
  CMapCoords_dlg dlg(parent);
  dlg.m_caption = caption;
  dlg.m_helpPage = helpPage;
  dlg.SetMapSize(width, height);
  dlg.m_coords.x1 = x1;
  dlg.m_coords.x2 = x2;
  dlg.m_coords.y1 = y1;
  dlg.m_coords.y2 = y2;
  if (dlg.exec() != 1) return false;
  x1 = dlg.m_coords.x1;
  x2 = dlg.m_coords.x2;
  y1 = dlg.m_coords.y1;
  y2 = dlg.m_coords.y2;
  return true;
}

}  // namespace vorn
