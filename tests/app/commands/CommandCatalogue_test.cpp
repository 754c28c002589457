// The commands' records: the texts the menus, the tool bar and the keys
// show, every one named by its dotted name, and a record added at run time.
#include "app/commands/CommandCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/commands/FrameResources.h"

namespace vorn {
namespace {

// Every command's caption (with the key text it shows), prompt and tip as
// the main window shows them. A command without a caption has no item of
// its own (a button, a key or a framework command).
struct SShownTexts {
  int id;
  // Holds the menu text as shown: & marks the access key and the text after the tab is the
  // shortcut.
  const char* caption;
  const char* prompt;
  const char* tip;
};
// Has to list every command the main menu holds, because the first test also looks up each menu id
// here; a new menu item without a row fails it. Commands without a menu item may be listed too, to
// check their prompt and tip. The order of the rows does not matter to the test.
constexpr SShownTexts kShown[] = {
    {253, "De-select\tCtrl+D", "Clear the selection", "De-select"},
    {254, "Draw map title", "", ""},
    {255, "Smooth (gradient)...", "", ""},
    {256, "Set view &area...", "", ""},
    {257, "&Select area...", "", ""},
    {259, "Alpha e&xpress...", "", ""},
    {261, "&Resize design map...", "", ""},
    {262, "Show pixel edges", "", ""},
    {263, "Fractal &inflation", "", ""},
    {265, "&Edit heightfield in 3D", "", ""},
    {268, "Reload &map layer...", "", ""},
    {269, "Reload &active map layer", "", ""},
    {271, "Save &map layer...", "", ""},
    {272, "Save &active map layer", "", ""},
    {274, "Close &active map layer", "", ""},
    {275, "Close &map layer...", "", ""},
    {276, "Export &map layer...", "", ""},
    {277, "&New map layer...", "", ""},
    {280, "Show &map layer...", "Choose the map layer shown in the view", "Select active map layer"},
    {282, "Attributes map brush", "Edit the attributes map", "Attributes map brush"},
    {284, "8-bit brush", "Edit an 8-bit map layer", "Byte map brush tool"},
    {287, "RGB brush", "Edit an RGB image map layer", "RGB image brush"},
    {289, "&Indexed palette...", "", ""},
    {291, "&New map layer...", "", ""},
    {292, "RGBA alpha means opacity", "", ""},
    {293, "&Backup active map", "Backup a copy of the active map, or the selected area thereof",
     "Backup a copy of the active map, or the selected area thereof"},
    {294, "&Restore to last backup", "Restore the active map to its last backup", "Restore to last backup"},
    {295, "Material manager...", "", ""},
    {301, "RGBA brush", "Edit an RGBA image map layer", "RGBA image brush"},
    {304, "Change mosaic tile size...", "", ""},
    {306, "Multi-thread settings...", "", ""},
    {307, "&Edit attributes map in 3D", "", ""},
    {309, "Check for updates...", "", ""},
    {313, "", "Export the project to Karrow", "Export to Karrow"},
    {314, "Smooth (curvature)...", "", ""},
    {316, "Pomerane 16", "", ""},
    {317, "Pomerane 32", "", ""},
    {318, "Pomerane 64", "", ""},
    {319, "Pomerane 128", "", ""},
    {323, "&Edit texture map in 3D", "", ""},
    {331, "&Resize heightfield...", "", ""},
    {32775, "&Generate map", "", ""},
    {32776, "&Generate map", "", ""},
    {32777, "&Generate map...", "", ""},
    {32789, "&Generate map...", "", ""},
    {32792, "Auto-flood &sea", "", ""},
    {32793, "Auto-flood &lakes", "", ""},
    {32794, "Show heightfield in water map\tCtrl+Shift+W", "", ""},
    {32799, "&Generate map...", "", ""},
    {32801, "&Save project\tCtrl+S", "Save all maps in the project", "Save project"},
    {32809, "&Close project", "", ""},
    {32818, "Draw scale bar", "", ""},
    {32820, "Save project settings", "", ""},
    {32821, "&Generate map...", "", ""},
    {32825, "&Reload project", "", ""},
    {32832, "To &file...", "", ""},
    {32839, "", "Save all maps in the project", "Save project"},
    {32840, "Design map brush", "Redesign the design map", "Design map brush"},
    {32841, "Save project as...\tCtrl+Alt+S", "", ""},
    {32847, "Water flood tool", "Put the water where you want it", "Water map flood tool"},
    {32854, "Design map schemes...", "", ""},
    {32855, "Format &preferences...", "", ""},
    {32857, "&Unify mosaic scales", "", ""},
    {32859, "&Zoom", "Click-and-drag to magnify an area, or single-click to zoom by 2x", "Zoom mouse mode"},
    {32861, "&Default (info)", "Double click on map for pixel information, click-and-drag to pan",
     "Default mouse mode"},
    {32863, "", "Zoom all the way out", "Zoom out"},
    {32878, "Flood water-&table...", "", ""},
    {32881, "Show water table salinity", "", ""},
    {32882, "Show water table in water map", "", ""},
    {32883, "Change &horizonal scale...", "", ""},
    {32885, "Change &vertical range...", "", ""},
    {32898, "&Ruler", "Click-and-drag to measure point-to-point distances", "Ruler mouse mode"},
    {32904, "Run &batch...\tCtrl+B", "Run a batch of project files", "Run batch"},
    {32908, "Export &selected area...\tCtrl+Alt+E", "", ""},
    {32910, "&Select area", "Click-and-drag to select an area", "Selection mouse mode"},
    {32919, "E&xport type info list...", "", ""},
    {32922, "Explore all...", "", ""},
    {32923, "Show heightfield contour lines", "", ""},
    {32924, "Show gradient colouring", "", ""},
    {32925, "&Refresh\tCtrl+R", "Redraw the view", "Refresh"},
    {32928, "&Event log", "", ""},
    {32929, "Water delete tool", "Delete a lake/sea water body", "Delete water body tool"},
    {32930, "Clear water table", "", ""},
    {32931, "Clear water salinity", "", ""},
    {32937, "&Export active map layer...\tCtrl+E", "Export the active map layer to a file", "Export map layer"},
    {32938, "&RAM chart", "", ""},
    {32943, "Throttle &CPU...", "", ""},
    {32949, "File paths...", "", ""},
    {32953, "&New project...\tCtrl+N", "Create a new project", "Create a new project"},
    {32957, "&Design map...", "", ""},
    {32959, "Generate from &HF...", "", ""},
    {32960, "&Project settings...", "", ""},
    {32962, "Draw mosaic tiles", "", ""},
    {32963, "Windows...", "", ""},
    {32964, "&Help (on-line)\tCtrl+H", "", ""},
    {32965, "&Vorn website", "", ""},
    {32966, "&Generate maps...", "", ""},
    {32967, "Split into mosaic...", "", ""},
    {32968, "Combine mosaic", "", ""},
    {32970, "&Clip heightfield...", "", ""},
    {32971, "Image &drape...", "", ""},
    {32973, "Modify &parameters...", "", ""},
    {32976, "Presets...", "", ""},
    {32977, "Duplicate tile borders", "", ""},
    {32980, "New script...", "Write a new script and run it", "Write/run a script"},
    {32981, "Edit script...", "", ""},
    {32983, "Script manager...", "", ""},
    {32997, "Climate manager...", "", ""},
    {32999, "Local settings...", "", ""},
    {33001, "Strings...", "", ""},
    {33007, "Flood wizard...", "", ""},
    {33012, "&Heightfield...", "", ""},
    {33020, "Calculation wizard...\tCtrl+W", "Generate the project's maps step by step", "Calculation wizard"},
    {33023, "&Walk-through guide", "", ""},
    {33025, "&Overlay manager...", "", ""},
    {33028, "Support &forum\tCtrl+F", "", ""},
    {33030, "Extension manager...", "", ""},
    {33071, "", "", ""},
    {33072, "", "View the map in the Vistrel 3D renderer", "View map in 3D"},
    {33074, "&Edit layer...", "Edit the active map layer using brush tools", "Edit mouse mode"},
    {33080, "Texture map brush", "Edit the texture map", "Texture map brush"},
    {33087, "Set preferred editor...", "", ""},
    {33088, "Load patch file...", "", ""},
    {33091, "Indexed map brush", "Edit an indexed map layer", "Indexed map brush"},
    {33093, "", "Open the Rillford mapping wizard", "Rillford mapping wizard"},
    {33097, "To &clipboard", "", ""},
    {33101, "&Georeferencing....", "", ""},
    {33103, "Re&size...", "", ""},
    {33106, "Enable 'undo'", "", ""},
    {33107, "Clear undo history", "", ""},
    {33108, "&Texture map...", "", ""},
    {33119, "Rotate C&CW", "", ""},
    {33120, "Rotate &CW", "", ""},
    {33121, "Mirror &X-axis", "", ""},
    {33122, "Mirror &Y-axis", "", ""},
    {33123, "Mirror &both axes", "", ""},
    {33125, "Paste as &new layer...", "", ""},
    {33127, "&Brisalt", "Open the Brisalt window", "Brisalt window"},
    {33134, "Show map layer", "", ""},
    {33160, "Cro&p", "", ""},
    {33163, "New mask...", "", ""},
    {33164, "Edit mask...", "", ""},
    {33168, "Generate masks...", "", ""},
    {33169, "New material...", "", ""},
    {33170, "New climate...", "", ""},
    {57601, "&Open...\tCtrl+O", "Open an existing project", "Open"},
    {57603, "", "Save all maps in the project", "Save project"},
    {57604, "", "Save the project under a new name", "Save project as"},
    {57616, "Recent File", "", ""},
    {57617, "Recent File 2", "", ""},
    {57618, "Recent File 3", "", ""},
    {57619, "Recent File 4", "", ""},
    {57634, "&Copy\tCtrl+C", "Copy the selection to the clipboard", "Copy"},
    {57637, "&Paste\tCtrl+V", "Paste the clipboard's map", "Paste"},
    {57642, "Select &all\tCtrl+A", "Select the whole map", "Select all"},
    {57643, "&Undo\tCtrl+Z", "Undo the last operation", "Undo"},
    {57664, "&About Vorn...", "Show the program's version and copyright", "About"},
    {57665, "E&xit", "Quit the program; asks to save the project", "Exit"},
    {59392, "&Toolbar", "Show or hide the tool bar", "Toggle ToolBar"},
    {59393, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar"},
};

// The items that show another caption than the command's own.
struct SOtherCaption {
  int id;
  const char* caption;
};
// These are looked for anywhere among the captions of their id, whereas the table above gives the
// first one. For 291 the menu shows "&New map layer..." first and "&Import layer..." at another
// place.
constexpr SOtherCaption kOtherCaptions[] = {
    {291, "&Import layer..."},
    {32937, "E&xport layer...\tCtrl+E"},
    {269, "&Reload layer"},
    {274, "&Close layer"},
    {33074, "&Edit active map layer"},
    {265, "Heightfield editor (3D)"},
    {307, "Attributes map brush (3D)"},
    {323, "Texture map brush (3D)"},
    {57617, "Recent File 2"},
    {57618, "Recent File 3"},
    {57619, "Recent File 4"},
};

// Returns the captions in menu order, one for each item with this id, so front() is the first
// place where the command appears. The rows are fetched anew at each call, which lets the run-time
// test see its record come, change and go.
std::vector<std::string> CaptionsOf(int id) {
  std::vector<std::string> captions;
  for (const SMenuRow& row : GetMainMenuRows())
    if (row.id == id) captions.emplace_back(row.caption);
  return captions;
}

// Compares whole strings, so the & and the key text after the tab have to match as well.
bool Shows(const std::vector<std::string>& captions, const std::string& caption) {
  return std::find(captions.begin(), captions.end(), caption) != captions.end();
}

TEST(CommandCatalogue, EveryCaptionPromptAndTipIsTheWindowsText) {
  for (const SShownTexts& c : kShown) {
    SCOPED_TRACE(c.id);
    const SCommandRow* record = FindCommandRecord(c.id);
    // Asserted, not expected, because the record is dereferenced below. It also gives the empty
    // prompts their meaning: an id without a record would yield an empty prompt too.
    ASSERT_NE(record, nullptr);
    const std::vector<std::string> captions = CaptionsOf(c.id);
    // This id has a caption but no main menu item, so the general branch below would fail on its
    // empty list.
    if (c.id == 33134) {
      // The tab menu's item, in no main menu.
      EXPECT_TRUE(captions.empty());
      EXPECT_EQ(GetMenuCaption(record->name), c.caption);
    } else if (*c.caption) {
      // Calling front() on an empty vector is undefined, so the test stops here if the item is
      // missing.
      ASSERT_FALSE(captions.empty());
      // Only the first item has to carry the command's own caption; later ones may differ and are
      // covered by kOtherCaptions. Moving an item with another caption ahead of it in the menu
      // would break this line.
      EXPECT_EQ(captions.front(), c.caption);
    } else {
      EXPECT_TRUE(captions.empty());
    }
    EXPECT_EQ(GetCommandPrompt(c.id), c.prompt);
    EXPECT_EQ(GetCommandTip(c.id), c.tip);
  }
  for (const SOtherCaption& c : kOtherCaptions) EXPECT_TRUE(Shows(CaptionsOf(c.id), c.caption)) << c.caption;
  // Every item of the menus is in the table.
  std::set<int> listed;
  // The reverse direction: the loop above goes from the table to the menu, this one finds menu ids
  // the table does not know. Rows with id 0 are passed over, as they have no command to look up.
  for (const SShownTexts& c : kShown) listed.insert(c.id);
  for (const SMenuRow& row : GetMainMenuRows())
    if (row.id) {
      EXPECT_TRUE(listed.count(row.id)) << row.caption;
    }
}

TEST(CommandCatalogue, TheMenusTheToolBarAndTheKeysNameRecords) {
  // The layout refers to commands by dotted name, which the compiler cannot check; a misspelt name
  // shows up here as a null record. Entries with a null command name nothing and are skipped.
  for (const SMenuLayoutRow& row : GetMainMenuLayout())
    if (row.command) {
      EXPECT_NE(FindCommandRecord(row.command), nullptr) << row.command;
    }
  for (const char* name : GetToolBarLayout())
    if (name) {
      EXPECT_NE(FindCommandRecord(name), nullptr) << name;
    }
  // One record per dotted name.
  std::set<std::string> names;
  for (const SCommandRow* row : CommandCatalogue().Rows())
    if (!row->name.empty()) {
      // The second member of the result is false when the name is already in the set. Names must
      // be unique because records are found and removed by them; nameless records are exempt and
      // may be many.
      EXPECT_TRUE(names.insert(row->name).second) << row->name;
    }
  // The key a caption shows is one of its own, except "Save project as...",
  // whose Ctrl+Alt+S runs the framework's Save As (57604).
  for (const SCommandRow* row : CommandCatalogue().Rows()) {
    const std::string& shown = row->texts.ShownKey();
    if (shown.empty()) continue;
    const auto& keys = row->texts.keys;
    if (row->first == 32841) {
      // The shown key must belong to 57604 alone: this record has no keys of its own, and the
      // equality below also rules out that 57604 has further ones.
      EXPECT_TRUE(keys.empty());
      const SCommandRow* saveAs = FindCommandRecord(57604);
      ASSERT_NE(saveAs, nullptr);
      EXPECT_EQ(saveAs->texts.keys, std::vector<std::string>{shown});
    } else {
      // Searches the whole list, because the shown key need not be the first; the wizard below
      // shows its second.
      EXPECT_NE(std::find(keys.begin(), keys.end(), shown), keys.end()) << row->name;
    }
  }
  // The wizard's caption shows its second key.
  const SCommandRow* wizard = FindCommandRecord("calc.wizard");
  ASSERT_NE(wizard, nullptr);
  // Compares order as well as content: F6 comes first, yet the caption shows Ctrl+W.
  EXPECT_EQ(wizard->texts.keys, (std::vector<std::string>{"F6", "Ctrl+W"}));
  EXPECT_EQ(wizard->texts.ShownKey(), "Ctrl+W");
}

TEST(CommandCatalogue, ARecordAddedAtRunTimeShowsInTheMenuTheToolBarAndTheKeys) {
  const int before = CommandCatalogueVersion();
  SCommandRow row;
  // A record covers the ids from first to last, both included; equal values make it a single
  // command. 40001 is not in kShown, so it stands for an id new to the catalogue.
  row.first = row.last = 40001;
  row.name = "test.added";
  // In order: caption, prompt, tip and keys. The caption has no tab, so the key it shows has to
  // come from the list.
  row.texts = {"&Added", "Adds a thing", "Added", {"Ctrl+Shift+Q", "F11"}};
  // Both places are given by the dotted name of the neighbour to follow, not by a position.
  row.menuAfter = "calc.wizard";
  row.toolBarAfter = "view.3d_view";
  AddCommandRecord(ECmdOwner::kFrame, row);
  EXPECT_GT(CommandCatalogueVersion(), before);

  // Fetched after the record was added, since a span only views rows that exist elsewhere and does
  // not grow with them.
  const std::span<const SMenuRow> menu = GetMainMenuRows();
  auto wizard = std::find_if(menu.begin(), menu.end(), [](const SMenuRow& r) { return r.id == 33020; });
  ASSERT_NE(wizard, menu.end());
  // The row behind the wizard's is read next, so it has to exist.
  ASSERT_NE(wizard + 1, menu.end());
  EXPECT_EQ(wizard[1].id, 40001);
  EXPECT_EQ(wizard[1].depth, wizard->depth);
  // Caption, tab and the first key: F11 works as an accelerator but is not shown.
  EXPECT_STREQ(wizard[1].caption, "&Added\tCtrl+Shift+Q");
  // The new button is last, which holds only while view.3d_view ends the tool bar; a button placed
  // behind that one by the layout would break this line.
  EXPECT_EQ(GetToolBarIds().back(), 40001);
  std::vector<std::string> keys;
  for (const SAccelRow& key : GetAcceleratorRows())
    if (key.id == 40001) keys.emplace_back(key.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+Shift+Q", "F11"}));
  EXPECT_EQ(GetCommandPrompt(40001), "Adds a thing");
  EXPECT_EQ(GetCommandTip(40001), "Added");
  EXPECT_EQ(GetCommandString(40001), "Adds a thing\nAdded");

  // A second row of the same name replaces it; removed, it is gone.
  row.texts.caption = "&Added again";
  AddCommandRecord(ECmdOwner::kFrame, row);
  // One caption in the result proves that the old record was replaced; a second record would have
  // added another item.
  EXPECT_EQ(CaptionsOf(40001), std::vector<std::string>{"&Added again\tCtrl+Shift+Q"});
  // The catalogue is shared by the tests of the process, so the record has to go again: left in
  // the menu, its id would be missing from kShown and the first test would fail if run after this
  // one. The second call returns false as there is nothing left to remove.
  EXPECT_TRUE(RemoveCommandRecord("test.added"));
  EXPECT_FALSE(RemoveCommandRecord("test.added"));
  EXPECT_TRUE(CaptionsOf(40001).empty());
  EXPECT_NE(GetToolBarIds().back(), 40001);
  // An unknown id gives an empty prompt, not an error.
  EXPECT_EQ(GetCommandPrompt(40001), "");
}

}  // namespace
}  // namespace vorn
