// The host API family project.
#include "extensions/hostapi/HostApiProject.h"

#include <mutex>
#include <string>

#include "core/Report.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostApiMap.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

QevHVar ExtFunc_project_GetMap(QevHVar hID, const char* MapName) { return ProjectMapVar(MapName, true); }

// GetMinMaxAlt takes untyped pointers, so the map type is tested first: that test ties them to the
// two floats.
bool ExtFunc_project_GetHeightfieldRange(QevHVar hID, float* Min, float* Max) {
  const CVar* var = ProjectMapVar("HF", true);
  CMapWrap* hf = var ? var->As<CMapWrap>() : nullptr;
  return hf && hf->IsMapType(MAPTYPE_HF) && hf->GetMinMaxAlt(static_cast<void*>(Min), static_cast<void*>(Max));
}

bool ExtFunc_project_GetSettingsList(QevHVar hID, QevHVar hList) {
  CVar* list = HVar(hList);
  CMapGroup* project = GetMapGroup();
  CVarList* settings = project ? project->GetSettingsList() : nullptr;
  if (!list || !list->IsType(VarID_varlist) || !settings) return false;
  // Walks up from the list's parent to the root and compares values, not variables: a list several
  // levels deep is still caught when the walk reaches the owner whose value is the settings list.
  for (const CVar* owner = list->GetParentVar(); owner; owner = owner->GetParentVar())
    if (owner->GetDataPtr() == settings) {
      ReportError("ExtFunc_project_GetSettingsList error:\r\n - the list lies inside the project settings");
      return false;
    }
  // The last argument leaves the settings owned by the project, so freeing the plug-in's variable
  // does not free them.
  return list->SetDataPtr(settings, true, false);
}

const char* ExtFunc_project_GetProjectFilename(QevHVar hID) {
  CMapGroup* project = GetMapGroup();
  if (!project) return nullptr;
  std::lock_guard lock(project->GetGroupLock());
  std::string* path = nullptr;
  // The path variable is made when the project has none yet.
  if (!project->GetGroupVarList()->GetOrCreateData(VarID_string, "ProjectPath", &path) || !path) return nullptr;
  return path->c_str();
}

}  // namespace vorn
