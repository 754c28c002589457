/*
 * Forwards map loads and saves to the application's CMapGroup, and the summary export to a
 * registered function. Without a project each call returns false.
 */
#include "project/MapFileHelpers.h"

#include "core/Report.h"
#include "extensions/registry/Registry.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

bool LoadMapFromFile(const char* fileName, CMapWrap* map, int mapType, float horizScale, bool wrap, bool progress) {
  CMapGroup* group = GetMapGroup();
  if (!group || !map) return false;
  if (!group->LoadMapFile2(map, fileName, mapType, nullptr, false, progress)) return false;
  // Scale and wrap follow the load, so the caller's values are the last ones set; a failed load
  // returns before either is changed.
  map->SetHorizScale(horizScale);
  map->SetWrapFlag(wrap);
  return true;
}

bool SaveMapToFile(const char* fileName, CMapWrap* map, bool progress) {
  CMapGroup* group = GetMapGroup();
  return group && group->SaveMapFile3(map, fileName, nullptr, false, progress);
}

bool Vornio_SaveProjectSummary() {
  CMapGroup* group = GetMapGroup();
  if (!group) {
    ReportError("Vornio_SaveProjectSummary error:\r\n - invalid group handle");
    return false;
  }
  if (!group->IsProjectInit()) {
    ReportError("Vornio_SaveProjectSummary error:\r\n - map project isn't initialised");
    return false;
  }
  if (!group->HasProjectPath()) {
    ReportError("Vornio_SaveProjectSummary error:\r\n - map project name is invalid");
    return false;
  }
  const char* kFunction = "Pellimore.ExportSummary";
  if (!CQevRegistry::QevFuncExists(kFunction)) {
    WriteLogStr("Vornio_SaveProjectSummary warning:\r\n - function 'Pellimore.ExportSummary' was not found");
    return false;
  }
  // Two answers are needed: ok tells whether the call went through, value whether the function
  // itself returned true. value starts as false, so a result that cannot be read counts as a
  // failure.
  CVar result;
  bool ok = result.Create(VarID_bool, "rval") && CQevRegistry::CallByName(kFunction, nullptr, &result);
  bool value = false;
  if (ok) result.Get(value);
  if (!ok || !value) {
    ReportError("Vornio_SaveProjectSummary error:\r\n - call to 'Pellimore.ExportSummary'");
    return false;
  }
  return true;
}

}  // namespace vorn
