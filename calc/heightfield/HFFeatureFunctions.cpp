// The registered wrappers of the inflation, the overlay primitives and the
// feature passes: one row of the wrapper frame per function.
#include "calc/heightfield/HFFeatureFunctions.h"

#include <cstring>
#include <iterator>

#include "calc/heightfield/HFFileOverlay.h"
#include "calc/heightfield/HFInflate.h"
#include "calc/heightfield/HFOverlay.h"
#include "calc/heightfield/HFPeakPass.h"
#include "calc/heightfield/HFPlateauTerrace.h"
#include "calc/heightfield/HFPomerane.h"
#include "calc/heightfield/HFVolcano.h"
#include "core/Report.h"
#include "maps/WrapperTable.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

// Each row of the list becomes one enumerator, so Inflate gives kInflate = 0, and kFuncCount after
// the last row equals the number of rows. The entry table in RegisterHFFeatureFunctions comes from
// the same list, which keeps its indices in step with these.
#define VORN_HF_FEATURE_ENUM(name, group) k##name,
enum EFunc { VORN_HF_FEATURE_FUNCS(VORN_HF_FEATURE_ENUM) kFuncCount };
#undef VORN_HF_FEATURE_ENUM

// The type chosen here decides which member of UWrapVal a row's lambda has to read: i for Int, f
// for Float, b for Bool.
SWrapArg Int(const char* name, const char* word = nullptr) { return ArgIn(VarID_int, name, word); }
SWrapArg Float(const char* name, const char* word = nullptr) { return ArgIn(VarID_float, name, word); }
SWrapArg Bool(const char* name) { return ArgIn(VarID_bool, name); }

// The two maps of a pass.
#define VORN_PASS_ARGS \
  { ArgMap("HF", "hHF"), ArgMap("DM", "hDM") }

// Written by hand, so the rows must stand in the order of VORN_HF_FEATURE_FUNCS: Run looks a
// function up by its enumerator, and two swapped rows would run each other's code. The array size
// rejects a surplus row, but a missing one would only leave an empty row at the end. In a lambda,
// a[n] is the n-th argument of its own row, counted from 0, so moving an argument means
// renumbering the indices.
const SWrapperDef kFuncs[kFuncCount] = {
    {"qevfunc_calc_HF_Inflate",
     "calc.HF.Inflate",
     {ArgMap("hHF"), ArgMap("hDM"), Int("nLevels", "levels"), Float("FractalFactor")},
     [](const UWrapVal* a, CVar*) { return calc_HF_Inflate(a[0].map, a[1].map, a[2].i, a[3].f); }},
    {"qevfunc_calc_HF_InflateMosaic",
     "calc.HF.InflateMosaic",
     {ArgMap("hMapSrc"), ArgMap("hMapDest"), ArgText("FileName"), ArgText("MapName"), Int("TileSize"),
      ArgIn(VarID_hvar, "hFormat"), ArgMap("hDM"), Int("nLevels", "levels"), Float("FractalFactor")},
     [](const UWrapVal* a, CVar*) {
       // The pointer's bytes are copied out of raw, as the other rows' typed members do not cover
       // a variable handle. A null pointer is passed on as it is.
       CVar* format = nullptr;  // the variable itself, null allowed
       std::memcpy(&format, a[5].raw, sizeof format);
       return calc_HF_InflateMosaic(a[0].map, a[1].map, a[2].text, a[3].text, a[4].i, format, a[6].map, a[7].i, a[8].f);
     }},
    {"qevfunc_calc_HF_CombineMaps",
     "calc.HF.CombineMaps",
     {ArgMap("hMap1", "hHF"), ArgMap("hMap2", "hOverlay"), Int("MixMode"), Int("offset_xmid"), Int("offset_ymid")},
     [](const UWrapVal* a, CVar*) { return calc_HF_CombineMaps(a[0].map, a[1].map, a[2].i, a[3].i, a[4].i); }},
    {"qevfunc_calc_HF_CombineMapsEx",
     "calc.HF.CombineMapsEx",
     {ArgMap("hMap1", "hHF"), ArgMap("hMap2", "hOverlay"), Int("MixMode"), Int("xOffset", "xoffset"),
      Int("yOffset", "yoffset"), Int("xOffsetMode", "xoffsetmode"), Int("yOffsetMode", "yoffsetmode")},
     [](const UWrapVal* a, CVar*) {
       return calc_HF_CombineMapsEx(a[0].map, a[1].map, a[2].i, a[3].i, a[4].i, a[5].i, a[6].i);
     }},
    {"qevfunc_calc_HF_ApplyOverlay",
     "calc.HF.ApplyOverlay",
     {ArgMap("hMap", "hHF"), ArgMap("hOverlay"), Int("xpos"), Int("ypos"), Float("zStretch"), Bool("FreeMap")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ApplyOverlay(a[0].map, a[1].map, a[2].i, a[3].i, a[4].f, a[5].b); }},
    {"qevfunc_calc_HF_ApplyOverlayMax",
     "calc.HF.ApplyOverlayMax",
     {ArgMap("hMap", "hHF"), ArgMap("hOverlay"), Int("xpos"), Int("ypos")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ApplyOverlayMax(a[0].map, a[1].map, a[2].i, a[3].i); }},
    {"qevfunc_calc_HF_ApplyOverlayMin",
     "calc.HF.ApplyOverlayMin",
     {ArgMap("hMap", "hHF"), ArgMap("hOverlay"), Int("xpos"), Int("ypos")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ApplyOverlayMin(a[0].map, a[1].map, a[2].i, a[3].i); }},
    {"qevfunc_calc_HF_GenPeakOverlay",
     "calc.HF.GenPeakOverlay",
     {ArgMap("hMap", "hHF"), Int("Radius"), Float("Height"), Int("ShapeMode")},
     [](const UWrapVal* a, CVar*) { return calc_HF_GenPeakOverlay(a[0].map, a[1].i, a[2].f, a[3].i); }},
    {"qevfunc_calc_HF_PeakPass", "calc.HF.PeakPass", VORN_PASS_ARGS,
     [](const UWrapVal* a, CVar*) { return calc_HF_PeakPass(a[0].map, a[1].map); }},
    {"qevfunc_calc_HF_MountainPass", "calc.HF.MountainPass", VORN_PASS_ARGS,
     [](const UWrapVal* a, CVar*) { return calc_HF_MountainPass(a[0].map, a[1].map); }},
    {"qevfunc_calc_HF_PlateauPass", "calc.HF.PlateauPass", VORN_PASS_ARGS,
     [](const UWrapVal* a, CVar*) { return calc_HF_PlateauPass(a[0].map, a[1].map); }},
    {"qevfunc_calc_HF_TerracePass", "calc.HF.TerracePass", VORN_PASS_ARGS,
     [](const UWrapVal* a, CVar*) { return calc_HF_TerracePass(a[0].map, a[1].map); }},
    {"qevfunc_calc_HF_VolcanoPass", "calc.HF.VolcanoPass", VORN_PASS_ARGS,
     [](const UWrapVal* a, CVar*) { return calc_HF_VolcanoPass(a[0].map, a[1].map); }},
    // Read in the registered order; the function takes RimHeight before
    // CoreRadius.
    {"qevfunc_calc_HF_VolcanoOverlay",
     "calc.HF.VolcanoOverlay",
     {ArgMap("HF", "hHF"), Int("xpos"), Int("ypos"), Int("BaseRadius", "BaseRad"), Int("RimRadius", "RimRad"),
      Int("CoreRadius", "CoreRad"), Float("RimHeight"), Float("CoreDepth")},
     [](const UWrapVal* a, CVar*) {
       // Index 6 (RimHeight, read as f) goes in before index 5 (CoreRadius, read as i). Passing
       // them in plain order would still compile, because int and float convert silently, and
       // would swap the two values.
       return calc_HF_VolcanoOverlay(a[0].map, a[1].i, a[2].i, a[3].i, a[4].i, a[6].f, a[5].i, a[7].f);
     }},
    {"qevfunc_calc_HF_FileOverlayPass", "calc.HF.FileOverlayPass", VORN_PASS_ARGS,
     [](const UWrapVal* a, CVar*) { return calc_HF_FileOverlayPass(a[0].map, a[1].map); }},
};
#undef VORN_PASS_ARGS

