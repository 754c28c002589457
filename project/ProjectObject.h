#pragma once
// The project object of a run: the settings-tree item "Map group" (type 50)
// holding the CMapGroup, installed as the project (GetMapGroup) and as the
// calculations' context (GetCalcContext), with the project's map list and
// the project's job steps. The application makes it at start-up
// and deletes it at shutdown; tests of the project and the calculations
// make one of their own on a headless host.
//
// Threads: UI thread, while no calculation runs (DeleteProjectObject waits
// for the worker). Lock order: the settings tree's lock is taken only while
// the item is added or taken out; the project is deleted outside it.
namespace vorn {

class CMapGroup;

// Registers the project's variable types (50, 510, 520), creates the item,
// installs the project and registers its job steps. Null when the item
// cannot be made (reported); a failed registration is reported and the
// project still made (ok false).
CMapGroup* CreateProjectObject(bool* ok = nullptr);
// Aborts a running job and waits for the worker, uninstalls the project and
// deletes it with its item; the variables referring to its settings list or
// to the map list let go of them (core/Var.h). Null does nothing.
void DeleteProjectObject(CMapGroup* group);

}  // namespace vorn
