// The project's side of the climates: the climate operations of CMapGroup
// over its climate list, and where the attributes-map code lookups find
// that list.
#include <atomic>
#include <mutex>

#include "core/Report.h"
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
  // The source is loaded once into a local, so a change by another thread between the test and the
  // call cannot lead to calling null.
  if (ProjectClimateListSource source = g_source.load()) return source();
  CMapGroup* group = GetMapGroup();
  return group ? group->GetClimateList() : nullptr;
}

namespace {
enum class EClimateLookup { kFound, kNoProject, kNoClimate };

// The low byte of code is the climate's index in the project list and the high byte is the land
// type's index within that climate: 0x0302 means climate 2, land type 3. The result keeps a
// missing project apart from a missing climate, so that calc_AM_GetClimate can report the right
// one.
EClimateLookup LookupClimate(uint16_t code, CClimate** ppClimate) {
  if (ProjectClimateListSource source = g_source.load()) {
    CVarList* list = source();
    // A source that is set but gives no list means there is no project; the lookup does not fall
    // back to the application's group.
    if (!list) return EClimateLookup::kNoProject;
    return ClimateList_Get(*list, code & 0xFF, ppClimate) ? EClimateLookup::kFound : EClimateLookup::kNoClimate;
  }
  // The project's own accessor takes its lock: calculations read the list
  // on their thread.
  CMapGroup* group = GetMapGroup();
  if (!group) return EClimateLookup::kNoProject;
  return group->GetClimate(code & 0xFF, ppClimate) ? EClimateLookup::kFound : EClimateLookup::kNoClimate;
}
}  // namespace

// The quiet lookup: a code that does not resolve gives false without a report. calc_AM_GetClimate
// does the same search and reports the reason.
bool calc_AM_FindClimate(uint16_t code, CClimate** ppClimate) {
  return ppClimate && LookupClimate(code, ppClimate) == EClimateLookup::kFound;
}

// The && chain keeps the order: climate is set by the time GetLandType is called on it. As code is
// unsigned, code >> 8 lies between 0 and 255.
bool calc_AM_FindLandType(uint16_t code, CLandType** ppLandType) {
  CClimate* climate = nullptr;
  return ppLandType && calc_AM_FindClimate(code, &climate) && climate->GetLandType(code >> 8, ppLandType);
}

bool calc_AM_GetClimate(uint16_t code, CClimate** ppClimate) {
  if (!ppClimate) return false;
  switch (LookupClimate(code, ppClimate)) {
    case EClimateLookup::kFound: return true;
    case EClimateLookup::kNoProject: ReportError("calc_AM_GetClimate error:\r\n - cannot get group handle"); break;
    case EClimateLookup::kNoClimate:
      ReportErrorF("calc_AM_GetClimate error:\r\n - invalid climate ID (%d)", code & 0xFF);
      break;
  }
  return false;
}

// Resolves the climate first, then the land type inside it. For 0x0302 in a climate with three
// types, index 3 is past the last one (2), and the report gives both the index and the count.
bool calc_AM_GetLandType(uint16_t code, CLandType** ppLandType) {
  if (!ppLandType) return false;
  CClimate* climate = nullptr;
  if (!calc_AM_GetClimate(code, &climate) || !climate) {
    ReportError("calc_AM_GetClimate error:\r\n - cannot retrieve climate");
    return false;
  }
  if (climate->GetLandType(code >> 8, ppLandType)) return true;
  ReportErrorF("calc_AM_GetLandType error:\r\n - cannot retrieve land type %d in climate '%s'\r\n - climate has %d types",
               code >> 8, climate->m_Name.c_str(), climate->GetLandTypeCount());
  return false;
}

// ClimateList_Remove does not lock, so the group lock is taken here, as calculations read the list
// on their own thread. The climate is only compared by address, never read.
void ReleaseAppClimate(const CClimate* climate) {
  CMapGroup* group = GetMapGroup();
  if (!group || !climate) return;
  std::lock_guard lock(group->GetGroupLock());
  ClimateList_Remove(*group->GetClimateList(), climate);
}

// Walks the library's climates and not the project's list, so that land types in climates the
// project does not use are unbound too. Only the pointer is cleared; m_MaterialName stays, and
// lookups by that name go on using it.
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

// ClimateList_AddByName continues in the free function ClimateList_Add and not in the AddClimate
// overload above, so the group lock is taken once per call.
bool CMapGroup::AddClimate(const char* name) {
  std::lock_guard lock(m_groupLock);
  return ClimateList_AddByName(m_climates, name);
}

}  // namespace vorn
