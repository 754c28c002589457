#pragma once
// Argument and result access for the built-ins (QuillUnits.h): typed
// reads by position or parameter name, where a value of another type
// counts as unreadable, and the result variable taken as its type. All
// silent: the built-in reports its own message.
#include <string>

#include "core/Report.h"
#include "core/TypeIds.h"
#include "core/Var.h"
#include "core/VarList.h"

namespace vorn {

class CMapWrap;

namespace quill {

inline int ArgCount(const CVarList* args) { return args ? args->GetCount() : 0; }

inline CVar* ArgVar(const CVarList* args, int index) { return args ? args->At(index) : nullptr; }
inline CVar* ArgVar(const CVarList* args, const char* name) {
  return args && name ? args->At(args->FindItemA(name)) : nullptr;
}

// A copy of the value of an argument of that type.
template <class Key>
bool ReadArg(const CVarList* args, Key key, VarTypeID type, void* out) {
  const CVar* var = ArgVar(args, key);
  return var && var->IsType(type) && (type == VarID_void || var->GetDataPtr()) && var->GetValue(out);
}
template <class T, class Key>
bool ReadArg(const CVarList* args, Key key, T& out) {
  return ReadArg(args, key, VarTypeOf<T>::value, &out);
}

// The argument's own data (lists, blocks, a variant's inner variable).
template <class T, class Key>
T* ArgData(const CVarList* args, Key key) {
  const CVar* var = ArgVar(args, key);
  return var ? var->As<T>() : nullptr;
}

// The result variable's data as its type.
template <class T>
T* Result(CVar* rval) {
  return rval ? rval->As<T>() : nullptr;
}

// The map of a pair (map, 60); null for another type id or a null map.
inline CMapWrap* MapOf(const TypePtr& pair) {
  return pair.type == VarID_map ? static_cast<CMapWrap*>(pair.ptr) : nullptr;
}

inline bool Fail(const char* message) {
  ReportError(message);
  return false;
}
inline bool Fail(const std::string& message) { return Fail(message.c_str()); }

}  // namespace quill
}  // namespace vorn
