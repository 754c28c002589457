#pragma once
// CLocalCall: the common form of the program's registered local functions
// (extensions/local/LocalFunctions.h), written once. A local function takes
// the result variable (hRval) and the argument list (hArgs) and returns
// whether it could run; what the operation gave is in the result. In order:
//   1. hRval null: "invalid rval handle";
//   2. the result of the return type, by one of three tests: TestRval
//      ("rval is incorrect type"), RvalData ("cannot retrieve rval data") or
//      StartRval, which stores a starting value ("cannot set rval");
//   3. the argument list: null "invalid arg handle", not a list "cannot get
//      arg list data" (a function may say it otherwise);
//   4. each argument, by position and of exactly its type ("cannot get
//      <name> arg"), or by name with a default (Named);
//   5. the service (the project, the view ...), silent when missing;
//   6. the operation, its outcome stored with SetRval.
// Every message is "<message name> error:\r\n - <reason>".
//
//   bool qevfunc_project_GetCurTileSizeDM(CVar* hRval, CVar* hArgs) {
//     CLocalCall c("qevfunc_project_GetCurTileSizeDM", hRval, hArgs);
//     int32_t* out = c.RvalData<int32_t>();
//     CMapGroup* group = LocalProject();
//     if (!out || !group) return false;
//     *out = group->GetCurTileSizeDM();
//     return true;
//   }
//
// A call runs on its caller's thread; the helper keeps nothing between calls.
#include <cstdint>
#include <string>

#include "core/Var.h"
#include "core/VarList.h"

namespace vorn {

class CMapGroup;

class CLocalCall {
 public:
  CLocalCall(const char* msgName, CVar* hRval, CVar* hArgs) : m_name(msgName), m_rval(hRval), m_args(hArgs) {}

  // Reports "<message name> error:\r\n - <reason>"; false.
  bool Fail(const std::string& reason) const;
  // The name of the messages that follow.
  void SetMsgName(const char* msgName) { m_name = msgName; }
  CVar* Rval() const { return m_rval; }

  // ---- The result variable ----
  bool HasRval() const;
  bool TestRval(VarTypeID type) const;
  // The result's value storage of the type; null after the report.
  template <class T>
  T* RvalData(VarTypeID type = VarTypeOf<T>::value) const {
    return static_cast<T*>(RvalStorage(type));
  }
  // HasRval, then the starting value stored with a type check.
  bool StartRval(VarTypeID type, const void* value, const char* reason = "cannot set rval") const;
  template <class T>
  bool StartRval(const T& value, const char* reason = "cannot set rval") const {
    return StartRval(VarTypeOf<T>::value, &value, reason);
  }
  bool StartRvalHandle(const char* reason = "cannot set rval") const;  // null hvar
  bool StartRvalPtr(const char* reason = "cannot set rval") const;     // null voidptr

  // ---- The argument list ----
  bool ArgList(const char* nullReason = "invalid arg handle", const char* notListReason = "cannot get arg list data");
  CVarList* Args() const { return m_list; }

  // ---- Arguments by position (after ArgList) ----
  template <class T>
  bool Arg(int index, T& out, const char* name) const {
    return ArgOf(index, VarTypeOf<T>::value, &out, name);
  }
  bool ArgHandle(int index, CVar*& out, const char* name) const { return ArgOf(index, VarID_hvar, &out, name); }
  bool ArgPtr(int index, void*& out, const char* name) const { return ArgOf(index, VarID_voidptr, &out, name); }
  // With the whole reason of its failure.
  bool ArgOfR(int index, VarTypeID type, void* out, const char* reason) const;

  // ---- Arguments by name, each keeping its default when absent or of
  // another type (after ArgList) ----
  template <class T>
  T Named(const char* name, T def) const {
    NamedOf(name, VarTypeOf<T>::value, &def);
    return def;
  }
  CVar* NamedHandle(const char* name) const {
    CVar* h = nullptr;
    NamedOf(name, VarID_hvar, &h);
    return h;
  }

  // ---- The outcome ----
  // Stores a value of exactly the result's type.
  bool SetRval(VarTypeID type, const void* value, const char* reason = "cannot set rval") const;
  template <class T>
  bool SetRval(const T& value, const char* reason = "cannot set rval") const {
    return SetRval(VarTypeOf<T>::value, &value, reason);
  }
  bool SetRvalHandle(const CVar* var, const char* reason = "cannot set rval") const {
    return SetRval(VarID_hvar, &var, reason);
  }
  bool SetRvalPtr(const void* ptr, const char* reason = "cannot set rval") const {
    return SetRval(VarID_voidptr, &ptr, reason);
  }
  // Points the result at a list of the program without owning it (its own
  // list freed), so that reads and writes through it reach that list.
  bool SetRvalRef(CVarList* list, const char* reason = "cannot set rval") const;

 private:
  void* RvalStorage(VarTypeID type) const;
  bool ReadArg(int index, VarTypeID type, void* out) const;
  bool ArgOf(int index, VarTypeID type, void* out, const char* name) const;
  void NamedOf(const char* name, VarTypeID type, void* out) const;

  const char* m_name;
  CVar* m_rval;
  CVar* m_args;
  CVarList* m_list = nullptr;
};

// The services of step 5, silent when missing.
CMapGroup* LocalProject();

// ---- Shapes many project functions share ----
// Result false first, one argument of type A by position, the project; then
// the result is op(project, argument). With failReason a false outcome is
// reported under it and the function fails (the result staying false).
template <class A, class Fn>
bool ProjectDo(const char* msgName, CVar* hRval, CVar* hArgs, const char* argName, Fn&& op,
               const char* failReason = nullptr) {
  CLocalCall c(msgName, hRval, hArgs);
  A arg{};
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, arg, argName)) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  const bool outcome = op(*group, arg);
  return outcome || !failReason ? c.SetRval(outcome) : c.Fail(failReason);
}
// The same without an argument (the list is not looked at).
template <class Fn>
bool ProjectDo0(const char* msgName, CVar* hRval, CVar* hArgs, Fn&& op) {
  CLocalCall c(msgName, hRval, hArgs);
  if (!c.StartRval(false)) return false;
  CMapGroup* group = LocalProject();
  return group && c.SetRval(op(*group));
}
// The application has begun to exit (the session's shutting-down flag): the
// view functions and some application functions stand back.
bool LocalShuttingDown();
// The variable at a dotted path of the settings tree, null when missing;
// the handle outlives the lock, as handles handed to plug-ins do.
CVar* LocalTreeVar(const char* path);

}  // namespace vorn
