#pragma once
// Every command's record in one place, for the menus, the tool bar, the key
// table and the prompts: the rows each family registers (with the
// application's defaults), the rows whose handler a window binds when it
// is made (the frame's own, the map window's), and the rows added at run
// time. The menus and the tool bar name commands by dotted name; their
// ids, captions, keys, prompts, tips and bitmaps come from here.
//
// Threads: the GUI thread, like the router.
#include <string>
#include <utility>
#include <vector>

#include "app/commands/CommandRouter.h"

namespace vorn {

// The records, made on first use.
const CCommandRouter& CommandCatalogue();
// The record of a dotted name or an id (the first owner's), null when none.
const SCommandRow* FindCommandRecord(const std::string& name);
const SCommandRow* FindCommandRecord(int id);
// Grows with every change of the records: tables built from them are
// rebuilt when it moved.
int CommandCatalogueVersion();

// A command added at run time: its row (texts, handler, rule, and where it
// shows: SCommandRow::menuAfter, toolBarAfter) joins the catalogue and the
// routers of frames built after; a later row of the same name replaces it.
void AddCommandRecord(ECmdOwner owner, SCommandRow row);
bool RemoveCommandRecord(const std::string& name);
// The rows added at run time with their owners, in order.
std::vector<std::pair<ECmdOwner, SCommandRow>> AddedCommandRecords();

// A copy of a declared record (no handler: FrameCommandRecords,
// ViewWndCommandRecords) for the window that binds its handler and rule;
// an empty row for an unknown name.
SCommandRow DeclaredCommand(const std::string& name);

}  // namespace vorn
