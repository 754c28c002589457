#pragma once
// The map view's rows in the command router (owner: view): the display
// flags of the View menu, refresh, zoom all the way out and the next map.
// The rows hold the view weakly: a command after the window went does
// nothing and is disabled.
//
// Threads: GUI thread, like the router.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CCommandRouter;
class CVornView;

// Picks one of names (preselected: an index or -1) into picked; false on
// cancel or without a choice. The window's selection dialog in the GUI.
using PaletteChooser =
    std::function<bool(const std::vector<std::string>& names, int preselected, int& picked)>;

// Without a chooser the palette command (289) does nothing.
void RegisterViewCommands(CCommandRouter& router, const std::weak_ptr<CVornView>& view,
                          PaletteChooser choosePalette = {});

// Command 289: enabled while the shown map is an 8-bit map or a heightfield
// and no render runs.
bool IndexedPaletteEnabled(CVornView& view);
// Offers the palettes (the one stored for the shown map preselected); the
// chosen one becomes the view's palette and the map's
// "MapViewOptions.%s.IndexedPalette", redrawn with force. False when
// nothing changed.
bool ChooseIndexedPalette(CVornView& view, const PaletteChooser& choose);

// The map after the active one in the project's map list that is
// initialised, named and not busy, wrapping round; empty when none other.
// An active map missing from the list counts as the item at index 1.
std::string NextMapToShow(const std::string& active);

}  // namespace vorn
