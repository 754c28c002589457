#include "app/commands/FrameResources.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vorn {

namespace {

// Pop-ups, their items and sub-menus; the positions named in
// FrameResources.h count separators as the menus do.
constexpr SMenuRow kMenu[] = {
    {0, 0, "&File"},
    {1, 32953, "&New project...\tCtrl+N"},
    {1, 32904, "Run &batch...\tCtrl+B"},
    {1, 57601, "&Open...\tCtrl+O"},
    {1, 0, "&Load"},
    {2, 32825, "&Reload project"},
    {2, 269, "Reload &active map layer"},
    {2, 268, "Reload &map layer..."},
    {1, 0, nullptr},
    {1, 0, "&Save"},  // 5
    {2, 32801, "&Save project\tCtrl+S"},
    {2, 32841, "Save project as...\tCtrl+Alt+S"},
    {2, 32820, "Save project settings"},
    {2, 0, nullptr},
    {2, 272, "Save &active map layer"},
    {2, 271, "Save &map layer..."},
    {1, 0, "&Close"},
    {2, 32809, "&Close project"},
    {2, 274, "Close &active map layer"},
    {2, 275, "Close &map layer..."},
    {1, 0, nullptr},
    {1, 0, "&Import"},  // 8
    {2, 33012, "&Heightfield..."},
    {2, 32957, "&Design map..."},
    {2, 33108, "&Texture map..."},
    {2, 291, "&New map layer..."},
    {1, 0, "&Export"},  // 9
    {2, 32937, "&Export active map layer...\tCtrl+E"},
    {2, 276, "Export &map layer..."},
    {2, 32908, "Export &selected area...\tCtrl+Alt+E"},
    {1, 0, nullptr},
    {1, 32855, "Format &preferences..."},
    {1, 0, nullptr},
    {1, 57616, "Recent File"},
    {1, 57617, "Recent File 2"},
    {1, 57618, "Recent File 3"},
    {1, 57619, "Recent File 4"},
    {1, 0, nullptr},
    {1, 57665, "E&xit"},

    {0, 0, "Edit"},
    {1, 57634, "&Copy\tCtrl+C"},
    {1, 57637, "&Paste\tCtrl+V"},
    {1, 33125, "Paste as &new layer..."},
    {1, 0, nullptr},
    {1, 257, "&Select area..."},
    {1, 57642, "Select &all\tCtrl+A"},
    {1, 253, "De-select\tCtrl+D"},
    {1, 0, nullptr},
    {1, 57643, "&Undo\tCtrl+Z"},
    {1, 33106, "Enable 'undo'"},
    {1, 33107, "Clear undo history"},
    {1, 0, nullptr},
    {1, 293, "&Backup active map"},
    {1, 294, "&Restore to last backup"},
    {1, 0, nullptr},
    {1, 0, "Screen &capture"},
    {2, 33097, "To &clipboard"},
    {2, 32832, "To &file..."},

    {0, 0, "&View"},
    {1, 32925, "&Refresh\tCtrl+R"},
    {1, 280, "Show &map layer..."},
    {1, 0, "Display &effects"},
    {2, 32854, "Design map schemes..."},
    {2, 262, "Show pixel edges"},
    {2, 32923, "Show heightfield contour lines"},
    {2, 32924, "Show gradient colouring"},
    {2, 32794, "Show heightfield in water map\tCtrl+Shift+W"},
    {2, 32882, "Show water table in water map"},
    {2, 32881, "Show water table salinity"},
    {2, 292, "RGBA alpha means opacity"},
    {2, 254, "Draw map title"},
    {2, 32818, "Draw scale bar"},
    {2, 32962, "Draw mosaic tiles"},
    {1, 256, "Set view &area..."},
    {1, 32971, "Image &drape..."},
    {1, 289, "&Indexed palette..."},
    {1, 0, nullptr},
    {1, 59392, "&Toolbar"},
    {1, 59393, "&Status Bar"},

    {0, 0, "&Operations"},
    {1, 33020, "Calculation wizard...\tCtrl+W"},
    {1, 0, nullptr},
    {1, 0, "&Design map"},
    {2, 32776, "&Generate map"},
    {2, 32959, "Generate from &HF..."},
    {2, 261, "&Resize design map..."},
    {2, 32973, "Modify &parameters..."},
    {1, 0, "&Heightfield"},
    {2, 32775, "&Generate map"},
    {2, 0, nullptr},
    {2, 0, "Pomerane"},
    {3, 316, "Pomerane 16"},
    {3, 317, "Pomerane 32"},
    {3, 318, "Pomerane 64"},
    {3, 319, "Pomerane 128"},
    {2, 0, nullptr},
    {2, 265, "&Edit heightfield in 3D"},
    {2, 331, "&Resize heightfield..."},
    {2, 32883, "Change &horizonal scale..."},
    {2, 32885, "Change &vertical range..."},
    {2, 32970, "&Clip heightfield..."},
    {2, 314, "Smooth (curvature)..."},
    {2, 255, "Smooth (gradient)..."},
    {2, 263, "Fractal &inflation"},
    {1, 0, "&Water map"},
    {2, 33007, "Flood wizard..."},
    {2, 32792, "Auto-flood &sea"},
    {2, 32793, "Auto-flood &lakes"},
    {2, 32878, "Flood water-&table..."},
    {2, 32930, "Clear water table"},
    {2, 32931, "Clear water salinity"},
    {1, 0, "&Attributes map"},
    {2, 32789, "&Generate map..."},
    {2, 307, "&Edit attributes map in 3D"},
    {2, 32919, "E&xport type info list..."},
    {1, 0, "Terrain &normals"},
    {2, 32777, "&Generate map..."},
    {1, 0, "&Light map"},
    {2, 32799, "&Generate map..."},
    {1, 0, "&Texture map"},
    {2, 32821, "&Generate map..."},
    {2, 323, "&Edit texture map in 3D"},
    {1, 0, "Al&pha maps"},
    {2, 32966, "&Generate maps..."},
    {2, 259, "Alpha e&xpress..."},
    {1, 0, "&Mask maps"},
    {2, 33168, "Generate masks..."},
    {1, 0, nullptr},
    {1, 33127, "&Brisalt"},

    {0, 0, "Layers"},
    {1, 277, "&New map layer..."},
    {1, 291, "&Import layer..."},
    {1, 32937, "E&xport layer...\tCtrl+E"},
    {1, 269, "&Reload layer"},
    {1, 274, "&Close layer"},
    {1, 0, nullptr},
    {1, 33074, "&Edit layer..."},
    {1, 0, nullptr},
    {1, 33103, "Re&size..."},
    {1, 33160, "Cro&p"},
    {1, 0, "R&otate"},  // 10
    {2, 33120, "Rotate &CW"},
    {2, 33119, "Rotate C&CW"},
    {1, 0, "&Mirror"},  // 11
    {2, 33121, "Mirror &X-axis"},
    {2, 33122, "Mirror &Y-axis"},
    {2, 33123, "Mirror &both axes"},
    {1, 0, nullptr},
    {1, 0, "Mos&aic"},
    {2, 32968, "Combine mosaic"},
    {2, 32967, "Split into mosaic..."},
    {2, 32977, "Duplicate tile borders"},
    {2, 304, "Change mosaic tile size..."},

    {0, 0, "Tools"},
    {1, 32861, "&Default (info)"},
    {1, 32898, "&Ruler"},
    {1, 32910, "&Select area"},
    {1, 32859, "&Zoom"},
    {1, 33074, "&Edit active map layer"},
    {1, 0, nullptr},
    {1, 32840, "Design map brush"},
    {1, 282, "Attributes map brush"},
    {1, 32847, "Water flood tool"},
    {1, 32929, "Water delete tool"},
    {1, 33080, "Texture map brush"},
    {1, 284, "8-bit brush"},
    {1, 287, "RGB brush"},
    {1, 301, "RGBA brush"},
    {1, 33091, "Indexed map brush"},
    {1, 0, nullptr},
    {1, 265, "Heightfield editor (3D)"},
    {1, 307, "Attributes map brush (3D)"},
    {1, 323, "Texture map brush (3D)"},

    {0, 0, "Extensions"},
    {1, 33030, "Extension manager..."},

    {0, 0, "Scripts"},
    {1, 32983, "Script manager..."},
    {1, 0, nullptr},
    {1, 32980, "New script..."},
    {1, 32981, "Edit script..."},
    {1, 33087, "Set preferred editor..."},

    {0, 0, "Resources"},
    {1, 0, "&Climates"},  // 0
    {2, 32997, "Climate manager..."},
    {2, 33170, "New climate..."},
    {1, 0, "&Materials"},  // 1
    {2, 295, "Material manager..."},
    {2, 33169, "New material..."},
    {1, 0, "Mas&ks"},
    {2, 33163, "New mask..."},
    {2, 33164, "Edit mask..."},
    {1, 0, "&Overlays"},
    {2, 33025, "&Overlay manager..."},

    {0, 0, "Utilities"},
    {1, 32943, "Throttle &CPU..."},
    {1, 32938, "&RAM chart"},
    {1, 32857, "&Unify mosaic scales"},
    {1, 32928, "&Event log"},

    {0, 0, "Settings"},
    {1, 32960, "&Project settings..."},
    {1, 33101, "&Georeferencing...."},
    {1, 306, "Multi-thread settings..."},
    {1, 0, nullptr},
    {1, 32999, "Local settings..."},
    {1, 32949, "File paths..."},
    {1, 32963, "Windows..."},
    {1, 32976, "Presets..."},
    {1, 33001, "Strings..."},
    {1, 0, nullptr},
    {1, 32922, "Explore all..."},
    {1, 33088, "Load patch file..."},

    {0, 0, "&Help"},
    {1, 33023, "&Walk-through guide"},
    {1, 32964, "&Help (on-line)\tCtrl+H"},
    {1, 33028, "Support &forum\tCtrl+F"},
    {1, 32965, "&Vorn website"},
    {1, 0, nullptr},
    {1, 309, "Check for updates..."},
    {1, 57664, "&About Vorn..."},
};

constexpr int kToolBar[] = {32953, 57601, 32839, 32937, 0,     33020, 33127, 32980, 0,   57643, 293, 294,  0,
                            32861, 33074, 32898, 32910, 32859, 32863, 280,   0,     313, 33093, 0,   33072};

constexpr SAccelRow kAccel[] = {
    {"F6", 33020},
    {"Ctrl+W", 33020},
    {"Ctrl+B", 32904},
    {"Ctrl+D", 253},
    {"Ctrl+C", 57634},
    {"Ctrl+Ins", 57634},
    {"Ctrl+V", 57637},
    {"Shift+Ins", 57637},
    {"Ctrl+A", 57642},
    {"Ctrl+Z", 57643},
    {"Alt+Backspace", 57643},
    {"Ctrl+E", 32937},
    {"F7", 32937},
    {"Ctrl+Alt+E", 32908},
    {"Ctrl+N", 32953},
    {"F2", 32953},
    {"Ctrl+O", 57601},
    {"F3", 57601},
    {"Ctrl+S", 32801},
    {"F4", 32801},
    {"Ctrl+Alt+S", 57604},
    {"Ctrl+F", 33028},
    {"F8", 33028},
    {"Ctrl+H", 32964},
    {"F1", 32964},
    {"Ctrl+R", 32925},
    {"F5", 32925},
    {"Ctrl+Shift+W", 32794},
    {"`", 33071},
};

struct SStringRow {
  int id;
  const char* text;
};

// Prompt, line feed, tool tip; sorted by id.
constexpr SStringRow kStrings[] = {
    {253, "Clear the selection\nDe-select"},
    {280, "Choose the map layer shown in the view\nSelect active map layer"},
    {282, "Edit the attributes map\nAttributes map brush"},
    {284, "Edit an 8-bit map layer\nByte map brush tool"},
    {287, "Edit an RGB image map layer\nRGB image brush"},
    {293,
     "Backup a copy of the active map, or the selected area thereof\n"
     "Backup a copy of the active map, or the selected area thereof"},
    {294, "Restore the active map to its last backup\nRestore to last backup"},
    {301, "Edit an RGBA image map layer\nRGBA image brush"},
    {313, "Export the project to Karrow\nExport to Karrow"},
    {32801, "Save all maps in the project\nSave project"},
    {32839, "Save all maps in the project\nSave project"},
    {32840, "Redesign the design map\nDesign map brush"},
    {32847, "Put the water where you want it\nWater map flood tool"},
    {32859, "Click-and-drag to magnify an area, or single-click to zoom by 2x\nZoom mouse mode"},
    {32861, "Double click on map for pixel information, click-and-drag to pan\nDefault mouse mode"},
    {32863, "Zoom all the way out\nZoom out"},
    {32898, "Click-and-drag to measure point-to-point distances\nRuler mouse mode"},
    {32904, "Run a batch of project files\nRun batch"},
    {32910, "Click-and-drag to select an area\nSelection mouse mode"},
    {32925, "Redraw the view\nRefresh"},
    {32929, "Delete a lake/sea water body\nDelete water body tool"},
    {32937, "Export the active map layer to a file\nExport map layer"},
    {32953, "Create a new project\nCreate a new project"},
    {32980, "Write a new script and run it\nWrite/run a script"},
    {33020, "Generate the project's maps step by step\nCalculation wizard"},
    {33072, "View the map in the Vistrel 3D renderer\nView map in 3D"},
    {33074, "Edit the active map layer using brush tools\nEdit mouse mode"},
    {33080, "Edit the texture map\nTexture map brush"},
    {33091, "Edit an indexed map layer\nIndexed map brush"},
    {33093, "Open the Rillford mapping wizard\nRillford mapping wizard"},
    {33127, "Open the Brisalt window\nBrisalt window"},
    {57601, "Open an existing project\nOpen"},
    {57603, "Save all maps in the project\nSave project"},
    {57604, "Save the project under a new name\nSave project as"},
    {57634, "Copy the selection to the clipboard\nCopy"},
    {57637, "Paste the clipboard's map\nPaste"},
    {57642, "Select the whole map\nSelect all"},
    {57643, "Undo the last operation\nUndo"},
    {57664, "Show the program's version and copyright\nAbout"},
    {57665, "Quit the program; asks to save the project\nExit"},
    {59392, "Show or hide the tool bar\nToggle ToolBar"},
    {59393, "Show or hide the status bar\nToggle StatusBar"},
};

}  // namespace

std::span<const SMenuRow> GetMainMenuRows() { return kMenu; }
std::span<const int> GetToolBarIds() { return kToolBar; }
std::span<const SAccelRow> GetAcceleratorRows() { return kAccel; }

std::string GetCommandString(int id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const SStringRow& r, int v) { return r.id < v; });
  return it != std::end(kStrings) && it->id == id ? it->text : std::string();
}

std::string GetCommandPrompt(int id) {
  std::string s = GetCommandString(id);
  return s.substr(0, s.find('\n'));
}

std::string GetCommandTip(int id) {
  std::string s = GetCommandString(id);
  size_t lf = s.find('\n');
  return lf == std::string::npos ? std::string() : s.substr(lf + 1);
}

}  // namespace vorn
