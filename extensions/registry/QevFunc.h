#pragma once
// CQevFunc: a callable function of the registry (type 510). Every callable,
// host or plug-in, has one form: a success flag from (result variable,
// argument list). Callers look a function up by its dotted name
// (extensions/registry/Registry.h) and call it with CallFunction, or on a thread of
// its own with CallFunctionThreaded.
//
// No lock guards a function object: it is written once when registered and
// only read afterwards. The own result variable serves every call made
// without a result variable, from whatever thread; callers that call the same
// function from several threads at once pass their own result variables.
#include <cstdint>
#include <string>

#include "core/Var.h"
#include "core/VarList.h"

namespace vorn {

class CExtDLL;

// The calling form: hRval receives the result (already of the return type
// when called through CallFunction), hArgs is a varlist variable or null.
using QevFuncProc = bool (*)(CVar* hRval, CVar* hArgs);

// Plug-in name of the host's own functions.
extern const char* const kHostPluginName;  // "Vorn-CORE"

class CQevFunc {
 public:
  CQevFunc();
  virtual ~CQevFunc();
  CQevFunc(const CQevFunc&) = delete;
  CQevFunc& operator=(const CQevFunc&) = delete;

  // Sets the entry, name, return type and a prototype copied from proto
  // (names and types only; null or empty: no arguments).
  bool Create(QevFuncProc entry, const char* funcName, VarTypeID returnType, const CVarList* proto);
  bool SetPluginName(const char* name);
  // The plug-in loader attaches the library the entry lives in (not owned).
  void SetOwnerDLL(CExtDLL* dll) { m_ownerDll = dll; }

  // Calls the entry; hRval null: the function's own result variable.
  bool CallFunction(CVar* hArgs, CVar* hRval = nullptr);
  // Starts the call on a worker thread at a thread priority in the classic
  // scale (-1 below normal ...; raising is ignored) and returns at once.
  // hRval null: a result variable of the call's own, dropped afterwards (the
  // function's own variable stays as the last direct call left it).
  // With deleteArgs the worker deletes the argument list after the call,
  // taking it out of its owning list when it has one.
  bool CallFunctionThreaded(CVar* hArgs, CVar* hRval, bool deleteArgs, int priority);

  VarTypeID GetReturnTypeID() const { return m_returnType; }
  CVar* GetOwnRval() { return &m_rval; }
  const CVarList& GetArgListPrototype() const { return m_proto; }
  CVarList& GetArgListPrototype() { return m_proto; }
  const std::string& GetFuncName() const { return m_funcName; }
  const std::string& GetPluginName() const { return m_pluginName; }
  CExtDLL* GetOwnerDLL() const { return m_ownerDll; }
  QevFuncProc GetEntry() const { return m_entry; }
  bool IsLoaded() const { return m_entry != nullptr; }

 private:
  VarTypeID m_returnType = VarID_void;
  CVar m_rval;
  CVarList m_proto;
  std::string m_funcName;
  std::string m_pluginName;
  CExtDLL* m_ownerDll = nullptr;
  QevFuncProc m_entry = nullptr;
};

VORN_VARTYPEOF(CQevFunc, VarID_QevFunc);

// The extension menu item record (type 520): the function a menu command
// runs, its menu path and whether it runs on a thread of its own.
struct ExtMenuOption {
  CQevFunc* func = nullptr;  // not owned
  std::string menuPath;
  bool runInThread = false;
};
VORN_VARTYPEOF(ExtMenuOption, VarID_ExtMenuOption);

// Registers the factory hooks of types 510 and 520 (idempotent; the
// registry's entry points call it themselves).
void RegisterQevFuncTypes();

// Waits until every worker of CallFunctionThreaded has finished (shutdown,
// tests). Returns the number of workers waited for.
int WaitForThreadedCalls();
// Number of threaded calls still running.
int GetRunningThreadedCalls();

}  // namespace vorn
