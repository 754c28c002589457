#pragma once
// The function registry: every callable of the program, host or plug-in,
// kept by its dotted full name ("calc.HF.Perlin", "threadman.RunTiles") as a
// variable of type 510 in the settings-tree list "Extensions.Functions.Fennmark";
// every component but the last is a nested list.
//
// Lookups by full name go through an index (one per thread) from the name
// to its variable and function: no lock, no walk of the path and no heap
// allocation once a name has been found. The index is emptied whenever
// anything under the list changes (registration, var.Delete, var.Rename,
// DeleteAppVar, patch files: the list counts its changes,
// CVarList::SetChangeCounter) and when the settings tree is another one. A
// caller that calls one function often looks it up once and keeps the
// CQevFunc*.
//
// Thread safety: registrations and the first walk of a name take the
// registry lock (shared for walks); an indexed lookup and a call run
// without it. Lock order: the registry lock before the settings tree's lock
// (core/settings/SettingsTree.h).
//
// The extension manager offers these operations under its own name; their
// messages are the manager's.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/QevFunc.h"

namespace vorn {

extern const char* const kQevFuncListPath;  // "Extensions.Functions.Fennmark"

class CQevRegistry {
 public:
  // The registry list, created when missing.
  static bool GetQevFuncList(CVarList** ppList);
  // Whether the dotted path exists in the registry, whatever its type.
  static bool QevFuncExists(const char* fullName);
  // The type-510 variable of a name; null (silent) when unknown.
  static CVar* GetQevFuncVar(const char* fullName);
  static bool GetQevFunc(const char* fullName, CQevFunc** ppFunc);
  // Registers a host function; proto is a varlist variable of named, typed
  // arguments in call order (or null). Returns the new variable or null.
  static CVar* LoadQevFuncLocal(QevFuncProc entry, const char* fullName, VarTypeID returnType, const CVar* proto);
  // The plug-in is unloading: every function bound from it stays registered
  // with its entry cut (calls report it is not loaded). Returns how many.
  static int UnbindPlugin(const CQevOwner* owner);
  // Registers a plug-in's export (CQevFunc::LoadFromDLL); hID is the
  // plug-in's handle variable (type 500). An existing name is refused,
  // except one this plug-in registered at an earlier load and lost when it
  // was unloaded: that one is bound again, silently.
  static CVar* LoadQevFuncEx(CVar* hID, const char* fullName, const char* exportName, VarTypeID returnType,
                             const CVar* proto);
  // Looks the name up and calls it; an unknown name is reported. A name in
  // the thread's index is called from here: one probe, hashed once, and
  // the function's own inline call.
  static bool CallByName(const char* fullName, CVar* hArgs, CVar* hRval = nullptr) {
    const std::string_view name = fullName ? std::string_view(fullName) : std::string_view();
    const SIndexed hit = FindIndexed(name);
    if (hit.func) [[likely]]
      return hit.func->CallFunction(hArgs, hRval);
    return CallByNameWalked(fullName, name, hit.hash, hArgs, hRval);
  }

 private:
  // The function of a name in the thread's index (null: not there, or not
  // a function), and the name's hash for the walk.
  struct SIndexed {
    CQevFunc* func;
    uint64_t hash;
  };
  static SIndexed FindIndexed(std::string_view name) noexcept;
  // CallByName past the index: walked, or reported.
  static bool CallByNameWalked(const char* fullName, std::string_view name, uint64_t hash, CVar* hArgs, CVar* hRval);
};

// One argument of a prototype: its type and name.
using QevArg = std::pair<VarTypeID, const char*>;

// A prototype variable (varlist) from (type, name) pairs:
//   auto proto = MakeQevProto({{VarID_QevFunc, "hTileFn"}, {VarID_varlist, "TileList"}});
std::unique_ptr<CVar> MakeQevProto(std::span<const QevArg> args);
inline std::unique_ptr<CVar> MakeQevProto(std::initializer_list<QevArg> args) {
  return MakeQevProto(std::span<const QevArg>(args.begin(), args.size()));
}

// Registers a host function with the prototype of (type, name) pairs;
// false when it failed (reported).
bool RegisterQevFunc(QevFuncProc entry, const char* fullName, VarTypeID returnType, std::span<const QevArg> args);

// One row of a registration table.
struct SQevFuncDef {
  const char* fullName;
  QevFuncProc entry;
  VarTypeID returnType;
  std::initializer_list<QevArg> args;
};
// Registers every row; false when any failed (each failure is reported).
bool RegisterQevFuncTable(std::initializer_list<SQevFuncDef> table);

}  // namespace vorn
