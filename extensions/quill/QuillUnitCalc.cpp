// Unit Calc: calculations on the project's maps, as bridges.
#include <cstdint>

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
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_calc_HF_Resample error: cannot get rval data");
  CMapWrap* hf = nullptr;
  // No heightfield: the statement fails with the engine's messages only.
  if (!GetMap("HF", &hf) || !hf) return false;
  *result = calc_map_Resize(hf, nullptr, nx, ny, 0);
  return true;
}

}  // namespace

bool qfunc_calc_Register() {
  return RegisterQuillTable({
      {"Calc.calc_HF_Resample", qfunc_calc_HF_Resample, VarID_bool, {{VarID_int, "nx"}, {VarID_int, "ny"}}},
  });
}

}  // namespace vorn
