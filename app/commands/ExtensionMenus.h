#pragma once
// The reading side of the plug-ins' menu records (extensions/hostapi/
// HostApiMenu.h): the trees under "Fennmark.Menu.Tree" turned into plain
// menu models for the window layer, and the command range 1000-1999 that
// runs the function of the option at index id - 1000 of "Fennmark.Menu.IDs".
//
// The menus are built once, after every plug-in has loaded; items a plug-in
// adds later get their records but no menu item until the next run.
//
// Threads: the GUI thread. The trees are read under the settings tree's
// lock; a threaded item's function runs on a worker of its own.
#include <string>
#include <vector>

namespace vorn {

class CCommandRouter;
class CVarList;

inline constexpr int kExtCmdFirst = 1000;
inline constexpr int kExtCmdLast = 1999;

// One entry of an extension menu: a command (id > 0, no children) or a
// pop-up (id 0) holding its items.
struct SExtMenuNode {
  std::string caption;
  int id = 0;
  std::vector<SExtMenuNode> items;
  bool IsPopup() const { return id == 0; }
  bool operator==(const SExtMenuNode&) const = default;
};

// A tree's items in order: an int of 0 or more becomes command 1000 +
// value, a list a pop-up of its name filled the same way; a negative int
// and any other type add nothing.
std::vector<SExtMenuNode> BuildExtMenuModel(const CVarList& tree);

// The three menus of the settings tree. The Import and Export items are
// taken only when the Extensions tree has items.
struct SExtMenus {
  std::vector<SExtMenuNode> extensions;
  std::vector<SExtMenuNode> fileImport;
  std::vector<SExtMenuNode> fileExport;
};
SExtMenus ReadExtensionMenus();

// Runs the item of command id (1000-1999): its function with no argument
// list and its own result; a threaded item on a worker at below-normal
// priority with a result variable of the call's own, returning at once.
// Failures are reported once each.
void OnExtFunc(int id);

// The range row of the extension items (always enabled).
void RegisterExtensionCommands(CCommandRouter& router);

}  // namespace vorn
