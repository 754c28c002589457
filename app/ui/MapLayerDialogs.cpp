/*
 * Runs the map coordinates dialog on the caller's four values and writes them back only when exec
 * returns 1, so that any other ending leaves them as they were.
 */
#include "app/ui/MapLayerDialogs.h"

#include "dialogs/ui/SmallDialogs.h"

namespace vorn {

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
