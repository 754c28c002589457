#include "calc/heightfield/HFPomerane.h"

#include <cstdint>

#include "calc/CalcFrame.h"
#include "core/Var.h"
#include "extensions/registry/Registry.h"
#include "maps/TileSize.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// recipe: the registered name; timer: the run-time setting after "CalcTimers.".
bool CallRecipe(const char* recipe, const char* timer) {
  CCalcRun run(recipe);  // the run time counts from here
  // The recipe frees the old heightfield before it makes the mosaic.
  if (CMapGroup* group = GetMapGroup(); group && !HF_MosaicTileSizeAccepted(*group)) return false;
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

bool HF_MosaicTileSizeAccepted(const CMapGroup& group) {
  bool mosaic = false;
  if (!group.GetSetting("HF.MosaicFlag", mosaic) || !mosaic) return true;
  // A missing side is the generator's to report, as its other settings.
  int32_t tileSize = 0;
  return !group.GetSetting("HF.MosaicSize", tileSize) || AcceptTileSize(tileSize);
}

bool calc_HF_Pomerane16() { return CallRecipe("calc.HF.Pomerane16", "HF.Pomerane16"); }
bool calc_HF_Pomerane32() { return CallRecipe("calc.HF.Pomerane32", "HF.Pomerane32"); }
bool calc_HF_Pomerane64() { return CallRecipe("calc.HF.Pomerane64", "HF.Pomerane64"); }
bool calc_HF_Pomerane128() { return CallRecipe("calc.HF.Pomerane128", "HF.Pomerane128"); }

}  // namespace vorn
