#pragma once
// The main window's layout as plain tables: the main menu and the tool bar
// name commands by dotted name; the ids, captions (with the key text each
// shows), keys, prompts and tips come from the commands' records
// (app/commands/CommandCatalogue.h). The window layer builds its menus,
// buttons and shortcuts from the tables resolved here; nothing else spells
// them out.
#include <span>
#include <string>
#include <vector>

namespace vorn {

struct SCommandRow;

// Command ids the frame itself names.
enum : int {
  ID_FILE_SAVE_PROJECT = 32801,
  ID_FILE_SAVE_PROJECT_TB = 32839,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_MRU_FIRST = 57616,
  ID_FILE_MRU_LAST = 57619,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_CALC_WIZARD = 33020,
  ID_NEXT_MAP = 33071,
  // Status bar panes after the message area.
  ID_INDICATOR_COORDS = 101,
  ID_INDICATOR_VALUE = 102,
  ID_INDICATOR_MOUSE_MODE = 103,
};

// One line of the main menu as written: depth 0 a top-level pop-up, depth
// 1 and more its items and the items of its sub-menus. A command names its
// record (command); a numbered range names its record and the slot from
// its first id. caption, when set, is the item's own caption where the
// command shows another in an earlier menu (the key text follows from the
// record). Without a command: a caption opens a sub-menu (the rows of
// depth + 1 that follow), none is a separator.
struct SMenuLayoutRow {
  int depth;
  const char* command;
  const char* caption;
  int slot;
};
constexpr SMenuLayoutRow Sub(int depth, const char* caption) { return {depth, nullptr, caption, 0}; }
constexpr SMenuLayoutRow Sep(int depth) { return {depth, nullptr, nullptr, 0}; }
constexpr SMenuLayoutRow Cmd(int depth, const char* command, const char* caption = nullptr) {
  return {depth, command, caption, 0};
}
constexpr SMenuLayoutRow Slot(int depth, const char* command, int slot, const char* caption) {
  return {depth, command, caption, slot};
}
std::span<const SMenuLayoutRow> GetMainMenuLayout();

// One line of the main menu resolved: id 0 with a caption opens a sub-menu,
// id 0 without a caption is a separator. A caption carries its '&' and,
// after "\t", its key text. Records added at run time follow the item
// they name (SCommandRow::menuAfter).
struct SMenuRow {
  int depth;
  int id;
  const char* caption;
};
std::span<const SMenuRow> GetMainMenuRows();

// Positions of the pop-ups and sub-menus that later code finds by position.
enum : int {
  kMenuFile = 0,
  kMenuEdit = 1,
  kMenuView = 2,
  kMenuOperations = 3,
  kMenuLayers = 4,
  kMenuTools = 5,
  kMenuExtensions = 6,
  kMenuScripts = 7,
  kMenuResources = 8,
  kMenuUtilities = 9,
  kMenuSettings = 10,
  kMenuHelp = 11,
  kFileSavePos = 5,
  kFileImportPos = 8,
  kFileExportPos = 9,
  kLayersRotatePos = 10,
  kLayersMirrorPos = 11,
  kResourcesClimatesPos = 0,
  kResourcesMaterialsPos = 1,
};

// The tool bar in order by dotted name; null is a separator.
std::span<const char* const> GetToolBarLayout();
// The tool bar resolved to ids; id 0 is a separator.
std::span<const int> GetToolBarIds();

// Accelerators: the key in Qt's portable text form ("Ctrl+S", "F6", "`"),
// every key of every record.
struct SAccelRow {
  const char* key;
  int id;
};
std::span<const SAccelRow> GetAcceleratorRows();

// The string table: "prompt\ntip" for the id, empty when it has none.
std::string GetCommandString(int id);
// The parts: the status prompt and the tool tip.
std::string GetCommandPrompt(int id);
std::string GetCommandTip(int id);

// The frame's own records (the tool bar and status bar toggles, exit); the
// frame binds their handlers.
std::vector<SCommandRow> FrameCommandRecords();

// A menu caption of a command by dotted name: its own (or other) with
// "\t" and the key text the record shows; empty for an unknown name.
std::string GetMenuCaption(const std::string& command, const std::string& other = {});

}  // namespace vorn
