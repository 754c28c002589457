// The registered wrappers of the map operations: one table row per
// function gives its dotted name, its typed arguments (which are also the
// registered prototype) with their messages, and the call.
#include <cstring>
#include <string>
#include <vector>

#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapOps.h"

#include <string_view>
#include "maps/MapWrap.h"

namespace vorn {

namespace {

// How an argument is read.
enum class EArg {
  Map,      // hvar of a map variable: input, invalid, data
  MapOpt,   // hvar of a map variable or null: input, data
  Palette,  // hvar of a buffer variable or null: input, buffer
  Value,    // a plain value of the argument's type: one message
};

struct SArgDef {
  VarTypeID type;
  const char* name;  // name in the registered prototype
  EArg kind;
  const char* msg;  // message name, or the whole ending of a value
};

union UArgVal {
  CMapWrap* map;
  CBufferWrap* buf;
  int32_t i;
  uint32_t u;
  float f;
  bool b;
};

struct SOpDef {
  const char* wrapper;   // message prefix
  const char* fullName;  // registered name
  std::vector<SArgDef> args;
  bool (*run)(const UArgVal* a);
};

// Message endings are built from the argument's message name.
std::string Ending(const SArgDef& a, int step) {
  const std::string n = a.msg;
  switch (a.kind) {
    case EArg::Map:
      return step == 0   ? "cannot retrieve " + n + " input"
             : step == 1 ? "invalid " + n + " argument"
                         : "cannot retrieve " + n + " data";
    case EArg::MapOpt: return step == 0 ? "cannot retrieve " + n + " input" : "cannot retrieve " + n + " data";
    case EArg::Palette: return step == 0 ? "cannot retrieve palette input" : "cannot retrieve palette buffer";
    case EArg::Value: return n;
  }
  return n;
}

SArgDef Val(VarTypeID type, const char* proto, const char* ending) { return {type, proto, EArg::Value, ending}; }
SArgDef Map(const char* proto, const char* msgName) { return {VarID_hvar, proto, EArg::Map, msgName}; }
SArgDef MapOpt(const char* proto, const char* msgName) { return {VarID_hvar, proto, EArg::MapOpt, msgName}; }
SArgDef Palette(const char* proto) { return {VarID_hvar, proto, EArg::Palette, "palette"}; }

enum EOp { kResize, kCopyArea, kToRGB, kToByte, kToHF, kSetLayer, kGetLayer, kOpCount };

const std::vector<SOpDef>& Ops() {
  static const std::vector<SOpDef> ops = {
      {"qevfunc_calc_map_Resize",
       "calc.map.Resize",
       {Map("hMapSrc", "hMapSrc"), MapOpt("hMapDest", "hMapDest"), Val(VarID_int, "nx", "cannot retrieve nx value"),
        Val(VarID_int, "ny", "cannot retrieve ny value"), Val(VarID_uint, "Flags", "cannot retrieve Flags value")},
       [](const UArgVal* a) { return calc_map_Resize(a[0].map, a[1].map, a[2].i, a[3].i, a[4].u); }},
      {"qevfunc_calc_map_CopyArea",
       "calc.map.CopyArea",
       {Map("hMapSrc", "hMapSrc"), Val(VarID_int, "sx0", "cannot retrieve sx0 value"),
        Val(VarID_int, "sy0", "cannot retrieve sy0 value"), Val(VarID_int, "snx", "cannot retrieve snx value"),
        Val(VarID_int, "sny", "cannot retrieve sny value"), Map("hMapDest", "hMapDest"),
        Val(VarID_int, "dx0", "cannot retrieve dx0 value"), Val(VarID_int, "dy0", "cannot retrieve dy0 value"),
        Val(VarID_uint, "Flags", "cannot retrieve Flags value")},
       [](const UArgVal* a) {
         return calc_map_CopyArea(a[0].map, a[1].i, a[2].i, a[3].i, a[4].i, a[5].map, a[6].i, a[7].i, a[8].u);
       }},
      {"qevfunc_calc_HF_ConvToRGB",
       "calc.HF.ConvToRGB",
       {Map("hInputHF", "hMap"), Map("hOutputRGB", "hMap2"), Palette("hPaletteBuffer"),
        Val(VarID_bool, "ShowProgress", "cannot retrieve ShowProgress input")},
       [](const UArgVal* a) { return calc_HF_ConvToRGB(a[0].map, a[1].map, a[2].buf, a[3].b); }},
      {"qevfunc_calc_HF_ConvToByte",
       "calc.HF.ConvToByte",
       {Map("hInputHF", "hMap"), Map("hOutputByte", "hMap2"),
        Val(VarID_bool, "ShowProgress", "cannot retrieve ShowProgress input")},
       [](const UArgVal* a) { return calc_HF_ConvToByte(a[0].map, a[1].map, a[2].b); }},
      {"qevfunc_calc_BYTE_ConvToHF",
       "calc.ByteMap.ConvToHF",
       {Map("hInputByte", "hMap"), Map("hOutputHF", "hMap2"),
        Val(VarID_float, "MinAlt", "cannot retrieve MinAlt input"),
        Val(VarID_float, "MaxAlt", "cannot retrieve MaxAlt input"),
        Val(VarID_bool, "ShowProgress", "cannot retrieve ShowProgress input")},
       [](const UArgVal* a) { return calc_BYTE_ConvToHF(a[0].map, a[1].map, a[2].f, a[3].f, a[4].b); }},
      {"qevfunc_calc_DM_SetLayer",
       "calc.DM.SetLayer",
       {Map("hDM", "hDM"), Map("hLayer", "hLayer"), Val(VarID_int, "LayerID", "cannot get layer ID")},
       [](const UArgVal* a) { return calc_DM_SetLayer(a[0].map, a[1].map, a[2].i); }},
      {"qevfunc_calc_DM_GetLayer",
       "calc.DM.GetLayer",
       {Map("hDM", "hDM"), Map("hLayer", "hLayer"), Val(VarID_int, "LayerID", "cannot get layer ID")},
       [](const UArgVal* a) { return calc_DM_GetLayer(a[0].map, a[1].map, a[2].i); }},
  };
  return ops;
}

// The variable an hvar argument refers to; false when the item is missing
// or not an hvar.
bool HvarTarget(const CVar* arg, CVar** target) {
  if (!arg || !arg->IsType(VarID_hvar) || !arg->GetDataPtr()) return false;
  std::memcpy(target, arg->GetDataPtr(), sizeof(CVar*));
  return true;
}

bool ReadArg(const SOpDef& op, const SArgDef& def, const CVar* arg, UArgVal& out) {
  auto fail = [&](int step) {
    ReportErrorF("%s error:\r\n - %s", op.wrapper, Ending(def, step).c_str());
    return false;
  };
  std::memset(&out, 0, sizeof out);
  CVar* target = nullptr;
  switch (def.kind) {
    case EArg::Map:
      if (!HvarTarget(arg, &target)) return fail(0);
      if (!target) return fail(1);
      if (!(out.map = target->As<CMapWrap>())) return fail(2);
      return true;
    case EArg::MapOpt:
    case EArg::Palette:
      if (!HvarTarget(arg, &target)) return fail(0);
      if (!target) return true;  // may be empty
      if (def.kind == EArg::MapOpt ? !(out.map = target->As<CMapWrap>()) : !(out.buf = target->As<CBufferWrap>()))
        return fail(1);
      return true;
    case EArg::Value:
      if (!arg || !arg->IsType(def.type) || !arg->GetValue(&out)) return fail(0);
      return true;
  }
  return false;
}

bool RunOp(EOp which, CVar* hRval, CVar* hArgs) {
  const SOpDef& op = Ops()[which];
  auto fail = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", op.wrapper, why);
    return false;
  };
  if (!hRval) return fail("invalid rval handle");
  const bool no = false;
  if ((!hRval->IsType(VarID_bool) && !(hRval->IsCreated() ? hRval->ReInit(VarID_bool) : hRval->Create(VarID_bool))) ||
      !hRval->SetValue(&no))
    return fail("cannot set rval");
  if (!hArgs) return fail("invalid arg list handle");
  const CVarList* list = hArgs->As<CVarList>();
  if (!list) return fail("cannot retrieve arg list data");
  std::vector<UArgVal> vals(op.args.size());
  for (size_t i = 0; i < op.args.size(); ++i)
    if (!ReadArg(op, op.args[i], list->At(int(i)), vals[i])) return false;
  const bool result = op.run(vals.data());
  hRval->SetValue(&result);
  return true;
}

}  // namespace

