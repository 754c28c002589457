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
struct SCommandRow;

// The view's command ids.
enum : int {
  ID_VIEW_SHOW_HF_IN_WM = 32794,
  ID_VIEW_SHOW_WS_IN_WM = 32881,
  ID_VIEW_SHOW_WTABLE = 32882,
  ID_VIEW_ALPHA_OPACITY = 292,
  ID_VIEW_HF_CONTOURS = 32923,
  ID_VIEW_HF_GRADIENT = 32924,
  ID_VIEW_REFRESH = 32925,
  ID_VIEW_BASE_ZOOM = 32863,
  ID_VIEW_SHOW_NEXT_MAP = 33071,
  ID_VIEW_INDEXED_PALETTE = 289,
  ID_VIEW_MAP_TITLE = 254,
  ID_VIEW_SCALE_BAR = 32818,
  ID_VIEW_MOSAIC_TILES = 32962,
  ID_VIEW_PIXEL_EDGES = 262,
  ID_TOOLS_MOUSE_INFO = 32861,
  ID_TOOLS_MOUSE_RULER = 32898,
  ID_TOOLS_SELECT_AREA = 32910,
  ID_TOOLS_ZOOM = 32859,
  ID_TOOLS_DELETE_WB = 32929,
  ID_TOOLS_EDIT_ACTIVE = 33074,
  ID_VIEW_IMAGE_DRAPE = 32971,
  ID_VIEW_SHOW_TAB_MAP = 33134,
  ID_VIEW_EXPORT_SCREEN = 32832,
  ID_VIEW_COPY_SCREEN = 33097,
  ID_VIEW_SET_VIEW_AREA = 256,
  ID_EDIT_SELECT_AREA = 257,
  ID_TOOLS_FLOOD_WM = 32847,
  ID_TOOLS_PAINT_DM = 32840,
  ID_TOOLS_PAINT_AM = 282,
  ID_TOOLS_PAINT_TX = 33080,
  ID_TOOLS_PAINT_BYTE = 284,
  ID_TOOLS_PAINT_RGB = 287,
  ID_TOOLS_PAINT_RGBA = 301,
  ID_TOOLS_PAINT_INDEX = 33091,
};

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

// The map window's records (screen capture, set view area, select area,
// the flood tool and the brushes): their ids, names, texts and handler
// names; the window binds their handlers (view/ui/VornViewWnd.cpp).
std::vector<SCommandRow> ViewWndCommandRecords();

}  // namespace vorn
