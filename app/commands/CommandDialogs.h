#pragma once
// ICommandDialogs: the dialogs that only the shell's commands open (the
// calculation, map-layer, resource and file commands), declared beside
// them; the GUI installs its object (SetCommandDialogs, app/ui). The
// dialogs every layer may ask for (file choosers, the variable editor ...)
// are the window services' (core/hostui/HostUi.h).
//
// Every dialog is modal and may be asked for on any thread: the GUI carries
// it to its own thread. Until the GUI installs its object (tests, scripts)
// every dialog is cancelled: false, the output left as it was.
//
// Threads: any thread may call; a call pins the installed object
// (core/hostui/RoleSlot.h).
#include <memory>
#include <string>
#include <vector>

#include "core/hostui/RoleSlot.h"

namespace vorn {

class CClimate;
class CMaskGen;
class CVar;

// How the list picker shows its rows.
struct SRowPick {
  bool multiple = false;  // extended selection
  bool sorted = false;    // rows shown sorted (selected still by index in rows)
};

class ICommandDialogs {
 public:
  virtual ~ICommandDialogs() = default;

  // The map file-format preferences (CFileFormatOptions_dlg) on a working
  // copy of the settings tree's "Formats" list, made by the dialog; true on
  // OK with the edited copy handed over in formats. On Cancel false and
  // nothing handed over. The settings tree itself is never changed here.
  virtual bool EditFileFormats(std::unique_ptr<CVar>& formats) { return false; }
  // The list picker (CSelectVarDlg): title, rows, single or extended choice
  // and sorted display (SRowPick); selected holds one flag per row, in as the
  // start and out as the choice; cx, cy the window's size, in (0 or less: its
  // own) and out whatever the answer. True on OK.
  virtual bool SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                          std::vector<bool>& selected, int& cx, int& cy) {
    return false;
  }

  // ---- The map utilities of the calculation commands ----
  // CResizeMap_dlg: the old size, and the new size in and out.
  virtual bool ResizeMapDialog(int oldWidth, int oldHeight, int& newWidth, int& newHeight) { return false; }
  // CSetVertScale_HF_dlg on the project's heightfield: the new range.
  virtual bool SetVertScaleHFDialog(float& minAlt, float& maxAlt) { return false; }
  // CClipHeight_dlg: clip altitude, the altitude set, clip mode.
  virtual bool ClipHeightDialog(float& clipAlt, float& setAlt, int& clipMode) { return false; }
  // CSelectClimate_dlg: the index of an application climate.
  virtual bool SelectClimateDialog(int& climateIndex) { return false; }

  // ---- Map-layer commands ----
  // What the new-layer dialog (CNewMapLayer_dlg) yields.
  struct SNewMapLayer {
    std::string name;
    int mapType = 0;
    int width = 0, height = 0;
    bool mosaic = false;
    int tileSize = 0;
    std::string fileExt;  // without the dot
  };
  virtual bool NewMapLayerDialog(SNewMapLayer& layer) { return false; }
  // The map-coordinates dialog (CMapCoords_dlg): caption, help page, the
  // layer's size as limits, the area (inclusive pixels) in and out.
  virtual bool MapCoordsDialog(const std::string& caption, const std::string& helpPage, int width, int height, int& x1,
                               int& x2, int& y1, int& y2) {
    return false;
  }

  // ---- The Resources and View menus ----
  // The resource managers and editors, each modal, true when it ended with
  // OK: the climate manager (CClimateManager_dlg), the climate editor on one
  // climate (CClimateEditor_dlg::AttachCli), the material manager, the mask
  // editor on a mask generator (CMaskEditDlg::AttachMask), the overlay
  // manager (COverlayManager_dlg) and the design-map schemes of the view
  // (CDisplayOptions_DM_dlg::AttachView).
  virtual bool ClimateManager() { return false; }
  virtual bool EditClimate(CClimate* climate) { return false; }
  virtual bool MaterialManager() { return false; }
  virtual bool EditMask(CMaskGen* mask) { return false; }
  virtual bool OverlayManager() { return false; }
  virtual bool DisplayOptionsDM() { return false; }
};

// Installs the GUI's dialogs (null: the headless answers), waiting for the
// calls in flight.
inline void SetCommandDialogs(ICommandDialogs* dialogs) { CRoleSlot<ICommandDialogs>::Install(dialogs); }

// One call through the installed dialogs:
//   CCommandDialogsCall()->ClimateManager();
using CCommandDialogsCall = CRoleCall<ICommandDialogs>;

}  // namespace vorn
