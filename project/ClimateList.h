#pragma once
// The project's climate list: items of type 340, each named after its
// climate and pointing, without owning it, at the application's CClimate.
// These functions back CMapGroup's climate operations (GetClimate,
// GetClimateIndex, GetClimateByName, AddClimate by index and by name); they
// take the list so that they work on any project.
#include <string>

namespace vorn {

class CClimate;
class CMaterial;
class CVarList;

// False for a null receiver, a bad index or an item that is not type 340.
bool ClimateList_Get(const CVarList& list, int index, CClimate** ppClimate);
// Exact, case-sensitive name; -1 for a null or empty name or no match.
int ClimateList_IndexOf(const CVarList& list, const char* name);
bool ClimateList_GetByName(const CVarList& list, const char* name, CClimate** ppClimate);
// Adds the application climate of that index (reported as
// "CMapGroup::AddClimate error: ..."); a climate already listed, or a name
// already in the list, leaves the list as it is and succeeds.
bool ClimateList_Add(CVarList& list, int appIndex);
// The first application climate whose name equals name ignoring case.
bool ClimateList_AddByName(CVarList& list, const char* name);
// Removes every item that refers to climate; the number removed.
int ClimateList_Remove(CVarList& list, const CClimate* climate);

// Before the application deletes one of its climates or materials: the
// project drops its references to the climate, and land types bound to the
// material are unbound, so that nothing is left pointing at freed memory.
void ReleaseAppClimate(const CClimate* climate);
void ReleaseAppMaterial(const CMaterial* material);

}  // namespace vorn

namespace vorn {

// Where the attributes-map lookups find the project's climate list: the
// project object sets a source that gives its list (null while there is no
// project).
using ProjectClimateListSource = CVarList* (*)();
void SetProjectClimateListSource(ProjectClimateListSource source);
CVarList* GetProjectClimateList();

}  // namespace vorn
