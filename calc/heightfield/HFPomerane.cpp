#include "calc/heightfield/HFPomerane.h"

#include "calc/CalcFrame.h"
#include "core/Var.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// recipe: the registered name; timer: the run-time setting after "CalcTimers.".
bool CallRecipe(const char* recipe, const char* timer) {
  CCalcRun run(recipe);  // the run time counts from here
  CVar* funcVar = CQevRegistry::GetQevFuncVar(recipe);
  CQevFunc* func = funcVar ? funcVar->As<CQevFunc>() : nullptr;
  if (!func) return false;
  CVar result;
  const bool no = false;
  if (!result.Create(VarID_bool) || !result.SetValue(&no)) return false;
  if (!func->CallFunction(nullptr, &result)) return false;
  run.FetchGroup(nullptr);
  run.RecordRunTime(timer);
  bool value = false;
  return result.IsType(VarID_bool) && result.GetValue(&value) && value;
}

}  // namespace

bool calc_HF_Pomerane16() { return CallRecipe("calc.HF.Pomerane16", "HF.Pomerane16"); }
bool calc_HF_Pomerane32() { return CallRecipe("calc.HF.Pomerane32", "HF.Pomerane32"); }
bool calc_HF_Pomerane64() { return CallRecipe("calc.HF.Pomerane64", "HF.Pomerane64"); }
bool calc_HF_Pomerane128() { return CallRecipe("calc.HF.Pomerane128", "HF.Pomerane128"); }

}  // namespace vorn
