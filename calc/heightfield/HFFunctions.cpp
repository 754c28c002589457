/*
 * Exposes the heightfield calculations as callable functions by pairing each registered name with
 * an argument list and a small adapter. The wrapper frame hands an adapter its arguments as an
 * array, and the adapter picks them out by position and passes them to the calculation, whose bool
 * becomes the wrapper's result. The adapters capture nothing and ignore their CVar pointer, so the
 * one thing shared here is the constant table. Registration hands that table to the frame and then
 * adds the job steps, while a second accessor lets other code read the same rows.
 */
#include "calc/heightfield/HFFunctions.h"

#include "calc/heightfield/HFChannel.h"
#include "calc/heightfield/HFFilters.h"
#include "calc/heightfield/HFFractal.h"
#include "calc/heightfield/HFJobs.h"
#include "calc/heightfield/HFPerlin.h"
#include "calc/heightfield/HFRange.h"
#include "calc/heightfield/HFThermal.h"

namespace vorn {

namespace {

constexpr VarTypeID I = VarID_int, U = VarID_uint, F = VarID_float, B = VarID_bool;

// The thermal mask form names its maps in the cycles form's words.
constexpr const char* kThermalMaps = "qevfunc_calc_HF_ErodeThermal";

// Perlin's value messages read "cannot retrieve <name> input input".
SWrapArg PerlinIn(VarTypeID type, const char* name) {
  // For "FeatureScale" the message becomes "cannot retrieve FeatureScale input input". The joined
  // string is a temporary that dies when this return statement ends, so its pointer must not be
  // kept beyond that.
  return ArgVal(type, name, (std::string("cannot retrieve ") + name + " input input").c_str());
}

// In each row a[i] is the i-th entry of the argument list, counted from 0, so inserting or moving
// an argument means renumbering the adapter too. The compiler checks neither the index nor the
// member, as int, float and bool convert into each other silently. Several rows share one
// calculation: ClipAbove and ClipBelow fix the clip mode at 1 and 0, and MinFilter passes its
// value as both limit and replacement, so with MinAlt 100 an altitude of 130 becomes 100 and 80
// stays.
const SWrapperDef kRows[] = {
    // ---- Range operations ----
    {"qevfunc_calc_HF_ClipMap",
     "calc.HF.ClipMap",
     {ArgMap("hMap"), ArgIn(F, "ClipAlt"), ArgIn(F, "SetAlt"), ArgIn(I, "ClipMode"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ClipMap(a[0].map, a[1].f, a[2].f, a[3].i, a[4].b); }},
    {"qevfunc_calc_HF_ClipAbove",
     "calc.HF.ClipAbove",
     {ArgMap("hMap"), ArgIn(F, "ClipAlt"), ArgIn(F, "SetAlt"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ClipMap(a[0].map, a[1].f, a[2].f, 1, a[3].b); }},
    {"qevfunc_calc_HF_ClipBelow",
     "calc.HF.ClipBelow",
     {ArgMap("hMap"), ArgIn(F, "ClipAlt"), ArgIn(F, "SetAlt"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ClipMap(a[0].map, a[1].f, a[2].f, 0, a[3].b); }},
    {"qevfunc_calc_HF_ClampMap",
     "calc.HF.ClampMap",
     {ArgMap("hMap"), ArgIn(F, "MinAlt"), ArgIn(F, "MaxAlt"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ClampMap(a[0].map, a[1].f, a[2].f, a[3].b); }},
    {"qevfunc_calc_HF_ScaleMap",
     "calc.HF.ScaleMap",
     {ArgMap("hMap"), ArgIn(F, "val"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ScaleMap(a[0].map, a[1].f, a[2].b); }},
    {"qevfunc_calc_HF_ShiftMap",
     "calc.HF.ShiftMap",
     {ArgMap("hMap"), ArgIn(F, "val"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ShiftMap(a[0].map, a[1].f, a[2].b); }},
    {"qevfunc_calc_HF_PowerFilter",
     "calc.HF.PowerFilter",
     {ArgMap("hMap"), ArgIn(F, "power"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_PowerFilter(a[0].map, a[1].f, a[2].b); }},
    // MinFilter caps every altitude at MinAlt, MaxFilter raises every one to MaxAlt.
    {"qevfunc_calc_HF_MinFilter",
     "calc.HF.MinFilter",
     {ArgMap("hMap"), ArgIn(F, "MinAlt", "value"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ClipMap(a[0].map, a[1].f, a[1].f, 1, a[2].b); }},
    {"qevfunc_calc_HF_MaxFilter",
     "calc.HF.MaxFilter",
     {ArgMap("hMap"), ArgIn(F, "MaxAlt", "value"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ClipMap(a[0].map, a[1].f, a[1].f, 0, a[2].b); }},
    // ---- Filters ----
    {"qevfunc_calc_HF_GradFilter",
     "calc.HF.GradFilter",
     {ArgMap("hMap"), ArgIn(I, "nLevels"), ArgIn(F, "Threshold"), ArgIn(B, "ShowProgress"), ArgMask("pMaskMap")},
     [](const UWrapVal* a, CVar*) { return calc_HF_GradFilter(a[0].map, a[1].i, a[2].f, a[3].b, a[4].map); }},
    {"qevfunc_calc_HF_CurvFilter",
     "calc.HF.CurvFilter",
     {ArgMap("hMap"), ArgIn(I, "nLevels"), ArgIn(I, "nLevelsPerBlock"), ArgIn(F, "Threshold"), ArgIn(B, "ShowProgress"),
      ArgMask("pMaskMap")},
     [](const UWrapVal* a, CVar*) {
       // ShowProgress arrives as a bool and is handed on as 1 or 0. The mask comes last in the
       // argument list but is followed in the call by two pointers that scripts cannot supply,
       // hence the nulls.
       return calc_HF_CurvFilter(a[0].map, a[1].i, a[2].i, a[3].f, a[4].b ? 1 : 0, a[5].map, nullptr, nullptr);
     }},
    {"qevfunc_calc_HF_CurvFilterAreaRad",
     "calc.HF.CurvFilterAreaRad",
     {ArgMap("hMap"), ArgIn(I, "xpos"), ArgIn(I, "ypos"), ArgIn(I, "rad"), ArgIn(I, "nLevelsPerBlock", "nLevels"),
      ArgIn(F, "Threshold"), ArgIn(U, "flags")},
     [](const UWrapVal* a, CVar*) {
       // The fourth number is declared as nLevelsPerBlock but reports under the name nLevels.
       // Unlike the whole-map form, this one takes no separate level count, mask or progress
       // switch.
       return calc_HF_CurvFilterAreaRad(a[0].map, a[1].i, a[2].i, a[3].i, a[4].i, a[5].f, a[6].u);
     }},
    {"qevfunc_calc_HF_CalcGrad",
     "calc.HF.CalcGrad",
     {ArgMap("hInputHF", "hMap"), ArgMap("hOutputHF", "hMap2"), ArgIn(U, "Flags"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_CalcGrad(a[0].map, a[1].map, a[2].u, a[3].b); }},
    // ---- Channel erosion ----
    {"qevfunc_calc_HF_ErodeChannel",
     "calc.HF.ErodeChannel",
     {ArgMap("hMap"), ArgIn(I, "MaxCycles"), ArgIn(I, "MinLength"), ArgIn(I, "MaxLength"), ArgIn(F, "DeltaHF"),
      ArgIn(F, "MemDecay"), ArgIn(B, "BlurDir"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) {
       // MinLength and MaxLength are both ints, and DeltaHF and MemDecay both floats, so swapping
       // either pair still compiles.
       return calc_HF_ErodeChannel(a[0].map, a[1].i, a[2].i, a[3].i, a[4].f, a[5].f, a[6].b, a[7].b);
     }},
    {"qevfunc_calc_HF_ErodeChannelEx",
     "calc.HF.ErodeChannelEx",
     {ArgMap("hMap"), ArgMap("hMaskMap"), ArgIn(I, "MinLength"), ArgIn(I, "MaxLength"), ArgIn(F, "DeltaHF"),
      ArgIn(F, "MemDecay"), ArgIn(B, "BlurDir"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) {
       // The mask map stands where the plain form has MaxCycles, so indexes 2 to 7 mean the same
       // in both rows.
       return calc_HF_ErodeChannelEx(a[0].map, a[1].map, a[2].i, a[3].i, a[4].f, a[5].f, a[6].b, a[7].b);
     }},
    // The brush has a body of its own: a failed erosion fails the wrapper.
    {"qevfunc_calc_HF_ErodeChannelAreaRad",
     "calc.HF.ErodeChannelAreaRad",
     {ArgMap("hMap"), ArgIn(I, "xPos"), ArgIn(I, "yPos"), ArgIn(I, "Radius"), ArgIn(I, "MaxCycles"),
      ArgIn(I, "MinLength"), ArgIn(I, "MaxLength"), ArgIn(F, "DeltaHF"), ArgIn(F, "MemDecay"), ArgIn(B, "BlurDir")},
     [](const UWrapVal* a, CVar*) {
       // The three brush values come first and push the erosion settings up by three: MaxCycles
       // moves from 1 to 4 and BlurDir from 6 to 9. There is no ShowProgress to pass.
       return ErodeChannelAreaRad(a[0].map, a[1].i, a[2].i, a[3].i, a[4].i, a[5].i, a[6].i, a[7].f, a[8].f, a[9].b);
     },
     "calc_HF_ErodeChannel"},
    {"qevfunc_calc_HF_ChannelPass",
     "calc.HF.ChannelPass",
     {ArgMap("HF", "hHF"), ArgMap("DM", "hDM"), ArgIn(I, "LevelMultiplier"), ArgIn(I, "LevelOffset"),
      ArgIn(I, "MinLength"), ArgIn(I, "MaxLength"), ArgIn(F, "DeltaHF"), ArgIn(F, "MemDecay"), ArgIn(B, "BlurDir")},
     [](const UWrapVal* a, CVar*) {
       // LevelMultiplier and LevelOffset sit before the lengths, so the settings from MinLength to
       // BlurDir lie two places later than in ErodeChannelEx.
       return calc_HF_ChannelPass(a[0].map, a[1].map, a[2].i, a[3].i, a[4].i, a[5].i, a[6].f, a[7].f, a[8].b);
     }},
    // ---- Thermal erosion (GradThreshold reports in the LossFraction words) ----
    {"qevfunc_calc_HF_ErodeThermal",
     "calc.HF.ErodeThermal",
     {ArgMap("hMap", "hHF"), ArgIn(I, "MaxCycles"), ArgIn(I, "MaxLength"), ArgIn(F, "LossFraction"),
      ArgIn(F, "GradThreshold", "LossFraction"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ErodeThermal(a[0].map, a[1].i, a[2].i, a[3].f, a[4].f, a[5].b); }},
    {"qevfunc_calc_HF_ErodeThermalEx",
     "calc.HF.ErodeThermalEx",
     {ArgMap("hMap", "hHF", kThermalMaps), ArgMap("hMaskMap", "hMapkMap", kThermalMaps), ArgIn(I, "MaxLength"),
      ArgIn(F, "LossFraction"), ArgIn(F, "GradThreshold", "LossFraction"), ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ErodeThermal(a[0].map, a[1].map, a[2].i, a[3].f, a[4].f, a[5].b); }},
    {"qevfunc_calc_HF_ThermalPass",
     "calc.HF.ThermalPass",
     {ArgMap("HF", "hHF"), ArgMap("DM", "hDM"), ArgIn(I, "LevelMultiplier"), ArgIn(I, "LevelOffset"),
      ArgIn(I, "MaxLength"), ArgIn(F, "LossFraction"), ArgIn(F, "GradThreshold", "LossFraction")},
     [](const UWrapVal* a, CVar*) {
       // LossFraction must stay ahead of GradThreshold. Both are floats and both report as
       // LossFraction, so neither the compiler nor a message would reveal a swap.
       return calc_HF_ThermalPass(a[0].map, a[1].map, a[2].i, a[3].i, a[4].i, a[5].f, a[6].f);
     }},
    // ---- Perlin fields ----
    {"qevfunc_calc_HF_Perlin",
     "calc.HF.Perlin",
     {ArgMap("hMap", "hHF"), PerlinIn(F, "FeatureScale"), PerlinIn(I, "nOctaves"), PerlinIn(F, "Persistence"),
      PerlinIn(F, "MeanAlt"), PerlinIn(F, "AltRange"), PerlinIn(I, "NoiseKey"), PerlinIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) {
       // The int nOctaves lies between two floats, so the members alternate as .f, .i, .f here.
       // Reading it as .f would still compile but pass on a meaningless count.
       return calc_HF_Perlin(a[0].map, a[1].f, a[2].i, a[3].f, a[4].f, a[5].f, a[6].i, a[7].b);
     }},
    {"qevfunc_calc_HF_PerlinBomb",
     "calc.HF.PerlinBomb",
     {ArgMap("hMap", "hHF"), PerlinIn(I, "xpos"), PerlinIn(I, "ypos"), PerlinIn(I, "rad"), PerlinIn(F, "FeatureScale"),
      PerlinIn(I, "nOctaves"), PerlinIn(F, "Persistence"), PerlinIn(F, "AltRange")},
     [](const UWrapVal* a, CVar*) {
       // Position and radius lead, so FeatureScale, nOctaves and Persistence move from 1, 2, 3 to
       // 4, 5, 6. MeanAlt and NoiseKey have no counterpart here, which puts AltRange at 7.
       return calc_HF_PerlinBomb(a[0].map, a[1].i, a[2].i, a[3].i, a[4].f, a[5].i, a[6].f, a[7].f);
     }},
    // ---- Fractal fields ----
    {"qevfunc_calc_HF_Fractal",
     "calc.HF.Fractal",
     {ArgMap("hMap"), ArgIn(I, "PowerOfTwo"), ArgIn(F, "Roughness"), ArgIn(F, "AltRange"), ArgIn(B, "WrapFlag"),
      ArgIn(B, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_DiamondSquare(a[0].map, a[1].i, a[2].f, a[3].f, a[4].b, a[5].b); }},
    // RescaleFlag is read and has no effect.
    {"qevfunc_calc_HF_FractalR",
     "calc.HF.FractalR",
     {ArgMap("hMap"), ArgIn(I, "PowerOfTwo"), ArgIn(F, "Roughness"), ArgIn(F, "AltRange"), ArgIn(I, "CentreMode"),
      ArgIn(B, "RescaleFlag")},
     [](const UWrapVal* a, CVar*) { return calc_HF_DiamondSquareR(a[0].map, a[1].i, a[2].f, a[3].f, a[4].i); }},
};

}  // namespace

// The span views the static table without copying it and takes its length from the array type, so
// a new row shows up here by itself. The table is filled during static initialisation, so
// initialisers in other source files must not rely on its contents.
std::span<const SWrapperDef> HeightfieldWrapperRows() { return kRows; }

// Registers both groups even if the first one fails, and succeeds only when both do. stopAt
// concerns the wrapper table alone; the job steps are registered without it.
bool RegisterHeightfieldCalcFunctions(const char* stopAt) {
  // The result is kept in a variable rather than tested at once, so that a failure here does not
  // end the function early.
  const bool wrappers = RegisterWrapperTable<kRows>(stopAt);
  // The call has to stand left of &&. Written as wrappers && RegisterHeightfieldJobs(), a false
  // wrappers would short-circuit and leave the job steps unregistered; in this order they are
  // registered and the result is still false.
  return RegisterHeightfieldJobs() && wrappers;
}

}  // namespace vorn
