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

bool MapIsInit(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->IsInit();
}

bool ShownMapTakesPalette(CVornView& view) {
  CMapWrap* map = nullptr;
  const std::string name = view.GetActiveMapName();
  if (name.empty() || !GetMap(name, &map) || !map || !map->IsInit()) return false;
  return map->GetMapType() == MAPTYPE_BYTE || map->GetMapType() == MAPTYPE_HF;
}

}  // namespace

bool IndexedPaletteEnabled(CVornView& view) { return !view.IsRendering() && ShownMapTakesPalette(view); }

bool ChooseIndexedPalette(CVornView& view, const PaletteChooser& choose) {
  CMapGroup* group = GetMapGroup();
  if (!group || !choose) return false;
  const std::vector<std::string>& names = GetNamedPaletteNames();
  if (names.empty()) {
    ReportError("CVornView::OnViewIndexedpalette error:\r\n - palette list is empty");
    return false;
  }
  const std::string mapName = view.GetActiveMapName();
  const std::string key = StrFormat("MapViewOptions.%s.IndexedPalette", mapName.c_str());
  std::string current;
  int preselected = -1;
  if (!mapName.empty() && group->GetSetting(key.c_str(), current))
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == current) preselected = int(i);
  int picked = -1;
  if (!choose(names, preselected, picked) || picked < 0 || picked >= int(names.size())) return false;
  ViewPalette palette = BuildNamedPalette(names[picked]);
  if (palette.size() != size_t(kPaletteBytes)) return false;
  view.SetPalette(palette);
  if (!mapName.empty()) group->SetSetting(key.c_str(), names[picked]);
  if (ShownMapTakesPalette(view)) view.Mailbox().PostRedraw(true);
  return true;
}

std::string NextMapToShow(const std::string& active) {
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) {
    ReportError("CVornView::OnViewShowToggle error:\r\n - call to GetData2 failed");
    return {};
  }
  const int n = list->GetCount();
  if (n <= 0) return {};
  int at = 1;
  for (int i = 0; i < n; ++i) {
    std::string name;
    if (list->GetItemNameI(i, name) && name == active) at = i;
  }
  for (int k = 1; k < n; ++k) {
    const int i = (at + k) % n;
    std::string name;
    CMapWrap* map = nullptr;
    if (!list->GetItemNameI(i, name) || name.empty() || name == active) continue;
    if (GetMap(name, &map) && map && map->IsInit() && !map->GetBusyFlag()) return name;
  }
  return {};
}