bool qevfunc_calc_map_Resize(CVar* r, CVar* a) { return RunOp(kResize, r, a); }
bool qevfunc_calc_map_CopyArea(CVar* r, CVar* a) { return RunOp(kCopyArea, r, a); }
bool qevfunc_calc_HF_ConvToRGB(CVar* r, CVar* a) { return RunOp(kToRGB, r, a); }
bool qevfunc_calc_HF_ConvToByte(CVar* r, CVar* a) { return RunOp(kToByte, r, a); }
bool qevfunc_calc_BYTE_ConvToHF(CVar* r, CVar* a) { return RunOp(kToHF, r, a); }
bool qevfunc_calc_DM_SetLayer(CVar* r, CVar* a) { return RunOp(kSetLayer, r, a); }
bool qevfunc_calc_DM_GetLayer(CVar* r, CVar* a) { return RunOp(kGetLayer, r, a); }

bool RegisterMapOpFunctions(const char* prefix) {
  const std::string_view family = prefix ? prefix : "";
  static constexpr QevFuncProc kEntries[kOpCount] = {
      qevfunc_calc_map_Resize,    qevfunc_calc_map_CopyArea, qevfunc_calc_HF_ConvToRGB, qevfunc_calc_HF_ConvToByte,
      qevfunc_calc_BYTE_ConvToHF, qevfunc_calc_DM_SetLayer,  qevfunc_calc_DM_GetLayer};
  bool all = true;
  for (int i = 0; i < kOpCount; ++i) {
    const SOpDef& op = Ops()[size_t(i)];
    if (!std::string_view(op.fullName).starts_with(family) || CQevRegistry::QevFuncExists(op.fullName)) continue;
    std::vector<QevArg> args;
    for (const SArgDef& a : op.args) args.emplace_back(a.type, a.name);
    if (!RegisterQevFunc(kEntries[i], op.fullName, VarID_bool, args)) all = false;
  }
  return all;
}

}  // namespace vorn
