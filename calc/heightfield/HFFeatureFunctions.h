#pragma once
// The script-callable side of the inflation, the overlay primitives and the
// feature passes: fifteen "calc.HF." functions, one row of the wrapper
// frame (maps/WrapperTable.h) each, and the project's jobs that run them
// (208 inflation, 210 to 213 the inflation recipes).
#include "core/Var.h"

namespace vorn {

// Name, and whether the wrapper first needs the project ("cannot retrieve
// group"); in the order of registration.
#define VORN_HF_FEATURE_FUNCS(X) \
  X(Inflate, false)              \
  X(InflateMosaic, false)        \
  X(CombineMaps, false)          \
  X(CombineMapsEx, false)        \
  X(ApplyOverlay, false)         \
  X(ApplyOverlayMax, false)      \
  X(ApplyOverlayMin, false)      \
  X(GenPeakOverlay, false)       \
  X(PeakPass, true)              \
  X(MountainPass, true)          \
  X(PlateauPass, true)           \
  X(TerracePass, true)           \
  X(VolcanoPass, true)           \
  X(VolcanoOverlay, true)        \
  X(FileOverlayPass, true)

// qevfunc_calc_HF_Inflate ... : (result variable, argument list).
#define VORN_HF_FEATURE_DECLARE(name, group) bool qevfunc_calc_HF_##name(CVar* hRval, CVar* hArgList);
VORN_HF_FEATURE_FUNCS(VORN_HF_FEATURE_DECLARE)
#undef VORN_HF_FEATURE_DECLARE

// Registers the fifteen functions (a function already registered is kept)
// and the steps of jobs 208 and 210 to 213.
bool RegisterHFFeatureFunctions(const char* stopAt = nullptr);

}  // namespace vorn
