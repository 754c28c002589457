/*
 * Turns script calls into typed C++ calls described by table rows. The Arg functions build a row's
 * argument descriptions, and RegisterWrappers gives each selected row's name and prototype to the
 * function registry together with its entry. When an entry runs, RunWrapper checks the result
 * variable, has ReadArg unpack the arguments in order and makes the call. The first argument that
 * fails is reported and ends the run before the call is made.
 */
#include "maps/WrapperTable.h"

#include <string_view>

#include <cstring>
#include <string>
#include <vector>

#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapWrap.h"

namespace vorn {

SWrapArg ArgMap(const char* name, const char* word, const char* prefix) {
  return {VarID_hvar, name, EWrapArg::Map, word ? word : name, prefix};
}
SWrapArg ArgMapOpt(const char* name, const char* word) {
  return {VarID_hvar, name, EWrapArg::MapOpt, word ? word : name};
}
SWrapArg ArgMask(const char* name, const char* word) { return {VarID_hvar, name, EWrapArg::Mask, word ? word : name}; }
SWrapArg ArgPalette(const char* name) { return {VarID_hvar, name, EWrapArg::Palette, "palette"}; }
SWrapArg ArgText(const char* name, const char* word) {
  return {VarID_string, name, EWrapArg::Text, word ? word : name};
}
SWrapArg ArgList(const char* name, const char* word) {
  return {VarID_varlist, name, EWrapArg::List, word ? word : name};
}
SWrapArg ArgIn(VarTypeID type, const char* name, const char* word) {
  // The whole sentence is built here because Reason returns the word of a Value argument
  // unchanged.
  return {type, name, EWrapArg::Value, std::string("cannot retrieve ") + (word ? word : name) + " input"};
}
SWrapArg ArgVal(VarTypeID type, const char* name, const char* reason) { return {type, name, EWrapArg::Value, reason}; }

namespace {

// The reason of a failed step: 0 the item, 1 its handle, 2 its data.
std::string Reason(const SWrapArg& a, int step) {
  const std::string& w = a.word;
  switch (a.kind) {
    case EWrapArg::Map:
      return step == 0   ? "cannot retrieve " + w + " input"
             : step == 1 ? "invalid " + w + " argument"
                         : "cannot retrieve " + w + " data";
    // A null handle is no error for this kind, so step 1 is already the data step, which is step 2
    // for Map.
    case EWrapArg::MapOpt: return step == 0 ? "cannot retrieve " + w + " input" : "cannot retrieve " + w + " data";
    case EWrapArg::Palette: return step == 0 ? "cannot retrieve palette input" : "cannot retrieve palette buffer";
    case EWrapArg::Mask:
    case EWrapArg::Text:
    case EWrapArg::List: return "cannot retrieve " + w + " input";
    case EWrapArg::Value: return w;
  }
  return w;
}

// The variable an hvar argument refers to; false when the item is missing
// or not an hvar.
bool HvarTarget(const CVar* arg, CVar** target) {
  if (!arg || !arg->IsType(VarID_hvar) || !arg->GetDataPtr()) return false;
  // The item's data is itself a CVar pointer. It can come out null with a true result, and ReadArg
  // then decides: an error for Map, no object for the other kinds.
  std::memcpy(target, arg->GetDataPtr(), sizeof(CVar*));
  return true;
}

bool ReadArg(const SWrapperDef& def, const SWrapArg& a, const CVar* arg, UWrapVal& out) {
  auto fail = [&](int step) {
    ReportErrorF("%s error:\r\n - %s", a.prefix ? a.prefix : def.wrapper, Reason(a, step).c_str());
    return false;
  };
  // Clears the whole union, so an argument accepted as empty reads as a null pointer.
  std::memset(&out, 0, sizeof out);
  CVar* target = nullptr;
  switch (a.kind) {
    case EWrapArg::Map:
      if (!HvarTarget(arg, &target)) return fail(0);
      if (!target) return fail(1);
      if (!(out.map = target->As<CMapWrap>())) return fail(2);
      return true;
    case EWrapArg::MapOpt:
    case EWrapArg::Palette:
      if (!HvarTarget(arg, &target)) return fail(0);
      if (!target) return true;  // may be empty
      // Only a null handle counts as absent; one that refers to a variable of another type is an
      // error.
      if (a.kind == EWrapArg::MapOpt ? !(out.map = target->As<CMapWrap>()) : !(out.buf = target->As<CBufferWrap>()))
        return fail(1);
      return true;
    case EWrapArg::Mask: {
      if (!HvarTarget(arg, &target)) return fail(0);
      CMapWrap* map = target ? target->As<CMapWrap>() : nullptr;
      out.map = (map && map->IsInit()) ? map : nullptr;
      return true;
    }
    case EWrapArg::Text: {
      const std::string* s = arg ? arg->As<std::string>() : nullptr;
      if (!s) return fail(0);
      // Points into the argument's own string, so the call must not keep it beyond the life of
      // that variable.
      out.text = s->c_str();
      return true;
    }
    case EWrapArg::List:
      if (!arg || !(out.list = arg->As<CVarList>())) return fail(0);
      return true;
    case EWrapArg::Value: {
      if (!arg || !arg->IsType(a.type)) return fail(0);
      const int size = VARFAC_GetDataSize(a.type);
      // GetValue writes straight into the union, so a type whose size is unknown or larger than
      // the union is refused first.
      if (size <= 0 || size > int(sizeof out) || !arg->GetValue(&out)) return fail(0);
      return true;
    }
  }
  return false;
}

}  // namespace

bool RunWrapper(const SWrapperDef& def, CVar* hRval, CVar* hArgs) {
  if (def.raw) return def.raw(hRval, hArgs);
  auto fail = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", def.wrapper, why);
    return false;
  };
  const bool boolResult = def.returnType == VarID_bool;
  if (!hRval) return fail("invalid rval handle");
  const bool no = false;
  // A bool result is set to false before the arguments are read, so an early failure leaves false
  // and not an older value. Other types are only checked here.
  if (boolResult ? !hRval->SetValue2(VarID_bool, &no) : !hRval->IsType(def.returnType))
    return fail(boolResult ? "cannot set rval" : "incorrect rval type");
  if (!hArgs) return fail("invalid arg list handle");
  const CVarList* list = hArgs->As<CVarList>();
  if (!list) return fail("cannot retrieve arg list data");
  std::vector<UWrapVal> vals(def.args.size());
  // The row sets how many arguments are read; further items in the list are ignored.
  for (size_t i = 0; i < def.args.size(); ++i)
    if (!ReadArg(def, def.args[i], list->At(int(i)), vals[i])) return false;
  const bool result = def.run(vals.data(), hRval);
  // A bool row without failCall goes past this even when its call failed: the script sees false in
  // the result variable while the wrapper itself returns true.
  if (!result && (def.failCall || !boolResult)) {
    ReportErrorF("%s error:\r\n - call to %s failed", def.wrapper, def.failCall ? def.failCall : def.fullName);
    return false;
  }
  if (boolResult) hRval->SetValue2(VarID_bool, &result);
  return true;
}

bool RegisterWrappers(std::span<const SWrapperDef> rows, std::span<const QevFuncProc> entries, const char* prefix,
                      const char* stopAt) {
  const std::string_view family = prefix ? prefix : "";
  // Differing lengths make the result false, but the rows that do have an entry are still
  // registered.
  bool all = rows.size() == entries.size();
  for (size_t i = 0; i < rows.size() && i < entries.size(); ++i) {
    const SWrapperDef& row = rows[i];
    if (stopAt && std::string_view(row.fullName) == stopAt) break;
    // An empty prefix matches every name. Rows already registered are passed over without counting
    // as failures: with rows A, B, C and stopAt C, the first call adds A and B, and a later call
    // without stopAt adds only C.
    if (!std::string_view(row.fullName).starts_with(family) || CQevRegistry::QevFuncExists(row.fullName)) continue;
    std::vector<QevArg> args;
    for (const SWrapArg& a : row.args) args.emplace_back(a.type, a.name);
    // A failure is remembered but does not keep the later rows from being registered.
    if (!RegisterQevFunc(entries[i], row.fullName, row.returnType, args)) all = false;
  }
  return all;
}

}  // namespace vorn
