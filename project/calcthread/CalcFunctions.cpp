/*
 * Ties six job codes to the CMapGroup methods that run them, so that RunCalc can find each step by
 * its code. All six rows of the job table accept a step, and a repeated call just stores the same
 * steps again.
 */
#include "project/calcthread/CalcFunctions.h"

#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

bool RegisterProjectFunctions() {
  RegisterCalcStep(kJobCalcScript, [](CMapGroup& group) { return group.RunCalcScriptThreadProc(); });
  RegisterCalcStep(kJobResample, [](CMapGroup& group) { return group.ResampleThreadProc(); });
  RegisterCalcStep(kJobCrop, [](CMapGroup& group) { return group.CropThreadProc(); });
  RegisterCalcStep(kJobAutoComplete, [](CMapGroup& group) { return group.AutoComplete(); });
  RegisterCalcStep(kJobRunBatch, [](CMapGroup& group) { return group.RunBatch(); });
  RegisterCalcStep(kJobRunBatchQueue, [](CMapGroup& group) { return group.RunBatchQueue(); });
  return true;
}

}  // namespace vorn
