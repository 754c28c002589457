/*
 * Builds the command rows of the map view and registers them with the router. Each registered row
 * pairs a handler with an update rule, and both lock the weak view pointer first, so the rows do
 * not keep the view alive. Most handlers flip a flag or mode on the view, then post a redraw
 * through its mailbox or ask for a plain repaint. Palette choice and the search for the next map
 * are free functions that the handlers call. The map window's own rows are returned unregistered
 * and without handlers.
 */
#include "view/ViewCommands.h"

#include "app/commands/CommandRouter.h"
#include "core/hostui/HostUi.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {

namespace {

// A failed lookup, a null result and a map that is not initialised all give false, so callers need
// no separate null test.
bool MapIsInit(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->IsInit();
}

// Looks the shown map up by name on each call. No shown map, a failed lookup or an uninitialised
// map counts as not taking a palette.
bool ShownMapTakesPalette(CVornView& view) {
  CMapWrap* map = nullptr;
  const std::string name = view.GetActiveMapName();
  if (name.empty() || !GetMap(name, &map) || !map || !map->IsInit()) return false;
  return map->GetMapType() == MAPTYPE_BYTE || map->GetMapType() == MAPTYPE_HF;
}

}  // namespace

bool IndexedPaletteEnabled(CVornView& view) { return !view.IsRendering() && ShownMapTakesPalette(view); }

// Works in two halves: up to the size test on the built palette nothing is changed, so each false
// return leaves view and settings as they were. After it the view's palette, the stored setting
// and the redraw follow in that order.
bool ChooseIndexedPalette(CVornView& view, const PaletteChooser& choose) {
  CMapGroup* group = GetMapGroup();
  if (!group || !choose) return false;
  const std::vector<std::string>& names = GetNamedPaletteNames();
  if (names.empty()) {
    ReportError("CVornView::OnViewIndexedpalette error:\r\n - palette list is empty");
    return false;
  }
  const std::string mapName = view.GetActiveMapName();
  // The setting is kept per map: for a shown map named "HF" the key is
  // "MapViewOptions.HF.IndexedPalette".
  const std::string key = StrFormat("MapViewOptions.%s.IndexedPalette", mapName.c_str());
  std::string current;
  int preselected = -1;
  // A stored name that is not in the list leaves preselected at -1, so the chooser opens without a
  // selection. If a name occurs twice, the later index wins.
  if (!mapName.empty() && group->GetSetting(key.c_str(), current))
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == current) preselected = int(i);
  int picked = -1;
  // picked starts at -1, so a chooser that returns true without setting it counts as no choice.
  // The range test must stay ahead of names[picked].
  if (!choose(names, preselected, picked) || picked < 0 || picked >= int(names.size())) return false;
  ViewPalette palette = BuildNamedPalette(names[picked]);
  // A palette of the wrong size is dropped here, before SetPalette and before its name could be
  // stored for the map.
  if (palette.size() != size_t(kPaletteBytes)) return false;
  view.SetPalette(palette);
  // With no map shown the view still takes the palette, but there is no map name to store it
  // under.
  if (!mapName.empty()) group->SetSetting(key.c_str(), names[picked]);
  if (ShownMapTakesPalette(view)) view.Mailbox().PostRedraw(true);
  return true;
}

// Finds the position of the active map first, then walks the list from there. A missing list is
// reported as an error, while an empty list or no usable candidate quietly gives an empty string.
std::string NextMapToShow(const std::string& active) {
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) {
    ReportError("CVornView::OnViewShowToggle error:\r\n - call to GetData2 failed");
    return {};
  }
  const int n = list->GetCount();
  if (n <= 0) return {};
  // This start value stands when the active name is not found. In a list of 4 the search then
  // tries the indices 2, 3 and 0.
  int at = 1;
  for (int i = 0; i < n; ++i) {
    std::string name;
    if (list->GetItemNameI(i, name) && name == active) at = i;
  }
  // k runs from 1 to n - 1, so each index except at is visited once. With n = 4 and at = 2 the
  // order is 3, 0, 1. A list of one map skips the loop.
  for (int k = 1; k < n; ++k) {
    const int i = (at + k) % n;
    std::string name;
    CMapWrap* map = nullptr;
    // The name is compared again because the list could hold the active name at a second index.
    if (!list->GetItemNameI(i, name) || name.empty() || name == active) continue;
    if (GetMap(name, &map) && map && map->IsInit() && !map->GetBusyFlag()) return name;
  }
  return {};
}

