// Unit Calc: calculations on the project's maps, as bridges.
#include <cstdint>
#include <string>

#include "calc/heightfield/HFRange.h"
#include "calc/steps/GenSteps.h"
#include "extensions/quill/QuillArgs.h"
#include "extensions/quill/QuillUnits.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "project/MapGroup.h"

namespace vorn {

using namespace quill;

namespace {

// Resizes the project heightfield in place.
bool qfunc_calc_HF_Resample(CVar* rval, CVarList* args, CQuillBlock*) {
  if (!GetMapGroup()) return Fail("qfunc_calc_HF_Resample error: cannot get group");
  int32_t nx = 0, ny = 0;
  if (!ReadArg(args, "nx", nx)) return Fail("qfunc_calc_HF_Resample error: error retrieving nx argument");
  if (!ReadArg(args, "ny", ny)) return Fail("qfunc_calc_HF_Resample error: error retrieving ny argument");
  // Fetched before the resize, so the heightfield is not changed when there is nowhere to store
  // the outcome.
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_calc_HF_Resample error: cannot get rval data");
  CMapWrap* hf = nullptr;
  // No heightfield: the statement fails with the engine's messages only.
  if (!GetMap("HF", &hf) || !hf) return false;
  *result = calc_map_Resize(hf, nullptr, nx, ny, 0);
  // Two outcomes are kept apart: returning false ends the running block, while a resize that
  // failed only stores false as the call's value and the script goes on.
  return true;
}

// The design-map steps without arguments, one row each.
template <bool (*Step)(CMapGroup&)>
bool DMStep(CVar* rval, const char* func) {
  // Step is fixed at compile time, one instance per wrapper; func serves only as prefix of the
  // messages. As in the resample call, a step that returns false is a value for the script, not a
  // failed statement.
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail(std::string(func) + " error: cannot get group");
  bool* result = Result<bool>(rval);
  if (!result) return Fail(std::string(func) + " error: cannot get rval data");
  *result = Step(*group);
  return true;
}

// The wrapper gives the template the three-parameter signature that the registration table takes.
bool qfunc_calc_DM_CreateFromHF(CVar* rval, CVarList*, CQuillBlock*) {
  return DMStep<&DM_CreateFromHF>(rval, "qfunc_calc_DM_CreateFromHF");
}

bool qfunc_calc_DM_GenAuxLayers(CVar* rval, CVarList*, CQuillBlock*) {
  return DMStep<&DM_GenAuxLayers>(rval, "qfunc_calc_DM_GenAuxLayers");
}

bool qfunc_calc_DM_CreateFromHF_SubSample(CVar* rval, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  int32_t factor = 0;
  // The prototype has a single argument, HF_in_DM, read here by its position 0 instead of by name.
  if (!group || !ReadArg(args, 0, factor)) return Fail("qfunc_calc_DM_CreateFromHF_SubSample error: cannot get group");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_calc_DM_CreateFromHF_SubSample error: cannot get rval data");
  *result = DM_CreateFromHF_SubSample(*group, factor);
  return true;
}

// Clips the altitudes of any heightfield the script holds.
bool qfunc_calc_HF_ClipRange(CVar* rval, CVarList* args, CQuillBlock*) {
  // A type number with an untyped pointer: the script passes the map itself, so this call does not
  // need the project's group.
  TypePtr pair{nullptr, 0};
  float clipAlt = 0, setAlt = 0;
  int32_t clipMode = 0;
  bool showProgress = false;
  if (!ReadArg(args, "pMap", pair)) return Fail("qfunc_calc_HF_ClipRange error: error retrieving pMap argument");
  if (!ReadArg(args, "ClipAlt", clipAlt))
    return Fail("qfunc_calc_HF_ClipRange error: error retrieving ClipAlt argument");
  if (!ReadArg(args, "SetAlt", setAlt)) return Fail("qfunc_calc_HF_ClipRange error: error retrieving SetAlt argument");
  if (!ReadArg(args, "ClipMode", clipMode))
    return Fail("qfunc_calc_HF_ClipRange error: error retrieving ClipMode argument");
  if (!ReadArg(args, "ShowProgress", showProgress))
    return Fail("qfunc_calc_HF_ClipRange error: error retrieving ShowProgress argument");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_calc_HF_ClipRange error: cannot get rval data");
  // The pointer carries no type of its own, so the tag must be checked before the cast below;
  // another type number would make the cast read a foreign object as a map.
  if (pair.type != VarID_map) return Fail("qfunc_calc_HF_ClipRange error: invalid pMap type");
  if (!pair.ptr) return Fail("qfunc_calc_HF_ClipRange error: NULL pMap");
  *result = calc_HF_ClipMap(static_cast<CMapWrap*>(pair.ptr), clipAlt, setAlt, clipMode, showProgress);
  return true;
}

}  // namespace

// Ties each qualified script name to its entry, return type and prototype. The argument names here
// must equal the strings given to ReadArg, so renaming "nx" means changing both places. Likewise
// VarID_bool must match the Result<bool> each entry asks for, because the result variable is
// created from this type before the call.
bool qfunc_calc_Register() {
  return RegisterQuillTable({
      {"Calc.calc_DM_CreateFromHF", qfunc_calc_DM_CreateFromHF, VarID_bool, {}},
      {"Calc.calc_DM_CreateFromHF_SubSample",
       qfunc_calc_DM_CreateFromHF_SubSample,
       VarID_bool,
       {{VarID_int, "HF_in_DM"}}},
      {"Calc.calc_DM_GenAuxLayers", qfunc_calc_DM_GenAuxLayers, VarID_bool, {}},
      {"Calc.calc_HF_Resample", qfunc_calc_HF_Resample, VarID_bool, {{VarID_int, "nx"}, {VarID_int, "ny"}}},
      {"Calc.calc_HF_ClipRange",
       qfunc_calc_HF_ClipRange,
       VarID_bool,
       {{VarID_typeptr, "pMap"},
        {VarID_float, "ClipAlt"},
        {VarID_float, "SetAlt"},
        {VarID_int, "ClipMode"},
        {VarID_bool, "ShowProgress"}}},
  });
}

}  // namespace vorn
