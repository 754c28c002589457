#include "project/ProjectClimates.h"

#include <strings.h>

#include "app/VornApp.h"
#include "core/VarList.h"
#include "project/Climate.h"
#include "project/ClimateList.h"

namespace vorn {

std::string AppClimateName(int index) {
  CVornApp* app = GetVornApp();
  CClimate* climate = nullptr;
  if (!app || !app->GetClimate(index, &climate) || !climate) return {};
  return climate->m_Name;
}

bool AddProjectClimateByName(CVarList& projectClimates, const std::string& name) {
  // Found by a loop of its own: a missing climate is the caller's notice,
  // not an error report.
  CVornApp* app = GetVornApp();
  const int count = app ? app->GetClimateCount() : 0;
  for (int i = 0; i < count; ++i) {
    CClimate* climate = nullptr;
    if (app->GetClimate(i, &climate) && climate &&
        strcasecmp(climate->m_Name.c_str(), name.c_str()) == 0)
      return ClimateList_Add(projectClimates, i);
  }
  return false;
}

std::string ProjectClimateFileName(const CVarList& projectClimates, int index) {
  CClimate* climate = nullptr;
  if (!ClimateList_Get(projectClimates, index, &climate) || !climate) return {};
  return climate->m_FileName;
}

}  // namespace vorn
