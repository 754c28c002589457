#include "project/ClimateList.h"
#include "project/Climate.h"
#include "project/LandType.h"

#include <atomic>

namespace vorn {

namespace {
std::atomic<ProjectClimateListSource> g_source{nullptr};
}

void SetProjectClimateListSource(ProjectClimateListSource source) { g_source.store(source); }

CVarList* GetProjectClimateList() {
  ProjectClimateListSource source = g_source.load();
  return source ? source() : nullptr;
}

bool calc_AM_GetClimate(uint16_t code, CClimate** ppClimate) {
  CVarList* list = GetProjectClimateList();
  return list && ClimateList_Get(*list, code & 0xFF, ppClimate);
}

}  // namespace vorn
