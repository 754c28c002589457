/*
 * Runs the dialogs that commands ask for and reports whether the user confirmed. Each method
 * follows one pattern: OnGui runs the work, the dialog is filled from the arguments, and results
 * are copied back only after it was accepted, so a cancelled dialog that is built here leaves the
 * caller's values as they were. The work captures locals by reference and the result is read right
 * after, so OnGui must have finished with it when it returns. A return inside the work leaves only
 * the lambda, with ok still false.
 */
#include "app/ui/GuiCommandDialogs.h"

#include <algorithm>

#include "app/ui/FileFormatOptions_dlg.h"
#include "app/ui/MapLayerDialogs.h"
#include "dialogs/ui/MapUtilDialogs.h"
#include "dialogs/ui/MaskEditDlg.h"
#include "dialogs/ui/ResourceEditors.h"
#include "dialogs/ui/SetVertScale_HF_dlg.h"
#include "dialogs/ui/SmallDialogs.h"
#include "maps/MapList.h"
#include "view/VornViewHost.h"
#include "view/ui/DesignMapDialogs.h"

namespace vorn {

bool CGuiCommandDialogs::EditFileFormats(std::unique_ptr<CVar>& formats) {
  // Emptied first, so the caller sees null after Cancel and never a value left from before.
  formats.reset();
  OnGui([&] {
    CFileFormatOptions_dlg dlg(m_rooms.main.data());
    if (dlg.exec() == QDialog::Accepted) formats = dlg.TakeFormats();
  });
  return formats != nullptr;
}

bool CGuiCommandDialogs::SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                                    std::vector<bool>& selected, int& cx, int& cy) {
  bool ok = false;
  OnGui([&] { ok = PickRows(m_rooms.main.data(), title, rows, how.multiple, how.sorted, selected, cx, cy); });
  return ok;
}

bool CGuiCommandDialogs::ResizeMapDialog(int oldWidth, int oldHeight, int& newWidth, int& newHeight) {
  bool ok = false;
  OnGui([&] {
    CResizeMap_dlg dlg(m_rooms.main.data());
    dlg.m_values.oldWidth = oldWidth;
    dlg.m_values.oldHeight = oldHeight;
    // A negative size is raised to 0 before the cast; -1 would otherwise turn into 4294967295.
    dlg.m_values.newWidth = unsigned(std::max(0, newWidth));
    dlg.m_values.newHeight = unsigned(std::max(0, newHeight));
    if (dlg.exec() != 1) return;
    // The dialog works with unsigned values, and the cap is the largest int: 3000000000 comes back
    // as 2147483647 and not as a negative number.
    newWidth = int(std::min<unsigned>(dlg.m_values.newWidth, 0x7FFFFFFF));
    newHeight = int(std::min<unsigned>(dlg.m_values.newHeight, 0x7FFFFFFF));
    ok = true;
  });
  return ok;
}

bool CGuiCommandDialogs::SetVertScaleHFDialog(float& minAlt, float& maxAlt) {
  bool ok = false;
  OnGui([&] {
    // Starts as null, so AttachHF is given null if no heightfield is filled in. When it refuses
    // the map, the dialog is not run and the method returns false.
    CMapWrap* hf = nullptr;
    GetMap("HF", &hf);
    CSetVertScale_HF_dlg dlg(m_rooms.main.data());
    if (!dlg.AttachHF(hf) || dlg.exec() != 1) return;
    minAlt = dlg.m_minAlt;
    maxAlt = dlg.m_maxAlt;
    ok = true;
  });
  return ok;
}

bool CGuiCommandDialogs::ClipHeightDialog(float& clipAlt, float& setAlt, int& clipMode) {
  bool ok = false;
  OnGui([&] {
    CClipHeight_dlg dlg(m_rooms.main.data());
    dlg.m_values = {clipAlt, setAlt, clipMode};
    // exec() gives 1 for an accepted dialog, the value of QDialog::Accepted.
    if (dlg.exec() != 1) return;
    clipAlt = dlg.m_values.clipAlt;
    setAlt = dlg.m_values.setAlt;
    clipMode = dlg.m_values.clipMode;
    ok = true;
  });
  return ok;
}