// Defines small factories (add, flagRule, waterFlag, schemeFlag, overlay, modeRow) and calls them
// to register the rows. The factories may capture locals by reference because they run only during
// this call. The closures stored in the rows outlive it, so those capture by value.
void RegisterViewCommands(CCommandRouter& router, const std::weak_ptr<CVornView>& weak, PaletteChooser choosePalette) {
  // A row whose handler and rule get the view; without it the handler does
  // nothing and the item is disabled.
  auto add = [&](int id, const char* name, SCmdTexts texts, const char* handler, std::function<void(CVornView&)> run,
                 const char* updateName, std::function<void(CVornView&, CCmdUI&)> update) {
    SCommandRow row;
    // Equal first and last make the row cover a single command id.
    row.first = row.last = id;
    row.name = name;
    row.texts = std::move(texts);
    row.handlerName = handler;
    row.logEntry = false;
    // Returns false when the view is gone and true once the handler ran, even if the handler
    // decided to do nothing. The locked pointer holds the view alive until run returns.
    row.run = [weak, run, log = std::string(handler) + " (CVornView)"](int) {
      auto view = weak.lock();
      if (!view) return false;
      // Logged after the lock, so a command that finds no view leaves no line. The text is the
      // handler name plus " (CVornView)".
      WriteLogStr(log.c_str());
      run(*view);
      return true;
    };
    row.updateName = updateName;
    row.update = [weak, update](CCmdUI& ui) {
      auto view = weak.lock();
      if (!view) {
        ui.Enable(false);
        return;
      }
      update(*view, ui);
    };
    router.Register(ECmdOwner::kView, std::move(row));
  };
  // Rule for plain on/off items: enabled whenever the view exists, with the check mark read from
  // the flag at each update.
  auto flagRule = [](std::atomic<bool> CVornView::*flag) {
    return [flag](CVornView& v, CCmdUI& ui) {
      ui.Enable(true);
      ui.SetCheck((v.*flag).load() ? 1 : 0);
    };
  };
  // Water-map flags that need a map: redraw when it is shown and ready.
  auto waterFlag = [](std::atomic<bool> CVornView::*flag, const char* mapName) {
    // The closure keeps the mapName pointer, not a copy of the text, so pass a string literal or
    // something else that outlives the rows. Without a map group the flag is left unchanged.
    return [flag, mapName](CVornView& v) {
      if (!GetMapGroup()) return;
      (v.*flag).store(!(v.*flag).load());
      // The flag has already flipped at this point. If another map is shown or the named map is
      // not ready, no redraw is posted.
      if (v.GetDisplayMode() == kDisplayWM && MapIsInit(mapName)) v.Mailbox().PostRedraw(true);
    };
  };
  add(ID_VIEW_SHOW_HF_IN_WM, "view.show_hf_in_wm", {"Show heightfield in water map", "", "", {"Ctrl+Shift+W"}},
      "OnViewShowHF_in_WM", waterFlag(&CVornView::hfInWm, "HF"), "OnUpdateViewShowHF_in_WM",
      flagRule(&CVornView::hfInWm));
  add(ID_VIEW_SHOW_WS_IN_WM, "view.show_ws_in_wm", {"Show water table salinity"}, "OnViewShowWS_in_WM",
      waterFlag(&CVornView::salinity, "WS"), "OnUpdateViewShowWS_in_WM", flagRule(&CVornView::salinity));
  // Unlike the two water flags above, this one needs neither a map group nor a second map: it
  // flips in any case and redraws when the water map is shown.
  add(
      ID_VIEW_SHOW_WTABLE, "view.show_water_table", {"Show water table in water map"}, "OnViewShowWtable",
      [](CVornView& v) {
        v.waterTable.store(!v.waterTable.load());
        if (v.GetDisplayMode() == kDisplayWM) v.Mailbox().PostRedraw(true);
      },
      "OnUpdateViewShowWtable", flagRule(&CVornView::waterTable));
  add(
      ID_VIEW_ALPHA_OPACITY, "view.alpha_opacity", {"RGBA alpha means opacity"}, "OnViewAlphaopacityflag",
      [](CVornView& v) {
        v.alphaOpacity.store(!v.alphaOpacity.load());
        if (v.GetDisplayMode() == kDisplayRgba) v.Mailbox().PostRedraw(true);
      },
      "OnUpdateViewAlphaopacityflag", flagRule(&CVornView::alphaOpacity));
  auto schemeFlag = [&](int id, const char* name, SCmdTexts texts, const char* handler, const char* updateName,
                        bool contours) {
    // Contours and gradient share one pair of view calls, and the bool picks which of the two is
    // meant. A toggle that returns false posts no redraw.
    add(
        id, name, std::move(texts), handler,
        [contours](CVornView& v) {
          if (v.ToggleSchemeHFFlag(contours) && v.GetDisplayMode() == kDisplayHF) v.Mailbox().PostRedraw(true);
        },
        updateName,
        [contours](CVornView& v, CCmdUI& ui) {
          // c receives the contour flag and g the gradient flag. When GetSchemeHFFlags returns
          // false the item is disabled and unchecked, whatever the two hold.
          bool c = false, g = false;
          const bool has = v.GetSchemeHFFlags(c, g);
          ui.Enable(has);
          ui.SetCheck(has && (contours ? c : g) ? 1 : 0);
        });
  };
  schemeFlag(ID_VIEW_HF_CONTOURS, "view.hf_contours", {"Show heightfield contour lines"}, "OnViewHfContours",
             "OnUpdateViewHfContours", true);
  schemeFlag(ID_VIEW_HF_GRADIENT, "view.hf_gradient", {"Show gradient colouring"}, "OnViewHfGradient",
             "OnUpdateViewHfGradient", false);
  add(
      ID_VIEW_REFRESH, "view.refresh", {"&Refresh", "Redraw the view", "Refresh", {"Ctrl+R", "F5"}}, "OnViewRedraw",
      [](CVornView& v) { v.Mailbox().PostRedraw(true); }, "OnUpdateViewRedraw",
      [](CVornView& v, CCmdUI& ui) { ui.Enable(v.GetDisplayMode() != kDisplayNone); });
  // Goes to the base zoom only from another zoom. The item's check mark shows that the view is
  // already there.
  add(
      ID_VIEW_BASE_ZOOM, "view.base_zoom", {"", "Zoom all the way out", "Zoom out"}, "OnViewBaseZoom",
      [](CVornView& v) {
        if (!v.MapRedrawAllowed()) return;
        // Already zoomed out: a repaint is enough, and returning here keeps SaveViewRect from
        // being called again for an unchanged view.
        if (v.IsBaseZoom()) {
          v.RequestRepaint();
          return;
        }
        // Has to come before SetBaseZoom, while the view still has the rectangle from before the
        // zoom.
        v.SaveViewRect();
        v.SetBaseZoom();
        v.Mailbox().PostRedraw(false);
      },
      "OnUpdateToolbarZoom",
      [](CVornView& v, CCmdUI& ui) {
        ui.Enable(v.MapRedrawAllowed());
        ui.SetCheck(v.IsBaseZoom() ? 1 : 0);
      });
  // The rule asks only for a map group, so the key can be live with no other map to show.
  // NextMapToShow then returns an empty name and the handler does nothing.
  add(
      ID_VIEW_SHOW_NEXT_MAP, "view.show_next_map", {"", "", "", {"`"}}, "OnViewShowToggle",
      [](CVornView& v) {
        const std::string next = NextMapToShow(v.GetActiveMapName());
        if (!next.empty()) v.ShowMap(next, false, false);
      },
      "OnUpdateViewShowToggle", [](CVornView&, CCmdUI& ui) { ui.Enable(GetMapGroup() != nullptr); });
  // The chooser is moved into this handler, so choosePalette must not be used further down. The
  // result of ChooseIndexedPalette is ignored because it has already posted any redraw.
  add(
      ID_VIEW_INDEXED_PALETTE, "view.indexed_palette", {"&Indexed palette..."}, "OnViewIndexedpalette",
      [choose = std::move(choosePalette)](CVornView& v) { ChooseIndexedPalette(v, choose); },
      "OnUpdateViewIndexedpalette", [](CVornView& v, CCmdUI& ui) { ui.Enable(IndexedPaletteEnabled(v)); });
  // ---- Overlay flags ----
  auto overlay = [&](int id, const char* name, SCmdTexts texts, const char* handler, std::atomic<bool> CVornView::*flag,
                     bool redraw) {
    // The redraw argument matters only while the design map is shown: then the map is redrawn. In
    // the other cases the view is just repainted.
    add(
        id, name, std::move(texts), handler,
        [flag, redraw](CVornView& v) {
          (v.*flag).store(!(v.*flag).load());
          if (redraw && v.GetDisplayMode() == kDisplayDM)
            v.Mailbox().PostRedraw(true);
          else
            v.RequestRepaint();
        },
        (std::string("OnUpdate") + (handler + 2)).c_str(), flagRule(flag));
  };
  overlay(ID_VIEW_MAP_TITLE, "view.map_title", {"Draw map title"}, "OnViewShowMapTitle", &CVornView::mapTitle, false);
  overlay(ID_VIEW_SCALE_BAR, "view.scale_bar", {"Draw scale bar"}, "OnViewShowScalebar", &CVornView::scaleBar, false);
  overlay(ID_VIEW_MOSAIC_TILES, "view.mosaic_tiles", {"Draw mosaic tiles"}, "OnViewShowMosaictiles",
          &CVornView::mosaicTiles, false);
  overlay(ID_VIEW_PIXEL_EDGES, "view.pixel_edges", {"Show pixel edges"}, "OnViewShowPixelEdges", &CVornView::pixelEdges,
          true);

  // ---- Mouse modes ----
  auto modeRow = [&](int id, const char* name, SCmdTexts texts, const char* handler, const char* updateName, int mode,
                     bool toggles, bool needsRedraw) {
    // A mouse mode row checks its item while its mode is active. With toggles set, choosing the
    // active mode again falls back to kMouseInfo.
    add(
        id, name, std::move(texts), handler,
        [mode, toggles](CVornView& v) {
          if (toggles && v.GetMouseMode() == mode) {
            v.SetMouseMode(kMouseInfo);
            return;
          }
          // Runs only on entering the zoom mode, ahead of the mode change. Choosing zoom a second
          // time has already returned above.
          if (mode == kMouseZoom) v.PrepareZoomPreviousView();
          v.SetMouseMode(mode);
        },
        updateName,
        [mode, needsRedraw](CVornView& v, CCmdUI& ui) {
          ui.Enable(needsRedraw ? v.MapRedrawAllowed() : v.MapDisplayIsOK());
          ui.SetCheck(v.GetMouseMode() == mode ? 1 : 0);
        });
  };
  // toggles is false here because this is the mode the other tools fall back to.
  modeRow(ID_TOOLS_MOUSE_INFO, "tools.mouse_info",
          {"&Default (info)",
           "Double click on map for pixel information, click-and-drag to pan",
           "Default mouse mode",
           {},
           "",
           true},
          "OnToolbarMouseInfo", "OnUpdateToolbarMouseInfo", kMouseInfo, false, false);
  modeRow(ID_TOOLS_MOUSE_RULER, "tools.mouse_ruler",
          {"&Ruler", "Click-and-drag to measure point-to-point distances", "Ruler mouse mode", {}, "", true},
          "OnToolbarMouseRuler", "OnUpdateToolbarMouseRuler", kMouseRuler, true, false);
  modeRow(ID_TOOLS_SELECT_AREA, "tools.select_area",
          {"&Select area", "Click-and-drag to select an area", "Selection mouse mode", {}, "", true},
          "OnToolbarSelectArea", "OnUpdateToolbarSelectArea", kMouseSelect, true, false);
  modeRow(
      ID_TOOLS_ZOOM, "tools.zoom",
      {"&Zoom", "Click-and-drag to magnify an area, or single-click to zoom by 2x", "Zoom mouse mode", {}, "", true},
      "OnToolbarZoom", "OnUpdateToolbarZoom", kMouseZoom, true, true);
  // Toggles the water deletion mode. Turning it on also brings up the water map when that map is
  // initialised and another one is shown.
  add(
      ID_TOOLS_DELETE_WB, "tools.delete_wb",
      {"Water delete tool", "Delete a lake/sea water body", "Delete water body tool"}, "OnToolsDeleteWB",
      [](CVornView& v) {
        CMapWrap* wm = nullptr;
        if (!GetMapGroup() || !GetMap("WM", &wm) || !wm) return;
        if (v.GetMouseMode() == kMouseDeleteWater) {
          v.SetMouseMode(kMouseInfo);
          return;
        }
        if (wm->IsInit() && v.GetDisplayMode() != kDisplayWM) v.Mailbox().PostShowMap("WM", true, false);
        v.SetMouseMode(kMouseDeleteWater);
      },
      "OnUpdateToolsDeleteWB",
      [](CVornView& v, CCmdUI& ui) {
        CMapGroup* group = GetMapGroup();
        CMapWrap* wm = nullptr;
        // Returns without touching ui, so the item keeps the state it came with instead of being
        // disabled.
        if (!group || !GetMap("WM", &wm) || !wm) return;
        ui.Enable(!group->IsBusy() && wm->IsInit() && !wm->GetBusyFlag());
        ui.SetCheck(v.GetMouseMode() == kMouseDeleteWater ? 1 : 0);
      });
  add(
      ID_TOOLS_EDIT_ACTIVE, "tools.edit_active",
      {"&Edit layer...", "Edit the active map layer using brush tools", "Edit mouse mode", {}, "", true},
      "OnToolsEditActive",
      [](CVornView& v) {
        const std::string name = v.GetActiveMapName();
        if (GetMapGroup() && !name.empty()) v.OnToolsEditActive(name);
      },
      "OnUpdateToolsEditActive",
      [](CVornView& v, CCmdUI& ui) {
        CMapGroup* group = GetMapGroup();
        if (!group) return;
        CMapWrap* map = nullptr;
        const std::string name = v.GetActiveMapName();
        const bool usable = !name.empty() && GetMap(name, &map) && map && map->IsInit() && !map->GetBusyFlag();
        // Type 0 stands for an unusable map. It is not in the list of editable types below and is
        // not 50, so such a map gives a disabled, unchecked item. Testing usable first also keeps
        // a null map from being dereferenced.
        const int t = usable ? map->GetMapType() : 0;
        ui.Enable(!group->IsBusy() && usable && v.MapDisplayIsOK() &&
                  (t == 1 || t == 3 || t == 4 || t == 41 || t == 10 || t == 20 || t == 40 || t == 50));
        ui.SetCheck(t == 50 && (v.GetMouseMode() == kMouseFlood || v.GetMouseMode() == kMouseDeleteWater) ? 1 : 0);
      });
  add(
      ID_VIEW_IMAGE_DRAPE, "view.image_drape", {"Image &drape..."}, "OnViewImageOverlay",
      [](CVornView& v) {
        // The dialog starts from the view's current drape options and writes the user's choice
        // back into d.
        IViewHost::SImageDrape d;
        SetDrapeOptions(d, v.GetDrapeOptions());
        // Leaving the dialog with false removes the drape instead of keeping the old one.
        if (!CHostUiCall().Dialogs().ViewImageOverlayDialog(d)) {
          v.ClearImageDrape(true);
          return;
        }
        v.LoadImageDrape(d.name, d.nameMode, DrapeOptionsOf(d));
      },
      "OnUpdateViewImageOverlay",
      [](CVornView& v, CCmdUI& ui) {
        CMapGroup* group = GetMapGroup();
        ui.Enable(group && group->IsProjectInit() && !group->IsBusy());
        ui.SetCheck(v.IsImageDrapeShown() ? 1 : 0);
      });
  add(
      ID_VIEW_SHOW_TAB_MAP, "view.show_tab_map", {"Show map layer"}, "OnViewShowtabmap",
      [](CVornView& v) {
        CTabStrip& tabs = v.Tabs();
        // The index comes from an earlier right click on the tab strip, and -1 means none is
        // pending. CTabStrip::Rebuild does not reset it, so it can lie past the end of a shorter
        // strip and is checked against Count before use.
        if (tabs.rightClicked < 0) return;
        if (tabs.rightClicked < tabs.Count()) v.ShowMap(tabs.Tabs()[tabs.rightClicked].name, true, false);
        // Each right click serves one command: a repeat without a new click returns at the first
        // test.
        tabs.rightClicked = -1;
      },
      "OnUpdateViewShowtabmap",
      [](CVornView& v, CCmdUI& ui) {
        CMapGroup* group = GetMapGroup();
        CTabStrip& tabs = v.Tabs();
        CMapWrap* map = nullptr;
        // The order of the tests matters: the index range is checked before Tabs() is indexed, and
        // map before it is dereferenced.
        const bool valid = tabs.rightClicked >= 0 && tabs.rightClicked < tabs.Count() &&
                           GetMap(tabs.Tabs()[tabs.rightClicked].name, &map) && map &&
                           map->GetMapFlag(MAPFLAG_IsReady) && !map->GetBusyFlag();
        ui.Enable(group && !group->IsBusy() && valid);
      });
}

