/*
 * Works on a variable list whose items point at climates held by the resource library. Reading
 * goes through ClimateList_Get, which checks an item's type and pointer, so the searches pass over
 * foreign items. Both ways of adding end in ClimateList_Add, which turns a library index into the
 * climate's pointer. Nothing here locks; CMapGroup's methods hold the group lock around these
 * calls.
 */
#include "project/ClimateList.h"
#include "core/StrFormat.h"

#include "core/Report.h"
#include "core/VarList.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"

namespace vorn {

bool ClimateList_Get(const CVarList& list, int index, CClimate** ppClimate) {
  if (!ppClimate) return false;
  CClimate* climate = nullptr;
  // The local keeps a failed lookup from touching the caller's pointer.
  if (!list.GetDataI(index, VarID_Climate, &climate) || !climate) return false;
  *ppClimate = climate;
  return true;
}

int ClimateList_IndexOf(const CVarList& list, const char* name) {
  if (!name || !*name) return -1;
  for (int i = 0; i < list.GetCount(); ++i) {
    CClimate* climate = nullptr;
    if (ClimateList_Get(list, i, &climate) && climate->m_Name == name) return i;
  }
  return -1;
}

bool ClimateList_GetByName(const CVarList& list, const char* name, CClimate** ppClimate) {
  int index = ClimateList_IndexOf(list, name);
  return index >= 0 && ClimateList_Get(list, index, ppClimate);
}

bool ClimateList_Add(CVarList& list, int appIndex) {
  CResourceLibrary* resources = GetResourceLibrary();
  const int count = resources ? resources->GetClimateCount() : 0;
  // Without a library count is 0, so every index is refused here and resources cannot be null
  // further down.
  if (appIndex < 0 || appIndex >= count) {
    ReportErrorF("CMapGroup::AddClimate error:\r\n - Climate index out of range (%d/%d)", appIndex, count);
    return false;
  }
  CClimate* climate = nullptr;
  if (!resources->GetClimate(appIndex, &climate) || !climate) {
    ReportErrorF("CMapGroup::AddClimate error:\r\n - Cannot retrieve all climate %d of %d", appIndex, count);
    return false;
  }
  // The pointer is compared first, which finds the climate whatever name its item carries; the
  // name test after it catches a different climate under a name already taken.
  for (int i = 0; i < list.GetCount(); ++i) {
    CClimate* listed = nullptr;
    if (ClimateList_Get(list, i, &listed) && listed == climate) return true;
  }
  if (!climate->m_Name.empty() && list.FindItemA(climate->m_Name) >= 0) return true;
  if (!list.AddData(VarID_Climate, climate->m_Name.c_str(), climate)) {
    ReportErrorF("CMapGroup::AddClimate error:\r\n - Cannot create local reference to climate '%s'",
                 climate->m_Name.c_str());
    return false;
  }
  return true;
}

int ClimateList_Remove(CVarList& list, const CClimate* climate) {
  int removed = 0;
  // Runs from the end because a deletion moves the later items down by one; counting upwards would
  // step over the neighbour of each deleted item.
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    CClimate* listed = nullptr;
    if (ClimateList_Get(list, i, &listed) && listed == climate && list.DeleteItemI(i)) ++removed;
  }
  return removed;
}

bool ClimateList_AddByName(CVarList& list, const char* name) {
  CResourceLibrary* resources = GetResourceLibrary();
  const std::string wanted = name ? name : "";
  const int index = resources ? resources->FindClimate(wanted.c_str(), true) : -1;
  if (index >= 0) return ClimateList_Add(list, index);
  ReportErrorF("CMapGroup::AddClimate error:\r\n - climate '%s' not found", wanted.c_str());
  return false;
}

}  // namespace vorn
