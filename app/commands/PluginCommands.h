#pragma once
// The commands whose work lies in plug-ins: copy and paste (Tiberlo), undo
// and backup (Cresswold, partly through the undo bridges), the 3D view
// (Vistrel), the map chooser (Drovane), the mapping wizard (Thornval),
// geo-referencing (Brenthal), rotation and mirroring (Venmoor), the filter
// graph (Brisalt), the Karrow exporters (Merovan, Sarnholm), and the Edit
// menu's select all and de-select on the view.
//
// The frame holds no plug-in: every handler and rule looks its function up
// by name when it runs, so a missing plug-in shows as a disabled item, a
// changed text or a message, never as a failure at start-up. Nothing is
// cached; every rule reads the application, the project, the view and the
// maps afresh.
//
// Threads: the GUI thread, like the router.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/TypeIds.h"

namespace vorn {

class CCommandRouter;
class IFileCmdProject;

// ---- One forwarded call ----
struct SFwdArg {
  const char* name;
  VarTypeID type;
  const void* value;
};
enum class EFwdCall { kMissing, kFailed, kDone };
// Looks the function up by its full name and calls it: with a list "args"
// of the given items when there are any, with a result variable of
// resultType (VarID_none: none) named rvalName, read back into out with a
// type check. Both variables are freed on every path. kFailed also covers a
// result of another type.
EFwdCall CallForwarded(const char* name, std::initializer_list<SFwdArg> args = {}, VarTypeID resultType = VarID_none,
                       void* out = nullptr, const char* rvalName = "rval");
// Whether the function is registered.
bool FwdExists(const char* name);

// ---- What the rules read ----
struct SPluginCmdState {
  bool initialised = false;  // the application's initialised flag
  bool shuttingDown = false;
  bool hasProject = false;
  bool projectBusy = false;
  bool projectInit = false;
  bool hasView = false;
  std::string activeMap;  // the short name of the view's map when it is a project map; empty: none
  bool hasSelection = false;
  std::string selMap;  // the map the selection belongs to
  bool ProjectIdle() const { return hasProject && !projectBusy; }
};
SPluginCmdState ReadPluginCmdState(IFileCmdProject* project);

// Command ids of the family.
enum : int {
  ID_EDIT_COPY = 57634,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_PASTE_NEW_LAYER = 33125,
  ID_EDIT_UNDO = 57643,
  ID_EDIT_ENABLE_UNDO = 33106,
  ID_EDIT_CLEAR_UNDO = 33107,
  ID_EDIT_BACKUP = 293,
  ID_EDIT_RESTORE = 294,
  ID_EDIT_SELECT_ALL = 57642,
  ID_EDIT_DESELECT = 253,
  ID_VIEW_SHOW_MAP_LAYER = 280,
  ID_TOOLBAR_3DVIEW = 33072,
  ID_CALC_HF_3DEDIT = 265,
  ID_CALC_AM_3DEDIT = 307,
  ID_CALC_TX_3DEDIT = 323,
  ID_TOOLBAR_THORNVAL = 33093,
  ID_SETTINGS_GEOREF = 33101,
  ID_LAYERS_ROTATE_CW = 33120,
  ID_LAYERS_ROTATE_CCW = 33119,
  ID_LAYERS_MIRROR_X = 33121,
  ID_LAYERS_MIRROR_Y = 33122,
  ID_LAYERS_MIRROR_XY = 33123,
  ID_OPERATIONS_BRISALT = 33127,
  ID_FILE_EXPORT_KARROW = 313,
  ID_KARROW_FIRST = 33141,
  ID_KARROW_LAST = 33145,
};

inline constexpr const char* kNoTiberloText = "Error: Tiberlo plugin not available!";
inline constexpr const char* kUndoText = "Undo\tCTRL+Z";
inline constexpr const char* kUndoMissingText = "Undo error (missing Cresswold)";
inline constexpr const char* kUndoDisabledText = "Undo is disabled\t CTRL+Z";
inline constexpr const char* kNothingToUndoText = "Nothing to undo\t CTRL+Z";
inline constexpr const char* kEnableUndoQuestion =
    "Enable automatic backup/undo points for calculations and map brushes/tools?\r\n\r\n(this option will make "
    "calculations slower, but will allow you to undo any changes they make.)";
inline constexpr const char* kShowMapTitle = "Select map to show";
inline constexpr const char* kNoKarrowText = "No Karrow plugins are installed.";
inline constexpr const char* kBrenthalQuestion =
    "You must have the 'Brenthal' plugin installed to edit georeferencing settings.\r\n\r\nWould you like to "
    "download the plugin now?";
// Below "Paths.": the download page of the geo-referencing plug-in.
inline constexpr const char* kBrenthalPageSetting = "Vorn.Website.Plugins.Brenthal";
inline constexpr const char* kBrenthalPage = "https://plugins.example.org/brenthal/";

// The Karrow exporters in the pop-up's order: command, caption, function.
struct SKarrowExporter {
  int id;
  const char* caption;
  const char* func;
};
inline constexpr SKarrowExporter kKarrowExporters[] = {
    {33141, "Export to Karrow 3D", "Merovan.K3D.ExportTer7_UI"},
    {33142, "Export to Karrow Advanced tiled terrain", "Sarnholm.ExtTiledExportUI"},
    {33143, "Export to Karrow Advanced multi-block terrain", "Merovan.KA.ExportMultiTer5_UI"},
    {33144, "Export to Karrow Advanced legacy terrain", "Merovan.KA.ExportTer5_UI"},
    {33145, "Export to Karrow Classic", "Merovan.KC.ExportTer3_UI"},
};
// The registered exporters, in that order.
std::vector<SKarrowExporter> RegisteredKarrowExporters();

// What the window layer provides; headless both do nothing.
struct SPluginCmdHooks {
  std::function<SPluginCmdState()> state;  // empty: the application's
  // Shows the Karrow pop-up at the cursor (empty: the empty pop-up) and
  // returns the command chosen, 0 for none.
  std::function<int(const std::vector<SKarrowExporter>&)> karrowPopup;
};

// The family's rows on the router (owner frame).
void RegisterPluginCommands(CCommandRouter& router, SPluginCmdHooks hooks = {});

}  // namespace vorn
