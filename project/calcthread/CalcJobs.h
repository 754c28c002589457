#pragma once
// The job table of the calculation thread: every job code the thread knows,
// the step that runs it and the map shown after a successful step. The
// steps arrive with their subsystems, which register them here at start-up
// (RegisterCalcStep); a known code whose step is not registered fails in the
// dispatch with "CMapGroup::RunCalc error ... Invalid command ID", a code
// outside the table in the thread procedure.
#include <cstdint>
#include <functional>

namespace vorn {

class CMapGroup;

using CalcStepFn = std::function<bool(CMapGroup&)>;
// What a job's subsystem does when its job ends without running the step
// (no map view): takes back what its starter queued for the step.
using CalcDropFn = std::function<void(CMapGroup&)>;

enum ECalcJob : int32_t {
  kJobGenDM = 1,
  kJobGenHF = 2,
  kJobFloodAll = 3,
  kJobGenAM = 4,
  kJobGenTN = 5,
  kJobGenLM = 6,
  kJobGenTX = 7,
  kJobRunBatch = 8,
  kJobAutoComplete = 9,
  kJobHF_Clamp = 202,
  kJobHF_Scale = 203,
  kJobHF_Shift = 204,
  kJobHF_Clip = 205,
  kJobHF_GradFilter = 206,
  kJobHF_CurvFilter = 207,
  kJobHF_Inflate = 208,
  kJobHF_None209 = 209,
  kJobHF_Pomerane16 = 210,
  kJobHF_Pomerane32 = 211,
  kJobHF_Pomerane64 = 212,
  kJobHF_Pomerane128 = 213,
  kJobHF_None214 = 214,
  kJobFloodSea = 301,
  kJobFloodLakes = 302,
  kJobWaterTable = 303,
  kJobManualFlood = 304,
  kJobMaskGenList = 401,
  kJobAlphaLayerList = 701,
  kJobAlphaMaps = 702,
  kJobRunBatchQueue = 801,
  kJobResample = 1001,
  kJobCrop = 1002,
  kJobOpThread = 2001,
  kJobCalcScript = 2002,
  kJobViewRedraw = 3001,
};

struct SCalcJobInfo {
  int32_t code;
  const char* stepName;  // for the log
  const char* mapShown;  // after a successful step; null: none
  bool canHaveStep;      // false for 209 and 214, and for 3001 (the view's)
};

// The row of a code, or null for a code outside the table.
const SCalcJobInfo* FindCalcJob(int32_t code);

// Registers (or replaces) the step of a known code, with the optional drop
// of a job that is not run; false for codes outside the table or that take
// no step. Thread-safe.
bool RegisterCalcStep(int32_t code, CalcStepFn step, CalcDropFn drop = {});
// Removes the step and the drop.
bool UnregisterCalcStep(int32_t code);
// A copy of the step (or drop) of a code (empty when none is registered).
CalcStepFn GetCalcStep(int32_t code);
CalcDropFn GetCalcDrop(int32_t code);

}  // namespace vorn
