/*
 * Holds the main menu and the tool bar as constant layouts of dotted command names and turns them
 * into rows of ids and captions by looking the names up in the command catalogue. Resolved does
 * that work when the catalogue's version has changed and keeps the result in one function-local
 * static, which the getters for menu rows, tool bar ids and accelerators hand out as spans. Spans
 * taken before a rebuild must not be used after it. The functions for single captions, prompts and
 * tips bypass this cache and ask the catalogue directly.
 */
#include "app/commands/FrameResources.h"

#include <deque>
#include <vector>

#include "app/commands/CommandCatalogue.h"

namespace vorn {

namespace {

// Pop-ups, their items and sub-menus; the positions named in
// FrameResources.h count separators as the menus do.
constexpr SMenuLayoutRow kMenu[] = {
    Sub(0, "&File"),
    Cmd(1, "file.new_project"),
    Cmd(1, "file.run_batch"),
    Cmd(1, "file.open"),
    Sub(1, "&Load"),
    Cmd(2, "file.reload_project"),
    Cmd(2, "file.reload_active_layer"),
    Cmd(2, "file.reload_layers"),
    Sep(1),
    Sub(1, "&Save"),  // 5
    Cmd(2, "file.save_project"),
    Cmd(2, "file.save_project_as"),
    Cmd(2, "file.save_project_settings"),
    Sep(2),
    Cmd(2, "file.save_active_layer"),
    Cmd(2, "file.save_layers"),
    Sub(1, "&Close"),
    Cmd(2, "file.close_project"),
    Cmd(2, "file.close_active_layer"),
    Cmd(2, "file.close_layers"),
    Sep(1),
    Sub(1, "&Import"),  // 8
    Cmd(2, "file.import_hf"),
    Cmd(2, "file.import_dm"),
    Cmd(2, "file.import_texture"),
    Cmd(2, "file.import_custom"),
    Sub(1, "&Export"),  // 9
    Cmd(2, "file.export_active_layer"),
    Cmd(2, "file.export_layer"),
    Cmd(2, "file.export_selection"),
    Sep(1),
    Cmd(1, "file.format_preferences"),
    Sep(1),
    Cmd(1, "file.mru"),
    Slot(1, "file.mru", 1, "Recent File 2"),
    Slot(1, "file.mru", 2, "Recent File 3"),
    Slot(1, "file.mru", 3, "Recent File 4"),
    Sep(1),
    Cmd(1, "app.exit"),
    Sub(0, "Edit"),
    Cmd(1, "edit.copy"),
    Cmd(1, "edit.paste"),
    Cmd(1, "edit.paste_new_layer"),
    Sep(1),
    Cmd(1, "edit.select_area"),
    Cmd(1, "edit.select_all"),
    Cmd(1, "edit.deselect"),
    Sep(1),
    Cmd(1, "edit.undo"),
    Cmd(1, "edit.enable_undo"),
    Cmd(1, "edit.clear_undo"),
    Sep(1),
    Cmd(1, "edit.backup"),
    Cmd(1, "edit.restore"),
    Sep(1),
    Sub(1, "Screen &capture"),
    Cmd(2, "view.copy_screen"),
    Cmd(2, "view.export_screen"),
    Sub(0, "&View"),
    Cmd(1, "view.refresh"),
    Cmd(1, "view.show_map_layer"),
    Sub(1, "Display &effects"),
    Cmd(2, "view.dm_schemes"),
    Cmd(2, "view.pixel_edges"),
    Cmd(2, "view.hf_contours"),
    Cmd(2, "view.hf_gradient"),
    Cmd(2, "view.show_hf_in_wm"),
    Cmd(2, "view.show_water_table"),
    Cmd(2, "view.show_ws_in_wm"),
    Cmd(2, "view.alpha_opacity"),
    Cmd(2, "view.map_title"),
    Cmd(2, "view.scale_bar"),
    Cmd(2, "view.mosaic_tiles"),
    Cmd(1, "view.set_view_area"),
    Cmd(1, "view.image_drape"),
    Cmd(1, "view.indexed_palette"),
    Sep(1),
    Cmd(1, "view.toolbar"),
    Cmd(1, "view.status_bar"),
    Sub(0, "&Operations"),
    Cmd(1, "calc.wizard"),
    Sep(1),
    Sub(1, "&Design map"),
    Cmd(2, "calc.dm.generate"),
    Cmd(2, "calc.dm.from_hf"),
    Cmd(2, "calc.dm.resize"),
    Cmd(2, "calc.dm.modify_params"),
    Sub(1, "&Heightfield"),
    Cmd(2, "calc.hf.generate"),
    Sep(2),
    Sub(2, "Pomerane"),
    Cmd(3, "calc.hf.pomerane16"),
    Cmd(3, "calc.hf.pomerane32"),
    Cmd(3, "calc.hf.pomerane64"),
    Cmd(3, "calc.hf.pomerane128"),
    Sep(2),
    Cmd(2, "calc.hf_3d_edit"),
    Cmd(2, "calc.hf.resize"),
    Cmd(2, "calc.hf.horiz_scale"),
    Cmd(2, "calc.hf.vert_range"),
    Cmd(2, "calc.hf.clip"),
    Cmd(2, "calc.hf.smooth_curvature"),
    Cmd(2, "calc.hf.smooth_gradient"),
    Cmd(2, "calc.hf.inflate"),
    Sub(1, "&Water map"),
    Cmd(2, "calc.wm.flood_wizard"),
    Cmd(2, "calc.wm.flood_sea"),
    Cmd(2, "calc.wm.flood_lakes"),
    Cmd(2, "calc.wm.flood_water_table"),
    Cmd(2, "calc.wm.clear_water_table"),
    Cmd(2, "calc.wm.clear_salinity"),
    Sub(1, "&Attributes map"),
    Cmd(2, "calc.am.generate"),
    Cmd(2, "calc.am_3d_edit"),
    Cmd(2, "calc.am.export_type_list"),
    Sub(1, "Terrain &normals"),
    Cmd(2, "calc.tn.generate"),
    Sub(1, "&Light map"),
    Cmd(2, "calc.lm.generate"),
    Sub(1, "&Texture map"),
    Cmd(2, "calc.tx.generate"),
    Cmd(2, "calc.tx_3d_edit"),
    Sub(1, "Al&pha maps"),
    Cmd(2, "calc.alpha.generate"),
    Cmd(2, "calc.alpha.express"),
    Sub(1, "&Mask maps"),
    Cmd(2, "calc.masks.generate"),
    Sep(1),
    Cmd(1, "operations.brisalt"),
    Sub(0, "Layers"),
    Cmd(1, "file.new_map_layer"),
    Cmd(1, "file.import_custom", "&Import layer..."),
    Cmd(1, "file.export_active_layer", "E&xport layer..."),
    Cmd(1, "file.reload_active_layer", "&Reload layer"),
    Cmd(1, "file.close_active_layer", "&Close layer"),
    Sep(1),
    Cmd(1, "tools.edit_active"),
    Sep(1),
    Cmd(1, "layers.resize"),
    Cmd(1, "layers.crop"),
    Sub(1, "R&otate"),  // 10
    Cmd(2, "layers.rotate_cw"),
    Cmd(2, "layers.rotate_ccw"),
    Sub(1, "&Mirror"),  // 11
    Cmd(2, "layers.mirror_x"),
    Cmd(2, "layers.mirror_y"),
    Cmd(2, "layers.mirror_xy"),
    Sep(1),
    Sub(1, "Mos&aic"),
    Cmd(2, "layers.mosaic.combine"),
    Cmd(2, "layers.mosaic.split"),
    Cmd(2, "layers.mosaic.seam_fix"),
    Cmd(2, "layers.mosaic.tile_size"),
    Sub(0, "Tools"),
    Cmd(1, "tools.mouse_info"),
    Cmd(1, "tools.mouse_ruler"),
    Cmd(1, "tools.select_area"),
    Cmd(1, "tools.zoom"),
    Cmd(1, "tools.edit_active", "&Edit active map layer"),
    Sep(1),
    Cmd(1, "tools.paint_dm"),
    Cmd(1, "tools.paint_am"),
    Cmd(1, "tools.flood_wm"),
    Cmd(1, "tools.delete_wb"),
    Cmd(1, "tools.paint_tx"),
    Cmd(1, "tools.paint_byte"),
    Cmd(1, "tools.paint_rgb"),
    Cmd(1, "tools.paint_rgba"),
    Cmd(1, "tools.paint_index"),
    Sep(1),
    Cmd(1, "calc.hf_3d_edit", "Heightfield editor (3D)"),
    Cmd(1, "calc.am_3d_edit", "Attributes map brush (3D)"),
    Cmd(1, "calc.tx_3d_edit", "Texture map brush (3D)"),
    Sub(0, "Extensions"),
    Cmd(1, "extensions.manager"),
    Sub(0, "Scripts"),
    Cmd(1, "scripts.manager"),
    Sep(1),
    Cmd(1, "scripts.new"),
    Cmd(1, "scripts.edit"),
    Cmd(1, "scripts.preferred_editor"),
    Sub(0, "Resources"),
    Sub(1, "&Climates"),  // 0
    Cmd(2, "resources.climate_manager"),
    Cmd(2, "resources.new_climate"),
    Sub(1, "&Materials"),  // 1
    Cmd(2, "resources.material_manager"),
    Cmd(2, "resources.new_material"),
    Sub(1, "Mas&ks"),
    Cmd(2, "resources.new_mask"),
    Cmd(2, "resources.edit_mask"),
    Sub(1, "&Overlays"),
    Cmd(2, "resources.overlay_manager"),
    Sub(0, "Utilities"),
    Cmd(1, "utilities.throttle_cpu"),
    Cmd(1, "utilities.ram_chart"),
    Cmd(1, "utilities.unify_mosaic_scales"),
    Cmd(1, "utilities.event_log"),
    Sub(0, "Settings"),
    Cmd(1, "settings.project"),
    Cmd(1, "settings.georeferencing"),
    Cmd(1, "settings.multithread"),
    Sep(1),
    Cmd(1, "settings.local"),
    Cmd(1, "settings.file_paths"),
    Cmd(1, "settings.windows"),
    Cmd(1, "settings.presets"),
    Cmd(1, "settings.strings"),
    Sep(1),
    Cmd(1, "settings.explore_all"),
    Cmd(1, "settings.load_patch"),
    Sub(0, "&Help"),
    Cmd(1, "help.walkthrough"),
    Cmd(1, "help.user_guide"),
    Cmd(1, "help.forums"),
    Cmd(1, "help.web_site"),
    Sep(1),
    Cmd(1, "help.check_for_updates"),
    Cmd(1, "app.about"),
};

// A name without a record is dropped in Resolved while the separators around it stay. Save has its
// own command here, file.save_project_tb, not the file.save_project of the File menu.
constexpr const char* kToolBar[] = {"file.new_project",
                                    "file.open",
                                    "file.save_project_tb",
                                    "file.export_active_layer",
                                    nullptr,
                                    "calc.wizard",
                                    "operations.brisalt",
                                    "scripts.new",
                                    nullptr,
                                    "edit.undo",
                                    "edit.backup",
                                    "edit.restore",
                                    nullptr,
                                    "tools.mouse_info",
                                    "tools.edit_active",
                                    "tools.mouse_ruler",
                                    "tools.select_area",
                                    "tools.zoom",
                                    "view.base_zoom",
                                    "view.show_map_layer",
                                    nullptr,
                                    "file.export_karrow",
                                    "view.mapping_wizard",
                                    nullptr,
                                    "view.3d_view"};

// The tables resolved from the records, rebuilt when the records change.
struct SResolved {
  // Stands for tables not built yet, so the first call to Resolved fills them; this relies on the
  // catalogue not reporting -1 as its version.
  int version = -1;
  // A deque, because adding at its end leaves the existing strings where they are. A vector would
  // move them as it grows, and the c_str() pointers of short strings, which are stored inside the
  // string object, would then dangle.
  std::deque<std::string> texts;  // the captions and keys the rows point to
  std::vector<SMenuRow> menu;
  std::vector<int> toolBar;
  std::vector<SAccelRow> keys;
};

// The pointer lives as long as r.texts. Composed captions must go through here, since the string
// built in Resolved is gone at the end of its loop pass.
const char* Keep(SResolved& r, std::string text) { return r.texts.emplace_back(std::move(text)).c_str(); }

// The records added at run time that follow this command.
template <class Fn>
void ForEachFollower(const std::string& name, bool toolBar, Fn fn) {
  // Scans all added records, so several that name the same command follow it in the order the
  // catalogue lists them. The test for an empty name keeps records that leave their "after" field
  // empty from matching. Callers pass names from the two layouts only, so a record that names
  // another added record gets no place through it, and a command listed in two menus, such as
  // file.import_custom, gets its followers in both.
  for (const auto& [owner, row] : AddedCommandRecords())
    if (!name.empty() && (toolBar ? row.toolBarAfter : row.menuAfter) == name) fn(row);
}

// Compares the cached version with the catalogue's and rebuilds everything on a difference; there
// is no partial update. The reference is to the same static object each time, so its contents
// change under anyone who kept it across a version change.
const SResolved& Resolved() {
  static SResolved s;
  if (s.version == CommandCatalogueVersion()) return s;
  // Rows and the texts they point to are thrown away together, so no row is left pointing to a
  // freed caption.
  s = SResolved();
  s.version = CommandCatalogueVersion();
  for (const SMenuLayoutRow& row : kMenu) {
    // Sub-menu and separator rows both get id 0 and differ only in whether the caption is null.
    // The caption is a string literal from kMenu, so it needs no copy in texts.
    if (!row.command) {
      s.menu.push_back({row.depth, 0, row.caption});
      continue;
    }
    const SCommandRow* record = FindCommandRecord(row.command);
    // A command without a record leaves no row, since id 0 with a caption would read as a
    // sub-menu. Rows left out or added shift what follows: kFileSavePos = 5 counts new_project,
    // run_batch, open, Load and one separator before Save, so a record added after file.open puts
    // Save at 6.
    if (!record) continue;
    // An empty argument stands for no override, and the record's own caption is then used.
    const std::string caption = record->texts.MenuCaption(row.caption ? row.caption : "");
    // The slot selects one id of a range: with a first id of 57616, slot 2 gives 57618. Plain
    // commands have slot 0 and get the first id itself.
    s.menu.push_back({row.depth, record->first + row.slot, Keep(s, caption)});
    // Followers take the depth of the item they follow, which keeps them in the same pop-up
    // directly behind it.
    ForEachFollower(row.command, false, [&](const SCommandRow& added) {
      s.menu.push_back({row.depth, added.first, Keep(s, added.texts.MenuCaption())});
    });
  }
  for (const char* name : kToolBar) {
    const SCommandRow* record = name ? FindCommandRecord(name) : nullptr;
    // Only a null name may become 0. An unknown name is skipped, because a 0 in its place would
    // show as a separator.
    if (name && !record) continue;
    s.toolBar.push_back(record ? record->first : 0);
    if (name) ForEachFollower(name, true, [&](const SCommandRow& added) { s.toolBar.push_back(added.first); });
  }
  // Keys come from the whole catalogue, so a command has its shortcut even when neither layout
  // lists it. A record with the keys Ctrl+H and F1 gives two rows with the same id; for a range,
  // the keys go to its first id.
  for (const SCommandRow* record : CommandCatalogue().Rows())
    for (const std::string& key : record->texts.keys) s.keys.push_back({Keep(s, key), record->first});
  return s;
}

}  // namespace

// Points to constant data, so unlike the resolved rows this span stays valid for the whole run.
std::span<const SMenuLayoutRow> GetMainMenuLayout() { return kMenu; }
// Take the span anew for each use: after a version change, a call to any of the getters built on
// Resolved frees the rows and captions behind it.
std::span<const SMenuRow> GetMainMenuRows() { return Resolved().menu; }
std::span<const char* const> GetToolBarLayout() { return kToolBar; }
std::span<const int> GetToolBarIds() { return Resolved().toolBar; }
std::span<const SAccelRow> GetAcceleratorRows() { return Resolved().keys; }

// The line break is there even when one part is empty, so a reader can split at it: a prompt
// without a tip ends in "\n". Only when both parts are empty is the result empty too.
std::string GetCommandString(int id) {
  const SCommandRow* record = FindCommandRecord(id);
  if (!record || (record->texts.prompt.empty() && record->texts.tip.empty())) return {};
  return record->texts.prompt + "\n" + record->texts.tip;
}

// An unknown id and a record without a prompt both give an empty string, so the result does not
// tell them apart.
std::string GetCommandPrompt(int id) {
  const SCommandRow* record = FindCommandRecord(id);
  return record ? record->texts.prompt : std::string();
}

std::string GetCommandTip(int id) {
  const SCommandRow* record = FindCommandRecord(id);
  return record ? record->texts.tip : std::string();
}

// Composes the text with the same MenuCaption call as the menu rows, so a caption replaced later
// keeps its key text in the same form.
std::string GetMenuCaption(const std::string& command, const std::string& other) {
  const SCommandRow* record = FindCommandRecord(command);
  return record ? record->texts.MenuCaption(other) : std::string();
}

std::vector<SCommandRow> FrameCommandRecords() {
  auto record = [](int id, const char* name, SCmdTexts texts) {
    SCommandRow row;
    // Each of these commands has a single id, so the range starts and ends on it.
    row.first = row.last = id;
    row.name = name;
    row.texts = std::move(texts);
    return row;
  };
  return {
      record(ID_VIEW_TOOLBAR, "view.toolbar", {"&Toolbar", "Show or hide the tool bar", "Toggle ToolBar"}),
      record(ID_VIEW_STATUS_BAR, "view.status_bar", {"&Status Bar", "Show or hide the status bar", "Toggle StatusBar"}),
      record(ID_APP_EXIT, "app.exit", {"E&xit", "Quit the program; asks to save the project", "Exit"}),
  };
}

}  // namespace vorn
