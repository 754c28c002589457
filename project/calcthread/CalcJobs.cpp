/*
 * Holds the fixed table of job codes and, beside it, a locked map of the steps registered for
 * them. The thread procedure reads the table to check a code and choose the map to show, and
 * RunCalc fetches the step itself. Registration may come from other threads, so the map is touched
 * only under g_stepLock, and callers get copies that they run after the lock is released.
 */
#include "project/calcthread/CalcJobs.h"

#include <map>
#include <mutex>

namespace vorn {

namespace {

// A code must appear once, since the search stops at the first match. The map name counts only
// when the step returns true: a successful kJobRunBatch ends with "TX" shown, while kJobCrop has
// null here because its step shows the map itself.
const SCalcJobInfo kJobs[] = {
    {kJobGenDM, "DM_GenMap", "DM", true},
    {kJobGenHF, "HF_GenMap", "HF", true},
    {kJobFloodAll, "WM_FloodAll", "WM", true},
    {kJobGenAM, "AM_GenMap", "AM", true},
    {kJobGenTN, "TN_GenMap", "TN", true},
    {kJobGenLM, "LM_GenMap", "LM", true},
    {kJobGenTX, "TX_GenMap", "TX", true},
    {kJobRunBatch, "RunBatch", "TX", true},
    {kJobAutoComplete, "AutoComplete", nullptr, true},
    {kJobHF_Clamp, "HF_ClampMapThreadProc", "HF", true},
    {kJobHF_Scale, "HF_ScaleMapThreadProc", "HF", true},
    {kJobHF_Shift, "HF_ShiftMapThreadProc", "HF", true},
    {kJobHF_Clip, "HF_ClipMapThreadProc", "HF", true},
    {kJobHF_GradFilter, "HF_GradFilterThreadProc", "HF", true},
    {kJobHF_CurvFilter, "HF_CurvFilterThreadProc", "HF", true},
    {kJobHF_Inflate, "HF_InflateThreadProc", "HF", true},
    {kJobHF_None209, nullptr, nullptr, false},
    {kJobHF_Pomerane16, "calc_HF_Pomerane16", "HF", true},
    {kJobHF_Pomerane32, "calc_HF_Pomerane32", "HF", true},
    {kJobHF_Pomerane64, "calc_HF_Pomerane64", "HF", true},
    {kJobHF_Pomerane128, "calc_HF_Pomerane128", "HF", true},
    {kJobHF_None214, nullptr, nullptr, false},
    {kJobFloodSea, "WM_FloodSea", "WM", true},
    {kJobFloodLakes, "WM_FloodLakes", "WM", true},
    {kJobWaterTable, "FloodWaterTable", "WM", true},
    {kJobManualFlood, "WM_ManualFloodCalc", nullptr, true},
    {kJobMaskGenList, "MaskGenList", nullptr, true},
    {kJobAlphaLayerList, "Alpha_GenLayerList", nullptr, true},
    {kJobAlphaMaps, "Alpha_GenMaps", nullptr, true},
    {kJobRunBatchQueue, "RunBatchQueue", "TX", true},
    {kJobResample, "ResampleThreadProc", nullptr, true},
    {kJobCrop, "CropThreadProc", nullptr, true},
    {kJobOpThread, "OpThreadProc", nullptr, true},
    {kJobCalcScript, "RunCalcScriptThreadProc", nullptr, true},
    {kJobViewRedraw, "RedrawBufferThreadProc", nullptr, false},
};

struct SCalcStep {
  CalcStepFn step;
  CalcDropFn drop;
};

std::mutex g_stepLock;  // guards Steps()
// The reference is valid to use only while g_stepLock is held. The map is built at first use, so a
// registration does not depend on the order in which static objects are set up.
std::map<int32_t, SCalcStep>& Steps() {
  static std::map<int32_t, SCalcStep> steps;
  return steps;
}

}  // namespace

const SCalcJobInfo* FindCalcJob(int32_t code) {
  for (const SCalcJobInfo& job : kJobs) {
    if (job.code == code) return &job;
  }
  return nullptr;
}

bool RegisterCalcStep(int32_t code, CalcStepFn step, CalcDropFn drop) {
  const SCalcJobInfo* job = FindCalcJob(code);
  // An empty step is refused, because RunCalc reads an empty function as "nothing registered".
  if (!job || !job->canHaveStep || !step) return false;
  std::lock_guard lock(g_stepLock);
  // Step and drop are replaced together: registering again without a drop also removes the earlier
  // one.
  Steps()[code] = {std::move(step), std::move(drop)};
  return true;
}

bool UnregisterCalcStep(int32_t code) {
  std::lock_guard lock(g_stepLock);
  return Steps().erase(code) > 0;
}

CalcStepFn GetCalcStep(int32_t code) {
  std::lock_guard lock(g_stepLock);
  auto it = Steps().find(code);
  // The copy stays callable even if the step is unregistered or replaced while the job runs.
  return it == Steps().end() ? CalcStepFn{} : it->second.step;
}

CalcDropFn GetCalcDrop(int32_t code) {
  std::lock_guard lock(g_stepLock);
  auto it = Steps().find(code);
  return it == Steps().end() ? CalcDropFn{} : it->second.drop;
}

}  // namespace vorn
