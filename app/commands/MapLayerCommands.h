#pragma once
// The map-layer commands of the File and Layers menus: new, save, close,
// reload, import and export of single layers, and the geometry commands of
// the active layer (resize, crop, seam fix, tile size, split and combine a
// mosaic). The rows belong to the frame; RegisterMapLayerCommands adds
// them. Handlers ask, check and hand the work to the project, a wizard, the
// operation-script engine or a plug-in function found by name; the active
// layer and the selection are the map view's (IViewHost), the dialogs the
// window services' (IDialogHost), each cancelled without a GUI.
//
// The project-save command (32801) and the heightfield and design-map
// resizes (331, 261) are reached through the router: their handlers belong
// to other families.
//
// Threads: GUI thread, like the router.
#include <string>
#include <vector>

#include "maps/TileSize.h"

namespace vorn {

class CCommandRouter;
class CMapWrap;

enum : int {
  ID_FILE_NEWMAPLAYER = 277,
  ID_SAVE_SAVEACTIVEMAP = 272,
  ID_SAVE_SAVEMAP = 271,
  ID_FILE_CLOSEACTIVEMAP = 274,
  ID_CLOSE_CLOSEMAP = 275,
  ID_FILE_LOADACTIVE = 269,
  ID_FILE_LOADMAP = 268,
  ID_FILE_IMPORTHF = 33012,
  ID_FILE_IMPORTDM = 32957,
  ID_FILE_IMPORTTEXTUREMAP = 33108,
  ID_FILE_IMPORTCUSTOM = 291,
  ID_FILE_EXPORTACTIVEMAP = 32937,
  ID_EXPORT_EXPORTMAP = 276,
  ID_FILE_EXPORTSELECTION = 32908,
  ID_CALC_TEXTURELIST = 32919,
  ID_CALC_ACTIVERESIZE = 33103,
  ID_CALC_ACTIVECROP = 33160,
  ID_CALC_MOSAIC_COMBINE = 32968,
  ID_CALC_MOSAIC_SPLIT = 32967,
  ID_CALC_MOSAIC_SEAMFIX = 32977,
  ID_CALC_MOSAIC_SETTILESIZE = 304,
};


// Adds the rows of every command above (owner: frame).
void RegisterMapLayerCommands(CCommandRouter& router);

// ---- One layer ----
// Saves a layer in place, or through "Save map layer as..." when the project
// has no path and the layer is flat; true when saved.
bool OnFileSaveMap(const std::string& name);
// Frees a layer after its questions (ask: "Really?" for one never saved);
// true when freed.
bool OnFileClose(const std::string& name, bool ask);
// Reloads a layer from its file (ask: "Revert to saved version?" for a
// generated one); true when reloaded.
bool OnFileLoadMap(const std::string& name, bool ask);

// ---- The layer pickers (271, 275, 268, 276) ----
struct SLayerPickRow {
  std::string name;  // short name
  std::string text;  // long name (else short), "*" appended when marked
  bool selected = false;
};
struct SLayerPick {
  std::string title;
  bool multiple = true;
  std::vector<SLayerPickRow> rows;
};
// The rows a picker lists for the map list and the active layer (empty
// when none), in list order; an unknown command lists nothing.
SLayerPick BuildLayerPick(int command, const std::string& active);
// Shows the picker unless it has no row; the chosen layers' short names in
// list order (the first only for a single choice). Its size comes from and
// goes back to the window settings "MapSel.cx" and "MapSel.cy", whatever
// the answer. False when nothing was chosen.
bool RunLayerPick(const SLayerPick& pick, std::vector<std::string>& chosen);

// ---- Texture import ----
// The open-file filter over the texture map's formats.
std::string TextureImportFilter();
// Loads a texture file (".mmf": a mosaic) into a layer of its own and
// moves its pixels into tx only when it loaded: a failed load leaves tx as
// it was. On success tx is ready and not modified; a mosaic keeps its
// master as file name.
bool LoadTextureFile(CMapWrap& tx, const std::string& path);

// ---- Mosaic tile size ----
// Reads the prompt's text as a decimal tile size; false (with the warning)
// outside 2 to 8192 or for no number.
bool ParseTileSize(const std::string& text, int& tileSize);
// Asks the tile size ("Enter tile size") starting from initial.
bool AskTileSize(int initial, int& tileSize);
// Re-tiles the active mosaic through a copy in the session's temporary
// folder and saves it under its own master; true when saved.
bool ChangeMosaicTileSize(const std::string& name, int tileSize);

// The master path of a new mosaic layer below the project's folder:
// "<folder>/<layer>/<project>_<layer>" (the mosaic adds ".mmf"); empty
// without a project path.
std::string NewMosaicMasterPath(const std::string& layer);

}  // namespace vorn