void RegisterViewCommands(CCommandRouter& router, const std::weak_ptr<CVornView>& weak, PaletteChooser choosePalette) {
  // A row whose handler and rule get the view; without it the handler does
  // nothing and the item is disabled.
  auto add = [&](int id, const char* name, const char* handler, std::function<void(CVornView&)> run,
                 const char* updateName, std::function<void(CVornView&, CCmdUI&)> update) {
    SCommandRow row;
    row.first = row.last = id;
    row.name = name;
    row.handlerName = handler;
    row.logEntry = false;
    row.run = [weak, run, log = std::string(handler) + " (CVornView)"](int) {
      auto view = weak.lock();
      if (!view) return false;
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
  auto flagRule = [](std::atomic<bool> CVornView::*flag) {
    return [flag](CVornView& v, CCmdUI& ui) {
      ui.Enable(true);
      ui.SetCheck((v.*flag).load() ? 1 : 0);
    };
  };
  // Water-map flags that need a map: redraw when it is shown and ready.
  auto waterFlag = [](std::atomic<bool> CVornView::*flag, const char* mapName) {
    return [flag, mapName](CVornView& v) {
      if (!GetMapGroup()) return;
      (v.*flag).store(!(v.*flag).load());
      if (v.GetDisplayMode() == kDisplayWM && MapIsInit(mapName)) v.Mailbox().PostRedraw(true);
    };
  };
  add(32794, "view.show_hf_in_wm", "OnViewShowHF_in_WM", waterFlag(&CVornView::hfInWm, "HF"),
      "OnUpdateViewShowHF_in_WM", flagRule(&CVornView::hfInWm));
  add(32881, "view.show_ws_in_wm", "OnViewShowWS_in_WM", waterFlag(&CVornView::salinity, "WS"),
      "OnUpdateViewShowWS_in_WM", flagRule(&CVornView::salinity));
  add(
      32882, "view.show_water_table", "OnViewShowWtable",
      [](CVornView& v) {
        v.waterTable.store(!v.waterTable.load());
        if (v.GetDisplayMode() == kDisplayWM) v.Mailbox().PostRedraw(true);
      },
      "OnUpdateViewShowWtable", flagRule(&CVornView::waterTable));
  add(
      292, "view.alpha_opacity", "OnViewAlphaopacityflag",
      [](CVornView& v) {
        v.alphaOpacity.store(!v.alphaOpacity.load());
        if (v.GetDisplayMode() == kDisplayRgba) v.Mailbox().PostRedraw(true);
      },
      "OnUpdateViewAlphaopacityflag", flagRule(&CVornView::alphaOpacity));
  auto schemeFlag = [&](int id, const char* name, const char* handler, const char* updateName, bool contours) {
    add(
        id, name, handler,
        [contours](CVornView& v) {
          if (v.ToggleSchemeHFFlag(contours) && v.GetDisplayMode() == kDisplayHF) v.Mailbox().PostRedraw(true);
        },
        updateName,
        [contours](CVornView& v, CCmdUI& ui) {
          bool c = false, g = false;
          const bool has = v.GetSchemeHFFlags(c, g);
          ui.Enable(has);
          ui.SetCheck(has && (contours ? c : g) ? 1 : 0);
        });
  };
  schemeFlag(32923, "view.hf_contours", "OnViewHfContours", "OnUpdateViewHfContours", true);
  schemeFlag(32924, "view.hf_gradient", "OnViewHfGradient", "OnUpdateViewHfGradient", false);
  add(
      32925, "view.refresh", "OnViewRedraw", [](CVornView& v) { v.Mailbox().PostRedraw(true); }, "OnUpdateViewRedraw",
      [](CVornView& v, CCmdUI& ui) { ui.Enable(v.GetDisplayMode() != kDisplayNone); });
  add(
      32863, "view.base_zoom", "OnViewBaseZoom",
      [](CVornView& v) {
        if (!v.MapRedrawAllowed()) return;
        if (v.IsBaseZoom()) {
          v.RequestRepaint();
          return;
        }
        v.SaveViewRect();
        v.SetBaseZoom();
        v.Mailbox().PostRedraw(false);
      },
      "OnUpdateToolbarZoom",
      [](CVornView& v, CCmdUI& ui) {
        ui.Enable(v.MapRedrawAllowed());
        ui.SetCheck(v.IsBaseZoom() ? 1 : 0);
      });
  add(
      33071, "view.show_next_map", "OnViewShowToggle",
      [](CVornView& v) {
        const std::string next = NextMapToShow(v.GetActiveMapName());
        if (!next.empty()) v.ShowMap(next, false, false);
      },
      "OnUpdateViewShowToggle", [](CVornView&, CCmdUI& ui) { ui.Enable(GetMapGroup() != nullptr); });
  add(
      289, "view.indexed_palette", "OnViewIndexedpalette",
      [choose = std::move(choosePalette)](CVornView& v) { ChooseIndexedPalette(v, choose); },
      "OnUpdateViewIndexedpalette", [](CVornView& v, CCmdUI& ui) { ui.Enable(IndexedPaletteEnabled(v)); });
  // ---- Overlay flags ----
  auto overlay = [&](int id, const char* name, const char* handler, std::atomic<bool> CVornView::*flag, bool redraw) {
    add(
        id, name, handler,
        [flag, redraw](CVornView& v) {
          (v.*flag).store(!(v.*flag).load());
          if (redraw && v.GetDisplayMode() == kDisplayDM)
            v.Mailbox().PostRedraw(true);
          else
            v.RequestRepaint();
        },
        (std::string("OnUpdate") + (handler + 2)).c_str(), flagRule(flag));
  };
  overlay(254, "view.map_title", "OnViewShowMapTitle", &CVornView::mapTitle, false);
  overlay(32818, "view.scale_bar", "OnViewShowScalebar", &CVornView::scaleBar, false);
  overlay(32962, "view.mosaic_tiles", "OnViewShowMosaictiles", &CVornView::mosaicTiles, false);
  overlay(262, "view.pixel_edges", "OnViewShowPixelEdges", &CVornView::pixelEdges, true);

  // ---- Mouse modes ----
  auto modeRow = [&](int id, const char* name, const char* handler, const char* updateName, int mode, bool toggles,
                     bool needsRedraw) {
    add(
        id, name, handler,
        [mode, toggles](CVornView& v) {
          if (toggles && v.GetMouseMode() == mode) {
            v.SetMouseMode(kMouseInfo);
            return;
          }
          if (mode == kMouseZoom) v.PrepareZoomPreviousView();
          v.SetMouseMode(mode);
        },
        updateName,
        [mode, needsRedraw](CVornView& v, CCmdUI& ui) {
          ui.Enable(needsRedraw ? v.MapRedrawAllowed() : v.MapDisplayIsOK());
          ui.SetCheck(v.GetMouseMode() == mode ? 1 : 0);
        });
  };
  modeRow(32861, "tools.mouse_info", "OnToolbarMouseInfo", "OnUpdateToolbarMouseInfo", kMouseInfo, false, false);
  modeRow(32898, "tools.mouse_ruler", "OnToolbarMouseRuler", "OnUpdateToolbarMouseRuler", kMouseRuler, true, false);
  modeRow(32910, "tools.select_area", "OnToolbarSelectArea", "OnUpdateToolbarSelectArea", kMouseSelect, true, false);
  modeRow(32859, "tools.zoom", "OnToolbarZoom", "OnUpdateToolbarZoom", kMouseZoom, true, true);
  add(
      32929, "tools.delete_wb", "OnToolsDeleteWB",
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
        if (!group || !GetMap("WM", &wm) || !wm) return;
        ui.Enable(!group->IsBusy() && wm->IsInit() && !wm->GetBusyFlag());
        ui.SetCheck(v.GetMouseMode() == kMouseDeleteWater ? 1 : 0);
      });
  add(
      33074, "tools.edit_active", "OnToolsEditActive",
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
        const int t = usable ? map->GetMapType() : 0;
        ui.Enable(!group->IsBusy() && usable && v.MapDisplayIsOK() &&
                  (t == 1 || t == 3 || t == 4 || t == 41 || t == 10 || t == 20 || t == 40 || t == 50));
        ui.SetCheck(t == 50 && (v.GetMouseMode() == kMouseFlood || v.GetMouseMode() == kMouseDeleteWater) ? 1 : 0);
      });
  add(
      32971, "view.image_drape", "OnViewImageOverlay",
      [](CVornView& v) {
        IViewHost::SImageDrape d;
        SetDrapeOptions(d, v.GetDrapeOptions());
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
      33134, "view.show_tab_map", "OnViewShowtabmap",
      [](CVornView& v) {
        CTabStrip& tabs = v.Tabs();
        if (tabs.rightClicked < 0) return;
        if (tabs.rightClicked < tabs.Count()) v.ShowMap(tabs.Tabs()[tabs.rightClicked].name, true, false);
        tabs.rightClicked = -1;
      },
      "OnUpdateViewShowtabmap",
      [](CVornView& v, CCmdUI& ui) {
        CMapGroup* group = GetMapGroup();
        CTabStrip& tabs = v.Tabs();
        CMapWrap* map = nullptr;
        const bool valid = tabs.rightClicked >= 0 && tabs.rightClicked < tabs.Count() &&
                           GetMap(tabs.Tabs()[tabs.rightClicked].name, &map) && map &&
                           map->GetMapFlag(MAPFLAG_IsReady) && !map->GetBusyFlag();
        ui.Enable(group && !group->IsBusy() && valid);
      });
}

}  // namespace vorn
