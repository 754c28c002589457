#pragma once
// The main window's resources as plain tables: the main menu, the tool bar,
// the accelerator keys and the command prompts. The window layer builds its
// menus, buttons and shortcuts from these rows; nothing else spells them out.
#include <span>
#include <string>

namespace vorn {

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

// One line of the main menu. depth 0: a top-level pop-up; depth 1 and more:
// its items and the items of its sub-menus. id 0 with a caption opens a
// sub-menu (the rows of depth + 1 that follow); id 0 without a caption is a
// separator. A caption carries its '&' and, after "\t", its key text.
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

// The tool bar in order; id 0 is a separator.
std::span<const int> GetToolBarIds();

// Accelerators: the key in Qt's portable text form ("Ctrl+S", "F6", "`").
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

}  // namespace vorn