// Builds each row from an id, a name, the menu texts and the handler's name only. No run or update
// function is set here, so a row has no action until the caller binds one.
std::vector<SCommandRow> ViewWndCommandRecords() {
  auto record = [](int id, const char* name, SCmdTexts texts, const char* handler) {
    SCommandRow row;
    row.first = row.last = id;
    row.name = name;
    row.texts = std::move(texts);
    row.handlerName = handler;
    return row;
  };
  // ChooseEditTool in view/ViewTools.cpp returns the flood tool and the brushes by number, so
  // their ids here and the numbers there must change together.
  return {
      record(ID_VIEW_EXPORT_SCREEN, "view.export_screen", {"To &file..."}, "OnExportScreen"),
      record(ID_VIEW_COPY_SCREEN, "view.copy_screen", {"To &clipboard"}, "OnEditCopytoclipboard"),
      record(ID_VIEW_SET_VIEW_AREA, "view.set_view_area", {"Set view &area..."}, "OnViewSetViewArea"),
      record(ID_EDIT_SELECT_AREA, "edit.select_area", {"&Select area..."}, "OnEditSelectArea"),
      record(ID_TOOLS_FLOOD_WM, "tools.flood_wm",
             {"Water flood tool", "Put the water where you want it", "Water map flood tool"}, "OnToolsFloodWM"),
      record(ID_TOOLS_PAINT_DM, "tools.paint_dm", {"Design map brush", "Redesign the design map", "Design map brush"},
             "OnToolsPaintDM"),
      record(ID_TOOLS_PAINT_AM, "tools.paint_am",
             {"Attributes map brush", "Edit the attributes map", "Attributes map brush"}, "OnToolsPaintAM"),
      record(ID_TOOLS_PAINT_TX, "tools.paint_tx", {"Texture map brush", "Edit the texture map", "Texture map brush"},
             "OnToolsPaintTX"),
      record(ID_TOOLS_PAINT_BYTE, "tools.paint_byte", {"8-bit brush", "Edit an 8-bit map layer", "Byte map brush tool"},
             "OnToolsPaintBYTE"),
      record(ID_TOOLS_PAINT_RGB, "tools.paint_rgb", {"RGB brush", "Edit an RGB image map layer", "RGB image brush"},
             "OnToolsPaintRgb"),
      record(ID_TOOLS_PAINT_RGBA, "tools.paint_rgba",
             {"RGBA brush", "Edit an RGBA image map layer", "RGBA image brush"}, "OnToolsPaintRgba"),
      record(ID_TOOLS_PAINT_INDEX, "tools.paint_index",
             {"Indexed map brush", "Edit an indexed map layer", "Indexed map brush"}, "OnToolsPaintIndex"),
  };
}

}  // namespace vorn
