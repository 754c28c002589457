#include "project/CalcFunctions.h"

#include <string>

#include "core/Report.h"
#include "core/settings/SettingsTree.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

bool RegisterProjectFunctions() {
  RegisterCalcStep(kJobCalcScript, [](CMapGroup& group) { return group.RunCalcScriptThreadProc(); });
  RegisterCalcStep(kJobResample, [](CMapGroup& group) { return group.ResampleThreadProc(); });
  RegisterCalcStep(kJobCrop, [](CMapGroup& group) { return group.CropThreadProc(); });
  return true;
}

bool AddCalcCallback(const char* name, CVar* funcVar) {
  if (!name || !*name) {
    ReportError("qevfunc_calcman_AddCallback error:\r\n - invalid callback name");
    return false;
  }
  if (!funcVar || !funcVar->IsType(VarID_QevFunc)) {
    ReportError("qevfunc_calcman_AddCallback error:\r\n - invalid callback function");
    return false;
  }
  std::string path = std::string("Fennmark.mem.temp.calcman.callbacks.") + name;
  bool ok = false;
  WithSettingsTree([&](CVarList& tree) {
    CVarList* list = nullptr;
    if (!tree.GetOrCreateDataEx(VarID_varlist, path.c_str(), &list) || !list) return;
    CVar* item = nullptr;
    if (!list->Create(VarID_hvar, "", &item) || !item) return;
    auto* slot = static_cast<CVar**>(item->GetDataPtr());
    if (!slot) return;
    *slot = funcVar;
    ok = true;
  });
  if (!ok) ReportError("qevfunc_calcman_AddCallback error:\r\n - cannot add callback");
  return ok;
}

}  // namespace vorn
