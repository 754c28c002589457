#pragma once
// The host API family project (HostApiProject.cpp): the application's one
// project (CMapGroup) and its maps. Entries that need the project give their
// failure value when there is none.
//
// project.GetSettingsList makes a list variable of the plug-in's refer to
// the project's settings list (its own items freed first), so that the
// plug-in reads and writes the project settings through it. A variable that
// lies inside the project's settings is refused: the settings would then
// contain themselves, and saving them would never end.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_PROJECT_HANDLERS(H) \
  H(project_GetHeightfieldRange)         \
  H(project_GetMap) H(project_GetProjectFilename) H(project_GetSettingsList)

}  // namespace vorn
