#pragma once
// The GUI's dialogs of the shell's commands (ICommandDialogs,
// app/commands/CommandDialogs.h), each modal over the main window on the GUI
// thread (a call from another thread waits for the answer): the file-format
// preferences, the list picker, the map utilities of the calculation
// commands (dialogs/ui/MapUtilDialogs.h), the new-layer dialog and the crop
// area (app/ui/MapLayerDialogs.h), the resource managers and editors
// (dialogs/ui/ResourceEditors.h) and the view's design-map schemes.
#include "app/commands/CommandDialogs.h"
#include "app/ui/GuiRooms.h"

namespace vorn {

class CVornViewHost;

class CGuiCommandDialogs : public ICommandDialogs {
 public:
  CGuiCommandDialogs(SGuiRooms& rooms, CVornViewHost& view) : m_rooms(rooms), m_view(view) {}

  bool EditFileFormats(std::unique_ptr<CVar>& formats) override;
  bool SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                  std::vector<bool>& selected, int& cx, int& cy) override;
  bool ResizeMapDialog(int oldWidth, int oldHeight, int& newWidth, int& newHeight) override;
  // On the project's heightfield.
  bool SetVertScaleHFDialog(float& minAlt, float& maxAlt) override;
  bool ClipHeightDialog(float& clipAlt, float& setAlt, int& clipMode) override;
  bool SelectClimateDialog(int& climateIndex) override;
  bool NewMapLayerDialog(SNewMapLayer& layer) override;
  bool MapCoordsDialog(const std::string& caption, const std::string& helpPage, int width, int height, int& x1, int& x2,
                       int& y1, int& y2) override;
  bool ClimateManager() override;
  bool EditClimate(CClimate* climate) override;
  bool MaterialManager() override;
  bool EditMask(CMaskGen* mask) override;
  bool OverlayManager() override;
  // On the view the view role shows; false without one.
  bool DisplayOptionsDM() override;

 private:
  SGuiRooms& m_rooms;
  CVornViewHost& m_view;
};

}  // namespace vorn
