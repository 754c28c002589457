// The registered wrappers of the map operations: one row of the wrapper
// frame (maps/WrapperTable.h) per function.
#include "core/Var.h"
#include "maps/MapOps.h"
#include "maps/WrapperTable.h"

namespace vorn {

namespace {

// Row numbers shared by the table of wrapper definitions, the seven entry functions and the list
// handed to the registry. kOpCount must stay last because it sizes both arrays: an operation added
// before it without a matching initialiser leaves a zeroed last element and still compiles.
enum EOp { kResize, kCopyArea, kToRGB, kToByte, kToHF, kSetLayer, kGetLayer, kOpCount };

// Rows stand in EOp order. Within a row, an argument's position is its index in the lambda's
// array, and the member read has to fit the declared type: for calc.ByteMap.ConvToHF, MinAlt is
// a[2].f, MaxAlt a[3].f and ShowProgress a[4].b. Inserting an argument shifts each later index,
// and the compiler does not notice a stale one.
const SWrapperDef kMapOps[kOpCount] = {
    {"qevfunc_calc_map_Resize",
     "calc.map.Resize",
     {ArgMap("hMapSrc"), ArgMapOpt("hMapDest"), ArgVal(VarID_int, "nx", "cannot retrieve nx value"),
      ArgVal(VarID_int, "ny", "cannot retrieve ny value"), ArgVal(VarID_uint, "Flags", "cannot retrieve Flags value")},
     [](const UWrapVal* a, CVar*) { return calc_map_Resize(a[0].map, a[1].map, a[2].i, a[3].i, a[4].u); }},
    {"qevfunc_calc_map_CopyArea",
     "calc.map.CopyArea",
     {ArgMap("hMapSrc"), ArgVal(VarID_int, "sx0", "cannot retrieve sx0 value"),
      ArgVal(VarID_int, "sy0", "cannot retrieve sy0 value"), ArgVal(VarID_int, "snx", "cannot retrieve snx value"),
      ArgVal(VarID_int, "sny", "cannot retrieve sny value"), ArgMap("hMapDest"),
      ArgVal(VarID_int, "dx0", "cannot retrieve dx0 value"), ArgVal(VarID_int, "dy0", "cannot retrieve dy0 value"),
      ArgVal(VarID_uint, "Flags", "cannot retrieve Flags value")},
     [](const UWrapVal* a, CVar*) {
       // The destination map comes after the source rectangle, so it is a[5], and the flags are
       // a[8].
       return calc_map_CopyArea(a[0].map, a[1].i, a[2].i, a[3].i, a[4].i, a[5].map, a[6].i, a[7].i, a[8].u);
     }},
    {"qevfunc_calc_HF_ConvToRGB",
     "calc.HF.ConvToRGB",
     {ArgMap("hInputHF", "hMap"), ArgMap("hOutputRGB", "hMap2"), ArgPalette("hPaletteBuffer"),
      ArgIn(VarID_bool, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ConvToRGB(a[0].map, a[1].map, a[2].buf, a[3].b); }},
    {"qevfunc_calc_HF_ConvToByte",
     "calc.HF.ConvToByte",
     {ArgMap("hInputHF", "hMap"), ArgMap("hOutputByte", "hMap2"), ArgIn(VarID_bool, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_HF_ConvToByte(a[0].map, a[1].map, a[2].b); }},
    {"qevfunc_calc_BYTE_ConvToHF",
     "calc.ByteMap.ConvToHF",
     {ArgMap("hInputByte", "hMap"), ArgMap("hOutputHF", "hMap2"), ArgIn(VarID_float, "MinAlt"),
      ArgIn(VarID_float, "MaxAlt"), ArgIn(VarID_bool, "ShowProgress")},
     [](const UWrapVal* a, CVar*) { return calc_BYTE_ConvToHF(a[0].map, a[1].map, a[2].f, a[3].f, a[4].b); }},
    {"qevfunc_calc_DM_SetLayer",
     "calc.DM.SetLayer",
     {ArgMap("hDM"), ArgMap("hLayer"), ArgVal(VarID_int, "LayerID", "cannot get layer ID")},
     [](const UWrapVal* a, CVar*) { return calc_DM_SetLayer(a[0].map, a[1].map, a[2].i); }},
    {"qevfunc_calc_DM_GetLayer",
     "calc.DM.GetLayer",
     {ArgMap("hDM"), ArgMap("hLayer"), ArgVal(VarID_int, "LayerID", "cannot get layer ID")},
     [](const UWrapVal* a, CVar*) { return calc_DM_GetLayer(a[0].map, a[1].map, a[2].i); }},
};

}  // namespace

// The registry takes plain function pointers, so each operation needs a function of its own to fix
// its row.
bool qevfunc_calc_map_Resize(CVar* r, CVar* a) { return RunWrapper(kMapOps[kResize], r, a); }
bool qevfunc_calc_map_CopyArea(CVar* r, CVar* a) { return RunWrapper(kMapOps[kCopyArea], r, a); }
bool qevfunc_calc_HF_ConvToRGB(CVar* r, CVar* a) { return RunWrapper(kMapOps[kToRGB], r, a); }
bool qevfunc_calc_HF_ConvToByte(CVar* r, CVar* a) { return RunWrapper(kMapOps[kToByte], r, a); }
// Scripts know this one under calc.ByteMap, not BYTE, and a registration prefix must use that
// spelling.
bool qevfunc_calc_BYTE_ConvToHF(CVar* r, CVar* a) { return RunWrapper(kMapOps[kToHF], r, a); }
bool qevfunc_calc_DM_SetLayer(CVar* r, CVar* a) { return RunWrapper(kMapOps[kSetLayer], r, a); }
bool qevfunc_calc_DM_GetLayer(CVar* r, CVar* a) { return RunWrapper(kMapOps[kGetLayer], r, a); }

// With "calc.HF." as prefix, only the ConvToRGB and ConvToByte rows match.
bool RegisterMapOpFunctions(const char* prefix) {
  // Same order as EOp: the entries share one type, so two swapped ones would compile and put a
  // name on the wrong operation.
  static constexpr QevFuncProc kEntries[kOpCount] = {
      qevfunc_calc_map_Resize,    qevfunc_calc_map_CopyArea, qevfunc_calc_HF_ConvToRGB, qevfunc_calc_HF_ConvToByte,
      qevfunc_calc_BYTE_ConvToHF, qevfunc_calc_DM_SetLayer,  qevfunc_calc_DM_GetLayer};
  // The prefix goes on unchanged, null included; the selection is made in the callee.
  return RegisterWrappers(kMapOps, kEntries, prefix);
}

}  // namespace vorn