// The common body of the generated functions. Where the list asks for the project, its absence is
// reported and ends the call before RunWrapper sees the arguments, so hRval is left untouched.
bool Run(EFunc f, bool needsGroup, CVar* hRval, CVar* hArgs) {
  if (needsGroup && !GetMapGroup()) {
    ReportErrorF("%s error:\r\n - cannot retrieve group", kFuncs[f].wrapper);
    return false;
  }
  return RunWrapper(kFuncs[f], hRval, hArgs);
}

// The jobs and their steps.
struct SJobStep {
  // The job number under which the recipe is registered as a calculation step.
  int32_t code;
  bool (*recipe)();
};
// Registration loops over this table, so a further recipe without parameters needs just another
// row here. The inflation job is registered separately because its step takes the group.
constexpr SJobStep kRecipeJobs[] = {{kJobHF_Pomerane16, &calc_HF_Pomerane16},
                                    {kJobHF_Pomerane32, &calc_HF_Pomerane32},
                                    {kJobHF_Pomerane64, &calc_HF_Pomerane64},
                                    {kJobHF_Pomerane128, &calc_HF_Pomerane128}};

}  // namespace

// The list's second column turns into the needsGroup argument: X(PeakPass, true) defines
// qevfunc_calc_HF_PeakPass, which returns Run(kPeakPass, true, hRval, hArgList).
#define VORN_HF_FEATURE_DEFINE(name, group) \
  bool qevfunc_calc_HF_##name(CVar* hRval, CVar* hArgList) { return Run(k##name, group, hRval, hArgList); }
VORN_HF_FEATURE_FUNCS(VORN_HF_FEATURE_DEFINE)
#undef VORN_HF_FEATURE_DEFINE

bool RegisterHFFeatureFunctions(const char* stopAt) {
  // Starts the combined result; the later registrations still run when this one fails.
  bool ok = RegisterCalcStep(kJobHF_Inflate, [](CMapGroup& group) { return HF_InflateThreadProc(group); });
  // The call stands to the left of "&& ok" on purpose: with ok first, one failed step would
  // short-circuit and leave the remaining recipes unregistered. The function pointer is captured
  // by value, so the stored step does not depend on the loop variable.
  for (const SJobStep& job : kRecipeJobs)
    ok = RegisterCalcStep(job.code, [recipe = job.recipe](CMapGroup&) { return recipe(); }) && ok;
// Takes the address of each generated function in list order, so kEntries[i] belongs to kFuncs[i].
#define VORN_HF_FEATURE_ENTRY(name, group) &qevfunc_calc_HF_##name,
  static constexpr QevFuncProc kEntries[kFuncCount] = {VORN_HF_FEATURE_FUNCS(VORN_HF_FEATURE_ENTRY)};
#undef VORN_HF_FEATURE_ENTRY
  // The wrappers are registered even if a step failed before; the result is true when the steps
  // and the wrappers all succeeded.
  return RegisterWrappers(kFuncs, kEntries, nullptr, stopAt) && ok;
}

}  // namespace vorn
