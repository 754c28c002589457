/*
 * Decides from declared needs whether a menu item is enabled and checked. ApplyNeeds first passes
 * the needs through gates that may leave the item untouched or disable it, then lets NeedsHold
 * reduce the rest to one yes or no. AppNeedsRule binds this to the running application and takes
 * new facts at each call, so a rule remembers no earlier state. The application's facts come from
 * the project, the maps by name and the view, and a missing source answers false or nullopt.
 */
#include "app/commands/CmdNeeds.h"

#include "app/VornApp.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CmdUI.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// True for an empty list, so a need that was not declared never blocks an item.
template <class Pred>
bool All(const std::vector<std::string>& names, Pred pred) {
  for (const std::string& name : names)
    if (!pred(name)) return false;
  return true;
}

}  // namespace

// Everything declared must hold together; a default SCmdNeeds therefore holds in any state.
bool NeedsHold(const SCmdNeeds& n, const ICmdFacts& f) {
  const unsigned flags = n.flags;
  if ((flags & kNeedInitialised) && !f.Initialised()) return false;
  if ((flags & kNeedNotShuttingDown) && f.ShuttingDown()) return false;
  if ((flags & kNeedIdle) && (!f.HasProject() || f.Busy())) return false;
  if ((flags & kNeedNotBusy) && f.HasProject() && f.Busy()) return false;
  if ((flags & kNeedProjectInit) && (!f.HasProject() || !f.ProjectInit())) return false;
  // A missing list counts as nothing saved here. ApplyNeeds returns before this point in that
  // case, so the fallback matters only to direct callers.
  if ((flags & kNeedAnyMapSaved) && !f.AnyMapSaved().value_or(false)) return false;
  if ((flags & kNeedSelection) && !f.HasSelection()) return false;
  if (!n.setting.empty() && !f.SettingExists(n.setting)) return false;
  if (!All(n.registered, [&](const std::string& fn) { return f.FunctionRegistered(fn); })) return false;
  if (n.active) {
    const std::optional<SLayerFacts> layer = f.ActiveLayer();
    // A missing layer fails even an empty SLayerNeed, so declaring one also demands that the layer
    // exists.
    if (!layer || !n.active->HeldBy(*layer)) return false;
  }
  if (n.selected) {
    const std::optional<SLayerFacts> layer = f.SelectedLayer();
    if (!layer || !n.selected->HeldBy(*layer)) return false;
  }
  for (const auto& [name, need] : n.layers) {
    const std::optional<SLayerFacts> layer = f.NamedLayer(name);
    if (!layer || !need.HeldBy(*layer)) return false;
  }
  if (n.anyLayer) {
    // Unlike the name lists, this needs one match: an empty or missing layer list fails.
    const std::optional<std::vector<SLayerFacts>> layers = f.Layers();
    bool any = false;
    for (const SLayerFacts& layer : layers.value_or(std::vector<SLayerFacts>{})) any = any || n.anyLayer->HeldBy(layer);
    if (!any) return false;
  }
  // Each list is tested map by map. For initOrSaved one map may be initialised and the next only
  // saved.
  return All(n.init, [&](const std::string& m) { return f.MapInit(m); }) &&
         All(n.ready, [&](const std::string& m) { return f.MapReady(m); }) &&
         All(n.notReady, [&](const std::string& m) { return !f.MapReady(m); }) &&
         All(n.notBusy, [&](const std::string& m) { return !f.MapBusy(m); }) &&
         All(n.generated, [&](const std::string& m) { return f.MapGenerated(m); }) &&
         All(n.initOrSaved, [&](const std::string& m) { return f.MapInit(m) || f.MapSaved(m); });
}

// The order of the gates decides when several apply: shutting down leaves the item before anything
// can disable it, and a missing map list is settled by noLayerList even when the project is
// missing too.
void ApplyNeeds(const SCmdNeeds& n, const ICmdFacts& f, CCmdUI& ui, const std::function<void(CCmdUI&)>& odd) {
  if ((n.leave & kLeaveWhileShuttingDown) && f.ShuttingDown()) return;
  // Before the start-up has run such an item is disabled, project or not.
  if (n.noProject == ENoProject::kDisableUninitialised && !f.Initialised()) {
    ui.Enable(false);
    return;
  }
  if (n.anyLayer && !f.Layers()) {
    if (n.noLayerList == ENoProject::kDisable) ui.Enable(false);
    return;
  }
  if (!f.HasProject()) {
    // kDisableUninitialised lands in the default branch, since its start-up test has already
    // passed. kEvaluate goes on, so that an item needing only kNeedNotBusy can be enabled without
    // a project.
    switch (n.noProject) {
      case ENoProject::kDisable: ui.Enable(false); return;
      case ENoProject::kEvaluate: break;
      default: return;
    }
  }
  if ((n.leave & kLeaveWithoutView) && !f.HasView()) return;
  if (!n.present.empty() && !f.MapExists(n.present)) return;
  // Separates nullopt from false: without a list the item is left, while a list with nothing saved
  // goes on and ends up disabled.
  if ((n.flags & kNeedAnyMapSaved) && !f.AnyMapSaved()) return;
  // An odd rule replaces the needs and the declared checks alike; only the gates above still apply
  // to it.
  if (odd) {
    odd(ui);
    return;
  }
  ui.Enable(NeedsHold(n, f));
  // Checks do not depend on the enabling result, so a disabled item can still be checked. With no
  // check declared, SetCheck is not called at all.
  if (!n.checkGenerated.empty()) ui.SetCheck(f.MapGenerated(n.checkGenerated));
  if (!n.checkOpFlag.empty()) ui.SetCheck(f.OpFlag(n.checkOpFlag));
  if (n.checkActive) {
    const std::optional<SLayerFacts> layer = f.ActiveLayer();
    // All the requested facts must be present; no active layer means unchecked.
    ui.SetCheck(layer && (layer->flags & n.checkActive) == n.checkActive);
  }
}

