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
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/QevOwner.h"

namespace vorn {

// The calling form: hRval receives the result (already of the return type
// when called through CallFunction), hArgs is a varlist variable or null.
using QevFuncProc = bool (*)(CVar* hRval, CVar* hArgs);

// Plug-in name of the host's own functions.
extern const char* const kHostPluginName;  // "Vorn-CORE"

// What a function needs of the plug-in library it is bound from. The value
// of a plug-in's handle variable (type 500) provides it; the plug-in
// loader's layer installs the way from the variable to it.
class IQevLibrary {
 public:
  virtual ~IQevLibrary() = default;
  // The address of an export of the open library; null when not exported.
  virtual QevFuncProc LoadProc(const char* exportName) = 0;
  // The plug-in's record (never null for an open library).
  virtual std::shared_ptr<CQevOwner> GetOwner() const = 0;
};
using QevLibraryResolver = IQevLibrary* (*)(CVar* dllVar);
void SetQevLibraryOf(QevLibraryResolver resolver);
// The library of a handle variable; null for anything else.
IQevLibrary* QevLibraryOf(CVar* dllVar);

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
  // Binds the export of a plug-in: dllVar is the plug-in's handle variable
  // (type 500), whose name is the plug-in name. A missing export leaves the
  // function named but not loaded.
  bool LoadFromDLL(CVar* dllVar, const char* exportName, VarTypeID returnType, const CVarList* proto);
  // The plug-in is unloading: the entry points into a library about to
  // close. Calls report that the function is not loaded.
  void Unbind() { SetEntry(nullptr); }
  // Whether a registration by this plug-in may bind this function again: it
  // is the plug-in's own and was cut at an earlier load.
  bool IsCutFrom(const CQevOwner* owner) const;

  // Calls the entry; hRval null: the function's own result variable.
  // A host function into a result variable of its return type is called
  // from here, inline; plug-in functions (counted into their plug-in) and
  // result variables to re-create take the full path.
  bool CallFunction(CVar* hArgs, CVar* hRval = nullptr) {
    CVar* rval = hRval ? hRval : &m_rval;
    const QevFuncProc entry = m_hostEntry.load(std::memory_order_acquire);
    if (!entry || rval->GetType() != m_returnType) [[unlikely]]
      return CallChecked(hArgs, rval);
    return Invoke(entry, hArgs, rval);
  }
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
  // The plug-in record of a plug-in function; null for a host function.
  const std::shared_ptr<CQevOwner>& GetOwner() const { return m_owner; }
  QevFuncProc GetEntry() const { return m_entry.load(); }
  bool IsLoaded() const { return m_entry.load() != nullptr; }

 private:
  bool CallChecked(CVar* hArgs, CVar* rval);
  // The entry, and the host entry beside it (set after m_owner).
  void SetEntry(QevFuncProc entry) {
    m_entry.store(entry);
    m_hostEntry.store(m_owner ? nullptr : entry);
  }
  // The call itself: an exception asks the user, a false result is logged.
  bool Invoke(QevFuncProc entry, CVar* hArgs, CVar* rval) {
    bool ok;
    try {
      ok = entry(rval, hArgs);
    } catch (...) {
      return AfterException();
    }
    return ok || AfterFailure();
  }
  // Inside the catch block of a call: asks the user; rethrows when the
  // program is to end, else false.
  [[gnu::cold]] bool AfterException();
  // The entry returned false: logged, false.
  [[gnu::cold]] bool AfterFailure() const;
  bool CreateFor(QevFuncProc entry, const char* funcName, VarTypeID returnType, const CVarList* proto,
                 const std::shared_ptr<CQevOwner>& owner, const std::string& pluginName);

  VarTypeID m_returnType = VarID_void;
  CVar m_rval;
  CVarList m_proto;
  std::string m_funcName;
  std::string m_pluginName;
  // Set for plug-in functions: calls count in and out of the plug-in there.
  std::shared_ptr<CQevOwner> m_owner;
  int m_boundGeneration = 0;  // the owner's load that bound the entry
  // Written by registration and by the unloader, read by calls on any thread.
  std::atomic<QevFuncProc> m_entry{nullptr};
  // The entry of a loaded host function, null for anything else: the inline
  // call's one test for "no plug-in to count into, and something to call".
  std::atomic<QevFuncProc> m_hostEntry{nullptr};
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

// True once on the thread where a user, asked about a function's
// exception, chose to end the program (No): the exception then travels to
// the thread's boundary, which requests the orderly exit instead of letting
// it end the process. Clears the mark.
bool TakeUserExitRequest();

// Waits until every worker of CallFunctionThreaded has finished (shutdown,
// tests). Returns the number of workers waited for.
int WaitForThreadedCalls();
// Number of threaded calls still running.
int GetRunningThreadedCalls();

}  // namespace vorn
