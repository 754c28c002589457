#pragma once
// The three menus the frame rebuilds from lists: the numbered climates
// (Resources > Climates), materials (Resources > Materials) and scripts
// (Scripts). Each keeps its fixed entries; from its first removable position
// on it holds a separator, up to ten entries "%d - %s" and, past ten, a
// separator and the overflow entry. The entries are worked out here without
// a window; app/ui puts them into the menu.
#include <functional>
#include <string>
#include <vector>

namespace vorn {

enum class ENumberedMenu { kClimates, kMaterials, kScripts };

// One entry after the fixed ones; id 0 is a separator.
struct SNumberedMenuItem {
  int id = 0;
  std::string text;
  bool operator==(const SNumberedMenuItem&) const = default;
};

// Where a menu lies in the main menu and what it lists.
struct SNumberedMenuSpec {
  int topPos;          // the top-level pop-up
  int subPos;          // its sub-menu, -1: the pop-up itself
  int firstRemovable;  // the first position after the fixed entries
  int firstId;         // id of entry 1
  int overflowId;
  const char* overflowText;
  const char* updateHandler;  // the rebuild's guard name
};
const SNumberedMenuSpec& GetNumberedMenuSpec(ENumberedMenu menu);

inline constexpr int kNumberedMenuMax = 10;

// The entries for count items, named by name(index, out); an item that
// cannot be fetched is skipped (its number and id stay unused), or, with
// stopOnMissing, ends the list there after the report missingReport.
std::vector<SNumberedMenuItem> NumberedMenuItems(const SNumberedMenuSpec& spec, int count,
                                                 const std::function<bool(int, std::string&)>& name, bool stopOnMissing,
                                                 const char* missingReport);

// The entries from the application's lists: climates and materials by
// index, scripts from "Fennmark.mem.shared.scripts.files" (got or created).
std::vector<SNumberedMenuItem> ReadNumberedMenu(ENumberedMenu menu);

// The name UpdateMenu knows the menu by ("climate", "material", "script").
const char* NumberedMenuKey(ENumberedMenu menu);
// The menu for a key, false for another key.
bool NumberedMenuFromKey(const std::string& key, ENumberedMenu& menu);

// Asks the window for the rebuild of a menu (IShellHost::UpdateMenu).
void RequestMenuUpdate(ENumberedMenu menu);

}  // namespace vorn
