// The project's side of the climates: the climate operations of CMapGroup
// over its climate list, and where the attributes-map code lookups find
// that list.
#include <atomic>
#include <mutex>

#include "project/ClimateList.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

namespace {
std::atomic<ProjectClimateListSource> g_source{nullptr};
}

void SetProjectClimateListSource(ProjectClimateListSource source) { g_source.store(source); }

// Without a source of its own the lookups use the application's project,
// so that codes resolve as soon as start-up has made it.
CVarList* GetProjectClimateList() {
  if (ProjectClimateListSource source = g_source.load()) return source();
  CMapGroup* group = GetMapGroup();
  return group ? group->GetClimateList() : nullptr;
}

bool calc_AM_GetClimate(uint16_t code, CClimate** ppClimate) {
  if (ProjectClimateListSource source = g_source.load()) {
    CVarList* list = source();
    return list && ClimateList_Get(*list, code & 0xFF, ppClimate);
  }
  // The project's own accessor takes its lock: calculations read the list
  // on their thread.
  CMapGroup* group = GetMapGroup();
  return group && group->GetClimate(code & 0xFF, ppClimate);
}

void ReleaseAppClimate(const CClimate* climate) {
  CMapGroup* group = GetMapGroup();
  if (!group || !climate) return;
  std::lock_guard lock(group->GetGroupLock());
  ClimateList_Remove(*group->GetClimateList(), climate);
}

void ReleaseAppMaterial(const CMaterial* material) {
  CResourceLibrary* resources = GetResourceLibrary();
  if (!resources || !material) return;
  for (int i = 0; i < resources->GetClimateCount(); ++i) {
    CClimate* climate = nullptr;
    if (!resources->GetClimate(i, &climate) || !climate) continue;
    for (int j = 0; j < climate->GetLandTypeCount(); ++j) {
      CLandType* lt = nullptr;
      if (climate->GetLandType(j, &lt) && lt->m_Material == material) lt->m_Material = nullptr;
    }
  }
}

// ---- CMapGroup ----

bool CMapGroup::GetClimate(int index, CClimate** ppClimate) const {
  std::lock_guard lock(m_groupLock);
  return ClimateList_Get(m_climates, index, ppClimate);
}

int CMapGroup::GetClimateIndex(const char* name) const {
  std::lock_guard lock(m_groupLock);
  return ClimateList_IndexOf(m_climates, name);
}

bool CMapGroup::GetClimateByName(const char* name, CClimate** ppClimate) const {
  std::lock_guard lock(m_groupLock);
  return ClimateList_GetByName(m_climates, name, ppClimate);
}

bool CMapGroup::AddClimate(int appIndex) {
  std::lock_guard lock(m_groupLock);
  return ClimateList_Add(m_climates, appIndex);
}

bool CMapGroup::AddClimate(const char* name) {
  std::lock_guard lock(m_groupLock);
  return ClimateList_AddByName(m_climates, name);
}

}  // namespace vorn
