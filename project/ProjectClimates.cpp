#include "project/ProjectClimates.h"

#include <strings.h>

#include "core/VarList.h"
#include "project/ClimateList.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

std::string AppClimateName(int index) {
  CResourceLibrary* resources = GetResourceLibrary();
  CClimate* climate = nullptr;
  if (!resources || !resources->GetClimate(index, &climate) || !climate) return {};
  return climate->m_Name;
}

bool AddProjectClimateByName(CVarList& projectClimates, const std::string& name) {
  // Found by a loop of its own: a missing climate is the caller's notice,
  // not an error report.
  CResourceLibrary* resources = GetResourceLibrary();
  const int index = resources ? resources->FindClimate(name.c_str(), true) : -1;
  return index >= 0 && ClimateList_Add(projectClimates, index);
}

std::string ProjectClimateFileName(const CVarList& projectClimates, int index) {
  CClimate* climate = nullptr;
  if (!ClimateList_Get(projectClimates, index, &climate) || !climate) return {};
  return climate->m_FileName;
}

}  // namespace vorn
