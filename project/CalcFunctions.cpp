/*
 * Binds three job codes to the CMapGroup steps that carry them out, and publishes the tile runner
 * in the function registry.
 */
#include "project/CalcFunctions.h"

#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/calcthread/TileRunner.h"

namespace vorn {

bool RegisterProjectFunctions() {
  RegisterCalcStep(kJobCalcScript, [](CMapGroup& group) { return group.RunCalcScriptThreadProc(); });
  RegisterCalcStep(kJobResample, [](CMapGroup& group) { return group.ResampleThreadProc(); });
  RegisterCalcStep(kJobCrop, [](CMapGroup& group) { return group.CropThreadProc(); });
  // Only the registry row needs this guard; the job steps above are set again on each call.
  if (CQevRegistry::QevFuncExists("threadman.RunTiles")) return true;
  return RegisterQevFuncTable({
      {"threadman.RunTiles",
       &threadman_RunTiles,
       VarID_bool,
       {{VarID_QevFunc, "hTileFn"}, {VarID_varlist, "TileList"}}},
  });
}

}  // namespace vorn
