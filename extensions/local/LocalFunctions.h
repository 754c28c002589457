#pragma once
// The program's own callable functions ("local functions") in the function
// registry (extensions/registry/Registry.h), under dotted names with the
// host's plug-in name "Vorn-CORE": the application, settings, folders and
// files, the project and its climates, the map view and the calculation
// manager. Plug-ins, both script languages and the program itself call them
// by name with a result variable and an argument list; each follows the
// common form of extensions/local/LocalCall.h.
//
// One registration per family, one table row per function. Start-up calls
// them in this order, after the calculation families, the land types by ID
// and "threadman.RunTiles" (all registered before these):
//   RegisterLocalFunctions_Qevfunc        "qevfunc.GetFuncList"
//   RegisterLocalFunctions_Application    application (10)
//   RegisterLocalFunctions_Settings       settings (5)
//   RegisterLocalFunctions_Project        project (37)
//   RegisterLocalFunctions_View           view (15)
//   RegisterLocalFunctions_Calcman        calcman (13)
//   RegisterLocalFunctions_File           file (14, the dialogs come last)
//   RegisterLocalFunctions_System         system (3)
//   RegisterLocalFunctions_ClassesFormat  "classes.format.GetActiveFormat"
//   RegisterLocalFunctions_ClassesClimate classes.climate (4)
//   RegisterLocalFunctions_ClassesLandType "classes.landtype.GetName"
//   RegisterLocalFunctions_Climate        climate (2)
//   RegisterLocalFunctions_Overlay        "overlay.GetOverlayListH"
//   RegisterLocalFunctions_FileDialogs    "file.SaveDlg", "file.OpenDlg"
// Each gives false when a row failed (reported by the registry, which goes
// on with the next row); a name registered before is reported as defined.
//
// Threads: registration on the UI thread at start-up; the functions run on
// their caller's thread (those that show windows on the UI thread only).
namespace vorn {

bool RegisterLocalFunctions_Qevfunc();
bool RegisterLocalFunctions_Application();
bool RegisterLocalFunctions_Settings();
bool RegisterLocalFunctions_Project();
bool RegisterLocalFunctions_View();
bool RegisterLocalFunctions_Calcman();
bool RegisterLocalFunctions_File();
bool RegisterLocalFunctions_System();
bool RegisterLocalFunctions_ClassesFormat();
bool RegisterLocalFunctions_ClassesClimate();
bool RegisterLocalFunctions_ClassesLandType();
bool RegisterLocalFunctions_Climate();
bool RegisterLocalFunctions_Overlay();
bool RegisterLocalFunctions_FileDialogs();

// All of them, in the order above (109 functions).
bool RegisterLocalFunctions();

}  // namespace vorn
