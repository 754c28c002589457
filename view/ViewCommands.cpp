#include "view/ViewCommands.h"

#include "app/commands/CommandRouter.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "view/VornView.h"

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
      if (v.GetDisplayMode() == 500 && MapIsInit(mapName)) v.Mailbox().PostRedraw(true);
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
        if (v.GetDisplayMode() == 500) v.Mailbox().PostRedraw(true);
      },
      "OnUpdateViewShowWtable", flagRule(&CVornView::waterTable));
  add(
      292, "view.alpha_opacity", "OnViewAlphaopacityflag",
      [](CVornView& v) {
        v.alphaOpacity.store(!v.alphaOpacity.load());
        if (v.GetDisplayMode() == 1300) v.Mailbox().PostRedraw(true);
      },
      "OnUpdateViewAlphaopacityflag", flagRule(&CVornView::alphaOpacity));
  auto schemeFlag = [&](int id, const char* name, const char* handler, const char* updateName, bool contours) {
    add(
        id, name, handler,
        [contours](CVornView& v) {
          if (v.ToggleSchemeHFFlag(contours) && v.GetDisplayMode() == 200) v.Mailbox().PostRedraw(true);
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
      [](CVornView& v, CCmdUI& ui) { ui.Enable(v.GetDisplayMode() != 0); });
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
        if (!next.empty()) v.Mailbox().PostShowMap(next, false, false);
      },
      "OnUpdateViewShowToggle", [](CVornView&, CCmdUI& ui) { ui.Enable(GetMapGroup() != nullptr); });
  add(
      289, "view.indexed_palette", "OnViewIndexedpalette",
      [choose = std::move(choosePalette)](CVornView& v) { ChooseIndexedPalette(v, choose); },
      "OnUpdateViewIndexedpalette", [](CVornView& v, CCmdUI& ui) { ui.Enable(IndexedPaletteEnabled(v)); });
}

}  // namespace vorn
