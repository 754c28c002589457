#pragma once
// A plug-in window's commands as records: one row per command holds its id,
// its dotted name, its menu item (menu, caption with the key text the menu
// shows), its prompt and tip, the key that runs it, its menu bitmap, its
// handler and its check and enabling. The router runs a command by id or by
// name and hands the rows out in order: the menu is the rows with a menu,
// in row order; a tool bar and a key table name commands by dotted name.
// The ids are the window's own (its menu's and tool bar's resource ids),
// kept in the row and nowhere else.
//
// C++ of the client library: nothing of it crosses the host table, so the
// plug-in ABI is untouched. The router lives on its window's thread and is
// not thread-safe; rows are kept in a deque, so a row found stays valid
// while others are added.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// A menu item's check mark and greying (and the tool bar button's of the id).
struct SPluginCommandState {
  bool checked = false;
  bool enabled = true;
};

enum : unsigned {
  // The menu item shows a check mark.
  kPluginCmdCheckable = 1u << 0,
  // A separator stands before the menu item.
  kPluginCmdSeparatorBefore = 1u << 1,
};

struct SPluginCommand {
  int id = 0;
  // The dotted name menus, tool bars and keys use, e.g. "vistrel.view.pause".
  std::string name;
  // The menu path ("Options/Terrain"; empty: no menu item) and the item's
  // caption, the key text after a tab as the menu shows it ("Pause\tP").
  std::string menu;
  std::string caption;
  // The status bar's prompt and the tool tip; empty: none.
  std::string prompt;
  std::string tip;
  // The key that runs the command, by a name the window resolves (a key
  // binding's name, or a combination such as "Ctrl+Z"); empty: none.
  std::string keys;
  // The menu item's bitmap id; 0: none.
  int bitmap = 0;
  unsigned flags = 0;
  std::function<void()> run;
  // The check mark and enabled state; empty: a refresh leaves the item as it
  // is.
  std::function<SPluginCommandState()> state;

  bool Checkable() const { return flags & kPluginCmdCheckable; }
  bool SeparatorBefore() const { return flags & kPluginCmdSeparatorBefore; }
  // The caption without its key text, and the key text ("" when none).
  std::string_view Text() const;
  std::string_view KeyText() const;
};

class CPluginCommandRouter {
 public:
  // Adds the row after the others. False, and nothing added, for an id of 0
  // or below, an empty name, a row without a handler, or an id or name
  // another row has.
  bool Add(SPluginCommand row);
  const SPluginCommand* Find(int id) const;
  const SPluginCommand* Find(std::string_view name) const;
  // The id of the name; 0 when no row has it.
  int IdOf(std::string_view name) const;
  // Runs the command's handler; false when no row has the id or name.
  bool Execute(int id) const;
  bool Execute(std::string_view name) const;
  // The commands the key runs, in row order.
  std::vector<const SPluginCommand*> OfKey(std::string_view key) const;
  // Hands every row with a state its current state, in row order.
  void Refresh(const std::function<void(int id, SPluginCommandState state)>& apply) const;
  const std::deque<SPluginCommand>& Rows() const { return m_rows; }

 private:
  std::deque<SPluginCommand> m_rows;
};

}  // namespace vorn
