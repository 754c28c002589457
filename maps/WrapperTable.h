#pragma once
// The wrapper frame: the script-callable form of the map operations and of
// every calculation (calc.map.*, calc.HF.*, and the derived-map families).
// One table row per registered function gives its dotted name, its typed
// arguments (which are also the registered prototype) with the words of
// their messages, and the call; RunWrapper unpacks an argument list by the
// row, and RegisterWrapperTable registers a table with the function
// registry. A wrapper returns false only when its result variable or an
// argument cannot be read; otherwise it runs the call and returns true, the
// call's own success being the bool result. Rows with failCall (and every
// row returning something else than bool) treat a failed call as the
// wrapper's own failure instead: "call to <failCall> failed", false.
//
// Messages: "<wrapper> error:\r\n - " and the reason, where the reasons are
//   result:   "invalid rval handle", "cannot set rval" (bool rows: the
//             result must be a bool variable), "incorrect rval type"
//             (other rows), and for the list "invalid arg list handle",
//             "cannot retrieve arg list data";
//   Map:      "cannot retrieve <word> input" (missing or not an hvar),
//             "invalid <word> argument" (null handle), "cannot retrieve
//             <word> data" (the variable holds no map);
//   MapOpt:   as Map, but a null handle is no map;
//   Mask:     "cannot retrieve <word> input" only; a null handle, a
//             variable without a map or a map that is not initialised is
//             passed as no map;
//   Palette:  "cannot retrieve palette input", "cannot retrieve palette
//             buffer" (a null handle is no buffer);
//   Text:     a string item, passed as its characters;
//   List:     a varlist item;
//   Value:    any plain value of the argument's type; its one message is
//             the whole reason given by the row (ArgIn makes the usual
//             "cannot retrieve <word> input").
// An argument may name another wrapper for its messages (prefix).
//
// A wrapper of its own form (one whose checks or messages differ from the
// frame's, or that hands its whole list on) sets raw: the row still gives
// its name, prototype and return type for the registration, and raw does
// all the rest.
//
// Example row and registration:
//   const SWrapperDef kRows[] = {
//       {"qevfunc_calc_HF_ScaleMap", "calc.HF.ScaleMap",
//        {ArgMap("hMap"), ArgIn(VarID_float, "val"), ArgIn(VarID_bool, "ShowProgress")},
//        [](const UWrapVal* a, CVar*) { return calc_HF_ScaleMap(a[0].map, a[1].f, a[2].b); }},
//   };
//   RegisterWrapperTable<kRows>();   // one registry entry per row
//
// Threads: the rows are read only; a wrapper runs on its caller's thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/TypeIds.h"
#include "extensions/registry/QevFunc.h"

namespace vorn {

class CMapWrap;
class CBufferWrap;
class CVar;
class CVarList;

enum class EWrapArg { Map, MapOpt, Mask, Palette, Text, List, Value };

struct SWrapArg {
  VarTypeID type = VarID_none;
  const char* name = "";  // name in the registered prototype
  EWrapArg kind = EWrapArg::Value;
  std::string word;              // the argument's word; Value: the whole reason
  const char* prefix = nullptr;  // another wrapper name for its messages
};

// A map argument (hvar of a map variable); word defaults to the name.
SWrapArg ArgMap(const char* name, const char* word = nullptr, const char* prefix = nullptr);
SWrapArg ArgMapOpt(const char* name, const char* word = nullptr);
SWrapArg ArgMask(const char* name, const char* word = nullptr);
SWrapArg ArgPalette(const char* name);
SWrapArg ArgText(const char* name, const char* word = nullptr);
SWrapArg ArgList(const char* name, const char* word = nullptr);
// A plain value read as "cannot retrieve <word> input".
SWrapArg ArgIn(VarTypeID type, const char* name, const char* word = nullptr);
// A plain value with a reason of its own.
SWrapArg ArgVal(VarTypeID type, const char* name, const char* reason);

// The values read, by position.
union UWrapVal {
  CMapWrap* map;  // Map, MapOpt, Mask (null: no map)
  CBufferWrap* buf;
  const char* text;
  CVarList* list;
  bool b;
  int32_t i;
  uint32_t u;
  uint16_t us;
  int64_t i64;
  float f;
  double d;
  uint8_t raw[8];
};

// The call: the argument values and the result variable (rows returning
// bool leave the result to the frame; others store their value into it
// after success).
using WrapRun = bool (*)(const UWrapVal* a, CVar* hRval);

struct SWrapperDef {
  const char* wrapper = "";   // message prefix: "qevfunc_calc_HF_ScaleMap"
  const char* fullName = "";  // registered name: "calc.HF.ScaleMap"
  std::vector<SWrapArg> args;
  WrapRun run = nullptr;
  const char* failCall = nullptr;  // see the header comment
  VarTypeID returnType = VarID_bool;
  QevFuncProc raw = nullptr;  // a wrapper of its own form (run unused)
};

// Runs one row on a result variable and an argument list.
bool RunWrapper(const SWrapperDef& def, CVar* hRval, CVar* hArgs);

// Registers rows with their entries (entries[i] runs rows[i]); false when
// any failed (each is reported). A row already registered is kept. With a
// prefix ("calc.HF."), only the rows whose full name begins with it; with
// stopAt, only the rows before the one of that full name (a later call
// without it registers the rest, so that two tables can interleave in the
// registry's order).
bool RegisterWrappers(std::span<const SWrapperDef> rows, std::span<const QevFuncProc> entries,
                      const char* prefix = nullptr, const char* stopAt = nullptr);

// The entry of row I of a table (a static array of rows).
template <const auto& Rows, size_t I>
bool WrapperEntry(CVar* hRval, CVar* hArgs) {
  return RunWrapper(Rows[I], hRval, hArgs);
}
template <const auto& Rows, size_t... I>
constexpr std::array<QevFuncProc, sizeof...(I)> WrapperEntries(std::index_sequence<I...>) {
  return {&WrapperEntry<Rows, I>...};
}
// Registers every row of a static table, each with an entry of its own.
template <const auto& Rows>
bool RegisterWrapperTable(const char* stopAt = nullptr) {
  constexpr size_t n = std::extent_v<std::remove_reference_t<decltype(Rows)>>;
  static constexpr std::array<QevFuncProc, n> entries = WrapperEntries<Rows>(std::make_index_sequence<n>());
  return RegisterWrappers(std::span<const SWrapperDef>(std::data(Rows), n), entries, nullptr, stopAt);
}

}  // namespace vorn
