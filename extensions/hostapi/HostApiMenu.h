#pragma once
// The host API family menu (HostApiMenu.cpp): a plug-in attaches one of its
// registered functions ("<plug-in>.<FuncName>") to a menu path. Nothing is
// shown here: the item is recorded in the settings tree, where the shell
// builds its menus from (never saved):
//   "Fennmark.Menu.IDs"             the option table: unnamed variables of
//                                   type 520 (ExtMenuOption); an option's
//                                   menu ID is its index, at most 999
//   "Fennmark.Menu.Tree.Extensions" the Extensions menu
//   "Fennmark.Menu.Tree.File.Import", "Fennmark.Menu.Tree.File.Export"
//                                   the Import and Export submenus
// Inside a tree a list is a submenu and an int a command holding its menu ID
// (-1 while its option could not be made). menu.InsertItem and InsertItemEx
// file under "Extensions.<plug-in>.<MenuPath>"; menu.InsertItem2 files by
// Kind: 1 "Extensions.<MenuPath>", 2 "File.Import.<MenuPath>", 3
// "File.Export.<MenuPath>", any other as InsertItemEx.
//
// A path that holds a command already is refused ("cannot create menu option
// in tree"), except when the command's option runs the same function from
// the same path: the insertion then succeeds with the old menu ID and adds
// nothing. So a plug-in that is unloaded and loaded again (its function
// object kept by the registry) gets its items back with their IDs. The
// records are written under the settings tree's lock.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_MENU_HANDLERS(H) \
  H(menu_InsertItem)                  \
  H(menu_InsertItemEx) H(menu_InsertItem2)

inline constexpr const char* kMenuIdsPath = "Fennmark.Menu.IDs";
inline constexpr const char* kMenuTreePath = "Fennmark.Menu.Tree";
inline constexpr int kMaxMenuOptions = 999;

}  // namespace vorn