std::function<void(CCmdUI&)> AppNeedsRule(SCmdNeeds needs) {
  // The needs are moved into the closure, so the rule does not depend on the caller's object.
  return [needs = std::move(needs)](CCmdUI& ui) { ApplyNeeds(needs, CAppCmdFacts::Current(), ui); };
}

CAppCmdFacts CAppCmdFacts::Current() {
  CVornApp* app = GetVornApp();
  return CAppCmdFacts(app && app->IsInitialised(), app && app->Session().IsShuttingDown(), GetMapGroup());
}

// False also without a project, so callers that need a project must ask HasProject as well.
bool CAppCmdFacts::Busy() const { return m_group && m_group->IsBusy(); }
bool CAppCmdFacts::ProjectInit() const { return m_group && m_group->IsProjectInit(); }
bool CAppCmdFacts::SettingExists(const std::string& path) const {
  return m_group && m_group->GroupSettingExists(path.c_str());
}
bool CAppCmdFacts::OpFlag(const std::string& name) const { return m_group && m_group->GetOpFlag(name.c_str()); }

bool CAppCmdFacts::MapExists(const std::string& name) const {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map;
}
bool CAppCmdFacts::MapInit(const std::string& name) const {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->IsInit();
}
bool CAppCmdFacts::MapReady(const std::string& name) const { return GetMapFlag(name.c_str(), MAPFLAG_IsReady); }
bool CAppCmdFacts::MapBusy(const std::string& name) const { return IsMapBusy(name.c_str()); }
bool CAppCmdFacts::MapGenerated(const std::string& name) const { return IsMapGenerated(name.c_str()); }
bool CAppCmdFacts::MapSaved(const std::string& name) const { return GetMapFlag(name.c_str(), MAPFLAG_IsSaved); }

// Packs the map's state into one word: initialised, ready and saved give 1 + 4 + 8 = 13. A need of
// initialised and ready (5), not busy (2), then holds, because 13 & 5 is 5 and 13 & 2 is 0.
SLayerFacts LayerFactsOf(const CMapWrap& map) {
  SLayerFacts layer;
  layer.mapType = map.GetMapType();
  const std::pair<bool, unsigned> facts[] = {
      {map.IsInit(), kLayerInit},
      {map.GetBusyFlag(), kLayerBusy},
      {map.GetMapFlag(MAPFLAG_IsReady), kLayerReady},
      {map.GetMapFlag(MAPFLAG_IsSaved), kLayerSaved},
      {map.GetMapFlag(MAPFLAG_IsMosaic), kLayerMosaicFile},
      {map.GetMosaicFlag(), kLayerTiled},
      {map.GetMapFlag(MAPFLAG_SeamFixFlag), kLayerSeamFixed},
  };
  for (const auto& [holds, flag] : facts)
    if (holds) layer.flags |= flag;
  return layer;
}

namespace {

std::optional<SLayerFacts> LayerFacts(const std::string& name) {
  CMapWrap* map = nullptr;
  // One nullopt covers an empty name, a failed lookup and a null map, so the rules treat them
  // alike.
  if (name.empty() || !GetMap(name, &map) || !map) return std::nullopt;
  return LayerFactsOf(*map);
}

}  // namespace

bool CAppCmdFacts::HasView() const { return CHostUiCall().View().HasView(); }

std::optional<SLayerFacts> CAppCmdFacts::ActiveLayer() const {
  CHostUiCall ui;
  std::string name;
  if (!ui.View().HasView() || !ui.View().GetActiveMapName(name)) return std::nullopt;
  return LayerFacts(name);
}

bool CAppCmdFacts::HasSelection() const {
  CHostUiCall ui;
  std::string name;
  int x1 = -1, x2 = -1, y1 = -1, y2 = -1;
  // A selection counts only when its first corner is not negative; the initial -1 stands for none.
  // SelectedLayer does not test the corners, only that the view reports an area and its map is
  // found.
  return ui.View().HasView() && ui.View().GetSelArea(name, x1, x2, y1, y2) && x1 >= 0 && y1 >= 0;
}

std::optional<SLayerFacts> CAppCmdFacts::NamedLayer(const std::string& name) const { return LayerFacts(name); }

std::optional<SLayerFacts> CAppCmdFacts::SelectedLayer() const {
  CHostUiCall ui;
  std::string name;
  int x1 = -1, x2 = -1, y1 = -1, y2 = -1;
  if (!ui.View().HasView() || !ui.View().GetSelArea(name, x1, x2, y1, y2)) return std::nullopt;
  return LayerFacts(name);
}

std::optional<std::vector<SLayerFacts>> CAppCmdFacts::Layers() const {
  CVarList* list = nullptr;
  // No list gives nullopt, which the gate hands to noLayerList; an empty list gives an empty
  // vector, which makes an anyLayer need fail.
  if (!GetMapList(&list) || !list) return std::nullopt;
  std::vector<SLayerFacts> layers;
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string name;
    // Entries without a readable name or a map are skipped, so positions in the result may differ
    // from those in the list.
    if (!list->GetItemNameI(i, name)) continue;
    if (std::optional<SLayerFacts> layer = LayerFacts(name)) layers.push_back(*layer);
  }
  return layers;
}

bool CAppCmdFacts::FunctionRegistered(const std::string& name) const {
  CQevFunc* fn = nullptr;
  return CQevRegistry::GetQevFunc(name.c_str(), &fn) && fn;
}

}  // namespace vorn
