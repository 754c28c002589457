// The host API family view.
#include "extensions/hostapi/HostApiView.h"

#include <string>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostApiMap.h"

namespace vorn {

namespace {

struct SSelection {
  int x1 = -1, x2 = -1, y1 = -1, y2 = -1;
};

// The selection when it belongs to the map the view shows.
bool ShownSelection(SSelection& sel) {
  // sel is filled before the map names are compared, so a caller may use it only when the answer
  // is true.
  CHostUiCall ui;
  std::string selMap, shown;
  return ui.View().GetSelArea(selMap, sel.x1, sel.x2, sel.y1, sel.y2) && ui.View().GetActiveMapName(shown) &&
         selMap == shown;
}

}  // namespace

bool ExtFunc_view_ShowMap(QevHVar hID, const char* MapName) {
  CHostUiCall ui;
  // Asked first because the outcome of ShowMap is not looked at: true only says that a view took
  // the request.
  if (!ui.View().HasView()) return false;
  ui.View().ShowMap(MapName ? MapName : "", true, false);
  return true;
}

QevHVar ExtFunc_view_GetActiveMap(QevHVar hID) {
  std::string shown;
  if (!CHostUiCall().View().GetActiveMapName(shown)) return nullptr;
  return ProjectMapVar(shown.c_str(), true);
}

bool ExtFunc_view_GetSelectedArea(QevHVar hID, QevHVar hList) {
  CVarList* list = HData<CVarList>(hList);
  SSelection sel;
  if (!list || !ShownSelection(sel)) return false;
  // The four writes stop at the first one that fails, so a false answer can leave the earlier
  // items already set.
  return list->SetItemValueA("x1", VarID_int, &sel.x1) && list->SetItemValueA("x2", VarID_int, &sel.x2) &&
         list->SetItemValueA("y1", VarID_int, &sel.y1) && list->SetItemValueA("y2", VarID_int, &sel.y2);
}

bool ExtFunc_view_GetSelectedArea2(QevHVar hID, QevRect* Area) {
  SSelection sel;
  if (!Area || !ShownSelection(sel)) return false;
  // Only all four at -1 count as no selection; GetSelectedArea has no such test.
  if (sel.x1 == -1 && sel.x2 == -1 && sel.y1 == -1 && sel.y2 == -1) return false;
  *Area = QevRect{sel.x1, sel.y2, sel.x2, sel.y1};
  return true;
}

bool ExtFunc_view_SetSelectedArea(QevHVar hID, const char* MapName, const QevRect* Area) {
  if (!Area) return false;
  // The order here is x1, y1, x2, y2: left 10, top 50, right 30, bottom 20 is passed on as 10, 20,
  // 30, 50.
  return CHostUiCall().View().SetSelArea2(MapName ? MapName : "", Area->left, Area->bottom, Area->right, Area->top);
}

}  // namespace vorn