bool CGuiCommandDialogs::SelectClimateDialog(int& climateIndex) {
  bool ok = false;
  OnGui([&] {
    CSelectClimate_dlg dlg(m_rooms.main.data());
    dlg.m_index = climateIndex;
    if (dlg.exec() != 1) return;
    climateIndex = dlg.m_index;
    ok = true;
  });
  return ok;
}

bool CGuiCommandDialogs::NewMapLayerDialog(SNewMapLayer& layer) {
  bool ok = false;
  OnGui([&] {
    SNewLayer values;
    values.name = layer.name;
    values.width = unsigned(std::max(0, layer.width));
    values.height = unsigned(std::max(0, layer.height));
    // A map type of 0 and a tile size of 0 or less mean that the caller has no wish, so the
    // defaults of SNewLayer stay. A tile size of 256 would be passed on as it is.
    if (layer.mapType) values.mapType = layer.mapType;
    values.mosaic = layer.mosaic;
    if (layer.tileSize > 0) values.tileSize = unsigned(layer.tileSize);
    values.format = layer.fileExt;
    // The dialog edits the local values, not the caller's layer, so nothing has to be undone on
    // Cancel.
    if (!RunNewMapLayerDialog(m_rooms.main.data(), values)) return;
    layer.name = values.name;
    layer.mapType = values.mapType;
    layer.width = int(std::min<unsigned>(values.width, 0x7FFFFFFF));
    layer.height = int(std::min<unsigned>(values.height, 0x7FFFFFFF));
    layer.mosaic = values.mosaic;
    layer.tileSize = int(std::min<unsigned>(values.tileSize, 0x7FFFFFFF));
    layer.fileExt = values.format;
    ok = true;
  });
  return ok;
}

bool CGuiCommandDialogs::MapCoordsDialog(const std::string& caption, const std::string& helpPage, int width, int height,
                                         int& x1, int& x2, int& y1, int& y2) {
  bool ok = false;
  // The coordinates go straight to the dialog function, with no local copies here, so what they
  // hold after Cancel is up to that function.
  OnGui([&] { ok = RunMapCoordsDialog(m_rooms.main.data(), caption, helpPage, width, height, x1, x2, y1, y2); });
  return ok;
}

bool CGuiCommandDialogs::ClimateManager() {
  bool ok = false;
  OnGui([&] { ok = RunClimateManager(m_rooms.main.data()); });
  return ok;
}

bool CGuiCommandDialogs::EditClimate(CClimate* climate) {
  bool ok = false;
  OnGui([&] { ok = RunClimateEditor(m_rooms.main.data(), climate); });
  return ok;
}

bool CGuiCommandDialogs::MaterialManager() {
  bool ok = false;
  OnGui([&] { ok = RunMaterialManager(m_rooms.main.data()); });
  return ok;
}

bool CGuiCommandDialogs::EditMask(CMaskGen* mask) {
  bool ok = false;
  OnGui([&] { ok = RunMaskEditor(m_rooms.main.data(), mask); });
  return ok;
}

bool CGuiCommandDialogs::OverlayManager() {
  bool ok = false;
  OnGui([&] { ok = RunOverlayManager(m_rooms.main.data()); });
  return ok;
}

bool CGuiCommandDialogs::DisplayOptionsDM() {
  bool ok = false;
  OnGui([&] {
    // The shared pointer keeps the view alive while the modal dialog works on the bare pointer
    // given to AttachView. It is declared before the dialog and so is released after it. Without a
    // view no dialog opens and the result is false.
    std::shared_ptr<CVornView> view = m_view.GetView();
    if (!view) return;
    CDisplayOptions_DM_dlg dlg(m_rooms.main.data());
    dlg.AttachView(view.get());
    ok = dlg.exec() == QDialog::Accepted;
  });
  return ok;
}

}  // namespace vorn
