/*
 * Works out the entries of the climate, material and script menus as plain data. ReadNumberedMenu
 * takes the menu's table row, finds an item count and a naming callback, and NumberedMenuItems
 * turns these into separators, numbered entries and the overflow entry. Climates and materials
 * come from the application object, scripts from a list in the settings tree that stays locked
 * while it is read. Rebuild requests go the other way, to the application's windows, with the menu
 * named by a text key.
 */
#include "app/commands/NumberedMenus.h"

#include "app/VornApp.h"
#include "app/commands/FrameResources.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "app/AppWindows.h"
#include "core/settings/SettingsTree.h"
#include "project/resources/Climate.h"
#include "project/resources/Material.h"

namespace vorn {

namespace {

constexpr const char* kScriptList = "Fennmark.mem.shared.scripts.files";

// Rows stand in the order of ENumberedMenu, because GetNumberedMenuSpec uses the enum's value as
// the index.
constexpr SNumberedMenuSpec kSpecs[] = {
    {kMenuResources, kResourcesClimatesPos, 2, 129, 32997, "More climates...", "OnUpdateClimateMenu"},
    {kMenuResources, kResourcesMaterialsPos, 2, 139, 295, "More materials...", "OnUpdateMaterialMenu"},
    {kMenuScripts, -1, 5, 1, 11, "More scripts...", "OnUpdateScriptMenu"},
};

// The name of the application's climate or material at an index.
template <class T>
std::function<bool(int, std::string&)> ResourceName(CVornApp* app, bool (CVornApp::*get)(int, T**)) {
  return [app, get](int index, std::string& out) {
    T* item = nullptr;
    if (!(app->*get)(index, &item) || !item) return false;
    out = item->m_Name;
    return true;
  };
}

}  // namespace

const SNumberedMenuSpec& GetNumberedMenuSpec(ENumberedMenu menu) { return kSpecs[static_cast<int>(menu)]; }

std::vector<SNumberedMenuItem> NumberedMenuItems(const SNumberedMenuSpec& spec, int count,
                                                 const std::function<bool(int, std::string&)>& name, bool stopOnMissing,
                                                 const char* missingReport) {
  std::vector<SNumberedMenuItem> items;
  // An empty list gets no separator either, so the menu ends with its fixed entries.
  if (count <= 0) return items;
  items.push_back({});
  for (int i = 0; i < count && i < kNumberedMenuMax; ++i) {
    std::string text;
    if (!name(i, text)) {
      if (!stopOnMissing) continue;
      if (missingReport) ReportError(missingReport);
      break;
    }
    // Id and number follow the index, not the entries written: if the second of three climates is
    // skipped, the labels start with 1 and 3 and the ids are 129 and 131.
    items.push_back({spec.firstId + i, StrFormat("%d - %s", i + 1, text.c_str())});
  }
  // Ten items still fit without the overflow entry; the eleventh brings it in.
  if (count > kNumberedMenuMax) {
    items.push_back({});
    items.push_back({spec.overflowId, spec.overflowText});
  }
  return items;
}

std::vector<SNumberedMenuItem> ReadNumberedMenu(ENumberedMenu menu) {
  const SNumberedMenuSpec& spec = GetNumberedMenuSpec(menu);
  CVornApp* app = GetVornApp();
  if (!app) return {};
  switch (menu) {
    case ENumberedMenu::kClimates:
      return NumberedMenuItems(spec, app->GetClimateCount(), ResourceName(app, &CVornApp::GetClimate), false, nullptr);
    case ENumberedMenu::kMaterials:
      return NumberedMenuItems(spec, app->GetMaterialCount(), ResourceName(app, &CVornApp::GetMaterial), false,
                               nullptr);
    case ENumberedMenu::kScripts: {
      CSettingsTree* tree = GetSettingsTree();
      if (!tree) return {};
      // Held until the return value is built, since the callback below reads names through the raw
      // list pointer.
      CSettingsTree::CLock lock(*tree);
      CVarList* list = tree->GetList(kScriptList, true);
      if (!list) return {};
      return NumberedMenuItems(
          spec, list->GetCount(), [list](int i, std::string& out) { return list->GetItemNameI(i, out); }, true,
          "CMainFrame::UpdateScriptList error:\r\n - cannot get var");
    }
  }
  return {};
}

const char* NumberedMenuKey(ENumberedMenu menu) {
  switch (menu) {
    case ENumberedMenu::kClimates: return "climate";
    case ENumberedMenu::kMaterials: return "material";
    case ENumberedMenu::kScripts: return "script";
  }
  return "";
}

bool NumberedMenuFromKey(const std::string& key, ENumberedMenu& menu) {
  // Comparing against NumberedMenuKey keeps both directions in step; menu is untouched when no key
  // matches.
  for (ENumberedMenu m : {ENumberedMenu::kClimates, ENumberedMenu::kMaterials, ENumberedMenu::kScripts})
    if (key == NumberedMenuKey(m)) {
      menu = m;
      return true;
    }
  return false;
}

void RequestMenuUpdate(ENumberedMenu menu) { CAppWindowsCall()->UpdateMenu(NumberedMenuKey(menu)); }

}  // namespace vorn
