#pragma once
// The map view's rows in the command router (owner: view): the display
// flags of the View menu, refresh, zoom all the way out and the next map.
// The rows hold the view weakly: a command after the window went does
// nothing and is disabled.
//
// Threads: GUI thread, like the router.
#include <memory>
#include <string>

namespace vorn {

class CCommandRouter;
class CVornView;

void RegisterViewCommands(CCommandRouter& router, const std::weak_ptr<CVornView>& view);

// The map after the active one in the project's map list that is
// initialised, named and not busy, wrapping round; empty when none other.
// An active map missing from the list counts as the item at index 1.
std::string NextMapToShow(const std::string& active);

}  // namespace vorn
